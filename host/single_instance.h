#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One Tavrel per user: a later start hands its link (or, without one, just
// the wish to be shown) to the running one over a local socket and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDefaultNameBase = "tavrel";
    // The longest message taken, without its line end; a longer one is refused whole.
    static constexpr qsizetype kMaxMessage = 64 * 1024;

    // The socket lives in the temporary directory, named after the base and
    // the user id.
    explicit SingleInstance(const QString &nameBase = QString::fromLatin1(kDefaultNameBase), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString serverNameFor(const QString &nameBase);
    QString serverName() const { return m_name; }

    // Hands the link (empty: activation only) to a running instance; true
    // when one took it.
    bool forwardToRunning(const QString &link, int timeoutMs = 2000);
    // Becomes the running instance; a socket left behind by a crashed one is
    // removed first. False when another instance answers on it after all.
    bool listen();

signals:
    // A later start's link, empty when it only asked to be shown.
    void messageReceived(const QString &link);

private:
    void onConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
