#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A decorative blob in a size by size square; ignores the pointer.
class BlobBackground : public QWidget {
    Q_OBJECT
public:
    BlobBackground(const QColor &color, int size, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
    int m_size;
};

// The blob's outline for a canvas of the size; filled at 16 % by BlobBackground.
class BlobPainter {
public:
    explicit BlobPainter(const QColor &color) : color(color) {}
    void paint(QPainter &painter, const QSizeF &size) const;
    static QPainterPath path(const QSizeF &size);
    QColor color;
};

} // namespace ui
