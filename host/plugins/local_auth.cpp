/*
 * Answers the local-authentication channel with fixed replies and keeps no state; the plug-in is
 * owned by the view or by the application object.
 */
#include "local_auth.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

namespace plugins {

LocalAuthPlugin::LocalAuthPlugin(engine::BinaryMessenger *messenger, QObject *parent) : QObject(parent)
{
    bindChannel(messenger, engine::channels::LocalAuth, this);
}

void LocalAuthPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    const QString &method = call.method;
    // Both capability queries answer false, and authenticate always answers a NotAvailable error,
    // whatever its arguments.
    if (method == QLatin1String("isDeviceSupported") || method == QLatin1String("canCheckBiometrics"))
        reply(engine::MethodResult::success(false));
    else if (method == QLatin1String("authenticate"))
        reply(engine::MethodResult::error(QStringLiteral("NotAvailable"), QStringLiteral("No device-owner check on this system")));
    else
        reply(engine::MethodResult::notImplementedResult());
}

void registerLocalAuth(engine::PluginRegistrar *registrar)
{
    new LocalAuthPlugin(registrar->messenger(), pluginParent(registrar->view()));
}

} // namespace plugins
