/*
 * Manages the server's firewall: a list of rules fetched from the server, preset buttons, per-rule
 * delete, and a bottom-sheet form that creates or edits a rule. `_load` stores the reply in
 * `m_rules`. `showRules` wraps each rule in a Row whose `enabled` mirrors `!m_busy`, so
 * `setBusyFlag` redraws the rows whenever the flag flips. Preset and delete writes run through
 * `screens::write` with a busy handle that drives `setBusyFlag`, and they reload the list only on
 * success. The form reports success through a shared bool. `_openRuleForm` waits for the sheet to
 * close and reloads only when that bool is set. Rules are addressed by their integer `pos`.
 */
#include "screens/dashboard/rootserver/kvm_firewall_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/rootserver/components/card_rows.h"
#include "ui/card_list.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/overlays.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// A preset as offered on a button: `key` goes into the button's object name and is sent to the
// server, and `label` is shown.
struct Preset {
    const char *key;
    const char *label;
};
constexpr Preset kPresets[] = {{"ssh", "SSH"}, {"webserver", "Webserver"}, {"mailserver", "Mailserver"}, {"ftp", "FTP"}};

// Non-object rules read as empty text, so callers may pass any JSON value.
QString field(const Json &rule, const char *key)
{
    return rule.is_object() ? api::textOf(rule, key) : QString();
}

QLabel *boldLabel(const QString &text, const char *name)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    l->setFont(theme::font(theme::kBodyFamily, 700, 15));
    return l;
}

// A drop-down over fixed choices that keeps a value it does not know as an
// extra entry, so an edited rule goes back unchanged unless the user picks.
class ChoiceBox : public QWidget {
public:
    // Each dropdown item is keyed by its index as text, so the selected index maps straight back
    // into `m_values`. For example, value "REJECT" against ACCEPT/DROP becomes a third entry
    // labelled "REJECT"; an empty value is labelled "Ohne Angabe".
    ChoiceBox(const QString &label, QList<QPair<QString, QString>> choices, const QString &value, const char *name)
    {
        bool known = false;
        for (const auto &c : std::as_const(choices))
            known = known || c.first == value;
        // After this append the value is always present, so the `indexOf` below finds it. With
        // duplicate choices it finds the first one.
        if (!known)
            choices.append({value, value.isEmpty() ? QStringLiteral("Ohne Angabe") : value});
        m_values.reserve(choices.size());
        QList<AppDropdown::Item> items;
        for (int i = 0; i < choices.size(); ++i) {
            m_values << choices.at(i).first;
            items.append({QString::number(i), choices.at(i).second});
        }
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        auto *l = new QLabel(label);
        l->setProperty("muted", true);
        col->addWidget(l);
        m_box = new AppDropdown(QString::number(int(m_values.indexOf(value))), items, {});
        m_box->setObjectName(QLatin1String(name));
        m_box->setAccessibleName(label);
        col->addWidget(m_box);
    }
    QString value() const
    {
        const int i = m_box->currentIndex();
        // An index outside the list reads as an empty value rather than failing.
        return i >= 0 && i < m_values.size() ? m_values.at(i) : QString();
    }
    AppDropdown *box() const { return m_box; }

private:
    QStringList m_values;
    AppDropdown *m_box;
};

