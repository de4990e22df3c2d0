// From the start screen to the main screen, no way back, and the login-name
// prompt.

#include "support/wait_bound.h"
#include "signin_fixture.h"

#include "screens/main/login_screen.h"
#include "screens/main/login_username_prompt_screen.h"
#include "screens/splash_screen.h"

#include <QMouseEvent>

using testing::FakeReply;
using namespace signin;

class TestSignInFlow : public QObject {
    Q_OBJECT
private slots:
    // Starts from the splash screen, which moves on to the login screen by itself. Sign-in is then
    // done with the keyboard alone, ending on the main screen with the token, the e-mail and a
    // welcome toast.
    void fromTheStartScreenToTheMainScreen()
    {
        Fixture f;
        ui::clock::setScale(1.0); // the welcome toast stays its 2 s
        f.backend().on("POST", "auth/login", FakeReply::success({{"access_token", "fresh-token"}}));
        f.backend().on("GET", "auth/check", FakeReply::success());
        f.backend().on("GET", "profile", FakeReply::success({{"firstname", "Eva"}}));
        f.backend().on("GET", "products", FakeReply::success(nlohmann::ordered_json::array()));

        ui::Navigator::instance().replaceAll(new SplashScreen);
        QTRY_COMPARE(currentName(), QStringLiteral("loginScreen"));
        QWidget *login = current();
        f.shoot(QStringLiteral("login"));

        // Keyboard only: type, Enter to the password, Tab past the eye to the
        // button, Space.
        edit(login, "identifierField")->setFocus();
        QTest::keyClicks(edit(login, "identifierField"), QStringLiteral("eva@example.org"));
        QTest::keyClick(edit(login, "identifierField"), Qt::Key_Return);
        // Return in the identifier field moves focus to the password field instead of submitting.
        QVERIFY(edit(login, "passwordField")->hasFocus());
        QTest::keyClicks(edit(login, "passwordField"), QStringLiteral("geheim"));
        QTest::keyClick(edit(login, "passwordField"), Qt::Key_Tab);
        // The tab order runs from the password field to the eye button and then to the login
        // button, so two Tabs are needed to reach it.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("eyeButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(child<QPushButton>(login, "loginButton")->hasFocus());
        QTest::keyClick(child<QPushButton>(login, "loginButton"), Qt::Key_Space);

        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        // The stored e-mail is the identifier exactly as typed.
        QCOMPARE(f.tavrel()->accessToken.value(), QStringLiteral("fresh-token"));
        QCOMPARE(f.tavrel()->email.value(), QStringLiteral("eva@example.org"));
        QCOMPARE(topToastText(), QStringLiteral("Login erfolgreich. Willkommen!"));
        // The first recorded request is a HEAD with an empty path, sent before login. After it
        // come login, profile and products in that order.
        QCOMPARE(head(f.requestsWithoutChecks(), 4), (QStringList{"HEAD ", "POST auth/login", "GET profile", "GET products"}));
    }

