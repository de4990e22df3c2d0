#pragma once
// Small helpers shared by the tests.

#include <QCoroTask>
#include <QTest>

#include <optional>

namespace testing {

// How long a test waits for something that must happen: generous, so a busy
// machine or a sanitizer build never runs into it.
inline constexpr int kWaitMs = 10000;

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

// Runs a task on the event loop until it finishes; empty when it did not
// finish within the time-out.
template<typename T>
std::optional<T> runTask(QCoro::Task<T> task, int timeoutMs = kWaitMs)
{
    std::optional<T> result;
    bool done = false;
    auto runner = detail::awaitInto(std::move(task), &result, &done);
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        return std::nullopt; // the frame still refers to locals: never resume it
    return result;
}

inline bool runTask(QCoro::Task<void> task, int timeoutMs = kWaitMs)
{
    bool done = false;
    auto runner = detail::awaitVoid(std::move(task), &done);
    return QTest::qWaitFor([&] { return done; }, timeoutMs);
}

} // namespace testing
