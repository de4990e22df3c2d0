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

signals:
    void completed();

private:
    bool m_completed = false;
};
