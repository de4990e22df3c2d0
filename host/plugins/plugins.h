#pragma once

#include <span>

namespace engine {
class PluginRegistrar;
class PluginRegistry;
} // namespace engine

namespace plugins {

struct PluginEntry {
    const char *name; // the plug-in's own registration name
    void (*registerWith)(engine::PluginRegistrar *);
};

void registerDeepLinks(engine::PluginRegistrar *);
void registerConnectivity(engine::PluginRegistrar *);
void registerWebViewWindow(engine::PluginRegistrar *);
void registerFilePicker(engine::PluginRegistrar *);
void registerFileSelector(engine::PluginRegistrar *);
void registerFirebaseCore(engine::PluginRegistrar *);
void registerFirebaseMessaging(engine::PluginRegistrar *);
void registerWebAuthSession(engine::PluginRegistrar *);
void registerGoogleSignIn(engine::PluginRegistrar *);
void registerLocalAuth(engine::PluginRegistrar *);
void registerPackageInfo(engine::PluginRegistrar *);
void registerKeyValueStore(engine::PluginRegistrar *);
void registerUrlOpener(engine::PluginRegistrar *);
void registerWindowToFront(engine::PluginRegistrar *);

// The fourteen plug-ins in the order they must be registered.
std::span<const PluginEntry> all();

// Registers the given plug-ins in the given order.
void registerPlugins(engine::PluginRegistry *registry, std::span<const PluginEntry> plugins);

} // namespace plugins
