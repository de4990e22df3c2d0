#pragma once
// Scheduled power actions and backups of the server: list, switch, delete,
// and the form for a new one in a bottom sheet.

#include "ui/page.h"
#include "ui/row_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QTime>

#include <nlohmann/json.hpp>

namespace ui {
class FloatingAddButton;
class ListView;
} // namespace ui

class KvmSchedulesScreen : public ui::Page {
    Q_OBJECT
public:
    explicit KvmSchedulesScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _toggleSchedule(qint64 id, bool active);
    QCoro::Task<void> _deleteSchedule(qint64 id);
    QCoro::Task<void> _openScheduleForm();

    struct Row {
        nlohmann::ordered_json schedule;
        bool enabled = true; // switch and delete button
        bool operator==(const Row &) const = default;
    };

    static QString actionLabel(const QString &key);
    static QString _formatScheduledAt(const QDateTime &at);
    static QString _formatTimeOfDay(const QTime &time);
    static bool isActive(const nlohmann::ordered_json &schedule);

    ui::ListView *list() const { return m_list; }
    ui::RowModel<Row> *model() const { return m_model; }
    ui::FloatingAddButton *addButton() const { return m_add; }
    bool isBusy() const { return m_busy; }

private:
    void setBusyFlag(bool on);
    void showSchedules();

    bool m_busy = false;
    QList<nlohmann::ordered_json> m_schedules;
    ui::ListView *m_list;
    ui::RowModel<Row> *m_model;
    ui::FloatingAddButton *m_add;
};
