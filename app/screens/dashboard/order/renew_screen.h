#pragma once
// Renewing the current product for a number of days, paid from the balance.

#include "ui/page.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class InfoRow;
namespace ui {
class BusyButton;
class ChoiceChipGroup;
class DialogHandle;
} // namespace ui

class RenewScreen : public ui::Page {
    Q_OBJECT
public:
    explicit RenewScreen(QWidget *parent = nullptr);

    static const QList<int> kPeriods;

    // The price of the period in cents: rounded once, so price and balance
    // after agree to the cent.
    static qint64 _priceCents(double monthlyPrice, int days);
    // The balance after in cents.
    static qint64 _remainingCents(double balance, double monthlyPrice, int days);
    // The expiry plus days × 24 hours, as an ISO 8601 text in UTC; none when
    // the expiry is no date. Dates and times without a zone are UTC.
    static std::optional<QString> _newExpiry(const QString &expire, int days);
    // An ISO 8601 date or date and time as an instant; none otherwise.
    static std::optional<QDateTime> parseInstant(const QString &text);

    QCoro::Task<void> _submit();

    int days() const { return m_days; }
    bool isBusy() const { return m_busy; }
    ui::ChoiceChipGroup *periods() const { return m_periods; }
    ui::BusyButton *renewButton() const { return m_button; }
    InfoRow *expiryRow() const { return m_expiry; }
    InfoRow *newExpiryRow() const { return m_newExpiry; }
    InfoRow *priceRow() const { return m_price; }
    InfoRow *balanceRow() const { return m_balance; }
    InfoRow *remainingRow() const { return m_remaining; }

private:
    QWidget *_sectionLabel(const QString &text);
    void rebuild();
    void offerTopUp(const QString &text);

    bool m_busy = false;
    int m_days = 30;
    ui::ChoiceChipGroup *m_periods;
    InfoRow *m_expiry;
    QWidget *m_newExpiryGap;
    InfoRow *m_newExpiry;
    InfoRow *m_price;
    InfoRow *m_balance;
    InfoRow *m_remaining;
    ui::BusyButton *m_button;
};
