#pragma once

#include "app_entry.h"
#include "engine_view.h"
#include "local_messenger.h"
#include "plugin_registry.h"

#include <QLibrary>
#include <QPointer>
#include <QString>

#include <memory>

namespace engine {

// Owns the messenger, the engine view and the plug-in registry, and starts App:
// the library is opened when the controller is created, its entry runs from
// the event loop, so only after the host has registered the plug-ins.
class ViewController : public PluginRegistry {
public:
    // appLibraryPath must be absolute; an empty path starts nothing (tests).
    explicit ViewController(const QString &appLibraryPath);
    ~ViewController() override;

    EngineView *view() const { return m_view.data(); }
    LocalMessenger *messenger() const { return m_messenger.get(); }
    PluginRegistrar *registrarForPlugin(const QString &pluginName) override;
    QStringList registeredPluginNames() const { return m_registry.registeredPluginNames(); }

    // Why App could not be started, empty when it was.
    QString loadError() const { return m_loadError; }
    bool entryRan() const { return m_entryRan; }

    // The App library beside the running program.
    static QString defaultAppLibraryPath();

private:
    void runEntry();

    std::unique_ptr<LocalMessenger> m_messenger;
    QPointer<EngineView> m_view; // owned by the window it is put in
    BasicPluginRegistry m_registry;
    QLibrary m_library;
    AppEntry m_entry = nullptr;
    EngineContext m_context{};
    QString m_loadError;
    bool m_entryRan = false;
};

} // namespace engine
