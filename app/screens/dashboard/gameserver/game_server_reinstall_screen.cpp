/*
 * Loads the reinstall options of the current product, builds one labelled input per variable,
 * fills each from the current values, and sends the inputs as the environment of a reinstall. A
 * stacked widget switches between a spinner, a failure page with a retry button and the form;
 * showState picks the page from m_loading and m_failed. The first _load runs on the next turn of
 * the event loop, and retry runs it again. _submit first asks for a confirmation that cannot be
 * dismissed. It then marks the page busy while the write runs, and leaves the sent values in the
 * fields.
 */
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/input_field.h"
#include "ui/overlays.h"
#include "ui/spinner.h"
#include "ui/unsaved_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns the text of the first key, in the order given, that api::fieldOf finds in the map, or an
// empty string if none is found. Example: {"key":"PORT"} with env_variable, key, name gives
// "PORT".
QString firstText(const nlohmann::ordered_json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (const nlohmann::ordered_json *value = api::fieldOf(map, key))
            return api::textOf(*value);
    return QString();
}

} // namespace

GameServerReinstallScreen::GameServerReinstallScreen(QWidget *parent)
    : ui::Page(QStringLiteral("Neuinstallation"), parent)
{
    setObjectName(QStringLiteral("gameServerReinstallScreen"));
    m_stack = new QStackedWidget;
    content()->addWidget(m_stack);

    auto *loading = new QWidget;
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->addSpacing(48);
    loadingCol->addWidget(new ui::Spinner(36), 0, Qt::AlignCenter);
    loadingCol->addStretch();
    m_stack->addWidget(loading);

    auto *failed = new QWidget;
    auto *failedCol = new QVBoxLayout(failed);
    failedCol->addSpacing(48);
    auto *failedText = new QLabel(QStringLiteral("Optionen konnten nicht geladen werden."));
    failedText->setObjectName(QStringLiteral("reinstallFailed"));
    failedText->setAlignment(Qt::AlignCenter);
    failedText->setWordWrap(true);
    failedCol->addWidget(failedText);
    failedCol->addSpacing(16);
    auto *retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("reinstallRetry"));
    failedCol->addWidget(retry, 0, Qt::AlignCenter);
    failedCol->addStretch();
    m_stack->addWidget(failed);
    // _load switches back to the spinner page itself, so retry needs nothing else.
    connect(retry, &QPushButton::clicked, this, [this] { _load(); });

    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    auto *warning = new QFrame;
    warning->setObjectName(QStringLiteral("reinstallWarning"));
    warning->setStyleSheet(QStringLiteral("#reinstallWarning { background: %1; border-radius: 12px; }")
                               .arg(theme::css(theme::withOpacity(theme::kAmber, 0.15))));
    auto *warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(16, 14, 16, 14);
    warningRow->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(icons::pixmap(QStringLiteral("warning"), theme::kAmber, 24));
    warningRow->addWidget(icon, 0, Qt::AlignTop);
    auto *warningText = new QLabel(QStringLiteral("Eine Neuinstallation löscht alle Dateien auf dem Server unwiderruflich."));
    warningText->setWordWrap(true);
    warningText->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::kAmber)));
    warningRow->addWidget(warningText, 1);
    col->addWidget(warning);

    auto *heading = new QLabel(QStringLiteral("Server-Variablen"));
    heading->setObjectName(QStringLiteral("reinstallVariablesHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // Kept so buildForm can hide the heading when no variable yields an input.
    m_heading = heading;
    col->addWidget(heading);
    // Holds only the generated input fields; buildForm empties it on every load.
    m_fields = new QVBoxLayout;
    m_fields->setSpacing(12);
    col->addLayout(m_fields);

    m_submit = new ui::BusyButton(QStringLiteral("Neu installieren"));
    m_submit->setObjectName(QStringLiteral("reinstallSubmit"));
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(theme::css(theme::kRed)));
    col->addSpacing(8);
    col->addWidget(m_submit);
    m_stack->addWidget(form);
    connect(m_submit, &QPushButton::clicked, this, [this] { _submit(); });

    // m_loading starts true, so this shows the spinner page.
    showState();
    // Deferred with a zero-delay timer, so the load starts after the constructor has returned.
    QTimer::singleShot(0, this, [this] { _load(); });
}

// A plain string is its own key. For an object, env_variable comes first, then key, then name. Any
// other JSON type gives an empty key, and buildForm skips such a variable.
QString GameServerReinstallScreen::_keyOf(const nlohmann::ordered_json &variable)
{
    if (variable.is_string())
        return api::textOf(variable);
    if (variable.is_object())
        return firstText(variable, {"env_variable", "key", "name"});
    return QString();
}

// An object's label is its description, else its name, else its key. For
// {"env_variable":"PORT","name":"Port"} the label is "Port".
QString GameServerReinstallScreen::_labelOf(const nlohmann::ordered_json &variable)
{
    if (variable.is_string())
        return api::textOf(variable);
    if (variable.is_object()) {
        for (const char *key : {"description", "name"})
            if (const nlohmann::ordered_json *value = api::fieldOf(variable, key))
                return api::textOf(*value);
        return _keyOf(variable);
    }
    return QString();
}

void GameServerReinstallScreen::showState()
{
    // The indices follow the order of addWidget in the constructor: 0 spinner, 1 failure, 2 form.
    // Loading wins over failed.
    m_stack->setCurrentIndex(m_loading ? 0 : m_failed ? 1 : 2);
}

