/*
 * Builds the Paperless order form (package cards, a subdomain field that shows the service domain
 * inside it, an optional own-domain field with a surcharge confirmation, voucher and consent) and
 * sends the order through placeOrder. The own-domain part is built only when the catalogue carries
 * "custom_domain_surcharge", and updateSurchargeRow and _submit check for it before use. A reply
 * that reports an own-domain failure still counts as success, with the failure added to the
 * message.
 */
#include "screens/dashboard/order/paperless_order_screen.h"

#include "api/reply.h"

#include "main.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/order/components/order_catalogue.h"
#include "screens/dashboard/order/components/package_card.h"
#include "screens/dashboard/order/components/place_order.h"
#include "settings.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/input_field.h"
#include "ui/money.h"
#include "widget/tap_area.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

// Shown by _submit when isValidSubdomain rejects the lower-cased text.
const QString PaperlessOrderScreen::kSubdomainInvalid =
    QStringLiteral("Subdomain darf nur Kleinbuchstaben, Zahlen und Bindestriche enthalten (nicht am Anfang/Ende).");

namespace {
// The example shown in the own-domain field.
const QString kCustomDomainExample = QStringLiteral("docs.meine-firma.de");
} // namespace

PaperlessOrderScreen::PaperlessOrderScreen(QWidget *parent)
    : OrderForm(QStringLiteral("Paperless bestellen"), parent)
{
    setObjectName(QStringLiteral("paperlessOrderScreen"));
    _load();
}

bool PaperlessOrderScreen::isValidSubdomain(const QString &subdomain)
{
    // \z, not $: a trailing line break must not pass.
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9](?:[a-z0-9-]{1,28}[a-z0-9])?\\z"));
    // Accepts a single character, or 3 to 30 characters with hyphens only inside. For example, "a"
    // and "meine-firma" pass, while "-abc" and "abc-" fail. Upper-case letters never match.
    return rule.match(subdomain).hasMatch();
}

QCoro::Task<void> PaperlessOrderScreen::_load()
{
    // The screen can be destroyed during the request; the guard is checked before any member is
    // used.
    QPointer<PaperlessOrderScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    std::optional<nlohmann::ordered_json> data;
    if (t)
        data = co_await t->getPaperlessPackages();
    if (!self)
        co_return;
    // Only a failed request blocks ordering. An empty package list still builds the form, and
    // _submit then reports kFillAll.
    if (!data) {
        showUnavailable(QStringLiteral("Bestellung derzeit nicht möglich. Bitte versuche es später erneut."));
        co_return;
    }
    m_packages = order::objects(*data, "packages");
    if (!m_packages.empty())
        m_selectedPackageId = order::text(m_packages.front(), "id");
    if (const nlohmann::ordered_json *surcharge = order::field(*data, "custom_domain_surcharge"))
        m_customDomainSurcharge = api::amountOf(*surcharge);
    buildForm();
    showForm();
}

void PaperlessOrderScreen::buildForm()
{
    QVBoxLayout *v = content();
    addHeading(QStringLiteral("Paket"), 0);
    for (const nlohmann::ordered_json &package : m_packages) {
        const QString id = order::text(package, "id");
        auto *card = new PackageCard(order::text(package, "name"),
                                     order::textOr(package, "storage_quota_gb", QStringLiteral("?"))
                                         + QStringLiteral(" GB Speicher"),
                                     package.value("price", nlohmann::ordered_json()), id == m_selectedPackageId,
                                     [this, id] { selectPackage(id); });
        v->addWidget(card);
        m_cards.append(card);
    }

    addHeading(QStringLiteral("Subdomain"));
    m_subdomain = new ui::InputField;
    m_subdomain->setObjectName(QStringLiteral("subdomainField"));
    m_subdomain->setPlaceholderText(QStringLiteral("meine-firma"));
    // Matches the longest subdomain that isValidSubdomain accepts.
    m_subdomain->setMaxLength(30);
    // The service's domain stands behind the typed text.
    m_suffix = new QLabel(QStringLiteral(".") + QString::fromUtf8(settings::kPaperlessDomain), m_subdomain);
    m_suffix->setObjectName(QStringLiteral("subdomainSuffix"));
    m_suffix->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::css(theme::white(0.54))));
    // Mouse transparency lets clicks on the suffix reach the field underneath.
    m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *suffixRow = new QHBoxLayout(m_subdomain);
    suffixRow->setContentsMargins(0, 0, 14, 0);
    suffixRow->addStretch(1);
    suffixRow->addWidget(m_suffix);
    const QMargins margins = m_subdomain->textMargins();
    // The right text margin reserves the suffix width plus the 14-pixel gap, so typed text stops
    // before the suffix instead of running under it.
    m_subdomain->setTextMargins(margins.left(), margins.top(), m_suffix->sizeHint().width() + 14, margins.bottom());
    v->addWidget(m_subdomain);

    if (m_customDomainSurcharge) {
        addHeading(QStringLiteral("Eigene Domain (optional)"));
        m_customDomain = new ui::InputField;
        m_customDomain->setObjectName(QStringLiteral("customDomainField"));
        m_customDomain->setPlaceholderText(kCustomDomainExample);
        v->addWidget(m_customDomain);

        m_surchargeRow = new TapArea;
        m_surchargeRow->setObjectName(QStringLiteral("surchargeRow"));
        // The row itself takes no focus, so the checkbox remains the Tab stop.
        m_surchargeRow->setFocusPolicy(Qt::NoFocus);
        auto *row = new QHBoxLayout(m_surchargeRow);
        row->setContentsMargins(0, 8, 4, 6);
        row->setSpacing(8);
        m_surchargeBox = new QCheckBox;
        m_surchargeBox->setObjectName(QStringLiteral("surchargeBox"));
        m_surchargeBox->setFixedWidth(20);
        row->addWidget(m_surchargeBox, 0, Qt::AlignTop);
        m_surchargeText = new QLabel(QStringLiteral("Ich akzeptiere den monatlichen Aufschlag von ") + surchargeText()
                                     + QStringLiteral(" für die eigene Domain."));
        m_surchargeText->setObjectName(QStringLiteral("surchargeText"));
        m_surchargeText->setWordWrap(true);
        // The text lets clicks through to the row, and the row's tap clicks the checkbox, so
        // tapping the sentence also toggles it.
        m_surchargeText->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_surchargeBox->setAccessibleName(m_surchargeText->text());
        row->addWidget(m_surchargeText, 1);
        v->addWidget(m_surchargeRow);
        // click() emits toggled just like a direct click, which keeps m_acceptSurcharge in step
        // with the box.
        static_cast<TapArea *>(m_surchargeRow)->setOnTap([this] { m_surchargeBox->click(); });
        connect(m_surchargeBox, &QCheckBox::toggled, this, [this](bool on) { m_acceptSurcharge = on; });
        connect(m_customDomain, &QLineEdit::textChanged, this, [this] { updateSurchargeRow(); });
        // Sets the starting visibility: the row is hidden while the own-domain field is empty.
        updateSurchargeRow();
    }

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

