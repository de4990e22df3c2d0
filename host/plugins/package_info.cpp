/*
 * Answers getAll on the package-info channel with four strings compiled in from the build
 * settings, keeping no state; the plug-in is owned by the view or, without one, by the application
 * object.
 */
#include "package_info.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include "settings.h"

namespace plugins {

PackageInfoPlugin::PackageInfoPlugin(engine::BinaryMessenger *messenger, QObject *parent) : QObject(parent)
{
    bindChannel(messenger, engine::channels::PackageInfo, this);
}

void PackageInfoPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    // getAll is the only method; any other method answers not implemented, whatever its arguments.
    if (call.method != QLatin1String("getAll")) {
        reply(engine::MethodResult::notImplementedResult());
        return;
    }
    reply(engine::MethodResult::success(QVariantMap{
        {QStringLiteral("appName"), QString::fromUtf8(settings::kAppName)},
        {QStringLiteral("packageName"), QString::fromUtf8(settings::kPackageId)},
        {QStringLiteral("version"), QString::fromUtf8(settings::kAppVersion)},
        {QStringLiteral("buildNumber"), QString::fromUtf8(settings::kBuildNumber)},
    }));
}

void registerPackageInfo(engine::PluginRegistrar *registrar)
{
    new PackageInfoPlugin(registrar->messenger(), pluginParent(registrar->view()));
}

} // namespace plugins
