/*
 * Declares the backups page; the static formatters are public so the row builder and other callers
 * can reuse them.
 */
#pragma once
// The server's backups, read-only: time, size and format.

#include "ui/page.h"
#include "widget/backup_list.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>


class KvmBackupsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit KvmBackupsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    static QString _formatDate(qint64 unixSeconds);
    static QString _formatSize(double bytes);

    BackupList *list() const { return m_list; }
    // Loading and failure are read from the list, which tracks its own load state.
    bool isLoading() const { return m_list->isLoadInFlight(); }
    bool hasFailed() const { return m_list->state() == ui::ListView::State::Failed; }

    // The cards as shown.
    ui::RowModel<ui::Card> *model() const;

private:
    BackupList *m_list;
};
