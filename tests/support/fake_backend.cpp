#include "fake_backend.h"

#include <httplib.h>

#include <QSet>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace testing {

namespace {

// '+' becomes a space before percent decoding, so "a+b%2B" gives "a b+". In the other order, the
// decoded "%2B" would turn into a space as well.
QString decodeComponent(const std::string &text)
{
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Splits on '&' and then on the first '=', so "a=1&b&&c=x=y" gives (a,1), (b,""), (c,"x=y"). Empty
// items are skipped, and duplicates are kept in order. When the text ends in '&', start reaches
// size(), the empty last item is skipped, and start then passes size(), which ends the loop.
QList<QPair<QString, QString>> decodePairs(const std::string &text)
{
    QList<QPair<QString, QString>> out;
    if (text.empty())
        return out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos)
                out.append({decodeComponent(item), QString()});
            else
                out.append({decodeComponent(item.substr(0, eq)), decodeComponent(item.substr(eq + 1))});
        }
        start = end + 1;
    }
    return out;
}

// Only the method is upper-cased: ("get", "Profile") gives "GET Profile", and the path keeps its
// case.
QString routeKey(const QString &method, const QString &path) { return method.toUpper() + QLatin1Char(' ') + path; }

} // namespace

// Leaves contentType empty. A plain reply then sends its body as is from handle, while a hostile
// one is typed application/json.
FakeReply FakeReply::json(const nlohmann::ordered_json &body, int status)
{
    FakeReply r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

// Null data leaves out the "data" key, so success() gives {"state":"success"}. ordered_json keeps
// "state" first in the dump.
FakeReply FakeReply::success(const nlohmann::ordered_json &data, int status)
{
    nlohmann::ordered_json body = {{"state", "success"}};
    if (!data.is_null())
        body["data"] = data;
    return json(body, status);
}

FakeReply FakeReply::error(const QString &message, int status, const nlohmann::ordered_json &data)
{
    nlohmann::ordered_json body = {{"state", "error"}, {"message", message.toStdString()}};
    if (!data.is_null())
        body["data"] = data;
    return json(body, status);
}

FakeReply FakeReply::html(const QByteArray &page, int status)
{
    return raw(page, "text/html; charset=utf-8", status);
}

FakeReply FakeReply::raw(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

// Header names match case-insensitively and the first match wins. Form and query names below match
// case-sensitively.
bool RecordedRequest::hasHeader(const QString &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString RecordedRequest::header(const QString &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// An absent field and an empty one both give an empty string. hasFormField tells them apart.
QString RecordedRequest::formValue(const QString &name) const
{
    for (const auto &f : form)
        if (f.first == name)
            return f.second;
    return {};
}

bool RecordedRequest::hasFormField(const QString &name) const
{
    for (const auto &f : form)
        if (f.first == name)
            return true;
    return false;
}

QStringList RecordedRequest::formNames() const
{
    QStringList names;
    for (const auto &f : form)
        names << f.first;
    return names;
}

QString RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &q : query)
        if (q.first == name)
            return q.second;
    return {};
}

bool RecordedRequest::hasQuery(const QString &name) const
{
    for (const auto &q : query)
        if (q.first == name)
            return true;
    return false;
}

struct FakeBackend::Private {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards every field below except stopping. handle takes it twice and drops it while it calls
    // a handler or a filter.
    mutable std::mutex mutex;
    std::map<QString, QList<FakeReply>> routes; // key: "METHOD path"
    std::map<QString, std::function<FakeReply(const RecordedRequest &)>> handlers;
    std::map<QString, std::function<FakeReply(const RecordedRequest &)>> prefixHandlers; // key: "METHOD prefix"
    // Per route key, how many requests have picked from that queue. Only off() resets it.
    std::map<QString, int> served;
    FakeReply fallback = FakeReply::error(QStringLiteral("not scripted"), 404);
    std::function<FakeReply(const RecordedRequest &, FakeReply)> replyFilter;
    QList<RecordedRequest> recorded;
    // Set when the backend goes away: stalled and trickled replies end then.
    std::atomic<bool> stopping{false};
    // hold() / release(): each hold is one epoch; a request waits until its
    // epoch is released, then takes that epoch's reply (if any).
    std::condition_variable released;
    // True between hold() and release(). Requests that arrive while it is set take the current
    // epoch and wait.
    bool holding = false;
    int epoch = 0;
    int releasedEpoch = 0;
    // The reply that release() gave for each epoch. nullopt keeps the reply the request had
    // already chosen.
    std::map<int, std::optional<FakeReply>> insteadOf;
    // Requests waiting right now. answeredAfterHold counts every held request that was let
    // through, across all epochs.
    int held = 0;
    int answeredAfterHold = 0;
    // Nothing here removes a name, so once a gate is open, every later reply that names it goes
    // through.
    QSet<QString> openGates;

    // Sleeps in short steps; false when the backend is going away.
    bool pause(std::chrono::milliseconds total) const
    {
        // The 5 ms steps let stop() end a pause within a few milliseconds instead of after the
        // whole span.
        const auto until = std::chrono::steady_clock::now() + total;
        while (std::chrono::steady_clock::now() < until) {
            if (stopping)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stopping;
    }

    void answerHostile(const FakeReply &reply, httplib::Response &res)
    {
        // A reply without a content type is sent as application/json here.
        const std::string type = reply.contentType.isEmpty() ? "application/json" : reply.contentType.toStdString();
        auto body = std::make_shared<std::string>(reply.body.toStdString());
        switch (reply.hostile) {
        case Hostile::none:
            break;
        case Hostile::dropConnection:
            // A provider that gives up closes the connection; the client got headers only.
            res.set_content_provider(body->size() + 1, type, [](size_t, size_t, httplib::DataSink &) { return false; });
            break;
        case Hostile::stall:
            // Declares a length, then loops until stop() sets stopping, so the client waits for
            // the whole test.
            res.set_content_provider(body->size() + 1, type, [this](size_t, size_t, httplib::DataSink &) {
                while (pause(std::chrono::milliseconds(50))) {
                }
                return false;
            });
            break;
        case Hostile::trickle:
            // One byte per call after a 1 ms pause: a 200-byte body takes at least 200 calls and
            // about 200 ms.
            res.set_content_provider(body->size(), type, [this, body](size_t offset, size_t, httplib::DataSink &sink) {
                if (!pause(std::chrono::milliseconds(1)))
                    return false;
                return sink.write(body->data() + offset, 1);
            });
            break;
        case Hostile::shortLength:
            // Declares half the length, rounded down. A 9-byte body sends its first 4 bytes, and
            // the client sees a complete but cut reply.
            res.set_content_provider(body->size() / 2, type,
                                     [body](size_t offset, size_t length, httplib::DataSink &sink) {
                                         return sink.write(body->data() + offset, length);
                                     });
            break;
        case Hostile::huge: {
            // {"state":"success","data":{"filler":"xxxx...x"}}, 50 MB in all.
            const std::string head = R"({"state":"success","data":{"filler":")";
            const std::string tail = R"("}})";
            // 52,428,800 bytes are streamed without being built. The reply's own body and content
            // type are ignored here.
            const size_t total = size_t(50) * 1024 * 1024;
            res.set_content_provider(total, "application/json",
                                     [this, head, tail, total](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (stopping)
                                             return false;
                                         static const std::string filler(64 * 1024, 'x');
                                         // Each call writes from the offset onward: the rest of
                                         // the head, then filler pieces of at most 64 KiB up to
                                         // fillerEnd, then the remaining tail bytes (total -
                                         // offset of them).
                                         if (offset < head.size())
                                             return sink.write(head.data() + offset, head.size() - offset);
                                         const size_t fillerEnd = total - tail.size();
                                         if (offset < fillerEnd)
                                             return sink.write(filler.data(), std::min(filler.size(), fillerEnd - offset));
                                         return sink.write(tail.data() + (offset - fillerEnd), total - offset);
                                     });
            break;
        }
        }
    }

    void handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader)
    {
        RecordedRequest rec;
        rec.method = QString::fromStdString(req.method);
        std::string target = req.target;
        std::string queryText;
        // Splits at the first '?'. rawQuery keeps the text as it came, while query holds the
        // decoded pairs.
        if (const size_t q = target.find('?'); q != std::string::npos) {
            queryText = target.substr(q + 1);
            target = target.substr(0, q);
        }
        // "/api/profile" becomes "profile" and "/api" becomes "". Any other target keeps its
        // leading slash, so "/health" stays "/health".
        QString raw = QString::fromStdString(target);
        if (raw.startsWith(QLatin1String("/api/")))
            raw = raw.mid(5);
        else if (raw == QLatin1String("/api"))
            raw.clear();
        rec.rawPath = raw;
        // path is percent-decoded without the '+' rule, so "a%20b+c" becomes "a b+c". rawPath
        // keeps the encoded form.
        rec.path = QString::fromUtf8(QByteArray::fromPercentEncoding(raw.toUtf8()));
        rec.query = decodePairs(queryText);
        rec.rawQuery = QString::fromStdString(queryText);
        for (const auto &h : req.headers)
            rec.headers.append({QString::fromStdString(h.first), QString::fromStdString(h.second)});

        // Only POST, PUT, PATCH and DELETE pass a reader. GET and OPTIONS take req.body at the
        // bottom.
        if (reader) {
            if (req.is_multipart_form_data()) {
                (*reader)(
                    [&](const httplib::MultipartFormData &file) {
                        // Each part header starts a new entry with empty content. The data
                        // callback then appends to the newest entry.
                        rec.parts.append({QString::fromStdString(file.name), QString::fromStdString(file.filename),
                                          QString::fromStdString(file.content_type), {}});
                        return true;
                    },
                    [&](const char *data, size_t length) {
                        rec.parts.last().content.append(data, qsizetype(length));
                        return true;
                    });
            } else {
                const bool whole = (*reader)([&](const char *data, size_t length) {
                    rec.body.append(data, qsizetype(length));
                    return true;
                });
                // Recorded as it came (a client may cut its body on purpose),
                // but said, so a test that then compares it names the cause.
                if (!whole)
                    qWarning("fake backend: the body of %s %s ended after %lld bytes", req.method.c_str(),
                             req.path.c_str(), static_cast<long long>(rec.body.size()));
            }
        } else {
            rec.body = QByteArray::fromStdString(req.body);
        }
        const QString contentType = rec.header(QStringLiteral("Content-Type"));
        // A prefix match, so "application/x-www-form-urlencoded; charset=UTF-8" is decoded too.
        // The match is case-sensitive.
        if (contentType.startsWith(QLatin1String("application/x-www-form-urlencoded")))
            rec.form = decodePairs(rec.body.toStdString());

        FakeReply reply;
        std::function<FakeReply(const RecordedRequest &)> handler;
        std::function<FakeReply(const RecordedRequest &, FakeReply)> filter;
        // Held or not is decided with the recording, under one lock: a test
        // that counts requests after hold() finds each of them held.
        int mine = 0;
        {
            std::lock_guard lock(mutex);
            // Recorded before any matching, so requests that nothing answers still count and show
            // up in requests().
            recorded.append(rec);
            filter = replyFilter;
            if (holding) {
                mine = epoch;
                ++held;
            }
            // The raw path is tried first, and the first handler found is kept.
            for (const QString &path : {rec.rawPath, rec.path})
                if (auto it = handlers.find(routeKey(rec.method, path)); !handler && it != handlers.end())
                    handler = it->second;
            // Each request takes the next queued reply, and the last one repeats: with on() giving
            // A then B, requests get A, B, B, B. The queue is used up even when an exact handler
            // answers in the end.
            auto pick = [&](const QString &path) -> const FakeReply * {
                const QString key = routeKey(rec.method, path);
                auto it = routes.find(key);
                if (it == routes.end() || it->second.isEmpty())
                    return nullptr;
                const int n = served[key]++;
                return &it->second[qMin(n, int(it->second.size()) - 1)];
            };
            const FakeReply *found = pick(rec.rawPath);
            if (!found && rec.path != rec.rawPath)
                found = pick(rec.path);
            reply = found ? *found : fallback;
            // Prefix handlers are tried only when no exact handler and no queued reply match. They
            // are compared against the decoded path.
            if (!handler && !found) {
                // The longest prefix wins, so "tickets/" can sit beside "tickets/admin/".
                int best = -1;
                for (const auto &[key, h] : prefixHandlers)
                    if (routeKey(rec.method, rec.path).startsWith(key) && key.size() > best) {
                        best = int(key.size());
                        handler = h;
                    }
            }
        }
        {
            std::unique_lock lock(mutex);
            // The first hold() makes epoch 1, so mine == 0 means the request was not held.
            if (mine > 0) {
                // Also wakes for a later epoch's release, because releasedEpoch only grows.
                released.wait(lock, [&] { return releasedEpoch >= mine || stopping; });
                --held;
                // During stop() the response is left as httplib set it up.
                if (stopping)
                    return;
                // A reply given to release() replaces both the route reply and the handler. The
                // filter below still applies to it.
                if (const auto &instead = insteadOf[mine]) {
                    reply = *instead;
                    handler = nullptr;
                }
                ++answeredAfterHold;
            }
        }
        // Handlers and filters run without the lock, so they may call FakeBackend methods; the
        // mutex is not recursive.
        if (handler)
            reply = handler(rec);
        if (filter)
            reply = filter(rec, std::move(reply));
        // A plain sleep that stop() does not cut short.
        if (reply.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        if (!reply.gate.isEmpty()) {
            std::unique_lock lock(mutex);
            // The gate is waited for after the delay. Only openGate(name) or stop() ends the wait.
            released.wait(lock, [&] { return openGates.contains(reply.gate) || stopping; });
            if (stopping)
                return;
        }
        res.status = reply.status;
        for (const auto &h : reply.headers)
            res.set_header(h.first.toStdString(), h.second.toStdString());
        if (reply.hostile != Hostile::none) {
            answerHostile(reply, res);
        } else if (reply.contentType.isEmpty()) {
            // Assigned without set_content, so no content type is passed for plain json() replies.
            res.body = reply.body.toStdString();
        } else {
            res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
        }
    }
};

