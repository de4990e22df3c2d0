/*
 * Declares the network screen: the allocation list it shows, the busy flag that blocks overlapping
 * writes, and the add button that assigns an address.
 */
#pragma once
// The network allocations of the current game server.

#include "ui/page.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class Tavrel;
namespace ui {
class CardList;
}
namespace ui {
class FloatingAddButton;
}

class GameServerNetworkScreen : public ui::Page {
    Q_OBJECT
public:
    explicit GameServerNetworkScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _assign();
    QCoro::Task<void> _setPrimary(qint64 allocationId);
    QCoro::Task<void> _delete(qint64 allocationId);

    ui::CardList *list() const { return m_list; }
    ui::FloatingAddButton *addButton() const { return m_add; }

private:
    struct Allocation {
        // Empty when the reply has no positive id; such an allocation is shown without actions.
        std::optional<qint64> id;
        QString address;
        QString note;
        // Taken from the reply's is_default attribute; it picks the star icon and hides the
        // actions.
        bool primary = false;
    };
    void rebuild();
    void setBusy(bool busy);
    QCoro::Task<void> write(std::function<QCoro::Task<bool>(Tavrel &)> call, QString fallback);

    QList<Allocation> m_allocations;
    // Set for the duration of a write; it makes write() return at once and is passed into the card
    // actions.
    bool m_busy = false;
    ui::CardList *m_list;
    ui::FloatingAddButton *m_add;
};
