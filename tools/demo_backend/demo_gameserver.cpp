// The demo game servers: console address and token, power actions, the
// server name, the EULA and the reinstall form; and the console endpoint.

#include "demo_gameserver.h"

#include "demo_account.h"
#include "demo_common.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>

using nlohmann::ordered_json;
using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;

namespace demo {

namespace {

// Port of the console endpoint, 0 while it is not listening. It is written on the main thread by
// startConsoleServer() and its destroyed handler, and read by getRoute() on the server's threads,
// hence atomic.
std::atomic<int> g_consolePort{0};

// Changing state of one game server. power becomes "offline" after stop or kill and "running"
// after start or restart. environment holds the values that the reinstall form shows and changes.
struct ServerState {
    std::string name;
    std::string eulaAcceptedAt; // empty: not accepted
    std::string power = "running";
    ordered_json environment;
};

// The game servers of the demo account (under stateMutex()).
std::map<std::string, ServerState> &servers()
{
    // Built once from products(): each product of type "gameserver" gets an entry with the name
    // from its detail. Id "2001" gets the Minecraft variables; every other game server gets the
    // Valheim ones.
    static std::map<std::string, ServerState> state = [] {
        std::map<std::string, ServerState> s;
        for (const Product &product : products()) {
            if (product.type != "gameserver")
                continue;
            ServerState server;
            server.name = product.detail.value("name", std::string());
            server.environment = product.id == "2001"
                ? ordered_json{{"SERVER_JARFILE", "server.jar"}, {"MINECRAFT_VERSION", "1.21.4"}, {"MAX_PLAYERS", "20"}}
                : ordered_json{{"SERVER_NAME", "Valheim Demo"}, {"WORLD_NAME", "Midgard"}, {"SERVER_PASSWORD", ""}};
            s[product.id] = server;
        }
        return s;
    }();
    return state;
}

// The token is derived from the id alone, e.g. "demo-console-2001". getRoute hands it out, and the
// auth event is checked against it.
std::string tokenFor(const std::string &id) { return "demo-console-" + id; }

// The id of a path "products/gameserver/{id}/...", or "".
std::string serverIdOf(const QString &path)
{
    // For "products/gameserver/2001/power", parts[2] is "2001". An id with no entry in servers()
    // yields "", which callers turn into a 404. Callers hold stateMutex().
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return {};
    const std::string id = parts.at(2).toStdString();
    return servers().count(id) ? id : std::string();
}

QString rest(const QString &path)
{
    // Everything after the id: "console", "eula/accept", or "" for the server's own path.
    return path.section(QLatin1Char('/'), 3);
}

// The console endpoint. Everything here runs on the main thread.
class ConsoleServer : public QObject {
public:
    // The parent passed in owns this object, and the socket server and timer made here are its
    // children, so they go with it.
    explicit ConsoleServer(QObject *parent) : QObject(parent)
    {
        m_server = new QWebSocketServer(QStringLiteral("Tavrel Demo-Konsole"), QWebSocketServer::NonSecureMode, this);
        connect(m_server, &QWebSocketServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal may stand for several.
            while (QWebSocket *socket = m_server->nextPendingConnection())
                accept(socket);
        });
        // A little life on the console while someone watches.
        auto *ticker = new QTimer(this);
        // Fires every 20 seconds, but broadcast() sends only to signed-in clients of server
        // "2001", so nothing goes out when none are watching.
        ticker->start(20000);
        connect(ticker, &QTimer::timeout, this, [this] {
            broadcast("2001", QStringLiteral("\x1b[90m[%1] [Server thread/INFO]: Automatisches Speichern der Welt ... fertig.\x1b[0m")
                                  .arg(time()));
        });
    }

    // Port 0 lets the system pick a free port on the loopback interface; port() reports that port
    // once listen() has succeeded.
    bool listen() { return m_server->listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server->serverPort(); }

    // Set by startConsoleServer() and cleared when the object is destroyed. It is atomic because
    // notifyPower() reads it from handler threads.
    static std::atomic<ConsoleServer *> instance;

