/*
 * Draws a decorative blob: BlobPainter fills a closed four-curve outline, scaled to the canvas,
 * with its colour at 16 % opacity. BlobBackground is a fixed square that lets the mouse through
 * and paints a fresh BlobPainter on each paint event.
 */
#include "ui/blob_background.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

QPainterPath BlobPainter::path(const QSizeF &size)
{
    const qreal w = size.width(), h = size.height();
    QPainterPath p;
    // Every point scales with w and h only, so the shape stretches with the canvas; a 100 by 80
    // canvas ends the first curve at (92, 48).
    p.moveTo(0.5 * w, 0);
    p.cubicTo(0.85 * w, 0.05 * h, w, 0.35 * h, 0.92 * w, 0.6 * h);
    p.cubicTo(0.85 * w, 0.9 * h, 0.55 * w, h, 0.3 * w, 0.92 * h);
    p.cubicTo(0.05 * w, 0.85 * h, 0, 0.55 * h, 0.08 * w, 0.3 * h);
    p.cubicTo(0.15 * w, 0.05 * h, 0.3 * w, 0, 0.5 * w, 0);
    p.closeSubpath();
    return p;
}

void BlobPainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(color, 0.16));
    painter.drawPath(path(size));
    painter.restore();
}

BlobBackground::BlobBackground(const QColor &color, int size, QWidget *parent)
    : QWidget(parent), m_color(color), m_size(size)
{
    setObjectName(QStringLiteral("blobBackground"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BlobBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    BlobPainter(m_color).paint(p, size());
}

} // namespace ui
