/*
 * Serves a text-only key-value store over its channel, kept in an INI file that the constructor
 * makes owner-only before QSettings first opens it. Reads go straight to QSettings. Each write,
 * removal or clear is followed by synced, which tightens the file again, flushes it, and turns a
 * failed flush into a write_failed error instead of a true reply.
 */
#include "key_value_store.h"

#include "plugin_support.h"
#include "plugins.h"
#include "private_files.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace plugins {

KeyValueStorePlugin::KeyValueStorePlugin(engine::BinaryMessenger *messenger, const QString &filePath, QObject *parent)
    : QObject(parent)
{
    // An empty path selects key_value_store.ini in the application's writable data folder.
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    // Name, e-mail, balance and the support PIN: for this user's eyes only,
    // from the first write on, and tightened when an older start left it open.
    makePrivateFolder(QFileInfo(path).absolutePath());
    makePrivateFile(path);
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    bindChannel(messenger, engine::channels::KeyValueStore, this);
}

KeyValueStorePlugin::~KeyValueStorePlugin() = default;

QString KeyValueStorePlugin::filePath() const { return m_settings->fileName(); }

QString KeyValueStorePlugin::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .absoluteFilePath(QStringLiteral("key_value_store.ini"));
}

engine::MethodResult KeyValueStorePlugin::synced(QVariant value)
{
    // The write replaces the file and keeps its permissions: it must exist first.
    makePrivateFile(filePath());
    m_settings->sync();
    // The status is checked after sync, so a failure answers the call that caused it.
    if (m_settings->status() != QSettings::NoError)
        return engine::MethodResult::error(QStringLiteral("write_failed"), QStringLiteral("Could not write ") + filePath());
    return engine::MethodResult::success(std::move(value));
}

void KeyValueStorePlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    const QString &method = call.method;
    const QVariantMap args = argumentsOf(call);
    const QString key = args.value(QStringLiteral("key")).toString();
    // Every value comes back as a string, whatever type the file held; getString below answers
    // null for a missing key rather than an empty string.
    if (method == QLatin1String("getAll")) {
        m_settings->sync(); // pick up what another process wrote
        QVariantMap all;
        for (const QString &name : m_settings->allKeys())
            all.insert(name, m_settings->value(name).toString());
        reply(engine::MethodResult::success(all));
    } else if (method == QLatin1String("getString")) {
        const QVariant value = m_settings->value(key);
        reply(engine::MethodResult::success(value.isValid() ? QVariant(value.toString()) : QVariant()));
    } else if (method == QLatin1String("setString") || method == QLatin1String("remove")) {
        // Empty keys are refused only for setString and remove.
        if (key.isEmpty()) {
            reply(engine::MethodResult::error(QStringLiteral("invalid_key"), QStringLiteral("The key is empty")));
            return;
        }
        if (method == QLatin1String("setString"))
            m_settings->setValue(key, args.value(QStringLiteral("value")).toString());
        else
            m_settings->remove(key);
        reply(synced(true));
    } else if (method == QLatin1String("clear")) {
        // Empties only this store's own file, then syncs it like any other write.
        m_settings->clear();
        reply(synced(true));
    } else {
        reply(engine::MethodResult::notImplementedResult());
    }
}

void registerKeyValueStore(engine::PluginRegistrar *registrar)
{
    new KeyValueStorePlugin(registrar->messenger(), {}, pluginParent(registrar->view()));
}

} // namespace plugins
