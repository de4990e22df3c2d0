/*
 * Turns each BackupRow into a card with the backup badge and, for rows with an id, the restore and
 * delete buttons that BackupActions allow. rebuild() regenerates every card from m_backups and
 * m_enabled, so setBackups() and setActionsEnabled() both redraw the whole list. A button press
 * comes back as actionTriggered with the row key, which is looked up in m_backups to emit that
 * row's id.
 */
#include "widget/backup_list.h"

#include "theme/app_theme.h"

namespace {

const QString kRestore = QStringLiteral("restore");
const QString kDelete = QStringLiteral("delete");

} // namespace

BackupList::BackupList(BackupActions actions, QWidget *parent) : ui::CardList(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("backupList"));
    setEmptyMessage(QStringLiteral("Noch keine Backups vorhanden"));
    setFailedMessage(QStringLiteral("Backups konnten nicht geladen werden."));
    connect(this, &ui::CardList::actionTriggered, this, [this](const QString &key, const QString &action, int) {
        // The first row with the key wins; a key no longer present, or a row without an id, emits
        // nothing.
        for (const BackupRow &b : std::as_const(m_backups)) {
            if (b.key != key)
                continue;
            if (b.id.isEmpty())
                return;
            if (action == kRestore)
                emit restoreRequested(b.id);
            else if (action == kDelete)
                emit deleteRequested(b.id);
            return;
        }
    });
}

void BackupList::setBackups(const QList<BackupRow> &backups)
{
    m_backups = backups;
    rebuild();
}

void BackupList::setActionsEnabled(bool enabled)
{
    // Skips a rebuild when nothing changed.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    rebuild();
}

void BackupList::showLoadFailed()
{
    setFailed();
}

void BackupList::rebuild()
{
    QList<ui::Card> cards;
    cards.reserve(m_backups.size());
    for (const BackupRow &b : std::as_const(m_backups)) {
        ui::Card c;
        c.key = b.key;
        c.icon = QStringLiteral("backup");
        c.iconColor = theme::kAccent;
        c.title = b.title;
        c.subtitle = b.subtitle;
        // Without an identifier there is nothing to restore or delete.
        if (!b.id.isEmpty()) {
            if (m_actions.restore)
                c.actions << ui::CardAction{kRestore, QStringLiteral("settings_backup_restore"),
                                            QStringLiteral("Wiederherstellen"), m_enabled};
            if (m_actions.remove)
                c.actions << ui::CardAction{kDelete, QStringLiteral("delete_outline"), QStringLiteral("Löschen"),
                                            m_enabled};
        }
        cards << c;
    }
    this->cards()->setRows(cards);
}
