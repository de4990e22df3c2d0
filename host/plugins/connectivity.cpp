/*
 * Answers the connectivity channel: checkConnectivity reports the network's kind from
 * QNetworkInformation, and hasInternetAccess sends a HEAD request to every usable probe address.
 * The replies of one call share a reference-counted round, so the first probe that gets any HTTP
 * status answers true, and only the last one to finish without a status answers false.
 */
#include "connectivity.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include "settings.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace plugins {

ConnectivityPlugin::ConnectivityPlugin(engine::BinaryMessenger *messenger, QStringList probes, int timeoutMs, QObject *parent)
    : QObject(parent), m_probes(std::move(probes)), m_timeoutMs(timeoutMs), m_network(new QNetworkAccessManager(this))
{
    // Any answer counts, a redirect as well.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    bindChannel(messenger, engine::channels::Connectivity, this);
}

QStringList ConnectivityPlugin::connectivityKinds()
{
    // The backend is loaded on the first call only; the static keeps later calls from trying again
    // after a failure.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return {QStringLiteral("other")};
    // Reachability is checked before the medium, so a disconnected network is "none" whatever
    // medium is reported.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {QStringLiteral("none")};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi:
        return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular:
        return {QStringLiteral("mobile")};
    default:
        return {QStringLiteral("other")};
    }
}

void ConnectivityPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method == QLatin1String("checkConnectivity"))
        reply(engine::MethodResult::success(connectivityKinds()));
    else if (call.method == QLatin1String("hasInternetAccess"))
        probe(std::move(reply));
    else
        reply(engine::MethodResult::notImplementedResult());
}

void ConnectivityPlugin::probe(engine::ReplyFn reply)
{
    // Shared by all probes of one call; answered makes sure reply runs only once.
    struct Round {
        engine::ReplyFn reply;
        int pending = 0;
        bool answered = false;
    };
    auto round = std::make_shared<Round>();
    round->reply = std::move(reply);
    for (const QString &address : std::as_const(m_probes)) {
        const QUrl url(address);
        // Invalid or scheme-less addresses send nothing and are not counted in pending.
        if (!url.isValid() || url.scheme().isEmpty())
            continue;
        QNetworkRequest request(url);
        request.setTransferTimeout(m_timeoutMs);
        QNetworkReply *probeReply = m_network->head(request);
        ++round->pending;
        connect(probeReply, &QNetworkReply::finished, this, [round, probeReply] {
            probeReply->deleteLater();
            --round->pending;
            if (round->answered)
                return;
            // Any HTTP status means the address was reached.
            const bool reached = probeReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            // Example with three probes: if the first gets a 404, reached is true and the answer
            // is true at once, and the other two only count down; if all three fail, the third, at
            // pending 0, answers false.
            if (reached || round->pending == 0) {
                round->answered = true;
                round->reply(engine::MethodResult::success(reached));
            }
        });
    }
    // No usable address means no request went out, so the answer is false at once.
    if (round->pending == 0)
        round->reply(engine::MethodResult::success(false));
}

void registerConnectivity(engine::PluginRegistrar *registrar)
{
    QStringList probes;
    for (const char *address : settings::kReachabilityProbes) {
        if (*address)
            probes << QString::fromUtf8(address);
    }
    new ConnectivityPlugin(registrar->messenger(), probes, settings::kReachabilityTimeoutMs, pluginParent(registrar->view()));
}

} // namespace plugins
