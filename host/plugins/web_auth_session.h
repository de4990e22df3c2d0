#pragma once

#include "url_opener.h"

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <QWidget>

namespace plugins {

class DeepLinkHub;

// One pending authentication at a time: it completes with the first link to
// its callback address offered while it waits (without one, any link of the
// callback scheme), or fails with "TIMEOUT" or "CANCELED". Links offered
// before it starts or after it ended are not its, nor are the application's
// other links of the same scheme.
class WebAuthSession : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(engine::MethodResult)>;

    explicit WebAuthSession(QObject *parent = nullptr);
    ~WebAuthSession() override;

    // A session still pending is cancelled first. callback: the redirect
    // address the authorisation names; only links to it (any query) complete.
    void start(const QString &callbackScheme, int timeoutMs, Completion done, const QUrl &callback = {});
    // The redirect address the authorisation address names in its
    // "redirect_uri", when that is of the callback scheme; else none.
    static QUrl callbackOf(const QUrl &authorization, const QString &callbackScheme);
    // True when the link completed the pending session.
    bool offer(const QString &link);
    void cancel();
    // Ends the pending session with the given error.
    void fail(const QString &code, const QString &message = {});
    bool isPending() const { return static_cast<bool>(m_done); }

private:
    void finish(engine::MethodResult result);

    QString m_scheme;
    QUrl m_callback;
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
