#pragma once

#include "engine/messenger.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace plugins {

// No Cloud Messaging on this platform: no token, no messages, topics are
// accepted and forgotten, permission is never granted.
class FirebaseMessagingPlugin : public QObject {
    Q_OBJECT
public:
    explicit FirebaseMessagingPlugin(engine::BinaryMessenger *messenger, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

    static bool isValidTopic(const QString &topic);

    // Hands a message that arrived in the background to the handler App
    // registered; false when none is registered. (No push service delivers
    // any here, but this is the way in for one.)
    bool deliverBackgroundMessage(const QVariantMap &message);

private:
    engine::BinaryMessenger *m_messenger;
    QString m_backgroundChannel;
    QString m_backgroundMethod;
};

} // namespace plugins
