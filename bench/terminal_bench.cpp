// The terminal view alone: feeding 50,000 coloured lines (throughput), the
// memory the full 10,000-line scroll-back takes, and the mean time of a full
// repaint of a 1000x700 view while scrolling through it.
//
//   tavrel_terminal_bench            one line per figure

#include "widget/terminal_emulator.h"
#include "widget/terminal_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>

#include <cstdio>
#include <unistd.h>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TerminalEmulator terminal(40, 120);
    TerminalView view(&terminal);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();

    const double before = residentMb();
    QByteArray chunk;
    for (int i = 0; i < 100; ++i)
        chunk += "\x1b[90m[12:00:00]\x1b[0m [Server thread/\x1b[32mINFO\x1b[0m]: Spieler " + QByteArray::number(i)
            + " hat das Spiel betreten, Welt \x1b[1mMidgard\x1b[0m geladen (" + QByteArray::number(i * 7) + " ms)\r\n";
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 500; ++i) {
        terminal.write(chunk);
        QApplication::processEvents();
    }
    const double feedMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("feed_50000_lines_ms %.1f\n", feedMs);
    std::printf("scrollback_lines %d\n", terminal.scrollbackCount());
    std::printf("scrollback_rss_growth_mb %.1f\n", residentMb() - before);

    constexpr int kFrames = 200;
    QScrollBar *bar = view.verticalScrollBar();
    timer.restart();
    for (int i = 0; i < kFrames; ++i) {
        bar->setValue(bar->maximum() - (i * 37) % bar->maximum());
        view.viewport()->repaint();
    }
    std::printf("repaint_frame_ms %.2f\n", double(timer.nsecsElapsed()) / 1e6 / kFrames);
    return 0;
}
