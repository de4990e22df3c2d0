#pragma once
// Small helpers shared by the tests.

#include <QCoroTask>
#include <QTest>

#include "support/wait_bound.h"

#include <memory>
#include <optional>
#include <utility>

namespace testing {

namespace detail {
template<typename T>
QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::optional<T> *result, bool *done)
{
    *result = co_await task;
    *done = true;
}
inline QCoro::Task<void> awaitVoid(QCoro::Task<void> task, bool *done)
{
    co_await task;
    *done = true;
}
} // namespace detail

namespace detail {
// What a task run by runTask leaves: owned by its frame too, since a task
// that outlives the wait still ends later (its controller ends it at the
// latest) and must find somewhere to put its result.
template<typename T>
struct Outcome {
    std::optional<T> result;
    bool done = false;
};
template<typename T>
QCoro::Task<void> awaitShared(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    outcome->result = co_await task;
    outcome->done = true;
}
inline QCoro::Task<void> awaitSharedVoid(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}
} // namespace detail

// Runs a task on the event loop until it finishes; empty when it did not
// finish within the time-out.
template<typename T>
std::optional<T> runTask(QCoro::Task<T> task, int timeoutMs = kWaitMs)
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto runner = detail::awaitShared(std::move(task), outcome);
    if (!QTest::qWaitFor([&] { return outcome->done; }, timeoutMs))
        return std::nullopt;
    return outcome->result;
}

inline bool runTask(QCoro::Task<void> task, int timeoutMs = kWaitMs)
{
    auto done = std::make_shared<bool>(false);
    auto runner = detail::awaitSharedVoid(std::move(task), done);
    return QTest::qWaitFor([&] { return *done; }, timeoutMs);
}

} // namespace testing
