// Opening a large file in the game-server file editor: the longest time the
// event loop is held from the screen's start until the loaded text has been
// painted, the time until then, and the memory it then costs, as a multiple
// of the file's size (resident after it settled, and at its peak during the
// load). The file comes from the fake backend in a child process,
// uncompressed. Beside the whole, the longest block once the editor is ready
// (its last piece, the first layout and paint of the text) on its own.
//
//   tavrel_editor_bench --mb N    prints block_ms, load_ms, mem_x, peak_x, block_shown_ms

#include "backend_process.h"
#include "bench_session.h"
#include "support/fake_backend.h"
#include "support/fake_credential_store.h"
#include "support/fake_plugins.h"
#include "support/test_window.h"

#include "engine/local_messenger.h"
#include "platform/platform.h"

#include "main.h"
#include "screens/dashboard/gameserver/gameserver_file_editor_screen.h"
#include "tavrel.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace {

// A server log of about the size: timestamps, colours of nothing, a few
// umlauts and an emoji, quotes and backslashes the reply escapes.
std::string serverLog(qint64 bytes)
{
    std::string log;
    log.reserve(size_t(bytes) + 200);
    for (int i = 0; qint64(log.size()) < bytes; ++i) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "[%02d:%02d:%02d] [Server thread/INFO]: Spieler%d hat \"Welt %d\" betreten (C:\\welten\\%d) – Grüße 😀\n",
                      i / 3600 % 24, i / 60 % 60, i % 60, i % 97, i % 13, i % 7);
        log += line;
    }
    log.resize(size_t(bytes));
    // No character cut in two at the end.
    while (!log.empty() && (uchar(log.back()) & 0x80))
        log.pop_back();
    return log;
}

// Resident memory now and at its peak since the last reset, in MB.
double statusMb(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).simplified().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Counts the paints of a widget while another one shows.
class PaintCounter : public QObject {
public:
    QPointer<QWidget> whileShown;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && whileShown && whileShown->isVisible())
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    int mb = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArrayView(argv[i]) == "--mb")
            mb = QByteArray(argv[i + 1]).toInt();
    const qint64 bytes = qint64(mb) * 1024 * 1024;
    const QString baseUrl = bench::startBackendProcess([bytes](testing::FakeBackend &backend) {
        testing::FakeReply check = testing::FakeReply::success();
        check.contentType = "application/json; charset=utf-8";
        backend.on(QStringLiteral("GET"), QStringLiteral("auth/check"), check);
        testing::FakeReply file = testing::FakeReply::success({{"contents", serverLog(bytes)}});
        file.contentType = "application/json; charset=utf-8"; // sent as it is
        backend.on(QStringLiteral("GET"), QStringLiteral("products/gameserver/77/files/content"), file);
    });
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "tavrel_editor_bench: the backend process did not start\n");
        return 1;
    }

    QApplication app(argc, argv);
    const bench::Session session(baseUrl, QStringLiteral("test-token"));
    Tavrel *const controller = session.controller.get();
    controller->productId.setValue(QStringLiteral("77"));

    testing::UiWindow ui(1280, 860);
    auto *base = new QWidget;
    ui::Navigator::instance().replaceAll(base);
    QTest::qWait(300);
    const double before = statusMb("VmRSS:");
    resetPeak();

    // The loop's turns: the longest gap between two is the longest block.
    // A loop of its own, not QTest::qWaitFor: that sleeps 10 ms between its
    // passes, which would count as blocks and slow the load's turns.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 longestShown = 0; // from the last piece on
    bool ready = false;
    bool shown = false;
    int turnsAfterPaint = 0;
    PaintCounter painted;
    QEventLoop loop;
    GameServerFileEditorScreen *editor = nullptr;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The last piece goes in, and the save button shows, before the text
        // is laid out and painted: the probe runs on until that paint and a
        // few turns beyond it, so the moment the text shows is measured too.
        ready = ready || (editor && editor->saveButton()->isVisible());
        longest = std::max(longest, now - last);
        if (ready)
            longestShown = std::max(longestShown, now - last);
        last = now;
        if (painted.paints > 0 && ++turnsAfterPaint >= 5) {
            shown = true;
            loop.quit();
        }
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    clock.start();
    probe.start();
    editor = new GameServerFileEditorScreen(QStringLiteral("/logs/latest.log"));
    painted.whileShown = editor->saveButton();
    editor->editor()->viewport()->installEventFilter(&painted);
    ui::Navigator::instance().pushScreen(editor);
    loop.exec();
    const qint64 loaded = clock.nsecsElapsed();
    probe.stop();
    if (!shown) {
        std::fprintf(stderr, "tavrel_editor_bench: the %d MB file never showed\n", mb);
        return 1;
    }
    const double peak = statusMb("VmHWM:");
    QTest::qWait(500);
    ui.window->repaint();
    QTest::qWait(300);
    const double after = statusMb("VmRSS:");
    const double file = double(bytes) / (1024.0 * 1024.0);
    std::printf("block_ms %.2f\nload_ms %.1f\nmem_x %.2f\npeak_x %.2f\nblock_shown_ms %.2f\n", double(longest) / 1e6,
                double(loaded) / 1e6, (after - before) / file, (peak - before) / file, double(longestShown) / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}
