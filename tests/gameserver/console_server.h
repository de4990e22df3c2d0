/*
 * Runs a WebSocket server on the loopback address at a port the system picks, and keeps one Client
 * record per accepted connection in arrival order, so index 0 is the first connection. Each
 * record's frames grow from textMessageReceived and its closed flag turns from disconnected, both
 * on the event loop, so tests read them after a QTRY wait. closeAll only asks each open socket to
 * close, and the flags turn once the disconnect arrives.
 */
#pragma once
// A real WebSocket endpoint on 127.0.0.1 for console tests: records every
// frame it receives, per connection, and sends what the test asks.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace gstest {

class ConsoleServer : public QObject {
public:
    struct Client {
        QWebSocket *socket = nullptr;
        QStringList frames;
        bool closed = false;
    };

    ConsoleServer() : m_server(QStringLiteral("test console"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                // Shared between m_clients and the two lambdas below, so the record outlives any
                // order in which they are released.
                auto client = std::make_shared<Client>();
                socket->setParent(this); // the server does not own what it hands out
                client->socket = socket;
                m_clients << client;
                connect(socket, &QWebSocket::textMessageReceived, this, [client](const QString &text) { client->frames << text; });
                connect(socket, &QWebSocket::disconnected, this, [client] { client->closed = true; });
            }
        });
    }

    QString url() const { return QStringLiteral("ws://127.0.0.1:%1/console").arg(m_server.serverPort()); }
    int connections() const { return int(m_clients.size()); }
    int openConnections() const
    {
        int n = 0;
        for (const auto &c : m_clients)
            n += c->closed ? 0 : 1;
        return n;
    }
    const Client &client(int i) const { return *m_clients.at(i); }
    // Empty for an index past the end, so QTRY_COMPARE on frames(0) can poll before the first
    // client connects; client() and send() need the index in range.
    QStringList frames(int i) const { return i < m_clients.size() ? m_clients.at(i)->frames : QStringList(); }
    void send(int i, const QString &frame) { m_clients.at(i)->socket->sendTextMessage(frame); }
    void sendToOpen(const QString &frame)
    {
        for (const auto &c : m_clients)
            if (!c->closed)
                c->socket->sendTextMessage(frame);
    }
    void closeAll()
    {
        for (const auto &c : m_clients)
            if (!c->closed)
                c->socket->close();
    }

private:
    QWebSocketServer m_server;
    QList<std::shared_ptr<Client>> m_clients;
};

} // namespace gstest
