/*
 * Gives each plug-in from plugins::all(), in that order, the registrar for its Latin-1 name to
 * register with.
 */
#include "generated_plugin_registrant.h"

#include "plugins/plugins.h"

#include "engine/plugin_registry.h"

void RegisterGeneratedPlugins(engine::PluginRegistry *registry)
{
    for (const plugins::PluginEntry &plugin : plugins::all())
        plugin.registerWith(registry->registrarForPlugin(QString::fromLatin1(plugin.name)));
}
