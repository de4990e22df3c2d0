#include "ui/image_loader.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace ui {

namespace {
// Avatars never need cookies; keep none.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
};
} // namespace

ImageLoader &ImageLoader::instance()
{
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader() = default;

QNetworkAccessManager *ImageLoader::manager()
{
    if (!m_own) {
        m_own = new QNetworkAccessManager(this);
        m_own->setCookieJar(new NoCookies(m_own));
        m_own->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return m_own;
}

void ImageLoader::load(const QString &url, QObject *context, std::function<void(const QImage &)> done)
{
    QPointer<QObject> ctx(context);
    const QUrl address(url, QUrl::StrictMode);
    if (url.trimmed().isEmpty() || !address.isValid()
        || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))) {
        QTimer::singleShot(0, context, [done] { done(QImage()); });
        return;
    }
    if (const QImage *cached = m_cache.object(url)) {
        const QImage image = *cached;
        done(image);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = manager()->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, ctx, done] {
        reply->deleteLater();
        QImage image;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            image.loadFromData(reply->readAll());
            if (!image.isNull())
                m_cache.insert(url, new QImage(image));
        }
        if (ctx)
            done(image);
    });
}

QPixmap circularPixmap(const QImage &image, int diameter, qreal devicePixelRatio)
{
    const int px = int(diameter * devicePixelRatio);
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    // Crop to fill: scale the shorter side to the circle, centre the rest.
    const QImage scaled = image.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, px, px));
    p.setClipPath(clip);
    p.drawImage(QPoint((px - scaled.width()) / 2, (px - scaled.height()) / 2), scaled);
    p.end();
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace ui
