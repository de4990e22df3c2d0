/*
 * Runs a desktop Google sign-in over the plug-in channel. GoogleSignInPlugin receives signIn,
 * cancels any older flow, and creates a GoogleSignInFlow whose completion deletes the flow and
 * sends the reply. The flow listens on a loopback port, opens the browser on the authorisation URL
 * with a PKCE challenge and a random state, and waits for the browser to come back to that port. A
 * matching redirect closes the listener and starts a POST to the token endpoint, and the ID
 * token's payload becomes the result. Every ending goes through finish, which calls the completion
 * at most once.
 */
#include "google_sign_in.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include "settings.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace plugins {

namespace {

// Upper bound on the bytes of request line plus headers; anything buffered beyond it aborts the
// socket instead of waiting on.
constexpr qsizetype kMaxRequestHead = 16 * 1024;

// Builds a form body in list order, e.g. {("a","x y"),("b","1+1")} gives a=x%20y&b=1%2B1; an empty
// list gives an empty body.
QByteArray formEncode(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace

// Copies the compiled-in client and endpoint values; timeoutMs keeps its default.
GoogleSignInConfig GoogleSignInConfig::fromSettings()
{
    GoogleSignInConfig config;
    config.clientId = QString::fromUtf8(settings::kGoogleDesktopClientId);
    config.clientSecret = QString::fromUtf8(settings::kGoogleDesktopClientSecret);
    config.authUrl = QString::fromUtf8(settings::kGoogleAuthUrl);
    config.tokenUrl = QString::fromUtf8(settings::kGoogleTokenUrl);
    return config;
}

// The single-shot timer is armed by start; when it fires the flow ends with an empty success, the
// same answer as a cancel.
GoogleSignInFlow::GoogleSignInFlow(GoogleSignInConfig config, OpenUrlFn opener, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_opener(std::move(opener))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(engine::MethodResult::success()); });
}

// A flow destroyed while still pending still answers its caller, with the empty success used for
// cancellation.
GoogleSignInFlow::~GoogleSignInFlow()
{
    if (m_done)
        finish(engine::MethodResult::success());
}

// No padding, so 32 bytes give 43 characters and 16 bytes give 22.
QString GoogleSignInFlow::base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// SHA-256 over the verifier's Latin-1 bytes, then base64url, so the 32-byte digest becomes a
// 43-character challenge; the verifier is already ASCII, so Latin-1 loses nothing.
QString GoogleSignInFlow::codeChallenge(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QByteArray GoogleSignInFlow::secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // QRandomGenerator::system() draws from the operating system's CSPRNG.
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// Decodes the middle of three dot-separated segments; a different part count, bad base64url or a
// payload that is not a JSON object gives an empty map, which exchange treats as failure.
QVariantMap GoogleSignInFlow::jwtClaims(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!decoded)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

void GoogleSignInFlow::start(Completion done)
{
    // Stored first so that every early exit below still reaches the caller through finish.
    m_done = std::move(done);
    if (m_config.clientId.isEmpty()) {
        finish(engine::MethodResult::success()); // not configured: as if cancelled
        return;
    }
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        finish(engine::MethodResult::error(QStringLiteral("sign_in_failed"), m_server->errorString()));
        return;
    }
    connect(m_server, &QTcpServer::newConnection, this, &GoogleSignInFlow::onConnection);
    m_redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(m_server->serverPort());
    // The verifier stays in the flow for the token exchange, and only its hash goes into the URL;
    // onRequest compares the returned state with m_state.
    m_verifier = base64Url(secureRandomBytes(32));
    m_state = base64Url(secureRandomBytes(16));

    // Any query already in authUrl is kept and the sign-in parameters are appended in list order,
    // each percent-encoded, so the scope goes out as openid%20email%20profile.
    QUrl url(m_config.authUrl);
    QUrlQuery query(url);
    const QList<std::pair<QString, QString>> params = {
        {QStringLiteral("client_id"), m_config.clientId},
        {QStringLiteral("redirect_uri"), m_redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid email profile")},
        {QStringLiteral("code_challenge"), codeChallenge(m_verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), m_state},
        {QStringLiteral("prompt"), QStringLiteral("select_account")},
    };
    QString encoded = query.query(QUrl::FullyEncoded);
    for (const auto &[name, value] : params) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded, QUrl::StrictMode);

    // Started before the browser opens, so a user who never comes back ends the flow as cancelled
    // after timeoutMs (300000 ms by default).
    m_timer.start(m_config.timeoutMs);
    // An empty opener means the system browser at call time; if opening fails the flow ends at
    // once with sign_in_failed.
    const OpenUrlFn opener = m_opener ? m_opener : systemUrlOpener();
    if (!opener(url))
        finish(engine::MethodResult::error(QStringLiteral("sign_in_failed"), QStringLiteral("The browser could not be opened")));
}

