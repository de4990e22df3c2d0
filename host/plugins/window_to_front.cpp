/*
 * Serves the window-to-front channel: an "activate" call raises the window that holds the
 * registrar's view and reports whether it could.
 */
#include "window_to_front.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <QWidget>

namespace plugins {

WindowToFrontPlugin::WindowToFrontPlugin(engine::BinaryMessenger *messenger, QWidget *view, QObject *parent)
    : QObject(parent), m_view(view)
{
    bindChannel(messenger, engine::channels::WindowToFront, this);
}

void WindowToFrontPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    // Any other method is answered as not implemented, before any window is touched.
    if (call.method != QLatin1String("activate")) {
        reply(engine::MethodResult::notImplementedResult());
        return;
    }
    // The reply follows bringToFront's result: true on success, else a "no_window" error. m_view
    // is a QPointer, so a destroyed view arrives as null.
    if (bringToFront(windowOf(m_view)))
        reply(engine::MethodResult::success(true));
    else
        reply(engine::MethodResult::error(QStringLiteral("no_window"), QStringLiteral("There is no window to activate")));
}

void registerWindowToFront(engine::PluginRegistrar *registrar)
{
    new WindowToFrontPlugin(registrar->messenger(), registrar->view(), pluginParent(registrar->view()));
}

} // namespace plugins
