// Resident and proportional memory of a signed-in client showing the main
// screen with its dashboard and N products, served by the fake backend in a
// child process: the server's own work (threads, building and compressing
// the replies) is not the client's memory. The baseline, the bare window, is
// measured by the start benchmark's probe under the same X server.
//
//   tavrel_memory_bench --products N    prints rss_mb and pss_mb

#include "backend_process.h"
#include "bench_session.h"
#include "bench_data.h"

#include "support/fake_backend.h"
#include "support/fake_credential_store.h"
#include "support/fake_plugins.h"
#include "support/test_window.h"

#include "engine/local_messenger.h"
#include "platform/platform.h"

#include "main.h"
#include "screens/dashboard/components/services.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/main/main_screen.h"
#include "tavrel.h"
#include "ui/list_view.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

QPair<double, double> memoryMb()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    double rss = 0, pss = 0;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            if (parts.at(0) == "Rss:")
                rss = parts.at(1).toDouble() / 1024.0;
            else if (parts.at(0) == "Pss:")
                pss = parts.at(1).toDouble() / 1024.0;
        }
    }
    return {rss, pss};
}

} // namespace

int main(int argc, char **argv)
{
    int count = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArrayView(argv[i]) == "--products")
            count = QByteArray(argv[i + 1]).toInt();
    const QString baseUrl = bench::startBackendProcess([count](testing::FakeBackend &backend) {
        backend.on(QStringLiteral("GET"), QStringLiteral("auth/check"), bench::uncompressed(testing::FakeReply::success()));
        backend.on(QStringLiteral("GET"), QStringLiteral("profile"),
                   bench::uncompressed(testing::FakeReply::success(bench::profileJson())));
        backend.on(QStringLiteral("GET"), QStringLiteral("products"),
                   bench::uncompressed(testing::FakeReply::success(bench::productsJson(count))));
        backend.on(QStringLiteral("GET"), QStringLiteral("affiliate"),
                   bench::uncompressed(testing::FakeReply::success({{"link", "x"}, {"clicks", 1}, {"money", "1.00"}})));
    });
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "tavrel_memory_bench: the backend process did not start\n");
        return 1;
    }

    QApplication app(argc, argv);
    const bench::Session session(baseUrl, QStringLiteral("test-token"));
    Tavrel *const controller = session.controller.get();

    testing::UiWindow ui(1280, 860);
    auto *screen = new MainScreen;
    ui::Navigator::instance().replaceAll(screen);
    const bool loaded = QTest::qWaitFor(
        [screen, count] { return screen->dashboard()->services()->model()->rowCount() == count; }, 60000);
    if (!loaded) {
        std::fprintf(stderr, "tavrel_memory_bench: the %d products never showed\n", count);
        return 1;
    }
    // Let the paints and deferred deletions run out, as a user would see it.
    QTest::qWait(300);
    ui.window->repaint();
    QTest::qWait(300);
    const auto [rss, pss] = memoryMb();
    std::printf("rss_mb %.2f\npss_mb %.2f\n", rss, pss);
    std::fflush(stdout);
    std::_Exit(0);
}
