#pragma once
// The seam between the host and App: named channels with asynchronous method
// calls and event streams. App reaches the platform only through this.

#include <QString>
#include <QVariant>

#include <functional>

namespace engine {

struct MethodCall {
    QString method;
    QVariant arguments;
};

struct MethodResult {
    enum class Status { Success, Error, NotImplemented };

    Status status = Status::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    bool ok() const { return status == Status::Success; }
    bool notImplemented() const { return status == Status::NotImplemented; }

    static MethodResult success(QVariant value = {}) { return {Status::Success, std::move(value), {}, {}}; }
    static MethodResult error(QString code, QString message = {}, QVariant details = {})
    {
        return {Status::Error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResult notImplementedResult() { return {Status::NotImplemented, {}, QStringLiteral("not_implemented"), QStringLiteral("not implemented")}; }
};

// Called at most once per call; a second call is ignored.
using ReplyFn = std::function<void(MethodResult)>;
using MethodHandler = std::function<void(const MethodCall &, ReplyFn)>;
using EventSink = std::function<void(const QVariant &)>;

// A plug-in's event source. onListen receives one sink that broadcasts to every
// current listener; it is called when the first listener arrives, onCancel when
// the last one leaves.
struct StreamHandler {
    std::function<void(const QVariant &arguments, EventSink sink)> onListen;
    std::function<void()> onCancel;
};

// Abstract so that App, which carries its own copy of the engine's code, only
// ever dispatches through the host's instance.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // An empty handler removes the channel's handler.
    virtual void setMethodHandler(const QString &channel, MethodHandler handler) = 0;
    // The reply always arrives from the event loop, never inside this call.
    // A channel without a handler answers "not implemented".
    virtual void invokeMethod(const QString &channel, const MethodCall &call, ReplyFn reply) = 0;

    virtual void setStreamHandler(const QString &channel, StreamHandler handler) = 0;
    // Returns a subscription id (> 0), or 0 when the channel has no stream handler.
    virtual int listen(const QString &channel, const QVariant &arguments, EventSink sink) = 0;
    virtual void cancel(const QString &channel, int subscription) = 0;
};

} // namespace engine
