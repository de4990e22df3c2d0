#pragma once
// Images from web addresses, loaded once; the last few stay at hand.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace ui {

class ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader &instance();

    // Calls done with the image, or a null image when the address is empty,
    // the request fails or the data is no image. Never calls done after
    // context was destroyed. A cached image is handed over at once.
    void load(const QString &url, QObject *context, std::function<void(const QImage &)> done);

    void clearCache() { m_cache.clear(); }

private:
    ImageLoader();
    QNetworkAccessManager *manager();

    QNetworkAccessManager *m_own = nullptr;
    // An avatar gets a new address with every profile load and the old one
    // is never asked for again: only the latest few images are kept.
    QCache<QString, QImage> m_cache{4};
};

// The image cropped to fill a circle of the given diameter.
QPixmap circularPixmap(const QImage &image, int diameter, qreal devicePixelRatio = 2.0);

} // namespace ui