    // Runs on the main thread, queued by notifyPower(). Stop and kill send two lines ending in
    // offline. Any other action, such as start or restart, sends its line and then the startup
    // log.
    void powerChanged(const std::string &id, const QString &action)
    {
        if (action == QLatin1String("stop") || action == QLatin1String("kill")) {
            broadcast(id, QStringLiteral("\x1b[33m[Tavrel Daemon]: Server wird %1 ...\x1b[0m")
                              .arg(action == QLatin1String("kill") ? QStringLiteral("hart beendet") : QStringLiteral("gestoppt")));
            broadcast(id, QStringLiteral("\x1b[31m[Tavrel Daemon]: Server ist offline.\x1b[0m"));
        } else {
            broadcast(id, QStringLiteral("\x1b[33m[Tavrel Daemon]: Server wird %1 ...\x1b[0m")
                              .arg(action == QLatin1String("restart") ? QStringLiteral("neu gestartet") : QStringLiteral("gestartet")));
            startupLog(id);
        }
    }

private:
    // One per open socket. serverId comes from the URL when the socket connects. authed stays
    // false, and the client gets no output, until a valid auth event arrives.
    struct Client {
        std::string serverId;
        bool authed = false;
    };

    static QString time() { return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")); }

    // Wraps one argument in an event frame: frame("console output", "hi") gives {"event":"console
    // output","args":["hi"]}. ordered_json keeps event before args.
    static QString frame(const char *event, const QString &arg)
    {
        ordered_json f;
        f["event"] = event;
        f["args"] = ordered_json::array({arg.toStdString()});
        return QString::fromStdString(f.dump());
    }

    void accept(QWebSocket *socket)
    {
        // "/console/{id}"
        const std::string id = socket->requestUrl().path().section(QLatin1Char('/'), 2, 2).toStdString();
        socket->setParent(this); // the server does not own what it hands out
        // Registered as not signed in. The id comes from the path "/console/2001", which splits
        // into "", "console" and "2001", so section 2 is the id. An unknown id is not refused
        // here, but it can never pass auth.
        m_clients[socket] = Client{id, false};
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) { onText(socket, text); });
        // Erasing the entry on disconnect keeps broadcast() from writing to closed sockets.
        // deleteLater is used because the socket is still emitting the signal.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_clients.erase(socket);
            socket->deleteLater();
        });
    }

    void send(QWebSocket *socket, const QString &line) { socket->sendTextMessage(frame("console output", line)); }

    // Goes to every signed-in client of that server, including the one that caused it.
    void broadcast(const std::string &id, const QString &line)
    {
        for (auto &[socket, client] : m_clients)
            if (client.authed && client.serverId == id)
                send(socket, line);
    }

    void startupLog(const std::string &id)
    {
        // One timestamp for the whole batch, so all startup lines show the same time.
        const QString t = time();
        // Same split as servers(): "2001" gets the Minecraft lines and any other id the Valheim
        // ones.
        const bool minecraft = id == "2001";
        QStringList lines;
        if (minecraft) {
            lines << QStringLiteral("\x1b[36m[%1] [main/INFO]: Starte Minecraft-Server 1.21.4\x1b[0m").arg(t)
                  << QStringLiteral("[%1] [Server thread/INFO]: Lade Eigenschaften").arg(t)
                  << QStringLiteral("[%1] [Server thread/INFO]: Spielmodus: \x1b[1mSurvival\x1b[0m").arg(t)
                  << QStringLiteral("[%1] [Server thread/INFO]: Bereite Spawn-Bereich vor: \x1b[32m100%\x1b[0m").arg(t)
                  << QStringLiteral("\x1b[38;5;208m[%1] [Server thread/WARN]: Ein Plugin verwendet eine veraltete API\x1b[0m").arg(t)
                  << QStringLiteral("\x1b[38;2;52;196;122m[%1] [Server thread/INFO]: Fertig (3,2 s)! Für Hilfe \"help\" eingeben\x1b[0m").arg(t);
        } else {
            lines << QStringLiteral("\x1b[36m[%1] Valheim-Server startet\x1b[0m").arg(t)
                  << QStringLiteral("[%1] Welt \x1b[1mMidgard\x1b[0m geladen").arg(t)
                  << QStringLiteral("\x1b[32m[%1] Spieler können beitreten\x1b[0m").arg(t);
        }
        for (const QString &line : lines)
            broadcast(id, line);
    }

    void onText(QWebSocket *socket, const QString &text)
    {
        auto it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
        Client &client = it->second;
        // Parsed without exceptions. Invalid JSON gives a discarded value, which is not an object,
        // so it is dropped without a reply, like any malformed message.
        const ordered_json message = ordered_json::parse(text.toStdString(), nullptr, false);
        if (!message.is_object() || !message.contains("event") || !message["event"].is_string())
            return;
        const std::string event = message["event"];
        // A missing args becomes an empty array; each event checks the shape it needs.
        const ordered_json args = message.value("args", ordered_json::array());
        if (event == "auth") {
            // The first argument must be a string equal to tokenFor() of the URL's id, and that id
            // must be a known server. On failure the socket gets "jwt error" and is closed with
            // the policy-violation code.
            const bool ok = args.is_array() && !args.empty() && args[0].is_string()
                && servers().count(client.serverId) && args[0].get<std::string>() == tokenFor(client.serverId);
            if (!ok) {
                socket->sendTextMessage(frame("jwt error", QStringLiteral("token invalid")));
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
                return;
            }
            client.authed = true;
            socket->sendTextMessage(QStringLiteral("{\"event\":\"auth success\",\"args\":[]}"));
            return;
        }
        // Every event other than auth is ignored until auth has succeeded.
        if (!client.authed)
            return;
        // The history goes only to the asking socket and is not broadcast. Any server other than
        // "2001" gets a single line instead.
        if (event == "send logs") {
            const std::string id = client.serverId;
            send(socket, QStringLiteral("\x1b[1m\x1b[33m[Tavrel Daemon]:\x1b[0m Verbunden mit der Demo-Konsole von \x1b[1m%1\x1b[0m")
                             .arg(QString::fromStdString(id)));
            const QString t = time();
            if (id == "2001") {
                for (const char *line : {"[%1] [Server thread/INFO]: Starte Minecraft-Server 1.21.4",
                                         "[%1] [Server thread/INFO]: Standardspielmodus: Survival",
                                         "\x1b[33m[%1] [Server thread/WARN]: Das Laden der Welt dauerte länger als erwartet\x1b[0m",
                                         "\x1b[32m[%1] [Server thread/INFO]: Fertig (2,48 s)! Für Hilfe \"help\" eingeben\x1b[0m",
                                         "[%1] [Server thread/INFO]: \x1b[1mAlex\x1b[0m hat das Spiel betreten",
                                         "[%1] [Server thread/INFO]: <Alex> Hallo zusammen! 👋"})
                    send(socket, QString::fromUtf8(line).arg(t));
            } else {
                send(socket, QStringLiteral("\x1b[31m[%1] Der Server ist gesperrt.\x1b[0m").arg(t));
            }
            return;
        }
        if (event == "send stats") {
            // The stats argument is itself JSON text, hence the double escaping: args holds one
            // string that decodes to an object with memory_bytes, cpu_absolute and state.
            socket->sendTextMessage(QStringLiteral(
                "{\"event\":\"stats\",\"args\":[\"{\\\"memory_bytes\\\":1073741824,\\\"cpu_absolute\\\":12.5,\\\"state\\\":\\\"running\\\"}\"]}"));
            return;
        }
        if (event == "send command" && args.is_array() && !args.empty() && args[0].is_string()) {
            // Trimmed, so " help " works. A bare "say" no longer starts with "say " after
            // trimming, so it counts as unknown.
            const QString command = QString::fromStdString(args[0].get<std::string>()).trimmed();
            const QString t = time();
            if (command == QLatin1String("help")) {
                send(socket, QStringLiteral("\x1b[36m[%1] Befehle: help, list, say <Text>, time, log, top\x1b[0m").arg(t));
            } else if (command == QLatin1String("log")) {
                streamLog(socket);
            } else if (command == QLatin1String("top")) {
                fullScreenView(socket);
            } else if (command == QLatin1String("list")) {
                send(socket, QStringLiteral("[%1] [Server thread/INFO]: Es sind \x1b[1m1\x1b[0m von maximal 20 Spielern online: Alex").arg(t));
            } else if (command.startsWith(QLatin1String("say "))) {
                // mid(4) drops "say "; the line goes to every signed-in client of this server, not
                // only the sender.
                broadcast(client.serverId, QStringLiteral("\x1b[35m[%1] [Server] %2\x1b[0m").arg(t, command.mid(4)));
            } else if (command == QLatin1String("time")) {
                send(socket, QStringLiteral("[%1] Serverzeit: %2").arg(t, QDateTime::currentDateTime().toString(Qt::ISODate)));
            } else {
                send(socket, QStringLiteral("\x1b[31m[%1] Unbekannter Befehl: %2. Für Hilfe \"help\" eingeben.\x1b[0m").arg(t, command));
            }
        }
    }

    // 30 seconds of busy output, 20 lines a second.
    void streamLog(QWebSocket *socket)
    {
        // Parented to the socket, and the connection uses the socket as context, so closing the
        // socket deletes the timer and the lambda never runs after that.
        auto *timer = new QTimer(socket);
        // Shared so that the count survives between ticks in the copied lambda.
        auto count = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, count] {
            const int n = ++*count;
            send(socket, QStringLiteral("[%1] [Server thread/INFO]: Chunk %2 gespeichert (%3 Einträge, %4 ms)")
                             .arg(time()).arg(n).arg(n * 37 % 500).arg(n % 23));
            // 600 ticks at 50 ms make the 30 seconds; deleteLater ends further ticks.
            if (n >= 600)
                timer->deleteLater();
        });
        timer->start(50);
    }

    // A full-screen program: it takes the alternate screen, updates its
    // view a few times and gives the screen back.
    void fullScreenView(QWebSocket *socket)
    {
        auto *timer = new QTimer(socket);
        auto step = std::make_shared<int>(0);
        // Switches to the alternate screen, moves the cursor home and clears the screen before the
        // first frame.
        send(socket, QStringLiteral("\x1b[?1049h\x1b[H\x1b[2J"));
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, step] {
            // Ticks 1 to 5 draw a frame. Tick 6 leaves the alternate screen, which brings back the
            // earlier output, and ends the timer.
            const int n = ++*step;
            if (n > 5) {
                send(socket, QStringLiteral("\x1b[?1049l"));
                timer->deleteLater();
                return;
            }
            // Each frame redraws from the home position. ESC[K clears the rest of each line and
            // ESC[J clears everything below, so no old text remains. For n = 1 it shows load 0.2,
            // java 21.0, backup 1.5 and 5 s left.
            send(socket, QStringLiteral("\x1b[H\x1b[7m top - %1  Demo-Server, Last %2 \x1b[0m\x1b[K\r\n\x1b[K\r\n"
                                        "  PID  BEFEHL          CPU%\x1b[K\r\n"
                                        "  101  java            %3.0\x1b[K\r\n"
                                        "  102  backup          %4.5\x1b[K\r\n\x1b[J"
                                        "\x1b[33m  (noch %5 s)\x1b[0m")
                             .arg(time()).arg(0.2 * n).arg(20 + n).arg(n).arg(6 - n));
        });
        timer->start(1000);
    }

    QWebSocketServer *m_server;
    std::map<QWebSocket *, Client> m_clients;
};

