#include "maintenance_aware_client.h"

#include "api/reply.h"
#include "api/transport.h"
#include <QWidget> // overlays.h needs the complete type

#include "ui/navigator.h"
#include "ui/overlays.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <utility>

const QString MaintenanceAwareClient::kMaintenanceTitle = QStringLiteral("Wartungsmodus");
const QString MaintenanceAwareClient::kMaintenanceFallbackText =
    QStringLiteral("Der Shop befindet sich aktuell im Wartungsmodus. Bitte versuche es später erneut.");

namespace {

// Keeps no cookie: the backend authorises by bearer token only.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
    bool updateCookie(const QNetworkCookie &) override { return false; }
};

// A quoted parameter of a part header. Quotes and backslashes are escaped,
// CR and LF percent-encoded, so a file name can neither end the parameter
// nor start another header line.
QString quotedParam(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('\r'), QLatin1String("%0D"))
        .replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A request body that can be read only once. When a connection drops before
// the answer, Qt's HTTP layer rewinds the body and sends the request again by
// itself; a body that refuses to rewind makes it fail the reply instead, so
// every request reaches the server at most once. (A 307/308 reply also fails
// to rewind it: its status and body stay readable.)
class OneShotBody : public QIODevice {
public:
    OneShotBody() { open(QIODevice::ReadOnly); }

