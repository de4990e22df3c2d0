#pragma once
// Images from web addresses, loaded once; the last few stay at hand.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QWidget;

namespace ui {

class ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader &instance();

    // Calls done with the image, or a null image when the address is empty,
    // the request fails or the data is no image. Never calls done after
    // context was destroyed. A cached image is handed over at once; views
    // that ask for an address already under way share its one request.
    void load(const QString &url, QObject *context, std::function<void(const QImage &)> done);
    // As load, for a widget that shows the image: a request starts only
    // once the widget has been painted, so the window's first frame (and
    // the network's set-up) does not wait for it. A later call for the same
    // widget replaces one still waiting.
    void loadWhenPainted(const QString &url, QWidget *widget, std::function<void(const QImage &)> done);

    void clearCache() { m_cache.clear(); }

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QImage &)> done;
    };

    ImageLoader();
    QNetworkAccessManager *manager();

    QNetworkAccessManager *m_own = nullptr;
    // An avatar gets a new address with every profile load and the old one
    // is never asked for again: only the latest few images are kept.
    QCache<QString, QImage> m_cache{4};
    QHash<QString, QList<Waiter>> m_underWay;
};

// The image cropped to fill a circle of the given diameter.
QPixmap circularPixmap(const QImage &image, int diameter, qreal devicePixelRatio = 2.0);

} // namespace ui
