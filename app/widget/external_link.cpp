#include "widget/external_link.h"

#include "platform/platform.h"

#include "engine/channels.h"

#include <QUrl>
#include <QVariantMap>

bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // User info makes an address read as one host and open another.
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@')))
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool openExternalUrl(const QString &address)
{
    // Addresses often come from the server; only web pages go to the browser.
    if (!isWebAddress(address))
        return false;
    const QVariantMap args{{QStringLiteral("url"), address.trimmed()},
                           {QStringLiteral("mode"), QStringLiteral("externalApplication")}};
    platform::channel(engine::channels::UrlOpener).invoke(QStringLiteral("launch"), args, [](engine::MethodResult) {});
    return true;
}