// Definition of the static member; it stays null until startConsoleServer() succeeds.
std::atomic<ConsoleServer *> ConsoleServer::instance{nullptr};

// Tells the console endpoint (on the main thread) about a power action.
void notifyPower(const std::string &id, const QString &action)
{
    // Handlers call this on the server's threads while holding stateMutex(). id and action are
    // captured by value, so the queued call has its own copies once this function has returned.
    ConsoleServer *server = ConsoleServer::instance.load();
    // With no endpoint running, the power action still succeeds; it just is not shown on any
    // console.
    if (!server)
        return;
    // Runs on the endpoint's thread; dropped when it is gone.
    QMetaObject::invokeMethod(
        server, [server, id, action] { server->powerChanged(id, action); }, Qt::QueuedConnection);
}

FakeReply getRoute(const RecordedRequest &request)
{
    // Held for the whole route, because writeRoute changes the same servers() entries.
    std::lock_guard lock(stateMutex());
    const std::string id = serverIdOf(request.path);
    if (id.empty())
        return FakeReply::error(QStringLiteral("Server nicht gefunden."), 404);
    ServerState &server = servers()[id];
    const QString what = rest(request.path);
    if (what == QLatin1String("console")) {
        // 0 means startConsoleServer() failed or the endpoint is gone, and the caller gets 503
        // instead of a URL.
        const int port = g_consolePort.load();
        if (port <= 0)
            return FakeReply::error(QStringLiteral("Die Demo-Konsole läuft nicht."), 503);
        ordered_json data;
        data["url"] = "ws://127.0.0.1:" + std::to_string(port) + "/console/" + id;
        data["token"] = tokenFor(id);
        data["egg"] = id == "2001" ? "Minecraft" : "valheim";
        // Null until the EULA route stores an acceptance time.
        data["eula_accepted_at"] = server.eulaAcceptedAt.empty() ? ordered_json(nullptr) : ordered_json(server.eulaAcceptedAt);
        return FakeReply::success(data);
    }
    if (what == QLatin1String("reinstall")) {
        // The variable descriptions for the form. Entries differ in shape: some lack name or
        // description, and for non-2001 servers the first is a bare string. current_values is the
        // environment, which POST reinstall changes.
        ordered_json variables = ordered_json::array();
        if (id == "2001") {
            variables.push_back({{"env_variable", "SERVER_JARFILE"}, {"name", "Server Jar File"}, {"description", "Server-JAR-Datei"}});
            variables.push_back({{"env_variable", "MINECRAFT_VERSION"}, {"name", "Minecraft-Version"}});
            variables.push_back({{"env_variable", "MAX_PLAYERS"}, {"description", "Maximale Spielerzahl"}});
        } else {
            variables.push_back("SERVER_NAME");
            variables.push_back({{"env_variable", "WORLD_NAME"}, {"description", "Name der Welt"}});
            variables.push_back({{"env_variable", "SERVER_PASSWORD"}, {"description", "Server-Passwort"}});
        }
        return FakeReply::success({{"variables", variables}, {"current_values", server.environment}});
    }
    // The server's own path returns the product's detail with the name replaced by the one stored
    // through PUT display-name.
    if (what.isEmpty()) {
        for (const Product &product : products()) {
            if (product.type == "gameserver" && product.id == id) {
                ordered_json detail = product.detail;
                detail["name"] = server.name;
                return FakeReply::success(detail);
            }
        }
    }
    return FakeReply::error(QStringLiteral("Diese Funktion gibt es im Demo-Backend noch nicht."), 404);
}

