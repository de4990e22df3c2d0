// The controller against a backend that misbehaves: connections dropped or
// stalled, replies trickled, cut short, 50 MB large, or of the wrong kind.
// Nothing crashes, every operation finishes, the event loop keeps turning,
// a broken reply is a failure, and no request is sent twice.

#include "support/core_fixture.h"
#include "support/fake_backend.h"
#include "support/op_table.h"
#include "support/sample_payloads.h"
#include "support/test_helpers.h"

#include "hostile_modes.h"

#include "tavrel.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using optable::Outcome;
using testing::FakeBackend;
using testing::FakeReply;
using hostile::Mode;
using hostile::replyFor;
using Json = api::Json;

namespace {

// Plain success payloads of the read operations.
const Json &kProfile = samples::profile;

const Json &kProduct = samples::product;

struct Op {
    const char *name;
    QString method;
    QString path;
    bool guarded = true;
    Json data; // of a plain success reply
    std::function<QCoro::Task<Outcome>(Tavrel *)> call;
};

const std::vector<Op> &ops()
{
    using optable::outcomeOf;
    static const std::vector<Op> all = {
        // The main road: sign-in, session check, dashboard, product list, one product.
        {"login", "POST", "auth/login", false, {{"access_token", "neu"}},
         [](Tavrel *t) { return outcomeOf(t->login("evi", "geheim", "dev-1")); }},
        {"session check", "GET", "auth/check", false, nullptr,
         [](Tavrel *t) {
             t->accessToken = QStringLiteral("test-token");
             return outcomeOf(t->isLoggedIn());
         }},
        {"profile", "GET", "profile", true, kProfile,
         [](Tavrel *t) { return outcomeOf(t->getProfileData()); }},
        {"product list", "GET", "products", true,
         Json::array({{{"id", "1"}, {"type", "kvm"}, {"status", "active"}, {"name", "S"}}}),
         [](Tavrel *t) -> QCoro::Task<Outcome> {
             // Answers nothing: the list itself tells.
             QPointer<Tavrel> self(t);
             co_await t->getProducts();
             if (!self || self->products.value().isEmpty())
                 co_return Outcome();
             co_return Outcome(Json(self->products.value().size()));
         }},
        {"one product", "GET", "products/kvm/12", true, kProduct,
         [](Tavrel *t) { return outcomeOf(t->getProductData("12", "kvm")); }},
        // One write of each area.
        {"account write", "POST", "profile", true, nullptr,
         [](Tavrel *t) {
             return outcomeOf(
                 t->changeProfileData("Herr", "", "Max", "M", "DE", "Köln", "1", "Weg", "12345", "030", "1980-05-06"));
         }},
        {"product write", "POST", "products/gameserver/7/renew", true, nullptr,
         [](Tavrel *t) { return outcomeOf(t->renewService("7", "gameserver", 30)); }},
        {"support write", "POST", "tickets/41/close", true, nullptr,
         [](Tavrel *t) { return outcomeOf(t->closeTicket("41")); }},
        {"server write", "POST", "products/kvm/5/power", true, nullptr,
         [](Tavrel *t) { return outcomeOf(t->kvmPower("5", "shutdown")); }},
    };
    return all;
}

// Reads each request whole, then closes the connection without a byte of
// answer: the case in which a client may be tempted to send it again.
class SilentServer : public QObject {
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/").arg(m_server.serverPort()); }
    // The request lines received, "POST /api/profile HTTP/1.1".
    QStringList requests;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        requests << QString::fromLatin1(buffer.left(buffer.indexOf("\r\n")));
        m_buffers.remove(socket);
        socket->abort();
        socket->deleteLater();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

struct Pending {
    bool done = false;
    Outcome outcome;
};

// Owns nothing of the caller's: the frame may outlive any test scope.
QCoro::Task<void> awaitInto(QCoro::Task<Outcome> task, std::shared_ptr<Pending> pending)
{
    pending->outcome = co_await std::move(task);
    pending->done = true;
}

// The session passes without a request, so the operation's own request is
// the one that meets the hostile backend.
void passSession(Tavrel *t)
{
    t->accessToken = QStringLiteral("test-token");
    t->twofactorEnabled = QStringLiteral("yes");
    t->twofactorAuthenticated = true;
}

// What the operation gives for the plain success reply.
Outcome plainOutcome(const Op &op)
{
    testing::CoreFixture f;
    f.backend.on(op.method, op.path, FakeReply::success(op.data));
    Tavrel t(nullptr, f.backend.baseUrl());
    if (op.guarded)
        passSession(&t);
    auto pending = std::make_shared<Pending>();
    QCoro::Task<void> runner = awaitInto(op.call(&t), pending);
    if (!QTest::qWaitFor([&] { return pending->done; }, testing::kWaitMs))
        qFatal("%s: the plain reply did not finish", op.name);
    return pending->outcome;
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestHostileBackend : public QObject {
    Q_OBJECT
private slots:
    void operations_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<Mode>("mode");
        const Mode modes[] = {Mode::silent, Mode::drop, Mode::stall, Mode::trickle, Mode::shortLength,
                              Mode::huge,   Mode::html, Mode::array, Mode::number};
        // The slow modes go through one unguarded write, one read and one
        // guarded write: what they show does not depend on the operation.
        const auto slow = [](Mode mode) { return mode == Mode::trickle || mode == Mode::huge; };
        const QStringList slowOps{QStringLiteral("login"), QStringLiteral("profile"), QStringLiteral("server write")};
        for (size_t i = 0; i < ops().size(); ++i)
            for (const Mode mode : modes)
                if (!slow(mode) || slowOps.contains(QLatin1String(ops()[i].name)))
                    QTest::addRow("%s, %s", ops()[i].name, hostile::modeName(mode)) << int(i) << mode;
    }

    void operations()
    {
        QFETCH(int, op);
        QFETCH(Mode, mode);
        const Op &o = ops()[size_t(op)];
        const Outcome plain = plainOutcome(o);
        QVERIFY2(plain.has_value(), "the plain reply must succeed");

        testing::CoreFixture f; // plug-ins and stores
        auto backend = std::make_unique<FakeBackend>();
        backend->on(o.method, o.path, replyFor(mode, o.data));
        SilentServer silent;
        Tavrel t(nullptr, mode == Mode::silent ? silent.baseUrl() : backend->baseUrl());
        if (o.guarded)
            passSession(&t);
        auto pending = std::make_shared<Pending>();
        QCoro::Task<void> runner = awaitInto(o.call(&t), pending);

        if (mode == Mode::stall) {
            QTRY_COMPARE_WITH_TIMEOUT(backend->count(o.method, o.path), 1, testing::kWaitMs);
            // The reply hangs, the event loop does not.
            int ticks = 0;
            QTimer timer;
            connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
            timer.start(10);
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, testing::kWaitMs);
            QVERIFY(!pending->done);
            QCOMPARE(backend->count(), 1);
            backend.reset(); // the server goes away: the connection closes at last
        }
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, 60000);
        if (mode == Mode::silent) {
            QCOMPARE(silent.requests.size(), 1);
            QVERIFY2(silent.requests.first().startsWith(o.method + QStringLiteral(" /api/") + o.path),
                     qPrintable(silent.requests.first()));
        } else if (backend) {
            QCOMPARE(backend->count(o.method, o.path), 1);
            QCOMPARE(backend->count(), 1);
        }
        if (mode == Mode::trickle)
            QCOMPARE(pending->outcome, plain); // read whole, however slowly it came
        else if (mode != Mode::huge)
            QCOMPARE(pending->outcome, optable::failed);
    }
};

QTEST_MAIN(TestHostileBackend)
#include "test_hostile_backend.moc"
