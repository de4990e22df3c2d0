/*
 * Builds the game-server order form from the catalogue that getGameServerPackages returns, and
 * sends the order through placeOrder. _load fetches the packages, builds the fixed part of the
 * form once and then selects the first package. Each later selection rebuilds the
 * "Spieleinstellungen" section inside a layout slot reserved by buildForm. The inputs of that
 * section are tracked in m_textVariables and m_optionVariables, and environment() reads those
 * lists at submit time. Because of this, the lists must always describe the widgets currently
 * shown and nothing else.
 */
#include "screens/dashboard/order/game_server_order_screen.h"

#include "main.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/order/components/order_catalogue.h"
#include "screens/dashboard/order/components/package_card.h"
#include "screens/dashboard/order/components/place_order.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/input_field.h"
#include "ui/money.h"
#include "ui/plain_text.h"
#include "widget/app_dropdown.h"
#include "widget/tap_area.h"

#include <QLabel>
#include <QVBoxLayout>

using json = nlohmann::ordered_json;

namespace {

// The key a setting is sent under; empty when the variable has none.
QString keyOf(const json &variable)
{
    // A key that is present but is not a string, for example a number, is treated as missing, so
    // the variable gets no field.
    const json *key = order::field(variable, "key");
    return key && key->is_string() ? QString::fromStdString(key->get<std::string>()) : QString();
}

// A setting offers fixed options when it has a non-empty list of them.
bool hasOptions(const json &variable)
{
    // An empty array counts as no options, so such a setting gets a free-text input instead of a
    // dropdown with no entries.
    const json *options = order::field(variable, "options");
    return options && options->is_array() && !options->empty();
}

} // namespace

GameServerOrderScreen::GameServerOrderScreen(QWidget *parent)
    : OrderForm(QStringLiteral("GameServer bestellen"), parent)
{
    setObjectName(QStringLiteral("gameServerOrderScreen"));
    // The task runs until its first await and is not awaited here; the form stays unbuilt until
    // the catalogue arrives.
    _load();
}

QCoro::Task<void> GameServerOrderScreen::_load()
{
    // The screen can be destroyed while the request is pending, so this guard is checked after the
    // await and before any member is touched.
    QPointer<GameServerOrderScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    std::optional<json> data;
    if (t)
        data = co_await t->getGameServerPackages();
    if (!self)
        co_return;
    if (data)
        m_packages = order::objects(*data, "packages");
    // A failed request and a catalogue without package objects end the same way, with the same
    // message.
    if (m_packages.empty()) {
        showUnavailable(QStringLiteral("Aktuell sind keine bestellbaren GameServer-Pakete verfügbar."));
        co_return;
    }
    // buildForm must run first, because _selectPackage marks the cards and fills m_settingsSlot,
    // and buildForm creates both. The cards are built unselected, so the first package is marked
    // only here.
    buildForm();
    _selectPackage(order::text(m_packages.front(), "id"));
    showForm();
}

const json *GameServerOrderScreen::_selectedPackage() const
{
    // The returned pointer refers into m_packages and stays valid only while that vector is
    // unchanged.
    if (!m_selectedPackageId)
        return nullptr;
    for (const json &package : m_packages)
        if (order::text(package, "id") == *m_selectedPackageId)
            return &package;
    return nullptr;
}

