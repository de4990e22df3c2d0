/*
 * Tests the in-process messenger: method calls over a named channel, event streams shared by
 * several subscriptions, and the plugin registry handing out registrars. Each slot builds its own
 * LocalMessenger, so no handlers or subscriptions carry over between tests. Coroutine calls are
 * driven to completion with testing::runTask, whose result is checked for presence before use.
 * Callback answers are awaited with the QTRY_ macros, because replies arrive after invoke returns,
 * from the event loop.
 */
#include "support/test_helpers.h"

#include "engine/channel.h"
#include "engine/local_messenger.h"
#include "engine/plugin_registry.h"

#include <QTest>

using engine::MethodResult;

class TestMessenger : public QObject {
    Q_OBJECT

    static QCoro::Task<MethodResult> call(engine::MethodChannel channel, QString method, QVariant args)
    {
        // Wraps the awaitable form of invoke in a task, so that runTask can drive it and the tests
        // can compare it with the callback form.
        co_return co_await channel.invoke(method, args);
    }

private slots:
    void channelWithoutHandlerAnswersNotImplemented()
    {
        engine::LocalMessenger messenger;
        // No handler is set for "nobody", yet the call still completes, with a not-implemented
        // result that is also not ok, instead of never finishing.
        auto result = testing::runTask(call(engine::MethodChannel(&messenger, "nobody"), "anything", {}));
        QVERIFY(result);
        QVERIFY(result->notImplemented());
        QVERIFY(!result->ok());
    }

    void handlerAnswersAsynchronouslyAndOnlyOnce()
    {
        engine::LocalMessenger messenger;
        engine::MethodChannel channel(&messenger, "echo");
        int calls = 0;
        channel.setHandler([&](const engine::MethodCall &call, engine::ReplyFn reply) {
            ++calls;
            reply(MethodResult::success(call.arguments));
            // A second reply from the same call is dropped: got stays the success carrying 42, and
            // calls stays 1.
            reply(MethodResult::error("late")); // ignored
        });

        bool answered = false;
        MethodResult got;
        channel.invoke("say", QVariant(42), [&](MethodResult r) {
            answered = true;
            got = r;
        });
        // Checked right after invoke returns, so this proves the callback is not run synchronously
        // inside it.
        QVERIFY(!answered); // never inside invoke
        QTRY_VERIFY(answered);
        QCOMPARE(calls, 1);
        QVERIFY(got.ok());
        QCOMPARE(got.value.toInt(), 42);

        auto awaited = testing::runTask(call(channel, "say", QVariant("x")));
        QVERIFY(awaited && awaited->ok());
        QCOMPARE(awaited->value.toString(), QString("x"));
    }

    void eventStreamBroadcastsAndCancels()
    {
        engine::LocalMessenger messenger;
        engine::EventSink pluginSink;
        int listens = 0, cancels = 0;
        // The first function runs on listen and keeps the sink, so the test can push events as the
        // plugin would; the second runs on cancel.
        messenger.setStreamHandler("links", {[&](const QVariant &, engine::EventSink sink) {
                                                 ++listens;
                                                 pluginSink = sink;
                                             },
                                             [&] { ++cancels; }});
        QStringList first, second;
        {
            engine::EventSubscription a(&messenger, "links", [&](const QVariant &v) { first << v.toString(); });
            engine::EventSubscription b(&messenger, "links", [&](const QVariant &v) { second << v.toString(); });
            QVERIFY(a.isActive() && b.isActive());
            // Two subscriptions on one stream start the handler only once, yet one pushed event
            // reaches both lists.
            QCOMPARE(listens, 1);
            pluginSink(QString("tavrel://topup"));
            QTRY_COMPARE(first, QStringList{"tavrel://topup"});
            QCOMPARE(second, QStringList{"tavrel://topup"});
            QCOMPARE(cancels, 0);
        }
        // Leaving the scope destroys both subscriptions, and cancel runs exactly once, not once
        // per subscription.
        QCOMPARE(cancels, 1);
        pluginSink(QString("after"));
        QTest::qWait(20); // no listener left: nothing arrives
        QCOMPARE(first.size(), 1);

        // A stream with no handler gives a subscription that reports itself inactive.
        engine::EventSubscription none(&messenger, "unknown", [](const QVariant &) {});
        QVERIFY(!none.isActive());
    }

    void registryHandsOutOneRegistrarPerNameInOrder()
    {
        engine::LocalMessenger messenger;
        engine::BasicPluginRegistry registry(&messenger, nullptr);
        auto *a = registry.registrarForPlugin("a");
        auto *b = registry.registrarForPlugin("b");
        // Asking again for the same name returns the same registrar, and the names are listed in
        // the order they were first asked for.
        QCOMPARE(registry.registrarForPlugin("a"), a);
        QVERIFY(a != b);
        QCOMPARE(a->messenger(), &messenger);
        QCOMPARE(registry.registeredPluginNames(), (QStringList{"a", "b"}));
    }
};

QTEST_MAIN(TestMessenger)
#include "test_messenger.moc"
