#include "screens/dashboard/hosted/backups_screen.h"

#include "constants.h"
#include "main.h"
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
    QPointer<BackupsScreen> self(this);
    const int load = m_list->setLoading();
    QPointer<Tavrel> t(tavrel);
    const QString id = t ? t->productId.value() : QString();
    std::optional<api::Json> list;
    if (t) {
        // Awaited apart: GCC miscompiles co_await inside a conditional expression.
        if (m_kind == Kind::Matrix)
            list = co_await t->getMatrixBackups(id);
        else
            list = co_await t->getPaperlessBackups(id);
    }
    if (!self || !m_list->isLatestLoad(load))
        co_return;
    QList<BackupRow> rows;
    if (list) {
        int i = 0;
        for (const api::Json &backup : *list) {
            const QString created = backup.is_object() ? api::textOf(backup, "created_at") : QString();
            // The id names a backup across reloads where the server sends one.
            const QString backupId = backup.is_object() ? api::textOf(backup, "id") : QString();
            BackupRow row;
            row.key = backupId.isEmpty() ? QStringLiteral("#") + QString::number(i) : backupId;
            row.title = formatGermanDate(created);
            rows << row;
            ++i;
        }
    }
    m_list->setBackups(rows);
    if (!list)
        m_list->showLoadFailed();
    else
        m_list->showRows();
}
