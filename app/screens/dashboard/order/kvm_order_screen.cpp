/*
 * Builds the root-server order form from the KVM catalogue (location, package cards, an
 * operating-system dropdown and a password section for Windows images) and sends the order through
 * placeOrder. The chosen package, host type and image are held as an id, a name and a slug, and
 * are looked up in the catalogue vectors when needed. A new package can leave the chosen image
 * with too little disk. selectPackage then switches to the first image that fits, rebuilds the OS
 * dropdown with the non-fitting images disabled, and updates the password section. _submit checks
 * the same rules again before sending.
 */
#include "screens/dashboard/order/kvm_order_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/order/components/order_catalogue.h"
#include "screens/dashboard/order/components/package_card.h"
#include "screens/dashboard/order/components/place_order.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/input_field.h"
#include "ui/money.h"
#include "ui/validated_field.h"
#include "widget/app_dropdown.h"

#include <QLabel>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "ui/overlays.h"

using json = nlohmann::ordered_json;

// Shown by _submit when isValidWindowsPassword rejects the typed password.
const QString KvmOrderScreen::kPasswordInvalid = QStringLiteral(
    "Das Passwort muss mindestens 8 Zeichen haben und Groß- sowie Kleinbuchstaben und eine Zahl enthalten.");

KvmOrderScreen::KvmOrderScreen(QWidget *parent) : OrderForm(QStringLiteral("RootServer bestellen"), parent)
{
    setObjectName(QStringLiteral("kvmOrderScreen"));
    _load();
}

bool KvmOrderScreen::isValidWindowsPassword(const QString &password)
{
    // \z, not $: "$" would let a final line break through.
    static const QRegularExpression rule(QStringLiteral("^(?=.*[a-z])(?=.*[A-Z])(?=.*\\d).{8,}\\z"));
    // Each lookahead needs its character class somewhere in the text, and "." matches no line
    // break, so any newline fails. For example, "Abcdefg1" passes, while "abcdefg1" fails because
    // it has no upper-case letter.
    return rule.match(password).hasMatch();
}

QCoro::Task<void> KvmOrderScreen::_load()
{
    // The screen can be destroyed during the request; the guard is checked before any member is
    // used.
    QPointer<KvmOrderScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    std::optional<json> data;
    if (t)
        data = co_await t->getKvmPackages();
    if (!self)
        co_return;
    const QString unavailable = QStringLiteral("Bestellung derzeit nicht möglich. Bitte versuche es später erneut.");
    if (!data) {
        showUnavailable(unavailable);
        co_return;
    }
    m_packages = order::objects(*data, "packages");
    m_hostTypes = order::objects(*data, "host_types");
    m_images = order::objects(*data, "images");
    const json *vmapi = order::field(*data, "vmapi_unavailable");
    // A set vmapi_unavailable flag, an empty host-type list or an empty image list also block
    // ordering; an empty package list does not.
    if ((vmapi && vmapi->is_boolean() && vmapi->get<bool>()) || m_hostTypes.empty() || m_images.empty()) {
        showUnavailable(unavailable);
        co_return;
    }
    // With no packages, m_selectedPackageId stays empty and _submit later reports kFillAll.
    if (!m_packages.empty())
        m_selectedPackageId = order::text(m_packages.front(), "id");
    m_selectedHostType = order::text(m_hostTypes.front(), "name");
    m_selectedImageSlug = order::text(m_images.front(), "slug");
    // Runs before buildForm so the first dropdown already shows an image that fits the first
    // package. notify is false because the user has not chosen anything yet.
    _ensureSelectedOsFits(false);
    buildForm();
    showForm();
}

std::optional<qint64> KvmOrderScreen::_selectedPackageDiskGb() const
{
    // The result is empty when nothing is selected, when the id is unknown, or when api::integerOf
    // yields nothing for disk_gb.
    if (!m_selectedPackageId)
        return std::nullopt;
    for (const json &package : m_packages)
        if (order::text(package, "id") == *m_selectedPackageId)
            return api::integerOf(package, "disk_gb");
    return std::nullopt;
}

bool KvmOrderScreen::_imageFits(const json &image) const
{
    const std::optional<qint64> minimum = api::integerOf(image, "min_disk_gb");
    const std::optional<qint64> disk = _selectedPackageDiskGb();
    // An image fits unless both sizes are known and the disk is smaller. For example, disk_gb 20
    // against min_disk_gb 25 does not fit, while a missing minimum or an unknown disk does.
    return !(minimum && disk && *disk < *minimum);
}

const json *KvmOrderScreen::selectedImage() const
{
    if (!m_selectedImageSlug)
        return nullptr;
    for (const json &image : m_images)
        if (order::text(image, "slug") == *m_selectedImageSlug)
            return &image;
    return nullptr;
}

