#pragma once

#include "engine/messenger.h"

#include <QObject>
#include <QStringList>

class QNetworkAccessManager;

namespace plugins {

// Reports the network's kind and whether the internet answers. The probe
// addresses and their time-out come from the build settings; tests pass
// loopback ones.
class ConnectivityPlugin : public QObject {
    Q_OBJECT
public:
    ConnectivityPlugin(engine::BinaryMessenger *messenger, QStringList probes, int timeoutMs, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

    // What the system says about the network; "other" when no backend of
    // QNetworkInformation loads, so the probes decide.
    static QStringList connectivityKinds();

private:
    void probe(engine::ReplyFn reply);

    QStringList m_probes;
    int m_timeoutMs;
    QNetworkAccessManager *m_network;
};

} // namespace plugins
