#pragma once
// The backups of the current game server: create, restore, delete.

#include "ui/page.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

namespace ui {
class CardList;
}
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

    ui::CardList *list() const { return m_list; }
    ui::FloatingAddButton *addButton() const { return m_add; }

private:
    struct Backup {
        QString id;
        QString title;
        QString size;
    };
    void rebuild();
    void setBusy(bool busy);

    QList<Backup> m_backups;
    bool m_busy = false;
    ui::CardList *m_list;
    ui::FloatingAddButton *m_add;
};
