#pragma once
// The backups of a hosted instance, read only: one card per backup with its
// date, pulled down to load again.

#include "ui/page.h"
#include "widget/backup_list.h"

#include <QCoroTask>

#include "api/reply.h"

class BackupsScreen : public ui::Page {
    Q_OBJECT
public:
    enum class Kind { Matrix, Paperless };

    BackupsScreen(Kind kind, QWidget *parent = nullptr);

    QCoro::Task<void> _load();

    BackupList *list() const { return m_list; }
    QList<BackupRow> backups() const;

private:
    Kind m_kind;
    BackupList *m_list;
};

class MatrixBackupsScreen : public BackupsScreen {
    Q_OBJECT
public:
    explicit MatrixBackupsScreen(QWidget *parent = nullptr) : BackupsScreen(Kind::Matrix, parent) {}
};

class PaperlessBackupsScreen : public BackupsScreen {
    Q_OBJECT
public:
    explicit PaperlessBackupsScreen(QWidget *parent = nullptr) : BackupsScreen(Kind::Paperless, parent) {}
};
