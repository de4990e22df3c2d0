/*
 * Shows the current game server's cron schedules as cards, each with its task lines, and lets the
 * user create, edit and delete schedules and add or delete tasks. _load stores each schedule's raw
 * JSON with its id and task ids, and rebuild derives titles, cron subtitles and task lines from
 * that JSON. Creating and editing go through SheetForm subclasses shown by openSheet in a bottom
 * sheet; the screen reloads only when the sheet reports a save. Deletions share runDelete, which
 * blocks overlapping writes with m_busy and reloads after success.
 */
#include "screens/dashboard/gameserver/gameserver_schedules_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/gameserver/components/tool_cards.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/input_field.h"
#include "ui/overlay_host.h"
#include "ui/overlays.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

using gameserver_tools::Card;
using gameserver_tools::CardAction;
using gameserver_tools::CardLine;
using gameserver_tools::CardList;
using gameserver_tools::Json;

namespace {

// Shorthand for api::attributeOf, used for every field read in this file.
const Json *_field(const Json &element, const char *key)
{
    return api::attributeOf(element, key);
}

// A missing cron field reads as "*", the same default the form uses for a new schedule.
QString cronField(const Json &schedule, const char *key)
{
    return api::fieldTextOf(_field(schedule, key), QStringLiteral("*"));
}

// This order is the order of the form's five fields, the card subtitle and the create and update
// arguments (minute, hour, day of month, month, day of week).
constexpr const char *kCronKeys[] = {"minute", "hour", "day_of_month", "month", "day_of_week"};

// A write that is not made: it failed.
QCoro::Task<bool> notWritten()
{
    co_return false;
}

// Creates the bold form title with the object name sheetHeading.
QLabel *heading(const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QStringLiteral("sheetHeading"));
    QFont f = theme::font(theme::kBodyFamily, 700, 18);
    l->setFont(f);
    return l;
}

// A form in a bottom sheet: closes it with the result true after a save, and
// keeps it open while the save runs.
class SheetForm : public QWidget {
public:
    // The flag is shared so openSheet can still read it after the form has been destroyed together
    // with its sheet.
    SheetForm() : saved(std::make_shared<bool>(false)) {}
    bool isBusy() const { return m_busy; }
    std::shared_ptr<bool> saved;
    // Filled in by openSheet once the sheet exists. It is weak so the form does not keep a closed
    // sheet alive.
    std::weak_ptr<ui::DialogHandle> sheet;

protected:
    // Keeps the form's busy flag and the button's spinner in step; openSheet reads isBusy to
    // refuse dismissing during a save.
    void setBusy(ui::BusyButton *button, bool busy)
    {
        m_busy = busy;
        button->setBusy(busy);
    }
    // Sets the flag before closing, so the caller that is waiting for the close already sees true.
    void finish()
    {
        *saved = true;
        if (auto h = sheet.lock())
            h->close(ui::DialogOutcome::Confirmed);
    }

private:
    bool m_busy = false;
};

