/*
 * Keeps the plug-ins in a static table of name and registration-function pairs and registers them
 * by asking the registry for one registrar per name.
 */
#include "plugins.h"

#include "engine/plugin_registry.h"

namespace plugins {

std::span<const PluginEntry> all()
{
    static const PluginEntry entries[] = {
        {"deep_links", registerDeepLinks},
        {"connectivity", registerConnectivity},
        {"web_view_window", registerWebViewWindow},
        {"file_picker", registerFilePicker},
        {"file_selector", registerFileSelector},
        {"firebase_core", registerFirebaseCore},
        {"firebase_messaging", registerFirebaseMessaging},
        {"web_auth_session", registerWebAuthSession},
        {"google_sign_in", registerGoogleSignIn},
        {"local_auth", registerLocalAuth},
        {"package_info", registerPackageInfo},
        {"key_value_store", registerKeyValueStore},
        {"url_opener", registerUrlOpener},
        {"window_to_front", registerWindowToFront},
    };
    return entries;
}

void registerPlugins(engine::PluginRegistry *registry, std::span<const PluginEntry> plugins)
{
    // Order follows the span exactly, so all() registers deep_links first and window_to_front
    // last; each name is read as Latin-1.
    for (const PluginEntry &plugin : plugins)
        plugin.registerWith(registry->registrarForPlugin(QString::fromLatin1(plugin.name)));
}

} // namespace plugins
