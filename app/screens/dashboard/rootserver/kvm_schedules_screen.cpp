/*
 * Lists the server's scheduled actions as cards, lets the user switch each one on or off or delete
 * it, and creates new ones in a bottom-sheet form. The screen loads the list through
 * screens::loadList, keeps the raw JSON in m_schedules, and rebuilds the row model from it after
 * every load and every change of the busy flag, so each row's controls follow m_busy. Switching
 * and deleting go through screens::write with setBusyFlag as the busy callback, and both reload
 * the list after a success. The form reports success through a shared bool that it sets before
 * closing its sheet. The screen awaits the sheet's close and reloads only when that bool is true
 * and the screen is still open.
 */
#include "screens/dashboard/rootserver/kvm_schedules_screen.h"

#include "api/reply.h"
#include "clock.h"
#include "constants.h"
#include "main.h"
#include "screens/dashboard/rootserver/components/card_rows.h"
#include "ui/card_list.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/overlays.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// Pairs the key sent to the server with the German label that is shown. kActions is the one table
// behind both the form's dropdown and actionLabel, so a new action needs only a new entry there.
struct Choice {
    const char *key;
    const char *label;
};
constexpr Choice kActions[] = {{"start", "Starten"},
                               {"stop", "Stoppen"},
                               {"shutdown", "Herunterfahren"},
                               {"restart", "Neustarten"},
                               {"backup", "Backup erstellen"}};
// A weekday chip's day number is its index plus one, so Mo is 1 and So is 7. These numbers fill
// m_days and are sent as the days list.
constexpr const char *kWeekdays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// The schedule's integer id; none when it has no usable one.
std::optional<qint64> idOf(const Json &schedule)
{
    return api::integerOf(schedule, "id");
}

