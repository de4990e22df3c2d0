#pragma once

#include "engine/messenger.h"

#include <QObject>

namespace plugins {

// No Cloud Messaging on this platform: no token, no messages, topics are
// accepted and forgotten, permission is never granted.
class FirebaseMessagingPlugin : public QObject {
    Q_OBJECT
public:
    explicit FirebaseMessagingPlugin(engine::BinaryMessenger *messenger, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

    static bool isValidTopic(const QString &topic);
};

} // namespace plugins
