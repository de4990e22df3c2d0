#pragma once

#include "url_opener.h"

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;
#include <QWidget>

namespace plugins {

struct GoogleSignInConfig {
    QString clientId; // empty: sign-in answers "cancelled"
    QString clientSecret; // Google gives installed apps one; it is not confidential
    QString authUrl;
    QString tokenUrl;
    int timeoutMs = 300 * 1000;

    static GoogleSignInConfig fromSettings();
};

// One desktop authorisation-code sign-in: PKCE (S256), the system browser and
// a one-shot loopback redirect on 127.0.0.1, then the token exchange.
class GoogleSignInFlow : public QObject {
    Q_OBJECT
public:
    // success({email, idToken, id, displayName}), success(none) when cancelled
    // or timed out, or an error.
    using Completion = std::function<void(engine::MethodResult)>;

    GoogleSignInFlow(GoogleSignInConfig config, OpenUrlFn opener, QObject *parent = nullptr);
    ~GoogleSignInFlow() override;

    void start(Completion done);
    void cancel(); // answers "cancelled"
    bool isPending() const { return static_cast<bool>(m_done); }

    // URL-safe base64 without '='.
    static QString base64Url(const QByteArray &bytes);
    static QString codeChallenge(const QString &verifier);
    static QByteArray secureRandomBytes(int count);
    // The claims of a JWT's payload; empty when it is not one.
    static QVariantMap jwtClaims(const QString &token);

signals:
    void redirectReceived(); // the browser came back with a code

private:
    void onConnection();
    void onRequest(QTcpSocket *socket, const QByteArray &requestLine);
    void exchange(const QString &code);
    void respond(QTcpSocket *socket, int status, const QString &message);
    void finish(engine::MethodResult result);

    GoogleSignInConfig m_config;
    OpenUrlFn m_opener;
    Completion m_done;
    QTcpServer *m_server = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QTimer m_timer;
    QString m_state;
    QString m_verifier;
    QString m_redirectUri;
    bool m_codeReceived = false;
};

class GoogleSignInPlugin : public QObject {
    Q_OBJECT
public:
    // An empty opener means systemUrlOpener() at the time of each call.
    GoogleSignInPlugin(engine::BinaryMessenger *messenger, GoogleSignInConfig config, OpenUrlFn opener, QWidget *view,
                       QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);

private:
    GoogleSignInConfig m_config;
    OpenUrlFn m_opener;
    QPointer<QWidget> m_view;
    QPointer<GoogleSignInFlow> m_flow;
    QString m_serverClientId;
};

} // namespace plugins
