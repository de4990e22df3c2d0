#pragma once
// One method call's answer that may arrive late, or never: the first settle()
// wins (the answer, a time-out, a newer call), later ones are ignored.

#include "engine/messenger.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace platform {

class PendingReply : public QObject {
    Q_OBJECT
public:
    bool isSettled() const { return m_settled; }
    const engine::MethodResult &result() const { return m_result; }

    void settle(engine::MethodResult result)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_result = std::move(result);
        emit settled();
    }

    // Resumes once settled (at once when it already is).
    QCoro::Task<engine::MethodResult> wait()
    {
        if (!m_settled)
            co_await qCoro(this, &PendingReply::settled);
        co_return m_result;
    }

signals:
    void settled();

private:
    bool m_settled = false;
    engine::MethodResult m_result = engine::MethodResult::notImplementedResult();
};

} // namespace platform
