#pragma once
// The game-server tab: package, the game settings the package lets the
// customer configure, server name, voucher and consent.

#include "screens/dashboard/order/components/order_form.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

class PackageCard;
class QLabel;
class QVBoxLayout;
class WithdrawalConsentCheckbox;

namespace ui {
class InputField;
}

class GameServerOrderScreen : public OrderForm {
    Q_OBJECT
public:
    explicit GameServerOrderScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    void _selectPackage(const QString &id);
    const nlohmann::ordered_json *_selectedPackage() const;
    QCoro::Task<void> _submit();

    // The environment as it would be sent now: option settings first, then
    // the free-text settings that are not empty (trimmed).
    std::vector<std::pair<QString, QString>> environment() const;

    QList<PackageCard *> packageCards() const { return m_cards; }
    // The section "Spieleinstellungen" (nullptr while the package has none).
    QWidget *settingsSection() const { return m_settings; }
    ui::InputField *nameField() const { return m_name; }
    ui::InputField *voucherField() const { return m_voucher; }
    WithdrawalConsentCheckbox *consent() const { return m_consentBox; }
    std::optional<QString> selectedPackageId() const { return m_selectedPackageId; }

protected:
    void submit() override { _submit(); }

private:
    void buildForm();
    // The input of one game setting.
    QWidget *_envField(const nlohmann::ordered_json &variable);

    std::vector<nlohmann::ordered_json> m_packages;
    std::optional<QString> m_selectedPackageId;
    // Keys in the catalogue's order.
    std::vector<std::pair<QString, ui::InputField *>> m_textVariables;
    std::vector<std::pair<QString, QString>> m_optionVariables;
    bool m_consent = false;

    QList<PackageCard *> m_cards;
    QVBoxLayout *m_settingsSlot = nullptr;
    QWidget *m_settings = nullptr;
    ui::InputField *m_name = nullptr;
    ui::InputField *m_voucher = nullptr;
    WithdrawalConsentCheckbox *m_consentBox = nullptr;
};