FakeBackend::FakeBackend(int port) : d(std::make_unique<Private>())
{
    auto *p = d.get();
    // At most 16 requests are handled at once, and each held or gated request keeps one of these
    // threads busy.
    p->server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // One request per connection: no idle keep-alive threads outlive a test.
    p->server.set_keep_alive_max_count(1);
    // httplib gives up on a body after 5 s without progress. A starved test
    // process can pause its upload longer than that (its event loop feeds
    // the body), so the bound is the tests' own. Replies keep httplib's
    // bound: a client that stops reading without closing (a load that was
    // left) would hold a worker that the backend's end waits for.
    p->server.set_read_timeout(kWaitMs / 1000, 0);
    // The regex matches every path, so each listed method always reaches handle.
    const std::string any = "(.*)";
    p->server.Get(any, [p](const httplib::Request &req, httplib::Response &res) { p->handle(req, res, nullptr); });
    p->server.Options(any, [p](const httplib::Request &req, httplib::Response &res) { p->handle(req, res, nullptr); });
    auto withBody = [p](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
        p->handle(req, res, &reader);
    };
    p->server.Post(any, withBody);
    p->server.Put(any, withBody);
    p->server.Patch(any, withBody);
    p->server.Delete(any, withBody);
    // httplib's default sets SO_REUSEPORT, with which a second server on the
    // same port binds as well and the two split the requests between them.
    // SO_REUSEADDR alone still rebinds a port left in TIME_WAIT.
    p->server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A positive port is bound exactly or gives -1. Zero or less takes any free port.
    if (port > 0)
        p->port = p->server.bind_to_port("127.0.0.1", port) ? port : -1;
    else
        p->port = p->server.bind_to_any_port("127.0.0.1");
    // On failure no thread starts. port() reports -1, and stop() returns at once.
    if (p->port < 0)
        return;
    p->thread = std::thread([p] { p->server.listen_after_bind(); });
    // The socket already listens; this only waits for the accept loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p->server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FakeBackend::~FakeBackend() { stop(); }

void FakeBackend::stop()
{
    if (d->port < 0)
        return;
    {
        // Under the lock, so a held request sees it when woken.
        std::lock_guard lock(d->mutex);
        // The exchange makes stop() run only once, including the call from the destructor.
        if (d->stopping.exchange(true))
            return;
    }
    // Woken before the server stops, so held and gated workers see stopping and return instead of
    // waiting on.
    d->released.notify_all();
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
}

quint16 deadPort()
{
    // Computed once per process: the port is bound but never listened on, so connections to it are
    // refused.
    static const quint16 port = [] {
        // Without SO_REUSEADDR, so not even a server that sets it may bind here.
        // The descriptor stays open until the process ends.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("no port on 127.0.0.1 to hold for refused connections");
        return ntohs(address.sin_port);
    }();
    return port;
}

QString deadOrigin() { return QStringLiteral("http://127.0.0.1:%1").arg(deadPort()); }
QString deadBaseUrl() { return deadOrigin() + QStringLiteral("/api/"); }

int FakeBackend::port() const { return d->port; }
QString FakeBackend::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(d->port); }
QString FakeBackend::baseUrl() const { return origin() + QStringLiteral("/api/"); }

