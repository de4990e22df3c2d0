#include "url_opener.h"

#include "plugin_support.h"
#include "plugins.h"
#include "private_files.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <QDesktopServices>

namespace plugins {

OpenUrlFn systemUrlOpener()
{
    return [](const QUrl &url) {
        // The browser may be started here, and what the user saves with it
        // keeps the user's umask, not this process's private one.
        bool opened = false;
        withUserUmask([&opened, &url] { opened = QDesktopServices::openUrl(url); });
        return opened;
    };
}

bool isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // "https://portal.example@evil.example/" reads as the portal and opens
    // evil.example: addresses with user info are not opened at all.
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@')))
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

UrlOpenerPlugin::UrlOpenerPlugin(engine::BinaryMessenger *messenger, OpenUrlFn opener, QObject *parent)
    : QObject(parent), m_opener(std::move(opener))
{
    bindChannel(messenger, engine::channels::UrlOpener, this);
}

void UrlOpenerPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    const QUrl url(argumentsOf(call).value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (call.method == QLatin1String("canLaunch")) {
        reply(engine::MethodResult::success(isWebAddress(url)));
    } else if (call.method == QLatin1String("launch")) {
        // Every mode ends in the system browser; there is no in-app view here.
        const OpenUrlFn opener = m_opener ? m_opener : systemUrlOpener();
        const bool opened = isWebAddress(url) && opener(url);
        reply(engine::MethodResult::success(opened));
    } else {
        reply(engine::MethodResult::notImplementedResult());
    }
}

void registerUrlOpener(engine::PluginRegistrar *registrar)
{
    new UrlOpenerPlugin(registrar->messenger(), {}, pluginParent(registrar->view()));
}

} // namespace plugins
