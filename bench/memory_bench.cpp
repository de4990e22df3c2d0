// Resident and proportional memory of a signed-in client showing the main
// screen with its dashboard and N products, served by the fake backend in
// this process (as in the tests). The baseline, the bare window, is measured
// by the start benchmark's probe under the same X server.
//
//   tavrel_memory_bench --products N    prints rss_mb and pss_mb

#include "bench_data.h"

#include "support/core_fixture.h"
#include "support/test_window.h"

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
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--products")));
    const int count = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 200;

    testing::CoreFixture core;
    core.signIn();
    core.backend.on(QStringLiteral("GET"), QStringLiteral("profile"),
                    testing::FakeReply::success({{"money", "12.50"}, {"firstname", "Mia"}, {"lastname", "Berger"},
                                                 {"email", "mia@example.org"}, {"login_username", "mia"},
                                                 {"support_pin", "4711"}, {"tickets", 3}}));
    core.backend.on(QStringLiteral("GET"), QStringLiteral("products"),
                    testing::FakeReply::success(bench::productsJson(count)));
    core.backend.on(QStringLiteral("GET"), QStringLiteral("affiliate"),
                    testing::FakeReply::success({{"link", "x"}, {"clicks", 1}, {"money", "1.00"}}));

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
