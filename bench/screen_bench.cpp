// Screens of a large account, pushed through the navigator against the fake
// backend in a child process: the time from the push to the first painted
// frame of the screen's rows, and the longest time the event loop was held
// from the push until every row is in and painted (and a moment beyond, for
// work that follows). "signin" instead shows the main screen of a signed-in
// account with many products and measures its longest block until the
// dashboard settled. Each run is a process of its own.
//
//   tavrel_screen_bench                        every screen at both sizes, one line per figure
//   tavrel_screen_bench --screen S --rows N    the figures of one: open_ms, block_ms

#include "backend_process.h"
#include "bench_session.h"
#include "bench_data.h"

#include "support/pixels.h"
#include "support/fake_backend.h"
#include "support/fake_credential_store.h"
#include "support/fake_plugins.h"
#include "support/test_window.h"

#include "engine/local_messenger.h"
#include "platform/platform.h"

#include "main.h"
#include "screens/dashboard/account/transactions_screen.h"
#include "screens/dashboard/components/services.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/gameserver/gameserver_files_screen.h"
#include "screens/dashboard/staff/admin_users_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "screens/main/main_screen.h"
#include "tavrel.h"
#include "ui/list_view.h"
#include "ui/navigator.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using json = nlohmann::ordered_json;

// Joins count words drawn from the 16-word pool, picking index (i*7 + w*3) % 16, so each message
// index i yields its own sequence. Every 17th word starts a new line instead of following a space.
// For example, i=1 gives "bitte wiederherstellen …" (indices 7, then 10). A count of 0 gives an
// empty string.
std::string words(int i, int count)
{
    static const char *pool[] = {"Server", "startet", "nicht", "mehr", "seit", "dem", "Update", "bitte", "prüfen",
                                 "Backup", "wiederherstellen", "Grüße", "danke", "schnell", "Antwort", "Rechnung"};
    std::string out;
    for (int w = 0; w < count; ++w) {
        if (w)
            out += (w % 17 == 0) ? "\n" : " ";
        out += pool[(i * 7 + w * 3) % 16];
    }
    return out;
}

// Two of every three messages (i % 3 != 1) come from user 7, the id runOne sets as
// controller->userId, so they count as the account's own. The rest come from user 2. Lengths in
// words: 180 when i % 7 == 0, else 40 when i % 3 == 0, else 8 + i % 12. So i=0 gives 180, i=3
// gives 40 and i=4 gives 12. The ticket id 42 matches the route tickets/42 and the screen
// TicketDetailScreen("42").
json ticketJson(int messages)
{
    json list = json::array();
    for (int i = 0; i < messages; ++i) {
        const bool own = i % 3 != 1;
        // Short, middling and long messages, as a real conversation has.
        const int length = (i % 7 == 0) ? 180 : (i % 3 == 0 ? 40 : 8 + i % 12);
        list.push_back({{"id", 5000 + i},
                        {"user", {{"id", own ? 7 : 2}, {"name", own ? "Mia Berger" : "Support Team"}}},
                        {"message", words(i, length)},
                        {"created_at", "2025-03-01T10:00:00Z"}});
    }
    return {{"id", 42}, {"title", "Server startet nicht"}, {"status", "open"}, {"category", "Technik"},
            {"messages", list}};
}

// states and labels are parallel arrays, both indexed by i % 5, so each status is paired with its
// own label. Amounts cycle from 1.99 to 90.99. The list is wrapped in an object under
// "transactions".
json transactionsJson(int count)
{
    static const char *states[] = {"paid", "pending", "expired", "failed", "canceled"};
    static const char *labels[] = {"Bezahlt", "Ausstehend", "Abgelaufen", "Fehlgeschlagen", "Storniert"};
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", 100000 + i},
                        {"invoice_number", "RE-2025-" + std::to_string(100000 + i)},
                        {"description", "Verlängerung kunde-" + std::to_string(i) + ".de"},
                        {"type_label", "Verlängerung"},
                        {"created_at", "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T10:00:00Z"},
                        {"amount", std::to_string(1 + i % 90) + ".99"},
                        {"status", states[i % 5]},
                        {"status_label", labels[i % 5]}});
    return {{"transactions", list}};
}

