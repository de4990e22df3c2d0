#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the host's tests: records each
// request and answers with a fixed status and body, or not at all.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

struct LoopbackRequest {
    QByteArray method;
    QByteArray target;
    QByteArray body;
    QUrlQuery form() const { return QUrlQuery(QString::fromUtf8(body).replace(QLatin1Char('+'), QLatin1Char(' '))); }
};

class LoopbackHttp : public QObject {
public:
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool silent = false; // accept and never answer
    QList<LoopbackRequest> requests;

    LoopbackHttp() { m_server.listen(QHostAddress::LocalHost, 0); connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); }); }

    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                qsizetype length = 0;
                for (const QByteArray &line : head.split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (buffer->size() < end + 4 + length)
                    return;
                const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
                requests.append({first.value(0), first.value(1), buffer->mid(end + 4, length)});
                buffer->clear();
                if (silent)
                    return;
                const QByteArray payload = requests.last().method == "HEAD" ? QByteArray() : body;
                socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType +
                              "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + payload);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
};
