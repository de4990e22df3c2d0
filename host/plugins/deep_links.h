#pragma once

#include "deep_link_hub.h"

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace plugins {

// Publishes the hub's links: the initial one on request, later ones as events.
class DeepLinksPlugin : public QObject {
    Q_OBJECT
public:
    DeepLinksPlugin(engine::BinaryMessenger *messenger, DeepLinkHub *hub, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

private:
    QPointer<DeepLinkHub> m_hub;
    void send(const QString &link);

    engine::EventSink m_sink;
    QStringList m_waiting; // received before App listened
};

} // namespace plugins