// Every 4th user has a company name and every 50th is banned; the others carry JSON null in those
// fields. The reply reports a single page (current_page = last_page = 1), so the whole count
// arrives in one response.
json usersJson(int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", 1 + i},
                        {"firstname", "Kunde"},
                        {"lastname", std::to_string(i)},
                        {"email", "kunde" + std::to_string(i) + "@example.org"},
                        {"company_name", i % 4 == 0 ? json("Firma " + std::to_string(i) + " GmbH") : json(nullptr)},
                        {"banned_at", i % 50 == 0 ? json("2025-01-01") : json(nullptr)}});
    return {{"users", list}, {"current_page", 1}, {"last_page", 1}};
}

// The first count / 10 entries are directories with a null size; the rest are files of 1000 + i*37
// bytes. With 5000 rows, indices 0–499 are directories. Below 10 rows there are none. Every 9th
// name ends in .zip.
json filesJson(int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i) {
        const bool dir = i < count / 10;
        list.push_back({{"name", (dir ? "ordner-" : "datei-") + std::to_string(i) + (i % 9 == 0 ? ".zip" : ".txt")},
                        {"is_directory", dir},
                        {"is_file", !dir},
                        {"size", dir ? json(nullptr) : json(1000 + i * 37)}});
    }
    return {{"files", list}};
}

