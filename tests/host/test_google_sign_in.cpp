#include "support/wait_bound.h"
#include "host_test_helpers.h"
#include "loopback_http.h"

#include "plugins/google_sign_in.h"

#include "engine/channels.h"
#include "engine/local_messenger.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using engine::MethodResult;
using plugins::GoogleSignInFlow;

namespace {

QString fakeIdToken(const QJsonObject &claims)
{
    const auto part = [](const QByteArray &bytes) { return GoogleSignInFlow::base64Url(bytes); };
    return part(R"({"alg":"RS256"})") + "." + part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + "." + part("sig");
}

// Plays the browser: follows the authorisation address back to the loopback
// redirect, as Google would after the user agreed.
struct FakeBrowser {
    QNetworkAccessManager network;
    QList<QUrl> opened;
    QList<int> statuses;

    void visit(const QUrl &url)
    {
        QNetworkReply *reply = network.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
        });
    }
    static QUrl redirect(const QUrl &authorisation, const QString &query)
    {
        QUrl back(QUrlQuery(authorisation).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        back.setQuery(query);
        return back;
    }
};

} // namespace

class TestGoogleSignIn : public QObject {
    Q_OBJECT

    plugins::GoogleSignInConfig config(const LoopbackHttp &token, int timeoutMs = 10000)
    {
        return {"desktop-client.apps.example", "installed-secret", "https://accounts.example/o/oauth2/v2/auth",
                token.url("/token"), timeoutMs};
    }

private slots:
    void pkceChallengeIsS256OfTheVerifier()
    {
        // The example pair of RFC 7636.
        QCOMPARE(GoogleSignInFlow::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        const QString verifier = GoogleSignInFlow::base64Url(GoogleSignInFlow::secureRandomBytes(32));
        QCOMPARE(verifier.size(), 43);
        QVERIFY(!verifier.contains('=') && !verifier.contains('+') && !verifier.contains('/'));
        QVERIFY(GoogleSignInFlow::secureRandomBytes(32) != GoogleSignInFlow::secureRandomBytes(32));
    }

    void withoutClientIdTheSignInIsCancelled()
    {
        engine::LocalMessenger messenger;
        int opens = 0;
        plugins::GoogleSignInPlugin plugin(&messenger, plugins::GoogleSignInConfig{}, [&](const QUrl &) {
            ++opens;
            return true;
        }, nullptr);
        QVERIFY(hosttest::invoke(&messenger, engine::channels::GoogleSignIn, "init", QVariantMap{{"serverClientId", "x"}, {"scopes", QStringList{}}}).ok());
        const auto result = hosttest::invoke(&messenger, engine::channels::GoogleSignIn, "signIn");
        QVERIFY(result.ok());
        QVERIFY(!result.value.isValid());
        QCOMPARE(opens, 0);
        QVERIFY(hosttest::invoke(&messenger, engine::channels::GoogleSignIn, "signOut").ok());
    }

    void signsInThroughTheLoopbackRedirect()
    {
        LoopbackHttp token;
        const QString idToken = fakeIdToken({{"sub", "1098"}, {"email", "kunde@example.org"}, {"name", "Kim Kunde"}});
        token.body = QJsonDocument(QJsonObject{{"id_token", idToken}, {"access_token", "ya29"}}).toJson();
        FakeBrowser browser;
        QWidget window;
        engine::LocalMessenger messenger;
        plugins::GoogleSignInPlugin plugin(&messenger, config(token), [&](const QUrl &url) {
            browser.opened << url;
            return true;
        }, &window);

        std::optional<MethodResult> result;
        engine::MethodChannel(&messenger, engine::channels::GoogleSignIn).invoke("signIn", {}, [&](MethodResult r) { result = r; });
        QTRY_COMPARE(browser.opened.size(), 1);
        const QUrl authorisation = browser.opened.first();
        const QUrlQuery query(authorisation);
        QCOMPARE(authorisation.host(), QStringLiteral("accounts.example"));
        QCOMPARE(query.queryItemValue("client_id"), QStringLiteral("desktop-client.apps.example"));
        QCOMPARE(query.queryItemValue("response_type"), QStringLiteral("code"));
        QCOMPARE(query.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
        const QString challenge = query.queryItemValue("code_challenge");
        const QString state = query.queryItemValue("state");
        QVERIFY(!state.isEmpty());
        const QUrl redirectUri(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        QCOMPARE(redirectUri.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(redirectUri.port() > 0);

        // Someone else's request without our state changes nothing.
        browser.visit(FakeBrowser::redirect(authorisation, "code=forged&state=wrong"));
        QTRY_COMPARE(browser.statuses, QList<int>{400});
        QVERIFY(!result);
        QCOMPARE(token.requests.size(), 0);

        browser.visit(FakeBrowser::redirect(authorisation, "code=4%2F0Ab&state=" + state));
        QTRY_VERIFY(result);
        QCOMPARE(browser.statuses, (QList<int>{400, 200}));
        QVERIFY2(result->ok(), qPrintable(result->errorMessage));
        const QVariantMap account = result->value.toMap();
        QCOMPARE(account.value("email").toString(), QStringLiteral("kunde@example.org"));
        QCOMPARE(account.value("idToken").toString(), idToken);
        QCOMPARE(account.value("id").toString(), QStringLiteral("1098"));
        QCOMPARE(account.value("displayName").toString(), QStringLiteral("Kim Kunde"));

        QCOMPARE(token.requests.size(), 1);
        const LoopbackRequest &exchange = token.requests.first();
        QCOMPARE(exchange.method, QByteArray("POST"));
        QCOMPARE(exchange.target, QByteArray("/token"));
        const QUrlQuery form = exchange.form();
        QCOMPARE(form.queryItemValue("code", QUrl::FullyDecoded), QStringLiteral("4/0Ab"));
        QCOMPARE(form.queryItemValue("grant_type"), QStringLiteral("authorization_code"));
        QCOMPARE(form.queryItemValue("client_id"), QStringLiteral("desktop-client.apps.example"));
        QCOMPARE(form.queryItemValue("client_secret"), QStringLiteral("installed-secret"));
        QCOMPARE(QUrl(form.queryItemValue("redirect_uri", QUrl::FullyDecoded)), redirectUri);
        const QString verifier = form.queryItemValue("code_verifier", QUrl::FullyDecoded);
        QCOMPARE(verifier.size(), 43);
        QCOMPARE(GoogleSignInFlow::codeChallenge(verifier), challenge);
        QVERIFY(window.isVisible());
    }

    void refusalInTheBrowserIsACancelledSignIn()
    {
        LoopbackHttp token;
        FakeBrowser browser;
        std::optional<MethodResult> result;
        GoogleSignInFlow flow(config(token), [&](const QUrl &url) {
            browser.opened << url;
            return true;
        });
        flow.start([&](MethodResult r) { result = r; });
        QTRY_COMPARE(browser.opened.size(), 1);
        const QString state = QUrlQuery(browser.opened.first()).queryItemValue("state");
        browser.visit(FakeBrowser::redirect(browser.opened.first(), "error=access_denied&state=" + state));
        QTRY_VERIFY(result);
        QVERIFY(result->ok());
        QVERIFY(!result->value.isValid());
        QCOMPARE(token.requests.size(), 0);
        QTRY_COMPARE(browser.statuses, QList<int>{200}); // the browser still gets its page
    }

    void aFailedTokenExchangeIsAnError()
    {
        LoopbackHttp token;
        token.status = 400;
        token.body = R"({"error":"invalid_grant","error_description":"Bad Request"})";
        FakeBrowser browser;
        std::optional<MethodResult> result;
        GoogleSignInFlow flow(config(token), [&](const QUrl &url) {
            browser.opened << url;
            return true;
        });
        flow.start([&](MethodResult r) { result = r; });
        QTRY_COMPARE(browser.opened.size(), 1);
        const QString state = QUrlQuery(browser.opened.first()).queryItemValue("state");
        browser.visit(FakeBrowser::redirect(browser.opened.first(), "code=x&state=" + state));
        QTRY_VERIFY(result);
        QCOMPARE(result->errorCode, QStringLiteral("sign_in_failed"));
        QCOMPARE(result->errorMessage, QStringLiteral("Bad Request"));
    }

    void timeOutAndANewerSignInCancel()
    {
        LoopbackHttp token;
        std::optional<MethodResult> result;
        GoogleSignInFlow flow(config(token, 100), [](const QUrl &) { return true; });
        flow.start([&](MethodResult r) { result = r; });
        QTRY_VERIFY(result);
        QVERIFY(result->ok() && !result->value.isValid());

        engine::LocalMessenger messenger;
        plugins::GoogleSignInPlugin plugin(&messenger, config(token), [](const QUrl &) { return true; }, nullptr);
        std::optional<MethodResult> first;
        engine::MethodChannel channel(&messenger, engine::channels::GoogleSignIn);
        channel.invoke("signIn", {}, [&](MethodResult r) { first = r; });
        QTest::qWait(20); // still waiting for the browser
        QVERIFY(!first);
        channel.invoke("signIn", {}, [](MethodResult) {});
        QTRY_VERIFY(first);
        QVERIFY(first->ok() && !first->value.isValid());
    }

    void browserThatCannotOpenIsAnError()
    {
        LoopbackHttp token;
        std::optional<MethodResult> result;
        GoogleSignInFlow flow(config(token), [](const QUrl &) { return false; });
        flow.start([&](MethodResult r) { result = r; });
        QVERIFY(result);
        QCOMPARE(result->errorCode, QStringLiteral("sign_in_failed"));
    }
};

QTEST_MAIN(TestGoogleSignIn)
#include "test_google_sign_in.moc"
