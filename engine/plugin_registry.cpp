/*
 * Looks up a plug-in's registrar by a linear search over names and creates one on the first
 * request, sharing the registry's messenger and view. registeredPluginNames lists the names in the
 * order they were first requested.
 */
#include "plugin_registry.h"

namespace engine {

PluginRegistrar *BasicPluginRegistry::registrarForPlugin(const QString &pluginName)
{
    for (const auto &registrar : m_registrars) {
        if (registrar->pluginName() == pluginName)
            return registrar.get();
    }
    // Held by unique_ptr, so pointers already handed out stay valid when the vector grows.
    m_registrars.push_back(std::make_unique<PluginRegistrar>(pluginName, m_messenger, m_view));
    return m_registrars.back().get();
}

QStringList BasicPluginRegistry::registeredPluginNames() const
{
    QStringList names;
    for (const auto &registrar : m_registrars)
        names << registrar->pluginName();
    return names;
}

} // namespace engine