void GameServerOrderScreen::buildForm()
{
    QVBoxLayout *v = content();
    addHeading(QStringLiteral("Paket"), 0);
    for (const json &package : m_packages) {
        const QString id = order::text(package, "id");
        // For example, memory_mb 2048, disk_mb 10240 and cpu_percent 100 give "2048 MB RAM, 10240
        // MB Disk, 100% CPU". Any value the package lacks is shown through the "?" fallback.
        const QString subtitle = order::textOr(package, "memory_mb", QStringLiteral("?"))
            + QStringLiteral(" MB RAM, ") + order::textOr(package, "disk_mb", QStringLiteral("?"))
            + QStringLiteral(" MB Disk, ") + order::textOr(package, "cpu_percent", QStringLiteral("?"))
            + QStringLiteral("% CPU");
        // The badge appears whenever an "egg" field exists, whatever its value.
        const std::optional<QString> badge =
            order::field(package, "egg") ? std::optional<QString>(order::text(package, "egg")) : std::nullopt;
        // Cards are appended in package order, so m_cards[i] belongs to m_packages[i];
        // _selectPackage relies on this pairing.
        auto *card = new PackageCard(order::text(package, "name"), subtitle, package.value("price", json()), false,
                                     [this, id] { _selectPackage(id); }, badge);
        v->addWidget(card);
        m_cards.append(card);
    }

    // An empty slot placed between the cards and the server name, so the settings section always
    // appears in that spot, whichever package is selected.
    m_settingsSlot = new QVBoxLayout;
    m_settingsSlot->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_settingsSlot);

    addHeading(QStringLiteral("Servername"));
    m_name = new ui::InputField;
    m_name->setObjectName(QStringLiteral("serverNameField"));
    m_name->setPlaceholderText(QStringLiteral("Mein Server"));
    v->addWidget(m_name);

    addHeading(QStringLiteral("Gutscheincode (optional)"));
    m_voucher = new ui::InputField;
    m_voucher->setObjectName(QStringLiteral("voucherField"));
    v->addWidget(m_voucher);

    v->addSpacing(16);
    // The checkbox only reports the click. The callback stores the value in m_consent, which
    // _submit reads, and writes it back so the box shows the stored state.
    m_consentBox = new WithdrawalConsentCheckbox(m_consent, [this](bool on) {
        m_consent = on;
        m_consentBox->setValue(on);
    });
    v->addWidget(m_consentBox);

    addOrderButton();
}