// Appends, so repeated calls for one route queue replies in order.
void FakeBackend::on(const QString &method, const QString &path, const FakeReply &reply)
{
    std::lock_guard lock(d->mutex);
    d->routes[routeKey(method, path)].append(reply);
}

// Replaces any earlier handler for the same method and path.
void FakeBackend::handle(const QString &method, const QString &path,
                         std::function<FakeReply(const RecordedRequest &)> handler)
{
    std::lock_guard lock(d->mutex);
    d->handlers[routeKey(method, path)] = std::move(handler);
}

void FakeBackend::handlePrefix(const QString &method, const QString &prefix,
                               std::function<FakeReply(const RecordedRequest &)> handler)
{
    std::lock_guard lock(d->mutex);
    d->prefixHandlers[routeKey(method, prefix)] = std::move(handler);
}

// Also resets the served count, so a later on() for this route starts from its first reply again.
// The same key removes an exact handler and a prefix handler alike.
void FakeBackend::off(const QString &method, const QString &path)
{
    std::lock_guard lock(d->mutex);
    d->handlers.erase(routeKey(method, path));
    d->prefixHandlers.erase(routeKey(method, path));
    d->routes.erase(routeKey(method, path));
    d->served.erase(routeKey(method, path));
}

void FakeBackend::setFallback(const FakeReply &reply)
{
    std::lock_guard lock(d->mutex);
    d->fallback = reply;
}

