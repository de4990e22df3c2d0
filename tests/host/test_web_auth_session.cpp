/*
 * Tests a sign-in session that waits for one callback link and the plugin that runs it over a
 * messenger channel. `WebAuthSession` is started with a scheme, a time-out in milliseconds and a
 * reply function, and replies once: with the link, or with TIMEOUT or CANCELED.
 * `WebAuthSessionPlugin` answers `authenticate` and `cancel` on the `WebAuthSession` channel and
 * opens the address through the function it is given. It takes links from the `DeepLinkHub`, and
 * any link it does not take reaches `DeepLinkEvents` through `DeepLinksPlugin`. Results are caught
 * in the reply lambdas, or returned by `hosttest::invoke`.
 */
#include "support/wait_bound.h"
#include "host_test_helpers.h"

#include "plugins/deep_link_hub.h"
#include "plugins/deep_links.h"
#include "plugins/web_auth_session.h"

#include "engine/channels.h"
#include "engine/local_messenger.h"

#include <QTest>

namespace ch = engine::channels;
using engine::MethodResult;

namespace {
// The link that completes a session here: the scheme the sessions wait for, and the callback host.
const QString kCallback = QStringLiteral("tavrel://discord-callback?code=abc");
}

class TestWebAuthSession : public QObject {
    Q_OBJECT

private slots:
    // offer returns true only when the link completes the pending session. Other schemes are
    // refused, and so is any link once the reply has been given, so the reply comes exactly once.
    void completesWithTheFirstCallbackWhilePendingOnce()
    {
        plugins::WebAuthSession session;
        QVERIFY(!session.offer(kCallback)); // before the session: not its
        QList<MethodResult> results;
        session.start("tavrel", 5000, [&](MethodResult r) { results << r; });
        QVERIFY(session.isPending());
        QVERIFY(!session.offer("https://discord.com/app"));
        QVERIFY(!session.offer("other://discord-callback?code=x"));
        QVERIFY(session.offer(kCallback));
        QVERIFY(!session.offer("tavrel://discord-callback?code=second"));
        QCOMPARE(results.size(), 1);
        QVERIFY(results.first().ok());
        QCOMPARE(results.first().value.toString(), kCallback);
        QVERIFY(!session.isPending());
    }

    // The scheme is started as "tavrel" but offered as "TAVREL", so the comparison ignores letter
    // case.
    void theSchemeMatchesInAnyLetterCase()
    {
        plugins::WebAuthSession session;
        std::optional<MethodResult> result;
        session.start("tavrel", 5000, [&](MethodResult r) { result = r; });
        QVERIFY(session.offer("TAVREL://discord-callback?code=1"));
        QVERIFY(result && result->ok());
    }

    // With a 50 ms time-out, `QTRY_VERIFY` waits until the reply comes by itself. After that the
    // session is over, so the callback is refused.
    void timesOut()
    {
        plugins::WebAuthSession session;
        std::optional<MethodResult> result;
        session.start("tavrel", 50, [&](MethodResult r) { result = r; });
        QTRY_VERIFY(result);
        QCOMPARE(result->errorCode, QStringLiteral("TIMEOUT"));
        QVERIFY(!session.offer(kCallback)); // too late
    }

    // A second start ends the first one at once with CANCELED, checked right after the call, and
    // only the second stays pending. cancel then replies to it before returning.
    void cancelAndReplacementFailWithCanceled()
    {
        plugins::WebAuthSession session;
        std::optional<MethodResult> first, second;
        session.start("tavrel", 5000, [&](MethodResult r) { first = r; });
        session.start("tavrel", 5000, [&](MethodResult r) { second = r; });
        QVERIFY(first);
        QCOMPARE(first->errorCode, QStringLiteral("CANCELED"));
        QVERIFY(!second);
        session.cancel();
        QVERIFY(second);
        QCOMPARE(second->errorCode, QStringLiteral("CANCELED"));
        session.cancel(); // nothing pending: nothing happens
    }

