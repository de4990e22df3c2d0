/*
 * Fake platform plugins that answer the engine's method channels in tests. Each fake registers a
 * handler through the FakePlugin base. The base records every call's method name and arguments,
 * then hands the call to the subclass's handleCall. Public fields script the answers and count
 * calls. Fakes with event streams (messaging, deep links) keep a sink that the app's listen fills
 * and cancel clears, so their send and push calls do nothing until something listens.
 * installAllFakes builds one fake per channel and skips the channels named in leaveOut.
 */
#include "fake_plugins.h"

#include "engine/channels.h"

#include <QPointer>
#include <QUrl>

#include <type_traits>
#include <utility>

namespace fakes {

namespace ch = engine::channels;
using engine::MethodResult;

namespace {
// An empty string becomes an invalid QVariant, so the caller sees "no value" rather than "".
QVariant noneIfEmpty(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }
} // namespace

FakePlugin::FakePlugin(engine::BinaryMessenger *messenger, const QString &channel) : m_messenger(messenger)
{
    // If the fake is destroyed while its handler stays registered, the QPointer turns null and the
    // handler answers not-implemented instead of using the dead object.
    QPointer<FakePlugin> self(this);
    messenger->setMethodHandler(channel, [self](const engine::MethodCall &call, engine::ReplyFn reply) {
        if (!self) {
            reply(MethodResult::notImplementedResult());
            return;
        }
        // Recording comes before dispatch, so calls and arguments also list unknown methods that
        // end up answering not-implemented.
        self->calls << call.method;
        self->arguments << call.arguments;
        self->handleCall(call, std::move(reply));
    });
}

engine::EventSink *FakePlugin::addStream(const QString &channel)
{
    // The shared_ptr is held by m_sinks and by both stream callbacks, so the raw pointer returned
    // stays valid as long as the fake does. Listen stores the engine's sink in it and cancel sets
    // it back to null, which is what the send and push methods test.
    auto sink = std::make_shared<engine::EventSink>();
    m_sinks.push_back(sink);
    m_messenger->setStreamHandler(channel, {[sink](const QVariant &, engine::EventSink s) { *sink = std::move(s); },
                                            [sink] { *sink = nullptr; }});
    return sink.get();
}

// --- messaging

FakeMessaging::FakeMessaging(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::FirebaseMessaging)
{
    m_foreground = addStream(ch::FirebaseMessagingForeground);
    m_opened = addStream(ch::FirebaseMessagingOpened);
}

void FakeMessaging::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    // The topic is read once for every method; it is empty for methods whose arguments carry none.
    const QString topic = call.arguments.toMap().value(QStringLiteral("topic")).toString();
    if (call.method == QLatin1String("requestPermission")) {
        ++permissionRequests;
        reply(MethodResult::success(QVariantMap{{QStringLiteral("authorizationStatus"), authorizationStatus}}));
    } else if (call.method == QLatin1String("getToken")) {
        reply(MethodResult::success(token));
    } else if (call.method == QLatin1String("getInitialMessage")) {
        // std::exchange hands out the initial message once; a second getInitialMessage answers an
        // invalid QVariant.
        reply(MethodResult::success(std::exchange(initialMessage, QVariant())));
    } else if (call.method == QLatin1String("subscribeToTopic")) {
        subscribedTopics << topic;
        reply(MethodResult::success(true));
    } else if (call.method == QLatin1String("unsubscribeFromTopic")) {
        unsubscribedTopics << topic;
        reply(MethodResult::success(true));
    } else if (call.method == QLatin1String("registerBackgroundHandler")) {
        const QVariantMap entry = call.arguments.toMap();
        // Both channel and method must be non-empty. Otherwise the call answers invalid-argument
        // and any earlier entry stays in place.
        if (entry.value(QStringLiteral("channel")).toString().isEmpty()
            || entry.value(QStringLiteral("method")).toString().isEmpty()) {
            reply(MethodResult::error(QStringLiteral("invalid-argument")));
            return;
        }
        backgroundEntry = entry;
        reply(MethodResult::success(true));
    } else {
        reply(MethodResult::notImplementedResult());
    }
}

void FakeMessaging::sendForeground(const QVariantMap &message)
{
    if (*m_foreground)
        (*m_foreground)(message);
}

void FakeMessaging::sendOpened(const QVariantMap &message)
{
    if (*m_opened)
        (*m_opened)(message);
}

void FakeMessaging::sendBackground(const QVariantMap &message, engine::ReplyFn reply)
{
    // A null reply is swapped for a no-op, so the code below can always call it.
    if (!reply)
        reply = [](MethodResult) {};
    const QString channel = backgroundEntry.value(QStringLiteral("channel")).toString();
    // With no background handler registered yet, nothing is invoked and the caller gets
    // not-implemented.
    if (channel.isEmpty()) {
        reply(MethodResult::notImplementedResult());
        return;
    }
    // The message is wrapped under "message" and sent as the registered method on the registered
    // channel, back into the app's own handler.
    const engine::MethodCall call{backgroundEntry.value(QStringLiteral("method")).toString(),
                                  QVariantMap{{QStringLiteral("message"), message}}};
    m_messenger->invokeMethod(channel, call, std::move(reply));
}

