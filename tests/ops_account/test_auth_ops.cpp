// Sign-in, second factor, registration, password reset, provider sign-ins and
// sign-out against the fake backend.

#include "support/wait_bound.h"
#include "support/op_table.h"

using namespace optable;
using api::Json;

namespace {

// Tests each account operation of Tavrel against the fake backend, first as a table of OpCase rows
// and then as focused tests for flows the table cannot express. addRows turns the table into data
// rows and verifyAll checks one row at a time. Each focused test builds its own
// testing::CoreFixture, queues replies with backend.on and runs the call through testing::runTask.
// It then inspects the object's fields, the requests the backend recorded and any alerts that
// opened. kDevice holds the device fields appended to the sign-in, registration and provider
// forms; only device_token matches an argument of the calls, while platform and device name are
// passed by no call here.
const Pairs kDevice{{"device_token", "dev-1"}, {"platform", "web"}, {"device_name", "macOS-Gerät"}};

} // namespace

// A QtTest class whose private slots QTEST_MAIN runs in turn. Each slot that has a matching _data
// slot runs once per data row, and cases() is a function-local static, so the table is built once
// and shared by every row.
class TestAuthOps : public QObject {
    Q_OBJECT

    static const std::vector<OpCase> &cases()
    {
        // Each row holds the request the operation must send (method, path, and form or bearer
        // header), the data the fake replies with, the call that triggers it and an optional state
        // check afterwards. guarded and errorField are handed to verifyAll as given. The logout
        // row checks a bearer header built from the token argument instead of a form.
        static const std::vector<OpCase> all = {
            {.name = "login",
                .method = "POST",
                .path = "auth/login",
                .form = Pairs{{"email", "evi"}, {"password", "geheim 1&2"}} + kDevice,
                .guarded = false,
                .data = {{"access_token", "neu-token"}},
                .call = [](Tavrel *t) { return outcomeOf(t->login("evi", "geheim 1&2", "dev-1")); },
                .check =
                    [](Tavrel *t) {
                        // The login reply carries only a token, so the second factor is expected
                        // to be "no". The stored email is whatever came in as the first argument,
                        // here a user name rather than an address.
                        QCOMPARE(t->accessToken.value(), QStringLiteral("neu-token"));
                        QCOMPARE(t->twofactorEnabled.value(), QStringLiteral("no"));
                        QCOMPARE(t->email.value(), QStringLiteral("evi"));
                    },
                .errorField = ErrorField::authError},
            {.name = "twofactorLogin",
                .method = "POST",
                .path = "auth/2fa-verify",
                .form = {{"code", "123456"}, {"email", "eva@example.org"}},
                .guarded = false,
                .data = {{"access_token", "2fa-token"}},
                .call =
                    [](Tavrel *t) {
                        // The verify form takes the address from the email field, not from an
                        // argument, so the call sets that field first; twofactorLogin itself takes
                        // only the code.
                        t->email = QStringLiteral("eva@example.org");
                        return outcomeOf(t->twofactorLogin("123456"));
                    },
                .check =
                    [](Tavrel *t) {
                        // A verify reply with a token both stores the token and marks the second
                        // factor as authenticated.
                        QCOMPARE(t->accessToken.value(), QStringLiteral("2fa-token"));
                        QVERIFY(t->twofactorAuthenticated.value());
                    },
                .errorField = ErrorField::authError},
            {.name = "registerUser",
                .method = "POST",
                .path = "auth/register",
                .form = Pairs{{"firstname", "Eva"}, {"lastname", "Muster"}, {"email", "eva@example.org"},
                            {"password", "pw"}, {"password_confirmation", "pw"}} +
                    kDevice + Pairs{{"terms_accepted", "true"}, {"login_username", "evi"}, {"referral_code", "FREUND"}},
                .guarded = false,
                .data = {{"access_token", "reg-token"}},
                .call =
                    [](Tavrel *t) {
                        // The referral code comes from the referralCode field, not from an
                        // argument, and is sent as referral_code after terms_accepted and
                        // login_username.
                        t->referralCode = QStringLiteral("FREUND");
                        return outcomeOf(
                            t->registerUser("Eva", "Muster", "eva@example.org", "pw", "pw", "dev-1", true, "evi"));
                    },
                .check =
                    [](Tavrel *t) {
                        QCOMPARE(t->accessToken.value(), QStringLiteral("reg-token"));
                        QCOMPARE(t->email.value(), QStringLiteral("eva@example.org"));
                    }},
            {.name = "registerUser minimal",
                .method = "POST",
                .path = "auth/register",
                .form = Pairs{{"firstname", "Eva"}, {"lastname", "Muster"}, {"email", "eva@example.org"},
                            {"password", "pw"}, {"password_confirmation", "pw2"}} +
                    kDevice + Pairs{{"terms_accepted", "false"}},
                .guarded = false,
                .data = {{"access_token", "reg-token"}},
                .call =
                    [](Tavrel *t) {
                        // With no user name and no referral code set, login_username and
                        // referral_code are left out entirely. A false terms flag goes out as the
                        // text "false", and the mismatched confirmation "pw2" is sent as given, so
                        // no local comparison of the two passwords is expected.
                        return outcomeOf(
                            t->registerUser("Eva", "Muster", "eva@example.org", "pw", "pw2", "dev-1", false, ""));
                    }},
            {.name = "resetpassword",
                .method = "POST",
                .path = "auth/password/reset",
                .form = {{"email", "eva@example.org"}},
                .guarded = false,
                .call = [](Tavrel *t) { return outcomeOf(t->resetpassword("eva@example.org")); }},
            {.name = "googleSignIn",
                .method = "POST",
                .path = "auth/google",
                .form = Pairs{{"id_token", "idt"}} + kDevice,
                .guarded = false,
                .data = {{"access_token", "g-token"}},
                .call = [](Tavrel *t) { return outcomeOf(t->googleSignIn("idt", "g@example.org", "dev-1")); },
                .check =
                    [](Tavrel *t) {
                        // The address argument never appears in the form; it is only stored in
                        // email after success, next to the "no" second-factor state.
                        QCOMPARE(t->accessToken.value(), QStringLiteral("g-token"));
                        QCOMPARE(t->email.value(), QStringLiteral("g@example.org"));
                        QCOMPARE(t->twofactorEnabled.value(), QStringLiteral("no"));
                    },
                .errorField = ErrorField::authError},
            {.name = "googleSignIn confirmed",
                .method = "POST",
                .path = "auth/google",
                .form = Pairs{{"id_token", "idt"}} + kDevice +
                    Pairs{{"confirm_registration", "1"}, {"terms_accepted", "1"}, {"firstname", "Eva"},
                        {"lastname", "Muster"}, {"referral_code", "FREUND"}},
                .guarded = false,
                .data = {{"access_token", "g-token"}},
                .call =
                    [](Tavrel *t) {
                        // Confirmation adds confirm_registration and terms_accepted as "1"
                        // (registerUser uses "true"), the two names and the referral code read
                        // from the field.
                        t->referralCode = QStringLiteral("FREUND");
                        return outcomeOf(t->googleSignIn("idt", "g@example.org", "dev-1", true, "Eva", "Muster", true));
                    },
                .errorField = ErrorField::authError},
            {.name = "discordSignIn",
                .method = "POST",
                .path = "auth/discord",
                .form =
                    Pairs{{"code", "c0de"}, {"redirect_uri", "tavrel://discord-callback"}, {"code_verifier", "ver"}} +
                    kDevice,
                .guarded = false,
                .data = {{"access_token", "d-token"}},
                .call = [](Tavrel *t) { return outcomeOf(t->discordSignIn("c0de", "ver", "dev-1")); },
                .check = [](Tavrel *t) { QCOMPARE(t->accessToken.value(), QStringLiteral("d-token")); },
                .errorField = ErrorField::authError},
            {.name = "discordSignIn confirmed",
                .method = "POST",
                .path = "auth/discord",
                .form =
                    Pairs{{"code", "c0de"}, {"redirect_uri", "tavrel://discord-callback"}, {"code_verifier", "ver"}} +
                    kDevice +
                    Pairs{
                        {"confirm_registration", "1"}, {"terms_accepted", "0"}, {"firstname", "Eva"}, {"lastname", ""}},
                .guarded = false,
                .data = {{"access_token", "d-token"}},
                .call =
                    [](Tavrel *t) {
                        // Unaccepted terms go out as "0", and the empty last name is still sent as
                        // an empty field, unlike the empty user name in registration. redirect_uri
                        // is no argument; the expected form fixes its value.
                        return outcomeOf(t->discordSignIn("c0de", "ver", "dev-1", true, "Eva", "", false));
                    },
                .errorField = ErrorField::authError},
            {.name = "logout",
                .method = "POST",
                .path = "auth/logout",
                .bearer = "Bearer other-token",
                .call = [](Tavrel *t) { return outcomeOf(t->logout("other-token")); }}};
        return all;
    }

private slots:
    // addRows adds one data row per case under the column op, which operations fetches.
    void operations_data() { addRows(cases()); }
    void operations()
    {
        QFETCH(OpCase, op);
        // verifyAll checks the single fetched case against the fake backend.
        verifyAll(op);
    }

