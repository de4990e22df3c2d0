#pragma once

#include "engine/messenger.h"

#include <QObject>

#include <memory>

class QSettings;

namespace plugins {

// Text values in a QSettings file of their own, so clearing the store never
// touches any other settings of the program.
class KeyValueStorePlugin : public QObject {
    Q_OBJECT
public:
    // filePath empty: defaultFilePath().
    KeyValueStorePlugin(engine::BinaryMessenger *messenger, const QString &filePath = {}, QObject *parent = nullptr);
    ~KeyValueStorePlugin() override;
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

    QString filePath() const;
    static QString defaultFilePath();

private:
    engine::MethodResult synced(QVariant value);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace plugins
