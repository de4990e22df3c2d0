#pragma once

namespace engine {
class PluginRegistry;
}

// Registers the platform plug-ins, in their fixed order.
void RegisterGeneratedPlugins(engine::PluginRegistry *registry);