class FirewallRuleForm : public QWidget {
public:
    // A missing `existing` means a new rule. `result` is shared with `_openRuleForm` and is set
    // only by `finish`, which tells the caller to reload.
    FirewallRuleForm(std::optional<Json> existing, std::shared_ptr<bool> result)
        : m_existing(std::move(existing)), m_result(std::move(result))
    {
        setObjectName(QStringLiteral("firewallRuleForm"));
        const Json rule = m_existing.value_or(Json::object());
        // A key counts as given only if it is present and not null; a null field falls back to the
        // defaults below.
        auto present = [&](const char *key) { return rule.is_object() && rule.contains(key) && !rule[key].is_null(); };
        const QString action = present("action") ? field(rule, "action") : QStringLiteral("ACCEPT");
        const QString type = present("type") ? field(rule, "type") : QStringLiteral("in");
        const QString proto = present("proto") ? field(rule, "proto") : QStringLiteral("tcp");
        // The rule's `enable` may arrive as a boolean, integer or string; `isEnabledValue` folds
        // them together, and a missing one defaults to on.
        const bool enable = present("enable") ? KvmFirewallScreen::isEnabledValue(rule["enable"]) : true;

        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(12);
        col->addWidget(boldLabel(m_existing ? QStringLiteral("Regel bearbeiten") : QStringLiteral("Neue Regel"),
                                 "firewallFormTitle"));
        m_action = new ChoiceBox(QStringLiteral("Aktion"),
                                 {{QStringLiteral("ACCEPT"), QStringLiteral("ACCEPT")},
                                  {QStringLiteral("DROP"), QStringLiteral("DROP")}},
                                 action, "firewallAction");
        col->addWidget(m_action);
        m_type = new ChoiceBox(QStringLiteral("Richtung"),
                               {{QStringLiteral("in"), QStringLiteral("Eingehend")},
                                {QStringLiteral("out"), QStringLiteral("Ausgehend")}},
                               type, "firewallType");
        col->addWidget(m_type);
        m_proto = new ChoiceBox(QStringLiteral("Protokoll"),
                                {{QStringLiteral("tcp"), QStringLiteral("TCP")},
                                 {QStringLiteral("udp"), QStringLiteral("UDP")},
                                 {QStringLiteral("icmp"), QStringLiteral("ICMP")},
                                 {QStringLiteral("sctp"), QStringLiteral("SCTP")}},
                                proto, "firewallProto");
        col->addWidget(m_proto);

        m_port = new ui::InputField(QStringLiteral("Port"));
        m_port->setObjectName(QStringLiteral("firewallPort"));
        m_port->setHint(QStringLiteral("z.B. 22 oder 8000:8100, mehrere mit Komma trennen"));
        // The stored `dport` is shown as sent, so an edited rule starts with its single port or
        // range.
        m_port->setText(field(rule, "dport"));
        col->addWidget(m_port);
        m_portError = new QLabel;
        m_portError->setObjectName(QStringLiteral("firewallPortError"));
        m_portError->setWordWrap(true);
        m_portError->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::kRed)));
        m_portError->hide();
        col->addWidget(m_portError);
        m_source = new ui::InputField(QStringLiteral("Quelle (optional)"));
        m_source->setObjectName(QStringLiteral("firewallSource"));
        m_source->setHint(QStringLiteral("z.B. 203.0.113.5 oder 203.0.113.0/24"));
        m_source->setText(field(rule, "source"));
        col->addWidget(m_source);
        m_comment = new ui::InputField(QStringLiteral("Kommentar"));
        m_comment->setObjectName(QStringLiteral("firewallComment"));
        m_comment->setText(field(rule, "comment"));
        col->addWidget(m_comment);

        auto *switchRow = new QHBoxLayout;
        auto *switchLabel = new QLabel(QStringLiteral("Aktiviert"));
        switchRow->addWidget(switchLabel, 1);
        m_enable = new ui::Switch;
        m_enable->setObjectName(QStringLiteral("firewallEnable"));
        m_enable->setAccessibleName(QStringLiteral("Aktiviert"));
        m_enable->setChecked(enable);
        switchRow->addWidget(m_enable);
        col->addLayout(switchRow);

        m_save = new ui::BusyButton(QStringLiteral("Speichern"));
        m_save->setObjectName(QStringLiteral("firewallSave"));
        col->addWidget(m_save);
        // Clicks start a new `_save` each time; `_save` itself ignores clicks while the button is
        // busy.
        connect(m_save, &QPushButton::clicked, this, [this] { _save(); });
    }

    // The sheet exists only after the form is shown. Until this is called, `finish` closes nothing
    // and the owner check in `_save` treats the form as closed.
    void setDialog(ui::Dialog dialog) { m_dialog = std::move(dialog); }

    QCoro::Task<void> _save();

private:
    // While a write runs, the sheet cannot be dismissed, so the form stays alive until its result
    // is known.
    void setSaving(bool on)
    {
        m_save->setBusy(on);
        ui::setSheetDismissible(m_dialog, !on);
    }
    // Sets the shared flag before closing, so the awaiting `_openRuleForm` sees success once the
    // sheet's close arrives.
    void finish()
    {
        *m_result = true;
        if (m_dialog)
            m_dialog->close(ui::DialogOutcome::Confirmed);
    }

    std::optional<Json> m_existing;
    std::shared_ptr<bool> m_result;
    ui::Dialog m_dialog;
    ChoiceBox *m_action;
    ChoiceBox *m_type;
    ChoiceBox *m_proto;
    ui::InputField *m_port;
    QLabel *m_portError;
    ui::InputField *m_source;
    ui::InputField *m_comment;
    ui::Switch *m_enable;
    ui::BusyButton *m_save;
};

