/*
 * Paints a fixed square badge: a rounded tile in the colour at 15 % opacity with the icon centred
 * at half the size. It ignores the mouse, so clicks reach the widget beneath.
 */
#include "widget/icon_badge.h"

#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPainter>

IconBadge::IconBadge(const QString &icon, const QColor &color, int size, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_color(color), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(m_color, 0.15));
    p.drawRoundedRect(rect(), 14, 14);
    icons::paint(p, rect(), m_icon, m_color, m_size / 2);
}
