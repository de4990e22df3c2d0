// The live-metrics line chart alone, offscreen, at the size and history
// length of the metrics screen, the history full:
//
//   tavrel_chart_bench     one "figure value" line per figure:
//     repaint_us   one repaint of the chart into an image (mean)
//     frame_us     a new value appended, then the repaint (mean)

#include "screens/dashboard/rootserver/kvm_metrics_screen.h"
#include "widget/line_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LineChart chart;
    chart.resize(440, 80);
    chart.setCapacity(KvmMetricsScreen::kHistory);
    chart.setRange(0, 100);
    chart.setSmoothness(0.35);
    chart.setLineWidth(2);
    chart.setFillOpacity(0.15);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < KvmMetricsScreen::kHistory; ++i)
        chart.append(50 + 40 * std::sin(i / 3.0));
    // Warm: glyphs, pens and the paint engine's first allocations.
    for (int i = 0; i < 200; ++i) {
        image.fill(Qt::transparent);
        chart.render(&image);
    }

    constexpr int kFrames = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        image.fill(Qt::transparent);
        chart.render(&image);
    }
    std::printf("repaint_us %.1f\n", double(timer.nsecsElapsed()) / 1000.0 / kFrames);
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        chart.append(50 + 40 * std::sin(i / 3.0));
        image.fill(Qt::transparent);
        chart.render(&image);
    }
    std::printf("frame_us %.1f\n", double(timer.nsecsElapsed()) / 1000.0 / kFrames);
    return 0;
}