void FakeBackend::setReplyFilter(std::function<FakeReply(const RecordedRequest &, FakeReply)> filter)
{
    std::lock_guard lock(d->mutex);
    d->replyFilter = std::move(filter);
}

void FakeBackend::acceptSession() { on(QStringLiteral("GET"), QStringLiteral("auth/check"), FakeReply::success()); }

QList<RecordedRequest> FakeBackend::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->recorded;
}

QList<RecordedRequest> FakeBackend::requests(const QString &method, const QString &path) const
{
    std::lock_guard lock(d->mutex);
    QList<RecordedRequest> out;
    for (const auto &r : d->recorded)
        if (r.method.compare(method, Qt::CaseInsensitive) == 0 && (r.path == path || r.rawPath == path))
            out.append(r);
    return out;
}

int FakeBackend::count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->recorded.size());
}

int FakeBackend::count(const QString &method, const QString &path) const { return int(requests(method, path).size()); }

// An empty RecordedRequest when nothing matches, so its lookups then give empty strings and false.
RecordedRequest FakeBackend::last(const QString &method, const QString &path) const
{
    const auto all = requests(method, path);
    return all.isEmpty() ? RecordedRequest{} : all.last();
}

RecordedRequest FakeBackend::last() const
{
    std::lock_guard lock(d->mutex);
    return d->recorded.isEmpty() ? RecordedRequest{} : d->recorded.last();
}

