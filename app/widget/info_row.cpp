/*
 * Lays out icon, muted label and a right-aligned, elided value in one horizontal row. Only when
 * onTap is given does the row add a chevron, take focus and react to mouse, keys and hover.
 * m_pressed and m_hover feed paintEvent(), which draws the highlight for a tappable row that is
 * hovered, pressed or focused.
 */
#include "widget/info_row.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/elided_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

InfoRow::InfoRow(const QString &icon, const QString &label, const QString &value, const QColor &valueColor,
                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("infoRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new ui::IconLabel(icon, 18, theme::white(0.54)), 0, Qt::AlignVCenter);
    row->addSpacing(8);
    m_label = new QLabel(label);
    m_label->setObjectName(QStringLiteral("infoRowLabel"));
    m_label->setFont(AppTheme::textTheme().bodyMedium);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    // Lets presses on the label fall through to the row.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    m_value = new ui::ElidedLabel(value, 1);
    m_value->setObjectName(QStringLiteral("infoRowValue"));
    m_value->setFont(theme::font(theme::kBodyFamily, 500, 14));
    m_value->setColor(valueColor.isValid() ? valueColor : theme::kWhite);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Ignored lets the value shrink below its text width, so it takes the stretch space and is cut
    // to fit.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_value, 1);
    if (m_onTap) {
        row->addSpacing(4);
        m_chevron = new ui::IconLabel(QStringLiteral("chevron_right"), 18, theme::white(0.38));
        m_chevron->setObjectName(QStringLiteral("infoRowChevron"));
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // At least 22 tall, or the value font's line height when that is larger.
    setMinimumHeight(qMax(22, QFontMetrics(m_value->font()).height()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InfoRow::mousePressEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void InfoRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press that began on this row and a release still inside it; releasing
    // elsewhere only clears the press.
    if (m_onTap && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        event->accept();
        if (rect().contains(event->position().toPoint()))
            m_onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void InfoRow::keyPressEvent(QKeyEvent *event)
{
    // Keys reach here only with focus, which only a tappable row accepts.
    if (m_onTap && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InfoRow::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void InfoRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    // Leaving drops a pending press, so a release after dragging out never taps.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void InfoRow::paintEvent(QPaintEvent *)
{
    if (!m_onTap || (!m_hover && !m_pressed && !hasFocus()))
        return;
    // A soft highlight a little outside the row, like an ink well.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::white(m_pressed ? 0.08 : 0.04));
    p.drawRoundedRect(rect(), 6, 6);
}
