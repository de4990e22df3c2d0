#pragma once
// A one-time signal without a value: pending until complete() is called once.

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

class CompletionSignal : public QObject {
    Q_OBJECT
public:
    bool isCompleted() const { return m_completed; }
    // Only the first call counts.
    void complete()
    {
        if (m_completed)
            return;
        m_completed = true;
        emit completed();
    }
    // Resumes once completed (at once when it already is).
    QCoro::Task<void> wait()
    {
        if (!m_completed)
            co_await qCoro(this, &CompletionSignal::completed);
    }
    // As wait(), and also resumes when owner is destroyed (its QPointers are
    // null by then), so the waits of an object that is gone end with it.
    QCoro::Task<void> wait(QObject *owner)
    {
        if (m_completed || !owner)
            co_return;
        CompletionSignal relay;
        connect(this, &CompletionSignal::completed, &relay, &CompletionSignal::complete);
        connect(owner, &QObject::destroyed, &relay, &CompletionSignal::complete);
        co_await relay.wait();
    }

signals:
    void completed();

private:
    bool m_completed = false;
};