void KvmOrderScreen::_ensureSelectedOsFits(bool notify)
{
    // The current image is kept when it fits; otherwise the first fitting image in catalogue order
    // replaces it.
    const json *current = selectedImage();
    if (current && _imageFits(*current))
        return;
    const json *replacement = nullptr;
    for (const json &image : m_images) {
        if (_imageFits(image)) {
            replacement = &image;
            break;
        }
    }
    // The toast appears only when an image was selected before and notify is set; if no image
    // fits, it names "nichts Passendes".
    if (notify && current)
        ui::showToast(QStringLiteral("Betriebssystem auf ")
                      + (replacement ? order::text(*replacement, "name") : QStringLiteral("nichts Passendes"))
                      + QStringLiteral(" geändert, das gewählte Paket hat zu wenig Speicher für ")
                      + order::text(*current, "name") + QStringLiteral("."));
    // When no image fits, the slug is cleared, and _submit turns that into the "Kein
    // Betriebssystem passt" error.
    m_selectedImageSlug = replacement ? std::optional<QString>(order::text(*replacement, "slug")) : std::nullopt;
}

bool KvmOrderScreen::_isWindowsSelected() const
{
    const json *image = selectedImage();
    // The comparison ignores case, so "Windows" and "WINDOWS" both count.
    return image && order::text(*image, "os").toLower() == QStringLiteral("windows");
}

QString KvmOrderScreen::_hostTypeLabel(const json &hostType)
{
    const json *datacenter = order::field(hostType, "datacenter");
    QString label;
    // The datacenter's displayname comes first, then the host type's displayname, then its name. A
    // non-empty datacenter city is appended, for example "DC1, Berlin".
    if (datacenter && order::field(*datacenter, "displayname"))
        label = order::text(*datacenter, "displayname");
    else if (order::field(hostType, "displayname"))
        label = order::text(hostType, "displayname");
    else
        label = order::text(hostType, "name");
    if (datacenter) {
        const QString city = order::text(*datacenter, "city");
        if (!city.isEmpty())
            label += QStringLiteral(", ") + city;
    }
    return label;
}

void KvmOrderScreen::buildForm()
{
    QVBoxLayout *v = content();
    addHeading(QStringLiteral("Standort"), 0);
    QList<AppDropdown::Item> locations;
    // The dropdown's value is the host-type name, the same key that _load preselects and _submit
    // sends.
    for (const json &hostType : m_hostTypes)
        locations.append({order::text(hostType, "name"), _hostTypeLabel(hostType)});
    m_location = new AppDropdown(m_selectedHostType.value_or(QString()), locations,
                                 [this](const QString &value) { m_selectedHostType = value; });
    m_location->setObjectName(QStringLiteral("locationDropdown"));
    v->addWidget(m_location);

    addHeading(QStringLiteral("Paket"));
    for (const json &package : m_packages) {
        const QString id = order::text(package, "id");
        const QString subtitle = order::textOr(package, "cpu", QStringLiteral("?")) + QStringLiteral(" vCPU, ")
            + order::textOr(package, "memory_mb", QStringLiteral("?")) + QStringLiteral(" MB RAM, ")
            + order::textOr(package, "disk_gb", QStringLiteral("?")) + QStringLiteral(" GB Disk");
        auto *card = new PackageCard(order::text(package, "name"), subtitle, package.value("price", json()),
                                     id == m_selectedPackageId, [this, id] { selectPackage(id); });
        v->addWidget(card);
        m_cards.append(card);
    }

    addHeading(QStringLiteral("Betriebssystem"));
    // The OS dropdown sits in its own layout slot so that rebuildOsDropdown can replace it in
    // place.
    m_osSlot = new QVBoxLayout;
    m_osSlot->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_osSlot);
    rebuildOsDropdown();

    m_passwordSection = new QWidget;
    m_passwordSection->setObjectName(QStringLiteral("passwordSection"));
    auto *pw = new QVBoxLayout(m_passwordSection);
    pw->setContentsMargins(0, 20, 0, 0);
    pw->setSpacing(0);
    auto *pwHeading = new QLabel(QStringLiteral("Administrator-Passwort"));
    pwHeading->setFont(AppTheme::textTheme().titleMedium);
    pw->addWidget(pwHeading);
    pw->addSpacing(4);
    auto *note = new QLabel(QStringLiteral("Wird für den Zugriff per RDP benötigt. Mindestens 8 Zeichen, Groß- und "
                                           "Kleinbuchstaben sowie eine Zahl."));
    note->setObjectName(QStringLiteral("passwordNote"));
    note->setWordWrap(true);
    note->setFont(theme::font(theme::kBodyFamily, 400, 12));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    pw->addWidget(note);
    pw->addSpacing(8);
    m_password = new ui::ValidatedField(QStringLiteral("Mindestens 8 Zeichen"), QString());
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->edit()->setPlaceholderText(QStringLiteral("Mindestens 8 Zeichen"));
    m_password->setSecret(true);
    m_password->setAutofillHints({QStringLiteral("newPassword")});
    pw->addWidget(m_password);
    v->addWidget(m_passwordSection);
    // The section is built for every image and starts hidden unless the first chosen image is
    // Windows.
    updatePasswordSection();

    addHeading(QStringLiteral("Gutscheincode (optional)"));
    m_voucher = new ui::InputField;
    m_voucher->setObjectName(QStringLiteral("voucherField"));
    v->addWidget(m_voucher);

    v->addSpacing(16);
    m_consentBox = new WithdrawalConsentCheckbox(m_consent, [this](bool on) {
        m_consent = on;
        m_consentBox->setValue(on);
    });
    v->addWidget(m_consentBox);

    addOrderButton();
}

