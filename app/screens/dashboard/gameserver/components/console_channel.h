#pragma once
// The live console's WebSocket: JSON text frames written with "event" first,
// frames queued until the socket is connected (Qt drops them before),
// certificate checks of wss: left on. It never reconnects by itself.

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

class QWebSocket;

class ConsoleChannel : public QObject {
    Q_OBJECT
public:
    explicit ConsoleChannel(QObject *parent = nullptr);
    ~ConsoleChannel() override;

    // Starts connecting; false when the address cannot be opened at all, and
    // for a ws: address that does not lead to this machine.
    bool open(const QString &url);
    // Sends now when connected, else once the connection is up.
    void send(const QString &event, const nlohmann::ordered_json &args);
    // Closes without reporting the end.
    void close();
    bool hasEnded() const { return m_ended; }

    // {"event":...,"args":[...]} without white space.
    static QString frame(const QString &event, const nlohmann::ordered_json &args);

    struct Event {
        QString name;
        nlohmann::ordered_json args; // always a list
        // Not 0 when only the start of the frame was read: its length.
        qsizetype cutFrame = 0;
    };
    // Frames longer than this (in UTF-16 units) are not read whole: reading
    // one would block the window. Only one that starts with its event and
    // then a text as its first argument is taken, that text cut to this length.
    static constexpr qsizetype kMaxFrameLength = 64 * 1024;
    // The event of an incoming text frame; none unless the frame is an object
    // with a text event and a list of args.
    static std::optional<Event> parseFrame(const QString &text);

signals:
    // A well-formed frame (an object with a text event and a list of args),
    // or the start of a long one (cutFrame its length).
    void eventReceived(const QString &event, const nlohmann::ordered_json &args, qsizetype cutFrame);
    void failed();
    void ended();

private:
    void onText(const QString &text);
    void flush();

    QWebSocket *m_socket = nullptr;
    QStringList m_pending;
    bool m_connected = false;
    bool m_ended = false;
};
