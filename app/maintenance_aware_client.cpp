#include "maintenance_aware_client.h"

#include "api/reply.h"
#include <QWidget> // overlays.h needs the complete type

#include "ui/navigator.h"
#include "ui/overlays.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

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

QNetworkReply *dispatch(QNetworkAccessManager *nam, const api::HttpRequest &request)
{
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // No cookies either way, whatever jar the client was given.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);

    if (!request.multipart.empty()) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &part : request.multipart) {
            QHttpPart p;
            if (part.filePath.isEmpty()) {
                p.setHeader(QNetworkRequest::ContentDispositionHeader,
                            QStringLiteral("form-data; name=") + quotedParam(part.name));
                p.setBody(part.value.toUtf8());
            } else {
                auto *file = new QFile(part.filePath, multi);
                if (!file->open(QIODevice::ReadOnly)) {
                    delete multi;
                    return nullptr;
                }
                p.setHeader(QNetworkRequest::ContentDispositionHeader,
                            QStringLiteral("form-data; name=") + quotedParam(part.name)
                                + QStringLiteral("; filename=") + quotedParam(part.fileName));
                p.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
                p.setBodyDevice(file);
            }
            multi->append(p);
        }
        const QByteArray verb = request.verb == api::Verb::Put ? "PUT" : "POST";
        QNetworkReply *reply = nam->sendCustomRequest(req, verb, multi);
        multi->setParent(reply);
        return reply;
    }

    if (request.hasBody)
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    switch (request.verb) {
    case api::Verb::Get:
        return nam->get(req);
    case api::Verb::Head:
        return nam->head(req);
    case api::Verb::Post:
        return nam->post(req, request.body);
    case api::Verb::Put:
        return nam->put(req, request.body);
    case api::Verb::Patch:
        return nam->sendCustomRequest(req, "PATCH", request.body);
    case api::Verb::Delete:
        if (request.hasBody)
            return nam->sendCustomRequest(req, "DELETE", request.body);
        return nam->deleteResource(req);
    }
    return nullptr;
}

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
    nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    return nam;
}

QCoro::Task<api::HttpResponse> MaintenanceAwareClient::sendRaw(QNetworkAccessManager *nam, api::HttpRequest request)
{
    api::HttpResponse response;
    if (!nam || !request.url.isValid())
        co_return response;
    QNetworkReply *reply = dispatch(nam, request);
    if (!reply)
        co_return response;
    co_await reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.error = reply->error();
    if (status.isValid()) {
        response.status = status.toInt();
        response.body = reply->readAll();
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (response.contentType.isEmpty())
            response.contentType = reply->rawHeader("Content-Type");
    }
    reply->deleteLater();
    co_return response;
}

QCoro::Task<api::HttpResponse> MaintenanceAwareClient::send(api::HttpRequest request)
{
    QPointer<MaintenanceAwareClient> self(this);
    api::HttpResponse response = co_await sendRaw(m_inner, std::move(request));
    if (!self || response.status != 503)
        co_return response;

    std::shared_ptr<PendingMaintenanceAlert> pending = m_pending;
    if (!pending) {
        pending = std::make_shared<PendingMaintenanceAlert>();
        m_pending = pending;
        runAlert(pending, response.body);
        if (pending->done && m_pending == pending)
            m_pending.reset();
    }
    if (!pending->done)
        co_await qCoro(pending.get(), &PendingMaintenanceAlert::finished);
    co_return api::HttpResponse{}; // the maintenance reply ends as a transport failure
}

QCoro::Task<void> MaintenanceAwareClient::runAlert(std::shared_ptr<PendingMaintenanceAlert> pending, QByteArray body)
{
    QPointer<MaintenanceAwareClient> self(this);
    co_await _showMaintenanceAlert(std::move(body));
    if (self && m_pending == pending)
        m_pending.reset();
    pending->finish();
}

QCoro::Task<void> MaintenanceAwareClient::_showMaintenanceAlert(QByteArray body)
{
    if (!ui::Navigator::instance().hasView())
        co_return;

    QString text = kMaintenanceFallbackText;
    const api::Json decoded = api::parseJson(QString::fromUtf8(body));
    if (decoded.is_object()) {
        auto it = decoded.find("message");
        if (it != decoded.end() && it->is_string())
            text = api::toQString(it->get<std::string>());
    }

    ui::closeLoadingDialogs();

    ui::AlertOptions options;
    options.type = ui::AlertType::Error;
    options.title = kMaintenanceTitle;
    options.text = text;
    options.confirmText = QStringLiteral("Ok");
    options.dismissible = false;
    ui::Dialog dialog = ui::showAlert(options);
    if (!dialog)
        co_return;
    co_await dialog->closed();
}

void MaintenanceAwareClient::close()
{
    if (m_inner)
        m_inner->clearConnectionCache();
}
