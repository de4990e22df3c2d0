#pragma once

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>

#include <QWidget>

namespace plugins {

// Brings the window of the registrar's view to the front.
class WindowToFrontPlugin : public QObject {
    Q_OBJECT
public:
    WindowToFrontPlugin(engine::BinaryMessenger *messenger, QWidget *view, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

private:
    QPointer<QWidget> m_view;
};

} // namespace plugins
