#include "screens/dashboard/rootserver/components/card_rows.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace card_row {

namespace {

constexpr int kPad = 14;
constexpr int kBadge = 40;
constexpr int kButton = 36;
constexpr int kSwitchW = 52;
constexpr int kSwitchH = 32;

QFont titleFont() { return theme::font(theme::kBodyFamily, 700, 15); }
QFont subtitleFont() { return theme::font(theme::kBodyFamily, 400, 12); }
QFont footFont() { return theme::font(theme::kBodyFamily, 400, 11); }
QFont badgeFont() { return theme::font(theme::kBodyFamily, 700, 12); }

int buttonCount(const QModelIndex &index)
{
    return int(index.data(Buttons).toStringList().size());
}

bool hasSwitch(const QModelIndex &index)
{
    return index.data(SwitchState).isValid();
}

int badgeWidth(const QModelIndex &index)
{
    if (!index.data(BadgeIcon).toString().isEmpty())
        return kBadge;
    const QString text = index.data(BadgeText).toString();
    return qMax(kBadge, QFontMetrics(badgeFont()).horizontalAdvance(text) + 16);
}

} // namespace

QRect Delegate::partRect(const QRect &rect, const QModelIndex &index, int part)
{
    const QRect c = rect.adjusted(kPad, kPad, -kPad, -kPad);
    int right = c.right() + 1;
    const int n = buttonCount(index);
    for (int i = n - 1; i >= 0; --i) {
        const QRect r(right - kButton, c.top() + (c.height() - kButton) / 2, kButton, kButton);
        if (i == part)
            return r;
        right -= kButton + 4;
    }
    if (hasSwitch(index)) {
        const QRect r(right - kSwitchW - 4, c.top() + (c.height() - kSwitchH) / 2, kSwitchW, kSwitchH);
        if (part == kSwitch)
            return r;
    }
    return {};
}

int Delegate::partAt(const QRect &rect, const QModelIndex &index, const QPoint &pos)
{
    for (int i = 0; i < buttonCount(index); ++i)
        if (partRect(rect, index, i).adjusted(-2, -2, 2, 2).contains(pos))
            return i;
    if (hasSwitch(index) && partRect(rect, index, kSwitch).adjusted(-4, -4, 4, 4).contains(pos))
        return kSwitch;
    return kRow;
}

QSize Delegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int text = QFontMetrics(titleFont()).height();
    if (!index.data(Subtitle).toString().isEmpty())
        text += 2 + QFontMetrics(subtitleFont()).height();
    if (!index.data(Footnote).toString().isEmpty())
        text += 2 + QFontMetrics(footFont()).height();
    return {option.rect.width(), 2 * kPad + qMax(kBadge, text)};
}

void Delegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool focus = option.state & QStyle::State_HasFocus;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 16, 16);
    p->fillPath(card, hover ? theme::kSurface.lighter(112) : theme::kSurface);
    p->setPen(QPen(focus ? theme::kAccent : theme::kBorder, 2));
    p->drawPath(card);

    const QRect c = rect.adjusted(kPad, kPad, -kPad, -kPad);
    const QColor badgeColor = index.data(BadgeColor).value<QColor>();
    const int bw = badgeWidth(index);
    const QRect badge(c.left(), c.top() + (c.height() - kBadge) / 2, bw, kBadge);
    const QString icon = index.data(BadgeIcon).toString();
    p->setPen(Qt::NoPen);
    if (!icon.isEmpty()) {
        p->setBrush(theme::withOpacity(badgeColor, 0.15));
        p->drawRoundedRect(badge, 14, 14);
        icons::paint(*p, badge, icon, badgeColor, kBadge / 2);
    } else {
        p->setBrush(theme::withOpacity(badgeColor, 0.20));
        p->drawRoundedRect(badge, 10, 10);
        p->setPen(badgeColor);
        p->setFont(badgeFont());
        p->drawText(badge, Qt::AlignCenter, index.data(BadgeText).toString());
    }

    const bool enabled = index.data(ControlsEnabled).toBool();
    int right = c.right() + 1;
    const QStringList buttons = index.data(Buttons).toStringList();
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect r = partRect(rect, index, i);
        right = qMin(right, r.left());
        icons::paint(*p, r, buttons.at(i), enabled ? theme::white(0.70) : theme::white(0.24), 22);
    }
    if (hasSwitch(index)) {
        const QRectF track = QRectF(partRect(rect, index, kSwitch)).adjusted(1, 1, -1, -1);
        right = qMin(right, int(track.left()) - 1);
        const bool on = index.data(SwitchState).toBool();
        QColor fill = on ? theme::kAccent : theme::kSurface;
        if (!enabled)
            fill = on ? theme::white(0.12) : theme::kSurface;
        p->setPen(on ? Qt::NoPen : QPen(enabled ? theme::white(0.38) : theme::white(0.12), 2));
        p->setBrush(fill);
        p->drawRoundedRect(track, 15, 15);
        const qreal d = on ? 24 : 16;
        const QPointF centre(on ? track.right() - 15 : track.left() + 15, track.center().y());
        p->setPen(Qt::NoPen);
        p->setBrush(on ? (enabled ? QColor(Qt::white) : theme::white(0.5))
                       : (enabled ? theme::white(0.54) : theme::white(0.24)));
        p->drawEllipse(centre, d / 2, d / 2);
    }

    const int left = badge.right() + 1 + 12;
    const int width = qMax(0, right - 12 - left);
    const QString title = index.data(Title).toString();
    const QString subtitle = index.data(Subtitle).toString();
    const QString foot = index.data(Footnote).toString();
    const QFontMetrics tm(titleFont()), sm(subtitleFont()), fm(footFont());
    int textHeight = tm.height() + (subtitle.isEmpty() ? 0 : 2 + sm.height()) + (foot.isEmpty() ? 0 : 2 + fm.height());
    int y = c.top() + (c.height() - textHeight) / 2;
    p->setPen(Qt::white);
    p->setFont(titleFont());
    p->drawText(QRect(left, y, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                tm.elidedText(title, Qt::ElideRight, width));
    y += tm.height() + 2;
    if (!subtitle.isEmpty()) {
        p->setPen(theme::white(0.54));
        p->setFont(subtitleFont());
        p->drawText(QRect(left, y, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(subtitle, Qt::ElideRight, width));
        y += sm.height() + 2;
    }
    if (!foot.isEmpty()) {
        p->setPen(theme::white(0.38));
        p->setFont(footFont());
        p->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(foot, Qt::ElideRight, width));
    }
}

Clicks::Clicks(ui::ListView *list, Handler handler, int deletePart)
    : QObject(list), m_list(list), m_handler(std::move(handler)), m_deletePart(deletePart)
{
    list->rowsView()->installEventFilter(this);
    connect(list, &ui::ListView::activated, this, [this](const QModelIndex &index) {
        int part = kRow;
        if (m_havePos && m_list)
            part = Delegate::partAt(m_list->rowsView()->visualRect(index), index, m_pos);
        m_havePos = false;
        if (m_handler)
            m_handler(index.row(), part);
    });
}

bool Clicks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        m_havePos = true;
        m_pos = static_cast<QMouseEvent *>(event)->position().toPoint();
    } else if (event->type() == QEvent::KeyPress) {
        m_havePos = false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && m_deletePart >= 0 && m_list) {
            const QModelIndex current = m_list->rowsView()->currentIndex();
            if (current.isValid() && m_handler) {
                m_handler(current.row(), m_deletePart);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace card_row
