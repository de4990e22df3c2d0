#pragma once
// Reading what a grabbed widget shows, and pictures to serve.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QImage>
#include <QPointF>
#include <QRect>

namespace testing {

// The leftmost column within rect (in widget coordinates) that holds a
// near-white pixel, such as where a row's white text starts; -1 if none.
inline int firstWhiteColumn(const QImage &image, const QRect &rect)
{
    const qreal dpr = image.devicePixelRatio();
    for (int x = rect.left(); x < rect.right(); ++x)
        for (int y = rect.top(); y < rect.bottom(); ++y) {
            const QColor c = image.pixelColor((QPointF(x, y) * dpr).toPoint());
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                return x;
        }
    return -1;
}

// A picture of one colour as PNG bytes, as a backend serves an avatar.
inline QByteArray pngOf(QSize size, const QColor &color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace testing