void GameServerOrderScreen::_selectPackage(const QString &id)
{
    m_selectedPackageId = id;
    // Card i is marked when package i has the given id; an id that no package has leaves every
    // card unmarked.
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setSelected(order::text(m_packages[size_t(i)], "id") == id);

    // The settings typed for the previous choice go with it.
    m_textVariables.clear();
    m_optionVariables.clear();
    // Both lists are emptied before the old widgets are deleted, because m_textVariables holds raw
    // InputField pointers that would otherwise dangle.
    if (m_settings) {
        m_settingsSlot->removeWidget(m_settings);
        delete m_settings;
        m_settings = nullptr;
    }
    const json *package = _selectedPackage();
    if (!package)
        return;
    // _envField drops keyless and duplicate variables, so the field count below can be smaller
    // than the size of this vector.
    std::vector<json> variables = order::objects(*package, "customer_configurable_variables");
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("gameSettings"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 20, 0, 0);
    col->setSpacing(0);
    auto *heading = new QLabel(QStringLiteral("Spieleinstellungen"));
    heading->setFont(AppTheme::textTheme().titleMedium);
    col->addWidget(heading);
    col->addSpacing(10);
    int fields = 0;
    for (const json &variable : variables) {
        if (QWidget *field = _envField(variable)) {
            col->addWidget(field);
            col->addSpacing(16);
            ++fields;
        }
    }
    // With no usable setting only the heading would show, so the section is discarded and
    // m_settings stays nullptr.
    if (fields == 0) {
        delete section;
        return;
    }
    m_settings = section;
    m_settingsSlot->addWidget(section);
    // Made after the rest of the form, the settings would be the last Tab
    // stops; they follow the cards, below which they stand.
    QList<QWidget *> stops;
    // Following the focus chain from the section, and stopping at the first widget outside it,
    // collects the section's own focusable widgets in creation order. Widgets that hand their
    // focus to a proxy are left out.
    for (QWidget *w = section->nextInFocusChain(); section->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops << w;
    // Chaining from the last card's box puts the settings directly after the cards; each
    // setTabOrder call moves that stop out of its old place in the chain.
    QWidget *previous = m_cards.last()->box();
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

QWidget *GameServerOrderScreen::_envField(const json &variable)
{
    const QString key = keyOf(variable);
    // Without a key there is nothing to send it under; the first of equal
    // keys wins, so one input never stands for two.
    if (key.isEmpty())
        return nullptr;
    for (const auto &entry : m_textVariables)
        if (entry.first == key)
            return nullptr;
    for (const auto &entry : m_optionVariables)
        if (entry.first == key)
            return nullptr;

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("envField"));
    // Storing the key on the box lets the box be matched to its setting by key.
    box->setProperty("envKey", key);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // When the variable has no description, the key itself becomes the label.
    auto *label = new QLabel(ui::shownText(order::textOr(variable, "description", key)));
    label->setObjectName(QStringLiteral("envLabel"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    col->addWidget(label);

    if (!hasOptions(variable)) {
        auto *input = new ui::InputField;
        input->setObjectName(QStringLiteral("envInput"));
        input->setText(order::text(variable, "value"));
        input->setAccessibleName(label->text());
        col->addWidget(input);
        m_textVariables.emplace_back(key, input);
        return box;
    }

    // hasOptions has already shown that "options" exists and is a non-empty array.
    const json &options = variable["options"];
    QList<AppDropdown::Item> items;
    // Entries that are not objects are skipped, and an option without a "label" shows its value
    // instead.
    for (const json &option : options) {
        if (!option.is_object())
            continue;
        const QString value = order::text(option, "value");
        items.append({value, order::textOr(option, "label", value)});
    }
    // The preselected value is the variable's own "value" when that field exists, otherwise the
    // value of the first object option, otherwise empty. For example, options
    // [{"value":"easy"},{"value":"hard"}] with no "value" preselect "easy".
    QString value;
    if (order::field(variable, "value")) {
        value = order::text(variable, "value");
    } else {
        for (const json &option : options) {
            if (option.is_object()) {
                value = order::text(option, "value");
                break;
            }
        }
    }
    // Registered up front, so the preselected value is sent even if the user never opens the
    // dropdown.
    m_optionVariables.emplace_back(key, value);
    // A stored value that no option offers shows no entry and is still sent.
    auto *dropdown = new AppDropdown(value, items, [this, key](const QString &chosen) {
        // The entry is looked up by key on each change instead of being held by reference, because
        // later emplace_back calls can reallocate the vector.
        for (auto &entry : m_optionVariables)
            if (entry.first == key)
                entry.second = chosen;
    });
    dropdown->setObjectName(QStringLiteral("envOptions"));
    dropdown->setAccessibleName(label->text());
    col->addWidget(dropdown);
    return box;
}

std::vector<std::pair<QString, QString>> GameServerOrderScreen::environment() const
{
    // For example, the option ("DIFFICULTY","hard") together with text fields SEED " 42 " and MOTD
    // "  " gives [("DIFFICULTY","hard"),("SEED","42")].
    std::vector<std::pair<QString, QString>> env = m_optionVariables;
    for (const auto &[key, input] : m_textVariables) {
        const QString text = input->text().trimmed();
        if (!text.isEmpty())
            env.emplace_back(key, text);
    }
    return env;
}

QCoro::Task<void> GameServerOrderScreen::_submit()
{
    // A second press while placeOrder is still running does nothing.
    if (isSubmitting())
        co_return;
    const QString name = m_name->text().trimmed();
    // The name counts only after trimming; a missing package is reported with the same message.
    if (!m_selectedPackageId || name.isEmpty()) {
        _showError(kFillAll);
        co_return;
    }
    if (!m_consent) {
        _showError(kConsentMissing);
        co_return;
    }
    // What is sent, read off the form before the first await.
    const QString packageId = *m_selectedPackageId;
    const std::vector<std::pair<QString, QString>> env = environment();
    const QString voucher = m_voucher->text().trimmed();
    const bool consent = m_consent;
    // placeOrder marks the form as submitting and skips the call when the app object is gone. It
    // applies the result only while the form is still open. The success text here does not depend
    // on the result.
    auto ordering = placeOrder(
        [packageId, name, env, voucher, consent](Tavrel &t) {
            return t.orderGameServer(packageId, name, env, voucher, consent);
        },
        QStringLiteral("Der GameServer konnte nicht erstellt werden."),
        [](const auto &) { return QStringLiteral("Dein GameServer wird jetzt eingerichtet."); });
    co_await ordering;
}