// The value spreads across a /16: i=600 gives 10.0.2.100. Unlike the other builders, this returns
// the bare array rather than an object around it.
json dnsJson(int count)
{
    static const char *types[] = {"A", "AAAA", "CNAME", "MX", "TXT"};
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", 1 + i},
                        {"type", types[i % 5]},
                        {"name", "host" + std::to_string(i)},
                        {"value", "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250)}});
    return list;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Starts the fake backend child before the QApplication exists, registering only the routes this
// screen needs beside auth/check. An unknown screen name gets only auth/check and is rejected
// further down.
int runOne(const QString &screenName, int rows, int argc, char **argv)
{
    const std::string screen = screenName.toStdString();
    const QString baseUrl = bench::startBackendProcess([screen, rows](testing::FakeBackend &backend) {
        backend.on(QStringLiteral("GET"), QStringLiteral("auth/check"), bench::uncompressed(testing::FakeReply::success()));
        if (screen == "conversation")
            backend.on(QStringLiteral("GET"), QStringLiteral("tickets/42"),
                       bench::uncompressed(testing::FakeReply::success(ticketJson(rows))));
        else if (screen == "transactions")
            backend.on(QStringLiteral("GET"), QStringLiteral("transactions"),
                       bench::uncompressed(testing::FakeReply::success(transactionsJson(rows))));
        else if (screen == "users")
            backend.on(QStringLiteral("GET"), QStringLiteral("admin/users"),
                       bench::uncompressed(testing::FakeReply::success(usersJson(rows))));
        else if (screen == "files")
            backend.on(QStringLiteral("GET"), QStringLiteral("products/gameserver/77/files"),
                       bench::uncompressed(testing::FakeReply::success(filesJson(rows))));
        else if (screen == "dns")
            backend.on(QStringLiteral("GET"), QStringLiteral("domains/77/dns-records"),
                       bench::uncompressed(testing::FakeReply::success(dnsJson(rows))));
        else if (screen == "signin") {
            // The avatar from the backend itself: a few pixels of PNG.
            json profile = bench::profileJson();
            // The avatar URL points back at the fake backend's own origin, so the image load is
            // part of what is measured.
            profile["avatar_url"] = (backend.origin() + QStringLiteral("/avatar.png")).toStdString();
            backend.on(QStringLiteral("GET"), QStringLiteral("profile"), bench::uncompressed(testing::FakeReply::success(profile)));
            const QByteArray png = testing::pngOf(QSize(64, 64), Qt::darkCyan);
            backend.on(QStringLiteral("GET"), QStringLiteral("/avatar.png"), testing::FakeReply::raw(png, "image/png"));
            backend.on(QStringLiteral("GET"), QStringLiteral("products"),
                       bench::uncompressed(testing::FakeReply::success(bench::productsJson(rows))));
            backend.on(QStringLiteral("GET"), QStringLiteral("affiliate"),
                       bench::uncompressed(testing::FakeReply::success({{"link", "x"}, {"clicks", 1}, {"money", "1.00"}})));
        }
    });
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "tavrel_screen_bench: the backend process did not start\n");
        return 1;
    }

    QApplication app(argc, argv);
    const bench::Session session(baseUrl, QStringLiteral("test-token"));
    Tavrel *const controller = session.controller.get();
    // userId "7" matches the own messages in ticketJson. productId "77" matches the gameserver
    // files and DNS routes.
    controller->userId = QStringLiteral("7");
    controller->productId.setValue(QStringLiteral("77"));

    // A plain base screen is put in place, then 300 ms pass, so window creation is over before the
    // clock starts.
    testing::UiWindow ui(1280, 860);
    auto *base = new QWidget;
    ui::Navigator::instance().replaceAll(base);
    QTest::qWait(300);

    // The loop's turns: the longest gap between two is the longest block.
    // A loop of its own (QTest::qWaitFor sleeps between its passes).
    QElapsedTimer clock;
    // The clock starts just before the screen is built and pushed, both synchronously. The first
    // gap the probe sees therefore includes construction and the push.
    qint64 last = 0;
    qint64 longest = 0;
    // Stays -1 until a turn sees a paint of the rows widget while at least one row is shown.
    qint64 firstFrame = -1;
    qint64 settledAt = -1;
    PaintCounter painted;
    QPointer<QWidget> rowsWidget;
    std::function<int()> shownRows;
    std::function<bool()> settled;
    QEventLoop loop;
    QTimer probe;
    probe.setInterval(0);
    // The paint count at the first turn where every row is in. settledAt is then the first later
    // turn after one more paint, so the full rows have really been painted.
    int paintsWhenFull = -1;
    // Runs on each turn of the loop (a 0 ms timer). The longest gap between two turns is the
    // longest block. shownRows and settled must both be set before loop.exec, because calling an
    // empty std::function throws.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (firstFrame < 0 && painted.paints > 0 && shownRows() > 0)
            firstFrame = now;
        if (paintsWhenFull < 0 && settled())
            paintsWhenFull = painted.paints;
        // Every row in and painted after that; then half a second more for
        // what follows (measuring the rest, a late image).
        if (settledAt < 0 && paintsWhenFull >= 0 && painted.paints > paintsWhenFull)
            settledAt = now;
        // Quits half a second after settling. Blocks during that tail still raise longest.
        if (settledAt >= 0 && now - settledAt > 500'000'000)
            loop.quit();
    });
    // A cap of 120 s. If it fires, settledAt is still -1 and the run is reported as never settled.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);

    // For list screens, rows count only in State::List, so a loading or empty state reads as 0
    // rows.
    auto watchList = [&](ui::ListView *list) {
        rowsWidget = list->rowsView();
        shownRows = [list] { return list->state() == ui::ListView::State::List ? list->rowsView()->rowCount() : 0; };
        settled = [list, rows] { return list->state() == ui::ListView::State::List && list->rowsView()->rowCount() == rows; };
    };
    clock.start();
    probe.start();
    if (screen == "conversation") {
        auto *s = new TicketDetailScreen(QStringLiteral("42"));
        // Message rows count only while the view is visible.
        rowsWidget = s->messageView();
        shownRows = [s] { return s->messageView()->isVisible() ? s->messageView()->rowCount() : 0; };
        settled = [s, rows] { return s->messageView()->isVisible() && s->messageView()->rowCount() == rows; };
        ui::Navigator::instance().pushScreen(s);
    } else if (screen == "transactions") {
        auto *s = new TransactionsScreen;
        watchList(s->findChild<ui::ListView *>(QStringLiteral("transactionsList")));
        ui::Navigator::instance().pushScreen(s);
    } else if (screen == "users") {
        auto *s = new AdminUsersScreen;
        watchList(s->findChild<ui::ListView *>());
        ui::Navigator::instance().pushScreen(s);
    } else if (screen == "files") {
        auto *s = new GameServerFilesScreen(QStringLiteral("/"));
        watchList(s->findChild<ui::ListView *>());
        ui::Navigator::instance().pushScreen(s);
    } else if (screen == "dns") {
        auto *s = new DomainDnsScreen;
        watchList(s->findChild<ui::ListView *>(QStringLiteral("dnsList")));
        ui::Navigator::instance().pushScreen(s);
    } else if (screen == "signin") {
        auto *s = new MainScreen;
        Services *list = s->dashboard()->services();
        rowsWidget = list->rowsView();
        shownRows = [list] { return list->rowsView()->isVisible() ? list->rowsView()->rowCount() : 0; };
        settled = [list, rows] { return list->rowsView()->isVisible() && list->rowsView()->rowCount() == rows; };
        // Unlike the others, the main screen replaces the whole stack rather than being pushed on
        // top of the base.
        ui::Navigator::instance().replaceAll(s);
    } else {
        std::fprintf(stderr, "tavrel_screen_bench: no screen %s\n", screen.c_str());
        return 1;
    }
    // The paint counter needs a widget to watch. Without one, no figure could ever be taken.
    if (!rowsWidget) {
        std::fprintf(stderr, "tavrel_screen_bench: %s has no rows\n", screen.c_str());
        return 1;
    }
    // Installed after the push but before the loop runs, so no paint of the new screen can be
    // missed.
    rowsWidget->installEventFilter(&painted);
    loop.exec();
    probe.stop();
    // Reached after the 120 s cap.
    if (settledAt < 0) {
        std::fprintf(stderr, "tavrel_screen_bench: %s with %d rows never settled (%d shown)\n", screen.c_str(), rows,
                     shownRows());
        return 1;
    }
    // Both figures are measured from the clock start, before the screen was built.
    std::printf("open_ms %.2f\nblock_ms %.2f\n", double(firstFrame) / 1e6, double(longest) / 1e6);
    // std::_Exit does not flush stdio, so the figures must be flushed first.
    std::fflush(stdout);
    // Ends at once, skipping the destructors of the session, window and application, so their
    // teardown is not part of the run.
    std::_Exit(0);
}

