#pragma once

#include "messenger.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

namespace engine {

// What one plug-in gets to register its channels with.
class PluginRegistrar {
public:
    PluginRegistrar(QString pluginName, BinaryMessenger *messenger, QWidget *view)
        : m_name(std::move(pluginName)), m_messenger(messenger), m_view(view)
    {
    }
    const QString &pluginName() const { return m_name; }
    BinaryMessenger *messenger() const { return m_messenger; }
    // The engine view; its window() is the application window.
    QWidget *view() const { return m_view; }

private:
    QString m_name;
    BinaryMessenger *m_messenger;
    QWidget *m_view;
};

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    // One registrar per plug-in name; asking again gives the same one.
    virtual PluginRegistrar *registrarForPlugin(const QString &pluginName) = 0;
};

// Hands out registrars and remembers in which order the names were asked for.
class BasicPluginRegistry : public PluginRegistry {
public:
    BasicPluginRegistry(BinaryMessenger *messenger, QWidget *view) : m_messenger(messenger), m_view(view) {}

    PluginRegistrar *registrarForPlugin(const QString &pluginName) override;
    QStringList registeredPluginNames() const;

private:
    BinaryMessenger *m_messenger;
    QWidget *m_view;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
};

} // namespace engine
