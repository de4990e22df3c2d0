#pragma once

#include <QColor>
#include <QWidget>

// A size by size square with corners of 14, the colour at 15 % behind the
// icon, which is drawn at half the size in the colour.
class IconBadge : public QWidget {
    Q_OBJECT
public:
    IconBadge(const QString &icon, const QColor &color, int size, QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    QColor color() const { return m_color; }
    int badgeSize() const { return m_size; }

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    QColor m_color;
    int m_size;
};
