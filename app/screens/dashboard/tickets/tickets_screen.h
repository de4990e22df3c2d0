#pragma once
// The signed-in customer's support tickets: status filter chips, the list
// (newest load wins), and the floating "+" that opens the creation form.

#include "ui/page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QPushButton;
namespace ui {
class FloatingAddButton;
class ListView;
template <class T>
class RowModel;
} // namespace ui

// One row of the list: what it shows and the id it opens.
struct TicketListItem {
    QString id;
    QString title;
    QString status;
    bool operator==(const TicketListItem &other) const = default;
};

class TicketsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit TicketsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _openTicket(QString ticketId);
    QCoro::Task<void> _createTicket();

    // For tests: "Alle" first, then one per status in table order.
    QList<QPushButton *> chips() const { return m_chips; }
    ui::ListView *listView() const { return m_list; }
    ui::FloatingAddButton *addButton() const { return m_add; }
    const ui::RowModel<TicketListItem> *model() const { return m_model; }
    std::optional<QString> statusFilter() const { return _status; }
    bool isLoading() const { return _loading; }

private:
    QPushButton *_filterChip(const std::optional<QString> &value, const QString &label);
    void selectFilter(const std::optional<QString> &value);
    void syncChips();
    void showLoading(bool keepRows);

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
    ui::FloatingAddButton *m_add;
};
