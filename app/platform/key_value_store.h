#pragma once
// The key-value store plug-in (one text value per key), through its channel.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace platform::kv {

// None when the key is absent or the store can't be read.
QCoro::Task<std::optional<QString>> getString(QString key);
QCoro::Task<bool> setString(QString key, QString value);
QCoro::Task<bool> remove(QString key);
// Clears this application's store only.
QCoro::Task<bool> clear();

} // namespace platform::kv
