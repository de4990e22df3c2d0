// The login screen: password sign-in, second factor, Google and Discord.

#include "support/wait_bound.h"
#include "signin_fixture.h"

#include "platform/device_token.h"
#include "screens/main/login_screen.h"
#include "screens/main/otp_screen.h"
#include "screens/main/registration_confirm_screen.h"
#include "ui/spinner.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>

using testing::FakeReply;
using namespace signin;

namespace {
// Builds a fresh login screen and makes it the sole screen on the navigator stack through
// replaceAll. Each test therefore starts from the login screen alone, and the returned pointer
// lets the test reach the screen's child widgets by object name.
LoginScreen *openLogin()
{
    auto *screen = new LoginScreen;
    ui::Navigator::instance().replaceAll(screen);
    return screen;
}

// Scripts the replies a successful sign-in loads afterwards: the session is accepted, the profile
// has a first name, and products is an empty array. Tests that expect to reach the main screen
// call this before clicking a sign-in button.
void scriptAccount(testing::FakeBackend &backend)
{
    backend.acceptSession();
    backend.on("GET", "profile", FakeReply::success({{"firstname", "Eva"}}));
    backend.on("GET", "products", FakeReply::success(nlohmann::ordered_json::array()));
}

// Form-style decoding: "+" is a blank.
QList<QPair<QString, QString>> queryOf(const QUrl &url)
{
    QList<QPair<QString, QString>> out;
    // The fully encoded query keeps the raw "+" and percent escapes. Each pair can then be decoded
    // once, here, instead of relying on QUrl's own decoding.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // "+" becomes a blank before percent-decoding, so an escaped "%2B" still comes out as a
        // literal plus. Example: "identify+email" turns into "identify email".
        auto decode = [](QString t) {
            return QUrl::fromPercentEncoding(t.replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1());
        };
        // Pairs are appended in query order, so callers can check both the names and the values by
        // position.
        out.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return out;
}
} // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT
private slots:
    // Submitting with both fields empty puts a message under each field. The short wait gives any
    // request the click might have queued time to reach the fake backend before the count of zero
    // is checked.
    void emptyFieldsShowBothMessagesAndSendNothing()
    {
        Fixture f;
        LoginScreen *s = openLogin();
        click(s, "loginButton");
        QCOMPARE(fieldError(s, "identifierField"), QStringLiteral("Bitte gebe einen Benutzernamen oder E-Mail ein"));
        QCOMPARE(fieldError(s, "passwordField"), QStringLiteral("Bitte gebe ein Passwort ein"));
        QTest::qWait(30); // nothing is sent
        QCOMPARE(f.backend().count(), 0);
        f.shoot(QStringLiteral("login-validation"));
    }

    // The password message follows the field's content while typing. One character clears it, and
    // deleting that character brings it back. The identifier field gets no message until a submit.
    void passwordValidatesWhileTyping()
    {
        Fixture f;
        LoginScreen *s = openLogin();
        type(s, "passwordField", QStringLiteral("a"));
        QCOMPARE(fieldError(s, "passwordField"), QString());
        // Backspace removes the single typed character and leaves the password field empty again.
        QTest::keyClick(edit(s, "passwordField"), Qt::Key_Backspace);
        QCOMPARE(fieldError(s, "passwordField"), QStringLiteral("Bitte gebe ein Passwort ein"));
        QCOMPARE(fieldError(s, "identifierField"), QString()); // only on submit
    }

    // Return in the identifier field moves focus to the password field. Return in the password
    // field sends no login request, which the count of POST auth/login after 50 ms shows.
    void enterMovesOnButNeverSubmits()
    {
        Fixture f;
        LoginScreen *s = openLogin();
        type(s, "identifierField", QStringLiteral("eva"));
        QTest::keyClick(edit(s, "identifierField"), Qt::Key_Return);
        QVERIFY(edit(s, "passwordField")->hasFocus());
        QTest::keyClicks(edit(s, "passwordField"), QStringLiteral("pw"));
        QTest::keyClick(edit(s, "passwordField"), Qt::Key_Return);
        QTest::qWait(50); // nothing is sent
        QCOMPARE(f.backend().count("POST", "auth/login"), 0);
    }

    void eyeTogglesThePassword()
    {
        Fixture f;
        LoginScreen *s = openLogin();
        QLineEdit *pw = edit(s, "passwordField");
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        // The eye is a QAction named "eyeToggle" inside the password field's widget. Triggering it
        // twice flips the echo mode to Normal and back to Password.
        auto *eye = child<QWidget>(s, "passwordField")->findChild<QAction *>(QStringLiteral("eyeToggle"));
        QVERIFY(eye);
        eye->trigger();
        QCOMPARE(pw->echoMode(), QLineEdit::Normal);
        eye->trigger();
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        // From the keyboard: the eye is the stop after the field, Space
        // toggles it, and Tab goes on to "Einloggen".
        s->activateWindow();
        // The focus is set with TabFocusReason after activating the window. QTRY_VERIFY is used
        // because the focus can arrive only once the window is active.
        pw->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pw->hasFocus());
        // Tab from the password field lands on a widget named "eyeButton", which is separate from
        // the QAction triggered above.
        QTest::keyClick(pw, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("eyeButton"));
        QTest::keyClick(focused, Qt::Key_Space);
        QCOMPARE(pw->echoMode(), QLineEdit::Normal);
        // A second Tab leaves the eye for the login button, so the eye adds exactly one stop to
        // the tab order.
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(s, "loginButton"));
    }

    // Two rows: the server grants a token right away, or it asks for a second factor.
    void passwordSignIn_data()
    {
        QTest::addColumn<bool>("secondFactor");
        QTest::newRow("without second factor: profile, products, main screen, welcome") << false;
        QTest::newRow("with second factor: the code screen, nothing loaded") << true;
    }
    void passwordSignIn()
    {
        QFETCH(bool, secondFactor);
        Fixture f;
        // The welcome toast hides itself by the clock. At full scale it is still on screen when
        // topToastText is read.
        ui::clock::setScale(1.0); // the welcome toast stays its 2 s
        scriptAccount(f.backend());
        // The same login request gets either an access token or a requires_2fa flag, depending on
        // the row.
        f.backend().on("POST", "auth/login",
                       secondFactor ? FakeReply::success({{"requires_2fa", true}})
                                    : FakeReply::success({{"access_token", "new-token"}}));
        LoginScreen *s = openLogin();
        // Blanks around the identifier and a password of three spaces check two things: nothing is
        // trimmed before sending, and a blank-only password passes the "not empty" check.
        type(s, "identifierField", QStringLiteral(" Eva "));
        type(s, "passwordField", QStringLiteral("   "));
        click(s, "loginButton");
        // The busy flag is set as soon as the button is clicked, before the fake backend answers.
        QVERIFY(s->isLoginBusy());

        // QTRY_COMPARE because the navigation follows the asynchronous reply. With a second factor
        // the next screen is the code screen, otherwise the main screen.
        QTRY_COMPARE(currentName(), secondFactor ? QStringLiteral("otpScreen") : QStringLiteral("mainScreen"));
        const auto login = f.backend().last("POST", "auth/login");
        // formNames compares the exact field names and their order, so an added, dropped or
        // reordered field fails the test.
        QCOMPARE(login.formNames(),
                 (QStringList{"email", "password", "device_token", "platform", "device_name"}));
        QCOMPARE(login.formValue("email"), QStringLiteral(" Eva ")); // as typed
        QCOMPARE(login.formValue("password"), QStringLiteral("   "));
        QCOMPARE(login.formValue("device_token"), QStringLiteral("fake-device-token"));
        QCOMPARE(login.formValue("platform"), QStringLiteral("web"));
        QCOMPARE(login.formValue("device_name"), QStringLiteral("macOS-Gerät"));
        // The sign-in request carries no Authorization header, since no token exists yet.
        QVERIFY(!login.hasHeader("Authorization"));

        // The login screen stays beneath.
        QCOMPARE(ui::Navigator::instance().depth(), 2);
        // Depth 2 with the login screen first means the next screen was pushed on top of it rather
        // than replacing the stack.
        QCOMPARE(ui::Navigator::instance().screens().first(), s);
        QVERIFY(!s->isLoginBusy());
        if (secondFactor) {
            // With a second factor, the login request is the one request made: no profile or
            // products are loaded before the code is confirmed.
            QCOMPARE(f.requestsWithoutChecks(), QStringList{"POST auth/login"});
            QCOMPARE(topToastText(), QString());
        } else {
            // Only the first three requests are compared, in this order. Anything the main screen
            // requests later is left out of the check.
            QCOMPARE(head(f.requestsWithoutChecks(), 3), (QStringList{"POST auth/login", "GET profile", "GET products"}));
            QCOMPARE(topToastText(), QStringLiteral("Login erfolgreich. Willkommen!"));
            f.shoot(QStringLiteral("login-welcome"));
        }
    }

    void refusedSignIn_data()
    {
        QTest::addColumn<bool>("withMessage");
        QTest::newRow("server text") << true;
        QTest::newRow("no text: the fixed sentence") << false;
    }
    // A refused sign-in shows a danger-toned "Fehler" alert and stays on the login screen. The
    // alert shows the server's message if the reply has one, otherwise the fixed sentence.
    void refusedSignIn()
    {
        QFETCH(bool, withMessage);
        Fixture f;
        // A 401 with a message feeds the server text into the alert. The HTML reply has no JSON
        // message, which selects the fixed sentence.
        if (withMessage)
            f.backend().on("POST", "auth/login", FakeReply::error(QStringLiteral("Konto gesperrt"), 401));
        else
            f.backend().on("POST", "auth/login", FakeReply::html());
        LoginScreen *s = openLogin();
        type(s, "identifierField", QStringLiteral("eva"));
        type(s, "passwordField", QStringLiteral("pw"));
        click(s, "loginButton");
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Fehler"));
        QCOMPARE(alertText(topAlert()),
                 withMessage ? QStringLiteral("Konto gesperrt") : QStringLiteral("Benutzername / E-Mail oder Passwort falsch"));
        QCOMPARE(alertTone(topAlert()), QStringLiteral("danger"));
        QCOMPARE(currentName(), QStringLiteral("loginScreen"));
        QVERIFY(!s->isLoginBusy());
        // Closing the alert puts the focus on the password, so typing goes on
        // there and Space does not open the registration.
        QTest::keyClick(topAlert()->widget()->findChild<QFrame *>(QStringLiteral("alert")), Qt::Key_Escape);
        // The alert closes asynchronously, so both its disappearance and the focus move are
        // polled.
        QTRY_VERIFY(!topAlert());
        QTRY_VERIFY(edit(s, "passwordField")->hasFocus());
        // Space goes to whatever widget holds the focus. Staying on the login screen and a
        // password of " " show that the focus is in the password field with "pw" selected, so
        // Space replaced it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(currentName(), QStringLiteral("loginScreen"));
        QCOMPARE(edit(s, "passwordField")->text(), QStringLiteral(" ")); // the old one was selected
    }

    void withoutDeviceTokenTheSignInGoesOnWithAnEmptyOne()
    {
        Fixture f;
        // The result is kept in a local, so it lives until the end of the test, while the device
        // token gets no answer.
        const auto silent = silenceDeviceToken(f.core);
        scriptAccount(f.backend());
        f.backend().on("POST", "auth/login", FakeReply::success({{"access_token", "t"}}));
        LoginScreen *s = openLogin();
        type(s, "identifierField", QStringLiteral("eva"));
        type(s, "passwordField", QStringLiteral("pw"));
        // The timer starts before the click, so the elapsed time covers the whole wait for the
        // token.
        QElapsedTimer clock;
        clock.start();
        click(s, "loginButton");
        // The login request is waited for with the shared kWaitMs bound instead of QTRY's default.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "auth/login"), 1, testing::kWaitMs);
        // Only after waiting for the token in vain.
        QVERIFY(clock.elapsed() >= ui::clock::scaled(platform::kDeviceTokenTimeoutMs) * 9 / 10);
        // The device_token field is present but empty. The hasFormField check on the next line
        // tells an empty value apart from a missing field.
        QCOMPARE(f.backend().last("POST", "auth/login").formValue("device_token"), QString());
        QVERIFY(f.backend().last("POST", "auth/login").hasFormField("device_token"));
        // The sign-in ends before the fixture goes, or its navigation would
        // outlive the test and the process.
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
    }

    // The window closed while a sign-in waits for the device token: the
    // sign-in still goes out, once, and the app ends only after its reply;
    // nothing else starts then.
    void closeDuringTheDeviceTokenWait_data()
    {
        // Three ways to sign in times accepted or refused gives six rows. The button and path
        // columns pick which control is clicked and which endpoint is expected.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        const struct {
            const char *name, *button, *path;
        } ways[] = {{"password", "loginButton", "auth/login"},
                    {"Google", "googleButton", "auth/google"},
                    {"Discord", "discordButton", "auth/discord"}};
        for (const auto &way : ways) {
            // addRow formats the way's name into the row title. The button and path strings are
            // converted to QString when streamed into the columns.
            QTest::addRow("%s, signed in: the token is stored before the end", way.name)
                << way.button << way.path << true;
            QTest::addRow("%s, refused", way.name) << way.button << way.path << false;
        }
    }
    void closeDuringTheDeviceTokenWait()
    {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        Fixture f;
        const auto silent = silenceDeviceToken(f.core);
        scriptAccount(f.backend());
        // afterGate("held") holds the chosen reply until openGate("held"). That lets the test
        // check that the app has not ended while the reply is outstanding.
        FakeReply reply = accepted ? FakeReply::success({{"access_token", "new-token"}})
                                   : FakeReply::error(QStringLiteral("Konto gesperrt"), 401);
        f.backend().on("POST", path, reply.afterGate("held"));
        LoginScreen *s = openLogin();
        // Only the password way needs the two fields filled. The provider ways get their
        // credentials from the fake plugins.
        if (button == QLatin1String("loginButton")) {
            type(s, "identifierField", QStringLiteral("eva"));
            type(s, "passwordField", QStringLiteral("pw"));
        }
        // A provider's step (Google's chooser, the browser) ends first; the
        // token's wait after it runs at its real length, so the close comes in it.
        if (button != QLatin1String("loginButton"))
            ui::clock::setScale(1.0);
        // qPrintable's buffer lives until the end of the full expression, which is long enough for
        // the click helper's argument.
        click(s, qPrintable(button));
        // For the providers, the test waits until their step is done (Google's signIn call, or
        // Discord's authenticate with no web session left pending). The close then falls into the
        // device token wait rather than into the provider step.
        if (button == QLatin1String("googleButton"))
            QTRY_COMPARE(f.core.plugins.googleSignIn->signInCalls, 1);
        if (button == QLatin1String("discordButton"))
            QTRY_VERIFY(f.core.plugins.webAuthSession->calls.contains("authenticate") && !platform::isWebSessionPending());
        // The store's write count is taken before the close. The later comparison then shows that
        // a write happened between the close and the app's end.
        const int storedBefore = f.core.plugins.keyValueStore->writes;
        // The returned ExitSeen records whether the app's end has been answered and how many store
        // writes there were by then.
        const std::shared_ptr<ExitSeen> exit = closeWindow(f.core);
        QCOMPARE(f.backend().count(), 0); // still waiting for the token

        // Once the token wait runs out, the sign-in request goes out exactly once, even though the
        // window is already closed.
        QTRY_COMPARE(f.backend().count("POST", path), 1);
        QTest::qWait(100); // nothing happens: the end waits for the reply
        QVERIFY(!exit->answered);
        f.backend().openGate("held");
        QTRY_VERIFY(exit->answered);
        // A single request in total: an accepted sign-in during a close does not go on to read the
        // profile or products.
        QCOMPARE(f.allRequests(), QStringList{"POST " + path}); // no read once closing
        if (accepted) {
            // The new token ends up in the core's accessToken, and the write count at exit is
            // higher than before the close.
            QCOMPARE(f.tavrel()->accessToken.value(), QStringLiteral("new-token"));
            QVERIFY(exit->storeWrites > storedBefore);
        }
    }

    // platform::deviceToken, run on its own with the token silenced, ends after its time-out with
    // an empty result.
    void deviceTokenWaitsAtMostFiveSeconds()
    {
        Fixture f;
        const auto silent = silenceDeviceToken(f.core);
        QElapsedTimer timer;
        timer.start();
        // runTask runs the coroutine to completion. The outer optional holding a value means the
        // task finished, and the inner optional being empty means no token came.
        const auto token = testing::runTask(platform::deviceToken());
        QVERIFY(token.has_value());
        QCOMPARE(*token, std::optional<QString>());
        // 5 s at the test clock's scale of 0.01.
        QVERIFY2(timer.elapsed() >= 45 && timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    void secondFactorCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The rows cover an empty code, five characters (too short), six characters (sent), and
        // "ab c 12", seven characters with letters and a blank that pass because only the length
        // is checked.
        QTest::newRow("empty") << "" << "Bitte gebe einen 2FA Code ein";
        QTest::newRow("five characters") << "12345" << "Dein 2FA Code muss mindestens 6 Zeichen lang sein";
        QTest::newRow("six characters are sent") << "123456" << "";
        QTest::newRow("letters and blanks as typed") << "ab c 12" << "";
    }
    void secondFactorCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        Fixture f;
        f.tavrel()->email = QStringLiteral("eva");
        f.tavrel()->twofactorEnabled = QStringLiteral("yes");
        // Two replies are scripted for the same endpoint. The first is held behind gate "first",
        // and the second answers at once with the same error.
        f.backend().on("POST", "auth/2fa-verify",
                       FakeReply::error(QStringLiteral("Code abgelaufen"), 422).afterGate(QStringLiteral("first")));
        f.backend().on("POST", "auth/2fa-verify", FakeReply::error(QStringLiteral("Code abgelaufen"), 422));
        auto *otp = new OTPScreen;
        ui::Navigator::instance().replaceAll(otp);
        type(otp, "codeField", code);
        // The code field masks its input like a password.
        QCOMPARE(edit(otp, "codeField")->echoMode(), QLineEdit::Password);
        QTest::keyClick(edit(otp, "codeField"), Qt::Key_Return); // submits nothing
        QTest::qWait(30); // nothing is sent
        QCOMPARE(f.backend().count("POST", "auth/2fa-verify"), 0);
        click(otp, "otpButton");
        // Rows with an empty message expect no field error after the click.
        QCOMPARE(fieldError(otp, "codeField"), message);
        auto *button = child<QPushButton>(otp, "otpButton");
        // An invalid code stops here: the field message is shown and no request of any kind is
        // sent.
        if (!message.isEmpty()) {
            QTest::qWait(30); // nothing is sent
            QCOMPARE(f.backend().count(), 0);
            return;
        }
        // The button stays enabled: pressed again while the first code is
        // checked, it sends a second request.
        QTRY_COMPARE(f.backend().count("POST", "auth/2fa-verify"), 1);
        QVERIFY(button->isEnabled());
        // Space on the button sends a second request. Its reply is not gated, so its error alert
        // appears while the first request is still held.
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(topAlert());
        QCOMPARE(f.backend().count("POST", "auth/2fa-verify"), 2);
        f.backend().openGate(QStringLiteral("first"));
        // Opening the gate lets the first reply through, and its alert joins the second: two open
        // dialogs.
        QTRY_COMPARE(ui::openDialogs().size(), 2);
        const auto req = f.backend().last("POST", "auth/2fa-verify");
        // The verify request sends the code exactly as typed, blanks included, and the stored
        // email, in that field order.
        QCOMPARE(req.formNames(), (QStringList{"code", "email"}));
        QCOMPARE(req.formValue("code"), code);
        QCOMPARE(req.formValue("email"), QStringLiteral("eva"));
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Fehler"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("Code abgelaufen"));
        QCOMPARE(edit(otp, "codeField")->text(), code); // keeps its text
        // Once answered, the code can be sent again; the field has the focus back.
        ui::closeOpenDialogs();
        QTRY_VERIFY(edit(otp, "codeField")->hasFocus());
        click(otp, "otpButton");
        QTRY_COMPARE(f.backend().count("POST", "auth/2fa-verify"), 3);
    }

    // The full path: a password sign-in asks for a second factor, the code is confirmed, and the
    // app reaches the main screen with the token from the 2FA reply.
    void passwordThenSecondFactorReachesTheMainScreen()
    {
        Fixture f;
        ui::clock::setScale(1.0); // the welcome toast stays its 2 s
        scriptAccount(f.backend());
        f.backend().on("GET", "affiliate", FakeReply::success({{"link", "x"}}));
        f.backend().on("POST", "auth/login", FakeReply::success({{"requires_2fa", true}}));
        f.backend().on("POST", "auth/2fa-verify", FakeReply::success({{"access_token", "2fa-token"}}));
        LoginScreen *s = openLogin();
        type(s, "identifierField", QStringLiteral("eva@example.org"));
        type(s, "passwordField", QStringLiteral("pw"));
        click(s, "loginButton");
        QTRY_COMPARE(currentName(), QStringLiteral("otpScreen"));
        type(current(), "codeField", QStringLiteral("654321"));
        click(current(), "otpButton");
        // After the second factor the app goes to the start screen first, with the welcome toast.
        // The start screen then moves on by itself.
        QTRY_COMPARE(currentName(), QStringLiteral("startScreen"));
        QCOMPARE(topToastText(), QStringLiteral("Login erfolgreich. Willkommen!"));
        // The identifier typed on the login screen is reused as the email of the 2FA request.
        QCOMPARE(f.backend().last("POST", "auth/2fa-verify").formValue("email"), QStringLiteral("eva@example.org"));
        // The new start screen finds the confirmed session and replaces the stack.
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        // Depth 1 confirms that the start screen replaced the whole stack, so the login and code
        // screens are gone.
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QCOMPARE(f.tavrel()->accessToken.value(), QStringLiteral("2fa-token"));
    }

    void pkceVerifierFormat()
    {
        // 43 characters from the URL-safe base64 alphabet with no padding. A SHA-256 digest is 32
        // bytes, and ceil(32 * 4 / 3) = 43, so the challenge fits the same pattern.
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        QSet<QString> seen;
        // Two hundred draws must all differ. A generator that repeats a value within 200 calls
        // makes the set smaller and fails the test.
        for (int i = 0; i < 200; ++i) {
            const QString v = LoginScreen::_generatePkceVerifier();
            QVERIFY2(alphabet.match(v).hasMatch(), qPrintable(v));
            seen.insert(v);
            const QString c = LoginScreen::pkceChallenge(v);
            QVERIFY2(alphabet.match(c).hasMatch(), qPrintable(c));
        }
        QCOMPARE(seen.size(), 200);
        // RFC 7636, appendix B.
        QCOMPARE(LoginScreen::pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    // Discord sign-in end to end: the authorization address passed to the web session, the code
    // exchange sent to the backend, and the landing on the main screen.
    void discordAuthorisationAddressAndSignIn()
    {
        Fixture f;
        ui::clock::setScale(1.0); // the device token's time-out must not race its answer
        scriptAccount(f.backend());
        f.backend().on("POST", "auth/discord", FakeReply::success({{"access_token", "discord-token"}}));
        LoginScreen *s = openLogin();
        click(s, "discordButton");
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));

        // These are the arguments the screen handed to the web authentication plugin: callback
        // scheme, a 300 s time-out, and a non-ephemeral session.
        const QVariantMap args = f.core.plugins.webAuthSession->lastArguments;
        QCOMPARE(args.value("callbackUrlScheme").toString(), QStringLiteral("tavrel"));
        QCOMPARE(args.value("timeoutSeconds").toInt(), 300);
        QCOMPARE(args.value("preferEphemeral").toBool(), false);
        const QString address = args.value("url").toString();
        const QUrl url(address);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("discord.com"));
        QCOMPARE(url.path(), QStringLiteral("/api/oauth2/authorize"));
        const auto query = queryOf(url);
        QStringList names;
        for (const auto &[n, v] : query)
            names << n;
        QCOMPARE(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                     "code_challenge_method"}));
        QCOMPARE(query[1].second, QStringLiteral("tavrel://discord-callback"));
        QCOMPARE(query[2].second, QStringLiteral("code"));
        QCOMPARE(query[3].second, QStringLiteral("identify email"));
        QCOMPARE(query[5].second, QStringLiteral("S256"));
        // The raw address is checked too. The redirect's "://" must be percent-encoded and the
        // scope's blank written as "+". The trailing "&" shows neither parameter is last.
        QVERIFY(address.contains(QStringLiteral("redirect_uri=tavrel%3A%2F%2Fdiscord-callback&")));
        QVERIFY(address.contains(QStringLiteral("scope=identify+email&")));

        const auto req = f.backend().last("POST", "auth/discord");
        QCOMPARE(req.formValue("code"), QStringLiteral("fake-code"));
        QCOMPARE(req.formValue("redirect_uri"), QStringLiteral("tavrel://discord-callback"));
        const QString verifier = req.formValue("code_verifier");
        QCOMPARE(verifier.size(), 43);
        // The test recomputes the challenge from the verifier sent to the backend (SHA-256 of its
        // UTF-8 bytes, URL-safe base64 without padding). Matching the address's code_challenge
        // ties both halves to one verifier.
        const QString challenge = QString::fromLatin1(
            QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QCOMPARE(query[4].second, challenge);
        QCOMPARE(req.formValue("device_token"), QStringLiteral("fake-device-token"));
        // A provider sign-in reaches the main screen without the welcome toast, and the login
        // screen stays beneath it at depth 2.
        QCOMPARE(topToastText(), QString()); // no toast after a provider sign-in
        QCOMPARE(ui::Navigator::instance().depth(), 2);
    }

    // Four redirects with no usable code. Only the one with a different scheme is expected to pass
    // silently, with no alert.
    void discordRedirectWithoutCode_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("message");
        QTest::newRow("error instead of code") << "tavrel://discord-callback?error=access_denied" << true;
        QTest::newRow("empty code") << "tavrel://discord-callback?code=" << true;
        QTest::newRow("another address of the scheme") << "tavrel://topup?code=x" << true;
        QTest::newRow("another scheme") << "https://evil.example/?code=x" << false;
    }
    void discordRedirectWithoutCode()
    {
        QFETCH(QString, redirect);
        QFETCH(bool, message);
        Fixture f;
        // The fake browser step returns this address as its redirect.
        f.core.plugins.webAuthSession->redirect = redirect;
        LoginScreen *s = openLogin();
        click(s, "discordButton");
        if (message) {
            QTRY_VERIFY(topAlert());
            QCOMPARE(alertTitle(topAlert()), QStringLiteral("Fehler"));
            QCOMPARE(alertText(topAlert()), QStringLiteral("Discord-Anmeldung fehlgeschlagen."));
        } else {
            // The browser answered and the screen took it, showing nothing.
            QTRY_VERIFY_WITH_TIMEOUT(
                f.core.plugins.webAuthSession->calls.contains("authenticate") && !platform::isWebSessionPending(),
                testing::kWaitMs);
            QTest::qWait(50); // and nothing shows
            QVERIFY(!topAlert());
        }
        // No row sends a code exchange. The provider busy state and its banner are cleared in
        // every row.
        QCOMPARE(f.backend().count("POST", "auth/discord"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isProviderBusy(), testing::kWaitMs);
        QVERIFY(child<QWidget>(s, "providerBanner")->isHidden());
    }

    void discordCodeIsParsedNotInterpreted_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << "tavrel://discord-callback?code=abc" << "abc";
        // Percent escapes are decoded and the result is compared as plain text. The code is found
        // among other parameters, and an upper-case scheme and host are accepted.
        QTest::newRow("shell characters stay text") << "tavrel://discord-callback?code=a%3Bb%20%24(x)%60id%60" << "a;b $(x)`id`";
        QTest::newRow("other parameters around it") << "tavrel://discord-callback?state=s&code=c1&x=y" << "c1";
        QTest::newRow("upper-case scheme and host") << "TAVREL://Discord-Callback?code=c2" << "c2";
        // A host with a suffix after "discord-callback" is not the callback address, so it yields
        // no code.
        QTest::newRow("path-style lookalike") << "tavrel://discord-callback.evil?code=c3" << "";
        QTest::newRow("no code") << "tavrel://discord-callback?error=access_denied" << "";
    }
    void discordCodeIsParsedNotInterpreted()
    {
        QFETCH(QString, redirect);
        QFETCH(QString, code);
        const auto parsed = LoginScreen::discordCodeFrom(QUrl(redirect));
        QCOMPARE(parsed.value_or(QString()), code);
        // An empty expected code stands for "no value". A row can therefore expect either a
        // non-empty code or none, but not an empty one.
        QCOMPARE(parsed.has_value(), !code.isEmpty());
    }

    void discordCallbackOnlyWhilePendingAndOnce()
    {
        Fixture f;
        scriptAccount(f.backend());
        f.backend().on("POST", "auth/discord", FakeReply::success({{"access_token", "discord-token"}}));
        auto &web = *f.core.plugins.webAuthSession;
        // Hang mode keeps the web session pending until complete() is called, so the test decides
        // when the browser answers.
        web.mode = fakes::FakeWebAuthSession::Mode::Hang;

        LoginScreen *s = openLogin();
        // A callback link while nothing is pending leads nowhere.
        f.core.plugins.deepLinks->push(QStringLiteral("tavrel://discord-callback?code=stray"));
        QTest::qWait(30); // nothing is sent
        QCOMPARE(f.backend().count("POST", "auth/discord"), 0);

        click(s, "discordButton");
        QTRY_VERIFY(web.isPending());
        QVERIFY(!s->isProviderBusy()); // no banner while the browser is open
        // A deep link that arrives during the pending session is ignored. The code must come from
        // the browser session's own answer.
        f.core.plugins.deepLinks->push(QStringLiteral("tavrel://discord-callback?code=other"));
        QTest::qWait(30); // only the browser's answer counts
        QCOMPARE(f.backend().count("POST", "auth/discord"), 0);

        // The first completion is used, with "%20" decoded to a blank in the code sent.
        web.complete(QStringLiteral("tavrel://discord-callback?code=real%20code"));
        QTRY_COMPARE(f.backend().count("POST", "auth/discord"), 1);
        QCOMPARE(f.backend().last("POST", "auth/discord").formValue("code"), QStringLiteral("real code"));
        // A second completion after the first is ignored: the exchange count stays at one.
        web.complete(QStringLiteral("tavrel://discord-callback?code=again"));
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        QTest::qWait(30); // the second answer sends nothing
        QCOMPARE(f.backend().count("POST", "auth/discord"), 1);
    }

    void aStaleSessionAnswerIsDropped()
    {
        Fixture f;
        QList<engine::ReplyFn> replies;
        // Every authenticate call keeps its reply function in the list, so the test answers each
        // session by hand. Other methods on the channel are answered with success at once.
        f.core.messenger.setMethodHandler(engine::channels::WebAuthSession,
                                          [&replies](const engine::MethodCall &call, engine::ReplyFn reply) {
                                              if (call.method == QLatin1String("authenticate"))
                                                  replies << std::move(reply);
                                              else
                                                  reply(engine::MethodResult::success(true));
                                          });
        std::optional<platform::WebAuthResult> first, second;
        bool firstDone = false, secondDone = false;
        // The coroutine lambda captures nothing and writes through pointers. a and b live in this
        // test's frame and outlast both tasks.
        auto run = [](platform::WebAuthResult *out, bool *done) -> QCoro::Task<void> {
            *out = co_await platform::authenticateWebSession(QUrl(QStringLiteral("https://discord.com/x")),
                                                             QStringLiteral("tavrel"));
            *done = true;
        };
        platform::WebAuthResult a, b;
        auto t1 = run(&a, &firstDone);
        QTRY_COMPARE(replies.size(), 1);
        auto t2 = run(&b, &secondDone);
        QTRY_COMPARE(replies.size(), 2);
        // Starting a second session while the first is pending ends the first with the error code
        // "CANCELED".
        QTRY_VERIFY(firstDone);
        QCOMPARE(a.errorCode, QStringLiteral("CANCELED"));
        // The older call's late success changes nothing; the newer one takes its own.
        replies[0](engine::MethodResult::success(QStringLiteral("tavrel://discord-callback?code=old")));
        QTest::qWait(20); // it must not end the newer call
        QVERIFY(!secondDone);
        // The newer call ends with its own answer, and afterwards no web session is left pending.
        replies[1](engine::MethodResult::success(QStringLiteral("tavrel://discord-callback?code=new")));
        QTRY_VERIFY(secondDone);
        QVERIFY(b.ok);
        QCOMPARE(LoginScreen::discordCodeFrom(b.redirect), std::optional<QString>(QStringLiteral("new")));
        QVERIFY(!platform::isWebSessionPending());
        Q_UNUSED(first);
        Q_UNUSED(second);
    }

    void providerConflict_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server text") << "Konto existiert mit Passwort" << "Konto existiert mit Passwort";
        QTest::newRow("no text: the fixed warning")
            << "" << "Für diese E-Mail existiert bereits ein Konto mit Passwort. Bitte melde dich mit deinem "
                     "Passwort an und verknüpfe dein Konto danach unter Profil.";
    }
    void providerConflict()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        Fixture f;
        // An empty message row scripts a 409 JSON body with no message, which selects the fixed
        // warning. The other row sends the server's text with the same 409.
        if (message.isEmpty())
            f.backend().on("POST", "auth/google", FakeReply::json({{"state", "error"}}, 409));
        else
            f.backend().on("POST", "auth/google", FakeReply::error(message, 409));
        LoginScreen *s = openLogin();
        click(s, "googleButton");
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Konto bereits vorhanden"));
        QCOMPARE(alertText(topAlert()), shown);
        QCOMPARE(alertTone(topAlert()), QStringLiteral("warning"));
        // After a conflict the identifier field is filled with the account's email, so the user
        // can go on with the password.
        QCOMPARE(edit(s, "identifierField")->text(), QStringLiteral("kunde@example.org"));
        const auto req = f.backend().last("POST", "auth/google");
        QCOMPARE(req.formValue("id_token"), QStringLiteral("fake-id-token"));
        // Google sign-in is set up with an empty scope list.
        QCOMPARE(f.core.plugins.googleSignIn->initArguments.value("scopes").toStringList(), QStringList());
        QVERIFY(!s->isProviderBusy());
        QCOMPARE(currentName(), QStringLiteral("loginScreen"));
        f.shoot(QStringLiteral("login-conflict"));
    }

    void providerRefusedOtherwise()
    {
        Fixture f;
        // An HTML reply selects the generic alert. Unlike the 409 conflict, it leaves the
        // identifier field empty.
        f.backend().on("POST", "auth/google", FakeReply::html());
        LoginScreen *s = openLogin();
        click(s, "googleButton");
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Fehler"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("Anmeldung fehlgeschlagen."));
        QCOMPARE(edit(s, "identifierField")->text(), QString());
    }

    void googleChooserCancelledOrFailingShowsNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("cancelled") << int(fakes::FakeGoogleSignIn::Mode::Cancel);
        QTest::newRow("failed") << int(fakes::FakeGoogleSignIn::Mode::Error);
    }
    void googleChooserCancelledOrFailingShowsNothing()
    {
        QFETCH(int, mode);
        Fixture f;
        f.core.plugins.googleSignIn->mode = fakes::FakeGoogleSignIn::Mode(mode);
        LoginScreen *s = openLogin();
        click(s, "googleButton");
        QTRY_COMPARE(f.core.plugins.googleSignIn->signInCalls, 1);
        // A cancelled or failed account chooser clears the busy state with no alert and no
        // request.
        QTRY_VERIFY_WITH_TIMEOUT(!s->isProviderBusy(), testing::kWaitMs);
        QTest::qWait(30); // nothing shows, nothing is sent
        QVERIFY(!topAlert());
        QCOMPARE(f.backend().count(), 0);
    }

    void googleAccountWithoutToken()
    {
        Fixture f;
        // Without an idToken in the Google account, the screen stops with an alert before
        // contacting the backend.
        f.core.plugins.googleSignIn->account.remove(QStringLiteral("idToken"));
        LoginScreen *s = openLogin();
        click(s, "googleButton");
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertText(topAlert()), QStringLiteral("Google-Anmeldung fehlgeschlagen."));
        QCOMPARE(f.backend().count(), 0);
        QVERIFY(!s->isProviderBusy());
    }

    void providerBannerWhileSigningIn()
    {
        Fixture f;
        scriptAccount(f.backend());
        // The 300 ms delay keeps the exchange pending long enough to see the banner and the
        // disabled provider buttons.
        f.backend().on("POST", "auth/google", FakeReply::success({{"access_token", "g"}}).withDelay(300));
        LoginScreen *s = openLogin();
        click(s, "googleButton");
        QTRY_VERIFY(s->isProviderBusy());
        QVERIFY(!child<QWidget>(s, "providerBanner")->isHidden());
        QCOMPARE(child<QLabel>(s, "providerBannerText")->text(), QStringLiteral("Anmeldung läuft …"));
        QVERIFY(!child<QPushButton>(s, "googleButton")->isEnabled());
        QVERIFY(!child<QPushButton>(s, "discordButton")->isEnabled());
        // The password button stays enabled because provider busy and login busy are separate
        // flags.
        QVERIFY(child<QPushButton>(s, "loginButton")->isEnabled()); // independent flags
        f.shoot(QStringLiteral("login-provider-busy"));
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        QVERIFY(!s->isProviderBusy());
    }

    void providerNeedsRegistrationThenConfirms()
    {
        Fixture f;
        ui::clock::setScale(1.0); // the device token's time-out must not race its answer
        scriptAccount(f.backend());
        // The first Google reply asks for registration with suggested names. The second, sent
        // after confirmation, grants the token.
        f.backend().on("POST", "auth/google",
                       FakeReply::success({{"needs_registration", true},
                                           {"suggested_firstname", "Kai"},
                                           {"suggested_lastname", "Muster"}}));
        f.backend().on("POST", "auth/google", FakeReply::success({{"access_token", "new"}}));
        LoginScreen *s = openLogin();
        click(s, "googleButton");
        QTRY_COMPARE(currentName(), QStringLiteral("registrationConfirmScreen"));
        QVERIFY(!s->isProviderBusy());
        QWidget *c = current();
        QCOMPARE(edit(c, "confirmFirstname")->text(), QStringLiteral("Kai"));
        QCOMPARE(edit(c, "confirmLastname")->text(), QStringLiteral("Muster"));
        QCOMPARE(edit(c, "confirmEmail")->text(), QStringLiteral("kunde@example.org"));
        // The confirm screen fills the email from the provider account and disables it, while both
        // name fields stay editable.
        QVERIFY(!edit(c, "confirmEmail")->isEnabled());
        f.shoot(QStringLiteral("registration-confirm"));

        // Terms first.
        click(c, "confirmButton");
        // Confirming without accepting the terms shows an alert and sends nothing: the Google
        // request count stays at one.
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertTitle(topAlert()), QStringLiteral("Bitte bestätigen"));
        QCOMPARE(alertText(topAlert()), QStringLiteral("Bitte akzeptiere die Nutzungsbedingungen, um fortzufahren."));
        topAlert()->close();
        QCOMPARE(f.backend().count("POST", "auth/google"), 1);

        // The blanks around the first name are trimmed before sending, as the request's "Kai"
        // shows.
        type(c, "confirmFirstname", QStringLiteral("  Kai  "));
        child<QCheckBox>(c, "termsCheckbox")->click();
        click(c, "confirmButton");
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        // A confirmed registration replaces the whole stack with the main screen, giving depth 1.
        QCOMPARE(ui::Navigator::instance().depth(), 1); // replaced the stack
        const auto req = f.backend().last("POST", "auth/google");
        QCOMPARE(req.formValue("id_token"), QStringLiteral("fake-id-token"));
        QCOMPARE(req.formValue("confirm_registration"), QStringLiteral("1"));
        QCOMPARE(req.formValue("terms_accepted"), QStringLiteral("1"));
        QCOMPARE(req.formValue("firstname"), QStringLiteral("Kai"));
        QCOMPARE(req.formValue("lastname"), QStringLiteral("Muster"));
        QCOMPARE(req.formValue("device_token"), QStringLiteral("fake-device-token"));
    }

    // Leaving the confirm screen with its back button returns to the login screen with the
    // provider banner hidden. The email is empty because the Discord reply carries none.
    void confirmationBackLeavesTheLoginScreenWithoutBanner()
    {
        Fixture f;
        f.backend().on("POST", "auth/discord", FakeReply::success({{"needs_registration", true}}));
        LoginScreen *s = openLogin();
        click(s, "discordButton");
        QTRY_COMPARE(currentName(), QStringLiteral("registrationConfirmScreen"));
        QCOMPARE(edit(current(), "confirmEmail")->text(), QString());
        QTest::mouseClick(child<QToolButton>(current(), "backButton"), Qt::LeftButton);
        QTRY_COMPARE(currentName(), QStringLiteral("loginScreen"));
        QVERIFY(child<QWidget>(s, "providerBanner")->isHidden());
    }

    void providerConfirmationRefused()
    {
        Fixture f;
        f.backend().on("POST", "auth/discord", FakeReply::success({{"needs_registration", true}}));
        // The second Discord reply is HTML, so the confirmation fails with the registration alert.
        f.backend().on("POST", "auth/discord", FakeReply::html());
        LoginScreen *s = openLogin();
        click(s, "discordButton");
        QTRY_COMPARE(currentName(), QStringLiteral("registrationConfirmScreen"));
        QWidget *c = current();
        child<QCheckBox>(c, "termsCheckbox")->click();
        click(c, "confirmButton");
        QTRY_VERIFY(topAlert());
        QCOMPARE(alertText(topAlert()), QStringLiteral("Registrierung fehlgeschlagen."));
        QCOMPARE(currentName(), QStringLiteral("registrationConfirmScreen"));
        // After the refusal the confirm button is enabled again. The retry carried the same code
        // with the confirmation flag.
        QVERIFY(child<QPushButton>(c, "confirmButton")->isEnabled());
        const auto req = f.backend().last("POST", "auth/discord");
        QCOMPARE(req.formValue("code"), QStringLiteral("fake-code"));
        QCOMPARE(req.formValue("confirm_registration"), QStringLiteral("1"));
    }
};

// QTEST_MAIN provides main(), which creates the application object and runs every private slot as
// a test, with each _data slot feeding its rows to the test of the same name.
QTEST_MAIN(TestLoginScreen)
#include "test_login_screen.moc"
