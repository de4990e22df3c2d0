#pragma once

#include "engine/messenger.h"

#include <QObject>
#include <QVariantMap>

namespace plugins {

// Firebase has no desktop SDK here: initialisation only checks the options
// and remembers that an app exists.
class FirebaseCorePlugin : public QObject {
    Q_OBJECT
public:
    explicit FirebaseCorePlugin(engine::BinaryMessenger *messenger, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

    bool initialised() const { return m_initialised; }

private:
    bool m_initialised = false;
    QVariantMap m_options;
};

} // namespace plugins