void PaperlessOrderScreen::selectPackage(const QString &id)
{
    m_selectedPackageId = id;
    // m_cards[i] was built from m_packages[i], so card i is marked exactly when package i has this
    // id.
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setSelected(order::text(m_packages[size_t(i)], "id") == id);
}

void PaperlessOrderScreen::updateSurchargeRow()
{
    // Hiding the row does not uncheck the box, so an earlier confirmation still counts once a
    // domain is typed again.
    if (m_surchargeRow)
        m_surchargeRow->setVisible(!m_customDomain->text().trimmed().isEmpty());
}

QString PaperlessOrderScreen::surchargeText() const
{
    // Prints two decimals and the euro sign, for example 2.5 gives "2.50€"; without a surcharge it
    // prints "0.00€".
    return QString::number(m_customDomainSurcharge.value_or(0.0), 'f', 2) + QStringLiteral("€");
}

QCoro::Task<void> PaperlessOrderScreen::_submit()
{
    if (isSubmitting())
        co_return;
    // Lower-casing before the check lets "Meine-Firma" pass as "meine-firma", and the lower-cased
    // form is also what is sent.
    const QString subdomain = m_subdomain->text().trimmed().toLower();
    if (!m_selectedPackageId || subdomain.isEmpty()) {
        _showError(kFillAll);
        co_return;
    }
    if (!isValidSubdomain(subdomain)) {
        _showError(kSubdomainInvalid);
        co_return;
    }
    if (!m_consent) {
        _showError(kConsentMissing);
        co_return;
    }
    // Empty when the own-domain field was never built.
    const QString customDomain = m_customDomain ? m_customDomain->text().trimmed().toLower() : QString();
    // The surcharge confirmation is required only when an own domain is given.
    if (!customDomain.isEmpty() && !m_acceptSurcharge) {
        _showError(QStringLiteral("Bitte bestätige den monatlichen Aufschlag von ") + surchargeText()
                   + QStringLiteral(" für die eigene Domain."));
        co_return;
    }

    // What is sent, read off the form before the first await.
    const QString packageId = *m_selectedPackageId;
    std::optional<QString> ownDomain;
    // Without an own domain, nothing is sent for it rather than an empty string.
    if (!customDomain.isEmpty())
        ownDomain = customDomain;
    const QString voucher = m_voucher->text().trimmed();
    const bool surcharge = m_acceptSurcharge;
    const bool consent = m_consent;
    auto ordering = placeOrder(
        [packageId, subdomain, ownDomain, surcharge, voucher, consent](Tavrel &t) {
            return t.orderPaperless(packageId, subdomain, ownDomain, surcharge, voucher, consent);
        },
        QStringLiteral("Die Instanz konnte nicht erstellt werden."),
        [](const std::optional<nlohmann::ordered_json> &result) {
            QString success = QStringLiteral("Deine Paperless-Instanz wird jetzt eingerichtet.");
            // placeOrder calls this text function even after a failed request, so the result is
            // checked first. A reply with "custom_domain_error" still gets the success message,
            // with the error appended.
            if (result) {
                if (const nlohmann::ordered_json *error = order::field(*result, "custom_domain_error"))
                    success = QStringLiteral("Deine Paperless-Instanz wird jetzt eingerichtet. Die eigene Domain "
                                             "konnte nicht eingerichtet werden: ")
                        + ui::jsonText(*error)
                        + QStringLiteral(" Du kannst sie später in der Instanz unter \"Eigene Domain\" nachtragen.");
            }
            return success;
        });
    co_await ordering;
}
