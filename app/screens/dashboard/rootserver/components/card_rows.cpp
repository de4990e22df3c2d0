/*
 * Adapts row models to the card list. cardOf() reads each row's roles into a card whose key is the
 * row number, with the switch first and then one icon button per entry in the Buttons role. The
 * action ids it gives carry the part code through the list, and partRect() and Clicks turn those
 * ids back into part numbers. Clicks is parented to the list and calls its handler with the row
 * and the part for both action presses and whole-card activation.
 */
#include "screens/dashboard/rootserver/components/card_rows.h"

#include "ui/card_list.h"

namespace card_row {

namespace {

const QString kSwitchId = QStringLiteral("switch");

QString partId(int part)
{
    // The switch gets a fixed id, and a button gets its index in the Buttons list. Button ids
    // therefore do not shift when a switch comes before them.
    return part == kSwitch ? kSwitchId : QString::number(part);
}

int partOf(const QString &id)
{
    if (id == kSwitchId)
        return kSwitch;
    bool ok = false;
    const int part = id.toInt(&ok);
    // Any id that is not the switch and not a number counts as a press on the card itself.
    return ok ? part : kRow;
}

} // namespace

ui::Card cardOf(const QModelIndex &index)
{
    ui::Card card;
    // The row number as text, which Clicks turns back into an int.
    card.key = QString::number(index.row());
    card.outlined = true;
    card.title = index.data(Title).toString();
    card.subtitle = index.data(Subtitle).toString();
    card.footnote = index.data(Footnote).toString();
    card.icon = index.data(BadgeIcon).toString();
    card.badgeText = index.data(BadgeText).toString();
    card.iconColor = index.data(BadgeColor).value<QColor>();
    const bool enabled = index.data(ControlsEnabled).toBool();
    const QVariant switchState = index.data(SwitchState);
    // The switch is added only when the row answers SwitchState, and it goes before the buttons.
    if (switchState.isValid()) {
        ui::CardAction toggle;
        toggle.id = kSwitchId;
        toggle.isSwitch = true;
        toggle.checked = switchState.toBool();
        toggle.enabled = enabled;
        card.actions.append(toggle);
    }
    const QStringList buttons = index.data(Buttons).toStringList();
    for (int i = 0; i < buttons.size(); ++i) {
        ui::CardAction button;
        button.id = partId(i);
        button.icon = buttons.at(i);
        button.size = 22;
        button.enabled = enabled;
        card.actions.append(button);
    }
    return card;
}

ui::CardList *newList(QAbstractItemModel *model)
{
    auto *list = new ui::CardList;
    list->setCardSource(model, cardOf);
    return list;
}

QRect partRect(const ui::ListView *list, int row, int part)
{
    auto *cards = qobject_cast<const ui::CardList *>(list);
    // A list that is not a CardList has no action rects, so the result is an empty rect.
    return cards ? cards->actionRect(QString::number(row), partId(part)) : QRect();
}

Clicks::Clicks(ui::ListView *list, Handler handler)
    : QObject(list), m_list(qobject_cast<ui::CardList *>(list)), m_handler(std::move(handler))
{
    // If the list is not a CardList no signal is connected, and the handler is never called.
    if (!m_list)
        return;
    connect(m_list, &ui::CardList::actionTriggered, this, [this](const QString &key, const QString &action, int) {
        if (m_handler)
            m_handler(key.toInt(), partOf(action));
    });
    connect(m_list, &ui::CardList::cardActivated, this, [this](const QString &key) {
        if (m_handler)
            m_handler(key.toInt(), kRow);
    });
}

} // namespace card_row
