#pragma once

#include "engine/messenger.h"

#include <QObject>
#include <QUrl>

#include <functional>

namespace plugins {

// Hands an address to the system browser; true when the system took it.
using OpenUrlFn = std::function<bool(const QUrl &)>;

// The opener the URL opener, the web-authentication session and Google
// sign-in use when given none: QDesktopServices.
OpenUrlFn systemUrlOpener();

// Only web addresses leave the application: http or https with a host and
// without user info.
bool isWebAddress(const QUrl &url);

class UrlOpenerPlugin : public QObject {
    Q_OBJECT
public:
    // An empty opener means systemUrlOpener() at the time of each call.
    UrlOpenerPlugin(engine::BinaryMessenger *messenger, OpenUrlFn opener, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

private:
    OpenUrlFn m_opener;
};

} // namespace plugins