    void append(const QByteArray &bytes)
    {
        if (!bytes.isEmpty())
            m_pieces.push_back({bytes, nullptr, bytes.size()});
        m_size += bytes.size();
    }
    // Streams the file from disk; false when it can't be opened.
    bool appendFile(const QString &path)
    {
        auto *file = new QFile(path, this);
        if (!file->open(QIODevice::ReadOnly))
            return false;
        m_pieces.push_back({{}, file, file->size()});
        m_size += file->size();
        return true;
    }
    qint64 contentLength() const { return m_size; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override { return m_size - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize && m_index < m_pieces.size()) {
            Piece &piece = m_pieces[m_index];
            if (m_offset == piece.size) {
                // An empty file has nothing to read: not the end of the body.
                ++m_index;
                m_offset = 0;
                continue;
            }
            const qint64 want = qMin(maxSize - done, piece.size - m_offset);
            qint64 got = want;
            if (piece.file)
                got = piece.file->read(data + done, want);
            else
                memcpy(data + done, piece.bytes.constData() + m_offset, size_t(want));
            if (got <= 0)
                return done > 0 ? done : -1; // the file shrank: the reply fails
            done += got;
            m_offset += got;
            m_read += got;
        }
        return done > 0 || maxSize == 0 ? done : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Piece {
        QByteArray bytes;
        QFile *file;
        qint64 size;
    };
    std::vector<Piece> m_pieces;
    size_t m_index = 0;
    qint64 m_offset = 0;
    qint64 m_read = 0;
    qint64 m_size = 0;
};

// The multipart/form-data body of the parts; nullptr when a file can't be opened.
OneShotBody *multipartBody(const std::vector<api::MultipartPart> &parts, QByteArray *contentType)
{
    const QByteArray boundary = "tavrel-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    auto *body = new OneShotBody;
    for (const auto &part : parts) {
        QByteArray head =
            "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedParam(part.name).toUtf8();
        if (part.filePath.isEmpty()) {
            body->append(head + "\r\n\r\n" + part.value.toUtf8() + "\r\n");
            continue;
        }
        head += "; filename=" + quotedParam(part.fileName).toUtf8() + "\r\nContent-Type: " + part.contentType
                + "\r\n\r\n";
        body->append(head);
        if (!body->appendFile(part.filePath)) {
            delete body;
            return nullptr;
        }
        body->append("\r\n");
    }
    body->append("--" + boundary + "--\r\n");
    *contentType = "multipart/form-data; boundary=" + boundary;
    return body;
}

bool isRead(api::Verb verb) { return verb == api::Verb::Get || verb == api::Verb::Head; }

QByteArray verbName(api::Verb verb)
{
    switch (verb) {
    case api::Verb::Get: return "GET";
    case api::Verb::Head: return "HEAD";
    case api::Verb::Post: return "POST";
    case api::Verb::Put: return "PUT";
    case api::Verb::Patch: return "PATCH";
    case api::Verb::Delete: return "DELETE";
    }
    return "GET";
}

QNetworkReply *dispatch(QNetworkAccessManager *nam, const api::HttpRequest &request)
{
    QNetworkRequest req(request.url);
    // Qt would follow a redirect of a write as a GET without its body and
    // hand over the target's reply; sendRaw follows same-origin redirects of
    // reads itself, so no request ever goes out twice.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cookies either way, whatever jar the client was given.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);

    // HEAD goes the plain way (so Qt may resend it): as a custom verb Qt
    // would wait for the body its reply announces but never carries.
    if (request.verb == api::Verb::Head)
        return nam->head(req);

    OneShotBody *body = nullptr;
    QByteArray verb = verbName(request.verb);
    if (!request.multipart.empty()) {
        QByteArray contentType;
        body = multipartBody(request.multipart, &contentType);
        if (!body)
            return nullptr;
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        verb = request.verb == api::Verb::Put ? "PUT" : "POST";
    } else {
        body = new OneShotBody;
        if (request.hasBody) {
            body->append(request.body);
            req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
        }
    }
    // Unbuffered, so Qt reads the body itself and can't rewind a copy of it.
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    req.setHeader(QNetworkRequest::ContentLengthHeader, body->contentLength());
    QNetworkReply *reply = nam->sendCustomRequest(req, verb, body);
    body->setParent(reply);
    return reply;
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// As many hops as Qt would follow.
constexpr int kMaxRedirects = 50;

// What is taken of a reply's body in one turn of the loop: Qt buffers what
// arrives while the window is busy, tens of megabytes of a large file, and
// one copy of all of it would hold the window.
constexpr qint64 kBodyPieceBytes = 1 << 20;

// Takes a reply's body as it arrives, at most a piece per turn of the loop.
// Done once the reply has finished and its body is taken whole, or at once
// when it ends without an HTTP status (a transport failure, an abort). Goes
// with its reply.
class BodyReader : public QObject {
public:
    static constexpr const char *kName = "bodyReader";

    explicit BodyReader(QNetworkReply *reply) : QObject(reply), m_reply(reply)
    {
        setObjectName(QLatin1String(kName));
        connect(reply, &QNetworkReply::readyRead, this, &BodyReader::take);
        connect(reply, &QNetworkReply::finished, this, &BodyReader::take);
    }

    QByteArray body;
    bool isDone() const { return m_done; }
    // Cut off: no answer, whatever has arrived (an aborted reply keeps its
    // status, and a finished one can't be aborted any more).
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        m_cancelled = true;
        if (!m_done)
            finish();
    }
    void whenDone(std::function<void()> done) { m_whenDone = std::move(done); }

private:
    void take()
    {
        m_scheduled = false;
        if (m_done)
            return;
        if (m_reply->error() == QNetworkReply::OperationCanceledError)
            m_cancelled = true;
        if (m_cancelled
            || (m_reply->isFinished() && !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())) {
            finish();
            return;
        }
        if (!m_reserved) {
            m_reserved = true;
            const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (length > 0 && length <= (qint64(256) << 20))
                body.reserve(qsizetype(length));
        }
        // Straight into the body: no piece of its own to copy and free.
        const qint64 piece = std::min(m_reply->bytesAvailable(), kBodyPieceBytes);
        if (piece > 0) {
            const qsizetype at = body.size();
            body.resize(at + qsizetype(piece));
            const qint64 got = m_reply->read(body.data() + at, piece);
            body.resize(at + qsizetype(std::max<qint64>(got, 0)));
        }
        if (m_reply->bytesAvailable() > 0) {
            if (!m_scheduled) {
                m_scheduled = true;
                QMetaObject::invokeMethod(this, &BodyReader::take, Qt::QueuedConnection);
            }
            return;
        }
        if (m_reply->isFinished())
            finish();
    }

    void finish()
    {
        m_done = true;
        if (std::function<void()> done = std::exchange(m_whenDone, {}))
            done();
    }

    QNetworkReply *m_reply;
    bool m_reserved = false;
    bool m_scheduled = false;
    bool m_done = false;
    bool m_cancelled = false;
    std::function<void()> m_whenDone;
};

// Resumes when the reader is done, or when it goes unfinished with its reply
// (destroyed with its manager): a reply that goes away never leaves its
// sender suspended. Resumes right in the reply's signal where it can, so an
// abort() ends the send before it returns.
class BodyDone {
public:
    explicit BodyDone(BodyReader *reader) : m_reader(reader) {}
    bool await_ready() const noexcept { return !m_reader || m_reader->isDone(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto once = std::make_shared<bool>(false);
        auto resume = [handle, once] {
            if (*once)
                return;
            *once = true;
            handle.resume();
        };
        m_reader->whenDone(resume);
        QObject::connect(m_reader, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}

private:
    QPointer<BodyReader> m_reader;
};

} // namespace

MaintenanceAwareClient::MaintenanceAwareClient(QNetworkAccessManager *inner, QObject *parent)
    : QObject(parent), m_inner(inner ? inner : createPlatformClient(this))
{
    if (inner && !inner->parent())
        inner->setParent(this);
}

QNetworkAccessManager *MaintenanceAwareClient::createPlatformClient(QObject *parent)
{
    auto *nam = new QNetworkAccessManager(parent);
    nam->setCookieJar(new NoCookieJar(nam));
    // Redirects are followed by sendRaw, for reads and within the origin only.
    nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return nam;
}

QCoro::Task<api::HttpResponse> MaintenanceAwareClient::sendRaw(QNetworkAccessManager *nam, api::HttpRequest request)
{
    api::HttpResponse response;
    QPointer<QNetworkAccessManager> client(nam);
    for (int hop = 0;; ++hop) {
        // The token and the account's data never travel in clear.
        if (!client || !api::isPrivateTransport(request.url) || request.ownerGone())
            co_return api::HttpResponse{};
        QPointer<QNetworkReply> reply = dispatch(client, request);
        if (!reply)
            co_return api::HttpResponse{};
        // Taken as it arrives, a piece per turn: a long body is no one long copy.
        auto *reader = new BodyReader(reply);
        // Cut off in the next turn: an owner that is going away is still
        // being taken apart when it tells.
        if (request.owned)
            QObject::connect(request.owner.data(), &QObject::destroyed, reader, [reply, reader] {
                reply->abort();
                reader->cancel();
            }, Qt::QueuedConnection);
        co_await BodyDone(reader);
        if (!reply)
            co_return api::HttpResponse{}; // destroyed unfinished
        if (reader->isCancelled()) {
            reply->deleteLater();
            co_return api::HttpResponse{}; // cut off: no answer, whatever arrived
        }
        response = api::HttpResponse{};
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.error = reply->error();
        QUrl target;
        if (status.isValid()) {
            response.status = status.toInt();
            response.body = std::move(reader->body);
            response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            if (response.contentType.isEmpty())
                response.contentType = reply->rawHeader("Content-Type");
            if (isRead(request.verb) && isRedirect(response.status) && reply->hasRawHeader("Location"))
                target = request.url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        }
        reply->deleteLater();
        // A write reads its 3xx reply like any other; a read follows within its origin.
        if (hop >= kMaxRedirects || !target.isValid() || !sameOrigin(request.url, target))
            co_return response;
        request.url = target;
    }
}

MaintenanceAwareClient::~MaintenanceAwareClient() { shutDown(); }

QCoro::Task<api::HttpResponse> MaintenanceAwareClient::send(api::HttpRequest request)
{
    if (m_shutDown)
        co_return api::HttpResponse{};
    QPointer<MaintenanceAwareClient> self(this);
    api::HttpResponse response = co_await sendRaw(m_inner, std::move(request));
    if (!self || m_shutDown || response.status != 503)
        co_return response;

    const std::shared_ptr<PendingMaintenanceAlert> pending =
        m_pending ? m_pending : startMaintenanceAlert(response.body);
    while (!pending->done)
        if (!co_await m_alertWaiters.wait())
            break; // the client went away
    co_return api::HttpResponse{}; // the maintenance reply ends as a transport failure
}

std::shared_ptr<PendingMaintenanceAlert> MaintenanceAwareClient::startMaintenanceAlert(const QByteArray &body)
{
    auto pending = std::make_shared<PendingMaintenanceAlert>();
    // Nothing stays pending before the root view, nor once the window is closing.
    if (m_closing || !ui::Navigator::instance().hasView()) {
        pending->finish();
        return pending;
    }

    QString text = kMaintenanceFallbackText;
    const api::Json decoded = api::parseJson(QString::fromUtf8(body));
    if (decoded.is_object()) {
        auto it = decoded.find("message");
        if (it != decoded.end() && it->is_string())
            text = api::toQString(it->get<std::string>());
    }

    ui::closeOpenDialogs();

    ui::AlertOptions options;
    options.type = ui::AlertType::Error;
    options.title = kMaintenanceTitle;
    options.text = text;
    options.confirmText = QStringLiteral("Ok");
    options.dismissible = false;
    const ui::Dialog dialog = ui::showAlert(options);
    if (!dialog) {
        pending->finish();
        return pending;
    }
    m_pending = pending;
    m_pendingDialog = dialog.get();
    // Released in the very turn the alert closes: a 503 that arrives right
    // after "Ok" gets an alert of its own instead of joining the closing one.
    QPointer<MaintenanceAwareClient> self(this);
    connect(dialog.get(), &ui::DialogHandle::finished, dialog.get(), [self, pending] {
        if (self && self->m_pending == pending)
            self->m_pending.reset();
        if (!pending->done)
            pending->finish();
        if (self)
            self->m_alertWaiters.wakeAll();
    });
    return pending;
}

void MaintenanceAwareClient::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Each abort finishes its reply at once, and the send awaiting it ends
    // with a transport failure right there.
    if (m_inner) {
        const auto replies = m_inner->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        for (const QPointer<QNetworkReply> reply : replies) {
            if (reply && reply->isRunning())
                reply->abort();
            // A finished reply whose body is still being taken.
            if (reply)
                if (auto *reader = reply->findChild<QObject *>(QLatin1String(BodyReader::kName), Qt::FindDirectChildrenOnly))
                    static_cast<BodyReader *>(reader)->cancel();
        }
    }
    m_alertWaiters.cancel();
}

void MaintenanceAwareClient::beginClosing()
{
    m_closing = true;
    if (auto *dialog = qobject_cast<ui::DialogHandle *>(m_pendingDialog.data()))
        dialog->close();
}

void MaintenanceAwareClient::close()
{
    if (m_inner)
        m_inner->clearConnectionCache();
}
