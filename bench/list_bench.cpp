// The product list with 10 to 20,000 products in an offscreen window:
// time from setting the list to its first full paint, resident memory growth
// against 10 products, and the mean time of a scroll frame (a page down and a
// full repaint). Each size runs in a process of its own so that memory freed
// by one size does not hide the growth of the next.
//
//   tavrel_list_bench                one line per figure for every size
//   tavrel_list_bench --rows N       the figures of one size

#include "bench_data.h"

#include "main.h"
#include "models/product.h"
#include "screens/dashboard/components/services.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kSizes[] = {10, 100, 1000, 5000, 20000};
constexpr int kScrollFrames = 200;

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QList<Produkt> makeProducts(int count)
{
    QList<Produkt> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << Produkt::fromJson(bench::productJson(i));
    return out;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

int runOne(int rows)
{
    Tavrel controller(nullptr, QStringLiteral("http://127.0.0.1:9/api/"));
    ::tavrel = &controller;

    QWidget window;
    window.resize(1000, 760);
    auto *col = new QVBoxLayout(&window);
    col->setContentsMargins(16, 16, 32, 16);
    auto *services = new Services;
    col->addWidget(services);
    window.show();
    settle();

    controller.products = makeProducts(10);
    settle();
    window.repaint();
    settle();
    const double before = residentMb();

    const QList<Produkt> products = makeProducts(rows);
    QElapsedTimer timer;
    timer.start();
    controller.products = products;
    settle();
    window.repaint();
    const double firstPaint = timer.nsecsElapsed() / 1e6;
    settle();
    const double growth = rows == 10 ? 0.0 : residentMb() - before;

    QScrollBar *bar = services->refreshArea()->verticalScrollBar();
    timer.restart();
    for (int i = 0; i < kScrollFrames; ++i) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? bar->minimum() : next);
        window.repaint();
    }
    const double frame = timer.nsecsElapsed() / 1e6 / kScrollFrames;

    std::printf("first_paint_ms %d %.2f\n", rows, firstPaint);
    std::printf("rss_growth_mb %d %.2f\n", rows, growth);
    std::printf("scroll_frame_ms %d %.3f\n", rows, frame);
    std::fflush(stdout);
    ::tavrel = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--rows")));
    if (at >= 0 && at + 1 < args.size()) {
        theme::installApplicationLook(app);
        return runOne(args.at(at + 1).toInt());
    }
    for (int rows : kSizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(app.applicationFilePath(), {QStringLiteral("--rows"), QString::number(rows)});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            std::fprintf(stderr, "tavrel_list_bench: the run with %d rows failed\n", rows);
            return 1;
        }
        std::fputs(child.readAllStandardOutput().constData(), stdout);
    }
    return 0;
}
