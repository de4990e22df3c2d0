// Memory over many screen visits: a signed-in client on its main screen opens
// and closes ten screens in turn (the side menu's and two products'), served
// by the demo backend's account, with a picture of its own, in a child
// process. A closed screen should leave nothing behind, so the figures level
// off after the first rounds.
//
//   tavrel_visit_bench [--rounds N]    (default 100)
//
// Prints before the first round, after it, and then every 10 rounds (R):
//   rss_mb_R      resident memory
//   heap_mb_R     bytes the allocator has handed out and not got back
//   objects_R     QObjects reachable from the application, the controller,
//                 the navigator and the top-level widgets

#include "backend_process.h"
#include "bench_session.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "support/pixels.h"
#include "support/fake_backend.h"
#include "support/fake_credential_store.h"
#include "support/fake_plugins.h"
#include "support/test_window.h"

#include "engine/local_messenger.h"
#include "platform/platform.h"

#include "main.h"
#include "maintenance_aware_client.h"
#include "models/product.h"
#include "screens/dashboard/components/services.h"
#include "screens/main/components/side_menu.h"
#include "screens/main/main_screen.h"
#include "tavrel.h"
#include "ui/clock.h"
#include "ui/image_loader.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "widget/tap_area.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

double rssMb()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts.at(0) == "Rss:")
            return parts.at(1).toDouble() / 1024.0;
    }
    return 0;
}

double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void collect(QObject *object, QSet<QObject *> &seen)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    for (QObject *child : object->children())
        collect(child, seen);
}

int objectCount()
{
    QSet<QObject *> seen;
    collect(qApp, seen);
    collect(::tavrel, seen);
    collect(&ui::Navigator::instance(), seen);
    for (QWidget *widget : QApplication::topLevelWidgets())
        collect(widget, seen);
    return int(seen.size());
}

bool onTheWire(const QObject *owner)
{
    return !owner->findChildren<QNetworkReply *>().isEmpty();
}

// No reply on the wire (the avatar's included), no dialog up and no deferred
// deletion left, for a few turns in a row: the screen has loaded (or the
// closed one has gone).
bool settle(QNetworkAccessManager *nam)
{
    QElapsedTimer timer;
    timer.start();
    int quiet = 0;
    while (timer.elapsed() < 20000) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(5);
        const bool busy = onTheWire(nam) || onTheWire(&ui::ImageLoader::instance()) || !ui::openDialogs().isEmpty();
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= 4)
            return true;
    }
    return false;
}

const demo::Product *demoProduct(const std::string &type)
{
    for (const demo::Product &product : demo::products())
        if (product.type == type && product.detail.value("status", std::string()) == "active")
            return &product;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 100;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArrayView(argv[i]) == "--rounds")
            rounds = QByteArray(argv[i + 1]).toInt();
    const QString baseUrl = bench::startBackendProcess([](testing::FakeBackend &backend) { demo::install(backend); });
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "tavrel_visit_bench: the backend process did not start\n");
        return 1;
    }

    QApplication app(argc, argv);
    const bench::Session session(baseUrl, QString::fromStdString(demo::kToken));
    Tavrel *const controller = session.controller.get();
    QNetworkAccessManager *nam = controller->client->inner();

    // The account's own picture (a new address with every profile load).
    const QByteArray png = testing::pngOf(QSize(200, 200), QColor(0x3f, 0x8e, 0xd8), QImage::Format_ARGB32);
    controller->uploadAvatar(QString::fromLatin1(png.toBase64()));
    if (!QTest::qWaitFor([&controller] { return !controller->avatarUrl.value().isEmpty(); }, 20000)) {
        std::fprintf(stderr, "tavrel_visit_bench: the picture was not taken\n");
        return 1;
    }

    testing::UiWindow ui(1280, 860);
    // The product's own timing: no refresh fires a hundred times faster.
    ui::clock::setScale(1.0);
    auto *main = new MainScreen;
    ui::Navigator::instance().replaceAll(main);
    if (!settle(nam)) {
        std::fprintf(stderr, "tavrel_visit_bench: the main screen did not settle\n");
        return 1;
    }

    const demo::Product *kvm = demoProduct("kvm");
    const demo::Product *gameserver = demoProduct("gameserver");
    if (!kvm || !gameserver) {
        std::fprintf(stderr, "tavrel_visit_bench: the demo account has no active kvm or game server\n");
        return 1;
    }
    const Produkt kvmProduct = Produkt::fromJson(kvm->detail);
    const Produkt gameserverProduct = Produkt::fromJson(gameserver->detail);
    // Opened as the user does: from the docked side menu, and the products
    // as their tiles open them.
    const QStringList menu = {"Mein Profil", "Sicherheit", "Einstellungen", "Aufladen",
                              "Affiliate",   "Rechnungen", "Meine Tickets", "Shop"};
    for (const QString &title : menu)
        if (!main->dockedMenu()->entry(title)) {
            std::fprintf(stderr, "tavrel_visit_bench: the side menu has no entry %s\n", qPrintable(title));
            return 1;
        }

    const auto visit = [nam](const std::function<void()> &open) {
        open();
        if (!settle(nam) || ui::Navigator::instance().depth() != 2)
            return false;
        ui::Navigator::instance().back();
        return settle(nam) && ui::Navigator::instance().depth() == 1;
    };
    const auto round = [&] {
        for (const QString &title : menu)
            if (!visit([main, title] {
                    TapArea *entry = main->dockedMenu()->entry(title)->tapArea();
                    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
                }))
                return false;
        for (const Produkt &p : {kvmProduct, gameserverProduct})
            if (!visit([p] { openProduct(p, QPointer<QWidget>(ui::Navigator::instance().current())); }))
                return false;
        return true;
    };
    // The fakes record every call for the tests; here that is no memory of the client's.
    const QList<fakes::FakePlugin *> fakes = {
        session.plugins.deepLinks.get(),  session.plugins.connectivity.get(),   session.plugins.webViewWindow.get(),
        session.plugins.filePicker.get(), session.plugins.fileSelector.get(),   session.plugins.firebaseCore.get(),
        session.plugins.messaging.get(),  session.plugins.webAuthSession.get(), session.plugins.googleSignIn.get(),
        session.plugins.localAuth.get(),  session.plugins.packageInfo.get(),    session.plugins.keyValueStore.get(),
        session.plugins.urlOpener.get(),  session.plugins.windowToFront.get()};
    const auto forgetRecords = [&fakes, &session] {
        for (fakes::FakePlugin *fake : fakes) {
            fake->calls.clear();
            fake->arguments.clear();
        }
        session.credentials->log.clear();
    };
    const auto report = [](int done) {
        std::printf("rss_mb_%d %.2f\nheap_mb_%d %.2f\nobjects_%d %d\n", done, rssMb(), done, heapMb(), done,
                    objectCount());
        std::fflush(stdout);
    };

    // Before the first round, after it (which fills what is filled once:
    // fonts, glyphs, the screens' icons), then every 10 rounds.
    forgetRecords();
    report(0);
    for (int done = 1; done <= rounds; ++done) {
        if (!round()) {
            std::fprintf(stderr, "tavrel_visit_bench: a screen did not open or close in round %d\n", done);
            return 1;
        }
        forgetRecords();
        if (done == 1 || done % 10 == 0)
            report(done);
    }
    std::_Exit(0);
}
