#include "screens/dashboard/gameserver/gameserver_backups_screen.h"

#include "constants.h"
#include "screens/dashboard/gameserver/components/tool_cards.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/max_content_width.h"
#include "ui/overlays.h"
#include "widget/backup_list.h"

#include <QVBoxLayout>

using gameserver_tools::plainField;

GameServerBackupsScreen::GameServerBackupsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Backups"), .maxWidth = 0, .scrolls = false, .margins = {0, 0, 0, 0}},
               parent)
{
    setObjectName(QStringLiteral("gameServerBackupsScreen"));
    m_list = new BackupList({.restore = true, .remove = true});
    m_list->setObjectName(QStringLiteral("backupsList"));
    // Room for the floating button below the last card.
    m_list->setContentMargins(QMargins(16, 16, 16, 88));
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Backup erstellen"));
    m_add->setObjectName(QStringLiteral("backupsAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { _createBackup(); });
    connect(m_list, &BackupList::refreshRequested, this, [this] { _load(); });
    connect(m_list, &BackupList::restoreRequested, this, [this](const QString &id) { _restoreBackup(id); });
    connect(m_list, &BackupList::deleteRequested, this, [this](const QString &id) { _deleteBackup(id); });
    _load();
}

QString GameServerBackupsScreen::_formatSize(const nlohmann::ordered_json *bytes)
{
    const std::optional<double> b = gameserver_tools::numberOf(bytes);
    if (!b)
        return {};
    const double megabytes = *b / 1024 / 1024;
    if (megabytes >= 1024)
        return QString::number(megabytes / 1024, 'f', 1) + QStringLiteral(" GB");
    return QString::number(megabytes, 'f', 0) + QStringLiteral(" MB");
}

void GameServerBackupsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    m_list->setActionsEnabled(!busy);
}

QCoro::Task<void> GameServerBackupsScreen::_load()
{
    QPointer<GameServerBackupsScreen> self(this);
    const int load = m_list->setLoading();
    QPointer<Tavrel> t(::tavrel);
    std::optional<nlohmann::ordered_json> reply;
    if (t)
        reply = co_await t->getGameServerBackups(t->productId.value());
    if (!self || !m_list->isLatestLoad(load))
        co_return;
    QList<BackupRow> rows;
    if (reply && reply->is_array()) {
        for (const auto &element : *reply) {
            BackupRow b;
            const auto *uuid = plainField(element, "uuid");
            b.id = gameserver_tools::textFormOf(uuid ? uuid : plainField(element, "id"));
            b.key = b.id.isEmpty() ? QStringLiteral("#%1").arg(rows.size()) : b.id;
            if (const auto *name = plainField(element, "name"))
                b.title = gameserver_tools::textFormOf(name);
            else if (const auto *created = plainField(element, "created_at"))
                b.title = formatGermanDate(gameserver_tools::textFormOf(created));
            b.subtitle = _formatSize(plainField(element, "bytes"));
            rows << b;
        }
    }
    m_list->setBackups(rows);
    if (!reply)
        m_list->showLoadFailed();
    else
        m_list->showRows();
}

QCoro::Task<void> GameServerBackupsScreen::_createBackup()
{
    QPointer<GameServerBackupsScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    if (!t || m_busy)
        co_return;
    setBusy(true);
    const bool ok = co_await t->createGameServerBackup(t->productId.value());
    if (!self)
        co_return;
    setBusy(false);
    if (!ok) {
        showError(t ? t->lastError : std::nullopt, QStringLiteral("Backup konnte nicht erstellt werden."));
        co_return;
    }
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Backup gestartet"),
                   .text = QStringLiteral("Das Backup wird im Hintergrund erstellt.")});
    co_await _load();
}

QCoro::Task<void> GameServerBackupsScreen::_restoreBackup(QString backupId)
{
    QPointer<GameServerBackupsScreen> self(this);
    if (m_busy)
        co_return;
    ui::AlertOptions options;
    options.type = ui::AlertType::Confirm;
    options.title = QStringLiteral("Backup wiederherstellen?");
    options.text = QStringLiteral(
        "Alle Dateien auf dem Server werden mit dem Stand dieses Backups überschrieben. Fortfahren?");
    options.confirmText = QStringLiteral("Wiederherstellen");
    options.cancelText = QStringLiteral("Abbrechen");
    const ui::Dialog dialog = ui::showAlert(options);
    if (!dialog)
        co_return;
    const ui::DialogOutcome outcome = co_await dialog->closed();
    QPointer<Tavrel> t(::tavrel);
    if (!self || outcome != ui::DialogOutcome::Confirmed || !t || m_busy)
        co_return;
    setBusy(true);
    const bool ok = co_await t->restoreGameServerBackup(t->productId.value(), backupId);
    if (!self)
        co_return;
    setBusy(false);
    if (!ok) {
        showError(t ? t->lastError : std::nullopt, QStringLiteral("Backup konnte nicht wiederhergestellt werden."));
        co_return;
    }
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Wiederherstellung gestartet"),
                   .text = QStringLiteral("Der Server wird mit dem Backup wiederhergestellt.")});
}

QCoro::Task<void> GameServerBackupsScreen::_deleteBackup(QString backupId)
{
    QPointer<GameServerBackupsScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    if (!t || m_busy)
        co_return;
    setBusy(true);
    const bool ok = co_await t->deleteGameServerBackup(t->productId.value(), backupId);
    if (!self)
        co_return;
    setBusy(false);
    if (ok)
        co_await _load();
    else
        showError(t ? t->lastError : std::nullopt, QStringLiteral("Backup konnte nicht gelöscht werden."));
}
