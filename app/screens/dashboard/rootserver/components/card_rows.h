#pragma once
// The root-server tool lists (firewall, schedules) on the kit's card
// list: their rows answer the roles below, which give each row's card (a
// badge, a bold title with up to two lines below, and at the right optional
// round icon buttons and a switch).

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>

class QAbstractItemModel;
class QModelIndex;

namespace ui {
class CardList;
class ListView;
struct Card;
}

namespace card_row {

enum Role {
    Title = Qt::UserRole + 1,
    Subtitle,     // muted, 12 px; empty: none
    Footnote,     // fainter, 11 px; empty: none
    BadgeIcon,    // icon name; empty with BadgeText set: a text badge
    BadgeText,
    BadgeColor,
    Buttons,      // QStringList of icon names, left to right
    SwitchState,  // bool when the row has a switch
    ControlsEnabled,
};

// Part ids of a press: a button's index, the switch, or the card itself.
constexpr int kSwitch = -2;
constexpr int kRow = -1;

// The card of a row.
ui::Card cardOf(const QModelIndex &index);
// A card list showing the model's rows.
ui::CardList *newList(QAbstractItemModel *model);
// Where a part (a button's index or kSwitch) of the row is painted, in the
// rows view's coordinates; empty when absent.
QRect partRect(const ui::ListView *list, int row, int part);

// Routes presses on the list's cards to the handler with the row and the
// part pressed (by pointer or keyboard; kRow for the card itself).
class Clicks : public QObject {
public:
    using Handler = std::function<void(int row, int part)>;
    Clicks(ui::ListView *list, Handler handler);

private:
    QPointer<ui::CardList> m_list;
    Handler m_handler;
};

} // namespace card_row
