#include "theme/icons.h"

#include "theme/app_theme.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>

namespace icons {

QFont font(int pixelSize)
{
    QFont f(theme::kIconFamily);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color, int pixelSize)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    // The glyph is the ligature of the name; it is as wide as the size.
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap pixmap(const QString &name, const QColor &color, int pixelSize, qreal devicePixelRatio)
{
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, pixelSize, pixelSize), name, color, pixelSize);
    return pm;
}

namespace {

// The toolkit's pixmap cache keys what an icon paints at a size by the
// icon's own pixmaps: a fresh icon per button put a fresh copy there on
// every screen visit, never found again. The names, colours and sizes are
// the app's own, so this stays small.
QHash<QString, QIcon> &iconCache()
{
    static QHash<QString, QIcon> cache;
    return cache;
}

// Before the application's teardown: no pixmap outlives it.
void dropIconCache()
{
    iconCache().clear();
}

} // namespace

QIcon icon(const QString &name, const QColor &color, int pixelSize)
{
    QHash<QString, QIcon> &cache = iconCache();
    const QString key = name + QLatin1Char('/') + QString::number(color.rgba(), 16) + QLatin1Char('/')
                        + QString::number(pixelSize);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    if (cache.isEmpty())
        qAddPostRoutine(dropIconCache);
    QIcon i;
    i.addPixmap(pixmap(name, color, pixelSize), QIcon::Normal);
    i.addPixmap(pixmap(name, theme::white(0.38), pixelSize), QIcon::Disabled);
    cache.insert(key, i);
    return i;
}

} // namespace icons

namespace ui {

IconLabel::IconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconLabel::setIcon(const QString &name)
{
    m_name = name;
    update();
}

void IconLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void IconLabel::setIconSize(int size)
{
    m_size = size;
    updateGeometry();
    update();
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    icons::paint(p, rect(), m_name, m_color, m_size);
}

} // namespace ui
