/*
 * Lists the backups of a hosted Matrix or paperless instance. The constructor builds a BackupList
 * and starts _load, which fetches through the controller according to kind and turns each entry
 * into a row with a key and a date title. A pull to refresh on the list runs _load again, and
 * backups() reads the current rows back from the list.
 */
#include "screens/dashboard/hosted/backups_screen.h"

#include "constants.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/max_content_width.h"

#include <QVBoxLayout>

BackupsScreen::BackupsScreen(Kind kind, QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Backups"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent),
      m_kind(kind)
{
    // Kind picks both this object name and, in _load, which controller call fetches the list.
    setObjectName(kind == Kind::Matrix ? QStringLiteral("matrixBackupsScreen") : QStringLiteral("paperlessBackupsScreen"));
    // Read-only: a backup cannot be restored, deleted or downloaded here.
    m_list = new BackupList;
    m_list->setEmptyTop(120);
    // A readable column on wide windows.
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    _load();
}

QList<BackupRow> BackupsScreen::backups() const
{
    return m_list->backups();
}

QCoro::Task<void> BackupsScreen::_load()
{
    // screens::loadList gets one lambda that fetches through the controller and one that turns the
    // returned list into rows; the task is stored and awaited on its own line.
    auto loading = screens::loadList(
        this, m_list,
        [kind = m_kind](Tavrel &t) {
            if (kind == Kind::Matrix)
                return t.getMatrixBackups(t.productId.value());
            return t.getPaperlessBackups(t.productId.value());
        },
        [this](const api::Json &list) {
            QList<BackupRow> rows;
            int i = 0;
            for (const api::Json &backup : list) {
                // A non-object element still yields a row, only with an empty date text and an
                // empty id.
                const QString created = backup.is_object() ? api::textOf(backup, "created_at") : QString();
                // The id names a backup across reloads where the server sends one.
                const QString backupId = backup.is_object() ? api::textOf(backup, "id") : QString();
                BackupRow row;
                // Without an id the key is the position: the third backup with no id gets the key
                // "#2".
                row.key = backupId.isEmpty() ? QStringLiteral("#") + QString::number(i) : backupId;
                row.title = formatGermanDate(created);
                rows << row;
                ++i;
            }
            m_list->setBackups(rows);
        });
    co_await loading;
}
