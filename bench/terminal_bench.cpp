// The console's terminal: one recorded ANSI stream (coloured log lines,
// lines overwritten through CR, then a 10 MB burst) fed as the console gets
// it, one message after another, through the emulator and the shown view
// (emulation, scroll-back and painting, the paint at most once per 16 ms
// frame), against libvterm alone on the same messages. Then the memory of a
// full scroll-back of 120-column lines, and a full repaint while scrolling.
//
//   tavrel_terminal_bench     one "figure value" line per figure (times in
//                             CPU time of the UI thread):
//     vterm_mb_s / view_mb_s  throughput of libvterm alone / of the view
//     longest_block_ms        the longest the event loop waited on one write
//                             or one turn of events (paint included)
//     vterm_burst_ms          libvterm alone on the 10 MB burst without a break
//     scrollback_mb           heap of 10,000 scroll-back lines of 120 columns
//     repaint_frame_ms        one full repaint of the view while scrolling
//     frame_1mb_block_ms      the longest the loop waits on one console frame
//     frame_20mb_block_ms     of 1 MB / 20 MB as the socket hands it over
//                             (reading the frame, writing its output, then
//                             each turn until the terminal has taken it)

#include "screens/dashboard/gameserver/components/console_channel.h"
#include "screens/dashboard/gameserver/game_server_console_screen.h"
#include "widget/terminal_emulator.h"
#include "widget/terminal_view.h"

#include <vterm.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <string>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

constexpr int kColumns = 120;
constexpr int kRows = 40;
constexpr qint64 kFrameNs = 16'000'000;

// Times are the CPU time of this thread: other programs on a busy machine
// neither stretch them nor let the loop look blocked.
qint64 cpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

class CpuTimer {
public:
    void start() { m_start = cpuNs(); }
    qint64 nsecsElapsed() const { return cpuNs() - m_start; }

private:
    qint64 m_start = 0;
};

// The stream, as the messages the console writes one by one.
std::vector<QByteArray> recordedStream()
{
    std::vector<QByteArray> messages;
    // Server log: timestamps, levels and names in colour.
    static const char *levels[] = {"\x1b[32mINFO", "\x1b[33mWARN", "\x1b[31mERROR", "\x1b[36mDEBUG"};
    for (int i = 0; i < 20000; ++i)
        messages.push_back("\x1b[90m[12:" + QByteArray::number(10 + i / 600 % 50) + ":" + QByteArray::number(10 + i % 50)
                           + "]\x1b[0m [Server thread/" + levels[i % 4] + "\x1b[0m]: Spieler "
                           + QByteArray::number(i) + " hat das Spiel betreten, Welt \x1b[1mMidgard\x1b[0m geladen ("
                           + QByteArray::number(i * 7 % 1000) + " ms)\r\n");
    // Progress lines rewritten in place.
    for (int i = 0; i < 500; ++i) {
        for (int p = 0; p <= 100; p += 5)
            messages.push_back("\r\x1b[33mWelt " + QByteArray::number(i) + " wird vorbereitet: \x1b[1m"
                               + QByteArray::number(p) + "%\x1b[0m " + QByteArray(p / 5, '#'));
        messages.push_back("\r\n");
    }
    // A burst: 10 MB of full, coloured lines in one message.
    QByteArray burst;
    burst.reserve(10 * 1024 * 1024 + 4096);
    for (int i = 0; burst.size() < 10 * 1024 * 1024; ++i) {
        QByteArray line = "\x1b[3" + QByteArray::number(1 + i % 6) + "m" + QByteArray::number(i).rightJustified(8, '0')
            + "\x1b[0m ";
        while (line.size() < 150)
            line += "Chunk [" + QByteArray::number(i % 97) + "] geladen ";
        // 120 columns: the escapes take 9 bytes.
        burst += line.left(kColumns + 9) + "\x1b[0m\r\n";
    }
    messages.push_back(burst);
    return messages;
}

qint64 streamBytes(const std::vector<QByteArray> &messages)
{
    qint64 n = 0;
    for (const QByteArray &m : messages)
        n += m.size();
    return n;
}

void feedAlone(VTerm *vt, VTermScreen *screen, const QByteArray &m)
{
    // This libvterm crashes on one write of a few MB: pieces, back to back.
    for (qsizetype at = 0; at < m.size(); at += TerminalEmulator::kImmediateBytes) {
        const qsizetype n = std::min(TerminalEmulator::kImmediateBytes, m.size() - at);
        vterm_input_write(vt, m.constData() + at, size_t(n));
    }
    vterm_screen_flush_damage(screen);
}

// Returns the whole time; `burstMs` gets that of the last message alone.
double libvtermAloneMs(const std::vector<QByteArray> &messages, double &burstMs)
{
    VTerm *vt = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    CpuTimer timer;
    timer.start();
    for (size_t i = 0; i + 1 < messages.size(); ++i)
        feedAlone(vt, screen, messages[i]);
    const qint64 before = timer.nsecsElapsed();
    feedAlone(vt, screen, messages.back());
    const qint64 all = timer.nsecsElapsed();
    burstMs = (all - before) / 1e6;
    vterm_free(vt);
    return all / 1e6;
}

double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The view sized so the emulator gets exactly kRows x kColumns.
void fitView(TerminalView &view)
{
    view.resize(1000, 700);
    QApplication::processEvents();
    const QSizeF cell = view.cellSize();
    const int chromeW = view.width() - view.viewport()->width();
    const int chromeH = view.height() - view.viewport()->height();
    view.resize(int(cell.width() * kColumns) + chromeW + 2, int(cell.height() * kRows) + chromeH + 1);
    QApplication::processEvents();
}

