/*
 * Runs channels inside one process. Method and stream handlers are kept in hashes keyed by channel
 * name, and each handler call, reply and event is posted through m_context onto the event loop
 * instead of running inline. Replies pass through a one-shot wrapper that also keeps a shared
 * count of unanswered calls. All listeners on a channel share one onListen, started by the first
 * listener and cancelled when the last leaves.
 */
#include "local_messenger.h"

#include <QMetaObject>

#include <memory>

namespace engine {

LocalMessenger::LocalMessenger() : m_context(new QObject) {}

LocalMessenger::~LocalMessenger() { delete m_context; }

void LocalMessenger::setMethodHandler(const QString &channel, MethodHandler handler)
{
    // An empty std::function removes the entry, so hasMethodHandler reports false afterwards.
    if (handler)
        m_methods.insert(channel, std::move(handler));
    else
        m_methods.remove(channel);
}

bool LocalMessenger::hasMethodHandler(const QString &channel) const { return m_methods.contains(channel); }

void LocalMessenger::invokeMethod(const QString &channel, const MethodCall &call, ReplyFn reply)
{
    // One-shot reply, always delivered from the event loop so callers never
    // see it before they are ready for it.
    auto answered = std::make_shared<bool>(false);
    // The reply wrapper holds copies of both: the guard tells whether the messenger still exists,
    // and the shared counter outlives it.
    QPointer<QObject> context(m_context);
    std::shared_ptr<int> pending = m_pending;
    // The call stays counted until its reply is delivered or dropped; a handler that never calls
    // the wrapper keeps it counted.
    ++*pending;
    ReplyFn once = [answered, context, pending, reply = std::move(reply)](MethodResult result) {
        // A second answer from the handler is ignored.
        if (*answered)
            return;
        *answered = true;
        // With nothing to deliver to, the call is uncounted at once instead of being queued.
        if (!context || !reply) {
            --*pending;
            return;
        }
        // Queued on m_context, so the caller sees the reply only after invokeMethod has returned;
        // if m_context is deleted first, Qt drops the queued call.
        QMetaObject::invokeMethod(
            context,
            [pending, reply, result = std::move(result)]() {
                --*pending;
                reply(result);
            },
            Qt::QueuedConnection);
    };

    const auto it = m_methods.constFind(channel);
    if (it == m_methods.constEnd()) {
        // A channel with no handler still answers through the same queue.
        once(MethodResult::notImplementedResult());
        return;
    }
    // The handler is copied now, so replacing or removing it before the queued call runs does not
    // affect this call.
    const MethodHandler handler = it.value();
    QMetaObject::invokeMethod(m_context, [handler, call, once]() { handler(call, once); }, Qt::QueuedConnection);
}

void LocalMessenger::setStreamHandler(const QString &channel, StreamHandler handler)
{
    Stream &stream = m_streams[channel];
    stream.handler = std::move(handler);
    // The new handler starts only when listeners wait on an inactive stream; an active stream
    // keeps its running source, and the new onListen is not called.
    if (!stream.listeners.empty() && stream.handler.onListen && !stream.active) {
        stream.active = true;
        stream.handler.onListen({}, [this, channel](const QVariant &event) { broadcast(channel, event); });
    }
}

int LocalMessenger::listen(const QString &channel, const QVariant &arguments, EventSink sink)
{
    auto it = m_streams.find(channel);
    if (it == m_streams.end() || !it->handler.onListen)
        return 0;
    // Ids rise from 1 and are never reused, so 0 can stand for no subscription.
    const int id = m_nextSubscription++;
    it->listeners.emplace(id, std::move(sink));
    // Only the first listener's arguments reach onListen; later listeners join the running stream
    // and receive the same broadcasts.
    if (!it->active) {
        it->active = true;
        QPointer<QObject> context(m_context);
        it->handler.onListen(arguments, [this, context, channel](const QVariant &event) {
            if (context)
                broadcast(channel, event);
        });
    }
    return id;
}

void LocalMessenger::cancel(const QString &channel, int subscription)
{
    auto it = m_streams.find(channel);
    if (it == m_streams.end())
        return;
    it->listeners.erase(subscription);
    // onCancel runs only when the last listener leaves an active stream; cancelling an unknown id
    // changes nothing.
    if (it->listeners.empty() && it->active) {
        it->active = false;
        if (it->handler.onCancel)
            it->handler.onCancel();
    }
}

void LocalMessenger::broadcast(const QString &channel, const QVariant &event)
{
    // Delivered queued: a plug-in may emit from inside onListen.
    QMetaObject::invokeMethod(
        m_context,
        [this, channel, event]() {
            auto it = m_streams.find(channel);
            if (it == m_streams.end())
                return;
            const auto listeners = it->listeners; // a listener may cancel itself
            for (const auto &[id, sink] : listeners) {
                // Each listener is checked again before delivery, so one cancelled by an earlier
                // sink in this round gets nothing, and one added during the round is not in the
                // copy.
                const auto current = m_streams.constFind(channel);
                if (current != m_streams.constEnd() && current->listeners.count(id))
                    sink(event);
            }
        },
        Qt::QueuedConnection);
}

} // namespace engine
