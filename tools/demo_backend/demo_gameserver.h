#pragma once
// The demo game server's live console: a small WebSocket endpoint on
// 127.0.0.1 that speaks the console protocol (auth, coloured output, answers
// to commands). Needs a running Qt event loop.

class QObject;

namespace demo {

// Starts the endpoint on a free port; the console route hands out its address.
// False when it cannot listen.
bool startConsoleServer(QObject *parent);

} // namespace demo
