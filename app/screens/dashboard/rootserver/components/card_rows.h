#pragma once
// The cards of the root-server tool lists, painted by one delegate: a badge
// (an icon, or a short text on a tinted box), a bold title with up to two
// lines below, and at the right optional round icon buttons and a switch.
// Clicks on a button or the switch are told apart by their place in the row.

#include <QAbstractItemDelegate>
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace ui {
class ListView;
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

// Part ids of a click: a button's index, the switch, or the row itself.
constexpr int kSwitch = -2;
constexpr int kRow = -1;

class Delegate : public QAbstractItemDelegate {
public:
    explicit Delegate(QObject *parent = nullptr) : QAbstractItemDelegate(parent) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Which part of the row at rect lies under pos.
    static int partAt(const QRect &rect, const QModelIndex &index, const QPoint &pos);
    // Where a part is painted (button index or kSwitch); empty when absent.
    static QRect partRect(const QRect &rect, const QModelIndex &index, int part);
};

// Routes taps and keys on a list to part handlers: a tap calls handler with
// the row and the part under the pointer; Enter, Return and Space call it
// with kRow, Delete with the part given as deletePart.
class Clicks : public QObject {
public:
    using Handler = std::function<void(int row, int part)>;
    Clicks(ui::ListView *list, Handler handler, int deletePart = -100);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<ui::ListView> m_list;
    Handler m_handler;
    int m_deletePart;
    bool m_havePos = false;
    QPoint m_pos;
};

} // namespace card_row
