#pragma once
// Small helpers shared by the tests.

#include <QCoroTask>
#include <QTest>

#include "support/wait_bound.h"

#include <memory>
#include <optional>
#include <utility>

namespace testing {

// A large table's rows are spread over shards of its program, which CTest
// runs as processes of their own (TAVREL_TEST_SHARD="i/n"), so no process
// comes near its time-out on a busy machine. Without it every row runs.
// This process's shard: its index from 0, and the number of shards (1: all rows).
inline std::pair<int, int> processShard()
{
    static const std::pair<int, int> shard = [] {
        const QList<QByteArray> parts = qgetenv("TAVREL_TEST_SHARD").split('/');
        const int index = parts.value(0).toInt(), count = parts.size() == 2 ? parts.at(1).toInt() : 0;
        return count > 1 && index >= 1 && index <= count ? std::pair(index - 1, count) : std::pair(0, 1);
    }();
    return shard;
}

inline bool rowInShard(int row)
{
    const auto [index, count] = processShard();
    return row % count == index;
}

// A row that alone takes most of a shard's time gets the last shard to
// itself (with any other such rows); the rest spread over the others.
inline bool rowInShard(int row, bool heavy)
{
    const auto [index, count] = processShard();
    if (count == 1)
        return true;
    return heavy ? index == count - 1 : row % (count - 1) == index;
}

// For a program whose rows are each costly: called from init(), it takes the
// rows in the order they run, one shard after the other; the others skip.
//   void init() { if (!testing::shardTakesNext()) QSKIP("another shard's row"); }
inline bool shardTakesNext()
{
    static int next = 0;
    return rowInShard(next++);
}

// The same, with the heavy rows on the last shard by themselves.
inline bool shardTakesNext(bool heavy)
{
    static int next = 0;
    return rowInShard(heavy ? 0 : next++, heavy);
}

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