QVariantMap FakeMessaging::message(const QVariantMap &data, const QString &title, const QString &body)
{
    // The notification is added only when title or body is non-empty. For example,
    // message({{"id",1}}, "", "") gives just {"data": {"id": 1}}.
    QVariantMap message{{QStringLiteral("data"), data}};
    if (!title.isEmpty() || !body.isEmpty())
        message.insert(QStringLiteral("notification"), QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}});
    return message;
}

// --- local auth

FakeLocalAuth::FakeLocalAuth(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::LocalAuth) {}

void FakeLocalAuth::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    // The counters rise even when errorCode is set. A non-empty errorCode replaces the answer of
    // each of the three known methods with that error.
    bool answer = false;
    if (call.method == QLatin1String("isDeviceSupported")) {
        ++supportedCalls;
        answer = supported;
    } else if (call.method == QLatin1String("canCheckBiometrics")) {
        ++biometricsCalls;
        answer = biometrics;
    } else if (call.method == QLatin1String("authenticate")) {
        ++authenticateCalls;
        lastAuthenticateArguments = call.arguments.toMap();
        answer = authenticateAnswer;
    } else {
        reply(MethodResult::notImplementedResult());
        return;
    }
    reply(errorCode.isEmpty() ? MethodResult::success(answer) : MethodResult::error(errorCode));
}

// --- key-value store

FakeKeyValueStore::FakeKeyValueStore(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::KeyValueStore) {}

void FakeKeyValueStore::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    // With fail set, every method, known or not, answers write_failed before anything is read or
    // counted.
    if (fail) {
        reply(MethodResult::error(QStringLiteral("write_failed")));
        return;
    }
    const QVariantMap args = call.arguments.toMap();
    const QString key = args.value(QStringLiteral("key")).toString();
    if (call.method == QLatin1String("getAll")) {
        QVariantMap all;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            all.insert(it.key(), it.value());
        reply(MethodResult::success(all));
    } else if (call.method == QLatin1String("getString")) {
        // A missing key answers an invalid QVariant, which differs from a stored empty string.
        reply(MethodResult::success(values.contains(key) ? QVariant(values.value(key)) : QVariant()));
    } else if (call.method == QLatin1String("setString")) {
        // writes counts every setString, remove and clear, including a remove of a key that isn't
        // there.
        ++writes;
        values.insert(key, args.value(QStringLiteral("value")).toString());
        reply(MethodResult::success(true));
    } else if (call.method == QLatin1String("remove")) {
        ++writes;
        values.remove(key);
        reply(MethodResult::success(true));
    } else if (call.method == QLatin1String("clear")) {
        ++writes;
        values.clear();
        reply(MethodResult::success(true));
    } else {
        reply(MethodResult::notImplementedResult());
    }
}

// --- URL opener

FakeUrlOpener::FakeUrlOpener(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::UrlOpener) {}

void FakeUrlOpener::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    const QVariantMap args = call.arguments.toMap();
    const QString address = args.value(QStringLiteral("url")).toString();
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    const bool web = url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    if (call.method == QLatin1String("canLaunch")) {
        reply(MethodResult::success(web));
    } else if (call.method == QLatin1String("launch")) {
        // Every launch is recorded with its mode, even a refused one. Success needs both a web
        // address and systemAccepts.
        launched << address;
        modes << args.value(QStringLiteral("mode")).toString();
        reply(MethodResult::success(web && systemAccepts));
    } else {
        reply(MethodResult::notImplementedResult());
    }
}

// --- connectivity

FakeConnectivity::FakeConnectivity(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::Connectivity) {}

void FakeConnectivity::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method == QLatin1String("hasInternetAccess"))
        reply(MethodResult::success(internet));
    else if (call.method == QLatin1String("checkConnectivity"))
        reply(MethodResult::success(kinds));
    else
        reply(MethodResult::notImplementedResult());
}

// --- deep links

FakeDeepLinks::FakeDeepLinks(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::DeepLinks)
{
    m_events = addStream(ch::DeepLinkEvents);
}

void FakeDeepLinks::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method == QLatin1String("getInitialLink"))
        reply(MethodResult::success(initialLink));
    else
        reply(MethodResult::notImplementedResult());
}

void FakeDeepLinks::push(const QString &link)
{
    if (*m_events)
        (*m_events)(link);
}

// --- web-authentication session

FakeWebAuthSession::FakeWebAuthSession(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::WebAuthSession) {}

void FakeWebAuthSession::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method == QLatin1String("cancel")) {
        // Cancel ends any hung authenticate with CANCELED and itself always succeeds.
        fail(QStringLiteral("CANCELED"));
        reply(MethodResult::success(true));
        return;
    }
    if (call.method != QLatin1String("authenticate")) {
        reply(MethodResult::notImplementedResult());
        return;
    }
    lastArguments = call.arguments.toMap();
    // A new authenticate first fails an earlier hung request with CANCELED, so at most one reply
    // is ever pending.
    fail(QStringLiteral("CANCELED")); // replaced by this one
    switch (mode) {
    case Mode::Redirect:
        reply(MethodResult::success(redirect));
        break;
    case Mode::Error:
        reply(MethodResult::error(errorCode));
        break;
    case Mode::Hang:
        // In Hang mode the reply is kept until complete or fail answers it.
        m_pending = std::move(reply);
        break;
    }
}

