/*
 * Fetches images over http or https for views, keeps the latest few, and merges requests for the
 * same address. load checks the address, then the cache, then m_underWay. Only the first caller
 * for an address starts a request, and its finish handler hands the result to every waiter whose
 * context still exists. loadWhenPainted delays load until the widget's first paint using a
 * one-shot event-filter child. The network manager is created on first use, keeps no cookies, and
 * allows no redirect that is less safe.
 */
#include "ui/image_loader.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace ui {

namespace {
// Avatars never need cookies; keep none.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Reports that no cookie was stored.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
};
// Dynamic property that marks a widget as painted, so later calls for it do not wait again.
constexpr char kPainted[] = "_imageLoaderPainted";

// Starts a load after the first paint of the widget it belongs to.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *widget, std::function<void()> start) : QObject(widget), m_start(std::move(start))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_start) {
            watched->setProperty(kPainted, true);
            // After the frame, not inside its paint.
            QTimer::singleShot(0, watched, std::exchange(m_start, {}));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_start;
};
} // namespace

ImageLoader &ImageLoader::instance()
{
    // Created on the first call; nothing here deletes it.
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
    // For an empty, invalid or non-web address, done receives a null image on the next event-loop
    // pass, and only while context lives.
    if (url.trimmed().isEmpty() || !address.isValid()
        || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))) {
        QTimer::singleShot(0, context, [done] { done(QImage()); });
        return;
    }
    // A cached image is handed over synchronously, before load returns.
    if (const QImage *cached = m_cache.object(url)) {
        const QImage image = *cached;
        done(image);
        return;
    }
    // One request per address, whoever else asks meanwhile.
    if (auto it = m_underWay.find(url); it != m_underWay.end()) {
        it->append({ctx, std::move(done)});
        return;
    }
    m_underWay.insert(url, {{ctx, std::move(done)}});
    QNetworkRequest request(address);
    // Manual cookie control means this request neither sends nor stores cookies.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = manager()->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        QImage image;
        // A reply that is not HTTP gives status 0 and counts as a failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            image.loadFromData(reply->readAll());
            if (!image.isNull())
                m_cache.insert(url, new QImage(image));
        }
        // A waiter may ask again (a failed image, say): that is a new request.
        const QList<Waiter> waiters = m_underWay.take(url);
        for (const Waiter &waiter : waiters)
            if (waiter.context)
                waiter.done(image);
    });
}

void ImageLoader::loadWhenPainted(const QString &url, QWidget *widget, std::function<void(const QImage &)> done)
{
    // Drops an earlier wait for this widget so that only the latest request is pending.
    const QObjectList children = widget->children();
    for (QObject *child : children)
        if (auto *waiting = dynamic_cast<AfterFirstPaint *>(child))
            delete waiting;
    // No wait is needed once the widget has been painted or the image is already cached.
    if (widget->property(kPainted).toBool() || m_cache.contains(url)) {
        load(url, widget, std::move(done));
        return;
    }
    QPointer<QWidget> w(widget);
    new AfterFirstPaint(widget, [this, url, w, done] {
        if (w)
            load(url, w, done);
    });
}

QPixmap circularPixmap(const QImage &image, int diameter, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels; for example, a diameter of 40 at ratio 2 gives 80 px.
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
    // Centres the overflow; for example, a 200×100 image scaled to 160×80 for an 80 px circle is
    // drawn at x -40.
    p.drawImage(QPoint((px - scaled.width()) / 2, (px - scaled.height()) / 2), scaled);
    p.end();
    // With the ratio set, the pixmap draws at the given diameter in logical units.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace ui
