/*
 * Handles initializeCore without a Firebase SDK: options whose four required fields are all
 * non-blank are kept and mark the app as initialised, while a call without options answers true
 * only once that has happened.
 */
#include "firebase_core.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

namespace plugins {

FirebaseCorePlugin::FirebaseCorePlugin(engine::BinaryMessenger *messenger, QObject *parent) : QObject(parent)
{
    bindChannel(messenger, engine::channels::FirebaseCore, this);
}

void FirebaseCorePlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method != QLatin1String("initializeCore")) {
        reply(engine::MethodResult::notImplementedResult());
        return;
    }
    const QVariant optionsValue = argumentsOf(call).value(QStringLiteral("options"));
    // A missing argument and an explicit null are treated the same.
    if (!optionsValue.isValid() || optionsValue.isNull()) {
        // The default app: only there when one was initialised with options.
        if (m_initialised)
            reply(engine::MethodResult::success(true));
        else
            reply(engine::MethodResult::error(QStringLiteral("no-app"), QStringLiteral("No Firebase app has been created")));
        return;
    }
    const QVariantMap options = optionsValue.toMap();
    // Each field is checked after trimming, so whitespace alone counts as missing; the first
    // missing field names the error, for example "Firebase option missing: appId" when apiKey is
    // set and appId is blank.
    static const char *const required[] = {"apiKey", "appId", "messagingSenderId", "projectId"};
    for (const char *name : required) {
        if (options.value(QString::fromLatin1(name)).toString().trimmed().isEmpty()) {
            reply(engine::MethodResult::error(QStringLiteral("invalid-options"),
                                              QStringLiteral("Firebase option missing: ") + QString::fromLatin1(name)));
            return;
        }
    }
    m_options = options;
    m_initialised = true;
    reply(engine::MethodResult::success(true));
}

void registerFirebaseCore(engine::PluginRegistrar *registrar)
{
    new FirebaseCorePlugin(registrar->messenger(), pluginParent(registrar->view()));
}

} // namespace plugins
