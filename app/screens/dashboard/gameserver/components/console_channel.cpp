/*
 * Wraps a QWebSocket for the live console. open checks the address; send queues frames built by
 * frame, and these go out once the connected signal flushes them; incoming text passes through
 * parseFrame to eventReceived. m_ended turns send into a no-op and lets ended be emitted at most
 * once. close sets it and cuts the socket's signals to this object. Frames longer than
 * kMaxFrameLength are not parsed as JSON: FrameStart scans only their beginning and keeps the
 * event name and the first argument, cut at the limit.
 */
#include "screens/dashboard/gameserver/components/console_channel.h"

#include "api/reply.h"
#include "api/transport.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>

ConsoleChannel::ConsoleChannel(QObject *parent) : QObject(parent)
{
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_connected = true;
        // Frames queued before the connection came up are sent now, in the order they were queued.
        flush();
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &ConsoleChannel::onText);
    // Qt 6.4 names the signal error(); errorOccurred came later.
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] { emit failed(); });
    // A refused connection reports its end before its error: the end is
    // told on the next turn, after an error of the same turn.
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        m_connected = false;
        // The deferred lambda checks m_ended, so a close in between, which sets it, or a second
        // disconnect reports no end.
        QTimer::singleShot(0, this, [this] {
            if (m_ended)
                return;
            m_ended = true;
            emit ended();
        });
    });
}

ConsoleChannel::~ConsoleChannel()
{
    // close disconnects the socket from this object first, so destroying the channel emits neither
    // failed nor ended.
    close();
}

bool ConsoleChannel::open(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
        return false;
    // The first frame carries the console token: never in clear.
    if (!api::isPrivateTransport(address))
        return false;
    // This only starts the handshake; an error is reported later through failed.
    m_socket->open(address);
    return true;
}

QString ConsoleChannel::frame(const QString &event, const nlohmann::ordered_json &args)
{
    // Written by hand: the key order matters and QJsonDocument sorts keys.
    const nlohmann::ordered_json name = api::toStd(event);
    // The replace handler keeps dump from throwing on invalid UTF-8. For example, event "auth"
    // with args ["t"] gives {"event":"auth","args":["t"]}.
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
    // The queue is swapped out before the loop, so each frame is sent once.
    const QStringList frames = std::exchange(m_pending, {});
    for (const QString &f : frames)
        m_socket->sendTextMessage(f);
}

void ConsoleChannel::close()
{
    if (!m_socket)
        return;
    // Setting m_ended stops further sends, and disconnecting this object from the socket keeps the
    // close from emitting ended or failed.
    m_ended = true;
    m_pending.clear();
    m_socket->disconnect(this);
    // A socket that is already unconnected is left alone.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->close();
}

namespace {

// Reads the start of a long frame without reading the rest: {"event":
// "...","args":["... up to the limit. Anything else gives none.
class FrameStart {
public:
    explicit FrameStart(QStringView text) : m_text(text) {}

    std::optional<ConsoleChannel::Event> read()
    {
        skipBlanks();
        if (!take(u'{'))
            return std::nullopt;
        std::optional<QString> name;
        // At most two members are read: "event" with a string value first, then "args". Any other
        // key or order, or a first argument that is not a string, gives none. Arguments after the
        // first are not read.
        for (int member = 0; member < 2; ++member) {
            skipBlanks();
            const std::optional<QString> key = string(64);
            skipBlanks();
            if (!key || !take(u':'))
                return std::nullopt;
            skipBlanks();
            if (*key == QLatin1String("event") && !name) {
                name = string(1024);
                if (!name)
                    return std::nullopt;
                skipBlanks();
                if (!take(u','))
                    return std::nullopt;
            } else if (*key == QLatin1String("args") && name) {
                if (!take(u'['))
                    return std::nullopt;
                skipBlanks();
                bool complete = false;
                // For example, a 100000-unit frame whose first argument has 70000 units yields the
                // first 65536 units with cutFrame 100000; if the cut would split a surrogate pair,
                // 65535 units are kept.
                const std::optional<QString> first = string(ConsoleChannel::kMaxFrameLength, &complete);
                if (!first)
                    return std::nullopt;
                return ConsoleChannel::Event{*name, nlohmann::ordered_json::array({api::toStd(*first)}),
                                             complete ? 0 : m_text.size()};
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    void skipBlanks()
    {
        while (m_at < m_text.size()) {
            const char16_t c = m_text.at(m_at).unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_at;
        }
    }
    bool take(char16_t c)
    {
        if (m_at >= m_text.size() || m_text.at(m_at).unicode() != c)
            return false;
        ++m_at;
        return true;
    }
    // A JSON string of at most `limit` units; with `complete`, a longer one
    // is cut there (never inside a surrogate pair) instead of refused.
    std::optional<QString> string(qsizetype limit, bool *complete = nullptr)
    {
        if (!take(u'"'))
            return std::nullopt;
        QString out;
        while (m_at < m_text.size()) {
            const char16_t c = m_text.at(m_at++).unicode();
            if (c == u'"') {
                if (complete)
                    *complete = true;
                return out;
            }
            // The closing-quote test comes first, so a string of exactly limit units still
            // completes.
            if (out.size() >= limit) {
                if (!complete)
                    return std::nullopt;
                // Dropping a trailing high surrogate keeps the cut text valid UTF-16.
                if (out.back().isHighSurrogate())
                    out.chop(1);
                *complete = false;
                return out;
            }
            // Raw control characters are not allowed inside a JSON string.
            if (c < 0x20)
                return std::nullopt;
            if (c != u'\\') {
                out += QChar(c);
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            const char16_t e = m_text.at(m_at++).unicode();
            switch (e) {
            case u'"': out += u'"'; break;
            case u'\\': out += u'\\'; break;
            case u'/': out += u'/'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'u': {
                if (m_at + 4 > m_text.size())
                    return std::nullopt;
                bool ok = false;
                const uint unit = m_text.sliced(m_at, 4).toString().toUInt(&ok, 16);
                if (!ok)
                    return std::nullopt;
                m_at += 4;
                out += QChar(char16_t(unit));
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // Text that ends before the closing quote, without reaching the limit, gives none.
        return std::nullopt;
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

std::optional<ConsoleChannel::Event> ConsoleChannel::parseFrame(const QString &text)
{
    // Long frames go to the scanner; shorter ones are parsed whole.
    if (text.size() > kMaxFrameLength)
        return FrameStart(text).read();
    api::Json decoded = api::parseJson(text);
    if (!decoded.is_object())
        return std::nullopt;
    const auto event = decoded.find("event");
    const auto args = decoded.find("args");
    if (event == decoded.end() || !event->is_string() || args == decoded.end() || !args->is_array())
        return std::nullopt;
    // Only event and args are checked, and any other members are ignored.
    return Event{api::toQString(event->get<std::string>()), std::move(*args), 0};
}

void ConsoleChannel::onText(const QString &text)
{
    if (const std::optional<Event> event = parseFrame(text))
        emit eventReceived(event->name, event->args, event->cutFrame);
}
