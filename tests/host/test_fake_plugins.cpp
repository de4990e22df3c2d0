#include "support/fake_plugins.h"
#include "support/test_helpers.h"

#include "engine/channel.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"

#include <QTest>

namespace ch = engine::channels;
using engine::MethodResult;

namespace {
QCoro::Task<MethodResult> call(engine::BinaryMessenger *messenger, QString channel, QString method, QVariant args = {})
{
    co_return co_await engine::MethodChannel(messenger, channel).invoke(method, args);
}
MethodResult invoke(engine::BinaryMessenger *messenger, const QString &channel, const QString &method, const QVariant &args = {})
{
    return testing::runTask(call(messenger, channel, method, args)).value_or(MethodResult::error("test-timeout"));
}
} // namespace

// The fakes speak the channels' contract, so App's tests can rely on them.
class TestFakePlugins : public QObject {
    Q_OBJECT

private slots:
    void installsAllButTheOnesLeftOut()
    {
        engine::LocalMessenger messenger;
        auto fakes = fakes::installAllFakes(&messenger, {ch::KeyValueStore});
        QVERIFY(!fakes.keyValueStore);
        QVERIFY(fakes.messaging && fakes.localAuth && fakes.windowToFront);
        QVERIFY(invoke(&messenger, ch::KeyValueStore, "getAll").notImplemented());
        QVERIFY(invoke(&messenger, ch::Connectivity, "hasInternetAccess").value.toBool());
        QCOMPARE(messenger.hasMethodHandler(ch::WebViewWindow), true);
    }

    void messagingInjectsMessagesAndRecordsCalls()
    {
        engine::LocalMessenger messenger;
        fakes::FakeMessaging messaging(&messenger);
        messaging.token = QVariant();
        messaging.initialMessage = fakes::FakeMessaging::message({{"type", "new_ticket"}, {"ticket_id", "7"}});
        QVERIFY(!invoke(&messenger, ch::FirebaseMessaging, "getToken").value.isValid());
        QCOMPARE(invoke(&messenger, ch::FirebaseMessaging, "getInitialMessage").value.toMap().value("data").toMap().value("ticket_id"),
                 QVariant("7"));
        QVERIFY(!invoke(&messenger, ch::FirebaseMessaging, "getInitialMessage").value.isValid()); // once
        invoke(&messenger, ch::FirebaseMessaging, "requestPermission");
        invoke(&messenger, ch::FirebaseMessaging, "subscribeToTopic", QVariantMap{{"topic", "news"}});
        QCOMPARE(messaging.permissionRequests, 1);
        QCOMPARE(messaging.subscribedTopics, QStringList{"news"});

        QVariantList foreground, opened;
        engine::EventSubscription a(&messenger, ch::FirebaseMessagingForeground, [&](const QVariant &v) { foreground << v; });
        engine::EventSubscription b(&messenger, ch::FirebaseMessagingOpened, [&](const QVariant &v) { opened << v; });
        messaging.sendForeground(fakes::FakeMessaging::message({{"code", "123456"}}, "Login", "Code"));
        messaging.sendOpened(fakes::FakeMessaging::message({{"type", "new_ticket"}}));
        QTRY_COMPARE(foreground.size(), 1);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(foreground.first().toMap().value("notification").toMap().value("title"), QVariant("Login"));
    }

    void webAuthSessionHangsUntilTold()
    {
        engine::LocalMessenger messenger;
        fakes::FakeWebAuthSession session(&messenger);
        session.mode = fakes::FakeWebAuthSession::Mode::Hang;
        std::optional<MethodResult> result;
        engine::MethodChannel(&messenger, ch::WebAuthSession).invoke("authenticate", QVariantMap{{"url", "https://x.example"}}, [&](MethodResult r) { result = r; });
        QTRY_VERIFY(session.isPending());
        QVERIFY(!result);
        session.complete("tavrel://discord-callback?code=1");
        QTRY_VERIFY(result);
        QCOMPARE(result->value.toString(), QStringLiteral("tavrel://discord-callback?code=1"));
        QCOMPARE(session.lastArguments.value("url").toString(), QStringLiteral("https://x.example"));
    }

    void localAuthAndStoreAnswerAsTold()
    {
        engine::LocalMessenger messenger;
        fakes::FakeLocalAuth auth(&messenger);
        auth.authenticateAnswer = false;
        QCOMPARE(invoke(&messenger, ch::LocalAuth, "authenticate").value, QVariant(false));
        auth.errorCode = "NotAvailable";
        QCOMPARE(invoke(&messenger, ch::LocalAuth, "isDeviceSupported").errorCode, QStringLiteral("NotAvailable"));
        QCOMPARE(auth.authenticateCalls, 1);
        QCOMPARE(auth.supportedCalls, 1);

        fakes::FakeKeyValueStore store(&messenger);
        invoke(&messenger, ch::KeyValueStore, "setString", QVariantMap{{"key", "tavrel"}, {"value", "{}"}});
        QCOMPARE(store.values.value("tavrel"), QStringLiteral("{}"));
        store.fail = true;
        QVERIFY(!invoke(&messenger, ch::KeyValueStore, "getAll").ok());
    }

    void urlOpenerDeepLinksAndPickers()
    {
        engine::LocalMessenger messenger;
        auto fakes = fakes::installAllFakes(&messenger);
        QVERIFY(invoke(&messenger, ch::UrlOpener, "launch", QVariantMap{{"url", "https://pay.example"}}).value.toBool());
        QVERIFY(!invoke(&messenger, ch::UrlOpener, "launch", QVariantMap{{"url", "javascript:alert(1)"}}).value.toBool());
        QCOMPARE(fakes.urlOpener->launched.size(), 2);

        QStringList links;
        engine::EventSubscription subscription(&messenger, ch::DeepLinkEvents, [&](const QVariant &v) { links << v.toString(); });
        fakes.deepLinks->push("tavrel://topup");
        QTRY_COMPARE(links, QStringList{"tavrel://topup"});

        QVERIFY(!invoke(&messenger, ch::FilePicker, "pickFiles").value.isValid());
        fakes.filePicker->paths = {"/tmp/a"};
        QCOMPARE(invoke(&messenger, ch::FilePicker, "pickFiles").value.toStringList(), QStringList{"/tmp/a"});
        fakes.googleSignIn->mode = fakes::FakeGoogleSignIn::Mode::Cancel;
        QVERIFY(!invoke(&messenger, ch::GoogleSignIn, "signIn").value.isValid());
    }
};

QTEST_MAIN(TestFakePlugins)
#include "test_fake_plugins.moc"
