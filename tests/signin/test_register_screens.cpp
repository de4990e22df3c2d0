// Registration and password reset.

#include "support/wait_bound.h"
#include "signin_fixture.h"

#include "platform/device_token.h"
#include "screens/main/login_screen.h"
#include "screens/main/otp_screen.h"
#include "screens/main/register_screen.h"
#include "screens/main/reset_passwort_screen.h"

using testing::FakeReply;
using namespace signin;

namespace {
// The login screen with the registration screen pushed on it.
QWidget *openRegister()
{
    // Builds a fresh login screen as the only screen on the navigator, presses its registerButton
    // and returns whatever the navigator then reports as current. The caller relies on that click
    // pushing the registration screen at once, with no event-loop turn; emptyFormShowsEveryMessage
    // checks the resulting screen name before going on.
    auto *login = new LoginScreen;
    ui::Navigator::instance().replaceAll(login);
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("registerButton")), Qt::LeftButton);
    return ui::Navigator::instance().current();
}

// Every value passes the screen's own checks. First name, last name and e-mail carry blanks around
// them so the sent request shows which values are trimmed. The two passwords differ on purpose, so
// the screen must not block on a mismatch. The terms checkbox is left unticked, so each caller
// decides whether to tick it.
void fillValid(QWidget *s)
{
    type(s, "firstnameField", QStringLiteral("  Eva "));
    type(s, "lastnameField", QStringLiteral(" Muster  "));
    type(s, "usernameField", QStringLiteral("eva.m"));
    type(s, "emailField", QStringLiteral(" eva@example.org"));
    type(s, "passwordField", QStringLiteral("geheim1"));
    type(s, "repeatField", QStringLiteral("geheim2"));
}
} // namespace

class TestRegisterScreens : public QObject {
    Q_OBJECT
private slots:
    // Submitting an untouched form shows a message under each required field. The optional
    // username gets none, and the form check stops the submission before any request reaches the
    // fake backend.
    void emptyFormShowsEveryMessage()
    {
        Fixture f;
        QWidget *s = openRegister();
        QCOMPARE(currentName(), QStringLiteral("registerScreen"));
        click(s, "registerSubmit");
        QCOMPARE(fieldError(s, "firstnameField"), QStringLiteral("Bitte gib deinen Vornamen ein"));
        QCOMPARE(fieldError(s, "lastnameField"), QStringLiteral("Bitte gib deinen Nachnamen ein"));
        QCOMPARE(fieldError(s, "usernameField"), QString()); // optional
        QCOMPARE(fieldError(s, "emailField"), QStringLiteral("Bitte gebe eine E-Mail an"));
        QCOMPARE(fieldError(s, "passwordField"), QStringLiteral("Bitte gebe ein Passwort an"));
        QCOMPARE(fieldError(s, "repeatField"), QStringLiteral("Bitte gebe ein Passwort an"));
        // The short wait lets any queued, asynchronous send happen before counting, so a count of
        // zero is not read too early.
        QTest::qWait(30); // nothing is sent
        QCOMPARE(f.backend().count(), 0);
        f.shoot(QStringLiteral("register-validation"));
    }