    // Walks a login that asks for a second factor and then the verification. The old token must
    // survive until a new one arrives, and twofactorLogin must reuse the address that login
    // stored.
    void secondFactorFlow()
    {
        testing::CoreFixture f;
        f.tavrel->accessToken = QStringLiteral("old-token");
        // A requires_2fa reply with no token still makes login yield true, because the first step
        // itself succeeded.
        f.backend.on("POST", "auth/login", FakeReply::success({{"requires_2fa", true}}));
        QVERIFY(testing::runTask(f.tavrel->login("eva@example.org", "pw", "")).value_or(false));
        QCOMPARE(f.tavrel->twofactorEnabled.value(), QStringLiteral("yes"));
        QVERIFY(!f.tavrel->twofactorAuthenticated.value());
        // The earlier token stays in place while the second factor is pending.
        QCOMPARE(f.tavrel->accessToken.value(), QStringLiteral("old-token"));
        QCOMPARE(f.tavrel->email.value(), QStringLiteral("eva@example.org"));
        // Pending: the session check refuses without a request.
        QCOMPARE(testing::runTask(f.tavrel->isLoggedIn()).value_or(std::nullopt), std::optional<bool>(false));

        f.backend.on("POST", "auth/2fa-verify", FakeReply::success({{"access_token", "2fa-token"}}));
        QVERIFY(testing::runTask(f.tavrel->twofactorLogin("654321")).value_or(false));
        // The verify request takes its email from what login stored, because twofactorLogin
        // receives only the code.
        QCOMPARE(f.backend.last("POST", "auth/2fa-verify").formValue("email"), QStringLiteral("eva@example.org"));
        QCOMPARE(f.tavrel->accessToken.value(), QStringLiteral("2fa-token"));
        QCOMPARE(f.tavrel->twofactorEnabled.value(), QStringLiteral("yes"));
        QCOMPARE(testing::runTask(f.tavrel->isLoggedIn()).value_or(std::nullopt), std::optional<bool>(true));
        // No auth/check request was recorded, so after verification isLoggedIn answered true
        // without asking the backend.
        QCOMPARE(f.backend.count("GET", "auth/check"), 0);
        // The credential store is written later than the task finishes, so QTRY_COMPARE polls
        // until the new token lands there.
        QTRY_COMPARE(f.credentials->secret, std::optional<QString>(QStringLiteral("2fa-token")));
    }