void GoogleSignInFlow::cancel()
{
    // Does nothing once the flow has finished, so an older flow can be cancelled any number of
    // times.
    if (m_done)
        finish(engine::MethodResult::success());
}

void GoogleSignInFlow::onConnection()
{
    // Drains every pending connection; each socket gathers its own request head and hands only the
    // request line to onRequest.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Our answer page must reach the browser even when the flow ends at once.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Without a parent the socket is freed when the browser disconnects or after 10 seconds,
        // whichever comes first.
        QTimer::singleShot(10000, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // peek leaves the bytes buffered until the blank line arrives; asking for one byte
            // over the limit is how an oversized head is detected.
            const QByteArray head = socket->peek(kMaxRequestHead + 1);
            if (head.size() > kMaxRequestHead) {
                socket->abort();
                return;
            }
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return; // wait for the whole head
            // Consumes the head with its blank line, e.g. a blank line found at index 296 reads
            // 300 bytes; the first line, such as GET /?state=...&code=... HTTP/1.1, is passed on.
            socket->read(end + 4);
            onRequest(socket, head.left(head.indexOf("\r\n")));
        });
    }
}

void GoogleSignInFlow::onRequest(QTcpSocket *socket, const QByteArray &requestLine)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts.at(0) != "GET" || !parts.at(1).startsWith('/')) {
        respond(socket, 400, QStringLiteral("Ungültige Anfrage."));
        return;
    }
    // The path is resolved against the loopback host so that QUrl can parse its query; any path
    // but /, a favicon request for example, gets 404.
    const QUrl target(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(parts.at(1)));
    if (target.path() != QLatin1String("/")) {
        respond(socket, 404, QStringLiteral("Nicht gefunden."));
        return;
    }
    const QUrlQuery query(target);
    // Only the browser we sent knows the state; anything else is ignored.
    if (!m_done || m_codeReceived || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        respond(socket, 400, QStringLiteral("Diese Anmeldung ist nicht mehr gültig."));
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // An error parameter or a missing code means the user declined in the browser, so the flow
    // ends as cancelled, not as an error.
    if (query.hasQueryItem(QStringLiteral("error")) || code.isEmpty()) {
        respond(socket, 200, QStringLiteral("Die Anmeldung wurde abgebrochen. Du kannst dieses Fenster schließen."));
        finish(engine::MethodResult::success());
        return;
    }
    // Set first so that a second redirect cannot start another exchange; closing the server
    // refuses new connections, and the signal lets the plug-in raise its window while the exchange
    // runs.
    m_codeReceived = true;
    respond(socket, 200, QStringLiteral("Anmeldung abgeschlossen. Du kannst dieses Fenster schließen und zu Tavrel zurückkehren."));
    m_server->close();
    emit redirectReceived();
    exchange(code);
}

void GoogleSignInFlow::respond(QTcpSocket *socket, int status, const QString &message)
{
    // The message is HTML-escaped into a German page, and Content-Length counts UTF-8 bytes, so
    // each ü counts two.
    const QByteArray body = QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Tavrel</title></head>"
                                           "<body><p>%1</p></body></html>")
                                .arg(message.toHtmlEscaped())
                                .toUtf8();
    // Any status other than 200 or 404 is labelled Bad Request.
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                  "Content-Type: text/html; charset=utf-8\r\n"
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                  "Connection: close\r\n\r\n" + body);
    // Closing waits until the response is written, then the disconnected connection deletes the
    // socket.
    socket->disconnectFromHost();
}

