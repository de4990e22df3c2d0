/*
 * Shows the logo at a fixed height: the constructor loads the image asset only when the file
 * exists, and otherwise leaves the image null. sizeHint and paintEvent both branch on that null
 * image. With an image, the widget is as wide as the image at that height. Without one, paintEvent
 * draws a gradient tile with a letter and the word beneath it.
 */
#include "screens/main/components/logo_image.h"

#include "theme/app_theme.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

const QString LogoImage::kAsset = QStringLiteral(":/assets/images/logo.png");

LogoImage::LogoImage(int height, QWidget *parent) : QWidget(parent), m_height(height)
{
    setObjectName(QStringLiteral("logo"));
    // Clicks pass through to whatever lies under the logo.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (QFile::exists(kAsset))
        m_image.load(kAsset);
    setFixedHeight(m_height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize LogoImage::sizeHint() const
{
    if (!m_image.isNull() && m_image.height() > 0)
        return {qRound(double(m_image.width()) * m_height / m_image.height()), m_height};
    return {qRound(m_height * 1.1), m_height};
}

void LogoImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    if (!m_image.isNull()) {
        // Fitted inside the widget with its aspect ratio kept, then centred on both axes.
        const QSize s = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_image);
        return;
    }

    // The drawn mark: a rounded accent tile with a "T", the word below it.
    const qreal h = m_height;
    const qreal tile = h * 0.58;
    const qreal textSize = h * 0.2;
    const qreal gap = h * 0.05;
    // Centres tile, gap and text block vertically; at h = 248: tile 143.84, text 49.6, gap 12.4,
    // so top = (248 − 143.84 − 12.4 − 62) / 2 = 14.88.
    const qreal top = (h - tile - gap - textSize * 1.25) / 2;
    const QRectF tileRect((width() - tile) / 2, top, tile, tile);

    QLinearGradient g(tileRect.topLeft(), tileRect.bottomRight());
    g.setColorAt(0, theme::kAccent.lighter(125));
    g.setColorAt(1, theme::kAccent.darker(120));
    QPainterPath tilePath;
    tilePath.addRoundedRect(tileRect, tile * 0.26, tile * 0.26);
    p.fillPath(tilePath, g);
    p.setPen(QPen(theme::white(0.18), qMax(1.0, h / 120)));
    p.drawPath(tilePath);

    p.setPen(Qt::white);
    p.setFont(theme::font(theme::kHeadingFamily, 800, qRound(tile * 0.62)));
    p.drawText(tileRect.translated(0, tile * 0.04), Qt::AlignCenter, QStringLiteral("T"));

    p.setFont(theme::font(theme::kHeadingFamily, 700, qRound(textSize)));
    p.drawText(QRectF(0, tileRect.bottom() + gap, width(), textSize * 1.3), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Tavrel"));
}
