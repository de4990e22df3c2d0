#pragma once
// A real HTTP server on 127.0.0.1 that plays the backend in tests. It runs in
// threads of its own, so the test's event loop stays free. Replies are
// scripted per method and path; every request is recorded.
//
//   testing::FakeBackend backend;
//   backend.on("GET", "auth/check", testing::FakeReply::success());
//   backend.on("POST", "tickets", testing::FakeReply::error("Betreff fehlt", 422));
//   Tavrel t(nullptr, backend.baseUrl());
//   ...
//   auto req = backend.last("POST", "tickets");
//   QCOMPARE(req.formValue("subject"), "Hallo");

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "support/wait_bound.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace testing {

// Ways a broken server or network answers, whatever the scripted reply says.
enum class Hostile {
    none,
    dropConnection, // sends the status line and headers, then closes before the body
    stall,          // sends the headers, then never a byte more (until the backend goes away)
    trickle,        // the body one byte at a time
    shortLength,    // a Content-Length of half the body, so the body is cut short
    huge,           // a success reply of 50 MB
};

struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json"; // empty: no Content-Type header
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    // Named gate the reply waits at until FakeBackend::openGate (or the end).
    QString gate;
    Hostile hostile = Hostile::none;

    static FakeReply json(const nlohmann::ordered_json &body, int status = 200);
    // {"state": "success", "data": data} (and "message" when given)
    static FakeReply success(const nlohmann::ordered_json &data = nullptr, int status = 200);
    // {"state": "error", "message": message} (and "data" when given)
    static FakeReply error(const QString &message, int status = 422, const nlohmann::ordered_json &data = nullptr);
    static FakeReply html(const QByteArray &page = "<html><body><h1>502 Bad Gateway</h1></body></html>",
                          int status = 502);
    static FakeReply raw(const QByteArray &body, const QByteArray &contentType, int status = 200);

    FakeReply &withDelay(int ms)
    {
        delayMs = ms;
        return *this;
    }
    FakeReply &afterGate(const QString &name)
    {
        gate = name;
        return *this;
    }
    FakeReply &withHostile(Hostile mode)
    {
        hostile = mode;
        return *this;
    }
    FakeReply &withHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }
};

struct RecordedPart {
    QString name;
    QString filename;
    QString contentType;
    QByteArray content;
};

struct RecordedRequest {
    QString method;
    QString path;    // below /api/, decoded ("products/kvm/12"); "/..." for paths outside /api/
    QString rawPath; // below /api/, as it was sent (percent-encoding kept)
    QList<QPair<QString, QString>> query;   // decoded, in order
    QString rawQuery;                       // as it was sent, without "?"
    QList<QPair<QString, QString>> headers; // as received, in order
    QByteArray body;
    QList<QPair<QString, QString>> form; // decoded form fields, in order
    QList<RecordedPart> parts;           // multipart parts, in order

    bool hasHeader(const QString &name) const;
    QString header(const QString &name) const; // case-insensitive; "" when absent
    QString formValue(const QString &name) const;
    bool hasFormField(const QString &name) const;
    QStringList formNames() const;
    QString queryValue(const QString &name) const;
    bool hasQuery(const QString &name) const;
};

class FakeBackend {
public:
    // port 0: any free port. A port that can't be bound gives port() -1.
    explicit FakeBackend(int port = 0);
    ~FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    // Closes every connection (stalled and trickled replies end) and stops
    // listening. The destructor does it too.
    void stop();

    int port() const;
    QString origin() const;  // "http://127.0.0.1:PORT"
    QString baseUrl() const; // origin() + "/api/"

    // Scripts the reply of method + path (below /api/, decoded or as sent).
    // Several replies for one route are used in turn; the last one repeats.
    void on(const QString &method, const QString &path, const FakeReply &reply);
    // Answers method + path with what the function gives for the request
    // (instead of scripted replies). It runs on a server thread.
    void handle(const QString &method, const QString &path, std::function<FakeReply(const RecordedRequest &)> handler);
    // Answers every method + path starting with prefix (decoded, e.g.
    // "tickets/") that has no exact route or handler; the longest prefix wins.
    // It runs on a server thread.
    void handlePrefix(const QString &method, const QString &prefix,
                      std::function<FakeReply(const RecordedRequest &)> handler);
    // Drops the scripted replies of a route (and a prefix handler of that text).
    void off(const QString &method, const QString &path);
    // The reply of unscripted routes (default: 404 {"state":"error","message":"not scripted"}).
    void setFallback(const FakeReply &reply);
    // Every reply passes through the function before it is sent (scripted,
    // handled and fallback alike). It runs on a server thread.
    void setReplyFilter(std::function<FakeReply(const RecordedRequest &, FakeReply)> filter);
    // GET auth/check answers success (the session check passes).
    void acceptSession();

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString &method, const QString &path) const;
    int count() const;
    int count(const QString &method, const QString &path) const;
    // The last request of that route; an empty record (method "") when none came.
    RecordedRequest last(const QString &method, const QString &path) const;
    RecordedRequest last() const;
    void clearRequests();

    // Requests arriving from now on are recorded, then wait for release()
    // before they are answered (or until the backend goes away).
    void hold();
    // Answers the held requests: with their scripted replies, or each with
    // the given reply instead. Later requests are answered at once.
    void release(const std::optional<FakeReply> &instead = std::nullopt);
    // Lets the replies waiting at that gate (and later ones) go.
    void openGate(const QString &name);
    // Requests waiting for release(), and held requests answered since.
    int heldCount() const;
    int releasedCount() const;

    // Runs the event loop until at least n requests arrived in total.
    bool waitForRequests(int n, int timeoutMs = kWaitMs) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// An address on 127.0.0.1 that refuses every connection for the whole test
// process: a socket bound to the port but never listening keeps it, so no
// other server (of this process or of another test) can take it. A stopped
// server's port would be free again for the next one that asks for any port.
QString deadOrigin();  // "http://127.0.0.1:PORT"
QString deadBaseUrl(); // deadOrigin() + "/api/"
quint16 deadPort();

} // namespace testing
