// Placeholder registrations until each plug-in has its own file.
#include "plugins.h"

namespace plugins {
// Each of these takes the registrar and does nothing with it, so an entry of all() bound to one
// registers no channel while registerPlugins still runs through the whole list.
void registerDeepLinks(engine::PluginRegistrar *) {}
void registerConnectivity(engine::PluginRegistrar *) {}
void registerWebViewWindow(engine::PluginRegistrar *) {}
void registerFilePicker(engine::PluginRegistrar *) {}
void registerFileSelector(engine::PluginRegistrar *) {}
void registerFirebaseCore(engine::PluginRegistrar *) {}
void registerFirebaseMessaging(engine::PluginRegistrar *) {}
void registerWebAuthSession(engine::PluginRegistrar *) {}
void registerGoogleSignIn(engine::PluginRegistrar *) {}
void registerLocalAuth(engine::PluginRegistrar *) {}
void registerPackageInfo(engine::PluginRegistrar *) {}
void registerKeyValueStore(engine::PluginRegistrar *) {}
void registerUrlOpener(engine::PluginRegistrar *) {}
void registerWindowToFront(engine::PluginRegistrar *) {}
} // namespace plugins
