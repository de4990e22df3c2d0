// The balance top-up and vouchers, the transactions, the affiliate screens and
// the renewal, driven through their widgets against the fake backend.
#include "support/painted_text.h"
#include "support/list_message.h"
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "constants.h"

#include "screens/dashboard/account/affiliate_edit_screen.h"
#include "screens/dashboard/account/affiliate_screen.h"
#include "screens/dashboard/account/charge_screen.h"
#include "screens/dashboard/account/transactions_screen.h"
#include "screens/dashboard/components/renew_button.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/order/renew_screen.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/money.h"
#include "ui/row_model.h"
#include "ui/spinner.h"
#include "widget/info_row.h"
#include "widget/tap_area.h"
#include "widget/text_field_widget.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <cstdlib>
#include <ctime>

using shell::Fixture;
using testing::FakeReply;
using json = nlohmann::ordered_json;

// Registers FakeReply with Qt's meta-type system. Without it, addColumn<FakeReply> and
// QFETCH(FakeReply, ...) in the failure-text tables would not compile.
Q_DECLARE_METATYPE(testing::FakeReply)

namespace {

// A plain screen below the one under test, so going back has somewhere to go.
QWidget *pushBase(const char *name = "base")
{
    // The object name is what shell::currentName() reports, so tests that pass "product" can later
    // check that navigation came back to this base.
    auto *base = new QLabel(QLatin1String(name));
    base->setObjectName(QLatin1String(name));
    // replaceAll clears the stack and leaves this label as its only screen, so a depth of 1 later
    // means the stack was rebuilt from a single screen.
    ui::Navigator::instance().replaceAll(base);
    return base;
}

template <class T>
T *open()
{
    // Each screen under test is built fresh and pushed on top of the base. settle() runs before
    // the pointer is returned, so a screen's first requests and layout have had a turn before any
    // assertion reads it.
    auto *screen = new T;
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

ui::Dialog lastDialog()
{
    // Takes the most recently opened dialog, or null when none is open. Every alert helper below
    // inspects only this topmost one.
    const auto dialogs = ui::openDialogs();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

QString alertLabel(const char *name)
{
    const ui::Dialog d = lastDialog();
    // Looks the label up by object name inside the dialog's widget. It yields an empty string when
    // there is no dialog, no widget or no such label, so a QCOMPARE then fails on text instead of
    // dereferencing null.
    auto *l = d && d->widget() ? d->widget()->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return l ? l->text() : QString();
}
// The title and body of an alert are told apart only by these two object names.
QString alertTitle() { return alertLabel("alertTitle"); }
QString alertText() { return alertLabel("alertText"); }

QPushButton *alertConfirm()
{
    const ui::Dialog d = lastDialog();
    // Null when no dialog is open; click() then records a failed QVERIFY instead of crashing.
    return d && d->widget() ? d->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm")) : nullptr;
}

void click(QWidget *w)
{
    // A null widget fails the check and returns from this helper only; the calling test goes on,
    // but the failure is already recorded.
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void typeInto(QLineEdit *edit, const QString &text)
{
    // Focus, select-all and a Backspace clear the old text through key events. keyClicks then
    // types character by character, so the field's edit handling runs as it would for a user,
    // which setText would not trigger.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QPushButton *tileOf(ChargeScreen *screen, const QString &key)
{
    // Tiles are matched on their dynamic "method" property, not on their visible label. Null comes
    // back when no tile carries the key.
    for (QPushButton *tile : screen->methodTiles())
        if (tile->property("method").toString() == key)
            return tile;
    return nullptr;
}

void fillTopUp(ChargeScreen *screen, const QString &amount, bool method = true, bool consent = true)
{
    // The steps run in this order: amount, then the tile with key "paypal", then the consent box.
    // Passing false for method or consent leaves that step out, so validation order can be tested.
    typeInto(screen->amountField(), amount);
    if (method)
        click(tileOf(screen, QStringLiteral("paypal")));
    if (consent)
        click(screen->consentBox()->checkBox());
}

QString infoValue(InfoRow *row)
{
    // An empty string stands for a missing row, so comparisons against an expected value fail
    // instead of dereferencing null.
    return row ? row->valueLabel()->text() : QString();
}

// A fixed wait that shows only that nothing more happens.
void idle(int ms = 150)
{
    // qWait keeps the event loop running for the whole period. After it, a count of zero shows
    // that no delayed request or dialog followed, not merely that none had happened yet.
    QTest::qWait(ms);
}

// A refusal that carries no error text at all.
FakeReply refusalWithoutText(int status = 422)
{
    // The JSON body holds only "state": "error", with no message field, so each screen must fall
    // back to its own wording. The default status is 422.
    return FakeReply::json({{"state", "error"}}, status);
}

// The session check from now on answers "signed out".
void signOutOnTheServer(Fixture &f)
{
    // The reply is a 401 carrying a message. The rows and tests that use it expect that message
    // never to reach an alert.
    f.backend().on("GET", "auth/check", FakeReply::error(QStringLiteral("Nicht angemeldet"), 401));
}

// The failures an error alert reports, in the order a table row runs them:
// the reply of a first call, and whether a second call then meets a session
// the server has ended.
void addFailureRows(const QString &fallback)
{
    // Three columns: the first call's reply, whether the session is ended before a second attempt,
    // and the alert text expected at the end.
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("thenSignedOut");
    QTest::addColumn<QString>("text");
    // The first two rows show that a server text is passed through unchanged, even when it is
    // empty; only a missing text falls back.
    QTest::newRow("the server's text") << FakeReply::error(QStringLiteral("Zu wenig Guthaben"), 422) << false
                                       << QStringLiteral("Zu wenig Guthaben");
    QTest::newRow("an empty text, shown as sent") << FakeReply::error(QString(), 422) << false << QString();
    QTest::newRow("no text") << refusalWithoutText() << false << fallback;
    // A reply that is an HTML page instead of JSON counts as carrying no text and gets the
    // fallback.
    QTest::newRow("no page of the server") << FakeReply::html() << false << fallback;
    // Here the first attempt shows "Zu wenig Guthaben". The second attempt meets a 401 from
    // auth/check, and the expected alert is the fallback rather than the earlier server text.
    QTest::newRow("signed out after a refusal") << FakeReply::error(QStringLiteral("Zu wenig Guthaben"), 422) << true
                                                << fallback;
}

} // namespace

// QtTest runs these private slots in declaration order, feeding each slot its _data rows. Every
// test builds its own Fixture, so backend replies and counts start fresh each time.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Local time with daylight saving: renewal dates must not depend on it.
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library reread TZ for this process; without it, the change made by
        // qputenv could be ignored by local-time conversions.
        tzset();
    }

    // ---- Top-up ----

    void amountIsCheckedBeforeAnyRequest_data()
    {
        // Each row gives a typed amount and whether it passes the 5 to 250 check without a request
        // being sent.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        // 4,99 and 250,01 fall just outside the limits, while 5 and 250 themselves are accepted,
        // so both limits are inclusive.
        QTest::newRow("4,99") << "4,99" << false;
        QTest::newRow("5") << "5" << true;
        QTest::newRow("250") << "250" << true;
        QTest::newRow("250,01") << "250,01" << false;
        QTest::newRow("250.01") << "250.01" << false;
        // A comma is accepted as the decimal mark: 12,50 lies inside the range and is sent.
        QTest::newRow("12,50 as typed") << "12,50" << true;
        QTest::newRow("letters") << "abc" << false;
        // nan, inf, an exponent and a hex prefix are all refused, even though a general
        // floating-point parser could read each of them as a number.
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("inf") << "inf" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("exponent") << "1e2" << false;
        QTest::newRow("hex") << "0x10" << false;
        // Blanks around the number do not make it invalid; the accepted branch below expects them
        // to stay in the sent value.
        QTest::newRow("blanks around") << " 25 " << true;
    }
    void amountIsCheckedBeforeAnyRequest()
    {
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        Fixture f;
        f.signInWithProfile();
        // The checkout reply must exist so an accepted amount can reach the URL opener; a refused
        // amount must never use it.
        f.backend().on("POST", "billing/topup", FakeReply::success({{"checkout_url", "https://pay.example/c/1"}}));
        pushBase();
        auto *screen = open<ChargeScreen>();
        fillTopUp(screen, amount);
        click(screen->topUpButton());
        // For a refused amount, the alert must appear and idle() must pass with zero top-up
        // requests. This proves the check happens before any request, not after a server refusal.
        if (!accepted) {
            QTRY_COMPARE(alertTitle(), QStringLiteral("Ungültiger Betrag"));
            QCOMPARE(alertText(), QStringLiteral("Bitte gib einen Betrag zwischen 5€ und 250€ ein."));
            idle();
            QCOMPARE(f.backend().count("POST", "billing/topup"), 0);
            return;
        }
        // QTRY_COMPARE waits for the asynchronous request instead of assuming it is already sent
        // when the click returns.
        QTRY_COMPARE(f.backend().count("POST", "billing/topup"), 1);
        const auto request = f.backend().last("POST", "billing/topup");
        QCOMPARE(request.formValue("amount"), amount); // as typed, comma and blanks included
        QCOMPARE(request.formValue("method"), QStringLiteral("paypal"));
        // Consent reaches the server as the literal string "true".
        QCOMPARE(request.formValue("withdrawal_consent"), QStringLiteral("true"));
        // The checkout address from the reply is handed to the fake URL opener, which records
        // every launch it accepts.
        QTRY_COMPARE(f.core.plugins.urlOpener->launched, QStringList({"https://pay.example/c/1"}));
    }

    void missingMethodComesBeforeMissingConsent()
    {
        Fixture f;
        f.signInWithProfile();
        pushBase();
        auto *screen = open<ChargeScreen>();
        // Both method and consent are left out, so the first alert shows which check runs first.
        fillTopUp(screen, QStringLiteral("25"), false, false);
        click(screen->topUpButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Zahlungsmethode fehlt"));
        QCOMPARE(alertText(), QStringLiteral("Bitte wähle eine Zahlungsmethode aus."));
        click(alertConfirm());
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        // After the method alert is confirmed, picking a tile leaves only consent missing, so the
        // second click must report consent.
        click(tileOf(screen, QStringLiteral("eps")));
        QVERIFY(tileOf(screen, QStringLiteral("eps"))->isChecked());
        click(screen->topUpButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Bestätigung fehlt"));
        QCOMPARE(alertText(), QStringLiteral("Bitte bestätige, dass wir sofort mit der Leistung beginnen sollen."));
        // Neither alert let a request through.
        QCOMPARE(f.backend().count("POST", "billing/topup"), 0);
    }

    void methodsAndQuickAmounts()
    {
        Fixture f;
        f.signInWithProfile();
        pushBase();
        auto *screen = open<ChargeScreen>();
        QStringList names;
        for (QPushButton *tile : screen->methodTiles())
            names << tile->text();
        // The tile labels must appear in exactly this order; the comparison covers the whole list.
        QCOMPARE(names, QStringList({"PayPal", "Überweisung", "PaySafeCard", "Kreditkarte", "iDEAL", "EPS",
                                     "Pay by Bank"}));
        // One tile at a time.
        click(tileOf(screen, QStringLiteral("ideal")));
        click(tileOf(screen, QStringLiteral("creditcard")));
        // Choosing creditcard must uncheck ideal, so the tiles behave as one exclusive group.
        QVERIFY(!tileOf(screen, QStringLiteral("ideal"))->isChecked());
        QVERIFY(tileOf(screen, QStringLiteral("creditcard"))->isChecked());
        QCOMPARE(screen->selectedMethodKey(), QStringLiteral("creditcard"));

        // The placeholder uses an en dash between the two limits.
        QCOMPARE(screen->amountField()->placeholderText(), QStringLiteral("5 \u2013 250"));
        const auto chips = screen->quickAmounts()->chips();
        QCOMPARE(chips.size(), 5);
        // Five quick-amount chips, the last one at the 250€ upper limit.
        QCOMPARE(chips.at(4)->text(), QStringLiteral("250€"));
        typeInto(screen->amountField(), QStringLiteral("25"));
        // Typing 25 selects chip 1.
        QCOMPARE(screen->quickAmounts()->selectedIndex(), 1);
        typeInto(screen->amountField(), QStringLiteral("25.0"));
        // The text 25.0 selects no chip, although it is the same number as chip 1.
        QCOMPARE(screen->quickAmounts()->selectedIndex(), -1);
        click(chips.at(3));
        // Clicking a chip writes its plain number into the field, here 100, and checks that chip.
        QCOMPARE(screen->amountField()->text(), QStringLiteral("100"));
        QVERIFY(chips.at(3)->isChecked());
        f.shoot(QStringLiteral("money_charge"));
    }

    void hexColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // Six hex digits give RGB with or without a leading '#'.
        QTest::newRow("with #") << "#27346A" << QColor(0x27, 0x34, 0x6A);
        QTest::newRow("without #") << "27346A" << QColor(0x27, 0x34, 0x6A);
        // Eight digits put alpha first: 80CC0066 reads as alpha 0x80 with red 0xCC, green 0x00,
        // blue 0x66.
        QTest::newRow("own alpha") << "80CC0066" << QColor(0xCC, 0x00, 0x66, 0x80);
    }
    void hexColours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(HexColor::fromHex(text), colour);
    }

    void onlySafeCheckoutAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("systemAccepts");
        QTest::addColumn<bool>("opens");
        // Only https opens, plus http to the loopback address. Plain http elsewhere, javascript:,
        // file: and the app's own scheme are refused.
        QTest::newRow("https") << "https://pay.example/checkout?id=7" << true << true;
        QTest::newRow("http on loopback") << "http://127.0.0.1:8765/demo/checkout/1" << true << true;
        QTest::newRow("http elsewhere") << "http://pay.example/checkout" << true << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("own scheme") << "tavrel://topup" << true << false;
        // A valid https address can still fail when the system opener refuses it; the screen must
        // then treat it as not opened.
        QTest::newRow("refused by the system") << "https://pay.example/checkout" << false << false;
    }
    void onlySafeCheckoutAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, systemAccepts);
        QFETCH(bool, opens);
        Fixture f;
        f.signInWithProfile();
        // The fake opener's answer is set per row before the top-up starts.
        f.core.plugins.urlOpener->systemAccepts = systemAccepts;
        f.backend().on("POST", "billing/topup", FakeReply::success({{"checkout_url", address.toStdString()}}));
        pushBase();
        auto *screen = open<ChargeScreen>();
        fillTopUp(screen, QStringLiteral("25"));
        click(screen->topUpButton());
        QTRY_COMPARE(f.backend().count("POST", "billing/topup"), 1);
        if (opens) {
            QTRY_COMPARE(f.core.plugins.urlOpener->launched, QStringList({address}));
            // A successful open arms the balance reload for the next return to the app, and no
            // alert follows.
            QVERIFY(screen->isReloadArmed());
            idle();
            QVERIFY(ui::openDialogs().isEmpty());
            return;
        }
        // Any address that did not open ends in the same generic error alert.
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        QCOMPARE(alertText(), QStringLiteral("Die Zahlungsseite konnte nicht geöffnet werden."));
        QVERIFY(!screen->isReloadArmed());
        // Only the system may have been asked, and only for a web address.
        QCOMPARE(f.core.plugins.urlOpener->launched, systemAccepts ? QStringList() : QStringList({address}));
        // A return to the app after a failed open must not start the reload, because nothing was
        // armed.
        screen->onApplicationStateChanged(Qt::ApplicationActive);
        idle();
        QCOMPARE(f.backend().count("GET", "profile"), 0);
    }

    void returnFromCheckoutReloadsTheBalance_data()
    {
        // Each string is queued as one profile reply, answered in turn.
        QTest::addColumn<QStringList>("balances"); // the profile replies in turn
        QTest::addColumn<int>("reloads");
        // The expected counts fit a reload that stops once the balance differs from the known
        // 12.5, and stops after four tries when it never does.
        QTest::newRow("unchanged: four reloads") << QStringList({"12.50"}) << 4;
        QTest::newRow("changed at the second") << QStringList({"12.50", "37.50"}) << 2;
    }
    void returnFromCheckoutReloadsTheBalance()
    {
        QFETCH(QStringList, balances);
        QFETCH(int, reloads);
        Fixture f;
        f.signInWithProfile();
        // The known balance the reloads are compared against.
        f.tavrel()->money = 12.5;
        // Removing the fixture's default profile reply leaves only the queued balances to answer.
        f.backend().off("GET", "profile");
        for (const QString &b : balances)
            f.backend().on("GET", "profile", FakeReply::success({{"money", b.toStdString()}}));
        f.backend().on("POST", "billing/topup", FakeReply::success({{"checkout_url", "https://pay.example/c/1"}}));
        pushBase();
        auto *screen = open<ChargeScreen>();

        // A return without a checkout reloads nothing.
        screen->onApplicationStateChanged(Qt::ApplicationActive);
        idle();
        QCOMPARE(f.backend().count("GET", "profile"), 0);

        fillTopUp(screen, QStringLiteral("25"));
        click(screen->topUpButton());
        QTRY_VERIFY(screen->isReloadArmed());
        // Going inactive while armed must not reload; only becoming active does.
        screen->onApplicationStateChanged(Qt::ApplicationInactive);
        idle(50);
        QCOMPARE(f.backend().count("GET", "profile"), 0);
        screen->onApplicationStateChanged(Qt::ApplicationActive);
        // The checking line shows at once, in the same call that handled the state change.
        QVERIFY(screen->checkingLine()->isVisible());
        QTRY_VERIFY(!screen->isChecking());
        QVERIFY(!screen->checkingLine()->isVisible());
        QCOMPARE(f.backend().count("GET", "profile"), reloads);
        // The label shows the last reply's balance, e.g. 37.50 formatted by ui::formatMoney in the
        // second row.
        QCOMPARE(screen->balanceLabel()->text(), ui::formatMoney(balances.last().toDouble()));
        // Disarmed: the next return reloads nothing.
        screen->onApplicationStateChanged(Qt::ApplicationActive);
        idle();
        QCOMPARE(f.backend().count("GET", "profile"), reloads);
    }

    void failedTopUpOffersTheMainScreen()
    {
        Fixture f;
        f.signInWithProfile();
        // Called before the result is compared with shell::destinationName(Destination::main)
        // below.
        shell::labelledDestinations();
        // A 502 that carries a text: the alert must show that text, not the fallback.
        f.backend().on("POST", "billing/topup", FakeReply::error("Zahlungsanbieter nicht erreichbar", 502));
        pushBase();
        auto *screen = open<ChargeScreen>();
        fillTopUp(screen, QStringLiteral("10"));
        click(screen->topUpButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        QCOMPARE(alertText(), QStringLiteral("Zahlungsanbieter nicht erreichbar"));
        click(alertConfirm());
        // Confirming the alert leads to the main destination.
        QTRY_COMPARE(shell::currentName(), shell::destinationName(Destination::main));
        // Depth 1 shows the stack was rebuilt around the main screen rather than popped back to
        // the base label.
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    // The fallback every textless or signed-out row of the top-up table expects.
    void topUpFailureTexts_data() { addFailureRows(QStringLiteral("Fehler beim Aufladen des Guthabens")); }
    void topUpFailureTexts()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, thenSignedOut);
        QFETCH(QString, text);
        Fixture f;
        f.signInWithProfile();
        f.backend().on("POST", "billing/topup", reply);
        pushBase();
        auto *screen = open<ChargeScreen>();
        fillTopUp(screen, QStringLiteral("10"));
        click(screen->topUpButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        if (thenSignedOut) {
            // The first alert is closed, and its closing awaited, so the next alertTitle() can
            // only read the alert from the second attempt.
            ui::openDialogs().last()->close();
            QTRY_VERIFY(ui::openDialogs().isEmpty());
            signOutOnTheServer(f);
            click(screen->topUpButton());
            QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
            // Still one request: the second attempt stopped at the session check before reaching
            // the top-up endpoint.
            QCOMPARE(f.backend().count("POST", "billing/topup"), 1);
        }
        QCOMPARE(alertText(), text);
        // Exactly one dialog, so a failure never stacks alerts over each other.
        QCOMPARE(ui::openDialogs().size(), 1);
    }

    // An earlier refusal for the unconfirmed address is no reason for a
    // top-up that the session check stopped.
    void signedOutTopUpIsNoVerificationMatter()
    {
        Fixture f;
        f.signInWithProfile();
        // A 403 whose extra "reason" field is "email_unverified" selects the verification alert
        // instead of the generic error.
        f.backend().on("POST", "billing/topup",
                       FakeReply::error("Bitte bestätige deine E-Mail.", 403, {{"reason", "email_unverified"}}));
        pushBase();
        auto *screen = open<ChargeScreen>();
        fillTopUp(screen, QStringLiteral("10"));
        click(screen->topUpButton());
        // First attempt: the verification alert.
        QTRY_COMPARE(alertTitle(), QStringLiteral("E-Mail bestätigen"));
        ui::openDialogs().last()->close();
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        signOutOnTheServer(f);
        click(screen->topUpButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        // Second attempt, after the session ended: the generic fallback. The earlier reason must
        // not carry over to this attempt.
        QCOMPARE(alertText(), QStringLiteral("Fehler beim Aufladen des Guthabens"));
        QCOMPARE(f.backend().count("POST", "billing/topup"), 1);
    }

    // The reload after the checkout shows at the top of the page: whoever
    // paid from the button further down is taken there to see it.
    void checkingLineShowsWhereTheUserLooks()
    {
        // The sizes passed here make the page short enough to scroll, which the bar->maximum()
        // check below confirms before relying on it.
        Fixture f(1000, 480);
        f.signInWithProfile();
        f.tavrel()->money = 12.5;
        // The 300 ms delay keeps the reload in progress long enough to observe where the checking
        // line is.
        f.backend().on("GET", "profile", FakeReply::success({{"money", "12.50"}}).withDelay(300));
        f.backend().on("POST", "billing/topup", FakeReply::success({{"checkout_url", "https://pay.example/c/1"}}));
        pushBase();
        auto *screen = open<ChargeScreen>();
        fillTopUp(screen, QStringLiteral("25"));
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scrolled to the very bottom, where the top-up button sits, so the checking line starts
        // out of view.
        bar->setValue(bar->maximum());
        Fixture::settle();
        click(screen->topUpButton());
        QTRY_VERIFY(screen->isReloadArmed());
        screen->onApplicationStateChanged(Qt::ApplicationActive);
        // Checking starts synchronously with the state change, before any reply has come back.
        QVERIFY(screen->isChecking());
        QWidget *viewport = screen->scrollArea()->viewport();
        auto shown = [&] {
            // The line's top-left is mapped into viewport coordinates, and its whole rectangle
            // must lie inside the viewport. A partly hidden line does not count as shown.
            const QRect line(screen->checkingLine()->mapTo(viewport, QPoint(0, 0)), screen->checkingLine()->size());
            return screen->checkingLine()->isVisible() && viewport->rect().contains(line);
        };
        // QTRY gives the page time to scroll the line into view.
        QTRY_VERIFY(shown());
        QTRY_VERIFY(!screen->isChecking());
    }

    void unverifiedEmailShowsTheVerificationAlert()
    {
        Fixture f;
        f.signInWithProfile();
        f.backend().on("POST", "billing/topup",
                       FakeReply::error("Bitte bestätige deine E-Mail.", 403, {{"reason", "email_unverified"}}));
        pushBase();
        auto *screen = open<ChargeScreen>();
        fillTopUp(screen, QStringLiteral("10"));
        click(screen->topUpButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("E-Mail bestätigen"));
        QCOMPARE(ui::openDialogs().size(), 1);
        // The screen stays open behind the single verification alert.
        QVERIFY(screen->isOpen());
    }

    void vouchers()
    {
        Fixture f;
        f.signInWithProfile();
        f.backend().handle("POST", "billing/voucher/redeem", [](const testing::RecordedRequest &r) {
            // DEMO10 succeeds with a new balance, LEER is refused with an empty message, and any
            // other code is refused with no message at all.
            if (r.formValue("code") == QLatin1String("DEMO10"))
                return FakeReply::success({{"balance", "42.00"}});
            return r.formValue("code") == QLatin1String("LEER") ? FakeReply::error("", 422) : refusalWithoutText();
        });
        pushBase();
        auto *screen = open<ChargeScreen>();
        auto openDialog = [&]() -> QLineEdit * {
            // Each call clicks the voucher button and returns the code field of the newest dialog,
            // or null when no dialog opened.
            QTest::mouseClick(screen->voucherButton(), Qt::LeftButton);
            const ui::Dialog d = lastDialog();
            return d ? d->widget()->findChild<QLineEdit *>(QStringLiteral("voucherCode")) : nullptr;
        };
        QLineEdit *code = openDialog();
        QVERIFY(code);
        // One frame in the page colour, nothing inside it with a background of its own.
        auto *frame = lastDialog()->widget()->findChild<QFrame *>(QStringLiteral("dialog"));
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        const QImage shot = frame->grab().toImage();
        // Three points, each 12 pixels in from the left, top and right edges of the grabbed frame,
        // must all show the one page colour.
        for (const QPoint p : {QPoint(12, shot.height() / 2), QPoint(shot.width() / 2, 12),
                               QPoint(shot.width() - 12, shot.height() / 2)})
            QCOMPARE(QColor(shot.pixel(p)).name(), QStringLiteral("#17181c"));
        // Only blanks: nothing is sent and the dialog stays open.
        QTest::keyClicks(code, QStringLiteral("   "));
        click(lastDialog()->widget()->findChild<QPushButton *>(QStringLiteral("voucherRedeem")));
        idle();
        QCOMPARE(ui::openDialogs().size(), 1); // stays, nothing sent
        QCOMPARE(f.backend().count("POST", "billing/voucher/redeem"), 0);
        // The blanks around the code are removed before sending; the request below carries exactly
        // DEMO10.
        typeInto(code, QStringLiteral("  DEMO10 "));
        click(lastDialog()->widget()->findChild<QPushButton *>(QStringLiteral("voucherRedeem")));
        QTRY_COMPARE(alertTitle(), QStringLiteral("Eingelöst"));
        // The new balance comes from the reply's "balance" field.
        QCOMPARE(alertText(), QStringLiteral("Neuer Kontostand: 42.00€"));
        QCOMPARE(f.backend().last("POST", "billing/voucher/redeem").formValue("code"), QStringLiteral("DEMO10"));
        // One profile reload follows a successful redemption.
        QCOMPARE(f.backend().count("GET", "profile"), 1);
        click(alertConfirm());
        QTRY_VERIFY(ui::openDialogs().isEmpty());

        code = openDialog();
        QVERIFY(code);
        QTest::keyClicks(code, QStringLiteral("FALSCH"));
        // Return submits the dialog just as the redeem button does.
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        // A refusal with no text falls back to the voucher's own message.
        QCOMPARE(alertText(), QStringLiteral("Gutschein konnte nicht eingelöst werden."));
        ui::openDialogs().last()->close();
        QTRY_VERIFY(ui::openDialogs().isEmpty());

        // An empty text of the server is its answer, shown as it is.
        code = openDialog();
        QVERIFY(code);
        QTest::keyClicks(code, QStringLiteral("LEER"));
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        QCOMPARE(alertText(), QString());
    }

    // ---- Transactions ----

    void transactionCards()
    {
        Fixture f;
        f.signInWithProfile();
        // Three rows cover a full entry, one without a description or date, and one with a numeric
        // amount and an unknown status spelling.
        const json list = json::array({
            {{"id", 1}, {"invoice_number", "TV-1"}, {"description", "Aufladung PayPal"}, {"type_label", "Aufladung"},
             {"created_at", "2025-03-07T10:00:00Z"}, {"amount", "25.00"}, {"status", "paid"}, {"status_label", "Bezahlt"}},
            {{"id", 2}, {"invoice_number", "TV-2"}, {"type_label", "Rechnung"}, {"created_at", "gestern"},
             {"amount", "-5.00"}, {"status", "canceled"}, {"status_label", "Storniert"}},
            {{"id", 3}, {"invoice_number", "TV-3"}, {"description", "Gutschrift"}, {"created_at", "2025-01-02"},
             {"amount", 7.5}, {"status", "cancelled"}, {"status_label", "Irgendwas"}},
        });
        f.backend().on("GET", "transactions", FakeReply::success({{"transactions", list}}));
        pushBase();
        auto *screen = open<TransactionsScreen>();
        QTRY_COMPARE(screen->list()->state(), ui::ListView::State::List);
        const auto *model = screen->model();
        QCOMPARE(model->rowCount(), 3);
        auto at = [model](int row, int role) { return model->data(model->index(row), role); };
        // The description is used as the title when present.
        QCOMPARE(at(0, transaction_row::Title).toString(), QStringLiteral("Aufladung PayPal"));
        // An ISO timestamp is shown as dd.MM.yyyy after the invoice number, joined by a middle
        // dot.
        QCOMPARE(at(0, transaction_row::Subtitle).toString(), QStringLiteral("TV-1 \u00B7 07.03.2025"));
        QCOMPARE(at(0, transaction_row::Amount).toString(), QStringLiteral("25.00€"));
        QCOMPARE(at(0, transaction_row::StatusColor).value<QColor>(), theme::kGreen);
        // Without a description, type_label becomes the title.
        QCOMPARE(at(1, transaction_row::Title).toString(), QStringLiteral("Rechnung"));
        // An unparseable created_at such as "gestern" is shown as it was sent.
        QCOMPARE(at(1, transaction_row::Subtitle).toString(), QStringLiteral("TV-2 \u00B7 gestern"));
        // A negative amount keeps its sign, and canceled turns the status red.
        QCOMPARE(at(1, transaction_row::Amount).toString(), QStringLiteral("-5.00€"));
        QCOMPARE(at(1, transaction_row::StatusColor).value<QColor>(), theme::kRed);
        // A numeric 7.5 is shown as 7.5€, without padding to two decimals.
        QCOMPARE(at(2, transaction_row::Amount).toString(), QStringLiteral("7.5€"));
        QCOMPARE(at(2, transaction_row::StatusLabel).toString(), QStringLiteral("Irgendwas"));
        // "cancelled" with two l's is not a known status, so it gets the neutral white at 0.54,
        // while its status_label is still shown.
        QCOMPARE(at(2, transaction_row::StatusColor).value<QColor>(), theme::white(0.54));
        f.shoot(QStringLiteral("money_transactions"));
    }

    // The amount column is as wide as the figure: it shows whole, however its
    // glyphs round.
    void transactionAmountShowsWhole_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("label");
        QTest::newRow("200.00 over its pill") << "200.00" << "Bezahlt";
        QTest::newRow("1,50 without a pill") << "1,50" << "";
        QTest::newRow("12.34 without a pill") << "12.34" << "";
    }
    void transactionAmountShowsWhole()
    {
        QFETCH(QString, amount);
        QFETCH(QString, label);
        // Fixed width for the layout the painted-text check below depends on.
        Fixture f(700);
        f.signInWithProfile();
        const json entry{{"id", 1},       {"invoice_number", "TV-1"}, {"description", "Aufladung"},
                         {"created_at", "2025-03-07"}, {"amount", amount.toStdString()},
                         {"status", "paid"}, {"status_label", label.toStdString()}};
        f.backend().on("GET", "transactions", FakeReply::success({{"transactions", json::array({entry})}}));
        pushBase();
        auto *screen = open<TransactionsScreen>();
        QTRY_COMPARE(screen->list()->state(), ui::ListView::State::List);
        ui::RowsView *rows = screen->list()->rowsView();
        QTRY_VERIFY(rows->isVisible());
        // paintedTexts collects the strings actually drawn inside the first row's rectangle.
        const QStringList painted = testing::paintedTexts(rows, rows->visualRect(screen->model()->index(0)));
        // The amount must be drawn whole, with its euro sign. The joined list is printed on
        // failure.
        QVERIFY2(painted.contains(amount + QStringLiteral("€")), qPrintable(painted.join(QLatin1Char('|'))));
        for (const QString &text : painted)
            QVERIFY2(!text.contains(QStringLiteral("…")), qPrintable(text));
    }

    void manyTransactions_data()
    {
        QTest::addColumn<QString>("during"); // what happens while the list fills
        QTest::newRow("nothing") << "";
        QTest::newRow("a reload") << "reload";
        QTest::newRow("leaving") << "leave";
    }
    void manyTransactions()
    {
        QFETCH(QString, during);
        Fixture f;
        f.signInWithProfile();
        // Builds count entries numbered from `from`, titled "Posten N", with amounts cycling from
        // 0.00 to 49.00.
        auto listOf = [](int count, int from) {
            json list = json::array();
            for (int i = 0; i < count; ++i)
                list.push_back({{"id", from + i}, {"invoice_number", "TV-" + std::to_string(from + i)},
                                {"description", "Posten " + std::to_string(from + i)}, {"created_at", "2025-03-07"},
                                {"amount", std::to_string(i % 50) + ".00"}, {"status", "paid"}, {"status_label", "Bezahlt"}});
            return list;
        };
        // Enough rows that adding them all in one go would be noticeable; the first-batch check
        // below relies on this.
        constexpr int kRows = 3000;
        f.backend().on("GET", "transactions", FakeReply::success({{"transactions", listOf(kRows, 1)}}));
        pushBase();
        // QPointer turns null when the screen is deleted, which the leave row waits for.
        QPointer<TransactionsScreen> screen = new TransactionsScreen;
        // The first rows that show, and what happens right then.
        int first = -1;
        // Runs on the first rowsInserted only, as the first >= 0 guard ensures. It records how
        // many rows were there at that moment and then starts the row's disturbance.
        const QMetaObject::Connection shown = connect(screen->model(), &QAbstractItemModel::rowsInserted, screen, [&] {
            if (first >= 0)
                return;
            first = screen->model()->rowCount();
            if (during == QLatin1String("reload")) {
                f.backend().off("GET", "transactions");
                // The reply is swapped to 700 rows starting at 50000 before the refresh, so the
                // new load is told apart from the old one by its titles.
                f.backend().on("GET", "transactions", FakeReply::success({{"transactions", listOf(700, 50000)}}));
                // singleShot(0) runs the refresh after the model signal returns, not from inside
                // the insertion.
                QTimer::singleShot(0, screen, [screen] { screen->list()->scrollArea()->triggerRefresh(); });
            } else if (during == QLatin1String("leave")) {
                // Leaving is likewise deferred out of the signal handler.
                QTimer::singleShot(0, screen, [] { ui::Navigator::instance().back(); });
            }
        });
        ui::Navigator::instance().pushScreen(screen);
        QTRY_VERIFY(first >= 0);
        // The first screenful, not the whole reply, in one turn.
        QVERIFY2(first > 0 && first < kRows / 10, qPrintable(QString::number(first)));
        if (during == QLatin1String("leave")) {
            // The screen is deleted once left, and no further transactions request was made.
            QTRY_VERIFY(!screen);
            QCOMPARE(f.backend().count("GET", "transactions"), 1);
            return;
        }
        // Without a disturbance all 3000 rows from id 1 are expected; after the reload, 700 rows
        // from 50000.
        const int count = during.isEmpty() ? kRows : 700;
        const int from = during.isEmpty() ? 1 : 50000;
        QTRY_VERIFY(!screen->list()->isRefreshing() && screen->model()->rowCount() == count);
        // An extra settle gives any leftover batch from the outdated load a chance to land before
        // the count is checked again.
        Fixture::settle();
        // Exactly the newest load's rows, in its order; nothing of an
        // outdated one lands later.
        QCOMPARE(screen->model()->rowCount(), count);
        // Each title must match its position in the newest reply, e.g. row 0 reads "Posten 50000"
        // after the reload.
        for (int row = 0; row < count; ++row)
            QCOMPARE(screen->model()->at(row).title, QStringLiteral("Posten %1").arg(from + row));
        QCOMPARE(screen->list()->state(), ui::ListView::State::List);
        // The reload makes a second request; the undisturbed case makes one.
        QCOMPARE(f.backend().count("GET", "transactions"), during.isEmpty() ? 1 : 2);
        // The connection captures locals by reference, so it is removed before they go out of
        // scope.
        disconnect(shown);
    }

    void statusColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        // Only the exact lower-case keys are known: paid is green, pending amber, and expired,
        // failed and canceled red.
        QTest::newRow("paid") << "paid" << theme::kGreen;
        QTest::newRow("pending") << "pending" << theme::kAmber;
        QTest::newRow("expired") << "expired" << theme::kRed;
        QTest::newRow("failed") << "failed" << theme::kRed;
        QTest::newRow("canceled") << "canceled" << theme::kRed;
        // "Paid" in a different case and an empty status both get the neutral colour.
        QTest::newRow("Paid") << "Paid" << theme::white(0.54);
        QTest::newRow("empty") << "" << theme::white(0.54);
    }
    void statusColours()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        QCOMPARE(TransactionsScreen::_statusColor(status), colour);
    }

    void transactionStates()
    {
        Fixture f;
        f.signInWithProfile();
        // A 500 response moves the list to its Failed state.
        f.backend().on("GET", "transactions", FakeReply::error("kaputt", 500));
        pushBase();
        auto *screen = open<TransactionsScreen>();
        QTRY_COMPARE(screen->list()->state(), ui::ListView::State::Failed);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Rechnungen konnten nicht geladen werden."));
        // The failure message is centred in the list.
        QTRY_VERIFY(testing::listMessageCentred(screen->list()));
        f.backend().off("GET", "transactions");
        f.backend().on("GET", "transactions", FakeReply::success({{"transactions", json::array()}}));
        // Retry fetches again; an empty array leads to the Empty state.
        click(screen->list()->retryButton());
        QTRY_COMPARE(screen->list()->state(), ui::ListView::State::Empty);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Noch keine Transaktionen"));
        // The empty message sits 120 pixels from the top instead of centred.
        QTRY_COMPARE(testing::listMessageTop(screen->list()), 120);
        // Two requests: the failed one and the retry.
        QCOMPARE(f.backend().count("GET", "transactions"), 2);
    }

    // ---- Affiliate ----

    void affiliateCode_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("code");
        // An empty link gives an empty code.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("last segment") << "https://portal.example/r/max" << "max";
        // The last path segment is percent-decoded, including the encoded space.
        QTest::newRow("percent-encoded") << "https://portal.example/r/m%C3%BCller%20x" << "müller x";
        // A trailing slash makes the last segment empty, so the code is empty.
        QTest::newRow("trailing slash") << "https://portal.example/r/max/" << "";
        // Without a path, or when the text cannot be read as an address, the input comes back
        // unchanged.
        QTest::newRow("bare host") << "https://portal.example" << "https://portal.example";
        QTest::newRow("plain word") << "max" << "max";
        QTest::newRow("no address") << "http://[::1" << "http://[::1";
    }
    void affiliateCode()
    {
        QFETCH(QString, link);
        QFETCH(QString, code);
        // A free function, called without a screen.
        QCOMPARE(_extractAffiliateCode(link), code);
    }

    void affiliateOverviewAndCopy()
    {
        Fixture f;
        f.signInWithProfile();
        // With no link, the screen offers setup instead of the overview.
        f.tavrel()->affiliateLink = QString();
        pushBase();
        auto *screen = open<AffiliateScreen>();
        QVERIFY(!screen->showsOverview());
        QVERIFY(screen->setupButton()->isVisible());
        // The fields are set after the screen is open, and the overview is expected right away,
        // with no settle in between.
        f.tavrel()->affiliateLink = QStringLiteral("https://portal.example/r/max");
        f.tavrel()->affiliateLinkClicks = 1234;
        f.tavrel()->affiliateLinkMoney = 7.5;
        QVERIFY(screen->showsOverview());
        QCOMPARE(screen->linkLabel()->text(), QStringLiteral("https://portal.example/r/max"));
        QCOMPARE(screen->clicksLabel()->text(), QStringLiteral("1234"));
        // 7.5 is formatted with two decimals as 7.50€, unlike the transaction amounts, which are
        // shown as sent.
        QCOMPARE(screen->moneyLabel()->text(), QStringLiteral("7.50€"));
        // Clearing first proves the clipboard text comes from the tap below.
        QGuiApplication::clipboard()->clear();
        click(screen->linkArea());
        QTRY_VERIFY(shell::overlay("snackbar"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://portal.example/r/max"));
        auto *title = shell::overlay("snackbar")->findChild<QLabel *>(QStringLiteral("snackbarTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Kopiert"));
        f.shoot(QStringLiteral("money_affiliate"));
        click(screen->manageButton());
        // The manage button opens the edit screen.
        QTRY_COMPARE(shell::currentName(), QStringLiteral("affiliateEditScreen"));
    }

    void affiliateEditing()
    {
        Fixture f;
        f.signInWithProfile();
        // The stored link's encoded slug appears decoded as "müller" in the edit field.
        f.tavrel()->affiliateLink = QStringLiteral("https://portal.example/r/m%C3%BCller");
        f.backend().on("POST", "affiliate/link", FakeReply::success());
        // After saving, the affiliate data is fetched again; this reply carries the new link.
        f.backend().off("GET", "affiliate");
        f.backend().on("GET", "affiliate",
                       FakeReply::success({{"link", "https://portal.example/r/%20neu%20"}, {"clicks", 0}, {"money", "0"}}));
        pushBase();
        auto *affiliate = open<AffiliateScreen>();
        auto *edit = open<AffiliateEditScreen>();
        QCOMPARE(edit->idField()->field()->text(), QStringLiteral("müller"));
        typeInto(edit->idField()->field(), QStringLiteral(" neu "));
        click(edit->saveButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Erfolgreich"));
        QCOMPARE(alertText(), QStringLiteral("Affiliate Daten gespeichert"));
        // The slug is sent exactly as typed, blanks included.
        QCOMPARE(f.backend().last("POST", "affiliate/link").formValue("slug"), QStringLiteral(" neu "));
        // On success the edit screen is left, and the affiliate screen below it is current again.
        QCOMPARE(shell::current(), affiliate);
        // The affiliate screen shows the reloaded link as received, still encoded.
        QCOMPARE(affiliate->linkLabel()->text(), QStringLiteral("https://portal.example/r/%20neu%20"));
    }

    void affiliateEditingFailsOrIsLeft()
    {
        Fixture f;
        f.signInWithProfile();
        f.backend().on("POST", "affiliate/link",
                       FakeReply::error("Ungültig", 422, {{"slug", {"Diese ID ist vergeben."}}}));
        pushBase();
        auto *edit = open<AffiliateEditScreen>();
        typeInto(edit->idField()->field(), QStringLiteral("max"));
        click(edit->saveButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        QCOMPARE(alertText(), QStringLiteral("Diese ID ist vergeben."));
        // After a failure the edit screen stays current.
        QCOMPARE(shell::current(), edit);
        click(alertConfirm());
        QTRY_VERIFY(ui::openDialogs().isEmpty());

        // Saved while another screen came on top: that screen stays.
        f.backend().off("POST", "affiliate/link");
        // A slow success, so another screen can be pushed before it arrives.
        f.backend().on("POST", "affiliate/link", FakeReply::success().withDelay(300));
        click(edit->saveButton());
        auto *other = new QLabel(QStringLiteral("other"));
        ui::Navigator::instance().pushScreen(other);
        // The data reload after saving still runs.
        QTRY_COMPARE(f.backend().count("GET", "affiliate"), 1);
        idle();
        QCOMPARE(shell::current(), other);
        // Base, edit and the other screen remain: the late success neither pops the edit screen
        // nor opens an alert.
        QCOMPARE(ui::Navigator::instance().depth(), 3);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    // ---- Renewal ----

    void renewalFigures_data()
    {
        // price and balance are set on the state object. chip picks an index into
        // RenewScreen::kPeriods, and red tells whether the remaining balance shows in red.
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("renewal");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("red");
        QTest::newRow("30 days: the price") << 10.0 << 100.0 << 1 << "10.00€" << "90.00€" << false;
        // With 7 days, 10.00 × 7 / 30 = 2.333… is shown as 2.33€, and 100 − 2.33 leaves 97.67€.
        QTest::newRow("7 days") << 10.0 << 100.0 << 0 << "2.33€" << "97.67€" << false;
        // A price above the balance leaves −3.00€, shown red.
        QTest::newRow("too little") << 8.0 << 5.0 << 1 << "8.00€" << "-3.00€" << true;
        QTest::newRow("yearly domain price") << 12.0 << 20.0 << 1 << "12.00€" << "8.00€" << false;
        // Chip 3 costs three times 9.99, which is 29.97; an equal balance leaves exactly 0.00€ and
        // is not red.
        QTest::newRow("exact balance") << 9.99 << 29.97 << 3 << "29.97€" << "0.00€" << false;
        // One cent less leaves −0.01€ and turns red.
        QTest::newRow("a cent short") << 9.99 << 29.96 << 3 << "29.97€" << "-0.01€" << true;
    }
    void renewalFigures()
    {
        QFETCH(double, price);
        QFETCH(double, balance);
        QFETCH(int, chip);
        QFETCH(QString, renewal);
        QFETCH(QString, after);
        QFETCH(bool, red);
        Fixture f;
        f.signInWithProfile();
        f.tavrel()->price = price;
        f.tavrel()->money = balance;
        pushBase();
        auto *screen = open<RenewScreen>();
        // The period at index 1 is preselected.
        QCOMPARE(screen->periods()->selectedIndex(), 1);
        click(screen->periods()->chips().at(chip));
        // days() reports the kPeriods entry of the clicked chip.
        QCOMPARE(screen->days(), RenewScreen::kPeriods.at(chip));
        QCOMPARE(infoValue(screen->priceRow()), renewal);
        QCOMPARE(infoValue(screen->balanceRow()), ui::formatMoney(balance));
        QCOMPARE(infoValue(screen->remainingRow()), after);
        // The colour comparison must equal the row's red flag.
        QCOMPARE(screen->remainingRow()->valueLabel()->color() == theme::kRed, red);
        if (red)
            f.shoot(QStringLiteral("money_renew_short"));
        // The button stays enabled even when the balance is short.
        QVERIFY(screen->renewButton()->isEnabled());
    }

    void newExpiry_data()
    {
        // expire is the current expiry text; shown is the expected new expiry, or empty when the
        // row must be hidden.
        QTest::addColumn<QString>("expire");
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("shown"); // "" : the row is hidden
        // 31 January plus 30 days is 2 March 2025.
        QTest::newRow("30 days") << "2025-01-31" << 1 << "02.03.2025";
        QTest::newRow("empty") << "" << 1 << "";
        // An empty or unparseable expiry hides the new-expiry row.
        QTest::newRow("no date") << "bald" << 1 << "";
        // Chip 0 adds 7 days. Across the October clock change, 20.10 becomes 27.10, with no day
        // lost or gained.
        QTest::newRow("end of summer time") << "2025-10-20" << 0 << "27.10.2025";
        QTest::newRow("start of summer time") << "2025-03-25T00:00:00" << 0 << "01.04.2025";
        // The time and offset in the string do not move the date: 31 January plus 7 days gives 7
        // February.
        QTest::newRow("with zone") << "2025-01-31T23:30:00+02:00" << 0 << "07.02.2025";
        // The compact yyyyMMdd form is read as well.
        QTest::newRow("basic form") << "20250131" << 1 << "02.03.2025";
    }
    void newExpiry()
    {
        QFETCH(QString, expire);
        QFETCH(int, chip);
        QFETCH(QString, shown);
        Fixture f;
        f.signInWithProfile();
        f.tavrel()->expire = expire;
        pushBase();
        auto *screen = open<RenewScreen>();
        click(screen->periods()->chips().at(chip));
        QCOMPARE(screen->newExpiryRow()->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(infoValue(screen->newExpiryRow()), shown);
        // The current expiry row uses formatGermanDate on the raw text, whatever it is.
        QCOMPARE(infoValue(screen->expiryRow()), formatGermanDate(expire));
    }

    void renewalSucceeds()
    {
        Fixture f;
        f.signInWithProfile();
        // The product id and type form the request paths, e.g. products/kvm/1001/renew.
        f.tavrel()->productId = QStringLiteral("1001");
        f.tavrel()->productType = ProductType::kvm;
        f.tavrel()->price = 14.99;
        // The delay keeps the button busy long enough for a second tap.
        f.backend().on("POST", "products/kvm/1001/renew", FakeReply::success().withDelay(200));
        f.backend().on("GET", "products/kvm/1001",
                       FakeReply::success({{"id", 1001}, {"expire_at", "2027-05-01"}, {"price", "14.99"}, {"type", "kvm"}}));
        pushBase("product");
        auto *screen = open<RenewScreen>();
        // Chip 2 is sent as "60" in the days field below.
        click(screen->periods()->chips().at(2));
        click(screen->renewButton());
        QVERIFY(screen->renewButton()->isBusy());
        // The second tap during the busy state must not send another request; the count below
        // stays 1.
        click(screen->renewButton()); // a double tap sends one request
        QTRY_COMPARE(alertTitle(), QStringLiteral("Erfolgreich"));
        QCOMPARE(alertText(), QStringLiteral("Dein Produkt wurde erfolgreich verlängert."));
        QCOMPARE(f.backend().count("POST", "products/kvm/1001/renew"), 1);
        QCOMPARE(f.backend().last("POST", "products/kvm/1001/renew").formValue("days"), QStringLiteral("60"));
        QVERIFY(f.tavrel()->shouldSuppressPushDialog());
        // A successful renewal reloads the profile, the product list and this product, once each.
        QTRY_VERIFY(f.backend().count("GET", "profile") == 1 && f.backend().count("GET", "products") == 1
                    && f.backend().count("GET", "products/kvm/1001") == 1);
        // The expiry row updates to the reloaded product's expire_at.
        QTRY_COMPARE(infoValue(screen->expiryRow()), QStringLiteral("01.05.2027"));
        QVERIFY(!screen->renewButton()->isBusy());
        click(alertConfirm());
        // Confirming the success alert returns to the base screen named "product".
        QTRY_COMPARE(shell::currentName(), QStringLiteral("product"));
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void failedRenewalOffersTheTopUp()
    {
        Fixture f;
        f.signInWithProfile();
        f.tavrel()->productId = QStringLiteral("7");
        f.tavrel()->productType = ProductType::gameserver;
        // A refusal without text, so the alert shows the renewal fallback.
        f.backend().on("POST", "products/gameserver/7/renew", refusalWithoutText());
        pushBase("product");
        auto *screen = open<RenewScreen>();
        click(screen->renewButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        QCOMPARE(alertText(), QStringLiteral("Verlängerung nicht möglich."));
        // After a failed renewal, the alert's confirm button offers a top-up instead of a plain
        // OK.
        QCOMPARE(alertConfirm()->text(), QStringLiteral("Guthaben aufladen"));
        f.shoot(QStringLiteral("money_renew_failed"));
        const ui::Dialog alert = lastDialog();
        click(alertConfirm());
        // Confirming opens the charge screen.
        QTRY_COMPARE(shell::currentName(), QStringLiteral("chargeScreen"));
        // The alert remains open but hidden while the charge screen is in front.
        QVERIFY(alert->isOpen());
        QVERIFY(!alert->widget()->isVisible()); // waiting behind the top-up
        static_cast<ui::Page *>(shell::current())->goBack();
        QTRY_COMPARE(shell::current(), screen);
        // Going back shows the renewal screen and its alert again.
        QTRY_VERIFY(alert->widget()->isVisible());
        QVERIFY(alert->isOpen());
        QCOMPARE(f.backend().count("POST", "products/gameserver/7/renew"), 1);
        // 30 days, the default period, is still selected.
        QCOMPARE(screen->days(), 30); // the chosen period stays
    }

    // The fallback every textless or signed-out row of the renewal table expects.
    void renewalFailureTexts_data() { addFailureRows(QStringLiteral("Verlängerung nicht möglich.")); }
    void renewalFailureTexts()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, thenSignedOut);
        QFETCH(QString, text);
        Fixture f;
        f.signInWithProfile();
        f.tavrel()->productId = QStringLiteral("1001");
        f.tavrel()->productType = ProductType::kvm;
        f.backend().on("POST", "products/kvm/1001/renew", reply);
        pushBase("product");
        auto *screen = open<RenewScreen>();
        click(screen->renewButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
        if (thenSignedOut) {
            ui::openDialogs().last()->close();
            QTRY_VERIFY(ui::openDialogs().isEmpty());
            // The button must be idle again before the second click, since taps during the busy
            // state are ignored.
            QTRY_VERIFY(!screen->renewButton()->isBusy());
            signOutOnTheServer(f);
            click(screen->renewButton());
            QTRY_COMPARE(alertTitle(), QStringLiteral("Fehler"));
            QCOMPARE(f.backend().count("POST", "products/kvm/1001/renew"), 1);
        }
        QCOMPARE(alertText(), text);
        // The top-up offer appears for every failure row, whatever the text.
        QCOMPARE(alertConfirm()->text(), QStringLiteral("Guthaben aufladen"));
    }

    void leavingDuringTheRenewalShowsNothing()
    {
        Fixture f;
        f.signInWithProfile();
        f.tavrel()->productId = QStringLiteral("1001");
        f.tavrel()->productType = ProductType::kvm;
        // The delay lets the test leave before the reply arrives.
        f.backend().on("POST", "products/kvm/1001/renew", FakeReply::success().withDelay(300));
        pushBase("product");
        auto *screen = open<RenewScreen>();
        click(screen->renewButton());
        QTRY_COMPARE(f.backend().count("POST", "products/kvm/1001/renew"), 1);
        screen->goBack();
        QTRY_COMPARE(shell::currentName(), QStringLiteral("product"));
        // 600 ms is twice the delay, so the reply has surely arrived by now.
        idle(600);
        // After leaving, neither an alert nor any reload follows the late reply.
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(f.backend().count("GET", "profile"), 0);
        QCOMPARE(f.backend().count("GET", "products"), 0);
    }

    void renewButtonOpensTheRenewal()
    {
        Fixture f;
        f.signInWithProfile();
        pushBase("product");
        auto *renew = new RenewButton;
        // The button alone replaces the whole stack, including the base just pushed.
        ui::Navigator::instance().replaceAll(renew);
        Fixture::settle();
        // The inner QPushButton is found by its object name.
        click(renew->findChild<QPushButton *>(QStringLiteral("renewButtonButton")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("renewScreen"));
    }

    // ---- Against the demo backend ----

    void demoMoney()
    {
        Fixture f;
        // Installs the demo routes on the fake backend and signs in with the demo token; the
        // profile then reports 42.5.
        demo::install(f.backend());
        f.core.signIn(QString::fromStdString(demo::kToken));
        QVERIFY(testing::runTask(f.tavrel()->getProfileData()).value_or(false));
        QCOMPARE(f.tavrel()->money.value(), 42.5);
        pushBase();

        // Top-up through the simulated checkout.
        auto *charge = static_cast<ChargeScreen *>(createScreen(Destination::charge));
        ui::Navigator::instance().pushScreen(charge);
        Fixture::settle();
        fillTopUp(charge, QStringLiteral("25"));
        click(charge->topUpButton());
        QTRY_COMPARE(f.core.plugins.urlOpener->launched.size(), 1);
        const QString checkout = f.core.plugins.urlOpener->launched.first();
        // The checkout must lie on the demo backend's own origin under /demo/checkout/.
        QVERIFY2(checkout.startsWith(f.backend().origin() + QStringLiteral("/demo/checkout/")), qPrintable(checkout));
        // A separate network manager plays the browser: a GET loads the page, then an empty form
        // POST pays.
        QNetworkAccessManager browser;
        std::unique_ptr<QNetworkReply> pageReply(browser.get(QNetworkRequest(QUrl(checkout))));
        QTRY_VERIFY(pageReply->isFinished());
        QVERIFY(QString::fromUtf8(pageReply->readAll()).contains(QStringLiteral("simuliert")));
        QNetworkRequest pay((QUrl(checkout)));
        pay.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        std::unique_ptr<QNetworkReply> payReply(browser.post(pay, QByteArray()));
        QTRY_VERIFY(payReply->isFinished());
        charge->onApplicationStateChanged(Qt::ApplicationActive);
        // Returning to the app reloads the balance: 42.50 + 25.00 = 67.50.
        QTRY_COMPARE(charge->balanceLabel()->text(), QStringLiteral("67.50€"));

        // A voucher, once.
        QCOMPARE(testing::runTask(f.tavrel()->redeemVoucher(QStringLiteral("DEMO10"))).value_or(std::nullopt),
                 std::optional<QString>(QStringLiteral("77.50")));
        QVERIFY(!testing::runTask(f.tavrel()->redeemVoucher(QStringLiteral("DEMO10"))).value_or(std::nullopt));

        // A renewal is paid from the balance.
        QVERIFY(testing::runTask(f.tavrel()->getProductData(QStringLiteral("1001"), QStringLiteral("kvm"))).value_or(false));
        ui::Navigator::instance().pushScreen(createScreen(Destination::renew));
        Fixture::settle();
        auto *renew = qobject_cast<RenewScreen *>(shell::current());
        QVERIFY(renew);
        QCOMPARE(infoValue(renew->priceRow()), QStringLiteral("14.99€"));
        click(renew->renewButton());
        QTRY_COMPARE(alertTitle(), QStringLiteral("Erfolgreich"));
        // 77.50 − 14.99 = 62.51, paid from the balance.
        QTRY_COMPARE(f.tavrel()->money.value(), 62.51);

        // The history shows them first, among a few pages of older entries.
        click(alertConfirm());
        QTRY_COMPARE(shell::current(), charge);
        ui::Navigator::instance().pushScreen(createScreen(Destination::transactions));
        auto *transactions = qobject_cast<TransactionsScreen *>(shell::current());
        QVERIFY(transactions);
        QTRY_COMPARE(transactions->list()->state(), ui::ListView::State::List);
        // The history holds at least 40 entries.
        QVERIFY(transactions->model()->rowCount() >= 40);
        const auto *model = transactions->model();
        // Newest first: the renewal at −14.99, then the voucher at 10.00, then the top-up at
        // 25.00.
        QCOMPARE(model->data(model->index(0), transaction_row::Amount).toString(), QStringLiteral("-14.99€"));
        QCOMPARE(model->data(model->index(1), transaction_row::Amount).toString(), QStringLiteral("10.00€"));
        QCOMPARE(model->data(model->index(2), transaction_row::Amount).toString(), QStringLiteral("25.00€"));
        f.shoot(QStringLiteral("money_demo_transactions"));

        // The affiliate link can be changed.
        QVERIFY(testing::runTask(f.tavrel()->changeAffiliateData(QStringLiteral("mia-neu"))).value_or(false));
        QVERIFY(testing::runTask(f.tavrel()->getAffiliateData()).value_or(false));
        QCOMPARE(f.tavrel()->affiliateLink.value(), QStringLiteral("https://portal.tavrel.example/r/mia-neu"));
        // A slug with a capital letter and a blank is refused, and the refusal leaves lastError
        // set.
        QVERIFY(!testing::runTask(f.tavrel()->changeAffiliateData(QStringLiteral("Mia Neu"))).value_or(true));
        QVERIFY(f.tavrel()->lastError.has_value());
    }
};

// Creates the application object and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMoney)
#include "test_money.moc"
