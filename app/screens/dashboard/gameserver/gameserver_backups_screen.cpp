/*
 * Shows the backups of the current product in a BackupList. The list's refresh, restore and delete
 * requests and a floating add button are wired to coroutines that call Tavrel. Each write goes
 * through screens::write with a busy callback: setBusy sets m_busy and disables the add button and
 * the list actions, and each write returns early while m_busy is set. Creating and deleting reload
 * the list afterwards; restoring does not. rowsOf turns the reply into rows.
 */
#include "screens/dashboard/gameserver/gameserver_backups_screen.h"

#include "constants.h"
#include "screens/dashboard/gameserver/components/tool_cards.h"
#include "main.h"
#include "api/reply.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "ui/byte_size.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/max_content_width.h"
#include "ui/overlays.h"
#include "widget/backup_list.h"

#include <QVBoxLayout>


GameServerBackupsScreen::GameServerBackupsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Backups"), .maxWidth = 0, .scrolls = false, .margins = {0, 0, 0, 0}},
               parent)
{
    setObjectName(QStringLiteral("gameServerBackupsScreen"));
    m_list = new BackupList({.restore = true, .remove = true});
    m_list->setObjectName(QStringLiteral("backupsList"));
    // Room for the floating button below the last card.
    m_list->setContentMargins(QMargins(16, 16, 16, 88));
    // Caps the width of the cards within the full-width page.
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Backup erstellen"));
    m_add->setObjectName(QStringLiteral("backupsAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { _createBackup(); });
    connect(m_list, &BackupList::refreshRequested, this, [this] { _load(); });
    connect(m_list, &BackupList::restoreRequested, this, [this](const QString &id) { _restoreBackup(id); });
    connect(m_list, &BackupList::deleteRequested, this, [this](const QString &id) { _deleteBackup(id); });
    // Unlike a deferred start, the first load begins inside the constructor.
    _load();
}

// If api::numberOf yields no number, the subtitle is empty. Otherwise the size is formatted by
// ui::byteSizeText with megabyte steps.
QString GameServerBackupsScreen::_formatSize(const nlohmann::ordered_json *bytes)
{
    const std::optional<double> b = api::numberOf(bytes);
    return b ? ui::byteSizeText(*b, ui::SizeSteps::megabytes) : QString();
}

// Setting busy disables both ways of starting a write, the add button and the actions in the list.
void GameServerBackupsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    m_list->setActionsEnabled(!busy);
}

namespace {

// Outside the coroutine: loops over a reply are plain code.
QList<BackupRow> rowsOf(const nlohmann::ordered_json &reply)
{
    // A reply that is not an array gives no rows.
    QList<BackupRow> rows;
    if (!reply.is_array())
        return rows;
    for (const auto &element : reply) {
        BackupRow b;
        const auto *uuid = api::fieldOf(element, "uuid");
        // The uuid field is preferred; the id field is used only without one.
        b.id = api::fieldTextOf(uuid ? uuid : api::fieldOf(element, "id"));
        // A row without an id still gets a distinct key from its position: the third element
        // without an id gets "#2".
        b.key = b.id.isEmpty() ? QStringLiteral("#%1").arg(rows.size()) : b.id;
        // The name wins over the creation date; with neither, the title stays empty.
        if (const auto *name = api::fieldOf(element, "name"))
            b.title = api::fieldTextOf(name);
        else if (const auto *created = api::fieldOf(element, "created_at"))
            b.title = formatGermanDate(api::fieldTextOf(created));
        b.subtitle = GameServerBackupsScreen::_formatSize(api::fieldOf(element, "bytes"));
        rows << b;
    }
    return rows;
}

} // namespace

// loadList is given the request and the callback that fills the list from the reply.
QCoro::Task<void> GameServerBackupsScreen::_load()
{
    auto loading = screens::loadList(
        this, m_list, [](Tavrel &t) { return t.getGameServerBackups(t.productId.value()); },
        [this](const nlohmann::ordered_json &reply) { m_list->setBackups(rowsOf(reply)); });
    co_await loading;
}

QCoro::Task<void> GameServerBackupsScreen::_createBackup()
{
    if (m_busy)
        co_return;
    auto creating = screens::write(
        this, busy([this](bool on) { setBusy(on); }),
        [](Tavrel &t) { return t.createGameServerBackup(t.productId.value()); },
        QStringLiteral("Backup konnte nicht erstellt werden."));
    const auto created = co_await creating;
    if (!created.ok())
        co_return;
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Backup gestartet"),
                   .text = QStringLiteral("Das Backup wird im Hintergrund erstellt.")});
    // Reloads after the alert, so the new backup shows in the list.
    co_await _load();
}

QCoro::Task<void> GameServerBackupsScreen::_restoreBackup(QString backupId)
{
    // self matters here because this coroutine awaits a dialog before it touches members again.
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
    // The confirmation is awaited first: the page may have gone meanwhile.
    if (!self || outcome != ui::DialogOutcome::Confirmed || m_busy)
        co_return;
    auto restoring = screens::write(
        this, busy([this](bool on) { setBusy(on); }),
        [backupId](Tavrel &t) { return t.restoreGameServerBackup(t.productId.value(), backupId); },
        QStringLiteral("Backup konnte nicht wiederhergestellt werden."));
    const auto restored = co_await restoring;
    if (!restored.ok())
        co_return;
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Wiederherstellung gestartet"),
                   .text = QStringLiteral("Der Server wird mit dem Backup wiederhergestellt.")});
}

QCoro::Task<void> GameServerBackupsScreen::_deleteBackup(QString backupId)
{
    // Deleting asks for no confirmation here; the request is sent at once.
    if (m_busy)
        co_return;
    auto deleting = screens::write(
        this, busy([this](bool on) { setBusy(on); }),
        [backupId](Tavrel &t) { return t.deleteGameServerBackup(t.productId.value(), backupId); },
        QStringLiteral("Backup konnte nicht gelöscht werden."));
    const auto deleted = co_await deleting;
    // The list is reloaded only when the delete succeeded.
    if (deleted.ok())
        co_await _load();
}