    // A rejected code keeps the second factor unauthenticated and exposes the server message
    // through authError.
    void wrongSecondFactorKeepsState()
    {
        testing::CoreFixture f;
        f.tavrel->twofactorEnabled = QStringLiteral("yes");
        f.backend.on("POST", "auth/2fa-verify", FakeReply::error("Falscher Code", 422));
        // value_or(true) makes a task that yields nothing fail the check as well, not only an
        // explicit false.
        QVERIFY(!testing::runTask(f.tavrel->twofactorLogin("000000")).value_or(true));
        QCOMPARE(f.tavrel->authError, std::optional<QString>(QStringLiteral("Falscher Code")));
        QVERIFY(!f.tavrel->twofactorAuthenticated.value());
    }

    // A "success" without a usable token is no session.
    void successWithoutTokenFails_data()
    {
        // which selects the operation in the switch below: 0 login, 1 second factor, 2
        // registration, 3 Google, 4 Discord. path must belong to that operation, so the queued
        // success reply is the one that gets hit.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("data");
        QTest::newRow("login, no data") << 0 << "auth/login" << Json();
        // Besides missing tokens, the rows cover a token of the wrong JSON type, an empty one, and
        // ones carrying CR LF or a NUL byte; each must be refused like a missing token.
        QTest::newRow("login, token a number") << 0 << "auth/login" << Json{{"access_token", 42}};
        QTest::newRow("login, empty token") << 0 << "auth/login" << Json{{"access_token", ""}};
        QTest::newRow("login, token with a line break")
            << 0 << "auth/login" << Json{{"access_token", "abc\r\nX-Injected: yes"}};
        QTest::newRow("2fa, token with NUL") << 1 << "auth/2fa-verify" << Json{{"access_token", std::string("a\0b", 3)}};
        QTest::newRow("2fa, no token") << 1 << "auth/2fa-verify" << Json::object();
        QTest::newRow("register, no token") << 2 << "auth/register" << Json::object();
        QTest::newRow("google, no token") << 3 << "auth/google" << Json{{"needs_registration", false}};
        QTest::newRow("discord, no token") << 4 << "auth/discord" << Json::object();
    }
    void successWithoutTokenFails()
    {
        QFETCH(int, which);
        QFETCH(QString, path);
        QFETCH(Json, data);
        testing::CoreFixture f;
        // The preset token and error text let the test see that a refused reply neither replaces
        // the token nor leaves the old error in authError.
        f.tavrel->accessToken = QStringLiteral("old-token");
        f.tavrel->authError = QStringLiteral("alt");
        f.backend.on("POST", path, FakeReply::success(data));
        Tavrel *t = f.tavrel.get();
        // ok starts true and each branch uses value_or(true), so a task that yields nothing also
        // fails QVERIFY(!ok) instead of passing unnoticed.
        bool ok = true;
        switch (which) {
        case 0:
            ok = testing::runTask(t->login("evi", "pw", "")).value_or(true);
            break;
        case 1:
            ok = testing::runTask(t->twofactorLogin("1")).value_or(true);
            break;
        case 2:
            ok = testing::runTask(t->registerUser("E", "M", "e@x.de", "p", "p", "", true, "")).value_or(true);
            break;
        case 3:
            // succeeded turns the provider result into a bool, so both provider cases share the
            // same check.
            ok = testing::runTask(succeeded(t->googleSignIn("idt", "g@x.de", ""))).value_or(true);
            break;
        case 4:
            ok = testing::runTask(succeeded(t->discordSignIn("c", "v", ""))).value_or(true);
            break;
        }
        QVERIFY(!ok);
        QCOMPARE(t->accessToken.value(), QStringLiteral("old-token"));
        // Registration is left out of the authError check; registrationDialogs covers it, and
        // there the same empty success reply opens an alert.
        if (which != 2)
            QCOMPARE(t->authError, std::optional<QString>());
    }

