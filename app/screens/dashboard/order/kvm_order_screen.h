/*
 * Declares the root-server order screen. Its state is the three catalogue vectors plus the
 * selected package id, host-type name and image slug, each empty until _load or the user sets it.
 * The widgets that buildForm creates sit alongside that state.
 */
#pragma once
// The root-server tab: location, package, an operating system that fits the
// package's disk, the administrator password for Windows, voucher, consent.

#include "screens/dashboard/order/components/order_form.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class AppDropdown;
class PackageCard;
class QLabel;
class QVBoxLayout;
class WithdrawalConsentCheckbox;

namespace ui {
class InputField;
class ValidatedField;
} // namespace ui

class KvmOrderScreen : public OrderForm {
    Q_OBJECT
public:
    explicit KvmOrderScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _submit();

    // True unless both the image's min_disk_gb and the selected package's disk_gb are known and
    // the disk is the smaller one.
    bool _imageFits(const nlohmann::ordered_json &image) const;
    std::optional<qint64> _selectedPackageDiskGb() const;
    // Replaces an image that does not fit with the first one that does; with notify set, a toast
    // reports the change.
    void _ensureSelectedOsFits(bool notify = false);
    bool _isWindowsSelected() const;
    static QString _hostTypeLabel(const nlohmann::ordered_json &hostType);

    // The Windows password rule: 8 or more characters (no line breaks) with
    // a lower-case letter, an upper-case letter and a digit.
    static bool isValidWindowsPassword(const QString &password);
    static const QString kPasswordInvalid;

    AppDropdown *locationDropdown() const { return m_location; }
    AppDropdown *osDropdown() const { return m_os; }
    QList<PackageCard *> packageCards() const { return m_cards; }
    QWidget *passwordSection() const { return m_passwordSection; }
    ui::ValidatedField *passwordField() const { return m_password; }
    ui::InputField *voucherField() const { return m_voucher; }
    WithdrawalConsentCheckbox *consent() const { return m_consentBox; }
    std::optional<QString> selectedPackageId() const { return m_selectedPackageId; }
    std::optional<QString> selectedImageSlug() const { return m_selectedImageSlug; }

protected:
    // Starts _submit without awaiting the returned task.
    void submit() override { _submit(); }

private:
    void buildForm();
    void selectPackage(const QString &id);
    void rebuildOsDropdown();
    void updatePasswordSection();
    const nlohmann::ordered_json *selectedImage() const;

    std::vector<nlohmann::ordered_json> m_packages;
    std::vector<nlohmann::ordered_json> m_hostTypes;
    std::vector<nlohmann::ordered_json> m_images;
    std::optional<QString> m_selectedPackageId;
    std::optional<QString> m_selectedHostType;
    // Empty when no image fits the selected package.
    std::optional<QString> m_selectedImageSlug;
    bool m_consent = false;

    AppDropdown *m_location = nullptr;
    QList<PackageCard *> m_cards;
    // Holds only m_os, which rebuildOsDropdown deletes and replaces on every package change.
    QVBoxLayout *m_osSlot = nullptr;
    AppDropdown *m_os = nullptr;
    QWidget *m_passwordSection = nullptr;
    ui::ValidatedField *m_password = nullptr;
    ui::InputField *m_voucher = nullptr;
    WithdrawalConsentCheckbox *m_consentBox = nullptr;
};