    // The keys and modifiers are stored as ints and turned back into Qt::Key and KeyboardModifiers
    // at the point of use.
    void noWayBackFromTheMainScreen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
        QTest::newRow("Back key") << int(Qt::Key_Back) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier);
    }
    // After a sign-in, each back-like input is sent to the focused widget, to the main screen and
    // to the window, followed by a mouse back-button press and release. The main screen must stay
    // current, with the login screen hidden.
    void noWayBackFromTheMainScreen()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Fixture f;
        f.backend().acceptSession();
        f.backend().on("POST", "auth/login", FakeReply::success({{"access_token", "t"}}));
        auto *login = new LoginScreen;
        ui::Navigator::instance().replaceAll(login);
        type(login, "identifierField", QStringLiteral("eva"));
        type(login, "passwordField", QStringLiteral("pw"));
        click(login, "loginButton");
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        QWidget *main = current();

        // Focus may be on no widget after navigation; in that case the main screen receives the
        // key.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : main;
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(main, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(f.window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The mouse's back button as well.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), main->mapToGlobal(QPointF(10, 10)),
                          Qt::BackButton, Qt::BackButton, Qt::NoModifier);
        QApplication::sendEvent(main, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), main->mapToGlobal(QPointF(10, 10)),
                            Qt::BackButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(main, &release);
        QTest::qWait(30); // none of them goes back
        QCOMPARE(current(), main);
        QVERIFY(login->isHidden());
    }

    // The prompt's rule differs from the registration rule. An empty name gets its own message,
    // since the prompt wants a name or a skip. " eva " is 5 characters, within length, but is
    // refused by the pattern rule because blanks are not trimmed here.
    void loginNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString length = QStringLiteral("Benutzername muss 3-32 Zeichen lang sein");
        const QString pattern = QStringLiteral("Nur Buchstaben, Zahlen, _ . - erlaubt");
        QTest::newRow("empty") << "" << "Bitte gib einen Benutzernamen ein oder überspringe";
        QTest::newRow("2") << "ab" << length;
        QTest::newRow("3") << "abc" << "";
        QTest::newRow("32") << QString(32, 'x') << "";
        QTest::newRow("33") << QString(33, 'x') << length;
        QTest::newRow("point") << "eva.m" << "";
        QTest::newRow("underscore, hyphen") << "Eva_M-1" << "";
        QTest::newRow("blank inside") << "eva m" << pattern;
        QTest::newRow("umlaut") << "jörg" << pattern;
        QTest::newRow("surrounding blanks") << " eva " << pattern;
    }
    void loginNameRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Calls the static check directly; an empty result means the name is accepted.
        QCOMPARE(LoginUsernamePromptScreen::validateName(name), message);
    }

    void promptSaves_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("saved: dismissed and closed") << true;
        QTest::newRow("refused: the alert, the prompt stays") << false;
    }
    // A plain label named mainScreen stands under the prompt, so currentName reads mainScreen once
    // the prompt is gone. Return in the field sends nothing; only saveButton posts the name.
    void promptSaves()
    {
        QFETCH(bool, accepted);
        Fixture f;
        f.core.signIn();
        f.tavrel()->loginUsernamePromptDismissed = false;
        f.backend().on("POST", "profile",
                       accepted ? FakeReply::success() : FakeReply::error(QStringLiteral("Name vergeben"), 422));
        auto *below = new QLabel;
        below->setObjectName(QStringLiteral("mainScreen"));
        ui::Navigator::instance().replaceAll(below);
        auto *prompt = new LoginUsernamePromptScreen;
        ui::Navigator::instance().pushScreen(prompt);
        // QTRY waits because the prompt takes focus only after it has been pushed and shown.
        QTRY_VERIFY(edit(prompt, "usernameField")->hasFocus());
        QTest::keyClicks(edit(prompt, "usernameField"), QStringLiteral("eva.m"));
        QTest::keyClick(edit(prompt, "usernameField"), Qt::Key_Return); // submits nothing
        QTest::qWait(30); // nothing is sent
        QCOMPARE(f.backend().count("POST", "profile"), 0);
        f.shoot(QStringLiteral("login-name-prompt"));
        click(prompt, "saveButton");
        QTRY_COMPARE(f.backend().count("POST", "profile"), 1);
        QCOMPARE(f.backend().last("POST", "profile").formValue("login_username"), QStringLiteral("eva.m"));
        if (accepted) {
            QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
            // On acceptance the dismissal flag is set and written into the "tavrel" entry of the
            // key-value store. QTRY is used because the stored text may lag behind the flag.
            QVERIFY(f.tavrel()->loginUsernamePromptDismissed.value());
            QTRY_VERIFY(f.core.plugins.keyValueStore->values.value("tavrel").contains(
                QStringLiteral("\"loginUsernamePromptDismissed\":true")));
        } else {
            QTRY_VERIFY(topAlert());
            QCOMPARE(alertText(topAlert()), QStringLiteral("Name vergeben"));
            QCOMPARE(current(), prompt);
            QVERIFY(!f.tavrel()->loginUsernamePromptDismissed.value());
            // After a refusal the save button is enabled again, so the user can try another name.
            QVERIFY(child<QPushButton>(prompt, "saveButton")->isEnabled());
        }
    }

    void promptSkipAndBackCountAsDismissal_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("skip button") << "skip";
        QTest::newRow("app bar back") << "back";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Alt+Left") << "alt-left";
    }
    // Skip, the app bar back button, Escape and Alt+Left all close the prompt. Each of them sets
    // and stores the dismissal flag without sending any request.
    void promptSkipAndBackCountAsDismissal()
    {
        QFETCH(QString, how);
        Fixture f;
        f.tavrel()->loginUsernamePromptDismissed = false;
        auto *below = new QLabel;
        below->setObjectName(QStringLiteral("mainScreen"));
        ui::Navigator::instance().replaceAll(below);
        auto *prompt = new LoginUsernamePromptScreen;
        ui::Navigator::instance().pushScreen(prompt);
        if (how == QLatin1String("skip"))
            click(prompt, "skipButton");
        else if (how == QLatin1String("back"))
            QTest::mouseClick(child<QToolButton>(prompt, "backButton"), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(prompt, Qt::Key_Escape);
        else
            QTest::keyClick(edit(prompt, "usernameField"), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(currentName(), QStringLiteral("mainScreen"));
        QVERIFY(f.tavrel()->loginUsernamePromptDismissed.value());
        QTRY_VERIFY(f.core.plugins.keyValueStore->values.value("tavrel").contains(
            QStringLiteral("\"loginUsernamePromptDismissed\":true")));
        QCOMPARE(f.backend().count(), 0);
    }

    void promptKeepsTheFormWidthOnWideWindows()
    {
        // A 1280 by 800 window is used, so the form must hold its own width instead of stretching
        // across it.
        Fixture f(1280, 800);
        auto *below = new QLabel;
        below->setObjectName(QStringLiteral("mainScreen"));
        ui::Navigator::instance().replaceAll(below);
        auto *prompt = new LoginUsernamePromptScreen;
        ui::Navigator::instance().pushScreen(prompt);
        QTRY_VERIFY(prompt->isVisible());
        // Processing events lets the layout settle before geometry is read.
        QApplication::processEvents();
        for (const char *name : {"usernameField", "saveButton", "promptIntro"}) {
            auto *w = child<QWidget>(prompt, name);
            QVERIFY2(w, name);
            // The rectangle is mapped into the prompt's coordinates, so its centre can be compared
            // with half the prompt's width. For example, a prompt 1280 wide has its centre at 640,
            // so x from 638 to 642 passes.
            const QRect r(w->mapTo(prompt, QPoint(0, 0)), w->size());
            QVERIFY2(r.width() <= 480 && r.width() >= 400, qPrintable(QStringLiteral("%1: %2").arg(name).arg(r.width())));
            QVERIFY2(qAbs(r.center().x() - prompt->width() / 2) <= 2, name); // centred
        }
        f.shoot(QStringLiteral("login-name-prompt-1280"));
    }
};

// QTEST_MAIN supplies main() and runs every private slot, with the data slots feeding their rows.
QTEST_MAIN(TestSignInFlow)
#include "test_signin_flow.moc"