// The first port goes into the create or update request; any further ports are each created as a
// new rule, one after another. For example, "22, 80,,443" on an edited rule updates that rule to
// 22, then creates rules for 80 and 443. A rejected first write shows the server's `dport` error
// under the port field and leaves the sheet open.
QCoro::Task<void> FirewallRuleForm::_save()
{
    // Guards against a second click while a save is running.
    if (m_save->isBusy())
        co_return;
    // The list offers no editing for a rule without a position.
    const std::optional<qint64> pos = m_existing ? KvmFirewallScreen::positionOf(*m_existing) : std::nullopt;
    if (m_existing && !pos)
        co_return;
    // `splitPorts` always returns at least one entry, so `ports.first()` below is valid even for
    // an empty field.
    const QStringList ports = KvmFirewallScreen::splitPorts(m_port->text());
    auto saving = screens::busy(this, [this](bool on) { setSaving(on); });
    // The old port error is cleared before each attempt, so a retry that fails for another reason
    // does not keep a stale message.
    m_portError->clear();
    m_portError->hide();
    m_port->setError(false);
    const QString action = m_action->value();
    const QString type = m_type->value();
    const QString proto = m_proto->value();
    const QString source = m_source->text().trimmed();
    const QString comment = m_comment->text().trimmed();
    const bool enable = m_enable->isChecked();
    const QString first = ports.first();
    // Ties the write to the sheet being open; if the user closes it meanwhile, the result comes
    // back not open and no widget is touched.
    const screens::Owner owner(this, [this] { return m_dialog && m_dialog->isOpen(); });
    auto savedTask = screens::write(
        owner, std::move(saving),
        [pos, action, type, proto, first, source, comment, enable](Tavrel &t) {
            if (pos)
                return t.updateKvmFirewallRule(t.productId, *pos, action, type, proto, first, source, comment, enable);
            return t.createKvmFirewallRule(t.productId, action, type, proto, first, source, comment, enable);
        },
        QStringLiteral("Regel konnte nicht gespeichert werden."));
    const auto saved = co_await savedTask;
    if (!saved.open)
        co_return;
    // The global client is re-checked through a QPointer, because it may be gone after the awaits.
    QPointer<Tavrel> t(::tavrel);
    if (!saved.ok()) {
        QString portError;
        // Only a `dport` entry in the client's field errors is shown. An array contributes its
        // first message; a single string is shown as is.
        if (t && t->firewallErrors && t->firewallErrors->is_object() && t->firewallErrors->contains("dport")) {
            const Json &errors = (*t->firewallErrors)["dport"];
            if (errors.is_array() && !errors.empty())
                portError = api::textOf(errors.front());
            else if (errors.is_string())
                portError = api::textOf(errors);
        }
        m_portError->setText(portError);
        m_portError->setVisible(!portError.isEmpty());
        m_port->setError(!portError.isEmpty());
        co_return;
    }
    // Each further port becomes a rule of its own; a refusal ends the form
    // with what was saved so far.
    auto more = screens::busy(this, [this](bool on) { setSaving(on); });
    if (ports.size() < 2)
        more.release();
    for (int i = 1; i < ports.size(); ++i) {
        const QString port = ports.at(i);
        bool created = false;
        if (t)
            created = co_await t->createKvmFirewallRule(t->productId, action, type, proto, port, source, comment, enable);
        // If the sheet was closed during a create, the loop stops without `finish`, so the result
        // flag stays false.
        if (!owner.isOpen())
            co_return;
        if (!created) {
            more.release();
            // The error text is read before `finish` closes the sheet and the alert names the
            // failed port. `finish` still marks success, so the list reloads with the rules saved
            // so far.
            const std::optional<QString> error = t ? t->lastError : std::nullopt;
            finish();
            ui::showAlert({.type = ui::AlertType::Error,
                           .title = QStringLiteral("Teilweise gespeichert"),
                           .text = QStringLiteral("Port ") + port
                               + QStringLiteral(" konnte nicht als eigene Regel angelegt werden: ")
                               + error.value_or(QStringLiteral("Unbekannter Fehler."))});
            co_return;
        }
    }
    more.release();
    // Every port was saved; closing with success makes the caller reload.
    finish();
}