void GoogleSignInFlow::exchange(const QString &code)
{
    // Parented to the flow, so the manager and any running reply go away when the flow is deleted.
    m_network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(m_config.tokenUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), m_config.clientId},
        {QStringLiteral("code_verifier"), m_verifier},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("redirect_uri"), m_redirectUri},
    };
    if (!m_config.clientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), m_config.clientSecret});
    QNetworkReply *reply = m_network->post(request, formEncode(fields));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // deleteLater takes effect only back in the event loop, so the reply is still read below.
        reply->deleteLater();
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        const QString idToken = document.object().value(QStringLiteral("id_token")).toString();
        const QVariantMap claims = jwtClaims(idToken);
        // Failure is a network error, a missing id_token or one whose payload does not decode; the
        // server's error_description is preferred over Qt's error string.
        if (reply->error() != QNetworkReply::NoError || idToken.isEmpty() || claims.isEmpty()) {
            QString message = document.object().value(QStringLiteral("error_description")).toString();
            if (message.isEmpty())
                message = reply->errorString();
            finish(engine::MethodResult::error(QStringLiteral("sign_in_failed"), message));
            return;
        }
        // sub becomes id and name becomes displayName; a missing claim becomes an empty string.
        finish(engine::MethodResult::success(QVariantMap{
            {QStringLiteral("email"), claims.value(QStringLiteral("email")).toString()},
            {QStringLiteral("idToken"), idToken},
            {QStringLiteral("id"), claims.value(QStringLiteral("sub")).toString()},
            {QStringLiteral("displayName"), claims.value(QStringLiteral("name")).toString()},
        }));
    });
}

void GoogleSignInFlow::finish(engine::MethodResult result)
{
    m_timer.stop();
    if (m_server)
        m_server->close();
    if (!m_done)
        return;
    // Taken out and cleared before it runs, so a cancel, timeout or destructor reached from inside
    // it finds nothing pending; a moved-from std::function is not guaranteed empty, hence the
    // reset.
    Completion done = std::move(m_done);
    m_done = nullptr;
    done(std::move(result));
}

GoogleSignInPlugin::GoogleSignInPlugin(engine::BinaryMessenger *messenger, GoogleSignInConfig config, OpenUrlFn opener,
                                       QWidget *view, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_opener(std::move(opener)), m_view(view)
{
    bindChannel(messenger, engine::channels::GoogleSignIn, this);
}

void GoogleSignInPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    const QString &method = call.method;
    if (method == QLatin1String("init")) {
        // The desktop client's tokens are issued for its own client id; the
        // server id is kept for the platforms that can ask for it.
        m_serverClientId = argumentsOf(call).value(QStringLiteral("serverClientId")).toString();
        reply(engine::MethodResult::success(true));
    } else if (method == QLatin1String("signIn")) {
        // Only the latest flow is tracked; m_flow is a guarded pointer that turns null once a
        // finished flow is deleted.
        if (m_flow)
            m_flow->cancel(); // the older sign-in answers "cancelled"
        auto *flow = new GoogleSignInFlow(m_config, m_opener, this);
        m_flow = flow;
        connect(flow, &GoogleSignInFlow::redirectReceived, this, [this] { bringToFront(windowOf(m_view)); });
        // The completion deletes the flow later, since it can run inside the flow's own slots, and
        // forwards the result as this call's reply.
        flow->start([flow, reply](engine::MethodResult result) {
            flow->deleteLater();
            reply(std::move(result));
        });
    } else if (method == QLatin1String("signOut") || method == QLatin1String("disconnect")) {
        // Ends only a pending sign-in; both methods then answer true.
        if (m_flow)
            m_flow->cancel();
        reply(engine::MethodResult::success(true));
    } else {
        reply(engine::MethodResult::notImplementedResult());
    }
}

void registerGoogleSignIn(engine::PluginRegistrar *registrar)
{
    // The empty opener means the system browser is looked up at each sign-in.
    new GoogleSignInPlugin(registrar->messenger(), GoogleSignInConfig::fromSettings(), {}, registrar->view(),
                           pluginParent(registrar->view()));
}

} // namespace plugins
