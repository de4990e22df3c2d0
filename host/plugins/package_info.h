#pragma once

#include "engine/messenger.h"

#include <QObject>

namespace plugins {

// Name, identifier, version and build number from the build settings.
class PackageInfoPlugin : public QObject {
    Q_OBJECT
public:
    explicit PackageInfoPlugin(engine::BinaryMessenger *messenger, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);
};

} // namespace plugins
