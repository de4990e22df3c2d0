/*
 * Holds the process-wide messenger and engine view that the platform wrappers reach through
 * channel and engineView.
 */
#include "platform.h"

#include <QPointer>
#include <QWidget>

namespace platform {

namespace {
engine::BinaryMessenger *g_messenger = nullptr;
// A QPointer, so engineView gives null once the view is destroyed.
QPointer<QWidget> g_view;
} // namespace

void setMessenger(engine::BinaryMessenger *messenger) { g_messenger = messenger; }
engine::BinaryMessenger *messenger() { return g_messenger; }
// Uses whatever messenger is set at that moment, null before setMessenger.
engine::MethodChannel channel(const QString &name) { return engine::MethodChannel(g_messenger, name); }

void setEngineView(QWidget *view) { g_view = view; }
QWidget *engineView() { return g_view; }

} // namespace platform
