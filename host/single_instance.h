#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// One Tavrel per user: a later start hands its link (or, without one, just
// the wish to be shown) to the running one over a local socket and ends. A
// running one that is ending tells it to wait: it starts once that one has
// ended, so two never write the store at once.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDefaultNameBase = "tavrel";
    // The longest message taken, without its line end; a longer one is refused whole.
    static constexpr qsizetype kMaxMessage = 64 * 1024;
    // How long a later start waits for an ending one to end.
    static constexpr int kEndingWaitMs = 30000;

    enum class Handover {
        taken,  // the running one has the link
        nobody, // none runs (or the one that was ending has ended)
        ending, // one is still ending after the wait
    };
    // Whether a later start is taken: answer(true) takes it (messageReceived
    // follows), answer(false) has it wait for this process to end. Unset,
    // every start is taken.
    using Admission = std::function<void(std::function<void(bool taken)> answer)>;

    // The socket lives in the temporary directory, named after the base and
    // the user id.
    explicit SingleInstance(const QString &nameBase = QString::fromLatin1(kDefaultNameBase), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString serverNameFor(const QString &nameBase);
    QString serverName() const { return m_name; }

    // Hands the link (empty: activation only) to a running instance; one
    // that is ending is waited for, at most endingWaitMs.
    Handover handOver(const QString &link, int timeoutMs = 2000, int endingWaitMs = kEndingWaitMs);
    // True when a running instance took the link.
    bool forwardToRunning(const QString &link, int timeoutMs = 2000)
    {
        return handOver(link, timeoutMs) == Handover::taken;
    }
    // Becomes the running instance; a socket left behind by a crashed one is
    // removed first. False when another instance answers on it after all.
    bool listen();
    void setAdmission(Admission admission) { m_admission = std::move(admission); }

signals:
    // A later start's link, empty when it only asked to be shown.
    void messageReceived(const QString &link);

private:
    void onConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
    Admission m_admission;
};
