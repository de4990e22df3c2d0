#include "single_instance.h"

#include "plugins/deep_link_hub.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace {
const QByteArray kAck = "ok\n";
// This one is ending: start once it has gone (its end closes the connection).
const QByteArray kWait = "wait\n";
// What a local socket's path may hold (sun_path without its final zero).
constexpr qsizetype kMaxSocketPath = 107;

// A folder of this user's alone, as the desktop session sets it up.
bool isOwnPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isDir() && info.ownerId() == ::getuid()
        && !(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                   | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
}
} // namespace

SingleInstance::SingleInstance(const QString &nameBase, QObject *parent)
    : QObject(parent), m_name(serverNameFor(nameBase))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverNameFor(const QString &nameBase)
{
    // The user's runtime folder first, then the temporary ones; in each the
    // plain name, else a short one made from it, whichever fits the path.
    const QString plain = nameBase + QLatin1Char('-') + QString::number(::getuid());
    const QString shortName = QStringLiteral("tavrel-")
        + QString::fromLatin1(QCryptographicHash::hash(plain.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isOwnPrivateFolder(runtime))
        folders << runtime;
    folders << QDir::tempPath() << QStringLiteral("/tmp");
    for (const QString &folder : std::as_const(folders))
        for (const QString &name : {plain, shortName}) {
            const QString path = QDir(folder).absoluteFilePath(name);
            if (QFile::encodeName(path).size() <= kMaxSocketPath)
                return path;
        }
    return QStringLiteral("/tmp/") + shortName;
}

SingleInstance::Handover SingleInstance::handOver(const QString &link, int timeoutMs, int endingWaitMs)
{
    // The temporary directory is shared: never hand a link to a socket that
    // another user put there.
    const QFileInfo socketFile(m_name);
    if (!socketFile.exists() || socketFile.ownerId() != ::getuid())
        return Handover::nobody;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return Handover::nobody;
    QByteArray message = link.toUtf8();
    message.replace('\n', "").replace('\r', "");
    socket.write(message + '\n');
    socket.waitForBytesWritten(timeoutMs);
    // Wait for the receipt, so the link is not lost when we end at once.
    QElapsedTimer clock;
    clock.start();
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && clock.elapsed() < timeoutMs)
        socket.waitForReadyRead(int(timeoutMs - clock.elapsed()));
    if (!socket.canReadLine() && socket.state() == QLocalSocket::UnconnectedState) {
        // Gone without a receipt: ended before it read the link, unless it
        // still listens (it refused a message it could not read).
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (!probe.waitForConnected(timeoutMs))
            return Handover::nobody;
    }
    if (socket.canReadLine() && socket.readLine() == kWait) {
        // What it still writes to the store is written before this one reads it.
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(endingWaitMs);
        return socket.state() == QLocalSocket::UnconnectedState ? Handover::nobody : Handover::ending;
    }
    socket.disconnectFromServer();
    return Handover::taken; // someone is there, even if it was too slow to confirm
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    // Qt would put its socket over a live one; leave one that answers
    // (a Tavrel that started at the same moment) alone.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500))
        return false;
    // Nobody answers on it: left behind by a Tavrel that crashed.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption); // only this user may connect
    if (!m_server->listen(m_name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            // A message longer than the limit is refused whole: a cut one
            // could still read as a link, but not the one that was sent.
            const QByteArray line = socket->readLine(kMaxMessage + 2);
            if (!line.endsWith('\n')) {
                socket->abort();
                return;
            }
            const QString text = QString::fromUtf8(line).trimmed();
            // Only our own links are passed on; anything else just shows the window.
            const QString link = plugins::DeepLinkHub::isAppLink(text) ? text : QString();
            // One message a connection; the answer may take a while.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            QPointer<SingleInstance> self(this);
            QPointer<QLocalSocket> peer(socket);
            auto answer = [self, peer, link](bool taken) {
                if (!taken) {
                    // Held open: the connection ends with this process.
                    if (peer) {
                        peer->write(kWait);
                        peer->flush();
                    }
                    return;
                }
                if (peer) {
                    peer->write(kAck);
                    peer->flush();
                    peer->disconnectFromServer();
                }
                if (self)
                    emit self->messageReceived(link);
            };
            if (m_admission)
                m_admission(answer);
            else
                answer(true);
        });
    }
}
