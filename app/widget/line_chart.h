#pragma once
// A small line chart: a curved line through a bounded history of values with
// the area below it filled, on a fixed y range. No dots, grid, axis titles,
// border or interaction. The points and paths live in storage that is kept
// between updates, so a new value costs no allocation once the history is full.

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class LineChart : public QWidget {
    Q_OBJECT
public:
    explicit LineChart(QWidget *parent = nullptr);

    // The most values kept; older ones drop out first.
    void setCapacity(int capacity);
    // The y axis, fixed (default 0 to 100).
    void setRange(double minimum, double maximum);
    // Line colour; the area below takes it at fillOpacity.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setLineWidth(double width);
    void setFillOpacity(double opacity);
    // 0 draws straight segments; 0.35 a gentle curve.
    void setSmoothness(double smoothness);

    // Replaces the history (keeps the last capacity values).
    void setValues(const QList<double> &values);
    // Adds one value at the end.
    void append(double value);
    void clear();
    const QList<double> &values() const { return m_values; }

    // Where each value is drawn, in widget coordinates: x spans the plot
    // from the first to the last value, y maps the range onto its height.
    const QList<QPointF> &points() const { return m_points; }
    // The plot inside the widget: the line's half width is kept free.
    QRectF plotRect() const;

    // The mapping alone, for any rectangle.
    static QPointF mapPoint(int index, int count, double value, const QRectF &plot, double minimum,
                            double maximum);

    QSize sizeHint() const override { return {240, 80}; }
    QSize minimumSizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    QList<double> m_values;
    QList<QPointF> m_points;
    QPainterPath m_line;
    QPainterPath m_area;
    int m_capacity = 30;
    double m_min = 0;
    double m_max = 100;
    double m_lineWidth = 2;
    double m_fillOpacity = 0.15;
    double m_smoothness = 0.35;
    QColor m_color{0x34, 0xC4, 0x7A};
};