    // The opener lambda stands in for the browser. It records the address and returns true, which
    // the plugin takes as a launch that worked.
    void pluginOpensTheBrowserAndTakesTheCallbackFromTheHub()
    {
        engine::LocalMessenger messenger;
        plugins::DeepLinkHub hub;
        QList<QUrl> opened;
        QWidget window;
        plugins::WebAuthSessionPlugin plugin(&messenger, &hub, [&](const QUrl &url) {
            opened << url;
            return true;
        }, &window);
        plugins::DeepLinksPlugin links(&messenger, &hub);
        QStringList deepLinks;
        engine::EventSubscription subscription(&messenger, ch::DeepLinkEvents, [&](const QVariant &v) { deepLinks << v.toString(); });

        std::optional<MethodResult> result;
        const QString address = "https://discord.com/api/oauth2/authorize?client_id=1&code_challenge_method=S256";
        // The reply may come later than the call, so the test waits with `QTRY_COMPARE` and
        // `QTRY_VERIFY` instead of checking at once.
        engine::MethodChannel(&messenger, ch::WebAuthSession)
            .invoke("authenticate",
                    QVariantMap{{"url", address}, {"callbackUrlScheme", "tavrel"}, {"timeoutSeconds", 300}, {"preferEphemeral", false}},
                    [&](MethodResult r) { result = r; });
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), QUrl(address));
        hub.deliver(kCallback);
        QTRY_VERIFY(result);
        QVERIFY(result->ok());
        QCOMPARE(result->value.toString(), kCallback);
        // The window handed to the plugin was never shown by the test, so it is visible only
        // because the session ended.
        QVERIFY(window.isVisible()); // brought back to the front

        // The session consumed its callback; later links are deep links again.
        hub.deliver("tavrel://discord-callback?code=late");
        QTRY_COMPARE(deepLinks, QStringList{"tavrel://discord-callback?code=late"});
    }

    // The Discord authorisation names its redirect address: only a link to
    // it ends the sign-in; the application's other links (any web page may
    // open them meanwhile) stay deep links, and the sign-in keeps waiting.
    void onlyTheCallbackLinkEndsTheSignIn_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("completes");
        QTest::newRow("the callback") << "tavrel://discord-callback?code=abc" << true;
        QTest::newRow("the callback in capitals") << "TAVREL://DISCORD-CALLBACK?code=abc" << true;
        QTest::newRow("the callback with a slash") << "tavrel://discord-callback/?code=abc" << true;
        QTest::newRow("the callback with an error") << "tavrel://discord-callback?error=access_denied" << true;
        QTest::newRow("topup") << "tavrel://topup" << false;
        QTest::newRow("register") << "tavrel://register?ref=x&code=abc" << false;
        QTest::newRow("a host that only begins like it") << "tavrel://discord-callback.evil?code=abc" << false;
        QTest::newRow("another path") << "tavrel://discord-callback/other?code=abc" << false;
    }
    void onlyTheCallbackLinkEndsTheSignIn()
    {
        QFETCH(QString, link);
        QFETCH(bool, completes);
        engine::LocalMessenger messenger;
        plugins::DeepLinkHub hub;
        plugins::WebAuthSessionPlugin plugin(&messenger, &hub, [](const QUrl &) { return true; }, nullptr);
        plugins::DeepLinksPlugin links(&messenger, &hub);
        QStringList deepLinks;
        engine::EventSubscription subscription(&messenger, ch::DeepLinkEvents,
                                               [&](const QVariant &v) { deepLinks << v.toString(); });
        std::optional<MethodResult> result;
        const QString address = "https://discord.com/api/oauth2/authorize?client_id=1"
                                "&redirect_uri=tavrel%3A%2F%2Fdiscord-callback&response_type=code";
        engine::MethodChannel(&messenger, ch::WebAuthSession)
            .invoke("authenticate", QVariantMap{{"url", address}, {"callbackUrlScheme", "tavrel"}},
                    [&](MethodResult r) { result = r; });
        // The link is delivered only once the session is pending. Before that, offer refuses every
        // link, so the row would test nothing.
        QTRY_VERIFY(plugin.session()->isPending());

        hub.deliver(link);
        if (completes) {
            QTRY_VERIFY(result);
            QVERIFY(result->ok());
            QCOMPARE(result->value.toString(), link);
            return;
        }
        // A refused link reaches `DeepLinkEvents` exactly once, and the session keeps waiting. The
        // list staying at one entry after `kCallback` shows the real callback went only to the
        // session.
        QTRY_COMPARE(deepLinks, QStringList{link});
        QVERIFY(plugin.session()->isPending());
        // The real callback still ends it.
        hub.deliver(kCallback);
        QTRY_VERIFY(result);
        QCOMPARE(result->value.toString(), kCallback);
        QCOMPARE(deepLinks, QStringList{link});
    }

    // The opener counts its calls and returns `browserAccepts`, which stays false here.
    void pluginRefusesBadAddressesAndReportsLaunchFailures()
    {
        engine::LocalMessenger messenger;
        plugins::DeepLinkHub hub;
        bool browserAccepts = false;
        int opens = 0;
        plugins::WebAuthSessionPlugin plugin(&messenger, &hub, [&](const QUrl &) {
            ++opens;
            return browserAccepts;
        }, nullptr);
        // `hosttest::invoke` returns the result directly. A file address fails with INVALID_URL
        // before the opener is called, so opens stays 0.
        const auto invalid = hosttest::invoke(&messenger, ch::WebAuthSession, "authenticate",
                                              QVariantMap{{"url", "file:///etc/passwd"}, {"callbackUrlScheme", "tavrel"}});
        QCOMPARE(invalid.errorCode, QStringLiteral("INVALID_URL"));
        QCOMPARE(opens, 0);
        // An https address reaches the opener, which returns false. This gives LAUNCH_FAILED, and
        // no session is left pending.
        const auto failed = hosttest::invoke(&messenger, ch::WebAuthSession, "authenticate",
                                             QVariantMap{{"url", "https://discord.com/"}, {"callbackUrlScheme", "tavrel"}});
        QCOMPARE(failed.errorCode, QStringLiteral("LAUNCH_FAILED"));
        QVERIFY(!plugin.session()->isPending());
    }

    // The channel's cancel method ends a pending authenticate, whose reply then carries CANCELED.
    void pluginCancelEndsThePendingSession()
    {
        engine::LocalMessenger messenger;
        plugins::DeepLinkHub hub;
        plugins::WebAuthSessionPlugin plugin(&messenger, &hub, [](const QUrl &) { return true; }, nullptr);
        std::optional<MethodResult> result;
        engine::MethodChannel(&messenger, ch::WebAuthSession)
            .invoke("authenticate", QVariantMap{{"url", "https://discord.com/"}, {"callbackUrlScheme", "tavrel"}},
                    [&](MethodResult r) { result = r; });
        QTRY_VERIFY(plugin.session()->isPending());
        QVERIFY(hosttest::invoke(&messenger, ch::WebAuthSession, "cancel").ok());
        QTRY_VERIFY(result);
        QCOMPARE(result->errorCode, QStringLiteral("CANCELED"));
    }
};

QTEST_MAIN(TestWebAuthSession)
#include "test_web_auth_session.moc"
