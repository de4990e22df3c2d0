#include "screens/dashboard/gameserver/components/console_channel.h"

#include "api/reply.h"

#include <QUrl>
#include <QWebSocket>

ConsoleChannel::ConsoleChannel(QObject *parent) : QObject(parent)
{
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_connected = true;
        flush();
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &ConsoleChannel::onText);
    // Qt 6.4 names the signal error(); errorOccurred came later.
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] { emit failed(); });
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        m_connected = false;
        if (m_ended)
            return;
        m_ended = true;
        emit ended();
    });
}

ConsoleChannel::~ConsoleChannel()
{
    close();
}

bool ConsoleChannel::open(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
        return false;
    m_socket->open(address);
    return true;
}

QString ConsoleChannel::frame(const QString &event, const nlohmann::ordered_json &args)
{
    // Written by hand: the key order matters and QJsonDocument sorts keys.
    const nlohmann::ordered_json name = api::toStd(event);
    return api::toQString("{\"event\":" + name.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                          + ",\"args\":" + args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}");
}

void ConsoleChannel::send(const QString &event, const nlohmann::ordered_json &args)
{
    if (m_ended)
        return;
    m_pending << frame(event, args);
    if (m_connected)
        flush();
}

void ConsoleChannel::flush()
{
    const QStringList frames = std::exchange(m_pending, {});
    for (const QString &f : frames)
        m_socket->sendTextMessage(f);
}

void ConsoleChannel::close()
{
    if (!m_socket)
        return;
    m_ended = true;
    m_pending.clear();
    m_socket->disconnect(this);
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->close();
}

std::optional<ConsoleChannel::Event> ConsoleChannel::parseFrame(const QString &text)
{
    api::Json decoded = api::parseJson(text);
    if (!decoded.is_object())
        return std::nullopt;
    const auto event = decoded.find("event");
    const auto args = decoded.find("args");
    if (event == decoded.end() || !event->is_string() || args == decoded.end() || !args->is_array())
        return std::nullopt;
    return Event{api::toQString(event->get<std::string>()), std::move(*args)};
}

void ConsoleChannel::onText(const QString &text)
{
    if (const std::optional<Event> event = parseFrame(text))
        emit eventReceived(event->name, event->args);
}
