// The game-server product screen, its console (against a real local
// WebSocket endpoint) and the reinstall form.

#include "support/wait_bound.h"
#include "console_server.h"
#include "demo_account.h"
#include "demo_gameserver.h"
#include "demo_routes.h"
#include "shell_fixture.h"

#include "screens/dashboard/components/product_info_card.h"
#include "screens/dashboard/gameserver/components/console_channel.h"
#include "screens/dashboard/gameserver/game_server_console_screen.h"
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"
#include "screens/dashboard/gameserver/gameserver_screens.h"
#include "screens/dashboard/gameserver/product_gameserver_screen.h"
#include "ui/clock.h"
#include "ui/elided_label.h"
#include "ui/flat_app_bar.h"
#include "ui/input_field.h"
#include "widget/action_grid.h"
#include "widget/terminal_emulator.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using nlohmann::ordered_json;
using shell::Fixture;
using testing::FakeReply;

namespace {

// The product id and the backend paths built from it, which the fake backend answers and the tests
// count requests against.
const QString kId = QStringLiteral("7");
const QString kProduct = QStringLiteral("products/gameserver/7");
const QString kConsole = QStringLiteral("products/gameserver/7/console");
const QString kPower = QStringLiteral("products/gameserver/7/power");

// Signs in and fills the fixture's shared state as an active game server with id kId, then
// registers the reply for GET kProduct; registering sends nothing, so a later count of that GET
// counts the reloads the screens make.
void currentServer(Fixture &f, const std::optional<QString> &suspension = std::nullopt)
{
    f.signInWithProfile();
    Tavrel *t = f.tavrel();
    t->productId = kId;
    t->productType = ProductType::gameserver;
    t->productName = QStringLiteral("Survival");
    t->status = ProductStatus::active;
    t->statusRaw = QStringLiteral("active");
    t->price = 9.5;
    t->expire = QStringLiteral("2027-02-01");
    // std::nullopt leaves the server usable; a reason set here or later greys the grid, as the
    // first test shows by setting one after the screen is up.
    t->suspensionReason = suspension;
    f.backend().on(QStringLiteral("GET"), kProduct,
                   FakeReply::success({{"id", 7}, {"name", "Survival"}, {"status", "active"}, {"price", "9.50"},
                                       {"expire_at", "2027-02-01"}}));
}

template<typename T>
T *push(T *screen)
{
    // The screen goes onto the navigator stack and Fixture::settle runs before it is handed back,
    // so the caller taps only after that step.
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

QList<ActionTile *> tiles(ProductGameserverScreen *screen)
{
    // Empty when the screen has no grid, so the loops over it do nothing instead of dereferencing
    // null.
    return screen->grid() ? screen->grid()->tiles() : QList<ActionTile *>();
}

ActionTile *tile(ProductGameserverScreen *screen, const QString &label)
{
    // Exact label text; nullptr when no tile matches, which tap then reports through its QVERIFY.
    for (ActionTile *t : tiles(screen))
        if (t->label()->text() == label)
            return t;
    return nullptr;
}

void tap(QWidget *w)
{
    // QVERIFY returns from this helper only, so the calling test goes on after a null widget; the
    // failure is still recorded against it.
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton);
}

ui::Dialog lastDialog()
{
    // The newest open dialog, or nullptr when none is open, which QTRY_VERIFY(lastDialog()) polls
    // on.
    const auto open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last();
}

QString alertText(const char *name = "alertText")
{
    ui::Dialog d = lastDialog();
    // Looked up by object name in the newest dialog; an empty string when no dialog or label is
    // there, so QTRY_COMPARE keeps polling until the alert shows up.
    auto *l = d ? d->widget()->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return l ? l->text() : QString();
}

QPushButton *dialogButton(const char *name)
{
    // nullptr when no dialog is open or it has no button of that name; tap then fails on it.
    ui::Dialog d = lastDialog();
    return d ? d->widget()->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

QString frame(const char *event, const ordered_json &args)
{
    // Uses the channel's own encoder, so the server sends exactly the form the client parses.
    return ConsoleChannel::frame(QString::fromLatin1(event), args);
}

ordered_json consoleData(const QString &url, const ordered_json &extra = ordered_json::object())
{
    // The console reply the screens load: the socket address, a token, the egg "paper" and no
    // accepted EULA. Keys in extra overwrite these, as consolePowerReloadsAtOnceAndEula does to
    // make the EULA needed.
    ordered_json data{{"url", url.toStdString()}, {"token", "secret-token"}, {"egg", "paper"}, {"eula_accepted_at", nullptr}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data[it.key()] = it.value();
    return data;
}

// The whole terminal as text, one line per row.
QString terminalText(const TerminalEmulator *t)
{
    QStringList lines;
    // Every index from 0 to lineCount() - 1, scroll-back and screen rows alike, so output that
    // scrolled off the screen still counts; empty rows become empty lines.
    for (int i = 0; i < t->lineCount(); ++i)
        lines << t->text(i);
    return lines.join(QLatin1Char('\n'));
}

int lineOf(const TerminalEmulator *t, const QString &text)
{
    // Index of the first line whose whole text equals text, -1 when none does; tests compare these
    // indices to check the order of lines.
    for (int i = 0; i < t->lineCount(); ++i)
        if (t->text(i) == text)
            return i;
    return -1;
}

} // namespace

// Slots that need the app build their own Fixture, and console slots their own ConsoleServer, as
// locals destroyed at the slot's end; eulaRule, the channel tests and longFrames use no Fixture.
class TestGameserverScreens : public QObject {
    Q_OBJECT
private slots:
    // ---- Product screen ----

    void productScreenShowsElevenTilesAndFollowsSuspension()
    {
        Fixture f;
        currentServer(f);
        auto *screen = push(static_cast<ProductGameserverScreen *>(gameserver_screens::createGameserverProductScreen()));
        QCOMPARE(screen->titleBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(),
                 QStringLiteral("GameServer Verwaltung"));
        QStringList labels;
        // For an active, unsuspended server every tile starts enabled.
        for (ActionTile *t : tiles(screen)) {
            labels << t->label()->text();
            QVERIFY(t->isTileEnabled());
        }
        QCOMPARE(labels, (QStringList{"Starten", "Neustarten", "Stoppen", "Erzwingen (Kill)", "Konsole öffnen",
                                      "Dateien verwalten", "Backups verwalten", "Netzwerk verwalten",
                                      "Servername ändern", "Zeitpläne verwalten", "Neuinstallation"}));
        QCOMPARE(screen->card()->titleLabel()->text(), QStringLiteral("Survival"));
        f.shoot(QStringLiteral("gameserver_product"));

        // Set on the shared state after the screen is shown; QTRY waits for the grid to follow
        // without any reload.
        f.tavrel()->suspensionReason = QStringLiteral("not_renewed");
        QTRY_VERIFY(screen->grid()->isDisabled());
        for (ActionTile *t : tiles(screen))
            QVERIFY(!t->isTileEnabled());
        // While suspended, the renew button is the one thing left usable.
        auto *renew = screen->findChild<QPushButton *>(QStringLiteral("renewButtonButton"));
        QVERIFY(renew && renew->isEnabled());
        f.tavrel()->suspensionReason = std::nullopt;
        QTRY_VERIFY(!screen->grid()->isDisabled());
    }

    // Narrow or wide, the tiles stay two to a row with labels of 13 px on at
    // most two lines (cut with an ellipsis after the second), within the
    // window's width.
    void tilesKeepTwoColumnsAndTheirLabelSize_data()
    {
        QTest::addColumn<int>("width");
        // Four widths; only 380 and 1400 are saved as screenshots below.
        for (int width : {340, 380, 700, 1400})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void tilesKeepTwoColumnsAndTheirLabelSize()
    {
        QFETCH(int, width);
        Fixture f;
        currentServer(f);
        auto *screen = push(new ProductGameserverScreen);
        f.resize(width);
        const QList<ActionTile *> all = tiles(screen);
        // Tiles pair up by index: tile i and i + 1 share a row, the second right of the first,
        // which holds only for two columns. With eleven tiles the pairs end at i = 8 and tile 10
        // stays alone.
        for (int i = 0; i + 1 < all.size(); i += 2) {
            QCOMPARE(all.at(i + 1)->y(), all.at(i)->y());
            QVERIFY(all.at(i + 1)->x() > all.at(i)->geometry().right());
        }
        for (ActionTile *t : all) {
            ui::ElidedLabel *label = t->label();
            QCOMPARE(label->font().pixelSize(), 13);
            // An elided label shows at most two lines and ends the last with the ellipsis; an
            // unelided one shows its whole text, compared with spaces removed so the place a line
            // breaks does not matter.
            const QStringList lines = label->visibleLines();
            QVERIFY2(lines.size() <= 2, qPrintable(lines.join(QLatin1Char('|'))));
            if (label->isElided())
                QVERIFY2(lines.last().endsWith(QStringLiteral("…")), qPrintable(lines.last()));
            else
                QCOMPARE(lines.join(QString()).remove(QLatin1Char(' ')), label->text().remove(QLatin1Char(' ')));
            // The tile's origin mapped into the screen, so a tile inside nested parents is still
            // checked against the screen's own width.
            const QRect inScreen(t->mapTo(screen, QPoint(0, 0)), t->size());
            QVERIFY(inScreen.left() >= 0 && inScreen.right() < screen->width());
            QVERIFY(t->rect().contains(label->geometry()));
        }
        if (width == 380 || width == 1400)
            f.shoot(QStringLiteral("gameserver_tiles_%1").arg(width));
    }

    void powerActionGreysItsTilesAndReloadsAfterTheWait()
    {
        Fixture f;
        currentServer(f);
        // The 300 ms delay keeps the POST pending, so the busy state can be checked before the
        // reply.
        f.backend().on(QStringLiteral("POST"), kPower, FakeReply::success().withDelay(300));
        auto *screen = push(new ProductGameserverScreen);
        tap(tile(screen, QStringLiteral("Neustarten")));
        QVERIFY(screen->isBusy());
        // While busy, the power actions and the rename are greyed; console, files and reinstall
        // stay enabled.
        for (const char *label : {"Starten", "Neustarten", "Stoppen", "Erzwingen (Kill)", "Servername ändern"})
            QVERIFY2(!tile(screen, QString::fromUtf8(label))->isTileEnabled(), label);
        for (const char *label : {"Konsole öffnen", "Dateien verwalten", "Neuinstallation"})
            QVERIFY2(tile(screen, QString::fromUtf8(label))->isTileEnabled(), label);
        // One reload of the product follows the successful POST; kWaitMs bounds the wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count(QStringLiteral("GET"), kProduct), 1, testing::kWaitMs);
        // The tile "Neustarten" sends action=restart in the form.
        QCOMPARE(f.backend().last(QStringLiteral("POST"), kPower).formValue(QStringLiteral("action")), QStringLiteral("restart"));
        QTRY_VERIFY(!screen->isBusy());
        QVERIFY(tile(screen, QStringLiteral("Starten"))->isTileEnabled());
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void failedPowerActionShowsTheFixedText()
    {
        Fixture f;
        currentServer(f);
        // The backend's own message differs from the alert: a failed power action shows a fixed
        // text, and no reload follows it.
        f.backend().on(QStringLiteral("POST"), kPower, FakeReply::error(QStringLiteral("Server ist gesperrt")));
        auto *screen = push(new ProductGameserverScreen);
        tap(tile(screen, QStringLiteral("Erzwingen (Kill)")));
        QTRY_COMPARE(alertText(), QStringLiteral("Aktion konnte nicht ausgeführt werden."));
        QCOMPARE(alertText("alertTitle"), QStringLiteral("Fehler"));
        QCOMPARE(f.backend().count(QStringLiteral("GET"), kProduct), 0);
        QVERIFY(!screen->isBusy());
    }

    void reloadAfterTheScreenClosed_data()
    {
        QTest::addColumn<bool>("otherProductOpened");
        QTest::newRow("still this server") << false;
        QTest::newRow("another product opened meanwhile") << true;
    }
    void reloadAfterTheScreenClosed()
    {
        QFETCH(bool, otherProductOpened);
        Fixture f;
        // The guard puts the scale back to 1.0 on every exit from the slot, including the early
        // return of a failed check, so later tests see scale 1.0.
        ui::clock::setScale(0.05);
        const auto restore = qScopeGuard([] { ui::clock::setScale(1.0); });
        currentServer(f);
        f.backend().on(QStringLiteral("POST"), kPower, FakeReply::success().withDelay(100));
        f.backend().on(QStringLiteral("GET"), QStringLiteral("products/gameserver/8"), FakeReply::success({{"id", 8}}));
        // A screen underneath, so back() below has somewhere to go and closes the product screen
        // while its POST is still delayed.
        ui::Navigator::instance().pushScreen(new QLabel(QStringLiteral("list")));
        auto *screen = push(new ProductGameserverScreen);
        tap(tile(screen, QStringLiteral("Starten")));
        // Closed right after the tap, before the 100 ms reply arrives.
        ui::Navigator::instance().back();
        // The product changes while the request runs; the reload after the wait must then not
        // fetch product 7, which the count of GET kProduct below checks.
        if (otherProductOpened)
            f.tavrel()->productId = QStringLiteral("8");
        QTRY_COMPARE(f.backend().count(QStringLiteral("POST"), kPower), 1);
        if (otherProductOpened) {
            QTest::qWait(400); // only shows that no reload follows the wait
            QCOMPARE(f.backend().count(QStringLiteral("GET"), kProduct), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.backend().count(QStringLiteral("GET"), kProduct), 1, testing::kWaitMs);
        }
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void serverNameDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("alert");
        QTest::newRow("trimmed") << "  Neuer Name  " << "Neuer Name" << true << "";
        // Blanks only trim to an empty name, which is still sent; the backend's error text is then
        // shown as the alert, unlike a power action's fixed text.
        QTest::newRow("empty is sent") << "   " << "" << false << "Name fehlt";
    }
    void serverNameDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(bool, succeeds);
        QFETCH(QString, alert);
        Fixture f;
        currentServer(f);
        const QString path = QStringLiteral("products/gameserver/7/display-name");
        // Success or an error carrying the row's alert text, per row.
        f.backend().on(QStringLiteral("PUT"), path, succeeds ? FakeReply::success() : FakeReply::error(alert));
        auto *screen = push(new ProductGameserverScreen);
        tap(tile(screen, QStringLiteral("Servername ändern")));
        QTRY_VERIFY(lastDialog());
        auto *input = lastDialog()->widget()->findChild<QLineEdit *>(QStringLiteral("displayNameInput"));
        QVERIFY(input);
        // The dialog opens with the current name that currentServer set.
        QCOMPARE(input->text(), QStringLiteral("Survival"));
        // Cleared first, so the typed text replaces the name instead of being added to it.
        input->clear();
        QTest::keyClicks(input, typed);
        tap(dialogButton("displayNameSave"));
        QTRY_COMPARE(f.backend().count(QStringLiteral("PUT"), path), 1);
        // The trimmed text arrives in the form field display_name.
        QCOMPARE(f.backend().last(QStringLiteral("PUT"), path).formValue(QStringLiteral("display_name")), sent);
        // On success one reload of the product follows and the dialog closes; on failure the
        // dialog stays with the alert and no reload is made.
        if (succeeds) {
            QTRY_COMPARE(f.backend().count(QStringLiteral("GET"), kProduct), 1);
            QTRY_VERIFY(!screen->isBusy());
            QVERIFY(ui::openDialogs().isEmpty());
        } else {
            QTRY_COMPARE(alertText(), alert);
            QCOMPARE(f.backend().count(QStringLiteral("GET"), kProduct), 0);
        }
    }

    void serverNameCancelSendsNothing()
    {
        Fixture f;
        currentServer(f);
        auto *screen = push(new ProductGameserverScreen);
        tap(tile(screen, QStringLiteral("Servername ändern")));
        QTRY_VERIFY(lastDialog());
        // The dialog has the page colour.
        auto *frame = lastDialog()->widget()->findChild<QFrame *>(QStringLiteral("dialog"));
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        // One pixel near the top of the frame, halfway across, read from a grab of the shown
        // frame.
        const QImage shot = frame->grab().toImage();
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, 12)).name(), QStringLiteral("#17181c"));
        tap(dialogButton("displayNameCancel"));
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        // Cancelling sends no PUT and leaves the screen idle.
        QCOMPARE(f.backend().count(QStringLiteral("PUT"), QStringLiteral("products/gameserver/7/display-name")), 0);
        QVERIFY(!screen->isBusy());
    }