// One "console output" frame of about `bytes` bytes of coloured log lines.
QString consoleFrame(qsizetype bytes)
{
    std::string text;
    text.reserve(size_t(bytes) + 256);
    for (int i = 0; qsizetype(text.size()) < bytes; ++i)
        text += "\x1b[32m[INFO]\x1b[0m Chunk " + std::to_string(i) + " der Welt Midgard geladen, Spieler beigetreten\n";
    const nlohmann::ordered_json args = nlohmann::ordered_json::array({text});
    return ConsoleChannel::frame(QStringLiteral("console output"), args);
}

// The longest block one frame makes: read and handled as the console does,
// then every turn of the loop until the terminal has taken all of it.
double frameBlockMs(GameServerConsoleScreen &console, const QString &frame)
{
    CpuTimer step;
    step.start();
    if (const std::optional<ConsoleChannel::Event> event = ConsoleChannel::parseFrame(frame))
        console._onMessage(event->name, event->args, event->cutFrame);
    qint64 longest = step.nsecsElapsed();
    TerminalEmulator *terminal = console.terminal();
    while (terminal->pendingBytes() > 0) {
        step.start();
        QApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, step.nsecsElapsed());
    }
    return longest / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::vector<QByteArray> messages = recordedStream();
    const double mb = streamBytes(messages) / (1024.0 * 1024.0);

    // The baseline first, then the view on the same messages.
    double burstMs = 0;
    const double vtermMs = libvtermAloneMs(messages, burstMs);

    // Two passes over the same stream: the first is timed as a whole, the
    // second times each write and each turn of the loop (reading the thread's
    // clock costs a system call, which would slow the first).
    double viewMs = 0;
    qint64 longest = 0;
    for (const bool blocks : {false, true}) {
        TerminalEmulator terminal(kRows, kColumns);
        TerminalView view(&terminal);
        view.show();
        fitView(view);
        if (terminal.columns() != kColumns)
            std::fprintf(stderr, "tavrel_terminal_bench: the view has %d columns, not %d\n", terminal.columns(),
                         kColumns);
        CpuTimer total, step;
        QElapsedTimer frame;
        auto timed = [&](auto &&work) {
            if (!blocks) {
                work();
                return;
            }
            step.start();
            work();
            longest = std::max(longest, step.nsecsElapsed());
        };
        total.start();
        frame.start();
        for (const QByteArray &m : messages) {
            timed([&] { terminal.write(m); });
            // The loop gets a turn after each message; a paint comes with the frame.
            timed([&] {
                if (frame.nsecsElapsed() >= kFrameNs) {
                    QApplication::processEvents();
                    frame.start();
                } else {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
                }
            });
        }
        // Until the emulator has taken the whole burst.
        while (terminal.pendingBytes() > 0)
            timed([] { QApplication::processEvents(QEventLoop::AllEvents); });
        timed([&] { view.viewport()->repaint(); });
        if (!blocks)
            viewMs = total.nsecsElapsed() / 1e6;
    }

    std::printf("stream_mb %.2f\n", mb);
    std::printf("vterm_mb_s %.2f\n", mb / (vtermMs / 1e3));
    std::printf("view_mb_s %.2f\n", mb / (viewMs / 1e3));
    std::printf("longest_block_ms %.2f\n", longest / 1e6);
    // What the burst alone costs libvterm: the block a feed without breaks makes.
    std::printf("vterm_burst_ms %.2f\n", burstMs);

    // A full repaint while scrolling through a full scroll-back.
    {
        TerminalEmulator terminal(kRows, kColumns);
        TerminalView view(&terminal);
        view.show();
        fitView(view);
        for (size_t i = 0; i + 1 < messages.size(); ++i)
            terminal.write(messages[i]);
        QApplication::processEvents();
        constexpr int kFrames = 200;
        QScrollBar *bar = view.verticalScrollBar();
        CpuTimer step;
        step.start();
        for (int i = 0; i < kFrames; ++i) {
            bar->setValue(bar->maximum() - (i * 37) % std::max(1, bar->maximum()));
            view.viewport()->repaint();
        }
        std::printf("repaint_frame_ms %.3f\n", step.nsecsElapsed() / 1e6 / kFrames);
    }

    // Scroll-back memory: a fresh emulator filled with full coloured lines.
    {
        malloc_trim(0);
        const double before = heapMb();
        TerminalEmulator full(kRows, kColumns);
        QByteArray chunk;
        for (int i = 0; i < TerminalEmulator::kScrollbackLimit + kRows; ++i) {
            QByteArray line = "\x1b[90m" + QByteArray::number(i).rightJustified(6, '0') + "\x1b[0m \x1b[32mINFO\x1b[0m ";
            while (line.size() < 200)
                line += "Welt Midgard geladen, Spieler beigetreten ";
            // 120 visible columns: the escapes above take 18 bytes.
            chunk += line.left(kColumns + 18) + "\r\n";
            if (chunk.size() > 64 * 1024) {
                full.write(chunk);
                chunk.clear();
            }
        }
        full.write(chunk);
        chunk = QByteArray();
        QCoreApplication::sendPostedEvents();
        std::printf("scrollback_lines %d\n", full.scrollbackCount());
        std::printf("scrollback_mb %.2f\n", heapMb() - before);
    }

    // Single large console frames.
    {
        GameServerConsoleScreen console;
        console.terminal()->resize(kRows, kColumns);
        QApplication::processEvents();
        const QString oneMb = consoleFrame(1024 * 1024);
        std::printf("frame_1mb_block_ms %.2f\n", frameBlockMs(console, oneMb));
        const QString twentyMb = consoleFrame(20 * 1024 * 1024);
        std::printf("frame_20mb_block_ms %.2f\n", frameBlockMs(console, twentyMb));
    }
    std::fflush(stdout);
    return 0;
}
