/*
 * Declares the card data for one transaction, the model roles the list reads, and the screen that
 * owns that list and its model.
 */
#pragma once
// The customer's transactions (top-ups, invoices, other bookings), read only.

#include "ui/page.h"

#include <QColor>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

namespace ui {
class ListView;
template <class T>
class RowModel;
} // namespace ui

// One card as shown.
struct TransactionRow {
    // "id:", "invoice:" or "row:" followed by the value, which keeps the three sources apart.
    QString key;
    QString title;
    QString subtitle; // invoice number · date
    QString amount;   // as sent, with "€"
    QString statusLabel;
    QColor statusColor;

    static TransactionRow from(const nlohmann::ordered_json &entry, int index);
    // Defaulted, so two rows are equal only when every field matches.
    bool operator==(const TransactionRow &other) const = default;
};

namespace transaction_row {
// Title reuses DisplayRole; the other roles start at UserRole + 1 and count up.
enum Role { Title = Qt::DisplayRole, Subtitle = Qt::UserRole + 1, Amount, StatusLabel, StatusColor };
}

class TransactionsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit TransactionsScreen(QWidget *parent = nullptr);

    // Static: maps a backend status string to a color without needing a screen.
    static QColor _statusColor(const QString &status);
    QCoro::Task<void> _load();

    ui::ListView *list() const { return m_list; }
    const ui::RowModel<TransactionRow> *model() const { return m_model; }

private:
    ui::ListView *m_list;
    ui::RowModel<TransactionRow> *m_model;
};
