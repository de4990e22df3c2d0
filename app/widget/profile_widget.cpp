/*
 * Draws a circular avatar centred in the widget, with a placeholder icon until an image is
 * present. ProfileWidget also paints an accent badge at the avatar's lower right and a focus ring.
 * ProfileWidget asks the shared image loader for its URL and repaints when the loader's callback
 * delivers the image, while ProfileFileWidget reads a local file once in its constructor. Both use
 * the helpers in the anonymous namespace, so their circles match. ProfileWidget runs onTap for a
 * left press and release inside the avatar's square, or for Space, Return or Enter.
 */
#include "widget/profile_widget.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/image_loader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QRect centredAvatar(const QWidget *w)
{
    const int s = ProfileWidget::kAvatarSize;
    // Integer centring: a width of 300 gives x 90. A widget narrower than the avatar gets a
    // negative offset, and the circle is clipped.
    return QRect((w->width() - s) / 2, (w->height() - s) / 2, s, s);
}

void paintAvatar(QPainter &p, const QRect &r, const QImage &image)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A null image gives a surface-coloured disc with a person icon at half the circle's width.
    if (image.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::kSurface);
        p.drawEllipse(r);
        icons::paint(p, r, QStringLiteral("person"), theme::white(0.54), r.width() / 2);
        return;
    }
    p.drawPixmap(r, ui::circularPixmap(image, r.width()));
}

} // namespace

ProfileWidget::ProfileWidget(const QString &imageUrl, bool editing, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_url(imageUrl), m_editing(editing), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("profileWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(kAvatarSize);
    setFocusPolicy(Qt::StrongFocus);
    // The callback stores the image and repaints; hasImage reports true from then on.
    ui::ImageLoader::instance().load(imageUrl, this, [this](const QImage &image) {
        m_image = image;
        update();
    });
}

QRect ProfileWidget::avatarRect() const
{
    return centredAvatar(this);
}

QRect ProfileWidget::badgeRect() const
{
    const QRect a = avatarRect();
    // The badge is placed in the avatar square's lower-right corner, 4 px in from the right. For
    // an avatar at 0..119 it lands at x 120-4-42 = 74 and y 120-42 = 78.
    return QRect(a.right() + 1 - 4 - kBadgeSize, a.bottom() + 1 - kBadgeSize, kBadgeSize, kBadgeSize);
}

QString ProfileWidget::badgeIcon() const
{
    return m_editing ? QStringLiteral("add_a_photo") : QStringLiteral("edit");
}

void ProfileWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintAvatar(p, avatarRect(), m_image);
    if (hasFocus()) {
        p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(avatarRect().adjusted(-3, -3, 3, 3));
    }
    const QRect b = badgeRect();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(b);
    p.setBrush(theme::kAccent);
    // Over the white disc, an accent disc inset by 3 px leaves a 3 px white ring, and the icon is
    // drawn 20 px across.
    p.drawEllipse(b.adjusted(3, 3, -3, -3));
    icons::paint(p, b, badgeIcon(), Qt::white, 20);
}

void ProfileWidget::mousePressEvent(QMouseEvent *event)
{
    // Only a left press inside the avatar's square arms the tap, and every press resets the flag.
    m_pressed = event->button() == Qt::LeftButton && avatarRect().contains(event->position().toPoint());
    event->accept();
}

void ProfileWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Both the press and the release must fall inside the square, so dragging out before releasing
    // cancels. The flag is cleared whatever happens.
    if (m_pressed && avatarRect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    m_pressed = false;
}

void ProfileWidget::keyPressEvent(QKeyEvent *event)
{
    // Keys only act when a callback is set, otherwise they go to QWidget. Auto-repeated presses
    // are not filtered, so each repeat runs onTap again.
    if (m_onTap && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

ProfileFileWidget::ProfileFileWidget(const QString &filePath, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileFileWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(ProfileWidget::kAvatarSize);
    // Presses pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents); // the owner wraps it in its tap target
    m_image.load(filePath);
}

QRect ProfileFileWidget::avatarRect() const
{
    return centredAvatar(this);
}

void ProfileFileWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintAvatar(p, avatarRect(), m_image);
}
