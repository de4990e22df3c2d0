#pragma once
// Where App reaches the platform: the engine's messenger and view, set once
// by the entry (or by a test).

#include "engine/channel.h"

class QWidget;

namespace platform {

void setMessenger(engine::BinaryMessenger *messenger);
engine::BinaryMessenger *messenger();
engine::MethodChannel channel(const QString &name);

void setEngineView(QWidget *view);
QWidget *engineView();

} // namespace platform
