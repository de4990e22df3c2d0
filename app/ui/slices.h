#pragma once
// Long work on the UI thread (turning a large reply into rows) in slices of
// a few milliseconds, with turns of the event loop between them, so that
// paints and input go on meanwhile.
//
//   ui::Slices slices(this);
//   for (const Json &entry : list) {
//       rows << Row::from(entry);
//       if (slices.due() && !co_await slices.next())
//           co_return; // this went away: touch nothing of it
//   }

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace ui {

class Slices {
public:
    // What one slice may take.
    static constexpr qint64 kSliceNs = 4'000'000;
    // Rows enough for a first screenful of any list.
    static constexpr int kFirstRows = 64;

    explicit Slices(QObject *context) : m_context(context) { m_clock.start(); }

    // The slice has used its time.
    bool due() const { return m_clock.nsecsElapsed() >= kSliceNs; }

    class Awaiter {
    public:
        explicit Awaiter(Slices *slices) : m_slices(slices), m_state(std::make_shared<State>()) {}
        bool await_ready() const noexcept { return !m_slices->m_context; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_state->handle = handle;
            const std::shared_ptr<State> state = m_state;
            QObject *context = m_slices->m_context;
            // Destroyed first: resumed at once, with false, so that no frame
            // stays suspended on it.
            state->destroyed = QObject::connect(context, &QObject::destroyed, [state] { resume(state, false); });
            QTimer::singleShot(0, context, [state] { resume(state, true); });
        }
        // True in a later turn; false when the context is gone.
        bool await_resume() const
        {
            const bool goOn = m_state->ok && m_slices->m_context;
            if (goOn)
                m_slices->m_clock.restart();
            return goOn;
        }

    private:
        struct State {
            std::coroutine_handle<> handle;
            QMetaObject::Connection destroyed;
            bool resumed = false;
            bool ok = false;
        };
        static void resume(const std::shared_ptr<State> &state, bool ok)
        {
            if (state->resumed)
                return;
            state->resumed = true;
            state->ok = ok;
            QObject::disconnect(state->destroyed);
            state->handle.resume();
        }

        Slices *m_slices;
        std::shared_ptr<State> m_state;
    };

    // Resumes in a later turn of the loop (with true), or as soon as the
    // context is destroyed (with false).
    [[nodiscard]] Awaiter next() { return Awaiter(this); }

private:
    QPointer<QObject> m_context;
    QElapsedTimer m_clock;
};

} // namespace ui
