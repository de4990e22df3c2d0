#pragma once
// The backups of a product, one card each and alike in every area: the
// backup badge, the title in bold (when the backup was made, or its name)
// and below it a muted line (its size, its format). An area that restores or
// deletes backups gives the list those actions; every row that names its
// backup then carries the buttons. The list's texts for no backups and for a
// failed load are its own.

#include "ui/card_list.h"

#include <QList>
#include <QString>

struct BackupRow {
    QString key;      // names the row across reloads
    QString id;       // what restore and delete act on; empty: the row has no buttons
    QString title;
    QString subtitle; // empty: none
    bool operator==(const BackupRow &) const = default;
};

// What the rows of an area's list offer besides their texts.
struct BackupActions {
    bool restore = false;
    bool remove = false;
};

class BackupList : public ui::CardList {
    Q_OBJECT
public:
    explicit BackupList(BackupActions actions = {}, QWidget *parent = nullptr);

    // The rows after a load, in the server's order.
    void setBackups(const QList<BackupRow> &backups);
    QList<BackupRow> backups() const { return m_backups; }
    // Off while a write of the screen runs: every row's buttons are grey.
    void setActionsEnabled(bool enabled);
    // The failed view with "Erneut versuchen".
    void showLoadFailed();

signals:
    void restoreRequested(const QString &id);
    void deleteRequested(const QString &id);

private:
    void rebuild();

    BackupActions m_actions;
    bool m_enabled = true;
    QList<BackupRow> m_backups;
};
