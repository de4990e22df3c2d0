// The client layer's sending rules against real servers on 127.0.0.1: a
// write is never turned into another request, every request leaves at most
// once, and requests carry no cache headers.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "api/form.h"
#include "api/reply.h"
#include "maintenance_aware_client.h"
#include "tavrel.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QTest>

using api::Form;
using api::Verb;
using testing::FakeReply;

Q_DECLARE_METATYPE(api::Verb)

namespace {

// Reads each request whole and then closes the connection without an answer;
// with answerFirst the first request of a connection gets a keep-alive 200.
class DroppingServer : public QObject {
public:
    explicit DroppingServer(bool answerFirst) : m_answerFirst(answerFirst)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api/%2").arg(m_server.serverPort()).arg(path));
    }
    quint16 port() const { return m_server.serverPort(); }
    QStringList requestLines; // "POST /api/x HTTP/1.1", in arrival order

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            buffer->remove(0, end + 4 + length);
            requestLines << QString::fromLatin1(head.left(head.indexOf("\r\n")));
            if (m_answerFirst && !*answered) {
                *answered = true;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 19\r\n\r\n"
                              "{\"state\":\"success\"}");
                return;
            }
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    bool m_answerFirst;
};

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    // Every request carries the token and the account's data: over plain
    // http it leaves only for this machine. The others are not sent at all,
    // not even to a proxy that would carry them on.
    void plainHttpLeavesOnlyForThisMachine_data()
    {
        QTest::addColumn<QString>("base"); // empty: the server on 127.0.0.1 itself
        QTest::addColumn<bool>("sent");
        QTest::newRow("http to a host") << "http://portal.tavrel.example/api/" << false;
        QTest::newRow("HTTP in capitals") << "HTTP://portal.tavrel.example/api/" << false;
        QTest::newRow("http to an address") << "http://192.0.2.7/api/" << false;
        QTest::newRow("http to a host named like loopback") << "http://127.0.0.1.tavrel.example/api/" << false;
        QTest::newRow("http to 127.0.0.1") << "" << true;
    }
    void plainHttpLeavesOnlyForThisMachine()
    {
        QFETCH(QString, base);
        QFETCH(bool, sent);
        DroppingServer server(true); // also the proxy every request would go through
        QNetworkAccessManager *nam = MaintenanceAwareClient::createPlatformClient();
        nam->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
        Tavrel t(nam, base.isEmpty() ? server.url(QString()).toString() : base);
        t.accessToken = QStringLiteral("test-token");
        auto reply = testing::runTask(t.request(Verb::Get, QStringLiteral("profile")));
        QVERIFY(reply);
        QCOMPARE(reply->status, sent ? 200 : 0);
        QCOMPARE(server.requestLines.size(), sent ? 1 : 0);
    }

    // A write answered with a redirect reads that reply: neither turned into a
    // GET of the target (whose answer would pass for the write's) nor re-sent.
    void writeReadsItsRedirectReply_data()
    {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withBody");
        QTest::newRow("POST 302") << Verb::Post << "POST" << 302 << true;
        QTest::newRow("POST 301") << Verb::Post << "POST" << 301 << true;
        QTest::newRow("POST 303") << Verb::Post << "POST" << 303 << true;
        QTest::newRow("POST 307") << Verb::Post << "POST" << 307 << true;
        QTest::newRow("POST without fields 302") << Verb::Post << "POST" << 302 << false;
        QTest::newRow("PUT 302") << Verb::Put << "PUT" << 302 << true;
        QTest::newRow("PATCH 308") << Verb::Patch << "PATCH" << 308 << true;
        QTest::newRow("DELETE 302") << Verb::Delete << "DELETE" << 302 << false;
        QTest::newRow("DELETE with body 301") << Verb::Delete << "DELETE" << 301 << true;
    }
    void writeReadsItsRedirectReply()
    {
        QFETCH(Verb, verb);
        QFETCH(QString, method);
        QFETCH(int, status);
        QFETCH(bool, withBody);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on(method, "tickets",
                     FakeReply::error("Bitte melde dich erneut an.", status)
                         .withHeader("Location", (f.backend.baseUrl() + "created").toUtf8()));
        f.backend.on("GET", "created", FakeReply::success({{"id", 7}}));
        f.backend.on(method, "created", FakeReply::success({{"id", 7}}));

        const Form form = withBody ? Form{{"title", "Hallo"}} : Form{};
        auto reply = testing::runTask(f.tavrel->request(verb, "tickets", form));
        QVERIFY(reply);
        QCOMPARE(reply->status, status);
        QVERIFY(!reply->success());
        QCOMPARE(reply->message.value_or(QString()), QStringLiteral("Bitte melde dich erneut an."));
        QCOMPARE(f.backend.count(method, "tickets"), 1);
        QCOMPARE(f.backend.count(), 1);
        if (withBody)
            QCOMPARE(f.backend.last(method, "tickets").formValue("title"), QStringLiteral("Hallo"));
    }

    void createTicketAnsweredWithARedirectFails()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "tickets",
                     FakeReply::error("Sitzung abgelaufen.", 302).withHeader("Location", "/api/tickets/7"));
        f.backend.on("GET", "tickets/7", FakeReply::success({{"id", 7}}));
        auto id = testing::runTask(f.tavrel->createTicket("technik", "Server", "Startet nicht", "high"));
        QVERIFY(id);
        QVERIFY(!id->has_value());
        QCOMPARE(f.tavrel->lastError.value_or(QString()), QStringLiteral("Sitzung abgelaufen."));
        QCOMPARE(f.backend.count("POST", "tickets"), 1);
        QCOMPARE(f.backend.count("GET", "tickets/7"), 0);
    }

    // A read follows a same-origin redirect once per hop, keeping its token.
    void readFollowsSameOriginRedirects_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("absolute");
        QTest::newRow("GET 301") << "GET" << 301 << false;
        QTest::newRow("GET 302") << "GET" << 302 << true;
        QTest::newRow("GET 303") << "GET" << 303 << false;
        QTest::newRow("GET 307") << "GET" << 307 << true;
        QTest::newRow("GET 308") << "GET" << 308 << false;
        QTest::newRow("HEAD 302") << "HEAD" << 302 << false;
    }
    void readFollowsSameOriginRedirects()
    {
        QFETCH(QString, method);
        QFETCH(int, status);
        QFETCH(bool, absolute);
        testing::FakeBackend backend;
        const QByteArray location = absolute ? (backend.baseUrl() + "new").toUtf8() : QByteArray("/api/new");
        backend.on(method, "old", FakeReply::raw("moved", "text/plain", status).withHeader("Location", location));
        backend.on(method, "new", FakeReply::success({{"id", 3}}));

        MaintenanceAwareClient client;
        api::HttpRequest request;
        request.verb = method == QLatin1String("HEAD") ? Verb::Head : Verb::Get;
        request.url = QUrl(backend.baseUrl() + "old");
        request.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer t")});
        auto response = testing::runTask(client.send(request));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        if (request.verb == Verb::Get)
            QVERIFY(api::decodeReply(*response).success());
        QCOMPARE(backend.count(method, "old"), 1);
        QCOMPARE(backend.count(method, "new"), 1);
        QCOMPARE(backend.count(), 2);
        QCOMPARE(backend.last(method, "new").header("Authorization"), QStringLiteral("Bearer t"));
    }

    // The server reads the request and closes the connection without an
    // answer: the request arrived once and the call is a transport failure,
    // on a new connection as on one that served a request before.
    void droppedConnectionSendsOnce_data()
    {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QString>("body"); // "", "form" or "multipart"
        QTest::addColumn<bool>("warm");
        const struct {
            const char *name;
            Verb verb;
            const char *body;
        } rows[] = {{"GET", Verb::Get, ""},
                    {"POST", Verb::Post, "form"},
                    {"POST without fields", Verb::Post, ""},
                    {"PUT", Verb::Put, "form"},
                    {"PATCH", Verb::Patch, "form"},
                    {"DELETE", Verb::Delete, ""},
                    {"DELETE with body", Verb::Delete, "form"},
                    {"multipart upload", Verb::Post, "multipart"}};
        for (const auto &row : rows) {
            QTest::addRow("%s, new connection", row.name) << row.verb << QString::fromLatin1(row.body) << false;
            QTest::addRow("%s, reused connection", row.name) << row.verb << QString::fromLatin1(row.body) << true;
        }
    }
    void droppedConnectionSendsOnce()
    {
        QFETCH(Verb, verb);
        QFETCH(QString, body);
        QFETCH(bool, warm);
        DroppingServer server(warm);
        MaintenanceAwareClient client;
        if (warm) {
            api::HttpRequest first;
            first.url = server.url("auth/check");
            auto answered = testing::runTask(client.send(first));
            QVERIFY(answered);
            QCOMPARE(answered->status, 200);
        }

        QTemporaryFile file;
        api::HttpRequest request;
        request.verb = verb;
        request.url = server.url("register");
        if (body == QLatin1String("form")) {
            request.hasBody = true;
            request.body = Form{{"email", "eva@example.org"}}.encode();
            request.contentType = "application/x-www-form-urlencoded; charset=utf-8";
        } else if (body == QLatin1String("multipart")) {
            QVERIFY(file.open());
            file.write("plugin bytes");
            file.close();
            request.multipart.push_back({"directory", "/plugins", {}, {}});
            request.multipart.push_back({"file", {}, file.fileName(), "plugin.jar"});
        }
        auto response = testing::runTask(client.send(request));
        QVERIFY(response);
        QVERIFY(response->transportFailure());
        QTest::qWait(100); // nothing more arrives
        QCOMPARE(server.requestLines.size(), warm ? 2 : 1);
        QVERIFY(server.requestLines.last().contains(QLatin1String(" /api/register ")));
    }

    // The body stops short of the length it announced when the file
    // shrinks while it is sent: the upload fails, and the server never gets
    // the whole file.
    void uploadOfAFileThatShrinksFails()
    {
        testing::FakeBackend backend;
        backend.on("POST", "upload", FakeReply::success());
        QTemporaryFile file;
        QVERIFY(file.open());
        QVERIFY(file.write(QByteArray(256 * 1024, 'x')) == 256 * 1024);
        file.flush();
        MaintenanceAwareClient client;
        api::HttpRequest request;
        request.verb = Verb::Post;
        request.url = QUrl(backend.baseUrl() + "upload");
        request.multipart.push_back({"directory", "/", {}, {}});
        request.multipart.push_back({"file", {}, file.fileName(), "big.bin"});
        // The task has opened the file and announced its size; it shrinks
        // before the loop sends a byte of it.
        QCoro::Task<api::HttpResponse> sending = client.send(request);
        QVERIFY(file.resize(10));
        auto response = testing::runTask(std::move(sending));
        QVERIFY(response);
        QVERIFY(response->transportFailure());
        // What reached the server, if anything, is cut short.
        const auto received = backend.last("POST", "upload");
        QVERIFY(received.parts.size() < 2 || received.parts[1].content.size() < 256 * 1024);
    }

    // What Qt buffered of a long reply while the window was busy is taken a
    // piece per turn of the loop, not in one copy that holds the window.
    void aLongReplyIsTakenInPieces()
    {
        constexpr qsizetype kBytes = 8 * 1024 * 1024;
        testing::FakeBackend backend;
        backend.on("GET", "content", FakeReply::raw(QByteArray(kBytes, 'x'), "application/octet-stream"));
        MaintenanceAwareClient client;
        api::HttpRequest request;
        request.verb = Verb::Get;
        request.url = QUrl(backend.baseUrl() + "content");
        int turns = -1; // of the loop, from the busy spell on
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (turns >= 0) {
                ++turns;
            } else if (backend.count("GET", "content") == 1) {
                // The window is busy once the reply is on its way; the
                // network thread reads on meanwhile.
                QThread::msleep(500);
                turns = 0;
            }
        });
        ticker.start();
        auto response = testing::runTask(client.send(request));
        ticker.stop();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(response->body.size(), kBytes);
        // About one turn per megabyte; taken whole, it would be one or two.
        QVERIFY2(turns >= int(kBytes / (1024 * 1024)) / 2, qPrintable(QString::number(turns)));
    }

    // A reply that has come whole but is still being taken, a piece per
    // turn, is read no further once its owner or the client goes: the send
    // ends with no answer, whatever had arrived.
    void aReplyBeingTakenIsDroppedWhenItsOwnerGoes_data()
    {
        QTest::addColumn<bool>("clientShutsDown");
        QTest::newRow("owner goes") << false;
        QTest::newRow("client shuts down") << true;
    }
    void aReplyBeingTakenIsDroppedWhenItsOwnerGoes()
    {
        QFETCH(bool, clientShutsDown);
        constexpr qsizetype kBytes = 32 * 1024 * 1024;
        testing::FakeBackend backend;
        backend.on("GET", "content", FakeReply::raw(QByteArray(kBytes, 'x'), "application/octet-stream"));
        MaintenanceAwareClient client;
        auto owner = std::make_unique<QObject>();
        api::HttpRequest request;
        request.verb = Verb::Get;
        request.url = QUrl(backend.baseUrl() + "content");
        request.owner = owner.get();
        request.owned = true;
        auto outcome = std::make_shared<std::optional<api::HttpResponse>>();
        auto runner = [](QCoro::Task<api::HttpResponse> task,
                         std::shared_ptr<std::optional<api::HttpResponse>> into) -> QCoro::Task<void> {
            *into = co_await task;
        }(client.send(request), outcome);
        QNetworkAccessManager *nam = client.inner();
        auto finishedReply = [nam] {
            for (QNetworkReply *r : nam->findChildren<QNetworkReply *>())
                if (r->isFinished())
                    return true;
            return false;
        };
        bool cutOff = false;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (cutOff || *outcome)
                return;
            if (backend.count("GET", "content") == 1 && !finishedReply()) {
                // Busy while the network thread buffers the whole body.
                QThread::msleep(300);
                return;
            }
            if (!finishedReply())
                return;
            cutOff = true;
            if (clientShutsDown)
                client.shutDown();
            else
                owner.reset();
        });
        ticker.start();
        QTRY_VERIFY(cutOff || *outcome);
        QVERIFY2(cutOff, "the body was taken whole before it had finished arriving");
        QTRY_VERIFY(*outcome);
        QVERIFY((*outcome)->transportFailure());
        QVERIFY((*outcome)->body.isEmpty());
    }

    // Requests carry nothing that the cache setting would add.
    void noCacheHeaders_data()
    {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QString>("method");
        QTest::newRow("GET") << Verb::Get << "GET";
        QTest::newRow("POST") << Verb::Post << "POST";
        QTest::newRow("DELETE") << Verb::Delete << "DELETE";
    }
    void noCacheHeaders()
    {
        QFETCH(Verb, verb);
        QFETCH(QString, method);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on(method, "profile", FakeReply::success());
        const Form form = verb == Verb::Post ? Form{{"firstname", "Eva"}} : Form{};
        auto reply = testing::runTask(f.tavrel->request(verb, "profile", form));
        QVERIFY(reply && reply->success());
        const auto req = f.backend.last(method, "profile");
        QVERIFY(!req.hasHeader("Cache-Control"));
        QVERIFY(!req.hasHeader("Pragma"));
        QCOMPARE(req.header("Authorization"), QStringLiteral("Bearer test-token"));
    }
};

QTEST_MAIN(TestHttpClient)
#include "test_http_client.moc"
