/*
 * A package-and-domain order form built on OrderForm, which calls the overridden submit() to send
 * the order through the coroutine _submit(). The fetched packages are kept as key-ordered JSON
 * beside the chosen package id, the surcharge for an own domain, and the consent and
 * surcharge-acceptance flags. The form state lives in those fields, which the form's methods fill
 * from the widgets. The accessors hand out the child widgets, which stay null until the form
 * builds them.
 */
#pragma once
// The paperless tab: package, subdomain under the service's domain, an
// optional own domain with its monthly surcharge, voucher and consent.

#include "screens/dashboard/order/components/order_form.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class PackageCard;
class QCheckBox;
class QLabel;
class QLineEdit;
class WithdrawalConsentCheckbox;

namespace ui {
class InputField;
}

class PaperlessOrderScreen : public OrderForm {
    Q_OBJECT
public:
    explicit PaperlessOrderScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _submit();

    // The subdomain rule: one character, or 3 to 30 with inner hyphens.
    static bool isValidSubdomain(const QString &subdomain);
    static const QString kSubdomainInvalid;

    QList<PackageCard *> packageCards() const { return m_cards; }
    ui::InputField *subdomainField() const { return m_subdomain; }
    QLabel *subdomainSuffix() const { return m_suffix; }
    ui::InputField *customDomainField() const { return m_customDomain; }
    QWidget *surchargeRow() const { return m_surchargeRow; }
    QCheckBox *surchargeBox() const { return m_surchargeBox; }
    QLabel *surchargeLabel() const { return m_surchargeText; }
    ui::InputField *voucherField() const { return m_voucher; }
    WithdrawalConsentCheckbox *consent() const { return m_consentBox; }
    std::optional<QString> selectedPackageId() const { return m_selectedPackageId; }

protected:
    // Starts the coroutine and does not await it, so submit() returns while the order may still be
    // in flight.
    void submit() override { _submit(); }

private:
    void buildForm();
    void selectPackage(const QString &id);
    void updateSurchargeRow();
    QString surchargeText() const;

    std::vector<nlohmann::ordered_json> m_packages;
    std::optional<QString> m_selectedPackageId;
    // Empty while no surcharge is known; the surcharge row and its text are derived from it.
    std::optional<double> m_customDomainSurcharge;
    bool m_consent = false;
    bool m_acceptSurcharge = false;

    QList<PackageCard *> m_cards;
    ui::InputField *m_subdomain = nullptr;
    QLabel *m_suffix = nullptr;
    ui::InputField *m_customDomain = nullptr;
    QWidget *m_surchargeRow = nullptr;
    QCheckBox *m_surchargeBox = nullptr;
    QLabel *m_surchargeText = nullptr;
    ui::InputField *m_voucher = nullptr;
    WithdrawalConsentCheckbox *m_consentBox = nullptr;
};