struct Case {
    const char *screen;
    int rows;
};
// Each list screen runs at a large size and a quarter of it (1000/250, 10000/2500, 5000/1250,
// 2000/500). signin runs once with 200 products.
constexpr Case kCases[] = {{"conversation", 1000}, {"conversation", 250}, {"transactions", 10000},
                           {"transactions", 2500}, {"users", 10000},      {"users", 2500},
                           {"files", 5000},        {"files", 1250},       {"dns", 2000},
                           {"dns", 500},           {"signin", 200}};

} // namespace

int main(int argc, char **argv)
{
    QString screen;
    int rows = 0;
    // A --rows without --screen is ignored; a --screen without --rows runs with 0 rows.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArrayView(argv[i]) == "--screen")
            screen = QString::fromUtf8(argv[i + 1]);
        else if (QByteArrayView(argv[i]) == "--rows")
            rows = QByteArray(argv[i + 1]).toInt();
    }
    // Child mode must branch before any application object exists, because runOne creates its own
    // QApplication.
    if (!screen.isEmpty())
        return runOne(screen, rows, argc, argv);
    // The parent only needs applicationFilePath, so a core application is enough.
    QCoreApplication app(argc, argv);
    for (const Case &c : kCases) {
        QProcess child;
        // The child's stderr goes straight to the parent's stderr, while its stdout is captured
        // for relabelling.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(app.applicationFilePath(),
                    {QStringLiteral("--screen"), QString::fromLatin1(c.screen), QStringLiteral("--rows"), QString::number(c.rows)});
        // Waits 180 s, longer than the child's own 120 s cap. The first failing case stops the
        // whole run, and later cases are not run.
        if (!child.waitForFinished(180000) || child.exitCode() != 0) {
            std::fprintf(stderr, "tavrel_screen_bench: %s with %d rows failed\n", c.screen, c.rows);
            return 1;
        }
        // "open_ms 12.3" becomes "open_ms_transactions_10000 12.3".
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // Keeps only "name value" lines, which drops the empty piece after the final newline.
            if (parts.size() == 2)
                std::printf("%s_%s_%d %s\n", parts.at(0).constData(), c.screen, c.rows, parts.at(1).constData());
        }
    }
    std::fflush(stdout);
    return 0;
}