void KvmOrderScreen::rebuildOsDropdown()
{
    QList<AppDropdown::Item> items;
    for (const json &image : m_images) {
        const bool fits = _imageFits(image);
        QString label = order::text(image, "name");
        // A non-fitting image shows its minimum, for example "<name> (mind. 40 GB Speicher)";
        // without a min_disk_gb only the name is shown.
        if (!fits && order::field(image, "min_disk_gb"))
            label += QStringLiteral(" (mind. ") + order::text(image, "min_disk_gb") + QStringLiteral(" GB Speicher)");
        // fits becomes the item's enabled flag, which the greying below reads back.
        items.append({order::text(image, "slug"), label, fits});
    }
    // Choosing a slug also updates the password section, because moving to or away from a Windows
    // image shows or hides it.
    auto *dropdown = new AppDropdown(m_selectedImageSlug.value_or(QString()), items, [this](const QString &slug) {
        m_selectedImageSlug = slug;
        updatePasswordSection();
    });
    dropdown->setObjectName(QStringLiteral("osDropdown"));
    // Images that need more disk are greyed.
    if (auto *model = qobject_cast<QStandardItemModel *>(dropdown->model()))
        for (int i = 0; i < items.size(); ++i)
            if (!items[i].enabled)
                model->item(i)->setForeground(theme::white(0.38));
    // Focus is read before the old dropdown is deleted and given to the new one, so replacing the
    // dropdown does not lose keyboard focus.
    const bool hadFocus = m_os && m_os->hasFocus();
    if (m_os) {
        m_osSlot->removeWidget(m_os);
        delete m_os;
    }
    m_os = dropdown;
    m_osSlot->addWidget(m_os);
    if (hadFocus)
        m_os->setFocus();
}

void KvmOrderScreen::updatePasswordSection()
{
    // Hidden, not cleared: the typed text comes back with a Windows image.
    if (m_passwordSection)
        m_passwordSection->setVisible(_isWindowsSelected());
}

void KvmOrderScreen::selectPackage(const QString &id)
{
    m_selectedPackageId = id;
    // The OS is adjusted before the dropdown is rebuilt, so the new dropdown shows the
    // replacement. It is also adjusted before the password section is updated, because the
    // replacement may or may not be Windows.
    _ensureSelectedOsFits(true);
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setSelected(order::text(m_packages[size_t(i)], "id") == id);
    rebuildOsDropdown();
    updatePasswordSection();
}

QCoro::Task<void> KvmOrderScreen::_submit()
{
    if (isSubmitting())
        co_return;
    // The checks run in a fixed order and stop at the first failure, so only one error shows at a
    // time.
    if (!m_selectedPackageId || !m_selectedHostType) {
        _showError(kFillAll);
        co_return;
    }
    // When the catalogue has images, an empty slug means none of them fits the package.
    if (!m_selectedImageSlug) {
        _showError(m_images.empty()
                       ? kFillAll
                       : QStringLiteral("Kein Betriebssystem passt zum gewählten Paket, wähle ein Paket mit mehr Speicher."));
        co_return;
    }
    if (!m_consent) {
        _showError(kConsentMissing);
        co_return;
    }
    const bool windows = _isWindowsSelected();
    const QString password = m_password->text(); // as typed, blanks included
    // The password rule applies only to Windows images; for other images the field's text is
    // ignored.
    if (windows && !isValidWindowsPassword(password)) {
        _showError(kPasswordInvalid);
        co_return;
    }
    const json *image = selectedImage();
    // Checks the fit a second time, so an image that does not fit the package is never sent.
    if (image && !_imageFits(*image)) {
        _showError(QStringLiteral("Das gewählte Paket hat zu wenig Speicher für dieses Betriebssystem."));
        co_return;
    }

    // What is sent, read off the form before the first await.
    const QString packageId = *m_selectedPackageId;
    const QString hostType = *m_selectedHostType;
    const QString imageSlug = *m_selectedImageSlug;
    std::optional<QString> adminPassword;
    // adminPassword stays empty for other images, so a password typed earlier and then hidden is
    // not sent.
    if (windows)
        adminPassword = password;
    const QString voucher = m_voucher->text().trimmed();
    const bool consent = m_consent;
    // placeOrder marks the form as submitting and applies the result only while the form is still
    // open.
    auto ordering = placeOrder(
        [packageId, hostType, imageSlug, adminPassword, voucher, consent](Tavrel &t) {
            return t.orderKvm(packageId, hostType, imageSlug, adminPassword, voucher, consent);
        },
        QStringLiteral("Der Server konnte nicht erstellt werden."),
        [](const auto &) { return QStringLiteral("Dein RootServer wird jetzt eingerichtet."); });
    co_await ordering;
}
