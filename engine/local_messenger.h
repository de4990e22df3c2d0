#pragma once

#include "messenger.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

namespace engine {

// The in-process messenger the host owns; tests create their own.
class LocalMessenger final : public BinaryMessenger {
public:
    LocalMessenger();
    ~LocalMessenger() override;

    void setMethodHandler(const QString &channel, MethodHandler handler) override;
    void invokeMethod(const QString &channel, const MethodCall &call, ReplyFn reply) override;
    void setStreamHandler(const QString &channel, StreamHandler handler) override;
    int listen(const QString &channel, const QVariant &arguments, EventSink sink) override;
    void cancel(const QString &channel, int subscription) override;

    bool hasMethodHandler(const QString &channel) const;
    // Calls whose answer has not reached the caller yet (a plug-in that never
    // answers keeps its call here).
    int pendingCalls() const { return *m_pending; }

private:
    struct Stream {
        StreamHandler handler;
        std::map<int, EventSink> listeners;
        bool active = false;
    };
    void broadcast(const QString &channel, const QVariant &event);

    QHash<QString, MethodHandler> m_methods;
    QHash<QString, Stream> m_streams;
    int m_nextSubscription = 1;
    std::shared_ptr<int> m_pending = std::make_shared<int>(0);
    // Queued replies and events are dropped once the messenger is gone.
    QObject *m_context;
};

} // namespace engine