    void toolTilesOpenWhatExists()
    {
        Fixture f;
        currentServer(f);
        // The console load fails with 500, so opening the console screen is checked to navigate
        // whatever its load returns.
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::error(QStringLiteral("nein"), 500));
        auto *screen = push(new ProductGameserverScreen);
        // Depth before the taps, so a tile that did push a screen is popped and each tap starts
        // from the product screen.
        const int depth = ui::Navigator::instance().depth();
        // Tools that are not there yet leave the screen as it is.
        for (const char *label : {"Dateien verwalten", "Backups verwalten", "Netzwerk verwalten", "Zeitpläne verwalten"}) {
            tap(tile(screen, QString::fromUtf8(label)));
            Fixture::settle();
            if (ui::Navigator::instance().depth() != depth)
                ui::Navigator::instance().back();
        }
        // After the four tool tiles the product screen is still the current one.
        QCOMPARE(shell::current(), static_cast<QWidget *>(screen));
        tap(tile(screen, QStringLiteral("Konsole öffnen")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("gameServerConsoleScreen"));
        // Back to the product screen before tapping the reinstall tile.
        ui::Navigator::instance().back();
        tap(tile(screen, QStringLiteral("Neuinstallation")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("gameServerReinstallScreen"));
    }

    // ---- Console ----

    void eulaRule_data()
    {
        // The EULA is needed only for the egg minecraft, matched regardless of case but not
        // trimmed, whose eula_accepted_at is null, false or absent; a date string or true counts
        // as accepted.
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("needed");
        QTest::newRow("minecraft, null") << "{\"egg\":\"minecraft\",\"eula_accepted_at\":null}" << true;
        QTest::newRow("capitals, false") << "{\"egg\":\"MineCraft\",\"eula_accepted_at\":false}" << true;
        QTest::newRow("absent date") << "{\"egg\":\"minecraft\"}" << true;
        QTest::newRow("accepted") << "{\"egg\":\"minecraft\",\"eula_accepted_at\":\"2025-01-02 10:00:00\"}" << false;
        QTest::newRow("true") << "{\"egg\":\"minecraft\",\"eula_accepted_at\":true}" << false;
        QTest::newRow("other game") << "{\"egg\":\"valheim\",\"eula_accepted_at\":null}" << false;
        QTest::newRow("no egg") << "{\"eula_accepted_at\":null}" << false;
        QTest::newRow("egg with blanks") << "{\"egg\":\" minecraft\",\"eula_accepted_at\":null}" << false;
    }
    void eulaRule()
    {
        QFETCH(QString, data);
        QFETCH(bool, needed);
        QCOMPARE(GameServerConsoleScreen::eulaNeeded(ordered_json::parse(data.toStdString())), needed);
    }

    void channelQueuesFramesUntilConnected()
    {
        gstest::ConsoleServer server;
        ConsoleChannel channel;
        // open only starts the connection; the two sends right after it come before the socket is
        // connected, so they must be queued and go out in order.
        QVERIFY(channel.open(server.url()));
        channel.send(QStringLiteral("auth"), ordered_json::array({"t\"ok"}));
        channel.send(QStringLiteral("send logs"), ordered_json::array({nullptr}));
        // frames(0) stays empty until the connection exists, so this wait covers the connect too.
        QTRY_COMPARE(server.frames(0).size(), 2);
        channel.send(QStringLiteral("send command"), ordered_json::array({"say ü"}));
        QTRY_COMPARE(server.frames(0).size(), 3);
        QCOMPARE(server.frames(0), (QStringList{"{\"event\":\"auth\",\"args\":[\"t\\\"ok\"]}",
                                               "{\"event\":\"send logs\",\"args\":[null]}",
                                               QStringLiteral("{\"event\":\"send command\",\"args\":[\"say ü\"]}")}));
        // Text that is no URL and an http address are refused.
        QVERIFY(!channel.open(QStringLiteral("not a url")));
        QVERIFY(!channel.open(QStringLiteral("http://127.0.0.1/")));
    }

    // The first frame carries the console token: a ws: address is opened
    // only to this machine, anything else needs wss.
    void consoleAddressMustBeEncrypted_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("wss") << "wss://console.tavrel.example/ws" << true;
        QTest::newRow("WSS in capitals") << "WSS://console.tavrel.example/ws" << true;
        QTest::newRow("ws to a host") << "ws://console.tavrel.example/ws" << false;
        QTest::newRow("ws to an address") << "ws://192.0.2.7:8080/ws" << false;
        QTest::newRow("ws to a host named like loopback") << "ws://127.0.0.1.tavrel.example/ws" << false;
        QTest::newRow("ws to 127.0.0.1") << "ws://127.0.0.1:9/ws" << true;
        QTest::newRow("ws to 127.8.9.10") << "ws://127.8.9.10:9/ws" << true;
        QTest::newRow("ws to ::1") << "ws://[::1]:9/ws" << true;
        QTest::newRow("ws to localhost") << "ws://localhost:9/ws" << true;
    }
    void consoleAddressMustBeEncrypted()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        ConsoleChannel channel;
        QCOMPARE(channel.open(address), opens);
        // Closed whether or not open accepted the address.
        channel.close();
    }

    // Frames too long to read whole: only their start is read.
    void longFrames_data()
    {
        const qsizetype limit = ConsoleChannel::kMaxFrameLength;
        // Ten characters past kMaxFrameLength, so any frame holding it is over the limit.
        const QString filler(limit + 10, QLatin1Char('a'));
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("cut");
        // The text is cut to exactly limit characters and cutFrame reports that the frame was cut.
        QTest::newRow("output cut at the limit")
            << "{\"event\":\"console output\",\"args\":[\"" + filler + "\"]}" << true << "console output"
            << filler.left(limit) << true;
        // Escapes are decoded before cutting, so ü, the newline and the quote count one character
        // each toward the limit, and blanks between the tokens are allowed.
        QTest::newRow("escapes read, blanks between")
            << " { \"event\" : \"console output\" , \"args\" : [ \"\\u00fc\\n\\\"x" + filler + "\"]}" << true
            << "console output" << (QStringLiteral("ü\n\"x") + filler).left(limit) << true;
        // Only the first argument is read; it is short and whole, so cutFrame is 0 although the
        // frame is over the limit.
        QTest::newRow("short first text, long rest")
            << "{\"event\":\"console output\",\"args\":[\"kurz\",\"" + filler + "\"]}" << true << "console output"
            << "kurz" << false;
        // A long frame is read only with event before args, a string as the first argument and
        // valid escapes; otherwise parseFrame returns nothing.
        QTest::newRow("args before the event") << "{\"args\":[\"" + filler + "\"],\"event\":\"console output\"}"
                                              << false << "" << "" << false;
        QTest::newRow("first argument no text") << "{\"event\":\"console output\",\"args\":[[\"" + filler + "\"]]}"
                                               << false << "" << "" << false;
        QTest::newRow("bad escape") << "{\"event\":\"console output\",\"args\":[\"\\q" + filler + "\"]}" << false
                                   << "" << "" << false;
    }
    void longFrames()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(QString, event);
        QFETCH(QString, first);
        QFETCH(bool, cut);
        const std::optional<ConsoleChannel::Event> e = ConsoleChannel::parseFrame(text);
        QCOMPARE(e.has_value(), read);
        if (!e)
            return;
        QCOMPARE(e->name, event);
        QCOMPARE(QString::fromStdString(e->args.at(0).get<std::string>()), first);
        // cutFrame is the length of the whole frame text when the first argument was cut, 0
        // otherwise.
        QCOMPARE(e->cutFrame, cut ? text.size() : 0);
    }

    void longOutputIsCutWithANote()
    {
        Fixture f;
        currentServer(f);
        gstest::ConsoleServer server;
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success(consoleData(server.url())));
        auto *screen = push(new GameServerConsoleScreen);
        // The first frame is the auth frame; the acceptance is sent only after it arrived.
        QTRY_COMPARE(server.frames(0).size(), 1);
        server.send(0, frame("auth success", ordered_json::array()));
        std::string big;
        // Numbered lines until the text passes twice kMaxFrameLength, then TAIL, which lies beyond
        // the cut and must never be shown.
        for (int i = 0; big.size() < size_t(2 * ConsoleChannel::kMaxFrameLength); ++i)
            big += "zeile " + std::to_string(i) + "\n";
        big += "TAIL";
        server.send(0, frame("console output", ordered_json::array({big})));
        // A short frame after the long one; once it shows, the long one has been written.
        server.send(0, frame("console output", ordered_json::array({"danach"})));
        const TerminalEmulator *t = screen->terminal();
        QTRY_VERIFY_WITH_TIMEOUT(lineOf(t, QStringLiteral("danach")) >= 0, testing::kWaitMs);
        const QString shown = terminalText(t);
        QVERIFY(!shown.contains(QLatin1String("TAIL")));
        int note = -1;
        for (int i = 0; i < t->lineCount() && note < 0; ++i)
            if (t->text(i).startsWith(QStringLiteral("[Ausgabe gekürzt")))
                note = i;
        QVERIFY2(note >= 0, qPrintable(shown.right(400)));
        // The note names the limit in German number format, with digit grouping.
        QVERIFY(t->text(note).contains(QLocale(QLocale::German, QLocale::Germany).toString(qlonglong(ConsoleChannel::kMaxFrameLength))));
        // The note sits right above the next output, so it ends the cut text on a line of its own.
        QCOMPARE(lineOf(t, QStringLiteral("danach")), note + 1);
        // The note is coloured, not in the default foreground.
        QVERIFY(!t->cell(note, 0).attr.has(TerminalAttr::DefaultFg));
    }

    void consoleProtocol()
    {
        Fixture f;
        currentServer(f);
        gstest::ConsoleServer server;
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success(consoleData(server.url())));
        auto *screen = push(new GameServerConsoleScreen);
        auto *input = screen->findChild<QLineEdit *>(QStringLiteral("consoleInput"));
        QTRY_COMPARE(server.frames(0).size(), 1);
        // The first frame is auth, carrying the token from consoleData.
        QCOMPARE(server.frames(0).at(0), QStringLiteral("{\"event\":\"auth\",\"args\":[\"secret-token\"]}"));
        // Nothing can be sent before the server accepted the token.
        QVERIFY(!input->isEnabled());
        // Called directly before the token is accepted: the frame count of 3 after auth below
        // shows no command went out.
        screen->_sendCommand();
        // Hidden for the egg paper.
        QVERIFY(!screen->findChild<QPushButton *>(QStringLiteral("consoleEula"))->isVisible());

        server.send(0, frame("auth success", ordered_json::array()));
        // Once the token is accepted the client asks for logs and for stats, in that order.
        QTRY_COMPARE(server.frames(0).size(), 3);
        QCOMPARE(server.frames(0).mid(1), (QStringList{"{\"event\":\"send logs\",\"args\":[null]}",
                                                      "{\"event\":\"send stats\",\"args\":[null]}"}));
        QVERIFY(input->isEnabled());

        // Blanks only: nothing sent, nothing written.
        const QString before = terminalText(screen->terminal());
        QTest::keyClicks(input, "   ");
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(terminalText(screen->terminal()), before);

        input->clear();
        // Trimmed before sending, and the input is cleared afterwards.
        QTest::keyClicks(input, "  say hi  ");
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(server.frames(0).size(), 4);
        QCOMPARE(server.frames(0).at(3), QStringLiteral("{\"event\":\"send command\",\"args\":[\"say hi\"]}"));
        QCOMPARE(input->text(), QString());
        // The echo is the command after a "> " prefix, on a line of its own.
        const int echo = lineOf(screen->terminal(), QStringLiteral("> say hi"));
        QVERIFY(echo >= 0);
        const TerminalAttr cyan = screen->terminal()->cell(echo, 0).attr;
        QVERIFY(!cyan.has(TerminalAttr::DefaultFg));
        // Green and blue both above red: a cyan-like colour for the echo.
        QVERIFY(qGreen(cyan.fg) > qRed(cyan.fg) && qBlue(cyan.fg) > qRed(cyan.fg));

        // Output: its colours, CR LF after each frame; bad frames are ignored.
        server.send(0, QStringLiteral("not json"));
        // An empty args list and an event that is not a string are dropped, as is text that is no
        // JSON.
        server.send(0, frame("console output", ordered_json::array()));
        server.send(0, "{\"args\":[\"x\"],\"event\":1}");
        server.send(0, frame("console output", ordered_json::array({"\x1b[32mgreen\x1b[0m tail"})));
        // A number argument is written as its text.
        server.send(0, frame("console output", ordered_json::array({42})));
        QTRY_VERIFY(lineOf(screen->terminal(), QStringLiteral("42")) >= 0);
        const int green = lineOf(screen->terminal(), QStringLiteral("green tail"));
        QVERIFY(green >= 0);
        // Each frame ends its own line, so 42 lands right below.
        QCOMPARE(lineOf(screen->terminal(), QStringLiteral("42")), green + 1);
        QVERIFY(qGreen(screen->terminal()->cell(green, 0).attr.fg) > qRed(screen->terminal()->cell(green, 0).attr.fg));
        // Column 6 is the t of tail, after the reset code, so the default foreground is back.
        QVERIFY(screen->terminal()->cell(green, 6).attr.has(TerminalAttr::DefaultFg));

        // The server ends the connection: the yellow line; the input stays.
        server.closeAll();
        // Closing from the server side writes the closed line and leaves the input enabled.
        QTRY_VERIFY(lineOf(screen->terminal(), QStringLiteral("Verbindung geschlossen.")) >= 0);
        QVERIFY(input->isEnabled());
    }

    // What is typed or pasted into the command row: the frames sent and the
    // echo lines written, each line of a paste a command of its own.
    void consoleCommands_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("echoes");
        QTest::newRow("one command") << "  say hi  " << QStringList{"say hi"} << QStringList{"> say hi"};
        QTest::newRow("two lines") << "list\nstop" << QStringList{"list", "stop"} << QStringList{"> list", "> stop"};
        // CR LF splits like LF; blank and blanks-only lines are dropped, and each line is trimmed.
        QTest::newRow("crlf, blank lines, blanks")
            << "a\r\n\r\n   \r\n  b  \r\n" << QStringList{"a", "b"} << QStringList{"> a", "> b"};
        // A lone CR splits lines too.
        QTest::newRow("lone cr") << "op x\rdeop x" << QStringList{"op x", "deop x"} << QStringList{"> op x", "> deop x"};
        // Nothing sent and nothing echoed.
        QTest::newRow("blank lines only") << "\n  \n" << QStringList{} << QStringList{};
        // Controls go to the server as they were, the echo shows marks.
        QTest::newRow("escape and bell")
            << "say \x1b[31mred\x07" << QStringList{"say \x1b[31mred\x07"}
            << QStringList{QStringLiteral("> say \u241B[31mred\u2407")};
        // Backspace and delete go out unchanged; the echo shows their control pictures instead.
        QTest::newRow("backspace and delete") << "ab\bc\x7f" << QStringList{"ab\bc\x7f"}
                                               << QStringList{QStringLiteral("> ab\u2408c\u2421")};
    }
    void consoleCommands()
    {
        QFETCH(QString, pasted);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, echoes);
        Fixture f;
        currentServer(f);
        gstest::ConsoleServer server;
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success(consoleData(server.url())));
        auto *screen = push(new GameServerConsoleScreen);
        auto *input = screen->findChild<QLineEdit *>(QStringLiteral("consoleInput"));
        QTRY_COMPARE(server.frames(0).size(), 1);
        server.send(0, frame("auth success", ordered_json::array()));
        QTRY_VERIFY(input->isEnabled());
        QTRY_COMPARE(server.frames(0).size(), 3);
        const QString textBefore = terminalText(screen->terminal());

        // Pasted through the clipboard and Ctrl+V, the way a user pastes.
        QApplication::clipboard()->setText(pasted);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_Return);
        // A marker after them: everything before it has arrived.
        input->setText(QStringLiteral("marker"));
        QTest::keyClick(input, Qt::Key_Return);
        // Three frames before (auth, logs, stats), one per sent command, and the marker.
        QTRY_COMPARE(server.frames(0).size(), 3 + int(sent.size()) + 1);
        QStringList commands;
        // mid(3, sent.size()) skips those three and stops before the marker.
        for (const QString &text : server.frames(0).mid(3, sent.size())) {
            const auto event = ConsoleChannel::parseFrame(text);
            QVERIFY(event && event->name == QLatin1String("send command") && event->args.size() == 1);
            commands << QString::fromStdString(event->args.at(0).get<std::string>());
        }
        QCOMPARE(commands, sent);
        QVERIFY(input->text().isEmpty());

        // Each echo on its own line, in order, cyan from its first to its last character.
        const TerminalEmulator *t = screen->terminal();
        QTRY_VERIFY(lineOf(t, QStringLiteral("> marker")) >= 0);
        QStringList shown;
        for (int i = 0; i < t->lineCount(); ++i) {
            const QString text = t->text(i);
            if (!text.startsWith(QLatin1String("> ")) || text == QLatin1String("> marker"))
                continue;
            shown << text;
            const TerminalAttr first = t->cell(i, 0).attr;
            QVERIFY(!first.has(TerminalAttr::DefaultFg));
            // The last character of the echo has the attributes of the first, so the colour spans
            // the whole echo.
            QCOMPARE(t->cell(i, int(text.size()) - 1).attr, first);
        }
        QCOMPARE(shown, echoes);
        // With nothing sent, the terminal still starts with what it showed before; trimmed because
        // the empty rows at its end fill with the marker's echo.
        if (echoes.isEmpty())
            QVERIFY(terminalText(t).startsWith(textBefore.trimmed()));
    }

    void answersOfTheEmulatorNeverReachTheSocket()
    {
        Fixture f;
        currentServer(f);
        gstest::ConsoleServer server;
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success(consoleData(server.url())));
        auto *screen = push(new GameServerConsoleScreen);
        QTRY_COMPARE(server.frames(0).size(), 1);
        server.send(0, frame("auth success", ordered_json::array()));
        QTRY_COMPARE(server.frames(0).size(), 3);
        // Device attributes, status and cursor reports, terminal id, a title.
        server.send(0, frame("console output", ordered_json::array({"\x1b[c\x1b[>c\x1b[5n\x1b[6n\x1bZ\x1b]0;pwned\x07" "done"})));
        QTRY_VERIFY(lineOf(screen->terminal(), QStringLiteral("done")) >= 0);
        // Above zero: the emulator did answer those requests, and the answers were dropped instead
        // of sent.
        QVERIFY(screen->terminal()->discardedReplyBytes() > 0);
        // A round trip after it: whatever the client sent has arrived by now.
        screen->findChild<QLineEdit *>(QStringLiteral("consoleInput"))->setText(QStringLiteral("marker"));
        screen->_sendCommand();
        QTRY_COMPARE(server.frames(0).size(), 4);
        // The fourth frame is the marker, so nothing went out between the logs and stats requests
        // and it.
        QCOMPARE(server.frames(0).at(3), QStringLiteral("{\"event\":\"send command\",\"args\":[\"marker\"]}"));
    }

    void refreshDuringLoadingLeavesOneChannel()
    {
        Fixture f;
        currentServer(f);
        gstest::ConsoleServer server;
        // The 150 ms delay keeps each load pending while the refresh taps come in.
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success(consoleData(server.url())).withDelay(150));
        auto *screen = push(new GameServerConsoleScreen);
        auto *refresh = screen->findChild<QToolButton *>(QStringLiteral("consoleRefresh"));
        QTRY_COMPARE(f.backend().count(QStringLiteral("GET"), kConsole), 1);
        // Two refreshes while the first load runs: three GETs in all.
        tap(refresh);
        tap(refresh);
        QTRY_COMPARE(f.backend().count(QStringLiteral("GET"), kConsole), 3);
        // One connection despite three loads, so the superseded replies open no channel.
        QTRY_COMPARE(server.connections(), 1);
        QTRY_COMPARE(server.frames(0).size(), 1);
        QTest::qWait(300); // only shows that no late connect follows
        QCOMPARE(server.connections(), 1);
        server.send(0, frame("auth success", ordered_json::array()));
        server.send(0, frame("console output", ordered_json::array({"once"})));
        QTRY_VERIFY(lineOf(screen->terminal(), QStringLiteral("once")) >= 0);
        // The output is written once, so no second channel wrote it again.
        QCOMPARE(terminalText(screen->terminal()).count(QStringLiteral("once")), 1);
    }

    void refreshWhileConnectedKeepsTheOutput()
    {
        Fixture f;
        currentServer(f);
        gstest::ConsoleServer server;
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success(consoleData(server.url())));
        // A screen underneath, so back() at the end has somewhere to go.
        ui::Navigator::instance().pushScreen(new QLabel(QStringLiteral("product")));
        auto *screen = push(new GameServerConsoleScreen);
        QTRY_COMPARE(server.frames(0).size(), 1);
        server.send(0, frame("auth success", ordered_json::array()));
        server.send(0, frame("console output", ordered_json::array({"old output"})));
        QTRY_VERIFY(lineOf(screen->terminal(), QStringLiteral("old output")) >= 0);

        // Refresh closes the first connection and opens a second, which authenticates from the
        // start as client 1.
        tap(screen->findChild<QToolButton *>(QStringLiteral("consoleRefresh")));
        QTRY_VERIFY(server.client(0).closed);
        QTRY_COMPARE(server.frames(1).size(), 1);
        QCOMPARE(server.frames(1).at(0), QStringLiteral("{\"event\":\"auth\",\"args\":[\"secret-token\"]}"));
        // Not authenticated until the new connection's token is accepted.
        QVERIFY(!screen->isAuthenticated());
        server.send(1, frame("auth success", ordered_json::array()));
        server.send(1, frame("console output", ordered_json::array({"new output"})));
        QTRY_VERIFY(lineOf(screen->terminal(), QStringLiteral("new output")) >= 0);
        const TerminalEmulator *t = screen->terminal();
        // The old output stays above the closed line and the new output lands below it; only the
        // first connection's end is written.
        const int closedLine = lineOf(t, QStringLiteral("Verbindung geschlossen."));
        QVERIFY(lineOf(t, QStringLiteral("old output")) < closedLine);
        QVERIFY(closedLine < lineOf(t, QStringLiteral("new output")));
        QCOMPARE(terminalText(t).count(QStringLiteral("Verbindung geschlossen.")), 1);

        // Leaving the screen closes the channel.
        ui::Navigator::instance().back();
        QTRY_VERIFY(server.client(1).closed);
    }

    void consoleFailures()
    {
        Fixture f;
        currentServer(f);
        // A reply without url fails the load.
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success({{"token", "x"}}));
        auto *screen = push(new GameServerConsoleScreen);
        auto *failed = screen->findChild<QLabel *>(QStringLiteral("consoleFailed"));
        QTRY_VERIFY(failed->isVisible());
        QCOMPARE(failed->text(), QStringLiteral("Die Konsole konnte nicht geladen werden."));

        // A ws: address to another machine would send the token in clear.
        f.backend().on(QStringLiteral("GET"), kConsole,
                       FakeReply::success(consoleData(QStringLiteral("ws://console.tavrel.example/console"))));
        tap(screen->findChild<QPushButton *>(QStringLiteral("consoleRetry")));
        QTRY_COMPARE(f.backend().count(QStringLiteral("GET"), kConsole), 2);
        // The ws address to another host ends in the failed label too.
        QTRY_VERIFY(failed->isVisible());

        // An address nobody listens on: connected view, then the red line.
        const QString deadUrl = QStringLiteral("ws://127.0.0.1:1/console");
        f.backend().on(QStringLiteral("GET"), kConsole, FakeReply::success(consoleData(deadUrl)));
        tap(screen->findChild<QPushButton *>(QStringLiteral("consoleRetry")));
        QTRY_VERIFY(lineOf(screen->terminal(), QStringLiteral("Verbindung geschlossen.")) >= 0);
        // The red line first, then the end.
        const int errorLine = lineOf(screen->terminal(), QStringLiteral("Verbindungsfehler."));
        QVERIFY(errorLine >= 0);
        // The error line comes before the closed line.
        QVERIFY(errorLine < lineOf(screen->terminal(), QStringLiteral("Verbindung geschlossen.")));
        // The failed label is for load failures only; a connection that breaks is reported in the
        // terminal.
        QVERIFY(!failed->isVisible());
        // The token sent in the first frame never appears in the terminal text.
        QVERIFY(!terminalText(screen->terminal()).contains(QStringLiteral("secret-token")));
    }

    void consolePowerReloadsAtOnceAndEula()
    {
        Fixture f;
        currentServer(f);
        gstest::ConsoleServer server;
        // The egg in mixed case and false as the date: both still need the EULA, as eulaRule
        // shows.
        f.backend().on(QStringLiteral("GET"), kConsole,
                       FakeReply::success(consoleData(server.url(), {{"egg", "Minecraft"}, {"eula_accepted_at", false}})));
        f.backend().on(QStringLiteral("POST"), kPower, FakeReply::success());
        const QString eulaPath = QStringLiteral("products/gameserver/7/eula/accept");
        f.backend().on(QStringLiteral("POST"), eulaPath, FakeReply::success());
        auto *screen = push(new GameServerConsoleScreen);
        auto *eula = screen->findChild<QPushButton *>(QStringLiteral("consoleEula"));
        QTRY_VERIFY(eula->isVisible());

        tap(screen->findChild<QPushButton *>(QStringLiteral("consoleStop")));
        // One fetch of the product follows the stop, waited for with the default QTRY timeout
        // rather than kWaitMs.
        QTRY_COMPARE(f.backend().count(QStringLiteral("GET"), kProduct), 1);
        QCOMPARE(f.backend().last(QStringLiteral("POST"), kPower).formValue(QStringLiteral("action")), QStringLiteral("stop"));
        QCOMPARE(server.frames(0).filter(QStringLiteral("stop")).size(), 0); // power goes through the backend only

        // Tapped only once the EULA button is enabled.
        QTRY_VERIFY(eula->isEnabled());
        tap(eula);
        QTRY_COMPARE(alertText("alertTitle"), QStringLiteral("EULA akzeptiert"));
        QCOMPARE(alertText(), QStringLiteral("Der Server wird neu gestartet."));
        // The button stays visible after the acceptance.
        QVERIFY(eula->isVisible());
        tap(dialogButton("alertConfirm"));

        // The power reply now fails; the console shows the same fixed text as the product screen.
        f.backend().on(QStringLiteral("POST"), kPower, FakeReply::error(QStringLiteral("egal")));
        tap(screen->findChild<QPushButton *>(QStringLiteral("consoleKill")));
        QTRY_COMPARE(alertText(), QStringLiteral("Aktion konnte nicht ausgeführt werden."));
    }

    void demoConsoleAnswersInARealWindow()
    {
        Fixture f;
        QObject owner;
        QVERIFY(demo::startConsoleServer(&owner));
        demo::install(f.backend());
        f.tavrel()->accessToken = QString::fromStdString(demo::kToken);
        // An empty result counts as failure through value_or(false).
        QVERIFY(testing::runTask(f.tavrel()->getProductData(QStringLiteral("2001"), QStringLiteral("gameserver"))).value_or(false));
        auto *product = push(new ProductGameserverScreen);
        tap(tile(product, QStringLiteral("Konsole öffnen")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("gameServerConsoleScreen"));
        auto *screen = static_cast<GameServerConsoleScreen *>(shell::current());
        // kWaitMs bounds the wait for the real connection to authenticate.
        QTRY_VERIFY_WITH_TIMEOUT(screen->isAuthenticated(), testing::kWaitMs);
        QTRY_VERIFY(terminalText(screen->terminal()).contains(QStringLiteral("Verbunden mit der Demo-Konsole")));
        // A Minecraft server without an accepted EULA.
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("consoleEula"))->isVisible());
        auto *input = screen->findChild<QLineEdit *>(QStringLiteral("consoleInput"));
        QTest::keyClicks(input, "list");
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY(terminalText(screen->terminal()).contains(QStringLiteral("von maximal 20 Spielern online")));
        f.shoot(QStringLiteral("demo_console"));
        // Narrow: the power buttons wrap instead of widening the window.
        f.resize(420, 700);
        auto *buttons = screen->findChild<QWidget *>(QStringLiteral("consoleButtons"));
        QTRY_VERIFY(buttons->width() <= screen->width());
        // y() above 0 inside consoleButtons: the EULA button wrapped below the first row.
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("consoleEula"))->y() > 0);
        f.shoot(QStringLiteral("demo_console_narrow"));
        // Two backs pop the console and the product screen pushed above.
        ui::Navigator::instance().back();
        ui::Navigator::instance().back();
    }

    // ---- Reinstall ----

    void reinstallSendsEveryVariableOnce()
    {
        Fixture f;
        currentServer(f);
        const QString path = QStringLiteral("products/gameserver/7/reinstall");
        // Variables mix a plain string, objects keyed by env_variable or key, a second A and one
        // with only a name; the labels below show description chosen over name, and a plain string
        // labelling itself.
        f.backend().on(QStringLiteral("GET"), path,
                       FakeReply::success(ordered_json::parse("{\n"
"            \"variables\": [\"PLAIN\",\n"
"                          {\"env_variable\": \"A\", \"name\": \"Name A\", \"description\": \"Beschreibung A\"},\n"
"                          {\"key\": \"B\", \"name\": \"Name B\"},\n"
"                          {\"env_variable\": \"A\", \"name\": \"Noch einmal A\"},\n"
"                          {\"name\": \"C\"}],\n"
"            \"current_values\": {\"A\": 5, \"PLAIN\": \"x y\", \"C\": null}}")));
        f.backend().on(QStringLiteral("POST"), path, FakeReply::success());
        auto *screen = push(new GameServerReinstallScreen);
        QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("reinstallVariablesHeading"))->isVisible());
        QStringList labels;
        for (auto *field : screen->findChildren<ui::InputField *>())
            labels << field->label();
        QCOMPARE(labels, (QStringList{"PLAIN", "Beschreibung A", "Name B", "Noch einmal A", "C"}));
        const auto fields = screen->findChildren<ui::InputField *>();
        // Both A fields show 5, the number turned into text.
        QCOMPARE(fields.at(0)->text(), QStringLiteral("x y"));
        QCOMPARE(fields.at(1)->text(), QStringLiteral("5"));
        QCOMPARE(fields.at(3)->text(), QStringLiteral("5"));
        QTest::keyClicks(fields.at(2), " b ");
        fields.at(3)->clear();
        // Typing into the second A field changes the first too: fields of one variable share their
        // value.
        QTest::keyClicks(fields.at(3), "6");
        QCOMPARE(fields.at(1)->text(), QStringLiteral("6"));

        f.shoot(QStringLiteral("gameserver_reinstall"));
        auto *submit = screen->findChild<QPushButton *>(QStringLiteral("reinstallSubmit"));
        tap(submit);
        QTRY_COMPARE(alertText("alertTitle"), QStringLiteral("Neuinstallation starten?"));
        // A tap beside it does not close it; cancelling sends nothing.
        QTest::mouseClick(lastDialog()->widget(), Qt::LeftButton, {}, QPoint(3, 3));
        Fixture::settle();
        QCOMPARE(ui::openDialogs().size(), 1);
        tap(dialogButton("alertCancel"));
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(f.backend().count(QStringLiteral("POST"), path), 0);

        tap(submit);
        QTRY_VERIFY(dialogButton("alertConfirm"));
        // The confirm button names the action instead of a generic label.
        QCOMPARE(dialogButton("alertConfirm")->text(), QStringLiteral("Neu installieren"));
        tap(dialogButton("alertConfirm"));
        QTRY_COMPARE(f.backend().count(QStringLiteral("POST"), path), 1);
        // Each variable sent once in first-seen order, A with the last typed value, B with its
        // blanks untrimmed, and C's null as empty text.
        const auto sent = f.backend().last(QStringLiteral("POST"), path).form;
        const QList<QPair<QString, QString>> expected{{"environment[PLAIN]", "x y"},
                                                      {"environment[A]", "6"},
                                                      {"environment[B]", " b "},
                                                      {"environment[C]", ""}};
        QCOMPARE(sent, expected);
        QTRY_COMPARE(alertText("alertTitle"), QStringLiteral("Neuinstallation gestartet"));
        QCOMPARE(alertText(), QStringLiteral("Der Server wird jetzt neu installiert."));
        tap(dialogButton("alertConfirm"));
        // After the success alert the reinstall screen stays the current one.
        QCOMPARE(shell::current(), static_cast<QWidget *>(screen));
    }

    void reinstallWithoutVariablesAndFailures()
    {
        Fixture f;
        currentServer(f);
        const QString path = QStringLiteral("products/gameserver/7/reinstall");
        f.backend().on(QStringLiteral("GET"), path, FakeReply::error(QStringLiteral("kaputt"), 500));
        auto *screen = push(new GameServerReinstallScreen);
        auto *failed = screen->findChild<QLabel *>(QStringLiteral("reinstallFailed"));
        QTRY_VERIFY(failed->isVisible());
        QCOMPARE(failed->text(), QStringLiteral("Optionen konnten nicht geladen werden."));

        // variables null gives no fields and hides the heading, while the submit button shows.
        f.backend().on(QStringLiteral("GET"), path, FakeReply::success({{"variables", nullptr}}));
        f.backend().on(QStringLiteral("POST"), path, FakeReply::error(QStringLiteral("Server läuft noch")));
        tap(screen->findChild<QPushButton *>(QStringLiteral("reinstallRetry")));
        auto *submit = screen->findChild<QPushButton *>(QStringLiteral("reinstallSubmit"));
        QTRY_VERIFY(submit->isVisible());
        QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("reinstallVariablesHeading"))->isVisible());
        QVERIFY(screen->findChildren<ui::InputField *>().isEmpty());
        tap(submit);
        QTRY_VERIFY(dialogButton("alertConfirm"));
        tap(dialogButton("alertConfirm"));
        QTRY_COMPARE(alertText(), QStringLiteral("Server läuft noch"));
        // The backend's own error text is shown, and the POST went out with an empty form.
        QCOMPARE(f.backend().last(QStringLiteral("POST"), path).form.size(), 0);
    }
};

QTEST_MAIN(TestGameserverScreens)
#include "test_gameserver_screens.moc"
