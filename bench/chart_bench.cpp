// The live-metrics line chart alone, offscreen: the mean time of one frame
// (a new value appended and the chart painted into an image) once the
// history is full, for the history length the metrics screen keeps.
//
//   tavrel_chart_bench        prints "chart frame_us <mean>"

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
    chart.setCapacity(30);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 30; ++i)
        chart.append(50 + 40 * std::sin(i / 3.0));
    constexpr int kFrames = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        chart.append(50 + 40 * std::sin(i / 3.0));
        image.fill(Qt::transparent);
        chart.render(&image);
    }
    std::printf("chart frame_us %.1f\n", double(timer.nsecsElapsed()) / 1000.0 / kFrames);
    return 0;
}
