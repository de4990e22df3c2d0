#include "view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace engine {

ViewController::ViewController(const QString &appLibraryPath)
    : m_messenger(std::make_unique<LocalMessenger>()),
      m_view(new EngineView),
      m_registry(m_messenger.get(), m_view)
{
    m_context = EngineContext{kAbiVersion, m_messenger.get(), m_view};
    if (appLibraryPath.isEmpty())
        return;
    // Never resolved through the search path or the working directory.
    if (!QFileInfo(appLibraryPath).isAbsolute()) {
        m_loadError = QStringLiteral("App library path is not absolute: ") + appLibraryPath;
        return;
    }
    m_library.setFileName(appLibraryPath);
    if (!m_library.load()) {
        m_loadError = m_library.errorString();
        return;
    }
    m_entry = reinterpret_cast<AppEntry>(m_library.resolve(kAppEntrySymbol));
    if (!m_entry) {
        m_loadError = m_library.errorString();
        return;
    }
    QTimer::singleShot(0, m_view, [this] { runEntry(); });
}

ViewController::~ViewController()
{
    // App's widgets cancel their channel subscriptions as they go, so the view
    // must not outlive the messenger (the window would delete it only later).
    delete m_view.data();
}

PluginRegistrar *ViewController::registrarForPlugin(const QString &pluginName)
{
    return m_registry.registrarForPlugin(pluginName);
}

void ViewController::runEntry()
{
    if (m_entryRan || !m_entry)
        return;
    m_entryRan = true;
    m_entry(&m_context);
}

QString ViewController::defaultAppLibraryPath()
{
    const QDir dir(QCoreApplication::applicationDirPath());
#if defined(Q_OS_MACOS)
    return dir.absoluteFilePath(QStringLiteral("App.dylib"));
#elif defined(Q_OS_WIN)
    return dir.absoluteFilePath(QStringLiteral("App.dll"));
#else
    return dir.absoluteFilePath(QStringLiteral("libApp.so"));
#endif
}

} // namespace engine
