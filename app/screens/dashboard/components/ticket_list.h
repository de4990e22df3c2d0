#pragma once
// A list of tickets with the status filter chips, the same for the
// customer's tickets and the staff's desk: "Alle" and one chip per status,
// one row per ticket in the server's order (only the newest load is shown),
// the four list states, pull to refresh. A row opens the ticket's
// conversation; the list reloads when the conversation returns exactly true,
// and also when a change made there finishes after the user came back.
//
// The screens pass in the title, whether rows name the customer and the
// assignee, and the backend call and the conversation to open.

#include "ui/page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QPushButton;
class Tavrel;
class TicketConversationScreen;
namespace ui {
class ListView;
template <class T>
class RowModel;
} // namespace ui

// One row of the list: what it shows and the id it opens.
struct TicketListItem {
    QString id;
    QString title;
    QString status;
    std::optional<QString> customer; // only on rows that name the customer
    std::optional<QString> assignee; // only when assigned
    bool operator==(const TicketListItem &other) const = default;
};

class TicketListScreen : public ui::Page {
    Q_OBJECT
public:
    struct Setup {
        QString title;
        QString name; // prefix of the widgets' object names
        // Rows name the customer, and the assignee where there is one.
        bool people = false;
        // Room below the last row (for a floating button).
        int bottomRoom = 0;
    };

    TicketListScreen(const Setup &setup, QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _openTicket(QString ticketId);

    // For tests: "Alle" first, then one per status in table order.
    QList<QPushButton *> chips() const { return m_chips; }
    ui::ListView *listView() const { return m_list; }
    const ui::RowModel<TicketListItem> *model() const { return m_model; }
    std::optional<QString> statusFilter() const { return _status; }
    bool isLoading() const { return _loading; }

protected:
    // The backend call; t is never null.
    virtual QCoro::Task<std::optional<nlohmann::ordered_json>> fetchTickets(Tavrel *t,
                                                                           const std::optional<QString> &status) = 0;
    virtual TicketConversationScreen *conversationFor(const QString &ticketId) = 0;
    // Pushes the screen and reloads when it returns exactly true.
    QCoro::Task<void> openAndReload(QWidget *screen);
    // Reloads the list if it is still open: for a change that a pushed
    // screen finishes after the user came back.
    std::function<void()> reloadIfOpen();
    // The first load; the screen's constructor calls it.
    void start();

private:
    QPushButton *_filterChip(const std::optional<QString> &value, const QString &label);
    void selectFilter(const std::optional<QString> &value);
    void syncChips();

    const Setup m_setup;
    bool _loading = true;
    bool _error = false;
    std::optional<QString> _status;
    QList<TicketListItem> _tickets;

    // Only the reply of the newest load is shown.
    quint64 m_generation = 0;
    QList<QPushButton *> m_chips;
    QList<std::optional<QString>> m_chipValues;
    ui::ListView *m_list;
    ui::RowModel<TicketListItem> *m_model;
};