// A second hold() before release() joins the open epoch instead of starting a new one.
void FakeBackend::hold()
{
    std::lock_guard lock(d->mutex);
    if (!d->holding) {
        d->holding = true;
        ++d->epoch;
    }
}

// Does nothing when not holding. Setting releasedEpoch frees every request of this epoch: after
// hold(), two requests and release(r), both get r.
void FakeBackend::release(const std::optional<FakeReply> &instead)
{
    {
        std::lock_guard lock(d->mutex);
        if (!d->holding)
            return;
        d->holding = false;
        d->insteadOf[d->epoch] = instead;
        d->releasedEpoch = d->epoch;
    }
    d->released.notify_all();
}

void FakeBackend::openGate(const QString &name)
{
    {
        std::lock_guard lock(d->mutex);
        d->openGates.insert(name);
    }
    d->released.notify_all();
}

int FakeBackend::heldCount() const
{
    std::lock_guard lock(d->mutex);
    return d->held;
}

// Cumulative. heldCount() falls back to zero as held requests go on.
int FakeBackend::releasedCount() const
{
    std::lock_guard lock(d->mutex);
    return d->answeredAfterHold;
}

// Clears only the record. Queued replies, served counts and handlers stay.
void FakeBackend::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->recorded.clear();
}

// Counts every recorded request, earlier ones included. qWaitFor runs the event loop so the
// client's requests can progress.
bool FakeBackend::waitForRequests(int n, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return count() >= n; }, timeoutMs);
}

} // namespace testing
