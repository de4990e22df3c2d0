#include "support/wait_bound.h"
#include "application_main.h"
#include "main_window.h"
#include "plugins/deep_link_hub.h"
#include "single_instance.h"

#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/view_controller.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A sanitizer build of the program starting on a busy machine can take many
// seconds; this is only how long a test waits before it calls it hung.
constexpr int kProcessMs = 60000;

// The program runs with its own temporary and home folders, so it meets
// neither a Tavrel of the user nor the user's settings.
QProcessEnvironment isolated(const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", dir);
    env.insert("HOME", dir);
    env.insert("XDG_CONFIG_HOME", dir + "/config");
    env.insert("XDG_DATA_HOME", dir + "/data");
    env.insert("XDG_CACHE_HOME", dir + "/cache");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    return env;
}

// What a crashed Tavrel leaves: a bound socket file nobody listens on.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, name.constData(), name.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

// The name a process whose temporary folder is tmp gives the socket.
QString serverNameIn(const QString &tmp, const QString &base = QStringLiteral("tavrel"))
{
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString name = SingleInstance::serverNameFor(base);
    qputenv("TMPDIR", before);
    return name;
}

bool answers(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    return socket.waitForConnected(200);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    QString base() const { return QStringLiteral("tavrel-test-%1").arg(QCoreApplication::applicationPid()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Our server names resolve in here, as the child's do.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        if (QFile::encodeName(m_tmp.path()).size() < 80)
            QCOMPARE(SingleInstance::serverNameFor("tavrel"),
                     m_tmp.filePath(QStringLiteral("tavrel-%1").arg(::getuid())));
    }

    // Whatever the folders and the name, the socket's path fits, lies in the
    // user's private runtime folder when there is one, and serves.
    void theNameFitsWhateverTheFolders_data()
    {
        QTest::addColumn<QString>("runtime"); // "private", "shared" or "" (unset)
        QTest::addColumn<int>("tmpLength");
        QTest::addColumn<int>("baseLength");
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("runtime folder") << "private" << 0 << 0 << true;
        QTest::newRow("runtime folder, long name") << "private" << 0 << 300 << true;
        QTest::newRow("runtime folder others can read") << "shared" << 0 << 0 << false;
        QTest::newRow("no runtime folder") << "" << 0 << 0 << false;
        QTest::newRow("temporary folder near the limit") << "" << 100 << 0 << false;
        QTest::newRow("temporary folder past the limit") << "" << 140 << 0 << false;
        QTest::newRow("long name") << "" << 0 << 300 << false;
    }
    void theNameFitsWhateverTheFolders()
    {
        QFETCH(QString, runtime);
        QFETCH(int, tmpLength);
        QFETCH(int, baseLength);
        QFETCH(bool, inRuntime);
        // Short, whatever TMPDIR is: the rows make the folders long themselves.
        QTemporaryDir top(QStringLiteral("/tmp/tavrel-fit-XXXXXX"));
        QVERIFY(top.isValid());
        QString tmp = top.path();
        if (tmpLength > 0) {
            tmp += QLatin1Char('/') + QString(qMax(1, tmpLength - int(tmp.size()) - 1), QLatin1Char('t'));
            QVERIFY(QDir().mkpath(tmp));
        }
        const QString runtimeDir = top.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtimeDir));
        QFile::setPermissions(runtimeDir, runtime == QLatin1String("shared")
                                              ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadOther | QFile::ExeOther
                                              : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto restore = qScopeGuard([this] {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        });
        if (!runtime.isEmpty())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        const QString base = baseLength > 0 ? QString(baseLength, QLatin1Char('b')) : QStringLiteral("tavrel-fit");

        const QString name = SingleInstance::serverNameFor(base);
        QVERIFY2(QFile::encodeName(name).size() <= 107, qPrintable(name));
        QCOMPARE(name.startsWith(runtimeDir + QLatin1Char('/')), inRuntime);
        QCOMPARE(SingleInstance::serverNameFor(base), name); // the same for every start

        SingleInstance first(base);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        SingleInstance second(base);
        QVERIFY(!second.listen());
        QVERIFY(second.forwardToRunning("tavrel://topup", 2000));
        QTRY_COMPARE(received.count(), 1);
    }

    void aSecondInstanceHandsItsLinkToTheFirst()
    {
        SingleInstance first(base());
        QVERIFY(!first.forwardToRunning("tavrel://topup", 200));
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::messageReceived);

        SingleInstance second(base());
        QVERIFY(second.forwardToRunning("tavrel://register?ref=abc", 200));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("tavrel://register?ref=abc"));

        // Without a link it only asks to be shown; foreign text is not passed on.
        QVERIFY(second.forwardToRunning({}, 200));
        QVERIFY(second.forwardToRunning("file:///etc/passwd", 200));
        QTRY_COMPARE(received.count(), 3);
        QCOMPARE(received.at(1).at(0).toString(), QString());
        QCOMPARE(received.at(2).at(0).toString(), QString());
    }

    // A message longer than the limit is not cut to a link that was never
    // sent: it is refused whole, and the next one is taken as before.
    void aMessageOverTheLimitIsRefusedWhole_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        const int limit = int(SingleInstance::kMaxMessage);
        QTest::newRow("at the limit") << limit << true;
        QTest::newRow("one over") << limit + 1 << false;
        QTest::newRow("four times over") << 4 * limit << false;
    }
    void aMessageOverTheLimitIsRefusedWhole()
    {
        QFETCH(int, length);
        QFETCH(bool, taken);
        SingleInstance first(base() + "-long");
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        const QString prefix = QStringLiteral("tavrel://register?ref=");
        const QString link = prefix + QString(length - prefix.size(), QLatin1Char('a'));
        SingleInstance second(base() + "-long");
        // The receipt cannot come while this thread sends, so each call waits
        // its whole time-out; the link is in the socket by then.
        QVERIFY(second.forwardToRunning(link, 1000));
        QVERIFY(second.forwardToRunning(QStringLiteral("tavrel://topup"), 1000));
        QTRY_VERIFY(!received.isEmpty() && received.last().at(0).toString() == QLatin1String("tavrel://topup"));
        QStringList got;
        for (const QList<QVariant> &message : received)
            got << message.at(0).toString();
        const QStringList expected =
            taken ? QStringList{link, QStringLiteral("tavrel://topup")} : QStringList{QStringLiteral("tavrel://topup")};
        QCOMPARE(got, expected);
    }

    // A running one that closes the connection without a receipt: when it
    // has gone (it ended before it read the link) the start runs itself;
    // when it still listens (it refused what it could not read) the start
    // counts as taken, so no second Tavrel runs beside it.
    void aConnectionClosedWithoutReceipt_data()
    {
        QTest::addColumn<bool>("stillListens");
        QTest::addColumn<int>("handover");
        QTest::newRow("it ended before reading: nobody runs") << false << int(SingleInstance::Handover::nobody);
        QTest::newRow("it refused the message and still listens: taken")
            << true << int(SingleInstance::Handover::taken);
    }
    void aConnectionClosedWithoutReceipt()
    {
        QFETCH(bool, stillListens);
        QFETCH(int, handover);
        SingleInstance instance(base() + "-unread");
        const QByteArray path = QFile::encodeName(instance.serverName());
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(server >= 0 && size_t(path.size()) < sizeof(address.sun_path));
        memcpy(address.sun_path, path.constData(), path.size());
        QVERIFY(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        QVERIFY(::listen(server, 4) == 0);
        // The other process's loop, played by a thread: it takes the
        // connection and closes it unread.
        std::thread running([server, path, stillListens] {
            const int peer = ::accept(server, nullptr, nullptr);
            if (!stillListens) { // it ends, and its socket goes first
                ::unlink(path.constData());
                ::close(server);
            }
            if (peer >= 0)
                ::close(peer);
        });
        const auto end = qScopeGuard([&running, server, path, stillListens] {
            running.join();
            if (stillListens) {
                ::unlink(path.constData());
                ::close(server);
            }
        });
        QCOMPARE(int(instance.handOver(QStringLiteral("tavrel://topup"), 2000, 2000)), handover);
    }

    void aStaleSocketIsReplaced()
    {
        const QString name = SingleInstance::serverNameFor(base() + "-stale");
        QVERIFY(leaveStaleSocket(name));
        QVERIFY(!answers(name));
        SingleInstance instance(base() + "-stale");
        QVERIFY(!instance.forwardToRunning("tavrel://topup", 200));
        QVERIFY(instance.listen());
        QVERIFY(answers(name));
    }

    void aLiveServerIsNotTakenOver()
    {
        SingleInstance first(base() + "-live");
        QVERIFY(first.listen());
        SingleInstance second(base() + "-live");
        QVERIFY(!second.listen());
        QVERIFY(answers(first.serverName()));
    }

    // The program started again hands its link (or only the wish to be
    // shown) to the running one and ends with 0. A window the user closed
    // while App still finishes its writes comes back, and the link is handled
    // as in an open one. One past recall (App let the process end) has the
    // start wait for its end; the start then runs itself, never beside it.
    void theProgramForwardsItsLinkAndEnds_data()
    {
        QTest::addColumn<QString>("window"); // "open", "closing" or "ending"
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("link") << "open" << QStringList{"TAVREL://topup?x=1"} << "TAVREL://topup?x=1";
        QTest::newRow("no link") << "open" << QStringList{} << "";
        QTest::newRow("link, closed while App finishes: back, the link handled")
            << "closing" << QStringList{"tavrel://topup"} << "tavrel://topup";
        QTest::newRow("no link, closed while App finishes: back") << "closing" << QStringList{} << "";
        QTest::newRow("link, App let it end: the start waits, then runs itself")
            << "ending" << QStringList{"tavrel://topup"} << "";
    }

    void theProgramForwardsItsLinkAndEnds()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // We play the running Tavrel under the program's default name, its
        // window and App's answers on closing included.
        auto running = std::make_unique<SingleInstance>();
        QVERIFY(running->listen());
        QSignalSpy received(running.get(), &SingleInstance::messageReceived);
        engine::ReplyFn heldExit;
        MainWindow main(QString{});
        plugins::DeepLinkHub hub;
        QSignalSpy delivered(&hub, &plugins::DeepLinkHub::linkReceived);
        takeLaterStarts(running.get(), &main, &hub);
        main.viewController()->messenger()->setMethodHandler(
            engine::channels::Lifecycle, [&](const engine::MethodCall &call, engine::ReplyFn reply) {
                if (call.method == engine::channels::RequestAppExit) {
                    if (window == QLatin1String("closing"))
                        heldExit = std::move(reply); // a write still waits for its reply
                    else
                        reply(engine::MethodResult::success(true));
                } else if (call.method == engine::channels::CancelAppExit) {
                    const bool calledOff = bool(heldExit);
                    if (heldExit)
                        std::exchange(heldExit, nullptr)(engine::MethodResult::success(false));
                    reply(engine::MethodResult::success(calledOff));
                }
            });
        main.show();
        if (window != QLatin1String("open")) {
            main.close();
            QVERIFY(main.isClosing());
        }

        QProcess second;
        second.setProcessEnvironment(isolated(m_tmp.path()));
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(TAVREL_EXECUTABLE, arguments);
        QVERIFY(second.waitForStarted());
        if (window == QLatin1String("ending")) {
            // Told to wait, it holds its connection until this process ends.
            QTRY_VERIFY_WITH_TIMEOUT(!running->findChildren<QLocalSocket *>().isEmpty(), kProcessMs);
            QTest::qWait(1000); // nothing is taken meanwhile
            QCOMPARE(second.state(), QProcess::Running);
            QCOMPARE(received.count(), 0);
            QVERIFY(!main.isVisible());
            const QString name = running->serverName();
            running.reset(); // this process ends
            QTRY_VERIFY_WITH_TIMEOUT(answers(name), kProcessMs);
            QCOMPARE(second.state(), QProcess::Running); // the running one now
            QCOMPARE(delivered.count(), 0);
            second.terminate();
            QVERIFY(second.waitForFinished(kProcessMs));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kProcessMs);
        QCOMPARE(received.at(0).at(0).toString(), expected);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kProcessMs);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(main.isVisible());
        QVERIFY(!main.isClosing());
        QVERIFY(!heldExit); // App was told the exit is off
        QCOMPARE(delivered.count(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(delivered.at(0).at(0).toString(), expected);
    }

    void theRunningProgramKeepsRunningAndTakesLaterStarts()
    {
        // A folder of its own, short: a socket's path has at most 107 bytes.
        const QDir dir(m_tmp.filePath(QStringLiteral("later")));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        const QString serverName = serverNameIn(dir.path());
        QVERIFY(leaveStaleSocket(serverName));

        QProcess first;
        first.setProcessEnvironment(isolated(dir.path()));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(TAVREL_EXECUTABLE, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(answers(serverName), kProcessMs);
        QTest::qWait(1000); // it keeps running on its own
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(isolated(dir.path()));
        second.start(TAVREL_EXECUTABLE, {"tavrel://topup"});
        QVERIFY(second.waitForFinished(kProcessMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTest::qWait(300); // the link must not end it
        QCOMPARE(first.state(), QProcess::Running); // took the link and goes on
        first.terminate();
        QVERIFY(first.waitForFinished(kProcessMs));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
