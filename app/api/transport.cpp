/*
 * Allows a URL to carry credentials only over https or wss, or to a host that is "localhost" in
 * any case or a loopback IP literal.
 */
#include "api/transport.h"

#include <QHostAddress>

namespace api {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    // A host name other than localhost gives a null address, so it never counts as loopback.
    return !address.isNull() && address.isLoopback();
}

bool isPrivateTransport(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss") || isLoopbackHost(url.host());
}

} // namespace api
