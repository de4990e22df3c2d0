/*
 * Answers every call on the web-view-window channel with an "unavailable" error, whatever its
 * method; the plugin keeps no state.
 */
#include "web_view_window.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

namespace plugins {

WebViewWindowPlugin::WebViewWindowPlugin(engine::BinaryMessenger *messenger, QObject *parent) : QObject(parent)
{
    bindChannel(messenger, engine::channels::WebViewWindow, this);
}

void WebViewWindowPlugin::handleCall(const engine::MethodCall &, engine::ReplyFn reply)
{
    // The method is not read: even an unknown one gets this error rather than not-implemented.
    reply(engine::MethodResult::error(QStringLiteral("unavailable"), QStringLiteral("No web view window on this platform")));
}

void registerWebViewWindow(engine::PluginRegistrar *registrar)
{
    new WebViewWindowPlugin(registrar->messenger(), pluginParent(registrar->view()));
}

} // namespace plugins
