#pragma once

#include "engine/messenger.h"

#include <QObject>

namespace plugins {

// No device-owner check is wired up on Linux: unsupported, and authentication
// fails with "NotAvailable".
class LocalAuthPlugin : public QObject {
    Q_OBJECT
public:
    explicit LocalAuthPlugin(engine::BinaryMessenger *messenger, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);
};

} // namespace plugins