    // Rows sit on both sides of each length limit: 2 fails and 3 passes, 32 passes and 33 fails.
    // The empty name is accepted because the username is optional here. "   " is 3 characters
    // long, so it passes the length rule and is refused by the pattern rule instead. That is why
    // it gets the pattern message and not the length one.
    void loginNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString length = QStringLiteral("Benutzername muss 3-32 Zeichen lang sein");
        const QString pattern = QStringLiteral("Nur Buchstaben, Zahlen, _ . - erlaubt");
        QTest::newRow("empty is accepted") << "" << "";
        QTest::newRow("2") << "ab" << length;
        QTest::newRow("3") << "abc" << "";
        QTest::newRow("32") << QString(32, 'a') << "";
        QTest::newRow("33") << QString(33, 'a') << length;
        QTest::newRow("point") << "eva.m" << "";
        QTest::newRow("underscore and hyphen") << "Eva_M-1" << "";
        QTest::newRow("blank inside") << "eva m" << pattern;
        QTest::newRow("umlaut") << "jörg" << pattern;
        QTest::newRow("blanks only") << "   " << pattern;
    }
    // Calls the static check directly, with no screen built. An empty QString as the result means
    // the name is accepted.
    void loginNameRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QCOMPARE(RegisterScreen::validateLoginName(name), message);
    }

    // Names are checked on each edit: typing one letter and erasing it leaves the first name
    // empty, which shows its message at once, and "ab" in the username shows the length message.
    // The same type-and-erase in the e-mail field shows nothing, because e-mail is only checked on
    // submit.
    void namesValidateWhileTypingEMailOnlyOnSubmit()
    {
        Fixture f;
        QWidget *s = openRegister();
        type(s, "firstnameField", QStringLiteral("E"));
        QTest::keyClick(edit(s, "firstnameField"), Qt::Key_Backspace);
        QCOMPARE(fieldError(s, "firstnameField"), QStringLiteral("Bitte gib deinen Vornamen ein"));
        type(s, "usernameField", QStringLiteral("ab"));
        QCOMPARE(fieldError(s, "usernameField"), QStringLiteral("Benutzername muss 3-32 Zeichen lang sein"));
        type(s, "emailField", QStringLiteral("x"));
        QTest::keyClick(edit(s, "emailField"), Qt::Key_Backspace);
        QCOMPARE(fieldError(s, "emailField"), QString());
    }

    // A form that is otherwise valid but has the terms unticked is stopped by a warning alert, and
    // no request goes out.
    void termsMustBeAccepted()
    {
        Fixture f;
        QWidget *s = openRegister();
        fillValid(s);
        click(s, "registerSubmit");
        // QTRY polls because the alert can appear only after the event loop has run.
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Bitte bestätigen"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("Bitte akzeptiere die Nutzungsbedingungen, um fortzufahren."));
        QCOMPARE(alertTone(topAlert()), QStringLiteral("warning"));
        QTest::qWait(30); // nothing is sent
        QCOMPARE(f.backend().count(), 0);
    }

    // A full success: the register reply carries an access token, after which profile and products
    // are fetched, so all three are stubbed.
    void successSendsTrimmedNamesAndReplacesTheStack()
    {
        Fixture f;
        ui::clock::setScale(1.0); // the device token's time-out must not race its answer
        f.backend().acceptSession();
        f.backend().on("POST", "auth/register", FakeReply::success({{"access_token", "reg-token"}}));
        f.backend().on("GET", "profile", FakeReply::success({{"firstname", "Eva"}}));
        f.backend().on("GET", "products", FakeReply::success(nlohmann::ordered_json::array()));
        QWidget *s = openRegister();
        fillValid(s);
        child<QCheckBox>(s, "termsCheckbox")->click();
        f.shoot(QStringLiteral("register-filled"));
        click(s, "registerSubmit");
        // The main screen replaces the whole stack, leaving depth 1, so no back action can return
        // to the registration or login screen.
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        // The captured form shows first and last names trimmed, the username and both passwords
        // exactly as typed, and the terms flag sent as the text "true".
        const auto req = f.backend().last("POST", "auth/register");
        QCOMPARE(req.formValue("firstname"), QStringLiteral("Eva"));
        QCOMPARE(req.formValue("lastname"), QStringLiteral("Muster"));
        QCOMPARE(req.formValue("login_username"), QStringLiteral("eva.m"));
        QCOMPARE(req.formValue("email"), QStringLiteral(" eva@example.org")); // as typed
        QCOMPARE(req.formValue("password"), QStringLiteral("geheim1"));
        QCOMPARE(req.formValue("password_confirmation"), QStringLiteral("geheim2")); // the backend compares
        QCOMPARE(req.formValue("terms_accepted"), QStringLiteral("true"));
        QCOMPARE(req.formValue("device_token"), QStringLiteral("fake-device-token"));
        // Only the first three unchecked requests are compared, which fixes the order: register
        // first, then profile, then products.
        QCOMPARE(head(f.requestsWithoutChecks(), 3), (QStringList{"POST auth/register", "GET profile", "GET products"}));
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Erfolgreich"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("Willkommen bei Tavrel!"));
    }

    // With the device token silenced it never arrives. Registration then waits out the token
    // time-out and sends an empty device_token. The backend refuses with 422 so the error path is
    // seen as well.
    void withoutDeviceTokenRegistersWithAnEmptyOne()
    {
        Fixture f;
        const auto silent = silenceDeviceToken(f.core);
        f.backend().on("POST", "auth/register", FakeReply::error(QStringLiteral("E-Mail vergeben"), 422));
        QWidget *s = openRegister();
        fillValid(s);
        // Clearing the username makes it empty, which the screen accepts, so the request can be
        // checked for a missing login_username field.
        type(s, "usernameField", QString());
        child<QCheckBox>(s, "termsCheckbox")->click();
        QElapsedTimer clock;
        clock.start();
        click(s, "registerSubmit");
        // The wait bound from wait_bound.h has to cover the whole scaled token time-out, or this
        // poll would give up before the request is sent.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "auth/register"), 1, testing::kWaitMs);
        // Only after waiting for the token in vain.
        QVERIFY(clock.elapsed() >= ui::clock::scaled(platform::kDeviceTokenTimeoutMs) * 9 / 10);
        const auto req = f.backend().last("POST", "auth/register");
        // The two empty values are handled differently: the device token is still sent as an empty
        // field, while the empty username is left out of the form entirely.
        QVERIFY(req.hasFormField("device_token"));
        QCOMPARE(req.formValue("device_token"), QString());
        QVERIFY(!req.hasFormField("login_username")); // empty: not sent
        // The controller's dialog told the user; the screen keeps its input.
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Registrierung fehlgeschlagen"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("E-Mail vergeben"));
        // Exactly one dialog is open, so the screen adds no alert of its own on top of the
        // controller's.
        QCOMPARE(ui::openDialogs().size(), 1);
        QCOMPARE(currentName(), QStringLiteral("registerScreen"));
        // The field still holds its raw, untrimmed text, so the failed request did not clear or
        // rewrite the form.
        QCOMPARE(edit(s, "firstnameField")->text(), QStringLiteral("  Eva "));
    }

    // The window closed while "Registrieren" waits for the device token: the
    // registration still goes out, once, and the app ends only after its
    // reply; nothing else starts then.
    void closeDuringTheDeviceTokenWait_data()
    {
        // Both reply outcomes are run, so closing the window behaves the same whether the
        // registration is accepted or refused.
        QTest::addColumn<bool>("accepted");
        QTest::newRow("registered: the token is stored before the end") << true;
        QTest::newRow("refused") << false;
    }
    // The register reply is held behind the "held" gate until openGate, so the test can watch the
    // window-close path while the request is still open. closeWindow returns an ExitSeen whose
    // answered and storeWrites fields the later checks read.
    void closeDuringTheDeviceTokenWait()
    {
        QFETCH(bool, accepted);
        Fixture f;
        const auto silent = silenceDeviceToken(f.core);
        f.backend().acceptSession();
        f.backend().on("GET", "profile", FakeReply::success({{"firstname", "Eva"}}));
        f.backend().on("GET", "products", FakeReply::success(nlohmann::ordered_json::array()));
        FakeReply reply = accepted ? FakeReply::success({{"access_token", "reg-token"}})
                                   : FakeReply::error(QStringLiteral("E-Mail vergeben"), 422);
        f.backend().on("POST", "auth/register", reply.afterGate("held"));
        QWidget *s = openRegister();
        fillValid(s);
        child<QCheckBox>(s, "termsCheckbox")->click();
        click(s, "registerSubmit");
        // The write count is taken after submit but before the close, so any write seen by the
        // exit handler beyond it happened during the close path.
        const int storedBefore = f.core.plugins.keyValueStore->writes;
        const std::shared_ptr<ExitSeen> exit = closeWindow(f.core);
        // Nothing has been sent yet, because submit is still waiting for the silenced token when
        // the window closes.
        QCOMPARE(f.backend().count(), 0); // still waiting for the token

        // After the token time-out the registration goes out even though the window is closing.
        QTRY_COMPARE(f.backend().count("POST", "auth/register"), 1);
        QTest::qWait(100); // nothing happens: the end waits for the reply
        QVERIFY(!exit->answered);
        f.backend().openGate("held");
        QTRY_VERIFY(exit->answered);
        // Even on acceptance, neither profile nor products is fetched once closing has begun; the
        // register request is the only one recorded.
        QCOMPARE(f.allRequests(), QStringList{"POST auth/register"}); // no read once closing
        if (accepted) {
            QCOMPARE(f.tavrel()->accessToken.value(), QStringLiteral("reg-token"));
            // The exit handler recorded more store writes than before the close, so the new token
            // was written before the app was allowed to end.
            QVERIFY(exit->storeWrites > storedBefore);
        }
    }

    // A 429 reply shows a fixed rate-limit text instead of the server's "Rate limit" message.
    // Confirming closes the dialog and leaves the form in place.
    void tooManyRegistrations()
    {
        Fixture f;
        f.backend().on("POST", "auth/register", FakeReply::error(QStringLiteral("Rate limit"), 429));
        QWidget *s = openRegister();
        fillValid(s);
        child<QCheckBox>(s, "termsCheckbox")->click();
        click(s, "registerSubmit");
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Registrierung fehlgeschlagen"));
        QCOMPARE(alertText(topAlert()),
                 QStringLiteral("Zu viele Registrierungen von diesem Netz, bitte später erneut versuchen."));
        f.shoot(QStringLiteral("register-429"));
        QTest::mouseClick(alertConfirm(topAlert()), Qt::LeftButton);
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        // The screen stays the registration screen after the dialog closes, so the user can press
        // submit again from the same form.
        QCOMPARE(currentName(), QStringLiteral("registerScreen"));
        // No busy state: a second press sends a second registration.
        click(s, "registerSubmit");
        QTRY_COMPARE(f.backend().count("POST", "auth/register"), 2);
    }

    // A reply asking for e-mail verification stores no session. Its alert shows over the
    // registration screen, and only confirming it goes back to a login screen that is alone on the
    // stack.
    void almostDoneClosesTheRegistration()
    {
        Fixture f;
        f.backend().on("POST", "auth/register",
                       FakeReply::success({{"verification_required", true}}));
        QWidget *s = openRegister();
        fillValid(s);
        child<QCheckBox>(s, "termsCheckbox")->click();
        click(s, "registerSubmit");
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Fast geschafft"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("Bitte bestätige deine E-Mail-Adresse, der Link ist unterwegs."));
        QCOMPARE(currentName(), QStringLiteral("registerScreen"));
        QTest::mouseClick(alertConfirm(topAlert()), Qt::LeftButton);
        QTRY_COMPARE(currentName(), QStringLiteral("loginScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(f.tavrel()->accessToken.value(), QString()); // no session stored
    }

    // Three openers times three back actions gives nine rows, each named from its opener and
    // action.
    void backLeadsToTheLoginScreen_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("way");
        for (const char *opener : {"registerButton", "forgotButton", "otp"})
            for (const char *way : {"back button", "Escape", "Alt+Left"})
                QTest::addRow("%s, %s", opener, way) << QString::fromLatin1(opener) << QString::fromLatin1(way);
    }
    // Each screen reached from the login screen must return to that same login instance, whether
    // by its back button, Escape or Alt+Left.
    void backLeadsToTheLoginScreen()
    {
        QFETCH(QString, opener);
        QFETCH(QString, way);
        Fixture f;
        auto *login = new LoginScreen;
        ui::Navigator::instance().replaceAll(login);
        // No login button opens the OTP screen, so it is pushed straight onto the navigator.
        if (opener == QLatin1String("otp"))
            ui::Navigator::instance().pushScreen(new OTPScreen); // as after a sign-in that needs a second factor
        else
            click(login, opener.toLatin1().constData());
        QWidget *s = current();
        QVERIFY(s != login);
        if (way == QLatin1String("back button")) {
            QTest::mouseClick(child<QToolButton>(s, "backButton"), Qt::LeftButton);
        } else {
            // The first of these edits that the screen has gets the focus: identifierField on
            // reset, firstnameField on registration, codeField on OTP. This way the key lands
            // inside the pushed screen.
            for (const char *name : {"identifierField", "firstnameField", "codeField"})
                if (edit(s, name)) {
                    edit(s, name)->setFocus();
                    break;
                }
            // The check confirms that focus is inside the pushed screen and not in the login
            // screen beneath it. Without it, a key handled by the wrong widget could pass
            // unnoticed.
            QVERIFY(s->isAncestorOf(QApplication::focusWidget()));
            if (way == QLatin1String("Escape"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        }
        // Returning to the very same login pointer with depth 1 shows the screen was popped rather
        // than a new login pushed.
        QTRY_COMPARE(current(), login);
        QCOMPARE(ui::Navigator::instance().depth(), 1);
    }

    // On the reset screen alone, an empty identifier shows its message and nothing is sent.
    void resetValidation()
    {
        Fixture f;
        auto *s = new ResetPasswortScreen;
        ui::Navigator::instance().replaceAll(s);
        click(s, "resetButton");
        QCOMPARE(fieldError(s, "identifierField"), QStringLiteral("Bitte geben einen Benutzernamen / E-Mail ein"));
        QTest::qWait(30); // nothing is sent
        QCOMPARE(f.backend().count(), 0);
    }

    // Return in the identifier field submits. On success the screen pops back to login and the
    // success alert shows there. The identifier goes out in the "email" field with its blanks
    // kept.
    void resetSuccessGoesBackAndConfirms()
    {
        Fixture f;
        f.backend().on("POST", "auth/password/reset", FakeReply::success());
        auto *login = new LoginScreen;
        ui::Navigator::instance().replaceAll(login);
        click(login, "forgotButton");
        QCOMPARE(currentName(), QStringLiteral("resetPasswortScreen"));
        QWidget *s = current();
        type(s, "identifierField", QStringLiteral(" eva "));
        f.shoot(QStringLiteral("reset"));
        QTest::keyClick(edit(s, "identifierField"), Qt::Key_Return);
        QTRY_COMPARE(currentName(), QStringLiteral("loginScreen"));
        QCOMPARE(f.backend().last("POST", "auth/password/reset").formValue("email"), QStringLiteral(" eva "));
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Erfolgreich"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("Wir haben dir eine E-Mail gesendet"));
        QCOMPARE(alertTone(topAlert()), QStringLiteral("success"));
    }

    void resetRefusedKeepsTheScreen_data()
    {
        QTest::addColumn<bool>("withMessage");
        QTest::newRow("message: the controller's dialog") << true;
        QTest::newRow("no message: nothing") << false;
    }
    // A JSON error with a message gets the controller's dialog with an "Ok" button. An HTML reply,
    // which carries no message, shows nothing at all. In both cases the reset screen and its input
    // stay as they were.
    void resetRefusedKeepsTheScreen()
    {
        QFETCH(bool, withMessage);
        Fixture f;
        f.backend().on("POST", "auth/password/reset",
                       withMessage ? FakeReply::error(QStringLiteral("Unbekannter Benutzer"), 404) : FakeReply::html());
        auto *login = new LoginScreen;
        ui::Navigator::instance().replaceAll(login);
        click(login, "forgotButton");
        QWidget *s = current();
        type(s, "identifierField", QStringLiteral("eva"));
        click(s, "resetButton");
        QTRY_COMPARE(f.backend().count("POST", "auth/password/reset"), 1);
        if (withMessage) {
            QTRY_VERIFY(topAlert());
            QCOMPARE(alertTitle(topAlert()), QStringLiteral("Passwort zurücksetzen fehlgeschlagen"));
            QCOMPARE(alertText(topAlert()), QStringLiteral("Unbekannter Benutzer"));
            QCOMPARE(alertConfirm(topAlert())->text(), QStringLiteral("Ok"));
        } else {
            // The wait gives a late alert time to appear before the check that none has.
            QTest::qWait(50); // no message shows
            QVERIFY(!topAlert());
        }
        QCOMPARE(current(), s);
        QCOMPARE(edit(s, "identifierField")->text(), QStringLiteral("eva"));
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot of
// the class, with each _data slot feeding rows to its partner.
QTEST_MAIN(TestRegisterScreens)
#include "test_register_screens.moc"
