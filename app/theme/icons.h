#pragma once
// Material Icons by ligature name ("chevron_right", "person_outline", ...).

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace icons {

// The icon font at the given pixel size.
QFont font(int pixelSize);
// Paints the icon centred in the rectangle.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color, int pixelSize);
QPixmap pixmap(const QString &name, const QColor &color, int pixelSize, qreal devicePixelRatio = 2.0);
QIcon icon(const QString &name, const QColor &color, int pixelSize);

} // namespace icons

namespace ui {

// One icon glyph in a fixed square.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    explicit IconLabel(const QString &name = {}, int size = 24, const QColor &color = Qt::white,
                       QWidget *parent = nullptr);
    void setIcon(const QString &name);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setIconSize(int size);

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
};

} // namespace ui
