/*
 * Publishes the hub's links to App: getInitialLink answers with the link the process started with,
 * or null when there is none, and later links go out as events on a stream. Until App listens,
 * send keeps up to 16 links, which the stream's listen handler flushes in order; cancel drops the
 * sink, so later links wait again.
 */
#include "deep_links.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <utility>

namespace plugins {

DeepLinksPlugin::DeepLinksPlugin(engine::BinaryMessenger *messenger, DeepLinkHub *hub, QObject *parent)
    : QObject(parent), m_hub(hub)
{
    bindChannel(messenger, engine::channels::DeepLinks, this);
    if (!messenger)
        return;
    // The handlers capture a guarded pointer, so they do nothing if the plug-in is destroyed
    // before the messenger calls them.
    QPointer<DeepLinksPlugin> self(this);
    messenger->setStreamHandler(engine::channels::DeepLinkEvents,
                                {[self](const QVariant &, engine::EventSink sink) {
                                     if (!self)
                                         return;
                                     self->m_sink = std::move(sink);
                                     // std::exchange empties the queue before sending, so it
                                     // starts fresh for the next time the sink is cleared.
                                     for (const QString &link : std::exchange(self->m_waiting, {}))
                                         self->m_sink(link);
                                 },
                                 [self] {
                                     if (self)
                                         self->m_sink = nullptr;
                                 }});
    if (hub)
        connect(hub, &DeepLinkHub::linkReceived, this, &DeepLinksPlugin::send);
}

void DeepLinksPlugin::send(const QString &link)
{
    if (m_sink) {
        m_sink(link);
        return;
    }
    // A link handed over while App is still starting goes to its first listener.
    constexpr qsizetype kMaxWaiting = 16;
    // Once 16 links are waiting, further ones are dropped.
    if (m_waiting.size() < kMaxWaiting)
        m_waiting << link;
}

void DeepLinksPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method == QLatin1String("getInitialLink")) {
        const QString link = m_hub ? m_hub->initialLink() : QString();
        reply(engine::MethodResult::success(link.isEmpty() ? QVariant() : QVariant(link)));
    } else {
        reply(engine::MethodResult::notImplementedResult());
    }
}

void registerDeepLinks(engine::PluginRegistrar *registrar)
{
    new DeepLinksPlugin(registrar->messenger(), DeepLinkHub::instance(), pluginParent(registrar->view()));
}

} // namespace plugins
