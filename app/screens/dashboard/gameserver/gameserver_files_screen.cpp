/*
 * Shows one directory of the current game server's files as a card list and runs file operations
 * on it. _load fetches the listing and builds Entry records with unique keys, and rebuild turns
 * m_entries and m_selection into cards and refreshes the title bar. A tap opens a folder as a
 * nested files screen or a file in the editor screen; while anything is selected, a tap toggles
 * instead, and a long press starts selecting. Upload, new folder, rename, delete, unpack and pack
 * all go through _write, which marks the screen busy and reloads the listing on success. Names
 * that are empty, "." or "..", or that contain "/", are never opened, selected or given a menu.
 */
#include "screens/dashboard/gameserver/gameserver_files_screen.h"

#include "api/reply.h"
#include "engine/channels.h"
#include "platform/platform.h"
#include "screens/dashboard/gameserver/components/tool_cards.h"
#include "screens/dashboard/gameserver/gameserver_file_editor_screen.h"
#include "screens/screen_cycle.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/flat_app_bar.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/popup_menu.h"
#include "ui/slices.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using gameserver_tools::Card;
using gameserver_tools::CardAction;
using gameserver_tools::CardList;

namespace {

// Builds a title-bar tool button with a white 24px icon and the given object name; the tooltip
// also serves as its accessible name.
QToolButton *barButton(const QString &icon, const QString &tooltip, const char *name)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(icons::icon(icon, Qt::white, 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Error shown when a typed name fails isPlainName; the server is then not called.
const QString kNotAName = QStringLiteral("Der Name darf kein \"/\" enthalten und nicht \".\" oder \"..\" sein.");

} // namespace

// The page has no title, width limit, scrolling or margins, so the list fills it. All four bar
// buttons are added here once, and updateTitleBar decides which of them show. The first load
// starts at the end of construction.
GameServerFilesScreen::GameServerFilesScreen(QString directory, QWidget *parent)
    : ui::Page(Options{.title = QString(), .maxWidth = 0, .scrolls = false, .margins = {0, 0, 0, 0}}, parent),
      path(std::move(directory))
{
    setObjectName(QStringLiteral("gameServerFilesScreen"));
    m_list = new CardList;
    m_list->setObjectName(QStringLiteral("filesList"));
    m_list->setEmptyMessage(QStringLiteral("Dieser Ordner ist leer"));
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);

    auto *bar = qobject_cast<QHBoxLayout *>(titleBar()->layout());
    m_compress = barButton(QStringLiteral("archive"), QStringLiteral("Packen"), "filesCompress");
    m_delete = barButton(QStringLiteral("delete_outline"), QStringLiteral("Löschen"), "filesBulkDelete");
    m_newFolder = barButton(QStringLiteral("create_new_folder"), QStringLiteral("Neuer Ordner"), "filesNewFolder");
    m_uploadButton = barButton(QStringLiteral("upload"), QStringLiteral("Hochladen"), "filesUpload");
    for (QToolButton *b : {m_compress, m_delete, m_newFolder, m_uploadButton})
        bar->addWidget(b);
    connect(m_compress, &QToolButton::clicked, this, [this] { _bulkCompress(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { _bulkDelete(); });
    connect(m_newFolder, &QToolButton::clicked, this, [this] { _createDirectory(); });
    connect(m_uploadButton, &QToolButton::clicked, this, [this] { _upload(); });

    connect(m_list, &CardList::refreshRequested, this, [this] { _load(); });
    // While a selection exists, taps edit it instead of opening entries, so leaving selection mode
    // means deselecting everything.
    connect(m_list, &CardList::cardActivated, this, [this](const QString &key) {
        if (!m_selection.isEmpty())
            toggle(key);
        else
            openEntry(key);
    });
    // A long press only adds to the selection and never removes; entries whose names are not plain
    // cannot be selected.
    connect(m_list, &CardList::cardHeld, this, [this](const QString &key) {
        const Entry *e = entry(key);
        if (e && isPlainName(e->name) && !m_selection.contains(key)) {
            m_selection << key;
            rebuild();
        }
    });
    connect(m_list, &CardList::actionTriggered, this, [this](const QString &key, const QString &action, int) {
        if (action == QLatin1String("menu"))
            showMenu(key);
    });
    updateTitleBar();
    _load();
}

// Adds a slash only when needed: "/" with "a" gives "/a", and "/mods" with "a" gives "/mods/a".
QString GameServerFilesScreen::_joinPath(const QString &directory, const QString &name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

// Rejects empty names, "." and "..", and anything with "/", since each would address something
// other than an entry of this directory.
bool GameServerFilesScreen::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

// The match ignores case, so "World.TAR.GZ" counts as an archive through ".tar.gz".
bool GameServerFilesScreen::_isArchive(const QString &name)
{
    const QString lower = name.toLower();
    for (const char *suffix : {".zip", ".tar", ".tar.gz", ".tgz", ".rar"})
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

// Sizes of at least 1048576 bytes are shown in MB with one decimal, so 1572864 gives "1.5 MB".
// Sizes from 1024 are shown in whole KB, so 3072 gives "3 KB". A missing or non-numeric size gives
// an empty string, and the card then has no subtitle.
QString GameServerFilesScreen::_formatSize(const nlohmann::ordered_json *size)
{
    const std::optional<double> bytes = api::numberOf(size);
    if (!bytes)
        return {};
    const double b = *bytes;
    if (b >= 1048576.0)
        return QString::number(b / 1024 / 1024, 'f', 1) + QStringLiteral(" MB");
    if (b >= 1024.0)
        return QString::number(b / 1024, 'f', 0) + QStringLiteral(" KB");
    return QString::number(b, 'f', 0) + QStringLiteral(" B");
}

// Linear search by key. The pointer points into m_entries and is invalid once _load replaces that
// list.
const GameServerFilesScreen::Entry *GameServerFilesScreen::entry(const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

// Maps selected keys to names and drops keys whose entry is gone. Two entries with one name have
// different keys, so a name can appear twice here.
QStringList GameServerFilesScreen::selection() const
{
    QStringList names;
    for (const QString &key : m_selection)
        if (const Entry *e = entry(key))
            names << e->name;
    return names;
}

// The menu last opened by showMenu; null before any menu has been opened.
QMenu *GameServerFilesScreen::entryMenu() const
{
    return m_menu;
}

// While selecting, the title shows the count and the bar offers pack and delete; otherwise it
// shows the path ("/" as "Dateien") with new folder and upload. While a write runs, all four
// buttons are disabled.
void GameServerFilesScreen::updateTitleBar()
{
    const bool selecting = !m_selection.isEmpty();
    if (selecting)
        setTitle(QString::number(m_selection.size()) + QStringLiteral(" ausgewählt"));
    else
        setTitle(path == QLatin1String("/") ? QStringLiteral("Dateien") : path);
    m_compress->setVisible(selecting);
    m_delete->setVisible(selecting);
    m_newFolder->setVisible(!selecting);
    m_uploadButton->setVisible(!selecting);
    for (QToolButton *b : {m_compress, m_delete, m_newFolder, m_uploadButton})
        b->setEnabled(!m_busy);
}

// Recreates every card from m_entries. Folders get the accent folder icon and no size; files get
// an archive or file icon with the size as subtitle. Selected rows are tinted. The menu action is
// left out during selection and for names that are not plain. The final updateTitleBar keeps the
// title count in step with the selection.
void GameServerFilesScreen::rebuild()
{
    QList<Card> cards;
    cards.reserve(m_entries.size());
    const bool selecting = !m_selection.isEmpty();
    for (const Entry &e : std::as_const(m_entries)) {
        Card c;
        c.key = e.key;
        c.title = e.name;
        if (e.directory) {
            c.icon = QStringLiteral("folder");
            c.iconColor = theme::kAccent;
        } else {
            c.icon = _isArchive(e.name) ? QStringLiteral("archive") : QStringLiteral("insert_drive_file");
            c.iconColor = theme::white(0.54);
            c.subtitle = e.size;
        }
        c.background = m_selection.contains(e.key) ? theme::withOpacity(theme::kAccent, 0.15) : theme::kSurface;
        if (!selecting && isPlainName(e.name))
            c.actions << CardAction{QStringLiteral("menu"), QStringLiteral("more_vert"), QStringLiteral("Aktionen")};
        cards << c;
    }
    m_list->cards()->setRows(cards);
    updateTitleBar();
}

void GameServerFilesScreen::toggle(const QString &key)
{
    const Entry *e = entry(key);
    if (!e || !isPlainName(e->name))
        return;
    // removeOne returns false when the key was not selected, so the key is added instead; removing
    // the last key ends selection mode on rebuild.
    if (!m_selection.removeOne(key))
        m_selection << key;
    rebuild();
}

void GameServerFilesScreen::openEntry(const QString &key)
{
    const Entry *e = entry(key);
    // "..", "." or a path: opened, it would leave this directory.
    if (!e || !isPlainName(e->name))
        return;
    // The pushed screen gets the full path, so nested screens build their paths from it.
    const QString full = _joinPath(path, e->name);
    if (e->directory)
        ui::Navigator::instance().pushScreen(new GameServerFilesScreen(full));
    else
        ui::Navigator::instance().pushScreen(new GameServerFileEditorScreen(full));
}

// Rename and Delete are always offered, and Unpack only for files with an archive suffix. The
// lambdas capture the name by value because a reload may replace the entry before a choice is
// made. The menu opens under the card's menu button, or at the rows view's origin when that button
// has no valid rect.
void GameServerFilesScreen::showMenu(const QString &key)
{
    const Entry *e = entry(key);
    if (!e || !isPlainName(e->name))
        return;
    const QString name = e->name;
    QList<ui::MenuEntry> entries{{QStringLiteral("Umbenennen"), [this, name] { _rename(name); }}};
    if (!e->directory && _isArchive(name))
        entries.append({QStringLiteral("Entpacken"), [this, name] { _decompress(name); }});
    entries.append({QStringLiteral("Löschen"), [this, name] { _deleteSingle(name); }});
    const QRect r = m_list->actionRect(key, QStringLiteral("menu"));
    m_menu = ui::openMenu(this, entries, m_list->rowsView()->mapToGlobal(r.isValid() ? r.bottomLeft() : QPoint()),
                          QStringLiteral("fileEntryMenu"));
}

QCoro::Task<void> GameServerFilesScreen::_load()
{
    // The guard is checked after each await, since the screen may be gone by the time the reply
    // arrives.
    const QPointer<QObject> alive = screens::lifetimeOf(this);
    m_selection.clear();
    // Only a load whose token is still the latest may apply results, so an older request that
    // finishes late is dropped. Clearing the selection here means a reload always ends selection
    // mode.
    int load = m_list->setLoading();
    rebuild();
    // Without the global client, reply stays empty and the list ends in the failure message.
    QPointer<Tavrel> t(::tavrel);
    std::optional<nlohmann::ordered_json> reply;
    if (t)
        reply = co_await t->getGameServerFiles(t->productId.value(), path);
    if (!alive || !m_list->isLatestLoad(load))
        co_return;
    QList<Entry> entries;
    if (reply && reply->is_array()) {
        // A long listing becomes rows in slices; the first screenful shows at
        // once (what shows meanwhile stays until all are in). A newer load or
        // leaving ends the filling.
        entries.reserve(qsizetype(reply->size()));
        QSet<QString> keys;
        ui::Slices slices(this);
        // Early display happens only when the list had no rows before; a refresh keeps the old
        // rows until the new list is complete.
        bool early = m_list->cards()->rowCount() == 0;
        for (const auto &element : *reply) {
            Entry e;
            e.name = api::fieldTextOf(api::fieldOf(element, "name"));
            // The name, unless an entry before has it: then also the position.
            e.key = e.name;
            // Duplicate names get the position appended after a NUL. For the listing "a", "b",
            // "a", the keys are "a", "b" and "a\0" + "2"; n counts up until the key is unused.
            for (int n = int(entries.size()); keys.contains(e.key); ++n)
                e.key = e.name + QLatin1Char('\0') + QString::number(n);
            keys.insert(e.key);
            const auto *isDirectory = api::fieldOf(element, "is_directory");
            const auto *isFile = api::fieldOf(element, "is_file");
            // A present is_directory decides, and any non-boolean value there means a file.
            // Otherwise a present is_file is inverted, and any non-boolean value there means a
            // directory. With neither field, Entry's default stays.
            if (isDirectory)
                e.directory = isDirectory->is_boolean() && isDirectory->get<bool>();
            else if (isFile)
                e.directory = !(isFile->is_boolean() && isFile->get<bool>());
            e.size = _formatSize(api::fieldOf(element, "size"));
            entries << e;
            // Exactly when kFirstRows entries exist, the partial list is published. showRows
            // returns the token that the later checks compare against.
            const bool first = early && entries.size() == ui::Slices::kFirstRows;
            if (first) {
                early = false;
                m_entries = entries;
                rebuild();
                load = m_list->showRows();
            }
            // Yields after the first screenful and whenever a slice is due. Filling stops if the
            // slice is cut off, the screen is gone, or a newer load started.
            if ((first || slices.due()) && (!co_await slices.next() || !alive || !m_list->isLatestLoad(load)))
                co_return;
        }
    }
    // The full list replaces any partial one. A reply that is not an array leaves an empty list,
    // which shows the empty-folder message rather than the failure.
    m_entries = std::move(entries);
    m_selection.clear();
    rebuild();
    if (!reply)
        m_list->setFailed(QStringLiteral("Dateien konnten nicht geladen werden."));
    else
        m_list->showRows();
}

// busy() receives a callback that sets m_busy and refreshes the bar, so the buttons stay disabled
// while the call runs; fallback goes along for a failed call. Only a successful write reloads the
// listing.
QCoro::Task<void> GameServerFilesScreen::_write(std::function<QCoro::Task<bool>(Tavrel &)> call, QString fallback)
{
    auto writing = screens::write(this, busy([this](bool on) {
                                      m_busy = on;
                                      updateTitleBar();
                                  }),
                                  std::move(call), std::move(fallback));
    const auto written = co_await writing;
    if (written.ok())
        co_await _load();
}

// The picker is asked for multiple files, but only the first path is used. It is uploaded into
// this directory under its local file name.
QCoro::Task<void> GameServerFilesScreen::_upload()
{
    QPointer<GameServerFilesScreen> self(this);
    const engine::MethodChannel picker = platform::channel(engine::channels::FilePicker);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("allowMultiple"), true);
    const QString method = QStringLiteral("pickFiles");
    const engine::MethodResult picked = co_await picker.invoke(method, arguments);
    if (!self || !picked.ok())
        co_return;
    const QStringList files = picked.value.toStringList();
    if (files.isEmpty() || files.first().isEmpty())
        co_return;
    const QString local = files.first();
    const QString name = QFileInfo(local).fileName();
    const QString directory = path;
    const std::function<QCoro::Task<bool>(Tavrel &)> call = [directory, local, name](Tavrel &t) {
        return t.uploadGameServerFile(t.productId.value(), directory, local, name);
    };
    const QString fallback = QStringLiteral("Datei konnte nicht hochgeladen werden.");
    co_await _write(call, fallback);
}

// Cancelling or entering nothing does nothing; an invalid name shows kNotAName without calling the
// server.
QCoro::Task<void> GameServerFilesScreen::_createDirectory()
{
    QPointer<GameServerFilesScreen> self(this);
    ui::TextPromptOptions options;
    options.title = QStringLiteral("Neuer Ordner");
    options.hint = QStringLiteral("Ordnername");
    options.confirmText = QStringLiteral("Erstellen");
    options.inputName = QStringLiteral("newFolderInput");
    QCoro::Task<std::optional<QString>> prompt = ui::promptText(options);
    const std::optional<QString> r = co_await std::move(prompt);
    if (!self || !r || r->isEmpty())
        co_return;
    if (!isPlainName(*r)) {
        showError(std::nullopt, kNotAName);
        co_return;
    }
    const QString directory = path;
    const QString name = *r;
    const std::function<QCoro::Task<bool>(Tavrel &)> call = [directory, name](Tavrel &t) {
        return t.createGameServerDirectory(t.productId.value(), directory, name);
    };
    const QString fallback = QStringLiteral("Ordner konnte nicht erstellt werden.");
    co_await _write(call, fallback);
}

// Cancelling, entering nothing or keeping the same name does nothing. The call gets the old full
// path and only the new bare name.
QCoro::Task<void> GameServerFilesScreen::_rename(QString name)
{
    QPointer<GameServerFilesScreen> self(this);
    ui::TextPromptOptions options;
    options.title = QStringLiteral("Umbenennen");
    options.text = name;
    options.confirmText = QStringLiteral("Speichern");
    options.inputName = QStringLiteral("renameInput");
    QCoro::Task<std::optional<QString>> prompt = ui::promptText(options);
    const std::optional<QString> r = co_await std::move(prompt);
    if (!self || !r || r->isEmpty() || *r == name)
        co_return;
    if (!isPlainName(*r)) {
        showError(std::nullopt, kNotAName);
        co_return;
    }
    const QString full = _joinPath(path, name);
    const QString newName = *r;
    const std::function<QCoro::Task<bool>(Tavrel &)> call = [full, newName](Tavrel &t) {
        return t.renameGameServerFile(t.productId.value(), full, newName);
    };
    const QString fallback = QStringLiteral("Konnte nicht umbenannt werden.");
    co_await _write(call, fallback);
}

// Not a coroutine: it returns _write's task directly, with the full path captured by value.
QCoro::Task<void> GameServerFilesScreen::_deleteSingle(QString name)
{
    const QString full = _joinPath(path, name);
    return _write([full](Tavrel &t) { return t.deleteGameServerFile(t.productId.value(), full); },
                  QStringLiteral("Konnte nicht gelöscht werden."));
}

QCoro::Task<void> GameServerFilesScreen::_decompress(QString name)
{
    const QString directory = path;
    return _write([directory, name](Tavrel &t) {
        return t.decompressGameServerFile(t.productId.value(), directory, name);
    }, QStringLiteral("Konnte nicht entpackt werden."));
}

// The confirmation counts selected entries before duplicates are removed. Two selected entries
// named "x" read as 2 entries, but one name is sent.
QCoro::Task<void> GameServerFilesScreen::_bulkDelete()
{
    QPointer<GameServerFilesScreen> self(this);
    const qsizetype count = m_selection.size();
    QStringList names = selection();
    names.removeDuplicates(); // two listed entries of one name are one on the server
    if (names.isEmpty())
        co_return;
    ui::AlertOptions options;
    options.type = ui::AlertType::Confirm;
    options.title = QStringLiteral("Löschen?");
    options.text = QString::number(count) + QStringLiteral(" Einträge werden gelöscht.");
    options.confirmText = QStringLiteral("Löschen");
    options.cancelText = QStringLiteral("Abbrechen");
    options.confirmColor = theme::kRed;
    const ui::Dialog dialog = ui::showAlert(options);
    // Without a dialog to wait on, nothing is deleted.
    if (!dialog)
        co_return;
    const ui::DialogOutcome outcome = co_await dialog->closed();
    if (!self || outcome != ui::DialogOutcome::Confirmed)
        co_return;
    const QString directory = path;
    const std::function<QCoro::Task<bool>(Tavrel &)> call = [directory, names](Tavrel &t) {
        return t.bulkDeleteGameServerFiles(t.productId.value(), directory, names);
    };
    const QString fallback = QStringLiteral("Konnte nicht gelöscht werden.");
    co_await _write(call, fallback);
}

// Not a coroutine, so an empty selection must return an already finished task rather than plainly
// returning.
QCoro::Task<void> GameServerFilesScreen::_bulkCompress()
{
    QStringList names = selection();
    names.removeDuplicates();
    if (names.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    const QString directory = path;
    return _write([directory, names](Tavrel &t) {
        return t.compressGameServerFiles(t.productId.value(), directory, names);
    }, QStringLiteral("Konnte nicht gepackt werden."));
}
