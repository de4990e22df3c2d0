/*
 * Answers the messaging channel without any push service: permission is reported denied, the token
 * and the initial message are null, topic calls only check the name, and both event streams accept
 * listeners but send nothing. registerBackgroundHandler stores a channel and method pair, which
 * deliverBackgroundMessage later calls on the messenger with the message under the key "message".
 */
#include "firebase_messaging.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <QRegularExpression>

namespace plugins {

FirebaseMessagingPlugin::FirebaseMessagingPlugin(engine::BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_messenger(messenger)
{
    bindChannel(messenger, engine::channels::FirebaseMessaging, this);
    // With no messenger the stream handlers are skipped.
    if (!messenger)
        return;
    // Listeners may subscribe; nothing is ever sent.
    const engine::StreamHandler silent{[](const QVariant &, engine::EventSink) {}, [] {}};
    messenger->setStreamHandler(engine::channels::FirebaseMessagingForeground, silent);
    messenger->setStreamHandler(engine::channels::FirebaseMessagingOpened, silent);
}

bool FirebaseMessagingPlugin::isValidTopic(const QString &topic)
{
    // Names of 1 to 900 characters made of letters, digits and - _ . ~ %; "news-de" passes, while
    // "news de" fails on the space and an empty topic fails the length.
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9\\-_.~%]{1,900}$"));
    return pattern.match(topic).hasMatch();
}

void FirebaseMessagingPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    const QString &method = call.method;
    if (method == QLatin1String("requestPermission")) {
        // Nothing here could show a notification.
        reply(engine::MethodResult::success(QVariantMap{{QStringLiteral("authorizationStatus"), QStringLiteral("denied")}}));
    } else if (method == QLatin1String("getToken") || method == QLatin1String("getInitialMessage")) {
        reply(engine::MethodResult::success());
    } else if (method == QLatin1String("subscribeToTopic") || method == QLatin1String("unsubscribeFromTopic")) {
        const QString topic = argumentsOf(call).value(QStringLiteral("topic")).toString();
        if (isValidTopic(topic))
            reply(engine::MethodResult::success(true));
        else
            reply(engine::MethodResult::error(QStringLiteral("invalid-argument"), QStringLiteral("Invalid topic name")));
    } else if (method == QLatin1String("registerBackgroundHandler")) {
        const QVariantMap entry = argumentsOf(call);
        const QString channel = entry.value(QStringLiteral("channel")).toString();
        const QString entryMethod = entry.value(QStringLiteral("method")).toString();
        // Both names are needed; a failed call keeps any earlier registration, and a successful
        // one replaces it.
        if (channel.isEmpty() || entryMethod.isEmpty()) {
            reply(engine::MethodResult::error(QStringLiteral("invalid-argument"),
                                              QStringLiteral("No background handler to call")));
            return;
        }
        m_backgroundChannel = channel;
        m_backgroundMethod = entryMethod;
        reply(engine::MethodResult::success(true));
    } else {
        reply(engine::MethodResult::notImplementedResult());
    }
}

bool FirebaseMessagingPlugin::deliverBackgroundMessage(const QVariantMap &message)
{
    // An empty channel means nothing is registered, since registration refuses empty names.
    if (!m_messenger || m_backgroundChannel.isEmpty())
        return false;
    const engine::MethodCall call{m_backgroundMethod, QVariantMap{{QStringLiteral("message"), message}}};
    // The reply is discarded, so true only means the call was sent, not that the handler
    // succeeded.
    m_messenger->invokeMethod(m_backgroundChannel, call, [](engine::MethodResult) {});
    return true;
}

void registerFirebaseMessaging(engine::PluginRegistrar *registrar)
{
    new FirebaseMessagingPlugin(registrar->messenger(), pluginParent(registrar->view()));
}

} // namespace plugins
