/*
 * Wraps BinaryMessenger for callers. MethodChannel pairs a messenger with a channel name and sends
 * calls either as a coroutine awaiter or with a callback. EventSubscription ties the id that
 * listen() returns to an object's lifetime. Every wrapper accepts a null messenger: calls then
 * answer "not implemented" and subscriptions stay inactive.
 */
#pragma once
// Convenience wrappers over BinaryMessenger for the calling side.

#include "messenger.h"

#include <QCoroTask>

#include <coroutine>

namespace engine {

// co_await MethodCallAwaiter{...} resumes with the plug-in's answer. Relies on
// the messenger never replying inside invokeMethod.
class MethodCallAwaiter {
public:
    MethodCallAwaiter(BinaryMessenger *messenger, QString channel, MethodCall call)
        : m_messenger(messenger), m_channel(std::move(channel)), m_call(std::move(call))
    {
    }
    // With no messenger the coroutine does not suspend, and await_resume hands back m_result's
    // initial notImplementedResult.
    bool await_ready() const noexcept { return m_messenger == nullptr; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The callback captures this because the awaiter lives in the suspended coroutine's frame
        // until handle.resume() runs. The result is stored before resuming because await_resume
        // reads it.
        m_messenger->invokeMethod(m_channel, m_call, [this, handle](MethodResult result) {
            m_result = std::move(result);
            handle.resume();
        });
    }
    MethodResult await_resume() { return std::move(m_result); }

private:
    BinaryMessenger *m_messenger;
    QString m_channel;
    MethodCall m_call;
    // Starts as "not implemented", which is the answer a null messenger yields.
    MethodResult m_result = MethodResult::notImplementedResult();
};

class MethodChannel {
public:
    MethodChannel(BinaryMessenger *messenger, QString name) : m_messenger(messenger), m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    BinaryMessenger *messenger() const { return m_messenger; }

    // Without a messenger the call answers "not implemented" at once.
    MethodCallAwaiter invoke(const QString &method, const QVariant &arguments = {}) const
    {
        return MethodCallAwaiter(m_messenger, m_name, MethodCall{method, arguments});
    }
    void invoke(const QString &method, const QVariant &arguments, ReplyFn reply) const
    {
        // With a null messenger the answer comes synchronously, unlike the messenger's queued
        // replies, and an empty reply is skipped.
        if (m_messenger)
            m_messenger->invokeMethod(m_name, MethodCall{method, arguments}, std::move(reply));
        else if (reply)
            reply(MethodResult::notImplementedResult());
    }
    // Plug-in side.
    void setHandler(MethodHandler handler) const
    {
        if (m_messenger)
            m_messenger->setMethodHandler(m_name, std::move(handler));
    }

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

// Listener side of an event stream; cancels its subscription when destroyed.
class EventSubscription {
public:
    EventSubscription() = default;
    EventSubscription(BinaryMessenger *messenger, QString channel, EventSink sink, const QVariant &arguments = {})
        : m_messenger(messenger), m_channel(std::move(channel))
    {
        // With a null messenger, or a channel without a stream handler (listen returns 0), m_id
        // stays 0 and isActive() is false.
        if (m_messenger)
            m_id = m_messenger->listen(m_channel, arguments, std::move(sink));
    }
    EventSubscription(const EventSubscription &) = delete;
    EventSubscription &operator=(const EventSubscription &) = delete;
    // The members start at their defaults (null messenger, id 0), so the cancel() inside the
    // assignment does nothing here.
    EventSubscription(EventSubscription &&other) noexcept { *this = std::move(other); }
    EventSubscription &operator=(EventSubscription &&other) noexcept
    {
        if (this != &other) {
            // Drops this object's own subscription before taking over the other's.
            cancel();
            m_messenger = other.m_messenger;
            m_channel = std::move(other.m_channel);
            m_id = other.m_id;
            // Zeroing the source's id turns its later cancel() and destructor into no-ops, so only
            // this object cancels the subscription.
            other.m_id = 0;
        }
        return *this;
    }
    ~EventSubscription() { cancel(); }

    bool isActive() const { return m_id != 0; }
    void cancel()
    {
        // Id 0 means there is nothing to cancel; m_id is reset either way, so repeated calls are
        // harmless.
        if (m_messenger && m_id)
            m_messenger->cancel(m_channel, m_id);
        m_id = 0;
    }

private:
    BinaryMessenger *m_messenger = nullptr;
    QString m_channel;
    int m_id = 0;
};

} // namespace engine
