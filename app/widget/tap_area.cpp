/*
 * Implements a clickable rounded panel. The mouse, key, hover and focus handlers keep m_pressed,
 * m_hover and m_keyboardFocus current, and paintEvent draws from them. The clicks and keys that
 * fire the action go through tap(), which returns at once when the panel is not interactive. A
 * click fires only when a left press began on the widget and the release lands inside its
 * rectangle.
 */
#include "widget/tap_area.h"

#include "theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TapArea::TapArea(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void TapArea::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void TapArea::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

void TapArea::setBorder(const QColor &color, qreal width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

void TapArea::setInteractive(bool interactive)
{
    m_interactive = interactive;
    // NoFocus keeps a plain card out of the tab chain. Clearing hover and press below removes any
    // ripple left from before the switch.
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    if (interactive)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    m_hover = m_pressed = false;
    update();
}

void TapArea::tap()
{
    if (!m_interactive)
        return;
    // The action may delete this widget (a rebuild); keep the callback alive.
    const auto onTap = m_onTap;
    if (onTap)
        onTap();
}

void TapArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the border width keeps the stroke inside the widget's edges.
    const qreal inset = m_borderWidth / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    if (m_background.isValid())
        p.fillPath(path, m_background);
    // The ripple is drawn over the background: 0.08 white while pressed, 0.04 while hovered.
    if (m_pressed || m_hover)
        p.fillPath(path, theme::white(m_pressed ? 0.08 : 0.04));
    // While the ring shows it replaces the border, so only one outline is ever drawn.
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
        p.drawPath(path);
    } else if (m_border.isValid() && m_borderWidth > 0) {
        p.setPen(QPen(m_border, m_borderWidth));
        p.drawPath(path);
    }
}

void TapArea::mousePressEvent(QMouseEvent *event)
{
    // Other buttons and presses on a plain card go to QWidget, which passes them on to the parent.
    if (!m_interactive || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    m_pressed = true;
    update();
}

void TapArea::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a press of our own, such as one cleared by leaveEvent, is passed on.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    update();
    // Releasing outside the rectangle only ends the press; no tap fires.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void TapArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // The key is accepted either way, but a held key fires only once.
        if (!event->isAutoRepeat())
            tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TapArea::enterEvent(QEnterEvent *event)
{
    // Hover only counts on an interactive panel, so a plain card never shows the ripple.
    m_hover = m_interactive;
    update();
    QWidget::enterEvent(event);
}

void TapArea::leaveEvent(QEvent *event)
{
    m_hover = false;
    // Leaving also drops the press, so the later release is passed on instead of tapping.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void TapArea::focusInEvent(QFocusEvent *event)
{
    // The ring marks keyboard focus only, not the one a click gives.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void TapArea::focusOutEvent(QFocusEvent *event)
{
    // The ring needs hasFocus, so repainting is enough to remove it.
    update();
    QWidget::focusOutEvent(event);
}
