#pragma once
// Runs asynchronous jobs one after the other, in the order they were queued,
// so a late store write can never overtake a newer one.

#include "wait_list.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {

class SerialQueue : public QObject {
    Q_OBJECT
public:
    using Job = std::function<QCoro::Task<void>()>;

    explicit SerialQueue(QObject *parent = nullptr) : QObject(parent) {}

    // Completes when the job has run, or without running it when the queue
    // goes first.
    QCoro::Task<void> run(Job job)
    {
        QPointer<SerialQueue> self(this);
        const quint64 ticket = m_next++;
        while (m_serving != ticket)
            if (!co_await m_waiters.wait())
                co_return; // the queue went away: so did its owner
        co_await job();
        if (!self)
            co_return; // the owner went away while the job ran
        ++m_serving;
        m_waiters.wakeAll();
        emit advanced();
    }

    bool idle() const { return m_serving == m_next; }

signals:
    void advanced();

private:
    quint64 m_next = 0;
    quint64 m_serving = 0;
    WaitList m_waiters;
};

} // namespace platform
