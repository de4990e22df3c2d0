/*
 * Runs one bounded exit drain per controller. finishBeforeExit either creates an ExitDrain
 * parented to the controller or joins the one g_drain points at. The drain moves from awaiting
 * writes, to awaiting store saves, to done. Each phase ends on the controller's signal or when
 * m_bound fires, and leaving the writes phase shuts the client down. Each collected callback gets
 * true when the drain finishes or its controller destroys it, and false when callOffExit recalls
 * it during the writes phase. The lifecycle channel handler routes the host's exit and cancel
 * requests to these two functions for the global controller.
 */
#include "app_exit.h"

#include "main.h"
#include "tavrel.h"

#include "engine/channels.h"
#include "engine/messenger.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace app_exit {

namespace {

class ExitDrain;
QPointer<ExitDrain> g_drain;

// One close: the writes first, then the store, each within its bound.
class ExitDrain : public QObject {
public:
    ExitDrain(Tavrel *controller, Bounds bounds) : QObject(controller), m_tavrel(controller), m_bounds(bounds)
    {
        m_bound.setSingleShot(true);
        // One timer serves both phases: a timeout during the writes moves on to the store, and a
        // timeout during the store ends the drain.
        connect(&m_bound, &QTimer::timeout, this, [this] {
            if (m_phase == Phase::writes)
                toStore();
            else
                finish();
        });
    }

    // The controller going first ends the wait: nothing is left to finish.
    ~ExitDrain() override
    {
        // Each callback is posted to the application object, which outlives the drain, so it runs
        // from the event loop and not during the controller's destruction.
        for (std::function<void(bool)> &done : m_done)
            QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] { done(true); });
    }

    void add(std::function<void(bool)> done) { m_done.push_back(std::move(done)); }

    // Only while the writes are awaited: once they were cut off, what they
    // left is gone and the process ends.
    bool callOff()
    {
        if (m_phase != Phase::writes)
            return false;
        m_phase = Phase::done;
        m_bound.stop();
        // Cleared at once rather than when deleteLater runs, so an exit request right after the
        // recall starts a fresh drain instead of joining this one.
        if (g_drain == this)
            g_drain = nullptr;
        m_tavrel->endClosing();
        std::vector<std::function<void(bool)>> done;
        done.swap(m_done);
        deleteLater();
        for (std::function<void(bool)> &f : done)
            f(false);
        return true;
    }

    void start()
    {
        m_tavrel->beginClosing();
        // Queued: the last write ends inside its operation, which may still
        // queue a store write or start the next write of the same action.
        connect(m_tavrel, &Tavrel::writesFinished, this, &ExitDrain::checkWrites, Qt::QueuedConnection);
        connect(m_tavrel, &Tavrel::savesFinished, this, &ExitDrain::checkStore, Qt::QueuedConnection);
        m_bound.start(m_bounds.writes);
        // Also queued, so even with no writes running the move to the store happens from the event
        // loop, after start has returned.
        QMetaObject::invokeMethod(this, &ExitDrain::checkWrites, Qt::QueuedConnection);
    }

private:
    enum class Phase { writes, store, done };

    void checkWrites()
    {
        if (m_phase == Phase::writes && m_tavrel->writesRunning() == 0)
            toStore();
    }

    void toStore()
    {
        m_phase = Phase::store;
        // A write past the bound is given up; reads still under way go with it.
        m_tavrel->client->shutDown();
        m_bound.start(m_bounds.store);
        checkStore();
    }

    void checkStore()
    {
        if (m_phase == Phase::store && !m_tavrel->savesPending())
            finish();
    }

    void finish()
    {
        m_phase = Phase::done;
        m_bound.stop();
        std::vector<std::function<void(bool)>> done;
        done.swap(m_done);
        deleteLater();
        for (std::function<void(bool)> &f : done)
            f(true);
    }

    Tavrel *m_tavrel;
    Bounds m_bounds;
    Phase m_phase = Phase::writes;
    QTimer m_bound;
    std::vector<std::function<void(bool)>> m_done;
};

} // namespace

void finishBeforeExit(Tavrel *controller, std::function<void(bool)> done, Bounds bounds)
{
    if (!controller) {
        QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] { done(true); });
        return;
    }
    // A drain belonging to another controller is not joined; g_drain is simply pointed at the new
    // one.
    if (g_drain && g_drain->parent() == controller) {
        g_drain->add(std::move(done));
        return;
    }
    auto *drain = new ExitDrain(controller, bounds);
    g_drain = drain;
    drain->add(std::move(done));
    drain->start();
}

bool callOffExit(Tavrel *controller)
{
    // False for a null controller, for no drain, for a drain of another controller, or for a drain
    // already past its writes phase.
    return controller && g_drain && g_drain->parent() == controller && g_drain->callOff();
}

void attachExitHandler(engine::BinaryMessenger *messenger, Bounds bounds)
{
    if (!messenger)
        return;
    messenger->setMethodHandler(engine::channels::Lifecycle,
                                [bounds](const engine::MethodCall &call, engine::ReplyFn reply) {
                                    if (call.method == engine::channels::CancelAppExit) {
                                        // Answers at once with whether the recall took effect.
                                        reply(engine::MethodResult::success(callOffExit(::tavrel)));
                                        return;
                                    }
                                    if (call.method != engine::channels::RequestAppExit) {
                                        reply(engine::MethodResult::notImplementedResult());
                                        return;
                                    }
                                    // The reply waits for the drain; its value is false only when
                                    // the exit was called off meanwhile.
                                    finishBeforeExit(
                                        ::tavrel,
                                        [reply](bool ended) { reply(engine::MethodResult::success(ended)); },
                                        bounds);
                                });
}

} // namespace app_exit
