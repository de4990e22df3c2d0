/*
 * The _load, _createBackup, _restoreBackup and _deleteBackup coroutines drive the list. setBusy
 * and m_busy keep a second write from starting while one runs, and list() and addButton() expose
 * the two widgets.
 */
#pragma once
// The backups of the current game server: create, restore, delete.

#include "ui/page.h"
#include "widget/backup_list.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

namespace ui {
class FloatingAddButton;
}

class GameServerBackupsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit GameServerBackupsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _createBackup();
    QCoro::Task<void> _restoreBackup(QString backupId);
    QCoro::Task<void> _deleteBackup(QString backupId);

    static QString _formatSize(const nlohmann::ordered_json *bytes);

    BackupList *list() const { return m_list; }
    ui::FloatingAddButton *addButton() const { return m_add; }

private:
    void setBusy(bool busy);

    bool m_busy = false;
    BackupList *m_list;
    ui::FloatingAddButton *m_add;
};
