/*
 * Wraps one child widget and keeps it centred and no wider than the given maximum, while the
 * wrapper itself takes all the width offered. Its size hints and height-for-width pass on the
 * child's, with the width capped.
 */
#include "ui/max_content_width.h"

#include <QEvent>

namespace ui {

MaxContentWidth::MaxContentWidth(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("maxContentWidth"));
    // Reparented so that the wrapper owns the child and places it in resizeEvent.
    if (m_child)
        m_child->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(m_child && m_child->hasHeightForWidth());
    setSizePolicy(policy);
}

QSize MaxContentWidth::sizeHint() const
{
    if (!m_child)
        return {0, 0};
    const QSize s = m_child->sizeHint();
    const int w = qMin(m_maxWidth, s.width());
    // With height-for-width, the height follows the capped width, not the child's own hinted
    // height.
    return {w, hasHeightForWidth() ? heightForWidth(w) : s.height()};
}

QSize MaxContentWidth::minimumSizeHint() const
{
    if (!m_child)
        return {0, 0};
    const QSize s = m_child->minimumSizeHint();
    return {qMin(m_maxWidth, s.width()), s.height()};
}

bool MaxContentWidth::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int MaxContentWidth::heightForWidth(int width) const
{
    if (!m_child)
        return 0;
    // Capped so that the height fits the width the child will really get.
    return m_child->heightForWidth(qMin(width, m_maxWidth));
}

void MaxContentWidth::resizeEvent(QResizeEvent *)
{
    if (!m_child)
        return;
    const int w = qMin(width(), m_maxWidth);
    // Example: wrapper 1000 wide, maximum 600: the child sits at x 200, 600 wide.
    m_child->setGeometry((width() - w) / 2, 0, w, height());
}

bool MaxContentWidth::event(QEvent *event)
{
    // A layout request from the child is passed on, so the layout around the wrapper asks for the
    // new size hints again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

} // namespace ui