// Outside the coroutines: loops over a reply are plain code.
QList<Json> listOf(const Json &array)
{
    QList<Json> out;
    if (array.is_array())
        for (const Json &e : array)
            out << e;
    return out;
}

} // namespace

std::optional<qint64> KvmFirewallScreen::positionOf(const Json &rule)
{
    return api::integerOf(rule, "pos");
}

// Only true, the integer 1 and the string "1" count as enabled. Anything else is off: 0, 2,
// "true", a float 1.0 or null.
bool KvmFirewallScreen::isEnabledValue(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<qint64>() == 1;
    if (value.is_string())
        return value.get<std::string>() == "1";
    return false;
}

// Any type other than "in", including a missing one, reads as outgoing. A missing protocol is left
// out, and a missing port reads "Alle Ports". For example, {"type":"out"} gives "Ausgehend · Alle
// Ports".
QString KvmFirewallScreen::summary(const Json &rule)
{
    QStringList parts;
    parts << (field(rule, "type") == QLatin1String("in") ? QStringLiteral("Eingehend") : QStringLiteral("Ausgehend"));
    const QString proto = field(rule, "proto");
    if (!proto.isEmpty())
        parts << proto.toUpper();
    const QString port = field(rule, "dport");
    parts << (port.isEmpty() ? QStringLiteral("Alle Ports") : port);
    return parts.join(QStringLiteral(" · "));
}

// For example, " 22, ,8000:8100 " gives ["22", "8000:8100"], and an empty or all-comma text gives
// [""], which is sent as an empty port.
QStringList KvmFirewallScreen::splitPorts(const QString &text)
{
    QStringList ports;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString p = piece.trimmed();
        if (!p.isEmpty())
            ports << p;
    }
    if (ports.isEmpty())
        ports << QString();
    return ports;
}

KvmFirewallScreen::KvmFirewallScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Firewall"), .maxWidth = 0, .scrolls = false, .margins = {}}, parent)
{
    setObjectName(QStringLiteral("kvmFirewallScreen"));
    // A row's key joins its `pos` and `action` text. The role function maps titles to `summary`,
    // subtitles to the comment, and the badge to the action, green only for "ACCEPT".
    m_model = new ui::RowModel<Row>(
        [](const Row &r) { return field(r.rule, "pos") + QLatin1Char('/') + field(r.rule, "action"); },
        [](const Row &r, int role) -> QVariant {
            switch (role) {
            case Qt::DisplayRole:
            case card_row::Title:
            case Qt::AccessibleTextRole: return summary(r.rule);
            case card_row::Subtitle:
            case Qt::AccessibleDescriptionRole: return field(r.rule, "comment");
            case card_row::BadgeText: return field(r.rule, "action");
            case card_row::BadgeColor:
                return field(r.rule, "action") == QLatin1String("ACCEPT") ? theme::kGreen : theme::kRed;
            case card_row::Buttons:
                // Without its position a rule cannot be addressed: no writes.
                if (!positionOf(r.rule))
                    return QStringList();
                return QStringList{QStringLiteral("edit"), QStringLiteral("delete")};
            // Carries `Row::enabled`, so the row's buttons follow the busy flag.
            case card_row::ControlsEnabled: return r.enabled;
            default: return {};
            }
        },
        this);

    // The header holds the presets, both headings and the empty-state label, and scrolls with the
    // list above the cards.
    auto *header = new QWidget;
    auto *hc = new QVBoxLayout(header);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(12);
    hc->addWidget(boldLabel(QStringLiteral("Schnellauswahl"), "firewallPresetsHeading"));
    auto *presetBox = new QWidget;
    auto *flow = new ui::FlowLayout(presetBox, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Preset &preset : kPresets) {
        auto *b = new QPushButton(QString::fromUtf8(preset.label) + QStringLiteral("-Preset"));
        b->setObjectName(QStringLiteral("firewallPreset_") + QLatin1String(preset.key));
        b->setProperty("kind", "outlined");
        b->setCursor(Qt::PointingHandCursor);
        const QString key = QLatin1String(preset.key);
        connect(b, &QPushButton::clicked, this, [this, key] { _applyPreset(key); });
        flow->addWidget(b);
        m_presets << b;
    }
    hc->addWidget(presetBox);
    hc->addWidget(boldLabel(QStringLiteral("Aktive Regeln"), "firewallRulesHeading"));
    m_empty = new QLabel(QStringLiteral("Noch keine Firewall-Regeln vorhanden."));
    m_empty->setObjectName(QStringLiteral("firewallEmpty"));
    m_empty->setProperty("muted", true);
    m_empty->hide();
    hc->addWidget(m_empty);

    m_list = card_row::newList(m_model);
    m_list->setObjectName(QStringLiteral("kvmFirewallList"));
    m_list->setHeader(header);
    m_list->setFailedMessage(QStringLiteral("Firewall-Regeln konnten nicht geladen werden."));
    m_list->setContentMargins(QMargins(16, 16, 16, 72)); // the add button covers no card
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    // Part 1 is the delete button; any other part opens the form. Clicks are ignored while busy,
    // for rows out of range, and for rules without a position. The rule is copied before the form
    // opens, since the model can change meanwhile.
    new card_row::Clicks(
        m_list,
        [this](int row, int part) {
            if (m_busy || row < 0 || row >= m_model->rowCount())
                return;
            const Json rule = m_model->at(row).rule;
            const std::optional<qint64> pos = positionOf(rule);
            if (!pos)
                return;
            if (part == 1) {
                _deleteRule(*pos);
            } else {
                _openRuleForm(rule); // the pencil, or Enter on the row
            }
        });

    // The add button floats over the list and is raised so it stays on top of it.
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Neue Regel"));
    connect(m_add, &QPushButton::clicked, this, [this] { _openRuleForm(); });
    m_add->raise();
    // The first load starts at construction; its task is not kept.
    _load();
}

