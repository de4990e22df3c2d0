#pragma once

#include "engine/messenger.h"

#include <QObject>

namespace plugins {

// There is no web view of our own here; the browser flows use the system browser.
class WebViewWindowPlugin : public QObject {
    Q_OBJECT
public:
    explicit WebViewWindowPlugin(engine::BinaryMessenger *messenger, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);
};

} // namespace plugins