class ScheduleForm : public SheetForm {
public:
    // With an existing schedule the form edits it: the heading, name and cron fields are filled
    // from its JSON, and an "active" switch is added. Without one it creates a schedule and every
    // cron field starts as "*".
    explicit ScheduleForm(std::optional<Json> existing) : m_existing(std::move(existing))
    {
        setObjectName(QStringLiteral("scheduleForm"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        v->addWidget(heading(m_existing ? QStringLiteral("Zeitplan bearbeiten") : QStringLiteral("Neuer Zeitplan")));
        m_name = new ui::InputField(QStringLiteral("Name"));
        m_name->setObjectName(QStringLiteral("scheduleName"));
        v->addWidget(m_name);
        auto *caption = new QLabel(QStringLiteral("Cron (* = jederzeit)"));
        caption->setFont(theme::font(theme::kBodyFamily, 400, 12));
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
        v->addWidget(caption);
        const QStringList labels{QStringLiteral("Minute"), QStringLiteral("Stunde"), QStringLiteral("Tag (Monat)"),
                                 QStringLiteral("Monat"), QStringLiteral("Wochentag")};
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (int i = 0; i < 5; ++i) {
            auto *field = new ui::InputField(labels.at(i));
            // Object names come out as cron_minute, cron_hour, cron_day_of_month, cron_month and
            // cron_day_of_week.
            field->setObjectName(QStringLiteral("cron_") + QLatin1String(kCronKeys[i]));
            field->setText(m_existing ? cronField(*m_existing, kCronKeys[i]) : QStringLiteral("*"));
            m_cron[i] = field;
            row->addWidget(field, 1);
        }
        v->addLayout(row);
        if (m_existing) {
            m_name->setText(api::fieldTextOf(_field(*m_existing, "name")));
            auto *switchRow = new QHBoxLayout;
            auto *label = new QLabel(QStringLiteral("Aktiviert"));
            switchRow->addWidget(label, 1);
            m_active = new ui::Switch;
            m_active->setObjectName(QStringLiteral("scheduleActive"));
            m_active->setAccessibleName(QStringLiteral("Aktiviert"));
            m_active->setChecked(api::isTrue(_field(*m_existing, "is_active")));
            switchRow->addWidget(m_active);
            v->addLayout(switchRow);
        }
        m_save = new ui::BusyButton(QStringLiteral("Speichern"));
        m_save->setObjectName(QStringLiteral("scheduleSave"));
        v->addWidget(m_save);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        // openSheet focuses the form, and this proxy sends that focus on to the name field.
        setFocusProxy(m_name);
    }

    QCoro::Task<void> save()
    {
        // A second click on Save while a save runs does nothing.
        if (isBusy())
            co_return;
        // The busy guard is tied to the Save button, so it spins and the sheet refuses dismissal
        // until the write finishes.
        auto saving = screens::busy(this, [this](bool on) { setBusy(m_save, on); });
        const QString name = m_name->text().trimmed();
        QString cron[5];
        for (int i = 0; i < 5; ++i)
            cron[i] = m_cron[i]->text().trimmed();
        // The call captures copies of every input, so it reads nothing from the form once the
        // write has started.
        const std::optional<Json> existing = m_existing;
        // Only edits have a switch. On create there is no switch, so active is false and the
        // create call does not use it.
        const bool active = m_active && m_active->isChecked();
        auto savedTask = screens::write(
            screens::Owner(this, {}), std::move(saving),
            [name, m = cron[0], h = cron[1], dom = cron[2], mon = cron[3], dow = cron[4], existing,
             active](Tavrel &t) {
                const QString server = t.productId.value();
                // No existing schedule means create; otherwise the schedule's positive id selects
                // the update.
                if (!existing)
                    return t.createGameServerSchedule(server, name, m, h, dom, mon, dow);
                // A schedule without an id is never written.
                const std::optional<qint64> id = api::positiveIdOf(_field(*existing, "id"));
                if (!id)
                    return notWritten();
                return t.updateGameServerSchedule(server, *id, name, m, h, dom, mon, dow, active);
            },
            QStringLiteral("Zeitplan konnte nicht gespeichert werden."));
        const auto saved = co_await savedTask;
        // Only a successful save closes the sheet. After a failure the form stays open with the
        // user's input kept.
        if (saved.ok())
            finish();
    }

private:
    std::optional<Json> m_existing;
    ui::InputField *m_name;
    ui::InputField *m_cron[5] = {};
    ui::Switch *m_active = nullptr;
    ui::BusyButton *m_save;
};

class TaskForm : public SheetForm {
public:
    explicit TaskForm(qint64 scheduleId) : m_scheduleId(scheduleId)
    {
        setObjectName(QStringLiteral("taskForm"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        v->addWidget(heading(QStringLiteral("Neue Aufgabe")));
        auto *actionLabel = new QLabel(QStringLiteral("Aktion"));
        actionLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
        v->addWidget(actionLabel);
        // Starts on "command". Each change of choice refreshes the payload hint.
        m_action = new AppDropdown(QStringLiteral("command"),
                                   {{QStringLiteral("command"), QStringLiteral("Befehl")},
                                    {QStringLiteral("power"), QStringLiteral("Power-Aktion")},
                                    {QStringLiteral("backup"), QStringLiteral("Backup erstellen")}},
                                   [this](const QString &) { updateHint(); });
        m_action->setObjectName(QStringLiteral("taskAction"));
        m_action->setAccessibleName(QStringLiteral("Aktion"));
        v->addWidget(m_action);
        m_payload = new ui::InputField(QStringLiteral("Payload"));
        m_payload->setObjectName(QStringLiteral("taskPayload"));
        v->addWidget(m_payload);
        m_delay = new ui::InputField(QStringLiteral("Verzögerung (Sekunden)"));
        m_delay->setObjectName(QStringLiteral("taskDelay"));
        m_delay->setHint(QStringLiteral("0-900"));
        m_delay->setInputMethodHints(Qt::ImhDigitsOnly);
        m_delay->setText(QStringLiteral("0"));
        v->addWidget(m_delay);
        m_save = new ui::BusyButton(QStringLiteral("Speichern"));
        m_save->setObjectName(QStringLiteral("taskSave"));
        v->addWidget(m_save);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        updateHint();
        setFocusProxy(m_action);
    }

    QString action() const
    {
        const QString value = m_action->value();
        // An empty selection counts as "command", the dropdown's initial value.
        return value.isEmpty() ? QStringLiteral("command") : value;
    }

    void updateHint()
    {
        const QString a = action();
        // Only the hint changes with the action; the payload is sent as typed for every action.
        m_payload->setHint(a == QLatin1String("power")    ? QStringLiteral("start / stop / restart / kill")
                           : a == QLatin1String("backup") ? QStringLiteral("(bei Backup leer lassen)")
                                                          : QStringLiteral("z.B. say Neustart in 5 Minuten"));
    }

    QCoro::Task<void> save()
    {
        if (isBusy())
            co_return;
        auto saving = screens::busy(this, [this](bool on) { setBusy(m_save, on); });
        bool isNumber = false;
        // A delay that is not a number, such as "abc", is sent as 0. A number is sent as typed, so
        // "30" sends 30; the 0-900 hint is not enforced here.
        qint64 offset = m_delay->text().trimmed().toLongLong(&isNumber);
        if (!isNumber)
            offset = 0;
        auto savedTask = screens::write(
            screens::Owner(this, {}), std::move(saving),
            [schedule = m_scheduleId, action = action(), payload = m_payload->text().trimmed(), offset](Tavrel &t) {
                return t.createGameServerScheduleTask(t.productId.value(), schedule, action, payload, offset);
            },
            QStringLiteral("Aufgabe konnte nicht gespeichert werden."));
        const auto saved = co_await savedTask;
        if (saved.ok())
            finish();
    }

private:
    qint64 m_scheduleId;
    AppDropdown *m_action;
    ui::InputField *m_payload;
    ui::InputField *m_delay;
    ui::BusyButton *m_save;
};

// Shows the form in a bottom sheet; true when it saved. A tap beside the
// sheet or Escape closes it, except while its save runs.
QCoro::Task<bool> openSheet(SheetForm *form)
{
    // A copy of the flag, read at the end after the sheet, and maybe the form, are gone.
    const std::shared_ptr<bool> saved = form->saved;
    QPointer<SheetForm> guard(form);
    // Shows the form in a bottom sheet; a null handle means no sheet opened, which counts as not
    // saved.
    const ui::Dialog sheet = ui::showBottomSheet(form, false);
    if (!sheet)
        co_return false;
    if (guard)
        guard->sheet = sheet;
    // Outside taps and Escape are wired only when the sheet's widget is a ModalLayer.
    if (auto *layer = qobject_cast<ui::detail::ModalLayer *>(sheet->widget())) {
        ui::DialogHandle *h = sheet.get();
        // Dismissal is refused while the form is busy. A form that is already gone does not block
        // it.
        auto dismiss = [h, guard] {
            if (!guard || !guard->isBusy())
                h->close(ui::DialogOutcome::Dismissed);
        };
        // The handle is the connection context, so these connections end when the handle is
        // destroyed.
        QObject::connect(layer, &ui::detail::ModalLayer::tappedOutside, h, dismiss);
        QObject::connect(layer, &ui::detail::ModalLayer::escapePressed, h, dismiss);
    }
    if (guard)
        guard->setFocus(Qt::PopupFocusReason);
    // Both a save and a dismissal end this wait; the shared flag tells them apart.
    co_await sheet->closed();
    co_return *saved;
}

} // namespace

GameServerSchedulesScreen::GameServerSchedulesScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Zeitpläne"), .maxWidth = 0, .scrolls = false, .margins = {0, 0, 0, 0}},
               parent)
{
    setObjectName(QStringLiteral("gameServerSchedulesScreen"));
    m_list = new CardList;
    m_list->setObjectName(QStringLiteral("schedulesList"));
    m_list->setEmptyMessage(QStringLiteral("Noch keine Zeitpläne vorhanden"));
    m_list->setFailedMessage(QStringLiteral("Zeitpläne konnten nicht geladen werden."));
    m_list->setContentMargins(QMargins(16, 16, 16, 88));
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Zeitplan hinzufügen"));
    m_add->setObjectName(QStringLiteral("schedulesAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { _openScheduleForm(); });
    connect(m_list, &CardList::refreshRequested, this, [this] { _load(); });
    connect(m_list, &CardList::actionTriggered, this, [this](const QString &key, const QString &action, int line) {
        for (const Schedule &s : std::as_const(m_schedules)) {
            if (!s.id || QString::number(*s.id) != key)
                continue;
            if (action == QLatin1String("edit"))
                _openScheduleForm(s.raw);
            else if (action == QLatin1String("delete"))
                _deleteSchedule(*s.id);
            else if (action == QLatin1String("addTask"))
                _openTaskForm(*s.id);
            else if (action == QLatin1String("deleteTask") && line >= 0 && line < s.taskIds.size()
                     && s.taskIds.at(line))
                _deleteTask(*s.id, *s.taskIds.at(line));
            return;
        }
    });
    _load();
}

// Returns a copy. It prefers a top-level "tasks" array, then relationships.tasks.data, and
// otherwise returns an empty array, so callers can always iterate.
Json GameServerSchedulesScreen::_tasksOf(const Json &schedule)
{
    if (const Json *tasks = _field(schedule, "tasks"); tasks && tasks->is_array())
        return *tasks;
    if (const Json *relationships = _field(schedule, "relationships"); relationships && relationships->is_object()) {
        const auto tasks = relationships->find("tasks");
        if (tasks != relationships->end() && tasks->is_object()) {
            const auto data = tasks->find("data");
            if (data != tasks->end() && data->is_array())
                return *data;
        }
    }
    return Json::array();
}

// Example: action "command", payload "say hi" and time_offset 30 give "command: say hi (+30s)". An
// empty payload drops the ": " part, and a missing offset shows "+0s".
QString GameServerSchedulesScreen::taskLine(const Json &task)
{
    QString line = api::fieldTextOf(_field(task, "action"));
    const QString payload = api::fieldTextOf(_field(task, "payload"));
    if (!payload.isEmpty())
        line += QStringLiteral(": ") + payload;
    line += QStringLiteral(" (+") + api::fieldTextOf(_field(task, "time_offset"), QStringLiteral("0"))
            + QStringLiteral("s)");
    return line;
}

// Rebuilding reapplies the busy flag to every card, task and footer action.
void GameServerSchedulesScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    rebuild();
}

void GameServerSchedulesScreen::rebuild()
{
    QList<Card> cards;
    cards.reserve(m_schedules.size());
    for (int i = 0; i < m_schedules.size(); ++i) {
        const Schedule &s = m_schedules.at(i);
        const bool active = api::isTrue(_field(s.raw, "is_active"));
        Card c;
        // Keys follow the network screen's scheme: the numeric id, or "#index" when there is no
        // id.
        c.key = s.id ? QString::number(*s.id) : QStringLiteral("#%1").arg(i);
        c.icon = QStringLiteral("schedule");
        // Active schedules use the accent color, and inactive ones a dim white.
        c.iconColor = active ? theme::kAccent : theme::white(0.24);
        c.title = api::fieldTextOf(_field(s.raw, "name"));
        QStringList cron;
        for (const char *key : kCronKeys)
            cron << cronField(s.raw, key);
        // Example: minute 0, hour 4 and the rest missing give "0 4 * * *".
        c.subtitle = cron.join(QLatin1Char(' '));
        c.monoSubtitle = true;
        // Every call needs the schedule's integer id: without one the card
        // only shows.
        if (s.id)
            c.actions << CardAction{QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Bearbeiten"),
                                    !m_busy}
                      << CardAction{QStringLiteral("delete"), QStringLiteral("delete_outline"),
                                    QStringLiteral("Löschen"), !m_busy};
        // Task lines come from the same _tasksOf list that _load used for taskIds, so line k and
        // taskIds[k] refer to the same task.
        const Json tasks = _tasksOf(s.raw);
        for (int k = 0; k < int(tasks.size()); ++k) {
            CardLine line{taskLine(tasks.at(k)), {}};
            // value(k) yields an empty optional for an index past the end, so such a line gets no
            // delete action.
            if (s.id && s.taskIds.value(k))
                line.actions << CardAction{QStringLiteral("deleteTask"), QStringLiteral("close"),
                                           QStringLiteral("Aufgabe löschen"), !m_busy, 16};
            c.lines << line;
        }
        // The add-task footer needs the schedule id just like the other actions.
        if (s.id)
            c.footer = CardAction{QStringLiteral("addTask"), QStringLiteral("add"),
                                  QStringLiteral("Aufgabe hinzufügen"), !m_busy, 16};
        cards << c;
    }
    m_list->cards()->setRows(cards);
}

QCoro::Task<void> GameServerSchedulesScreen::_load()
{
    auto loading = screens::loadList(
        this, m_list, [](Tavrel &t) { return t.getGameServerSchedules(t.productId.value()); },
        [this](const Json &reply) {
            m_schedules.clear();
            if (reply.is_array()) {
                for (const auto &element : reply) {
                    Schedule s;
                    s.id = api::positiveIdOf(_field(element, "id"));
                    s.raw = element;
                    for (const auto &task : _tasksOf(element))
                        s.taskIds << api::positiveIdOf(_field(task, "id"));
                    m_schedules << s;
                }
            }
            rebuild();
        });
    co_await loading;
}

QCoro::Task<void> GameServerSchedulesScreen::_openScheduleForm(std::optional<Json> existing)
{
    // The sheet can outlive the screen, so the reload runs only if the screen still exists and the
    // form saved.
    QPointer<GameServerSchedulesScreen> self(this);
    const bool saved = co_await openSheet(new ScheduleForm(std::move(existing)));
    if (self && saved)
        co_await _load();
}

QCoro::Task<void> GameServerSchedulesScreen::_openTaskForm(qint64 scheduleId)
{
    QPointer<GameServerSchedulesScreen> self(this);
    const bool saved = co_await openSheet(new TaskForm(scheduleId));
    if (self && saved)
        co_await _load();
}

QCoro::Task<void> GameServerSchedulesScreen::runDelete(std::optional<qint64> scheduleId, std::optional<qint64> taskId)
{
    // Refused while another write runs or when no schedule id is given.
    if (m_busy || !scheduleId)
        co_return;
    const qint64 schedule = *scheduleId;
    auto deletedTask = screens::write(
        this, busy([this](bool on) { setBusy(on); }),
        [schedule, taskId](Tavrel &t) {
            if (taskId)
                return t.deleteGameServerScheduleTask(t.productId.value(), schedule, *taskId);
            return t.deleteGameServerSchedule(t.productId.value(), schedule);
        },
        taskId ? QStringLiteral("Aufgabe konnte nicht gelöscht werden.")
               : QStringLiteral("Zeitplan konnte nicht gelöscht werden."));
    const auto deleted = co_await deletedTask;
    // Only a successful deletion reloads; otherwise the cards stay unchanged.
    if (deleted.ok())
        co_await _load();
}

QCoro::Task<void> GameServerSchedulesScreen::_deleteSchedule(qint64 scheduleId)
{
    return runDelete(scheduleId, std::nullopt);
}

QCoro::Task<void> GameServerSchedulesScreen::_deleteTask(qint64 scheduleId, qint64 taskId)
{
    return runDelete(scheduleId, taskId);
}