// The form's state lives in m_action, m_type, m_scheduledAt, m_timeOfDay and m_days. The widgets
// only write into these through their callbacks, and refresh repaints every widget from them,
// which is why each handler ends with refresh. m_result is shared with the screen that opened the
// sheet, so the outcome stays readable after the form is gone.
class ScheduleForm : public QWidget {
public:
    explicit ScheduleForm(std::shared_ptr<bool> result) : m_result(std::move(result))
    {
        setObjectName(QStringLiteral("scheduleForm"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(12);
        auto *title = new QLabel(QStringLiteral("Neue Aufgabe"));
        title->setFont(theme::font(theme::kBodyFamily, 700, 17));
        col->addWidget(title);

        QList<AppDropdown::Item> actions;
        for (const Choice &c : kActions)
            actions.append({QLatin1String(c.key), QString::fromUtf8(c.label)});
        col->addWidget(muted(QStringLiteral("Aktion")));
        // The dropdown starts on m_action's initial key and its callback stores the key, not the
        // label, so the value that gets sent is always one of kActions' keys.
        m_actionBox = new AppDropdown(m_action, actions, [this](const QString &v) {
            m_action = v;
            refresh();
        });
        m_actionBox->setObjectName(QStringLiteral("scheduleAction"));
        m_actionBox->setAccessibleName(QStringLiteral("Aktion"));
        col->addWidget(m_actionBox);
        m_backupNote = muted(QStringLiteral("Wird übersprungen, wenn alle Backup-Plätze belegt sind."));
        m_backupNote->setObjectName(QStringLiteral("scheduleBackupNote"));
        m_backupNote->setWordWrap(true);
        col->addWidget(m_backupNote);

        col->addWidget(muted(QStringLiteral("Typ")));
        m_typeBox = new AppDropdown(m_type,
                                    {{QStringLiteral("one_time"), QStringLiteral("Einmalig")},
                                     {QStringLiteral("recurring"), QStringLiteral("Wiederkehrend")}},
                                    [this](const QString &v) {
                                        m_type = v;
                                        refresh();
                                    });
        m_typeBox->setObjectName(QStringLiteral("scheduleType"));
        m_typeBox->setAccessibleName(QStringLiteral("Typ"));
        col->addWidget(m_typeBox);

        // This button has no text here; refresh sets it from m_scheduledAt, as it does for
        // m_timeButton.
        m_atButton = outlined("scheduleAt");
        connect(m_atButton, &QPushButton::clicked, this, [this] { _pickScheduledAt(); });
        col->addWidget(m_atButton);

        m_recurring = new QWidget;
        auto *rc = new QVBoxLayout(m_recurring);
        rc->setContentsMargins(0, 0, 0, 0);
        rc->setSpacing(8);
        rc->addWidget(muted(QStringLiteral("Wochentage")));
        QStringList labels;
        for (const char *d : kWeekdays)
            labels << QLatin1String(d);
        auto *chips = new QWidget;
        auto *chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(6);
        for (int i = 0; i < 7; ++i) {
            auto *chip = new ui::ChoiceChip(labels.at(i));
            chip->setObjectName(QStringLiteral("scheduleDay%1").arg(i + 1));
            chip->setCheckable(true);
            const int day = i + 1;
            // A click flips the day's membership in the set, and refresh then sets the chip's
            // checked state from the set. This overrides the checkable button's own toggling, so
            // the chip and m_days cannot drift apart, and QSet rules out duplicate days.
            connect(chip, &QPushButton::clicked, this, [this, day] {
                if (m_days.contains(day))
                    m_days.remove(day);
                else
                    m_days.insert(day);
                refresh();
            });
            chipRow->addWidget(chip);
            m_chips << chip;
        }
        chipRow->addStretch();
        rc->addWidget(chips);
        m_timeButton = outlined("scheduleTime");
        connect(m_timeButton, &QPushButton::clicked, this, [this] { _pickTimeOfDay(); });
        rc->addWidget(m_timeButton);
        col->addWidget(m_recurring);

        m_save = new ui::BusyButton(QStringLiteral("Speichern"));
        m_save->setObjectName(QStringLiteral("scheduleSave"));
        connect(m_save, &QPushButton::clicked, this, [this] { _save(); });
        col->addWidget(m_save);
        // One refresh for the defaults: "one_time" shows the date button and hides the weekday
        // part, and "start" hides the backup note.
        refresh();
    }

    // The dialog is handed in only after showBottomSheet has returned, so m_dialog is empty until
    // then. closed() counts an empty dialog as closed, and _save needs the dialog to close it.
    void setDialog(ui::Dialog dialog) { m_dialog = std::move(dialog); }

    QCoro::Task<void> _pickScheduledAt();
    QCoro::Task<void> _pickTimeOfDay();
    QCoro::Task<void> _save();
    void _showFormError(const QString &text)
    {
        ui::showAlert({.type = ui::AlertType::Error, .title = QStringLiteral("Fehler"), .text = text});
    }

private:
    static QLabel *muted(const QString &text)
    {
        auto *l = new QLabel(text);
        l->setProperty("muted", true);
        return l;
    }
    static QPushButton *outlined(const char *name)
    {
        auto *b = new QPushButton;
        b->setObjectName(QLatin1String(name));
        b->setProperty("kind", "outlined");
        b->setCursor(Qt::PointingHandCursor);
        return b;
    }
    // Static: after an await this object may be gone, so no member call
    // may come before the check.
    static bool closed(const QPointer<ScheduleForm> &self)
    {
        return !self || !self->m_dialog || !self->m_dialog->isOpen();
    }
    // Shows the state: which part of the form, the chosen values.
    void refresh()
    {
        // Any type other than "one_time" shows the recurring part, so the type dropdown alone
        // decides which inputs are visible.
        const bool oneTime = m_type == QLatin1String("one_time");
        m_backupNote->setVisible(m_action == QLatin1String("backup"));
        m_atButton->setVisible(oneTime);
        m_recurring->setVisible(!oneTime);
        m_atButton->setText(m_scheduledAt ? KvmSchedulesScreen::_formatScheduledAt(*m_scheduledAt)
                                          : QStringLiteral("Datum && Uhrzeit wählen")); // "&&": no mnemonic
        m_timeButton->setText(m_timeOfDay ? KvmSchedulesScreen::_formatTimeOfDay(*m_timeOfDay)
                                          : QStringLiteral("Uhrzeit wählen"));
        // Chip i shows day i + 1, the same numbering that the click handlers use.
        for (int i = 0; i < m_chips.size(); ++i)
            m_chips.at(i)->setChecked(m_days.contains(i + 1));
    }

    std::shared_ptr<bool> m_result;
    ui::Dialog m_dialog;
    QString m_action = QStringLiteral("start");
    QString m_type = QStringLiteral("one_time");
    std::optional<QDateTime> m_scheduledAt;
    std::optional<QTime> m_timeOfDay;
    QSet<int> m_days;
    AppDropdown *m_actionBox;
    AppDropdown *m_typeBox;
    QLabel *m_backupNote;
    QPushButton *m_atButton;
    QWidget *m_recurring;
    QList<ui::ChoiceChip *> m_chips;
    QPushButton *m_timeButton;
    ui::BusyButton *m_save;
};

// The date and the time are picked in two awaited steps. The proposal is the earlier choice, or
// else now plus 300 seconds. For example, at 14:58 with nothing chosen yet, the date picker opens
// on today and the time picker opens at 15:03. Dates can be chosen from today up to the date
// 31536000 seconds ahead.
QCoro::Task<void> ScheduleForm::_pickScheduledAt()
{
    QPointer<ScheduleForm> self(this);
    const QDateTime now = timing::now().toLocalTime();
    const QDateTime proposal = m_scheduledAt.value_or(now.addSecs(300));
    const std::optional<QDate> day = co_await ui::pickDate(
        {.initial = proposal.date(), .first = now.date(), .last = now.addSecs(31536000).date()});
    // Cancelling either picker gives no value and keeps the previous choice. The closed check
    // comes before any member access because the form can be destroyed while a picker is open.
    if (!day || closed(self))
        co_return;
    // Seconds are dropped so the time picker starts on a whole minute.
    const QTime initial(proposal.time().hour(), proposal.time().minute());
    const std::optional<QTime> time = co_await ui::pickTime(initial);
    if (!time || closed(self))
        co_return;
    // The value is stored as local time with zero seconds, the same form _formatScheduledAt
    // prints, so the text that is sent matches the button text.
    m_scheduledAt = QDateTime(*day, QTime(time->hour(), time->minute()), Qt::LocalTime);
    refresh();
}

QCoro::Task<void> ScheduleForm::_pickTimeOfDay()
{
    QPointer<ScheduleForm> self(this);
    const QTime now = timing::now().toLocalTime().time();
    // The picker opens on the earlier time of day, or else on the current minute.
    const std::optional<QTime> time = co_await ui::pickTime(m_timeOfDay.value_or(QTime(now.hour(), now.minute())));
    if (!time || closed(self))
        co_return;
    m_timeOfDay = QTime(time->hour(), time->minute());
    refresh();
}

// The isBusy check stops a second request while a save is still pending, for example after a
// double click.
QCoro::Task<void> ScheduleForm::_save()
{
    if (m_save->isBusy())
        co_return;
    const bool oneTime = m_type == QLatin1String("one_time");
    // A one-time task needs a date and time. A recurring one needs at least one weekday and a time
    // of day. Each error is shown as an alert and the form stays open.
    if (oneTime && !m_scheduledAt) {
        _showFormError(QStringLiteral("Bitte Datum und Uhrzeit wählen."));
        co_return;
    }
    if (!oneTime && (m_days.isEmpty() || !m_timeOfDay)) {
        _showFormError(QStringLiteral("Bitte Wochentage und Uhrzeit wählen."));
        co_return;
    }
    // The values are copied into locals and captured by value, so the request lambda reads none of
    // the form's members.
    const QString action = m_action;
    const QString type = m_type;
    const QString at = oneTime ? KvmSchedulesScreen::_formatScheduledAt(*m_scheduledAt) : QString();
    const QString timeOfDay = oneTime ? QString() : KvmSchedulesScreen::_formatTimeOfDay(*m_timeOfDay);
    // QSet has no order, so the days are sorted before sending: {5, 1, 3} becomes [1, 3, 5].
    QList<int> days(m_days.cbegin(), m_days.cend());
    std::sort(days.begin(), days.end());
    // Errors are shown only while the dialog is still open. While the request runs, the busy
    // callback both spins the save button and makes the sheet impossible to dismiss.
    auto savedTask = screens::write(
        screens::Owner(this, [this] { return m_dialog && m_dialog->isOpen(); },
                       [this](const QString &text) { _showFormError(text); }),
        screens::busy(this,
                      [this](bool on) {
                          m_save->setBusy(on);
                          ui::setSheetDismissible(m_dialog, !on);
                      }),
        [oneTime, action, type, at, timeOfDay, days](Tavrel &t) {
            // A one-time task sends its timestamp and no days. A recurring one sends no timestamp
            // but a time of day and the sorted days.
            if (oneTime)
                return t.createKvmSchedule(t.productId, action, type, at);
            return t.createKvmSchedule(t.productId, action, type, std::nullopt, timeOfDay, days);
        },
        QStringLiteral("Aufgabe konnte nicht gespeichert werden."));
    const auto saved = co_await savedTask;
    if (!saved.ok())
        co_return;
    *m_result = true;
    // The result flag is set before the close because closing ends the screen's wait on the sheet,
    // and the screen then reads the flag to decide whether to reload.
    m_dialog->close(ui::DialogOutcome::Confirmed);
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

// A key that is not in kActions is shown as it is, so an unknown action still gets a title.
QString KvmSchedulesScreen::actionLabel(const QString &key)
{
    for (const Choice &c : kActions)
        if (key == QLatin1String(c.key))
            return QString::fromUtf8(c.label);
    return key;
}

// The value is converted to local time and formatted as year-month-day hour:minute. Month, day,
// hour and minute are padded to two digits, the year is not, and seconds are dropped. The same
// text labels the button and is sent to the server.
QString KvmSchedulesScreen::_formatScheduledAt(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// Hours and minutes are zero-padded and seconds dropped: 9:05:30 becomes "09:05".
QString KvmSchedulesScreen::_formatTimeOfDay(const QTime &time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Only a real JSON boolean true counts as active. A missing key, null, the string "true" or the
// number 1 all count as inactive.
bool KvmSchedulesScreen::isActive(const Json &schedule)
{
    return schedule.is_object() && schedule.contains("is_active") && schedule["is_active"].is_boolean()
        && schedule["is_active"].get<bool>();
}

KvmSchedulesScreen::KvmSchedulesScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Geplante Aufgaben"), .maxWidth = 0, .scrolls = false, .margins = {}}, parent)
{
    setObjectName(QStringLiteral("kvmSchedulesScreen"));
    // The first function keys each row by its id text. The second one answers the card roles from
    // the schedule JSON.
    m_model = new ui::RowModel<Row>(
        [](const Row &r) { return api::textOf(r.schedule, "id"); },
        [](const Row &r, int role) -> QVariant {
            const Json &s = r.schedule;
            switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
            case card_row::Title: return actionLabel(api::textOf(s, "action"));
            case card_row::Subtitle:
            case Qt::AccessibleDescriptionRole: return api::textOf(s, "description");
            // No footnote when the schedule has no last run, or when that value is empty.
            case card_row::Footnote: {
                const std::optional<QString> last = api::optionalTextOf(s, "last_run_at");
                if (!last || last->isEmpty())
                    return QString();
                return QStringLiteral("Zuletzt ausgeführt: ") + formatGermanDate(*last);
            }
            case card_row::BadgeIcon: return QStringLiteral("schedule");
            // The badge shows the accent colour for an active schedule and a dim white otherwise.
            case card_row::BadgeColor: return isActive(s) ? theme::kAccent : theme::white(0.24);
            // Without its id a schedule cannot be addressed: no writes.
            case card_row::Buttons: return idOf(s) ? QStringList{QStringLiteral("delete")} : QStringList();
            // Without an id the switch gets no state at all, in line with the empty Buttons list.
            case card_row::SwitchState: return idOf(s) ? QVariant(isActive(s)) : QVariant();
            // Row.enabled comes from showSchedules as !m_busy, so every card's controls are greyed
            // out while a write runs.
            case card_row::ControlsEnabled: return r.enabled;
            default: return {};
            }
        },
        this);
    m_list = card_row::newList(m_model);
    m_list->setObjectName(QStringLiteral("kvmScheduleList"));
    m_list->setEmptyMessage(QStringLiteral("Noch keine Aufgaben geplant."));
    m_list->setFailedMessage(QStringLiteral("Geplante Aufgaben konnten nicht geladen werden."));
    m_list->setEmptyTop(120);
    m_list->setContentMargins(QMargins(16, 16, 16, 72));
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    // The click handler ignores clicks while busy and clicks on rows outside the model's current
    // range, since a reload can change the row count.
    new card_row::Clicks(
        m_list,
        [this](int row, int part) {
            if (m_busy || row < 0 || row >= m_model->rowCount())
                return;
            // The schedule is copied, so it stays valid even if a reload replaces the model's rows
            // later.
            const Json s = m_model->at(row).schedule;
            const std::optional<qint64> id = idOf(s);
            if (!id)
                return;
            // Only the switch switches; the card itself opens nothing.
            if (part == 0)
                _deleteSchedule(*id);
            else if (part == card_row::kSwitch)
                _toggleSchedule(*id, !isActive(s));
        });
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Neue Aufgabe"));
    connect(m_add, &QPushButton::clicked, this, [this] { _openScheduleForm(); });
    // Raised so the floating button stays above the list. _load raises it again after each
    // successful load.
    m_add->raise();
    _load();
}

// Every row is rebuilt from m_schedules with the current busy flag. That is why a change of the
// flag alone repaints the controls.
void KvmSchedulesScreen::showSchedules()
{
    QList<Row> rows;
    rows.reserve(m_schedules.size());
    for (const Json &s : std::as_const(m_schedules))
        rows.append({s, !m_busy});
    m_model->setRows(rows);
}

// Besides the rows, the add button is disabled too, so no form can open while a write runs.
void KvmSchedulesScreen::setBusyFlag(bool on)
{
    m_busy = on;
    m_add->setEnabled(!on);
    showSchedules();
}

// screens::loadList drives the list's loading, empty and failed states. On success m_schedules is
// replaced completely, not merged.
QCoro::Task<void> KvmSchedulesScreen::_load()
{
    auto loading = screens::loadList(
        this, m_list, [](Tavrel &t) { return t.getKvmSchedules(t.productId); },
        [this](const Json &list) {
            m_schedules = listOf(list);
            showSchedules();
            m_add->raise();
        });
    co_await loading;
}

// Returns at once while another write runs. After a success the whole list is loaded again, so the
// switch shows what the server reports.
QCoro::Task<void> KvmSchedulesScreen::_toggleSchedule(qint64 id, bool active)
{
    if (m_busy)
        co_return;
    // The switch is painted from the schedule as loaded: a refusal leaves
    // it in its old position.
    auto toggledTask = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }),
        [id, active](Tavrel &t) { return t.toggleKvmSchedule(t.productId, id, active); },
        QStringLiteral("Aufgabe konnte nicht geändert werden."));
    const auto toggled = co_await toggledTask;
    if (toggled.ok())
        co_await _load();
}

QCoro::Task<void> KvmSchedulesScreen::_deleteSchedule(qint64 id)
{
    // Same rule as toggling: nothing while busy, and a fresh load after a success.
    if (m_busy)
        co_return;
    auto deletedTask = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }),
        [id](Tavrel &t) { return t.deleteKvmSchedule(t.productId, id); },
        QStringLiteral("Aufgabe konnte nicht gelöscht werden."));
    const auto deleted = co_await deletedTask;
    if (deleted.ok())
        co_await _load();
}

// self is taken before the first await because the screen can close while the sheet is open. Each
// form gets a fresh result flag set to false, so cancelling or dismissing the sheet causes no
// reload.
QCoro::Task<void> KvmSchedulesScreen::_openScheduleForm()
{
    QPointer<KvmSchedulesScreen> self(this);
    if (m_busy)
        co_return;
    auto result = std::make_shared<bool>(false);
    auto *form = new ScheduleForm(result);
    ui::Dialog sheet = ui::showBottomSheet(form);
    // If no sheet could be shown, nothing was opened and nothing is awaited.
    if (!sheet)
        co_return;
    form->setDialog(sheet);
    co_await sheet->closed();
    // Reloads only if the screen still exists, is still open, and the form reported a save.
    if (self && self->isOpen() && *result)
        co_await self->_load();
}