    // Every failed registration opens one alert. Its title is "Registrierung fehlgeschlagen",
    // except for verification rows, which use "Fast geschafft". The text is the reply's message, a
    // fixed text for 429 whatever the message says, "Unbekannter Fehler." when the message is
    // missing, and a general retry text when the body is not JSON.
    void registrationDialogs_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("429 shows the fixed text")
            << FakeReply::error("Throttled", 429) << "Registrierung fehlgeschlagen"
            << "Zu viele Registrierungen von diesem Netz, bitte später erneut versuchen.";
        QTest::newRow("message") << FakeReply::error("E-Mail vergeben", 422) << "Registrierung fehlgeschlagen"
                                 << "E-Mail vergeben";
        QTest::newRow("no message") << FakeReply::json({{"state", "error"}}, 422) << "Registrierung fehlgeschlagen"
                                    << "Unbekannter Fehler.";
        QTest::newRow("not JSON") << FakeReply::html() << "Registrierung fehlgeschlagen"
                                  << "Die Registrierung ist fehlgeschlagen. Bitte versuche es erneut.";
        // A success reply without a token falls back to the same text as a non-JSON body.
        QTest::newRow("success without token") << FakeReply::success(Json::object()) << "Registrierung fehlgeschlagen"
                                               << "Die Registrierung ist fehlgeschlagen. Bitte versuche es erneut.";
        QTest::newRow("verification with message")
            << FakeReply::json({{"state", "success"}, {"message", "Schau ins Postfach"},
                   {"data", {{"verification_required", true}}}})
            << "Fast geschafft"
            << "Schau ins Postfach";
        // verification_required wins over the token: "nie" must not be stored, which the empty
        // accessToken check below confirms.
        QTest::newRow("verification without message")
            << FakeReply::success({{"verification_required", true}, {"access_token", "nie"}}) << "Fast geschafft"
            << "Bitte bestätige deine E-Mail-Adresse, der Link ist unterwegs.";
    }
    void registrationDialogs()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, title);
        QFETCH(QString, text);
        DialogWindow w;
        testing::CoreFixture f;
        f.backend.on("POST", "auth/register", reply);
        // Even the verification rows yield false, because registration counts as done only when a
        // token is stored.
        QVERIFY(!testing::runTask(f.tavrel->registerUser("E", "M", "e@x.de", "p", "p", "", true, "")).value_or(true));
        QVERIFY(f.tavrel->accessToken.value().isEmpty());
        // openAlerts collects the alerts opened during the call; each row expects exactly one.
        const QList<ui::Dialog> alerts = openAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(labelText(alerts.first(), "alertTitle"), title);
        QCOMPARE(labelText(alerts.first(), "alertText"), text);
        // The confirm button is looked up by its object name and must be labelled "Ok".
        auto *ok = alerts.first()->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        alerts.first()->close();
    }

    // Pressing Ok on the verification alert pops one screen off the navigator, going from depth 2
    // to 1 and leaving the screen below the registration screen.
    void verificationOkLeavesRegistrationScreen()
    {
        DialogWindow w;
        testing::CoreFixture f;
        auto &nav = ui::Navigator::instance();
        nav.pushScreen(new QWidget);
        nav.pushScreen(new QWidget); // the registration screen
        QCOMPARE(nav.depth(), 2);
        f.backend.on("POST", "auth/register", FakeReply::success({{"verification_required", true}}));
        QVERIFY(!testing::runTask(f.tavrel->registerUser("E", "M", "e@x.de", "p", "p", "", true, "")).value_or(true));
        QCOMPARE(openAlerts().size(), 1);
        clickConfirm(openAlerts().first());
        QCOMPARE(openAlerts().size(), 0);
        QCOMPARE(nav.depth(), 1);
    }

    // Counterpart of the verification case: Ok on an error alert only closes the alert, and the
    // navigator keeps both screens.
    void failedRegistrationOkClosesOnlyTheDialog()
    {
        DialogWindow w;
        testing::CoreFixture f;
        auto &nav = ui::Navigator::instance();
        nav.pushScreen(new QWidget);
        nav.pushScreen(new QWidget);
        f.backend.on("POST", "auth/register", FakeReply::error("Nein", 422));
        QVERIFY(!testing::runTask(f.tavrel->registerUser("E", "M", "e@x.de", "p", "p", "", true, "")).value_or(true));
        clickConfirm(openAlerts().first());
        QCOMPARE(openAlerts().size(), 0);
        QCOMPARE(nav.depth(), 2);
    }

    // A second-factor state left from an earlier attempt must not lock out
    // the freshly registered account.
    void registrationEndsSecondFactorState()
    {
        testing::CoreFixture f;
        f.tavrel->twofactorEnabled = QStringLiteral("yes");
        f.tavrel->twofactorAuthenticated = false;
        f.backend.on("POST", "auth/register", FakeReply::success({{"access_token", "reg-token"}}));
        QVERIFY(testing::runTask(f.tavrel->registerUser("E", "M", "e@x.de", "p", "p", "", true, "")).value_or(false));
        QCOMPARE(f.tavrel->twofactorEnabled.value(), QStringLiteral("no"));
        // acceptSession lets the fake backend accept a session check, so the true from isLoggedIn
        // shows that the leftover second-factor state no longer blocks the new account.
        f.backend.acceptSession();
        QCOMPARE(testing::runTask(f.tavrel->isLoggedIn()).value_or(std::nullopt), std::optional<bool>(true));
        QTRY_COMPARE(f.credentials->secret, std::optional<QString>(QStringLiteral("reg-token")));
    }

    void passwordResetDialog_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("dead");
        QTest::addColumn<QString>("text"); // "" = no dialog
        QTest::newRow("message") << FakeReply::error("Unbekannte Adresse", 422) << false << "Unbekannte Adresse";
        QTest::newRow("empty message") << FakeReply::error("", 422) << false << "";
        QTest::newRow("no message") << FakeReply::json({{"state", "error"}, {"message", 5}}, 422) << false << "";
        QTest::newRow("not JSON") << FakeReply::html() << false << "";
        // With dead set, the call runs on a second object aimed at deadBaseUrl, so the queued
        // reply is never used and no alert is expected.
        QTest::newRow("no network") << FakeReply() << true << "";
    }
    void passwordResetDialog()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, dead);
        QFETCH(QString, text);
        DialogWindow w;
        testing::CoreFixture f;
        f.backend.on("POST", "auth/password/reset", reply);
        Tavrel other(nullptr, deadBaseUrl());
        Tavrel *t = dead ? &other : f.tavrel.get();
        // Every row yields false, including the ones that show an alert.
        QVERIFY(!testing::runTask(t->resetpassword("x@y.de")).value_or(true));
        const QList<ui::Dialog> alerts = openAlerts();
        // The "empty message" row has text "" yet expects an alert with empty text, so its data
        // tag is checked by name. A non-string message such as 5, or a non-JSON body, shows
        // nothing.
        const bool expectDialog = !text.isEmpty() || QTest::currentDataTag() == QByteArray("empty message");
        QCOMPARE(alerts.size(), expectDialog ? 1 : 0);
        if (expectDialog) {
            QCOMPARE(labelText(alerts.first(), "alertTitle"), QStringLiteral("Passwort zurücksetzen fehlgeschlagen"));
            QCOMPARE(labelText(alerts.first(), "alertText"), text);
            clickConfirm(alerts.first());
            QCOMPARE(openAlerts().size(), 0);
        }
    }

    // A 409 from the provider sets providerConflict alongside the message. The next attempt resets
    // the flag before it runs, and here that attempt ends in a plain 422.
    void providerConflict()
    {
        testing::CoreFixture f;
        f.backend.on("POST", "auth/google", FakeReply::error("Konto mit Passwort vorhanden", 409));
        // Replies queued for the same route are served one per request in queue order, and the two
        // calls below rely on this.
        f.backend.on("POST", "auth/google", FakeReply::error("Anders kaputt", 422));
        QCOMPARE(testing::runTask(f.tavrel->googleSignIn("idt", "g@x.de", "")), std::optional(AuthResult::failure));
        QVERIFY(f.tavrel->providerConflict);
        QCOMPARE(f.tavrel->authError, std::optional<QString>(QStringLiteral("Konto mit Passwort vorhanden")));
        // The next attempt starts without the conflict.
        QCOMPARE(testing::runTask(f.tavrel->googleSignIn("idt", "g@x.de", "")), std::optional(AuthResult::failure));
        QVERIFY(!f.tavrel->providerConflict);
        QCOMPARE(f.tavrel->authError, std::optional<QString>(QStringLiteral("Anders kaputt")));
    }

    // Google falls back to the address passed to googleSignIn when the reply has no email. Discord
    // takes no address argument, so its fallback is empty. An email in the reply wins for both
    // providers.
    void needsRegistration_data()
    {
        QTest::addColumn<bool>("google");
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("mail");
        const Json names{{"needs_registration", true}, {"suggested_firstname", "Eva"}, {"suggested_lastname", "M"}};
        Json withMail = names;
        withMail["email"] = "antwort@x.de";
        QTest::newRow("google, no data.email") << true << names << "Eva"
                                               << "M"
                                               << "g@x.de";
        QTest::newRow("google, data.email") << true << withMail << "Eva"
                                            << "M"
                                            << "antwort@x.de";
        QTest::newRow("discord, no data.email") << false << names << "Eva"
                                                << "M"
                                                << "";
        QTest::newRow("discord, data.email") << false << withMail << "Eva"
                                             << "M"
                                             << "antwort@x.de";
        // Without suggested names, both name fields end up empty.
        QTest::newRow("no suggestions") << false << Json{{"needs_registration", true}} << ""
                                        << ""
                                        << "";
    }
    // needs_registration is not a failure: the result is AuthResult::needsRegistration, the
    // provider fields are filled from the reply, and the old token is left alone.
    void needsRegistration()
    {
        QFETCH(bool, google);
        QFETCH(Json, data);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, mail);
        testing::CoreFixture f;
        f.tavrel->accessToken = QStringLiteral("old-token");
        f.backend.on("POST", google ? "auth/google" : "auth/discord", FakeReply::success(data));
        const auto result = google ? testing::runTask(f.tavrel->googleSignIn("idt", "g@x.de", ""))
                                   : testing::runTask(f.tavrel->discordSignIn("c", "v", ""));
        QCOMPARE(result, std::optional(AuthResult::needsRegistration));
        QCOMPARE(f.tavrel->providerFirstname, first);
        QCOMPARE(f.tavrel->providerLastname, last);
        QCOMPARE(f.tavrel->providerEmail, mail);
        QCOMPARE(f.tavrel->accessToken.value(), QStringLiteral("old-token"));
    }

    // The reply's e-mail wins, and a sign-in from the login screen does not
    // inherit another attempt's address.
    void providerEmail_data()
    {
        QTest::addColumn<QString>("staleProviderEmail");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("mail");
        // The first two rows pass through a 2FA reply, so the chosen address is also checked in
        // the later verify request. The third row confirms, and there the providerEmail suggestion
        // becomes the address.
        QTest::newRow("reply carries the e-mail")
            << "" << false << Json{{"requires_2fa", true}, {"email", "d@x.de"}} << "d@x.de";
        QTest::newRow("stale suggestion cleared") << "alt@x.de" << false << Json{{"requires_2fa", true}} << "";
        QTest::newRow("confirmation keeps the suggestion")
            << "neu@x.de" << true << Json{{"access_token", "d-token"}} << "neu@x.de";
    }
    void providerEmail()
    {
        QFETCH(QString, staleProviderEmail);
        QFETCH(bool, confirm);
        QFETCH(Json, data);
        QFETCH(QString, mail);
        testing::CoreFixture f;
        // These provider fields are left over from an earlier attempt. A sign-in that does not
        // confirm is expected to clear providerFirstname "Alt".
        f.tavrel->providerEmail = staleProviderEmail;
        f.tavrel->providerFirstname = QStringLiteral("Alt");
        f.backend.on("POST", "auth/discord", FakeReply::success(data));
        // Both a reply that asks for 2FA and one that carries a token count as AuthResult::success
        // here.
        QCOMPARE(testing::runTask(f.tavrel->discordSignIn("c", "v", "", confirm, "Eva", "M", true)),
            std::optional(AuthResult::success));
        QCOMPARE(f.tavrel->email.value(), mail);
        if (!confirm)
            QCOMPARE(f.tavrel->providerFirstname, QString());
        if (data.contains("requires_2fa")) {
            QCOMPARE(f.tavrel->twofactorEnabled.value(), QStringLiteral("yes"));
            f.backend.on("POST", "auth/2fa-verify", FakeReply::success({{"access_token", "t"}}));
            QVERIFY(testing::runTask(f.tavrel->twofactorLogin("1")).value_or(false));
            // The verify request sends the address chosen above: the reply's email in the first
            // row, and an empty email in the second, where the stale suggestion was cleared.
            QCOMPARE(f.backend.last("POST", "auth/2fa-verify").formValue("email"), mail);
        }
    }

    // After needs_registration, the confirmed retry stores the token. The email stays empty,
    // because neither the reply, the arguments nor a suggestion carried an address.
    void discordConfirmedAfterNeedsRegistration()
    {
        testing::CoreFixture f;
        f.backend.on("POST", "auth/discord", FakeReply::success({{"needs_registration", true}}));
        f.backend.on("POST", "auth/discord", FakeReply::success({{"access_token", "d-token"}}));
        QCOMPARE(testing::runTask(f.tavrel->discordSignIn("c", "v", "")), std::optional(AuthResult::needsRegistration));
        QCOMPARE(testing::runTask(f.tavrel->discordSignIn("c", "v", "", true, "Eva", "M", true)),
            std::optional(AuthResult::success));
        QCOMPARE(f.tavrel->email.value(), QString());
        QCOMPARE(f.tavrel->accessToken.value(), QStringLiteral("d-token"));
    }
};

// Generates main() to run every private slot; the moc include below supplies the meta-object code
// for this Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestAuthOps)
#include "test_auth_ops.moc"
