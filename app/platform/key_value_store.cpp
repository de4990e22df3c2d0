/*
 * Wraps the key-value store plug-in's four methods, each as one awaited call on a channel made by
 * store(). Writes, removals and clear report only whether the call ended without error. getString
 * also gives none when the value is not text, so a number stored under the key reads as absent.
 */
#include "key_value_store.h"

#include "platform.h"

#include "engine/channels.h"

namespace platform::kv {

namespace {
// Made anew on each call from the messenger set at that moment, so a later setMessenger applies to
// the next call.
engine::MethodChannel store() { return platform::channel(engine::channels::KeyValueStore); }
} // namespace

QCoro::Task<std::optional<QString>> getString(QString key)
{
    const QVariantMap args{{QStringLiteral("key"), key}};
    const QString method = QStringLiteral("getString");
    const engine::MethodResult result = co_await store().invoke(method, args);
    // Error, invalid and null answers all give none, so a caller can't tell a missing key from a
    // failed read.
    if (!result.ok() || !result.value.isValid() || result.value.isNull())
        co_return std::nullopt;
    if (result.value.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.value.toString();
}

QCoro::Task<bool> setString(QString key, QString value)
{
    const QVariantMap args{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    const QString method = QStringLiteral("setString");
    const engine::MethodResult result = co_await store().invoke(method, args);
    co_return result.ok();
}

QCoro::Task<bool> remove(QString key)
{
    const QVariantMap args{{QStringLiteral("key"), key}};
    const QString method = QStringLiteral("remove");
    const engine::MethodResult result = co_await store().invoke(method, args);
    co_return result.ok();
}

QCoro::Task<bool> clear()
{
    const QString method = QStringLiteral("clear");
    const engine::MethodResult result = co_await store().invoke(method);
    co_return result.ok();
}

} // namespace platform::kv
