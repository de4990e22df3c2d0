#pragma once
// The staff's desk of all customers' tickets: status filter chips and one row
// per ticket with its customer and assignee (newest load wins).

#include "ui/page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QPushButton;
namespace ui {
class ListView;
template <class T>
class RowModel;
} // namespace ui

struct AdminTicketItem {
    QString id;
    QString title;
    QString status;
    QString customer;
    std::optional<QString> assignee; // only when assigned
    bool operator==(const AdminTicketItem &other) const = default;
};

class AdminTicketsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit AdminTicketsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _openTicket(QString ticketId);

    // For tests: "Alle" first, then one per status in table order.
    QList<QPushButton *> chips() const { return m_chips; }
    ui::ListView *listView() const { return m_list; }
    const ui::RowModel<AdminTicketItem> *model() const { return m_model; }
    std::optional<QString> statusFilter() const { return _status; }

private:
    QPushButton *_filterChip(const std::optional<QString> &value, const QString &label);
    void selectFilter(const std::optional<QString> &value);
    void syncChips();

    bool _loading = true;
    bool _error = false;
    std::optional<QString> _status;
    QList<AdminTicketItem> _tickets;

    quint64 m_generation = 0;
    QList<QPushButton *> m_chips;
    QList<std::optional<QString>> m_chipValues;
    ui::ListView *m_list;
    ui::RowModel<AdminTicketItem> *m_model;
};