FakeReply writeRoute(const RecordedRequest &request)
{
    std::lock_guard lock(stateMutex());
    const std::string id = serverIdOf(request.path);
    if (id.empty())
        return FakeReply::error(QStringLiteral("Server nicht gefunden."), 404);
    ServerState &server = servers()[id];
    const QString what = rest(request.path);
    // Server "2002" counts as suspended: power actions and reinstall are refused for it, while
    // renaming and EULA acceptance still work.
    const bool suspended = id == "2002";
    if (request.method == QLatin1String("POST") && what == QLatin1String("power")) {
        const QString action = request.formValue(QStringLiteral("action"));
        static const QStringList known{QStringLiteral("start"), QStringLiteral("restart"), QStringLiteral("stop"),
                                       QStringLiteral("kill")};
        // Only the four known actions pass; anything else, including a missing action, is refused.
        if (suspended || !known.contains(action))
            return FakeReply::error(QStringLiteral("Aktion nicht möglich."));
        // Recorded before the console is told, while stateMutex() is held.
        server.power = action == QLatin1String("stop") || action == QLatin1String("kill") ? "offline" : "running";
        notifyPower(id, action);
        return FakeReply::success();
    }
    if (request.method == QLatin1String("POST") && what == QLatin1String("eula/accept")) {
        // Stored as UTC ISO text, which getRoute returns as eula_accepted_at; the console is then
        // shown a restart.
        server.eulaAcceptedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        notifyPower(id, QStringLiteral("restart"));
        return FakeReply::success();
    }
    if (request.method == QLatin1String("PUT") && what == QLatin1String("display-name")) {
        const QString name = request.formValue(QStringLiteral("display_name")).trimmed();
        // Empty after trimming gives 422 with a field error for display_name.
        if (name.isEmpty())
            return FakeReply::error(QStringLiteral("Der Servername darf nicht leer sein."), 422,
                                    {{"display_name", {"Der Servername darf nicht leer sein."}}});
        // size() counts UTF-16 units of the trimmed name; 41 or more are refused.
        if (name.size() > 40)
            return FakeReply::error(QStringLiteral("Der Servername darf höchstens 40 Zeichen lang sein."));
        server.name = name.toStdString();
        return FakeReply::success();
    }
    if (request.method == QLatin1String("POST") && what == QLatin1String("reinstall")) {
        if (suspended)
            return FakeReply::error(QStringLiteral("Ein gesperrter Server kann nicht neu installiert werden."), 403);
        // Takes each field named environment[KEY]. "environment[" is 12 characters, so for
        // "environment[MAX_PLAYERS]" (24 characters) mid(12, 11) gives "MAX_PLAYERS". Keys not
        // sent keep their values, and new keys are added.
        for (const auto &[name, value] : request.form) {
            if (!name.startsWith(QLatin1String("environment[")) || !name.endsWith(QLatin1Char(']')))
                continue;
            server.environment[name.mid(12, name.size() - 13).toStdString()] = value.toStdString();
        }
        notifyPower(id, QStringLiteral("restart"));
        return FakeReply::success();
    }
    return FakeReply::error(QStringLiteral("Diese Funktion gibt es im Demo-Backend noch nicht."), 404);
}

