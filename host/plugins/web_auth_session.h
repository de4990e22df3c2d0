#pragma once

#include "url_opener.h"

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

#include <QWidget>

namespace plugins {

class DeepLinkHub;

// One pending authentication at a time: it completes with the first link of
// its callback scheme offered while it waits, or fails with "TIMEOUT" or
// "CANCELED". Links offered before it starts or after it ended are not its.
class WebAuthSession : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(engine::MethodResult)>;

    explicit WebAuthSession(QObject *parent = nullptr);
    ~WebAuthSession() override;

    // A session still pending is cancelled first.
    void start(const QString &callbackScheme, int timeoutMs, Completion done);
    // True when the link completed the pending session.
    bool offer(const QString &link);
    void cancel();
    // Ends the pending session with the given error.
    void fail(const QString &code, const QString &message = {});
    bool isPending() const { return static_cast<bool>(m_done); }

private:
    void finish(engine::MethodResult result);

    QString m_scheme;
    Completion m_done;
    QTimer m_timer;
};

// The channel: opens the address in the system browser and waits for the
// browser to send the callback link back through the deep-link hub.
class WebAuthSessionPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutSeconds = 300;

    // An empty opener means systemUrlOpener() at the time of each call.
    WebAuthSessionPlugin(engine::BinaryMessenger *messenger, DeepLinkHub *hub, OpenUrlFn opener, QWidget *view,
                         QObject *parent = nullptr);
    ~WebAuthSessionPlugin() override;
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

    WebAuthSession *session() { return &m_session; }

private:
    void authenticate(const QVariantMap &args, engine::ReplyFn reply);

    QPointer<DeepLinkHub> m_hub;
    int m_interceptor = 0;
    OpenUrlFn m_opener;
    QPointer<QWidget> m_view;
    WebAuthSession m_session;
};

} // namespace plugins
