#pragma once
// Coroutines waiting for an event of their owner. wakeAll() resumes them one
// turn of the event loop later, as an awaited Qt signal would; cancel() and
// the destructor resume every one still waiting at once with false, so no
// frame stays suspended on an owner that is gone.
//
//   while (!ready())
//       if (!co_await m_waiters.wait())
//           co_return; // the owner went away: touch nothing of it

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <vector>

class WaitList {
    struct Entry {
        std::coroutine_handle<> handle;
        bool woken = false;
        bool resumed = false;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };

public:
    WaitList() = default;
    WaitList(const WaitList &) = delete;
    WaitList &operator=(const WaitList &) = delete;
    ~WaitList() { cancel(); }

    class Awaiter {
    public:
        explicit Awaiter(WaitList *list) : m_state(list->m_state) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_entry = std::make_shared<Entry>();
            m_entry->handle = handle;
            m_state->entries.push_back(m_entry);
        }
        // True when woken, false when the list was cancelled or destroyed.
        bool await_resume() const noexcept { return m_entry->woken; }

    private:
        std::shared_ptr<State> m_state;
        std::shared_ptr<Entry> m_entry;
    };

    Awaiter wait() { return Awaiter(this); }

    // Resumes every waiter in the next turn of the loop, with true.
    void wakeAll()
    {
        const std::weak_ptr<State> state = m_state;
        for (const std::shared_ptr<Entry> &entry : m_state->entries) {
            if (entry->woken)
                continue;
            entry->woken = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state, entry] {
                    if (const std::shared_ptr<State> s = state.lock())
                        s->entries.erase(std::remove(s->entries.begin(), s->entries.end(), entry), s->entries.end());
                    resume(entry);
                },
                Qt::QueuedConnection);
        }
    }

    // Resumes every waiter now with false, those woken but not yet resumed too.
    void cancel()
    {
        std::vector<std::shared_ptr<Entry>> entries;
        entries.swap(m_state->entries);
        for (const std::shared_ptr<Entry> &entry : entries) {
            if (entry->resumed)
                continue;
            entry->woken = false;
            resume(entry);
        }
    }

    bool empty() const { return m_state->entries.empty(); }

private:
    static void resume(const std::shared_ptr<Entry> &entry)
    {
        if (entry->resumed)
            return;
        entry->resumed = true;
        entry->handle.resume();
    }

    // Shared with the awaiters and queued wakes, which may outlive the list.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