void GameServerReinstallScreen::buildForm(const nlohmann::ordered_json &variables, const nlohmann::ordered_json &currentValues)
{
    // Removes the fields of an earlier load. deleteLater hands each widget's deletion to the event
    // loop, and m_inputs is cleared right after, so its old pointers are never read again.
    while (QLayoutItem *item = m_fields->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_inputs.clear();
    m_variables = variables;
    for (const auto &variable : variables) {
        const QString key = _keyOf(variable);
        // Without a key the value could only be sent under a made-up name.
        if (key.isEmpty())
            continue;
        auto *field = new ui::InputField(_labelOf(variable));
        field->setObjectName(QStringLiteral("reinstallVar_") + key);
        m_fields->addWidget(field);
        // Only the first field of a key enters m_inputs, so environment sends each key once.
        auto shared = std::find_if(m_inputs.begin(), m_inputs.end(), [&](const auto &p) { return p.first == key; });
        if (shared == m_inputs.end()) {
            QString value;
            if (currentValues.is_object()) {
                // A missing or null value leaves the field empty.
                const auto it = currentValues.find(api::toStd(key));
                if (it != currentValues.end() && !it->is_null())
                    value = api::textOf(*it);
            }
            field->setText(value);
            m_inputs.emplace_back(key, field);
        } else {
            // A repeated key shows the same value in both fields.
            QLineEdit *primary = shared->second;
            field->setText(primary->text());
            // Typing in a repeat copies its text into the primary field. The primary's
            // textChanged, which also fires on setText, copies the text back to every repeat. The
            // check inside the lambda stops the text echoing into the field that just changed.
            connect(field, &QLineEdit::textEdited, primary, &QLineEdit::setText);
            connect(primary, &QLineEdit::textChanged, field, [field](const QString &text) {
                if (field->text() != text)
                    field->setText(text);
            });
        }
    }
    // Hidden when every variable lacked a key or the list was empty.
    m_heading->setVisible(!m_inputs.empty());
}

api::Form::Entries GameServerReinstallScreen::environment() const
{
    api::Form::Entries env;
    for (const auto &[key, input] : m_inputs)
        env.emplace_back(key, input->text());
    return env;
}

// Resets to the spinner page before the request. If ::tavrel is null, options stays empty and the
// failure page shows.
QCoro::Task<void> GameServerReinstallScreen::_load()
{
    QPointer<GameServerReinstallScreen> self(this);
    m_loading = true;
    m_failed = false;
    showState();
    QPointer<Tavrel> t(::tavrel);
    // The product id is read before the await.
    const QString productId = t ? t->productId.value() : QString();
    // Not in a conditional expression: GCC 12 mishandles co_await there for class types.
    std::optional<nlohmann::ordered_json> options;
    if (t)
        options = co_await t->getGameServerReinstallOptions(productId);
    // The page may have been deleted or closed during the await; self is checked before any member
    // is touched.
    if (!self || !isOpen())
        co_return;
    nlohmann::ordered_json variables = nlohmann::ordered_json::array();
    nlohmann::ordered_json current = nlohmann::ordered_json::object();
    // A missing or null variables or current_values entry keeps its default. So a reply of {}
    // gives an empty form with the heading hidden, not the failure page.
    bool usable = options.has_value() && options->is_object();
    if (usable) {
        const auto v = options->find("variables");
        const auto c = options->find("current_values");
        if (v != options->end() && !v->is_null())
            variables = *v;
        if (c != options->end() && !c->is_null())
            current = *c;
        // Other shapes than a list and a map cannot fill the form.
        usable = variables.is_array() && current.is_object();
    }
    if (!usable) {
        m_failed = true;
        m_loading = false;
        showState();
        co_return;
    }
    buildForm(variables, current);
    m_loading = false;
    showState();
}

QCoro::Task<void> GameServerReinstallScreen::_submit()
{
    QPointer<GameServerReinstallScreen> self(this);
    // Ignores the click while an earlier reinstall is still running.
    if (m_busy)
        co_return;
    ui::Dialog confirm = ui::showAlert(ui::AlertOptions{
        .type = ui::AlertType::Confirm,
        .title = QStringLiteral("Neuinstallation starten?"),
        .text = QStringLiteral("Der Server wird neu installiert. Alle Dateien gehen dabei verloren. Diese Aktion kann "
                               "nicht rückgängig gemacht werden."),
        .confirmText = QStringLiteral("Neu installieren"),
        .cancelText = QStringLiteral("Abbrechen"),
        .dismissible = false,
        .confirmColor = theme::kRed,
    });
    // Without a dialog there is no confirmation, so nothing is sent.
    if (!confirm)
        co_return;
    const ui::DialogOutcome outcome = co_await confirm->closed();
    // The dialog is awaited first, so the page may have been deleted or closed meanwhile.
    if (!self || !isOpen() || outcome != ui::DialogOutcome::Confirmed)
        co_return;

    // The callback switches m_busy and the submit button's spinner together. It is handed to
    // screens::write with the request and the error text.
    auto running = busy([this](bool on) {
        m_busy = on;
        m_submit->setBusy(on);
    });
    // The values are read once and copied into the lambda, so edits made during the request do not
    // change what is sent.
    const api::Form::Entries env = environment();
    auto reinstalling = screens::write(
        this, std::move(running), [env](Tavrel &t) { return t.reinstallGameServer(t.productId.value(), env); },
        QStringLiteral("Neuinstallation konnte nicht gestartet werden."));
    const auto reinstalled = co_await reinstalling;
    // The error text given to screens::write covers failures; here the coroutine only stops.
    if (!reinstalled.ok())
        co_return;
    // The values were sent; they stay shown.
    ui::markInputSent(this);
    ui::showAlert(ui::AlertOptions{.type = ui::AlertType::Success,
                                   .title = QStringLiteral("Neuinstallation gestartet"),
                                   .text = QStringLiteral("Der Server wird jetzt neu installiert.")});
}
