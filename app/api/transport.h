#pragma once
// Where the client may send a bearer token or a console token: only over an
// encrypted connection, or to this machine itself (the demo backend).

#include <QUrl>

namespace api {

// A loopback address (127.0.0.0/8, ::1) or "localhost".
bool isLoopbackHost(const QString &host);
// https or wss, or any scheme to a loopback host.
bool isPrivateTransport(const QUrl &url);

} // namespace api
