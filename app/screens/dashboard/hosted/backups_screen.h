#pragma once
// The backups of a hosted instance, read only: one card per backup with its
// date, pulled down to load again.

#include "ui/page.h"

#include <QCoroTask>

#include "api/reply.h"

namespace ui {
class ListView;
template <class T> class RowModel;
} // namespace ui

struct BackupEntry {
    QString key;
    QString date; // as shown
    bool operator==(const BackupEntry &) const = default;
};

class BackupsScreen : public ui::Page {
    Q_OBJECT
public:
    enum class Kind { Matrix, Paperless };

    BackupsScreen(Kind kind, QWidget *parent = nullptr);

    QCoro::Task<void> _load();

    ui::ListView *list() const { return m_list; }
    QList<BackupEntry> backups() const;

private:
    Kind m_kind;
    ui::ListView *m_list;
    ui::RowModel<BackupEntry> *m_model;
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
