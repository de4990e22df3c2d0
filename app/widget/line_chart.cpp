/*
 * Keeps a bounded history of values and maps it into the widget's rectangle. It caches a stroked
 * line path and a closed area path built from those points. Setters that change the values,
 * capacity, range, width or smoothness call rebuild, which recomputes m_points, m_line and m_area
 * and schedules a repaint. Colour and fill opacity only repaint, because the paths do not depend
 * on them. resizeEvent rebuilds too, since the plot rectangle follows the widget size, and
 * paintEvent only reads the cached paths.
 */
#include "widget/line_chart.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

LineChart::LineChart(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Both lists reserve one slot over capacity because append adds the new value before dropping
    // the oldest, so the list briefly holds capacity plus one entries.
    m_values.reserve(m_capacity + 1);
    m_points.reserve(m_capacity + 1);
}

void LineChart::setCapacity(int capacity)
{
    // A capacity below 1 becomes 1. Shrinking drops the oldest values: 5 values at capacity 3
    // removes the first 2.
    m_capacity = qMax(1, capacity);
    m_values.reserve(m_capacity + 1);
    m_points.reserve(m_capacity + 1);
    if (m_values.size() > m_capacity)
        m_values.remove(0, m_values.size() - m_capacity);
    rebuild();
}

void LineChart::setRange(double minimum, double maximum)
{
    // There is no ordering check: when maximum is not above minimum, mapPoint puts every point on
    // the plot's bottom edge.
    m_min = minimum;
    m_max = maximum;
    rebuild();
}

void LineChart::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void LineChart::setLineWidth(double width)
{
    // Width is floored at 0.5 and also sets the plot inset, so the points move and a rebuild is
    // needed.
    m_lineWidth = qMax(0.5, width);
    rebuild();
}

void LineChart::setFillOpacity(double opacity)
{
    m_fillOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void LineChart::setSmoothness(double smoothness)
{
    m_smoothness = std::clamp(smoothness, 0.0, 1.0);
    rebuild();
}

void LineChart::setValues(const QList<double> &values)
{
    m_values.clear();
    // Only the last m_capacity entries are kept: 50 values at capacity 30 gives skip 20, copying
    // indices 20 to 49.
    const qsizetype skip = qMax<qsizetype>(0, values.size() - m_capacity);
    for (qsizetype i = skip; i < values.size(); ++i)
        m_values.append(values.at(i));
    rebuild();
}

void LineChart::append(double value)
{
    m_values.append(value);
    if (m_values.size() > m_capacity)
        m_values.removeFirst(); // shifts within the reserved storage
    rebuild();
}

void LineChart::clear()
{
    m_values.clear();
    rebuild();
}

QRectF LineChart::plotRect() const
{
    // The inset of half the line width keeps the stroke at the top, bottom and ends inside the
    // widget.
    const double inset = m_lineWidth / 2.0;
    return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

QPointF LineChart::mapPoint(int index, int count, double value, const QRectF &plot, double minimum, double maximum)
{
    const double span = maximum - minimum;
    // With min 0, max 100 and value 25 the fraction is 0.25, so y sits a quarter of the plot
    // height above its bottom. A fraction outside 0 to 1 lands outside the plot and is clipped by
    // paintEvent.
    const double fraction = span > 0 ? (value - minimum) / span : 0.0;
    // Points spread evenly across the width: with count 5 and width 200, index 2 sits at left plus
    // 100. A single point sits at the left edge.
    const double x = count > 1 ? plot.left() + plot.width() * index / double(count - 1) : plot.left();
    return {x, plot.bottom() - plot.height() * fraction};
}

void LineChart::rebuild()
{
    m_points.clear();
    m_line.clear(); // keeps the element storage
    m_area.clear();
    const int n = int(m_values.size());
    const QRectF plot = plotRect();
    for (int i = 0; i < n; ++i)
        m_points.append(mapPoint(i, n, m_values.at(i), plot, m_min, m_max));
    // With fewer than two points the paths stay empty.
    if (n >= 2) {
        // The line needs one moveTo plus three elements per cubicTo. The area adds its two edge
        // lines and the close.
        m_line.reserve(1 + 3 * (n - 1));
        m_area.reserve(4 + 3 * (n - 1));
        // Cubic segments whose tangents follow the neighbouring points.
        m_line.moveTo(m_points.first());
        m_area.moveTo(m_points.first().x(), plot.bottom());
        m_area.lineTo(m_points.first());
        // carry is the tangent leaving the previous point, so each segment's first control point
        // mirrors the last segment's second one and the curve has no corner. It starts at zero.
        // For the last segment next is clamped to current.
        QPointF carry(0, 0);
        for (int i = 1; i < n; ++i) {
            const QPointF previous = m_points.at(i - 1);
            const QPointF current = m_points.at(i);
            const QPointF next = m_points.at(qMin(i + 1, n - 1));
            const QPointF c1 = previous + carry;
            // With smoothness 0.35, previous (0,50) and next (20,10), carry is (20,-40)/2*0.35 =
            // (3.5,-7). Smoothness 0 puts the control points on the endpoints, giving straight
            // lines.
            carry = (next - previous) / 2.0 * m_smoothness;
            const QPointF c2 = current - carry;
            m_line.cubicTo(c1, c2, current);
            m_area.cubicTo(c1, c2, current);
        }
        m_area.lineTo(m_points.last().x(), plot.bottom());
        m_area.closeSubpath();
    }
    update();
}

void LineChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void LineChart::paintEvent(QPaintEvent *)
{
    // The widget is not opaque, so returning early leaves whatever is behind it showing.
    if (m_points.size() < 2)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    QColor fill = m_color;
    // The fill alpha is the colour's own alpha times the fill opacity: an opaque colour at 0.15
    // fills at alpha 0.15.
    fill.setAlphaF(float(m_color.alphaF() * m_fillOpacity));
    p.fillPath(m_area, fill);
    QPen pen(m_color, m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(m_line, pen);
}