void installGameservers(FakeBackend &backend)
{
    // The detail reply carries the name the client may change.
    for (const Product &product : products()) {
        if (product.type != "gameserver")
            continue;
        const QString base = QStringLiteral("products/gameserver/") + QString::fromStdString(product.id);
        // Exact routes for each game server id known at install time; no other id reaches these
        // handlers.
        guardedHandle(backend, QStringLiteral("GET"), base, &getRoute);
        guardedHandle(backend, QStringLiteral("GET"), base + QStringLiteral("/console"), &getRoute);
        guardedHandle(backend, QStringLiteral("GET"), base + QStringLiteral("/reinstall"), &getRoute);
        guardedHandle(backend, QStringLiteral("POST"), base + QStringLiteral("/power"), &writeRoute);
        guardedHandle(backend, QStringLiteral("POST"), base + QStringLiteral("/eula/accept"), &writeRoute);
        guardedHandle(backend, QStringLiteral("PUT"), base + QStringLiteral("/display-name"), &writeRoute);
        guardedHandle(backend, QStringLiteral("POST"), base + QStringLiteral("/reinstall"), &writeRoute);
    }
}

} // namespace

bool startConsoleServer(QObject *parent)
{
    // The parent owns the object. If listening fails it is deleted, instance stays null and the
    // port stays 0, so the console route answers 503.
    auto *server = new ConsoleServer(parent);
    if (!server->listen()) {
        delete server;
        return false;
    }
    ConsoleServer::instance = server;
    // Clears both when the server is destroyed, so getRoute and notifyPower() stop using it.
    QObject::connect(server, &QObject::destroyed, [] {
        ConsoleServer::instance = nullptr;
        g_consolePort = 0;
    });
    // Set after instance, so a console URL is only handed out once power notifications can reach
    // the endpoint.
    g_consolePort = server->port();
    return true;
}

// Registers installGameservers under "gameserver" for demo::installAreas().
static const Area gameservers("gameserver", &installGameservers);

} // namespace demo