void KvmFirewallScreen::showRules(const QList<Json> &rules)
{
    QList<Row> rows;
    rows.reserve(rules.size());
    // Each row's buttons are enabled according to the busy flag at this moment, so rows must be
    // rebuilt when the flag changes.
    for (const Json &r : rules)
        rows.append({r, !m_busy});
    m_model->setRows(rows);
}

void KvmFirewallScreen::setBusyFlag(bool on)
{
    m_busy = on;
    for (QPushButton *b : std::as_const(m_presets))
        b->setEnabled(!on);
    m_add->setEnabled(!on);
    // Rebuilds the rows from the stored rules so their buttons follow the new flag.
    showRules(m_rules);
}

QCoro::Task<void> KvmFirewallScreen::_load()
{
    auto loading = screens::loadList(
        this, m_list, [](Tavrel &t) { return t.getKvmFirewallRules(t.productId); },
        [this](const Json &rules) {
            m_rules = listOf(rules);
            showRules(m_rules);
            // The empty-state label shows only after a successful load with no rules.
            m_empty->setVisible(m_rules.isEmpty());
            // Raised again so the add button stays above the refreshed list.
            m_add->raise();
        });
    co_await loading;
}

// The preset is taken by value so the coroutine keeps its own copy across the await. While the
// write runs, `setBusyFlag` disables presets, the add button and the row buttons. The list reloads
// only on success.
QCoro::Task<void> KvmFirewallScreen::_applyPreset(QString preset)
{
    if (m_busy)
        co_return;
    auto appliedTask = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }),
        [preset](Tavrel &t) { return t.applyKvmFirewallPreset(t.productId, preset); },
        QStringLiteral("Preset konnte nicht angewendet werden."));
    const auto applied = co_await appliedTask;
    if (applied.ok())
        co_await _load();
}

// Same pattern as `_applyPreset`: busy during the write, guarded against overlapping writes, and
// reloading only on success.
QCoro::Task<void> KvmFirewallScreen::_deleteRule(qint64 position)
{
    if (m_busy)
        co_return;
    auto deletedTask = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }),
        [position](Tavrel &t) { return t.deleteKvmFirewallRule(t.productId, position); },
        QStringLiteral("Regel konnte nicht gelöscht werden."));
    const auto deleted = co_await deletedTask;
    if (deleted.ok())
        co_await _load();
}

// The screen is watched through a QPointer because it may be destroyed while the sheet is open.
QCoro::Task<void> KvmFirewallScreen::_openRuleForm(std::optional<Json> existing)
{
    QPointer<KvmFirewallScreen> self(this);
    auto result = std::make_shared<bool>(false);
    auto *form = new FirewallRuleForm(std::move(existing), result);
    ui::Dialog sheet = ui::showBottomSheet(form);
    if (!sheet)
        co_return;
    form->setDialog(sheet);
    co_await sheet->closed();
    // Reloads only when the form finished with success and the screen is still alive and open.
    if (self && self->isOpen() && *result)
        co_await self->_load();
}