void FakeWebAuthSession::complete(const QString &redirectAddress)
{
    // std::exchange clears m_pending before the call, so a pending reply is answered at most once.
    // complete with nothing pending does nothing.
    if (auto reply = std::exchange(m_pending, nullptr))
        reply(MethodResult::success(redirectAddress));
}

void FakeWebAuthSession::fail(const QString &code)
{
    if (auto reply = std::exchange(m_pending, nullptr))
        reply(MethodResult::error(code));
}

// --- Google sign-in

FakeGoogleSignIn::FakeGoogleSignIn(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::GoogleSignIn) {}

void FakeGoogleSignIn::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method == QLatin1String("init")) {
        initArguments = call.arguments.toMap();
        reply(MethodResult::success(true));
    } else if (call.method == QLatin1String("signIn")) {
        ++signInCalls;
        // In Cancel mode the answer is a success with no value, not an error.
        if (mode == Mode::Account)
            reply(MethodResult::success(account));
        else if (mode == Mode::Cancel)
            reply(MethodResult::success());
        else
            reply(MethodResult::error(errorCode));
    } else if (call.method == QLatin1String("signOut")) {
        ++signOutCalls;
        reply(MethodResult::success(true));
    } else {
        reply(MethodResult::notImplementedResult());
    }
}

// --- Firebase core

FakeFirebaseCore::FakeFirebaseCore(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::FirebaseCore) {}

void FakeFirebaseCore::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method != QLatin1String("initializeCore")) {
        reply(MethodResult::notImplementedResult());
        return;
    }
    ++initializeCalls;
    reply(succeed ? MethodResult::success(true) : MethodResult::error(QStringLiteral("invalid-options")));
}

// --- package information

FakePackageInfo::FakePackageInfo(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::PackageInfo) {}

void FakePackageInfo::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    reply(call.method == QLatin1String("getAll") ? MethodResult::success(info) : MethodResult::notImplementedResult());
}

// --- pickers

FakeFilePicker::FakeFilePicker(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::FilePicker) {}

void FakeFilePicker::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method != QLatin1String("pickFiles"))
        reply(MethodResult::notImplementedResult());
    else
        reply(MethodResult::success(paths.isEmpty() ? QVariant() : QVariant(paths)));
}

FakeFileSelector::FakeFileSelector(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::FileSelector) {}

void FakeFileSelector::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method != QLatin1String("openFile"))
        reply(MethodResult::notImplementedResult());
    else
        reply(MethodResult::success(noneIfEmpty(path)));
}

// --- window helpers

FakeWebViewWindow::FakeWebViewWindow(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::WebViewWindow) {}

void FakeWebViewWindow::handleCall(const engine::MethodCall &, engine::ReplyFn reply)
{
    // Every call, whatever its method, answers the error "unavailable", and nothing is recorded
    // beyond the base's log.
    reply(MethodResult::error(QStringLiteral("unavailable")));
}

FakeWindowToFront::FakeWindowToFront(engine::BinaryMessenger *messenger) : FakePlugin(messenger, ch::WindowToFront) {}

void FakeWindowToFront::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method != QLatin1String("activate")) {
        reply(MethodResult::notImplementedResult());
        return;
    }
    ++activations;
    reply(MethodResult::success(true));
}

// --- all of them

FakePlugins installAllFakes(engine::BinaryMessenger *messenger, const QStringList &leaveOut)
{
    FakePlugins fakes;
    // The fake's type comes from the unique_ptr slot's element_type, so each line builds the
    // matching fake. A channel listed in leaveOut leaves its slot null and registers no handler on
    // it.
    auto install = [&](auto &slot, const QString &channel) {
        using Fake = typename std::remove_reference_t<decltype(slot)>::element_type;
        if (!leaveOut.contains(channel))
            slot = std::make_unique<Fake>(messenger);
    };
    install(fakes.deepLinks, ch::DeepLinks);
    install(fakes.connectivity, ch::Connectivity);
    install(fakes.webViewWindow, ch::WebViewWindow);
    install(fakes.filePicker, ch::FilePicker);
    install(fakes.fileSelector, ch::FileSelector);
    install(fakes.firebaseCore, ch::FirebaseCore);
    install(fakes.messaging, ch::FirebaseMessaging);
    install(fakes.webAuthSession, ch::WebAuthSession);
    install(fakes.googleSignIn, ch::GoogleSignIn);
    install(fakes.localAuth, ch::LocalAuth);
    install(fakes.packageInfo, ch::PackageInfo);
    install(fakes.keyValueStore, ch::KeyValueStore);
    install(fakes.urlOpener, ch::UrlOpener);
    install(fakes.windowToFront, ch::WindowToFront);
    return fakes;
}

} // namespace fakes
