/*
 * Declares the schedules screen: its load, form and delete entry points, the busy flag that blocks
 * overlapping deletes, and the parsed schedules that rebuild turns into cards.
 */
#pragma once
// The cron schedules of the current game server and their tasks.

#include "ui/page.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

namespace ui {
class CardList;
}
namespace ui {
class FloatingAddButton;
}

class GameServerSchedulesScreen : public ui::Page {
    Q_OBJECT
public:
    explicit GameServerSchedulesScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _openScheduleForm(std::optional<nlohmann::ordered_json> existing = std::nullopt);
    QCoro::Task<void> _openTaskForm(qint64 scheduleId);
    QCoro::Task<void> _deleteSchedule(qint64 scheduleId);
    QCoro::Task<void> _deleteTask(qint64 scheduleId, qint64 taskId);

    ui::CardList *list() const { return m_list; }
    ui::FloatingAddButton *addButton() const { return m_add; }

    // A schedule's tasks, from "tasks" or relationships.tasks.data.
    static nlohmann::ordered_json _tasksOf(const nlohmann::ordered_json &schedule);
    // "action: payload (+Ns)".
    static QString taskLine(const nlohmann::ordered_json &task);

private:
    struct Schedule {
        // Empty when the reply has no positive id; such a schedule is shown without any actions.
        std::optional<qint64> id;
        // The schedule's full JSON, kept for the edit form and for deriving the card text.
        nlohmann::ordered_json raw;
        // One entry per task, in _tasksOf order, so a card line index selects its task id. An
        // entry is empty when that task has no positive id.
        QList<std::optional<qint64>> taskIds;
    };
    void rebuild();
    void setBusy(bool busy);
    QCoro::Task<void> runDelete(std::optional<qint64> scheduleId, std::optional<qint64> taskId);

    QList<Schedule> m_schedules;
    // Set while a deletion runs; runDelete checks it and the card actions take it on.
    bool m_busy = false;
    ui::CardList *m_list;
    ui::FloatingAddButton *m_add;
};
