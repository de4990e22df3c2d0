#pragma once
// Topping up the prepaid balance through an external checkout, and vouchers.

#include "ui/page.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class WithdrawalConsentCheckbox;
namespace ui {
class ChoiceChipGroup;
class InputField;
} // namespace ui

struct HexColor {
    // "#RRGGBB" or "RRGGBB" opaque; eight digits carry their own alpha first.
    static QColor fromHex(const QString &hex);
};

struct PaymentMethod {
    QString name;
    QString internalName;
    QString icon;
    QString color;
};

class ChargeScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ChargeScreen(QWidget *parent = nullptr);
    ~ChargeScreen() override;

    static constexpr int kMinAmount = 5;
    static constexpr int kMaxAmount = 250;
    static const QList<int> kQuickAmounts;

    // Every method the backend knows, and those offered here.
    static const QList<PaymentMethod> &allPaymentMethods();
    static QList<PaymentMethod> paymentMethods();
    // The typed amount as a number (comma or point); none unless it is a
    // plain finite decimal.
    static std::optional<double> parseAmount(const QString &text);
    // Only https (http for a loopback test backend) goes to the browser.
    static bool isCheckoutAddress(const QString &address);

    QCoro::Task<void> aufladen();
    QCoro::Task<void> _pollForBalanceUpdate();
    // Told each change of the application's state.
    void onApplicationStateChanged(Qt::ApplicationState state);
    // True once the opener took the address.
    static QCoro::Task<bool> launchInBrowser(QString address);
    QCoro::Task<void> _showRedeemVoucherDialog();

    ui::InputField *amountField() const { return m_amount; }
    ui::ChoiceChipGroup *quickAmounts() const { return m_quick; }
    QList<QPushButton *> methodTiles() const { return m_tiles; }
    WithdrawalConsentCheckbox *consentBox() const { return m_consentBox; }
    QPushButton *topUpButton() const { return m_topUp; }
    QPushButton *voucherButton() const { return m_voucher; }
    QLabel *balanceLabel() const { return m_balance; }
    QWidget *checkingLine() const { return m_checkingBox; }
    QString selectedMethodKey() const { return m_methodKey; }
    bool isReloadArmed() const { return m_reloadArmed; }
    bool isChecking() const { return m_checking; }

private:
    void _showTopUpFailure(const QString &text);
    QWidget *_sectionLabel(const QString &text);
    void selectMethod(int index);
    void syncQuickAmounts();
    void setChecking(bool checking);
    QCoro::Task<void> redeem(QString code);

    ui::InputField *m_amount;
    QString m_methodName;
    QString m_methodKey;
    bool m_reloadArmed = false;
    bool m_checking = false;
    double m_balanceBefore = 0;
    bool m_consent = false;
    int m_checkout = 0; // the latest checkout, so a late failure disarms only its own

    QWidget *m_checkingBox;
    QLabel *m_balance;
    ui::ChoiceChipGroup *m_quick;
    QList<QPushButton *> m_tiles;
    WithdrawalConsentCheckbox *m_consentBox;
    QPushButton *m_topUp;
    QPushButton *m_voucher;
};
