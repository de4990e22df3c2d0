// The game-server tools driven through their widgets against the fake
// backend: files, the file editor, backups, network and schedules.
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "screens/dashboard/gameserver/components/tool_cards.h"
#include "screens/dashboard/gameserver/gameserver_backups_screen.h"
#include "screens/dashboard/gameserver/gameserver_file_editor_screen.h"
#include "screens/dashboard/gameserver/gameserver_files_screen.h"
#include "screens/dashboard/gameserver/gameserver_network_screen.h"
#include "screens/dashboard/gameserver/gameserver_schedules_screen.h"
#include "screens/dashboard/gameserver/gameserver_tools.h"
#include "ui/controls.h"
#include "ui/flat_app_bar.h"
#include "ui/input_field.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <memory>

// Waits as long as a busy machine or a sanitizer build may need.
#define WAIT_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, testing::kWaitMs)
// Polls the comparison while events run, until it holds or testing::kWaitMs runs out. On timeout
// it fails with the last values seen, so a slow reply is not mistaken for a wrong one.
#define WAIT_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, testing::kWaitMs)

using gameserver_tools::Card;
using gameserver_tools::CardList;
using shell::Fixture;
using testing::FakeReply;
using json = nlohmann::ordered_json;

namespace {

// Product id the tests select through prepare(). It must match the number inside kBase, because
// every route and every request count is keyed by kBase plus the rest of the path.
const QString kServer = QStringLiteral("77");
// Path prefix of every route the fake backend serves here. The demo test uses its own product and
// so writes its paths out in full.
const QString kBase = QStringLiteral("products/gameserver/77/");

// Must run before a screen opens, because the screens load as soon as they are pushed. The
// Authorization check in filesDirectoryQuery relies on this sign-in, and every kBase route relies
// on the product id set here.
void prepare(Fixture &f)
{
    f.core.signIn();
    f.tavrel()->productId.setValue(kServer);
}

// Pushes the screen above a plain base screen, as the product screen does.
template<class S>
S *open(QWidget *screen)
{
    // replaceAll leaves this widget as the only screen, so the pushed screen has something to go
    // back to. Tests check for the name "base" to see that back left the tool at once.
    auto *base = new QWidget;
    base->setObjectName(QStringLiteral("base"));
    ui::Navigator::instance().replaceAll(base);
    ui::Navigator::instance().pushScreen(screen);
    // Lets the push and the screen's first load start before the caller looks at the screen.
    Fixture::settle();
    // Gives null when the widget is not an S, which the callers catch with QVERIFY.
    return qobject_cast<S *>(screen);
}

// Returns false once kWaitMs has passed. nodiscard makes each caller wrap the call in QVERIFY
// instead of dropping a timeout.
[[nodiscard]] bool waitForList(CardList *list)
{
    // Shown, and no reload under the refresh indicator (its rows take no taps).
    return QTest::qWaitFor([list] { return list->state() == ui::ListView::State::List && !list->isLoadInFlight(); },
                           testing::kWaitMs);
}

// rowOf gives a negative row for an unknown key, and that becomes nullptr. Callers that
// dereference the result depend on the key being listed.
const Card *card(CardList *list, const QString &key)
{
    const int row = list->cards()->rowOf(key);
    return row < 0 ? nullptr : &list->cards()->at(row);
}

// Titles in model row order. Tests compare this against the order the server sent, and duplicate
// titles stay in the list.
QStringList titles(CardList *list)
{
    QStringList out;
    for (const Card &c : list->cards()->rows())
        out << c.title;
    return out;
}

// Action ids of one card. The list is empty both for a card without actions and for an unknown
// key, so an empty result alone does not prove the card exists.
QStringList actionsOf(CardList *list, const QString &key)
{
    QStringList out;
    if (const Card *c = card(list, key))
        for (const auto &a : c->actions)
            out << a.id;
    return out;
}

// The default line of -1 is used for card-level buttons such as menu, restore or delete.
// schedulesCards passes 0 to reach the button on the first task line. A failed QVERIFY2 returns
// only from this helper, and its message names key/action.
void clickAction(CardList *list, const QString &key, const QString &action, int line = -1)
{
    const QRect r = list->actionRect(key, action, line);
    QVERIFY2(r.isValid(), qPrintable(key + QLatin1Char('/') + action));
    QTest::mouseClick(list->rowsView(), Qt::LeftButton, {}, r.center());
}

// Clicks 80 pixels in from the card's left edge at its vertical centre. This lands on the card
// body, away from the action buttons, which the network test reaches near the top-right corner.
void clickCard(CardList *list, const QString &key)
{
    const QRect r = list->cardRect(key);
    QVERIFY2(r.isValid(), qPrintable(key));
    QTest::mouseClick(list->rowsView(), Qt::LeftButton, {}, QPoint(r.left() + 80, r.center().y()));
}

// Stands in for a long press: a context-menu event with the Mouse reason, delivered at once with
// sendEvent at the same point clickCard uses. The files screens start or extend their selection
// from it.
void holdCard(CardList *list, const QString &key)
{
    const QRect r = list->cardRect(key);
    QVERIFY(r.isValid());
    const QPoint pos(r.left() + 80, r.center().y());
    // The event needs both the local position in the rows view and the same point in global
    // coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->rowsView()->mapToGlobal(pos));
    QApplication::sendEvent(list->rowsView(), &event);
}

// The last open dialog is the top one. When an error alert shows over a schedule sheet, this
// returns the alert.
QWidget *topDialog()
{
    const auto open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last()->widget();
}

// Searches only the top dialog, by object name. It gives null while no dialog or no such child
// exists, so WAIT_VERIFY(inDialog(...)) waits until the dialog has appeared.
template<class T = QPushButton>
T *inDialog(const char *name)
{
    QWidget *d = topDialog();
    return d ? d->findChild<T *>(QLatin1String(name)) : nullptr;
}

// An empty string while the label is missing, so WAIT_COMPARE keeps polling until the expected
// text shows.
QString dialogText(const char *name)
{
    auto *l = inDialog<QLabel>(name);
    return l ? l->text() : QString();
}

// Types like a user, so the field's own editing signals and checks run. Select-all then Backspace
// clears the field, so an empty text just leaves it empty.
void replaceText(QLineEdit *field, const QString &text)
{
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text) {
        // ASCII goes through keyClick with the character. Anything else, such as the ö in
        // "../böse/name", goes out as a press and release carrying only the text, since no plain
        // key code stands for it.
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else { // as a keyboard layout with the letter types it
            QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Matches the whole path without the query. So "files" and "files/content" are counted apart, and
// listings of different directories all count under "files".
int requestsTo(Fixture &f, const QString &method, const QString &rest)
{
    return f.backend().count(method, kBase + rest);
}

// The most recent matching request, used to inspect its query, headers, form fields or parts.
testing::RecordedRequest lastTo(Fixture &f, const QString &method, const QString &rest)
{
    return f.backend().last(method, kBase + rest);
}

// Field names in the order they were sent, so comparisons also check the order of the form.
QStringList formNames(const testing::RecordedRequest &r)
{
    QStringList out;
    for (const auto &[name, value] : r.form)
        out << name;
    return out;
}

// No request of any kind named an id 0 in its path.
bool sentIdZero(Fixture &f)
{
    // Catches an id 0 both at the end of a path ("network/0") and in the middle
    // ("schedules/0/tasks/11"). A path ending in "/10" does not match, because the slash must come
    // right before the 0.
    for (const auto &r : f.backend().requests())
        if (r.path.endsWith(QLatin1String("/0")) || r.path.contains(QLatin1String("/0/")))
            return true;
    return false;
}

bool toastShown(Fixture &f, const QString &text)
{
    // Looks through the whole window for labels named toastText with exactly this text. A toast
    // that has already timed out is not found.
    for (QLabel *l : f.ui.window->findChildren<QLabel *>(QStringLiteral("toastText")))
        if (l->text() == text)
            return true;
    return false;
}

// With no size, the "size" key is left out rather than sent as null. The size is taken as json so
// tests can also send strings such as "1536" or "viel".
json fileEntry(const char *name, bool directory, json size = nullptr)
{
    json e = {{"name", name}, {"is_directory", directory}};
    if (!size.is_null())
        e["size"] = size;
    return e;
}

// Flat and attribute-wrapped schedules, tasks inline and under relationships,
// and ids that are no integers.
json scheduleList()
{
    // Schedule 1 is flat with its tasks inline, and its third task has no id.
    json list = json::array();
    json tasks = json::array();
    tasks.push_back({{"id", 11}, {"action", "command"}, {"payload", "say hi"}, {"time_offset", 30}});
    tasks.push_back({{"id", 12}, {"action", "backup"}});
    tasks.push_back({{"action", "power"}, {"payload", "restart"}, {"time_offset", 5}});
    list.push_back({{"id", 1}, {"name", "Neustart"}, {"minute", "0"}, {"hour", "*/6"}, {"is_active", true},
                    {"tasks", tasks}});
    // A task wrapped in "attributes", which the screen must unwrap to find id 21.
    const json task21 = {{"attributes", {{"id", 21}, {"action", "power"}, {"payload", "stop"}}}};
    json relationships = json::object();
    relationships["tasks"]["data"] = json::array({task21});
    // Schedule 2 is wrapped in "attributes" and gives minute and hour as numbers (30, 3). Its
    // tasks come under relationships.tasks.data, not inline.
    const json attributes = {{"id", 2},           {"name", "Nacht"},         {"minute", 30}, {"hour", 3},
                             {"day_of_week", "1-5"}, {"relationships", relationships}};
    list.push_back({{"attributes", attributes}});
    // An id that is not an integer. schedulesCards expects this card and its task lines to offer
    // no action, even though its task has id 31.
    json broken = {{"id", "abc"}, {"name", "Kaputt"}};
    broken["tasks"] = json::array({json{{"id", 31}, {"action", "backup"}}});
    list.push_back(broken);
    return list;
}

// The fake backend compresses plain JSON replies; a long file goes faster
// as it is.
FakeReply unpacked(FakeReply reply)
{
    // Returns the reply with only its content type changed. The large-file editor tests wrap their
    // multi-megabyte replies with it.
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name. Every test builds its own Fixture, so routes and recorded requests start empty.
class TestGameServerTools : public QObject {
    Q_OBJECT
private slots:
    // Runs the UI clock at one hundredth of normal speed, so animations and timed UI steps end
    // quickly. cleanup puts it back so one test's scale does not carry into the next.
    void init() { ui::clock::setScale(0.01); }
    void cleanup() { ui::clock::setScale(1.0); }

    // ---- files ----

    void filesDirectoryQuery_data()
    {
        // The query is form-encoded. "/my world" becomes "%2Fmy+world", and in the third row "+"
        // becomes %2B and "&" becomes %26. The root shows the screen's own title, any other folder
        // its path.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("rawQuery");
        QTest::addColumn<QString>("title");
        QTest::newRow("root") << "/" << "directory=%2F" << "Dateien";
        QTest::newRow("space") << "/my world" << "directory=%2Fmy+world" << "/my world";
        QTest::newRow("plus") << "/C++ mods/a&b" << "directory=%2FC%2B%2B+mods%2Fa%26b" << "/C++ mods/a&b";
    }
    void filesDirectoryQuery()
    {
        QFETCH(QString, path);
        QFETCH(QString, rawQuery);
        QFETCH(QString, title);
        Fixture f;
        prepare(f);
        // An empty "files" array must give the Empty state with its message, not a failure.
        f.backend().on("GET", kBase + "files", FakeReply::success({{"files", json::array()}}));
        auto *screen = open<GameServerFilesScreen>(gameserver_screens::createFilesScreen(path));
        QVERIFY(screen);
        WAIT_COMPARE(screen->list()->state(), ui::ListView::State::Empty);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Dieser Ordner ist leer"));
        // Compared raw, so the exact encoding counts, not just the decoded value.
        QCOMPARE(lastTo(f, "GET", "files").rawQuery, rawQuery);
        QCOMPARE(lastTo(f, "GET", "files").header("Authorization"), QStringLiteral("Bearer test-token"));
        QCOMPARE(screen->titleBar()->findChild<QLabel *>("appBarTitle")->text(), title);
    }

    void filesLongListingFillsInSlices_data()
    {
        // Empty: the listing fills undisturbed. "reload": a pull-to-refresh with a different
        // listing starts while the first is still filling. "leave": back is pressed at that
        // moment.
        QTest::addColumn<QString>("during"); // what happens while the list fills
        QTest::newRow("nothing") << "";
        QTest::newRow("a reload") << "reload";
        QTest::newRow("leaving") << "leave";
    }
    void filesLongListingFillsInSlices()
    {
        QFETCH(QString, during);
        Fixture f;
        prepare(f);
        // Every tenth entry is a directory, and each size is i % 1000. For example, i = 1234 gives
        // the file "datei-1234" with size 234.
        auto listing = [](int count, const char *prefix) {
            json files = json::array();
            for (int i = 0; i < count; ++i)
                files.push_back(fileEntry((prefix + std::to_string(i)).c_str(), i % 10 == 0, i % 1000));
            return files;
        };
        constexpr int kFiles = 2500;
        f.backend().on("GET", kBase + "files", FakeReply::success({{"files", listing(kFiles, "datei-")}}));
        // A QPointer turns null once the screen is deleted, which the "leave" row waits for.
        QPointer<GameServerFilesScreen> screen = new GameServerFilesScreen;
        // The first rows that show, and what happens right then.
        int first = -1;
        // Runs only for the first rows inserted and records how many came at once. The screen is
        // the context object, so the connection ends when the screen is deleted.
        connect(screen->list()->cards(), &QAbstractItemModel::rowsInserted, screen, [&] {
            if (first >= 0)
                return;
            first = screen->list()->cards()->rowCount();
            if (during == QLatin1String("reload")) {
                // Swaps the route so the reload gets 300 "neu-" entries. The refresh is queued
                // with a zero timer so it starts after this insertion returns, not from inside the
                // model's signal.
                f.backend().off("GET", kBase + "files");
                f.backend().on("GET", kBase + "files", FakeReply::success({{"files", listing(300, "neu-")}}));
                QTimer::singleShot(0, screen, [screen] { screen->list()->scrollArea()->triggerRefresh(); });
            } else if (during == QLatin1String("leave")) {
                // Back is also queued, so the screen goes away while later slices of the listing
                // are still due.
                QTimer::singleShot(0, screen, [] { ui::Navigator::instance().back(); });
            }
        });
        open<GameServerFilesScreen>(screen);
        WAIT_VERIFY(first >= 0);
        // The first screenful, not the whole listing, in one turn.
        QVERIFY2(first > 0 && first < kFiles / 10, qPrintable(QString::number(first)));
        if (during == QLatin1String("leave")) {
            WAIT_VERIFY(!screen);
            return;
        }
        const int count = during.isEmpty() ? kFiles : 300;
        const char *prefix = during.isEmpty() ? "datei-" : "neu-";
        // Waits for the refresh indicator to end and for the exact count of the newest load: 2500
        // undisturbed, 300 after the reload.
        WAIT_VERIFY(!screen->list()->isRefreshing() && screen->list()->cards()->rowCount() == count);
        // Gives any slice of the outdated load the chance to land, so the checks below would see
        // it if it did.
        Fixture::settle();
        // Exactly the newest load's entries, in their order, each with its
        // kind and size; nothing of an outdated load lands later.
        const QStringList shown = titles(screen->list());
        QCOMPARE(shown.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(shown.at(i), QString::fromLatin1(prefix) + QString::number(i));
            const Card *c = card(screen->list(), shown.at(i));
            // Directories get the folder icon, files the file icon.
            QCOMPARE(c->icon, i % 10 == 0 ? QStringLiteral("folder") : QStringLiteral("insert_drive_file"));
            // Directories show no size even though one was sent. File sizes here are all below
            // 1000, so they show in bytes, such as "234 B".
            QCOMPARE(c->subtitle, i % 10 == 0 ? QString() : QStringLiteral("%1 B").arg(i % 1000));
        }
        // One listing request, or two when a reload came in between.
        QCOMPARE(f.backend().count("GET", kBase + "files"), during.isEmpty() ? 1 : 2);
    }

    void filesSizesAndKinds()
    {
        Fixture f;
        prepare(f);
        // Sizes come as integers, a numeric string, a non-numeric string or not at all. Two
        // entries use older shapes: one marked only with is_file false, and one with no kind flag
        // at all.
        json files = json::array({fileEntry("a.txt", false, 1023), fileEntry("b.bin", false, 1800),
                                  fileEntry("c", false, 1048575), fileEntry("d", false, 1048576),
                                  fileEntry("e", false, "1536"), fileEntry("f", false, 2560),
                                  fileEntry("g", false), fileEntry("h", false, "viel"),
                                  fileEntry("plugins", true, 4096), fileEntry("world.TAR.GZ", false, 10),
                                  fileEntry("save.gz", false, 10), fileEntry("pack.zip", true),
                                  {{"name", "legacy"}, {"is_file", false}}, {{"name", "plain"}}});
        f.backend().on("GET", kBase + "files", FakeReply::success(files));
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen);
        QVERIFY(waitForList(screen->list()));
        CardList *list = screen->list();
        // The units step by 1024, and the count is rounded. 1800 B is 1.76 KB, shown as "2 KB".
        // 1048575 B is 1023.999 KB, which rounds to "1024 KB" and stays below MB. 1048576 B is
        // "1.0 MB". "1536" is read as 1.5 KB, shown as "2 KB". 2560 is 2.5 KB, shown as "3 KB". A
        // missing or non-numeric size shows nothing, as does any directory's.
        const QList<QPair<QString, QString>> sizes{{"a.txt", "1023 B"}, {"b.bin", "2 KB"},  {"c", "1024 KB"},
                                                   {"d", "1.0 MB"},     {"e", "2 KB"},      {"f", "3 KB"},
                                                   {"g", ""},           {"h", ""},          {"plugins", ""}};
        for (const auto &[name, size] : sizes)
            QCOMPARE(card(list, name)->subtitle, size);
        // Order as the server sent it.
        QCOMPARE(titles(list).first(), QStringLiteral("a.txt"));
        QCOMPARE(titles(list).last(), QStringLiteral("plain"));
        // is_file false counts as a directory, and an entry with no flag counts as a file. Only
        // the .tar.gz name, in any case, gets the archive icon. A bare .gz does not, and a
        // directory named .zip stays a folder.
        QCOMPARE(card(list, "plugins")->icon, QStringLiteral("folder"));
        QCOMPARE(card(list, "legacy")->icon, QStringLiteral("folder"));
        QCOMPARE(card(list, "plain")->icon, QStringLiteral("insert_drive_file"));
        QCOMPARE(card(list, "world.TAR.GZ")->icon, QStringLiteral("archive"));
        QCOMPARE(card(list, "save.gz")->icon, QStringLiteral("insert_drive_file"));
        QCOMPARE(card(list, "pack.zip")->icon, QStringLiteral("folder"));

        // Opens the entry's menu through its "menu" button, reads the item texts and closes the
        // menu so the next call starts fresh. It gives an empty list when no menu opened.
        auto menuItems = [&](const QString &name) {
            clickAction(list, name, "menu");
            QStringList items;
            if (QMenu *menu = screen->entryMenu())
                for (QAction *a : menu->actions())
                    items << a->text();
            if (screen->entryMenu())
                screen->entryMenu()->close();
            return items;
        };
        // Only the .tar.gz file offers unpacking. The .gz file and the directory named .zip offer
        // just rename and delete.
        const QStringList withUnpack{"Umbenennen", "Entpacken", "Löschen"};
        const QStringList withoutUnpack{"Umbenennen", "Löschen"};
        QCOMPARE(menuItems("world.TAR.GZ"), withUnpack);
        QCOMPARE(menuItems("save.gz"), withoutUnpack);
        QCOMPARE(menuItems("pack.zip"), withoutUnpack);
    }

    void filesTapOpensDirectoryOrEditor()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "files",
                       FakeReply::success({{"files", json::array({fileEntry("plugins", true),
                                                                  fileEntry("backup.zip", false, 10)})}}));
        f.backend().on("GET", kBase + "files/content", FakeReply::success({{"contents", "x"}}));
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen(QStringLiteral("/srv")));
        QVERIFY(waitForList(screen->list()));
        // Tapping a directory pushes a new files screen for the joined path "/srv/plugins", and
        // that screen lists that directory.
        clickCard(screen->list(), "plugins");
        WAIT_VERIFY(qobject_cast<GameServerFilesScreen *>(shell::current()) != screen);
        auto *sub = qobject_cast<GameServerFilesScreen *>(shell::current());
        QVERIFY(sub);
        QCOMPARE(sub->path, QStringLiteral("/srv/plugins"));
        WAIT_COMPARE(lastTo(f, "GET", "files").queryValue("directory"), QStringLiteral("/srv/plugins"));
        // Back shows the parent as it was, without a reload.
        const int loads = requestsTo(f, "GET", "files");
        QTest::mouseClick(sub->titleBar()->backButton(), Qt::LeftButton);
        WAIT_COMPARE(shell::current(), screen);
        // Archives open in the editor too.
        clickCard(screen->list(), "backup.zip");
        WAIT_VERIFY(qobject_cast<GameServerFileEditorScreen *>(shell::current()));
        QCOMPARE(qobject_cast<GameServerFileEditorScreen *>(shell::current())->path, QStringLiteral("/srv/backup.zip"));
        QCOMPARE(requestsTo(f, "GET", "files"), loads);
    }

    // A listing with one name twice: each card opens and selects its own entry.
    void filesDuplicateNamesKeepTheirEntries()
    {
        Fixture f;
        prepare(f);
        // The listing comes as a bare array rather than under "files", and the screen accepts it
        // in this shape too.
        f.backend().on("GET", kBase + "files",
                       FakeReply::success(json::array({fileEntry("world", true), fileEntry("world", false, 10)})));
        f.backend().on("GET", kBase + "files/content", FakeReply::success({{"contents", "x"}}));
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen);
        CardList *list = screen->list();
        QVERIFY(waitForList(list));
        QCOMPARE(titles(list), QStringList({"world", "world"}));
        // Keys differ although the names are equal, so selection and navigation cannot mix up the
        // two rows.
        const QString first = list->cards()->at(0).key;
        const QString second = list->cards()->at(1).key;
        QVERIFY(first != second);
        QCOMPARE(list->cards()->at(0).icon, QStringLiteral("folder"));
        QCOMPARE(list->cards()->at(1).icon, QStringLiteral("insert_drive_file"));

        // Only the held card is highlighted. Its twin with the same name stays plain.
        holdCard(list, second);
        QCOMPARE(card(list, second)->background, theme::withOpacity(theme::kAccent, 0.15));
        QCOMPARE(card(list, first)->background, theme::kSurface);
        // With only this card selected, a tap removes it and the selection ends. The next tap then
        // opens the entry instead of toggling it.
        clickCard(list, second);
        QVERIFY(screen->selection().isEmpty());

        clickCard(list, second);
        WAIT_VERIFY(qobject_cast<GameServerFileEditorScreen *>(shell::current()));
        // The file twin opens in the editor, not the directory twin.
        QCOMPARE(qobject_cast<GameServerFileEditorScreen *>(shell::current())->path, QStringLiteral("/world"));
    }

    void filesSelectionBulkDelete()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "files",
                       FakeReply::success({{"files", json::array({fileEntry("a.jar", false, 1), fileEntry("b", true),
                                                                  fileEntry("c.yml", false, 1)})}}));
        // Every bulk delete fails until the route is replaced further down, so the failure path
        // can be checked first.
        f.backend().on("DELETE", kBase + "files/bulk", FakeReply::error("Gesperrt"));
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen(QStringLiteral("/plugins")));
        CardList *list = screen->list();
        QVERIFY(waitForList(list));
        auto *bar = screen->titleBar();
        auto *title = bar->findChild<QLabel *>("appBarTitle");
        // Upload shows outside a selection. During a selection it gives way to the bulk actions.
        QVERIFY(bar->findChild<QToolButton *>("filesUpload")->isVisible());

        holdCard(list, "c.yml");
        QCOMPARE(title->text(), QStringLiteral("1 ausgewählt"));
        // No card offers its menu while a selection is active.
        QVERIFY(actionsOf(list, "a.jar").isEmpty()); // no menus while selecting
        QVERIFY(!bar->findChild<QToolButton *>("filesUpload")->isVisible());
        QVERIFY(bar->findChild<QToolButton *>("filesBulkDelete")->isVisible());
        // a.jar is added; b is added and then removed again. The selection keeps the order the
        // entries were picked in, c.yml first.
        clickCard(list, "a.jar"); // taps toggle now
        clickCard(list, "b");
        clickCard(list, "b");
        QCOMPARE(screen->selection(), QStringList({"c.yml", "a.jar"}));
        QCOMPARE(title->text(), QStringLiteral("2 ausgewählt"));
        QCOMPARE(card(list, "a.jar")->background, theme::withOpacity(theme::kAccent, 0.15));
        QCOMPARE(card(list, "b")->background, theme::kSurface);

        // Cancelled: nothing is sent.
        QTest::mouseClick(bar->findChild<QToolButton *>("filesBulkDelete"), Qt::LeftButton);
        WAIT_COMPARE(dialogText("alertTitle"), QStringLiteral("Löschen?"));
        QCOMPARE(dialogText("alertText"), QStringLiteral("2 Einträge werden gelöscht."));
        QTest::mouseClick(inDialog("alertCancel"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(requestsTo(f, "DELETE", "files/bulk"), 0);

        // A failure keeps the selection and shows the server's text.
        QTest::mouseClick(bar->findChild<QToolButton *>("filesBulkDelete"), Qt::LeftButton);
        WAIT_VERIFY(inDialog("alertConfirm"));
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_COMPARE(dialogText("alertText"), QStringLiteral("Gesperrt"));
        const auto sent = lastTo(f, "DELETE", "files/bulk");
        // The folder first, then one indexed names[i] field per selected entry, in selection
        // order.
        QCOMPARE(formNames(sent), QStringList({"directory", "names[0]", "names[1]"}));
        QCOMPARE(sent.formValue("directory"), QStringLiteral("/plugins"));
        QCOMPARE(sent.formValue("names[0]"), QStringLiteral("c.yml"));
        QCOMPARE(sent.formValue("names[1]"), QStringLiteral("a.jar"));
        // After the failure both entries are still selected, so the user can try again.
        QCOMPARE(screen->selection().size(), 2);
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());

        // Success reloads and ends the selection.
        f.backend().on("DELETE", kBase + "files/bulk", FakeReply::success());
        const int loads = requestsTo(f, "GET", "files");
        QTest::mouseClick(bar->findChild<QToolButton *>("filesBulkDelete"), Qt::LeftButton);
        WAIT_VERIFY(inDialog("alertConfirm"));
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        // A successful delete reloads the listing once. The selection then ends, and the title
        // goes back to the folder path.
        WAIT_COMPARE(requestsTo(f, "GET", "files"), loads + 1);
        WAIT_VERIFY(screen->selection().isEmpty());
        QCOMPARE(title->text(), QStringLiteral("/plugins"));
    }

    void filesPullEndsSelectionAndPackSendsNames()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "files",
                       FakeReply::success({{"files", json::array({fileEntry("x", false, 1), fileEntry("y", false, 1)})}}));
        f.backend().on("POST", kBase + "files/compress", FakeReply::success());
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen);
        QVERIFY(waitForList(screen->list()));
        holdCard(screen->list(), "y");
        QCOMPARE(screen->selection(), QStringList({"y"}));
        // A pull-to-refresh clears the selection and loads again.
        screen->list()->scrollArea()->triggerRefresh();
        WAIT_VERIFY(screen->selection().isEmpty());
        WAIT_COMPARE(requestsTo(f, "GET", "files"), 2);

        QVERIFY(waitForList(screen->list()));
        // Selects y and then x. The compress request lists them in that order.
        holdCard(screen->list(), "y");
        clickCard(screen->list(), "x");
        QTest::mouseClick(screen->titleBar()->findChild<QToolButton *>("filesCompress"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "POST", "files/compress"), 1);
        const auto sent = lastTo(f, "POST", "files/compress");
        QCOMPARE(formNames(sent), QStringList({"directory", "names[0]", "names[1]"}));
        QCOMPARE(sent.formValue("names[0]"), QStringLiteral("y"));
        QCOMPARE(sent.formValue("names[1]"), QStringLiteral("x"));
        QVERIFY(ui::openDialogs().isEmpty()); // packing asks nothing
    }

    void filesSingleDeleteUnpackAndRename()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "files",
                       FakeReply::success({{"files", json::array({fileEntry("a.jar", false, 1),
                                                                  fileEntry("old.zip", false, 1)})}}));
        f.backend().on("DELETE", kBase + "files", FakeReply::success());
        f.backend().on("POST", kBase + "files/decompress", FakeReply::success());
        f.backend().on("POST", kBase + "files/rename", FakeReply::success());
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen(QStringLiteral("/plugins")));
        CardList *list = screen->list();
        QVERIFY(waitForList(list));

        auto choose = [&](const QString &name, const QString &item) {
            clickAction(list, name, "menu");
            WAIT_VERIFY(screen->entryMenu());
            for (QAction *a : screen->entryMenu()->actions())
                if (a->text() == item)
                    a->trigger();
        };
        // A single delete goes out without a confirmation, as a form-encoded DELETE carrying the
        // full path. The listing reloads afterwards.
        choose("a.jar", "Löschen");
        WAIT_COMPARE(requestsTo(f, "DELETE", "files"), 1);
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(lastTo(f, "DELETE", "files").formValue("path"), QStringLiteral("/plugins/a.jar"));
        QVERIFY(lastTo(f, "DELETE", "files").header("Content-Type").startsWith(
            QLatin1String("application/x-www-form-urlencoded")));
        WAIT_COMPARE(requestsTo(f, "GET", "files"), 2);
        QVERIFY(waitForList(list));

        // Unpacking sends the folder and the bare name separately, then reloads.
        choose("old.zip", "Entpacken");
        WAIT_COMPARE(requestsTo(f, "POST", "files/decompress"), 1);
        QCOMPARE(lastTo(f, "POST", "files/decompress").formValue("directory"), QStringLiteral("/plugins"));
        QCOMPARE(lastTo(f, "POST", "files/decompress").formValue("name"), QStringLiteral("old.zip"));
        WAIT_COMPARE(requestsTo(f, "GET", "files"), 3);
        QVERIFY(waitForList(list));

        // Same name, empty, blanks: nothing goes out.
        for (const QString &typed : {QStringLiteral("a.jar"), QString(), QStringLiteral("   ")}) {
            choose("a.jar", "Umbenennen");
            WAIT_VERIFY(inDialog<ui::InputField>("renameInput"));
            QCOMPARE(inDialog<ui::InputField>("renameInput")->text(), QStringLiteral("a.jar"));
            replaceText(inDialog<ui::InputField>("renameInput"), typed);
            QTest::mouseClick(inDialog("promptConfirm"), Qt::LeftButton);
            WAIT_VERIFY(ui::openDialogs().isEmpty());
        }
        QCOMPARE(requestsTo(f, "POST", "files/rename"), 0);
        choose("a.jar", "Umbenennen");
        WAIT_VERIFY(inDialog<ui::InputField>("renameInput"));
        // The blanks around the name are trimmed away. Enter on the keypad confirms as well as the
        // button does.
        replaceText(inDialog<ui::InputField>("renameInput"), QStringLiteral("  b.jar "));
        QTest::keyClick(inDialog<ui::InputField>("renameInput"), Qt::Key_Enter, Qt::KeypadModifier);
        WAIT_COMPARE(requestsTo(f, "POST", "files/rename"), 1);
        // The old entry goes as a full path, the new name as a bare name.
        QCOMPARE(lastTo(f, "POST", "files/rename").formValue("path"), QStringLiteral("/plugins/a.jar"));
        QCOMPARE(lastTo(f, "POST", "files/rename").formValue("name"), QStringLiteral("b.jar"));
    }

    // A new name that is a path (or "." / "..") is refused before anything
    // goes out, whether typed for a rename or for a new folder.
    void filesNamesThatArePathsAreRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::newRow("rename up and over") << "rename" << "../böse/name";
        QTest::newRow("rename into a folder") << "rename" << "sub/a.jar";
        QTest::newRow("rename to dot") << "rename" << ".";
        // Blanks are trimmed before the check, so " .. " is refused like "..".
        QTest::newRow("rename to dot dot, blanks around") << "rename" << " .. ";
        // Any slash is refused, wherever it stands.
        QTest::newRow("folder through its parent") << "folder" << "neu/../ordner";
        QTest::newRow("folder from the root") << "folder" << "/ordner";
        QTest::newRow("folder trailing slash") << "folder" << "ordner/";
        QTest::newRow("folder dot") << "folder" << ".";
        QTest::newRow("folder dot dot") << "folder" << "..";
    }
    void filesNamesThatArePathsAreRefused()
    {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "files", FakeReply::success(json::array({fileEntry("a.jar", false, 1)})));
        f.backend().on("POST", kBase + "files/rename", FakeReply::success());
        f.backend().on("POST", kBase + "files/directory", FakeReply::success());
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen(QStringLiteral("/plugins")));
        CardList *list = screen->list();
        QVERIFY(waitForList(list));
        // Rename goes through the entry's menu, a new folder through the title-bar button. Both
        // end in a prompt with a different input name.
        const bool rename = action == QLatin1String("rename");
        if (rename) {
            clickAction(list, "a.jar", "menu");
            WAIT_VERIFY(screen->entryMenu());
            for (QAction *a : screen->entryMenu()->actions())
                if (a->text() == QLatin1String("Umbenennen"))
                    a->trigger();
        } else {
            QTest::mouseClick(screen->titleBar()->findChild<QToolButton *>("filesNewFolder"), Qt::LeftButton);
        }
        const char *input = rename ? "renameInput" : "newFolderInput";
        WAIT_VERIFY(inDialog<ui::InputField>(input));
        replaceText(inDialog<ui::InputField>(input), typed);
        QTest::mouseClick(inDialog("promptConfirm"), Qt::LeftButton);
        // The refusal shows as an error alert, and neither request goes out.
        WAIT_COMPARE(dialogText("alertTitle"), QStringLiteral("Fehler"));
        QCOMPARE(dialogText("alertText"),
                 QStringLiteral("Der Name darf kein \"/\" enthalten und nicht \".\" oder \"..\" sein."));
        QCOMPARE(requestsTo(f, "POST", "files/rename"), 0);
        QCOMPARE(requestsTo(f, "POST", "files/directory"), 0);
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        // Still only the first listing: a refused name does not reload.
        QCOMPARE(requestsTo(f, "GET", "files"), 1);
    }

    // Listed entries that name no entry of this directory ("..", ".", a
    // path, nothing) offer no menu, open nothing and join no selection.
    void filesEntriesThatAreNoNameStayPut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        // Each row places an entry that does not name anything in this folder before a normal
        // file.
        QTest::newRow("dot dot") << ".." << true;
        QTest::newRow("dot") << "." << true;
        QTest::newRow("dot dot as a file") << ".." << false;
        QTest::newRow("a path up") << "../../etc" << true;
        QTest::newRow("no name") << "" << false;
    }
    void filesEntriesThatAreNoNameStayPut()
    {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        Fixture f;
        prepare(f);
        json entry = {{"name", name.toStdString()}, {"is_directory", directory}};
        // For the "no name" row the key is dropped entirely, and the card's title then shows an
        // empty text.
        if (name.isEmpty())
            entry.erase("name");
        f.backend().on("GET", kBase + "files", FakeReply::success(json::array({entry, fileEntry("a.jar", false, 1)})));
        f.backend().on("GET", kBase + "files/content", FakeReply::success({{"contents", "x"}}));
        f.backend().on("DELETE", kBase + "files/bulk", FakeReply::success());
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen);
        CardList *list = screen->list();
        QVERIFY(waitForList(list));
        // The first card's key, whatever the screen derived it from.
        const QString key = list->cards()->at(0).key;
        QCOMPARE(list->cards()->at(0).title, name); // listed as sent
        QVERIFY(actionsOf(list, key).isEmpty());
        QCOMPARE(actionsOf(list, "a.jar"), QStringList({"menu"}));

        // A tap on the card stays on the same screen, and a hold starts no selection.
        clickCard(list, key);
        Fixture::settle();
        QCOMPARE(shell::current(), screen);
        holdCard(list, key);
        QVERIFY(screen->selection().isEmpty());
        // With a.jar selected, a tap on the unnamed card does not add it, so only a.jar is
        // deleted.
        holdCard(list, "a.jar");
        clickCard(list, key);
        QCOMPARE(screen->selection(), QStringList({"a.jar"}));
        QTest::mouseClick(screen->titleBar()->findChild<QToolButton *>("filesBulkDelete"), Qt::LeftButton);
        WAIT_VERIFY(inDialog("alertConfirm"));
        QCOMPARE(dialogText("alertText"), QStringLiteral("1 Einträge werden gelöscht."));
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "DELETE", "files/bulk"), 1);
        QCOMPARE(formNames(lastTo(f, "DELETE", "files/bulk")), QStringList({"directory", "names[0]"}));
        QCOMPARE(lastTo(f, "DELETE", "files/bulk").formValue("names[0]"), QStringLiteral("a.jar"));
        // No tap ever fetched a file's content.
        QCOMPARE(requestsTo(f, "GET", "files/content"), 0);
    }

    void filesNewFolderAndUpload()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "files", FakeReply::success(json::array()));
        // Creating a folder fails with this server text, so the error path can be checked.
        f.backend().on("POST", kBase + "files/directory", FakeReply::error("Name vergeben"));
        f.backend().on("POST", kBase + "files/upload", FakeReply::success());
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen(QStringLiteral("/data")));
        WAIT_COMPARE(screen->list()->state(), ui::ListView::State::Empty);
        auto *bar = screen->titleBar();

        QTest::mouseClick(bar->findChild<QToolButton *>("filesNewFolder"), Qt::LeftButton);
        WAIT_COMPARE(dialogText("dialogTitle"), QStringLiteral("Neuer Ordner"));
        QCOMPARE(inDialog("promptConfirm")->text(), QStringLiteral("Erstellen"));
        QCOMPARE(inDialog("promptCancel")->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(inDialog<ui::InputField>("newFolderInput")->placeholderText(), QStringLiteral("Ordnername"));
        // The prompt puts the focus in its field without a click.
        WAIT_VERIFY(inDialog<ui::InputField>("newFolderInput")->hasFocus());
        QTest::keyClicks(inDialog<ui::InputField>("newFolderInput"), QStringLiteral(" maps "));
        // Enter in the one-line dialog confirms it.
        QTest::keyClick(inDialog<ui::InputField>("newFolderInput"), Qt::Key_Return);
        WAIT_COMPARE(requestsTo(f, "POST", "files/directory"), 1);
        QCOMPARE(lastTo(f, "POST", "files/directory").formValue("directory"), QStringLiteral("/data"));
        // " maps " was typed and arrives trimmed.
        QCOMPARE(lastTo(f, "POST", "files/directory").formValue("name"), QStringLiteral("maps"));
        // The prompt closes and the server's text shows in an alert.
        WAIT_COMPARE(dialogText("alertText"), QStringLiteral("Name vergeben"));
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());

        // Several picked: only the first goes up, under its own name.
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("my map.zip"));
        const QString second = dir.filePath(QStringLiteral("other.txt"));
        for (const QString &p : {first, second}) {
            QFile file(p);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("PK\x03\x04 data");
        }
        // The picker returns two paths, but only the first is uploaded.
        f.core.plugins.filePicker->paths = {first, second};
        QTest::mouseClick(bar->findChild<QToolButton *>("filesUpload"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "POST", "files/upload"), 1);
        const auto sent = lastTo(f, "POST", "files/upload");
        // Multipart with two parts in order: the folder as text, then the file under its own file
        // name, with bytes unchanged.
        QCOMPARE(sent.parts.size(), 2);
        QCOMPARE(sent.parts.at(0).name, QStringLiteral("directory"));
        QCOMPARE(QString::fromUtf8(sent.parts.at(0).content), QStringLiteral("/data"));
        QCOMPARE(sent.parts.at(1).name, QStringLiteral("file"));
        QCOMPARE(sent.parts.at(1).filename, QStringLiteral("my map.zip"));
        QCOMPARE(sent.parts.at(1).contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(sent.parts.at(1).content, QByteArray("PK\x03\x04 data"));
        // A successful upload reloads the listing.
        WAIT_COMPARE(requestsTo(f, "GET", "files"), 2);

        // Nothing picked: nothing happens.
        f.core.plugins.filePicker->paths.clear();
        QTest::mouseClick(bar->findChild<QToolButton *>("filesUpload"), Qt::LeftButton);
        Fixture::settle();
        QCOMPARE(requestsTo(f, "POST", "files/upload"), 1);
    }

    void filesFailedListingRetries()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "files", FakeReply::error("kaputt", 500));
        auto *screen = open<GameServerFilesScreen>(new GameServerFilesScreen);
        // A 500 gives the Failed state with a fixed message. The server's text "kaputt" is not
        // shown.
        WAIT_COMPARE(screen->list()->state(), ui::ListView::State::Failed);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Dateien konnten nicht geladen werden."));
        // Retry picks up the swapped route and shows the new listing.
        f.backend().on("GET", kBase + "files", FakeReply::success(json::array({fileEntry("a", false, 1)})));
        QTest::mouseClick(screen->list()->retryButton(), Qt::LeftButton);
        QVERIFY(waitForList(screen->list()));
        QCOMPARE(titles(screen->list()), QStringList({"a"}));
    }

    // ---- editor ----

    void editorRoundTrip_data()
    {
        QTest::addColumn<QString>("original");
        // Lines are the editor's blocks (paragraphs), counted from 0. The typing goes at the end
        // of the chosen block.
        QTest::addColumn<int>("line");     // the line typed at (its end); -1: no edit
        QTest::addColumn<QString>("typed"); // "\n" presses Return
        QTest::addColumn<QString>("expected");
        const QString nbsp(QChar(0x00A0));
        // Each row checks that the saved text keeps the file's own line endings and spaces. For
        // "crlf new line", Return after "one" inserts "\r\n", giving "one\r\nnew\r\ntwo". For
        // "mixed endings", every line keeps its own ending, the edited one too. For "empty file",
        // no line end is added.
        QTest::newRow("lf unchanged") << "a\nb\n" << -1 << "" << "a\nb\n";
        QTest::newRow("crlf unchanged") << "a\r\nb\r\n" << -1 << "" << "a\r\nb\r\n";
        QTest::newRow("crlf edited") << "one\r\ntwo\r\nthree\r\n" << 1 << "X" << "one\r\ntwoX\r\nthree\r\n";
        QTest::newRow("crlf new line") << "one\r\ntwo" << 0 << "\nnew" << "one\r\nnew\r\ntwo";
        QTest::newRow("lf new line") << "one\ntwo\n" << 1 << "\nthree" << "one\ntwo\nthree\n";
        QTest::newRow("nbsp elsewhere") << "a" + nbsp + "b\nc\n" << 1 << "X" << "a" + nbsp + "b\ncX\n";
        QTest::newRow("nbsp in edited line") << "a" + nbsp + "b\n" << 0 << "X" << "a" + nbsp + "bX\n";
        QTest::newRow("blanks kept") << "  lead\n\n\ntrail  \n\n" << -1 << "" << "  lead\n\n\ntrail  \n\n";
        QTest::newRow("mixed endings") << "a\r\nb\nc\r\n" << 2 << "X" << "a\r\nb\ncX\r\n";
        QTest::newRow("empty file") << "" << 0 << "hi" << "hi";
        // Only LF and CRLF end lines: other breaks of the editor stay what
        // they were in lines not touched (the line typed at is a paragraph
        // of the editor: a lone CR and U+2029 start one, U+2028 does not).
        const QString ls(QChar(0x2028));
        const QString ps(QChar(0x2029));
        // "x\ry\nc\n" makes three blocks (x, y, c) because the lone CR starts one. Block 2 is "c",
        // and the CR between x and y is saved as it was.
        QTest::newRow("lone cr elsewhere") << "x\ry\nc\n" << 2 << "X" << "x\ry\ncX\n";
        // U+2028 does not start a block, so block 1 is "z". The separator inside the JSON string
        // is saved unchanged.
        QTest::newRow("u2028 in a json string elsewhere")
            << "{\"s\": \"a" + ls + "b\"}\nz\n" << 1 << "X" << "{\"s\": \"a" + ls + "b\"}\nzX\n";
        QTest::newRow("u2029 elsewhere") << "p" + ps + "q\r\nr\r\n" << 2 << "X" << "p" + ps + "q\r\nrX\r\n";
        // "a\r\r\nb\r\n": the CR before the CRLF is kept as it was, and block 2 is "b".
        QTest::newRow("cr before crlf elsewhere") << "a\r\r\nb\r\n" << 2 << "X" << "a\r\r\nbX\r\n";
        QTest::newRow("u2028 kept in the edited line") << "a" + ls + "b\n" << 0 << "X" << "a" + ls + "bX\n";
        // The inserted line takes LF from the line it follows, and the lone CR after it is saved
        // unchanged.
        QTest::newRow("lone cr after an inserted line") << "a\nb\rc\n" << 0 << "\nnew" << "a\nnew\nb\rc\n";
    }
    void editorRoundTrip()
    {
        QFETCH(QString, original);
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Fixture f;
        // Overrides init's fast clock for this test.
        ui::clock::setScale(1.0); // the toast stays long enough to be read
        prepare(f);
        f.backend().on("GET", kBase + "files/content", FakeReply::success({{"contents", original.toStdString()}}));
        f.backend().on("PUT", kBase + "files", FakeReply::success());
        auto *editor = open<GameServerFileEditorScreen>(new GameServerFileEditorScreen(QStringLiteral("/cfg/a.txt")));
        // The save button appears only once the file has loaded.
        WAIT_VERIFY(editor->saveButton()->isVisible());
        QCOMPARE(lastTo(f, "GET", "files/content").queryValue("path"), QStringLiteral("/cfg/a.txt"));
        QPlainTextEdit *area = editor->editor();
        QVERIFY(area->isVisible());
        if (line >= 0) {
            QTextCursor cursor(area->document()->findBlockByNumber(line));
            cursor.movePosition(QTextCursor::EndOfBlock);
            area->setTextCursor(cursor);
            area->setFocus();
            // Each "\n" in typed becomes a Return keypress between the typed parts.
            const QStringList parts = typed.split(QLatin1Char('\n'));
            for (int i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(area, Qt::Key_Return);
                QTest::keyClicks(area, parts.at(i));
            }
        }
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // The save is one form PUT to "files" carrying path and contents.
        WAIT_COMPARE(requestsTo(f, "PUT", "files"), 1);
        QCOMPARE(lastTo(f, "PUT", "files").formValue("path"), QStringLiteral("/cfg/a.txt"));
        QCOMPARE(lastTo(f, "PUT", "files").formValue("contents"), expected);
        // Success shows a toast, and the editor stays open.
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(f, QStringLiteral("Gespeichert")), testing::kWaitMs);
        QCOMPARE(shell::current(), editor); // stays open
    }

    // A large file keeps the window answering while it is read and put into
    // the editor (the loop turns between the reply's arrival and the text
    // showing), arrives whole and unchanged, and a save sends exactly the
    // editor's text: untouched, the file as read; edited, with the edit.
    void editorLargeFile_data()
    {
        QTest::addColumn<QString>("original");
        QString log;
        // Builds at least 2.5 million characters from one line that contains quotes, a backslash,
        // a tab, U+00A0, an umlaut and an emoji (a surrogate pair). The minute is padded to two
        // digits, 00 to 59.
        for (int i = 0; log.size() < 2'500'000; ++i)
            log += QStringLiteral("[12:%1] Spieler \"Jörg\" \\ betritt die Welt 😀\tmit\u00a0Abstand\n")
                       .arg(i % 60, 2, 10, QLatin1Char('0'));
        QTest::newRow("log") << log;
        // Same text with CRLF endings.
        QTest::newRow("log with crlf") << QString(log).replace(QLatin1String("\n"), QLatin1String("\r\n"));
        // A single line with no break at all, ending in characters outside ASCII.
        QTest::newRow("one long line") << QString(2'000'000, QLatin1Char('x')) + QStringLiteral("é😀");
    }
    void editorLargeFile()
    {
        QFETCH(QString, original);
        Fixture f;
        prepare(f);
        // The large reply is sent through unpacked().
        f.backend().on("GET", kBase + "files/content", unpacked(FakeReply::success({{"contents", original.toStdString()}})));
        f.backend().on("PUT", kBase + "files", FakeReply::success());
        // Watches the client's network manager to learn when the content reply has finished.
        QNetworkAccessManager *nam = f.tavrel()->client->inner();
        bool arrived = false;
        // Set once the content reply finishes, and it stays set.
        connect(nam, &QNetworkAccessManager::finished, this, [&arrived](QNetworkReply *r) {
            arrived = arrived || r->url().path().endsWith(QLatin1String("/files/content"));
        });
        QPointer<GameServerFileEditorScreen> editor;
        int turns = 0; // of the loop, while the file is all there and not yet shown
        QTimer ticker;
        ticker.setInterval(0);
        // A zero-interval timer fires once per turn of the loop. It counts the turns in which the
        // reply has arrived but the save button is still hidden, that is, while the file is read
        // and put in.
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (arrived && editor && editor->saveButton()->isHidden())
                ++turns;
        });
        ticker.start();
        editor = open<GameServerFileEditorScreen>(new GameServerFileEditorScreen(QStringLiteral("/logs/latest.log")));
        WAIT_VERIFY(editor->saveButton()->isVisible());
        ticker.stop();
        QVERIFY(arrived);
        // More than two such turns show that the work was spread over the loop instead of blocking
        // it in one go.
        QVERIFY2(turns > 2, qPrintable(QString::number(turns)));
        // The document keeps block breaks as U+2029. Mapping them back to "\n" makes the text
        // comparable with shownText(original), the screen's own form of the file text.
        QString shown = editor->editor()->document()->toRawText();
        shown.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
        QVERIFY(shown == GameServerFileEditorScreen::shownText(original));
        // Loading alone must not count as an edit.
        QVERIFY(!editor->hasUnsavedInput());

        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "PUT", "files"), 1);
        // Untouched, the save sends back the file exactly as read, CRLF endings included.
        QVERIFY(lastTo(f, "PUT", "files").formValue("contents") == original);
        WAIT_VERIFY(editor->saveButton()->isVisible());

        // One character typed at the very start must give "X" plus the original.
        editor->editor()->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editor->editor(), QStringLiteral("X"));
        QVERIFY(editor->hasUnsavedInput());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "PUT", "files"), 2);
        QVERIFY(lastTo(f, "PUT", "files").formValue("contents") == QLatin1Char('X') + original);
        WAIT_VERIFY(!editor->hasUnsavedInput());
    }

    // Back while a large file loads leaves at once, and the load is dropped:
    // a download under way is cut off, a reply being read is read no further,
    // a text being put into the editor gets no further piece.
    void editorLeftWhileLoading_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("while it downloads") << "download";
        QTest::newRow("while it is read") << "read";
        QTest::newRow("while its pieces go into the editor") << "insert";
    }
    void editorLeftWhileLoading()
    {
        QFETCH(QString, phase);
        // In the download phase back is pressed directly. In the other two phases it is pressed
        // from the ticker below.
        const bool downloading = phase == QLatin1String("download");
        const bool inserting = phase == QLatin1String("insert");
        Fixture f;
        prepare(f);
        // Lines, so the pieces end after line breaks as in a real log; at
        // most a million characters go in per turn, so this takes several.
        std::string text;
        while (text.size() < 3'000'000)
            text += "[12:00:00] [Server thread/INFO]: Spieler hat die Welt betreten\n";
        FakeReply reply = unpacked(FakeReply::success({{"contents", text}}));
        // A stalled reply keeps the request running, which the download phase waits for before
        // pressing back.
        if (downloading)
            reply.withHostile(testing::Hostile::stall);
        f.backend().on("GET", kBase + "files/content", reply);
        QNetworkAccessManager *nam = f.tavrel()->client->inner();
        // True while any reply the manager owns is still running.
        auto running = [nam] {
            for (QNetworkReply *r : nam->findChildren<QNetworkReply *>())
                if (r->isRunning())
                    return true;
            return false;
        };
        bool arrived = false;
        connect(nam, &QNetworkAccessManager::finished, this, [&arrived](QNetworkReply *r) {
            arrived = arrived || r->url().path().endsWith(QLatin1String("/files/content"));
        });
        QPointer<GameServerFileEditorScreen> editor;
        bool pressed = false;
        // Characters the editor got after the press; shared, as the document
        // may outlive this function when a check fails.
        auto insertedAfter = std::make_shared<qsizetype>(0);
        auto pressedFlag = std::make_shared<bool>(false);
        // characterCount() includes the document's final paragraph separator, so one is taken off.
        // An empty editor gives 0.
        qsizetype inBefore = 0;
        // Sets both flags first, so any later insertion is counted, then records the text already
        // in. A failed QCOMPARE here returns only from the lambda.
        auto pressBack = [&] {
            pressed = *pressedFlag = true;
            inBefore = editor->editor()->document()->characterCount() - 1;
            QTest::mouseClick(editor->titleBar()->backButton(), Qt::LeftButton);
            QCOMPARE(shell::currentName(), QStringLiteral("base")); // at once
        };
        // Pressed in a turn of the loop after the reply came: while it is
        // read (the editor still empty), or once the first pieces are in.
        QTimer ticker;
        ticker.setInterval(0);
        // Stays idle in the download phase, before the reply arrives, after the press, once the
        // editor is gone, or once loading has ended. In the insert phase it also waits until some
        // text is in the document.
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (downloading || !arrived || pressed || !editor || !editor->saveButton()->isHidden())
                return;
            if (!inserting || !editor->editor()->document()->isEmpty())
                pressBack();
        });
        ticker.start();
        editor = open<GameServerFileEditorScreen>(new GameServerFileEditorScreen(QStringLiteral("/logs/latest.log")));
        // Adds up the characters inserted after the press.
        connect(editor->editor()->document(), &QTextDocument::contentsChange, this,
                [insertedAfter, pressedFlag](int, int, int added) {
                    if (*pressedFlag)
                        *insertedAfter += added;
                });
        if (downloading) {
            // Waits until the content request has gone out and is still in flight.
            WAIT_VERIFY(requestsTo(f, "GET", "files/content") == 1 && running());
            pressBack();
        } else {
            // Waits for the press or for the load to finish, and fails if the load finished before
            // back could be pressed.
            WAIT_VERIFY(pressed || (editor && editor->saveButton()->isVisible()));
            QVERIFY(pressed);
        }
        QCOMPARE(shell::currentName(), QStringLiteral("base"));
        // Part of the text, but not all of it, was in the editor when back was pressed. The text
        // is ASCII, so its byte size is its character count.
        if (inserting)
            QVERIFY2(inBefore > 0 && inBefore < qsizetype(text.size()), qPrintable(QString::number(inBefore)));
        // The editor is deleted, no reply is still running, and nothing was inserted after the
        // press.
        WAIT_VERIFY(!editor);
        WAIT_VERIFY(!running());
        QCOMPARE(*insertedAfter, 0);
    }

    void editorBinaryAsksBeforeSaving()
    {
        Fixture f;
        prepare(f);
        // The length is given so the embedded zero bytes stay part of the string.
        const std::string binary("PK\x03\x04\0\0\x14", 7);
        f.backend().on("GET", kBase + "files/content", FakeReply::success({{"contents", binary}}));
        f.backend().on("PUT", kBase + "files", FakeReply::success());
        auto *editor = open<GameServerFileEditorScreen>(new GameServerFileEditorScreen(QStringLiteral("/w.zip")));
        WAIT_VERIFY(editor->saveButton()->isVisible());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Saving content that is not text asks first. Cancel sends nothing.
        WAIT_COMPARE(dialogText("alertTitle"), QStringLiteral("Keine Textdatei"));
        QTest::mouseClick(inDialog("alertCancel"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        Fixture::settle();
        QCOMPARE(requestsTo(f, "PUT", "files"), 0);

        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        WAIT_VERIFY(inDialog("alertConfirm"));
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "PUT", "files"), 1);
        // Confirming sends the contents as the editor holds them.
        QCOMPARE(lastTo(f, "PUT", "files").formValue("contents"), QString::fromUtf8(binary.data(), 7));
    }

    void editorTextFileSavesWithoutQuestion()
    {
        Fixture f;
        prepare(f);
        // The content comes as a bare string, not under "contents", and the editor shows it.
        f.backend().on("GET", kBase + "files/content", FakeReply::success("motd=Hallo\n"));
        f.backend().on("PUT", kBase + "files", FakeReply::error("Schreibgeschützt"));
        auto *editor = open<GameServerFileEditorScreen>(new GameServerFileEditorScreen(QStringLiteral("/s.properties")));
        WAIT_VERIFY(editor->saveButton()->isVisible());
        QCOMPARE(editor->editor()->toPlainText(), QStringLiteral("motd=Hallo\n"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        WAIT_COMPARE(dialogText("alertText"), QStringLiteral("Schreibgeschützt"));
        QCOMPARE(dialogText("alertTitle"), QStringLiteral("Fehler"));
        QCOMPARE(requestsTo(f, "PUT", "files"), 1);
        // After the failed save the error shows, and the text in the editor is left as it was.
        QCOMPARE(editor->editor()->toPlainText(), QStringLiteral("motd=Hallo\n"));
    }

    void editorTitleAndStates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The title is the last part of the path, and the root path is shown as it stands.
        QTest::newRow("file") << "/config.yml" << "config.yml";
        QTest::newRow("nested") << "/plugins/a/config.yml" << "config.yml";
        QTest::newRow("root") << "/" << "/";
    }
    void editorTitleAndStates()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        Fixture f;
        prepare(f);
        // The delay keeps the loading state visible long enough to be checked before the failure
        // arrives.
        f.backend().on("GET", kBase + "files/content", FakeReply::error("Zu groß", 413).withDelay(300));
        auto *editor = open<GameServerFileEditorScreen>(new GameServerFileEditorScreen(path));
        QCOMPARE(editor->titleBar()->findChild<QLabel *>("appBarTitle")->text(), title);
        QVERIFY(!editor->saveButton()->isVisible()); // loading
        WAIT_VERIFY(editor->findChild<QWidget *>("editorFailed")->isVisible());
        QCOMPARE(editor->findChild<QLabel *>("editorFailedText")->text(),
                 QStringLiteral("Datei konnte nicht geladen werden."));
        QVERIFY(!editor->saveButton()->isVisible());
        // Loading failures show a fixed message inside the screen and open no dialog.
        QVERIFY(ui::openDialogs().isEmpty()); // the server's text is not shown
        // An empty file counts as a successful load and shows the editor.
        f.backend().on("GET", kBase + "files/content", FakeReply::success({{"contents", ""}}));
        QTest::mouseClick(editor->findChild<QPushButton *>("editorRetry"), Qt::LeftButton);
        WAIT_VERIFY(editor->saveButton()->isVisible());
        QVERIFY(editor->editor()->isVisible());
    }

    // ---- backups ----

    void backupsShowTitlesAndSizes()
    {
        Fixture f;
        prepare(f);
        // The keys are uuid where present, otherwise the id ("9"). The title is the name, else the
        // date of created_at as dd.MM.yyyy, else empty. A byte count given as a string is
        // accepted.
        json list = json::array({{{"uuid", "u1"}, {"name", "Vor Update"}, {"bytes", 1073741823}},
                                 {{"uuid", "u2"}, {"created_at", "2025-03-07T10:00:00Z"}, {"bytes", "1073741824"}},
                                 {{"id", 9}, {"bytes", 786432}},
                                 {{"uuid", "u4"}, {"bytes", 262144}},
                                 {{"uuid", "u5"}}});
        f.backend().on("GET", kBase + "backups", FakeReply::success({{"backups", list}}));
        auto *screen = open<GameServerBackupsScreen>(gameserver_screens::createBackupsScreen());
        QVERIFY(waitForList(screen->list()));
        CardList *cards = screen->list();
        QCOMPARE(titles(cards), QStringList({"Vor Update", "07.03.2025", "", "", ""}));
        // Counted in MB below 1 GB and rounded. 1073741823 B is 1023.999 MB, shown as "1024 MB".
        // 1073741824 B is "1.0 GB". 786432 B is 0.75 MB, shown as "1 MB". 262144 B is 0.25 MB,
        // shown as "0 MB". With no bytes the subtitle is empty.
        QCOMPARE(card(cards, "u1")->subtitle, QStringLiteral("1024 MB"));
        QCOMPARE(card(cards, "u2")->subtitle, QStringLiteral("1.0 GB"));
        QCOMPARE(card(cards, "9")->subtitle, QStringLiteral("1 MB"));
        QCOMPARE(card(cards, "u4")->subtitle, QStringLiteral("0 MB"));
        QCOMPARE(card(cards, "u5")->subtitle, QString());
    }

    void backupsRestoreAsksDeleteDoesNot()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "backups", FakeReply::success(json::array({{{"id", 9}, {"name", "x"}}})));
        f.backend().on("POST", kBase + "backups/9/restore", FakeReply::success());
        f.backend().on("DELETE", kBase + "backups/9", FakeReply::success());
        auto *screen = open<GameServerBackupsScreen>(new GameServerBackupsScreen);
        QVERIFY(waitForList(screen->list()));

        clickAction(screen->list(), "9", "restore");
        // Restoring asks first, and Cancel sends nothing.
        WAIT_COMPARE(dialogText("alertTitle"), QStringLiteral("Backup wiederherstellen?"));
        QCOMPARE(dialogText("alertText"), QStringLiteral("Alle Dateien auf dem Server werden mit dem Stand dieses "
                                                         "Backups überschrieben. Fortfahren?"));
        QCOMPARE(inDialog("alertConfirm")->text(), QStringLiteral("Wiederherstellen"));
        QTest::mouseClick(inDialog("alertCancel"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(requestsTo(f, "POST", "backups/9/restore"), 0);

        clickAction(screen->list(), "9", "restore");
        WAIT_VERIFY(inDialog("alertConfirm"));
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_COMPARE(dialogText("alertTitle"), QStringLiteral("Wiederherstellung gestartet"));
        QCOMPARE(requestsTo(f, "POST", "backups/9/restore"), 1);
        // A started restore shows an alert but does not reload the list.
        QCOMPARE(requestsTo(f, "GET", "backups"), 1); // no reload
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());

        // Deleting asks nothing and reloads the list.
        clickAction(screen->list(), "9", "delete");
        WAIT_COMPARE(requestsTo(f, "DELETE", "backups/9"), 1);
        QVERIFY(ui::openDialogs().isEmpty());
        WAIT_COMPARE(requestsTo(f, "GET", "backups"), 2);
    }

    void backupsCreateAndFailures()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "backups", FakeReply::success(json::array()));
        // The delay leaves time to see the button disabled while the create request runs.
        f.backend().on("POST", kBase + "backups", FakeReply::success().withDelay(200));
        auto *screen = open<GameServerBackupsScreen>(new GameServerBackupsScreen);
        WAIT_COMPARE(screen->list()->state(), ui::ListView::State::Empty);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Noch keine Backups vorhanden"));
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        WAIT_VERIFY(!screen->addButton()->isEnabled());
        WAIT_COMPARE(dialogText("alertTitle"), QStringLiteral("Backup gestartet"));
        QCOMPARE(dialogText("alertText"), QStringLiteral("Das Backup wird im Hintergrund erstellt."));
        // The list reloads and the button is enabled again while the alert is still open.
        WAIT_COMPARE(requestsTo(f, "GET", "backups"), 2); // without waiting for the alert
        QVERIFY(screen->addButton()->isEnabled());
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_VERIFY(ui::openDialogs().isEmpty());

        // A reply whose body says state error counts as a failure and shows a fixed text.
        f.backend().on("POST", kBase + "backups", FakeReply::json({{"state", "error"}}));
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        WAIT_COMPARE(dialogText("alertText"), QStringLiteral("Backup konnte nicht erstellt werden."));
    }

    // ---- network ----

    void networkCards()
    {
        Fixture f;
        prepare(f);
        // Entries are wrapped or flat. The last two have an id that is not an integer or no id at
        // all.
        json list = json::array({
            {{"attributes", {{"id", 5}, {"ip", "1.2.3.4"}, {"port", 25565}, {"is_default", true}, {"notes", "Haupt"}}}},
            {{"id", 6}, {"ip", "1.2.3.4"}, {"ip_alias", "mc.example.de"}, {"port", 25566}, {"notes", ""}},
            {{"attributes", {{"id", 7}, {"ip", "1.2.3.5"}}}},
            {{"id", "x7"}, {"ip", "9.9.9.9"}, {"port", 1}},
            {{"ip", "8.8.8.8"}, {"port", 2}},
        });
        f.backend().on("GET", kBase + "network", FakeReply::success({{"allocations", list}}));
        f.backend().on("POST", kBase + "network/6/primary", FakeReply::success());
        f.backend().on("DELETE", kBase + "network/7", FakeReply::error("Belegt"));
        auto *screen = open<GameServerNetworkScreen>(gameserver_screens::createNetworkScreen());
        CardList *cards = screen->list();
        QVERIFY(waitForList(cards));
        // The alias stands in for the IP. A missing port leaves an empty text after the colon.
        QCOMPARE(titles(cards), QStringList({"1.2.3.4:25565", "mc.example.de:25566", "1.2.3.5:", "9.9.9.9:1",
                                             "8.8.8.8:2"}));
        QCOMPARE(card(cards, "5")->subtitle, QStringLiteral("Haupt"));
        QCOMPARE(card(cards, "6")->subtitle, QString());
        QCOMPARE(card(cards, "5")->icon, QStringLiteral("star"));
        QCOMPARE(card(cards, "5")->iconColor, theme::kAmber);
        // The default allocation carries the star, shown in amber, and offers no action.
        QVERIFY(actionsOf(cards, "5").isEmpty()); // the primary one
        QCOMPARE(actionsOf(cards, "6"), QStringList({"primary", "delete"}));
        // Without an integer id a card offers nothing, so no call goes out with 0.
        QVERIFY(actionsOf(cards, cards->cards()->keyAt(3)).isEmpty());
        QVERIFY(actionsOf(cards, cards->cards()->keyAt(4)).isEmpty());
        // Taps on the body and near the top-right corner of cards without an integer id send
        // nothing.
        QTest::mouseClick(cards->rowsView(), Qt::LeftButton, {}, cards->cardRect(cards->cards()->keyAt(3)).center());
        QTest::mouseClick(cards->rowsView(), Qt::LeftButton, {},
                          cards->cardRect(cards->cards()->keyAt(4)).topRight() + QPoint(-30, 30));

        // A press on a button released over another card, then Enter on the
        // current card, presses no button.
        QTest::mousePress(cards->rowsView(), Qt::LeftButton, {}, cards->actionRect("6", "primary").center());
        QTest::mouseRelease(cards->rowsView(), Qt::LeftButton, {}, cards->actionRect("7", "delete").center());
        Fixture::settle();
        cards->rowsView()->setFocus();
        QTest::keyClick(cards->rowsView(), Qt::Key_Return);
        Fixture::settle();
        QCOMPARE(requestsTo(f, "DELETE", "network/7") + requestsTo(f, "POST", "network/6/primary"), 0);

        // Making an address primary reloads the list.
        clickAction(cards, "6", "primary");
        WAIT_COMPARE(requestsTo(f, "POST", "network/6/primary"), 1);
        WAIT_COMPARE(requestsTo(f, "GET", "network"), 2);
        QVERIFY(waitForList(cards));
        // Delete asks nothing. Its failure shows the server's text and causes no reload.
        clickAction(cards, "7", "delete");
        WAIT_COMPARE(dialogText("alertText"), QStringLiteral("Belegt"));
        QVERIFY(!sentIdZero(f));
        QCOMPARE(requestsTo(f, "GET", "network"), 2);
    }

    void networkEmptyShowsNoMessageAndAssigns()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "network", FakeReply::success(json::array()));
        f.backend().on("POST", kBase + "network", FakeReply::error("Keine freie Adresse", 422));
        auto *screen = open<GameServerNetworkScreen>(new GameServerNetworkScreen);
        // An empty list shows as a list with no rows and no message, and the add button stays
        // visible.
        WAIT_COMPARE(screen->list()->state(), ui::ListView::State::List);
        QCOMPARE(screen->list()->cards()->rowCount(), 0);
        QVERIFY(screen->addButton()->isVisible());
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "POST", "network"), 1);
        // Assigning an address sends a POST with no body, and its 422 text shows in an error
        // alert.
        QVERIFY(lastTo(f, "POST", "network").body.isEmpty());
        WAIT_COMPARE(dialogText("alertTitle"), QStringLiteral("Fehler"));
        QCOMPARE(dialogText("alertText"), QStringLiteral("Keine freie Adresse"));
    }

    // ---- schedules ----

    void schedulesCards()
    {
        Fixture f;
        prepare(f);
        const json list = scheduleList();
        f.backend().on("GET", kBase + "schedules", FakeReply::success({{"schedules", list}}));
        f.backend().on("DELETE", kBase + "schedules/1/tasks/11", FakeReply::success());
        auto *screen = open<GameServerSchedulesScreen>(gameserver_screens::createSchedulesScreen());
        CardList *cards = screen->list();
        QVERIFY(waitForList(cards));
        QCOMPARE(titles(cards), QStringList({"Neustart", "Nacht", "Kaputt"}));
        // Cron order is minute, hour, day of month, month, day of week, with "*" for each missing
        // field. Schedule 2's numbers 30 and 3 give "30 3 * * 1-5".
        QCOMPARE(card(cards, "1")->subtitle, QStringLiteral("0 */6 * * *"));
        QCOMPARE(card(cards, "2")->subtitle, QStringLiteral("30 3 * * 1-5"));
        // An active schedule gets the accent colour, one without is_active a dim white.
        QCOMPARE(card(cards, "1")->iconColor, theme::kAccent);
        QCOMPARE(card(cards, "2")->iconColor, theme::white(0.24));
        QStringList lines;
        for (const auto &l : card(cards, "1")->lines)
            lines << l.text;
        // Each line is "action: payload (+Ns)". Without a payload the colon part is left out, and
        // a missing offset shows +0s.
        QCOMPARE(lines, QStringList({"command: say hi (+30s)", "backup (+0s)", "power: restart (+5s)"}));
        QCOMPARE(card(cards, "2")->lines.value(0).text, QStringLiteral("power: stop (+0s)"));
        // A task line offers its delete button only when the task has an id.
        QCOMPARE(card(cards, "1")->lines.at(0).actions.size(), 1);
        QVERIFY(card(cards, "1")->lines.at(2).actions.isEmpty()); // task without id
        QCOMPARE(actionsOf(cards, "1"), QStringList({"edit", "delete"}));
        // The schedule id "abc" is no integer, so the card, its footer and its task lines offer
        // nothing.
        const QString broken = cards->cards()->keyAt(2);
        QVERIFY(actionsOf(cards, broken).isEmpty());
        QVERIFY(card(cards, broken)->footer.id.isEmpty());
        QVERIFY(card(cards, broken)->lines.at(0).actions.isEmpty());

        clickAction(cards, "1", "deleteTask", 0);
        WAIT_COMPARE(requestsTo(f, "DELETE", "schedules/1/tasks/11"), 1);
        QVERIFY(ui::openDialogs().isEmpty());
        WAIT_COMPARE(requestsTo(f, "GET", "schedules"), 2);
        QVERIFY(!sentIdZero(f));
    }

    void scheduleCreateSendsFields()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "schedules", FakeReply::success(json::array()));
        f.backend().on("POST", kBase + "schedules", FakeReply::success());
        auto *screen = open<GameServerSchedulesScreen>(new GameServerSchedulesScreen);
        WAIT_COMPARE(screen->list()->state(), ui::ListView::State::Empty);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Noch keine Zeitpläne vorhanden"));
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        WAIT_VERIFY(inDialog<QWidget>("scheduleForm"));
        QCOMPARE(dialogText("sheetHeading"), QStringLiteral("Neuer Zeitplan"));
        QCOMPARE(inDialog<ui::InputField>("scheduleName")->text(), QString());
        // A new schedule starts with "*" in every cron field and has no active switch.
        for (const char *name : {"cron_minute", "cron_hour", "cron_day_of_month", "cron_month", "cron_day_of_week"})
            QCOMPARE(inDialog<ui::InputField>(name)->text(), QStringLiteral("*"));
        QVERIFY(!inDialog<ui::Switch>("scheduleActive"));
        replaceText(inDialog<ui::InputField>("scheduleName"), QStringLiteral(" Werktags "));
        replaceText(inDialog<ui::InputField>("cron_minute"), QStringLiteral("15"));
        replaceText(inDialog<ui::InputField>("cron_hour"), QStringLiteral(" 6 "));
        replaceText(inDialog<ui::InputField>("cron_day_of_week"), QStringLiteral("1-5"));
        QTest::mouseClick(inDialog("scheduleSave"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "POST", "schedules"), 1);
        const auto sent = lastTo(f, "POST", "schedules");
        // Names in this order, each trimmed. Fields left untouched go out as "*", and a new
        // schedule sends no is_active.
        QCOMPARE(formNames(sent), QStringList({"name", "minute", "hour", "day_of_month", "month", "day_of_week"}));
        QCOMPARE(sent.formValue("name"), QStringLiteral("Werktags"));
        QCOMPARE(sent.formValue("minute"), QStringLiteral("15"));
        QCOMPARE(sent.formValue("hour"), QStringLiteral("6"));
        QCOMPARE(sent.formValue("day_of_month"), QStringLiteral("*"));
        QCOMPARE(sent.formValue("day_of_week"), QStringLiteral("1-5"));
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        WAIT_COMPARE(requestsTo(f, "GET", "schedules"), 2);
    }

    void scheduleEditWithoutActiveFlagSendsZero()
    {
        Fixture f;
        prepare(f);
        // The null hour shows as "*", and the missing is_active leaves the switch off.
        json list = json::array({{{"id", 3}, {"name", "Alt"}, {"minute", "5"}, {"hour", nullptr}}});
        f.backend().on("GET", kBase + "schedules", FakeReply::success(list));
        f.backend().on("PUT", kBase + "schedules/3", FakeReply::error("Ungültig"));
        auto *screen = open<GameServerSchedulesScreen>(new GameServerSchedulesScreen);
        QVERIFY(waitForList(screen->list()));
        clickAction(screen->list(), "3", "edit");
        WAIT_VERIFY(inDialog<QWidget>("scheduleForm"));
        QCOMPARE(dialogText("sheetHeading"), QStringLiteral("Zeitplan bearbeiten"));
        QCOMPARE(inDialog<ui::InputField>("scheduleName")->text(), QStringLiteral("Alt"));
        QCOMPARE(inDialog<ui::InputField>("cron_minute")->text(), QStringLiteral("5"));
        QCOMPARE(inDialog<ui::InputField>("cron_hour")->text(), QStringLiteral("*"));
        auto *active = inDialog<ui::Switch>("scheduleActive");
        QVERIFY(active);
        QVERIFY(!active->isChecked());
        QTest::mouseClick(inDialog("scheduleSave"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "PUT", "schedules/3"), 1);
        // Edits always send is_active, as the last field: "0" here and "1" after the switch is
        // turned on.
        QCOMPARE(lastTo(f, "PUT", "schedules/3").formValue("is_active"), QStringLiteral("0"));
        QCOMPARE(formNames(lastTo(f, "PUT", "schedules/3")).last(), QStringLiteral("is_active"));
        // The error shows over the sheet, which stays open as it was.
        WAIT_COMPARE(dialogText("alertText"), QStringLiteral("Ungültig"));
        // The error alert opens over the sheet, so two dialogs are open. Confirming it leaves the
        // sheet open as it was.
        QCOMPARE(ui::openDialogs().size(), 2);
        QTest::mouseClick(inDialog("alertConfirm"), Qt::LeftButton);
        WAIT_COMPARE(ui::openDialogs().size(), 1);
        f.backend().on("PUT", kBase + "schedules/3", FakeReply::success());
        QTest::mouseClick(inDialog<ui::Switch>("scheduleActive"), Qt::LeftButton);
        QTest::mouseClick(inDialog("scheduleSave"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "PUT", "schedules/3"), 2);
        QCOMPARE(lastTo(f, "PUT", "schedules/3").formValue("is_active"), QStringLiteral("1"));
        WAIT_VERIFY(ui::openDialogs().isEmpty());
    }

    void sheetStaysWhileSaving()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "schedules", FakeReply::success(json::array()));
        // The long delay keeps the save in flight while Escape and the outside tap are tried.
        f.backend().on("POST", kBase + "schedules", FakeReply::success().withDelay(1500));
        auto *screen = open<GameServerSchedulesScreen>(new GameServerSchedulesScreen);
        WAIT_COMPARE(screen->list()->state(), ui::ListView::State::Empty);

        // Idle: Escape and a tap beside close it without a request.
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        WAIT_COMPARE(ui::openDialogs().size(), 1);
        // An idle sheet closes on Escape.
        QTest::keyClick(topDialog(), Qt::Key_Escape);
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        WAIT_COMPARE(ui::openDialogs().size(), 1);
        // A click at the dialog's corner, beside the sheet, also closes it.
        QTest::mouseClick(topDialog(), Qt::LeftButton, {}, QPoint(5, 5));
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(requestsTo(f, "POST", "schedules"), 0);

        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        WAIT_COMPARE(ui::openDialogs().size(), 1);
        // Keeps a handle to the sheet so its state can be read after it closes.
        const ui::Dialog sheet = ui::openDialogs().last();
        auto *save = inDialog<ui::BusyButton>("scheduleSave");
        QTest::mouseClick(save, Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "POST", "schedules"), 1);
        QVERIFY(save->isBusy());
        // While the save is busy, Escape and a tap beside the sheet leave it open.
        QTest::keyClick(sheet->widget(), Qt::Key_Escape);
        QTest::mouseClick(sheet->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(sheet->isOpen());
        // The sheet closes itself, as confirmed, once the save succeeds, and the list reloads.
        WAIT_VERIFY(!sheet->isOpen());
        QCOMPARE(sheet->outcome(), ui::DialogOutcome::Confirmed);
        WAIT_COMPARE(requestsTo(f, "GET", "schedules"), 2);
    }

    void taskFormDelay_data()
    {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("sent");
        // An empty field or letters send 0, and a number above the hint goes out unchanged. Blanks
        // around a number are trimmed.
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("letters") << "abc" << "0";
        QTest::newRow("beyond hint") << "5000" << "5000";
        QTest::newRow("blanks") << " 30 " << "30";
    }
    void taskFormDelay()
    {
        QFETCH(QString, delay);
        QFETCH(QString, sent);
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "schedules", FakeReply::success(json::array({{{"id", 4}, {"name", "A"}}})));
        f.backend().on("POST", kBase + "schedules/4/tasks", FakeReply::success());
        auto *screen = open<GameServerSchedulesScreen>(new GameServerSchedulesScreen);
        QVERIFY(waitForList(screen->list()));
        clickAction(screen->list(), "4", "addTask");
        WAIT_VERIFY(inDialog<QWidget>("taskForm"));
        QCOMPARE(dialogText("sheetHeading"), QStringLiteral("Neue Aufgabe"));
        auto *action = inDialog<AppDropdown>("taskAction");
        // A new task starts on "command" with a delay of "0".
        QCOMPARE(action->value(), QStringLiteral("command"));
        QCOMPARE(inDialog<ui::InputField>("taskDelay")->text(), QStringLiteral("0"));
        // Choosing "Power-Aktion" with the keyboard.
        action->setFocus();
        // One Down press moves the dropdown from "command" to "power".
        QTest::keyClick(action, Qt::Key_Down);
        QCOMPARE(action->value(), QStringLiteral("power"));
        replaceText(inDialog<ui::InputField>("taskPayload"), QStringLiteral(" restart "));
        replaceText(inDialog<ui::InputField>("taskDelay"), delay);
        QTest::mouseClick(inDialog("taskSave"), Qt::LeftButton);
        WAIT_COMPARE(requestsTo(f, "POST", "schedules/4/tasks"), 1);
        const auto req = lastTo(f, "POST", "schedules/4/tasks");
        // Fields go in this order, with the payload trimmed.
        QCOMPARE(formNames(req), QStringList({"action", "payload", "time_offset"}));
        QCOMPARE(req.formValue("action"), QStringLiteral("power"));
        QCOMPARE(req.formValue("payload"), QStringLiteral("restart"));
        QCOMPARE(req.formValue("time_offset"), sent);
        WAIT_VERIFY(ui::openDialogs().isEmpty());
        WAIT_COMPARE(requestsTo(f, "GET", "schedules"), 2);
    }

    void scheduleDeleteFailureKeepsList()
    {
        Fixture f;
        prepare(f);
        f.backend().on("GET", kBase + "schedules", FakeReply::success(json::array({{{"id", 4}, {"name", "A"}}})));
        // A 500 whose body says state error shows a fixed text. The list stays as loaded, with no
        // reload.
        f.backend().on("DELETE", kBase + "schedules/4", FakeReply::json({{"state", "error"}}, 500));
        auto *screen = open<GameServerSchedulesScreen>(new GameServerSchedulesScreen);
        QVERIFY(waitForList(screen->list()));
        clickAction(screen->list(), "4", "delete");
        WAIT_COMPARE(dialogText("alertText"), QStringLiteral("Zeitplan konnte nicht gelöscht werden."));
        QCOMPARE(requestsTo(f, "GET", "schedules"), 1);
        QCOMPARE(titles(screen->list()), QStringList({"A"}));
    }

    // ---- the demo backend ----

    void demoServerFilesChangeWithTheClient()
    {
        Fixture f;
        // The demo routes answer the whole session, so the changes made below show up in the later
        // listings.
        demo::install(f.backend());
        f.core.signIn(QString::fromStdString(demo::kToken));
        f.tavrel()->productId.setValue(QStringLiteral("2001"));
        auto *files = open<GameServerFilesScreen>(gameserver_screens::createFilesScreen());
        QVERIFY(waitForList(files->list()));
        const QStringList shown = titles(files->list());
        for (const char *name : {"plugins", "world", "server.properties", "start.bat", "welt-backup.zip"})
            QVERIFY2(shown.contains(QLatin1String(name)), name);
        QCOMPARE(card(files->list(), "welt-backup.zip")->icon, QStringLiteral("archive"));
        // Saves an image of the screen under this name.
        f.shoot(QStringLiteral("gameserver-files"));

        // A CRLF file keeps its endings through an edit.
        clickCard(files->list(), "start.bat");
        WAIT_VERIFY(qobject_cast<GameServerFileEditorScreen *>(shell::current()));
        auto *editor = qobject_cast<GameServerFileEditorScreen *>(shell::current());
        WAIT_VERIFY(editor->saveButton()->isVisible());
        f.shoot(QStringLiteral("gameserver-editor"));
        editor->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->editor(), QStringLiteral("exit"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Written in full because this test uses product 2001, not kBase.
        WAIT_COMPARE(f.backend().count("PUT", "products/gameserver/2001/files"), 1);
        const QString saved = f.backend().last("PUT", "products/gameserver/2001/files").formValue("contents");
        QVERIFY(saved.startsWith(QLatin1String("@echo off\r\n")));
        QVERIFY(saved.endsWith(QLatin1String("pause\r\nexit")));
        QTest::mouseClick(editor->titleBar()->backButton(), Qt::LeftButton);
        WAIT_COMPARE(shell::current(), files);

        // A new folder shows after the reload.
        QTest::mouseClick(files->titleBar()->findChild<QToolButton *>("filesNewFolder"), Qt::LeftButton);
        WAIT_VERIFY(inDialog<ui::InputField>("newFolderInput"));
        QTest::keyClicks(inDialog<ui::InputField>("newFolderInput"), QStringLiteral("maps"));
        QTest::mouseClick(inDialog("promptConfirm"), Qt::LeftButton);
        // The demo backend keeps the created folder, so it shows after the reload.
        WAIT_VERIFY(titles(files->list()).contains(QStringLiteral("maps")));

        // The other tools have data too.
        auto *schedules = open<GameServerSchedulesScreen>(gameserver_screens::createSchedulesScreen());
        QVERIFY(waitForList(schedules->list()));
        f.shoot(QStringLiteral("gameserver-schedules"));
        QVERIFY(!schedules->list()->cards()->rows().value(0).lines.isEmpty());
        auto *network = open<GameServerNetworkScreen>(gameserver_screens::createNetworkScreen());
        QVERIFY(waitForList(network->list()));
        f.shoot(QStringLiteral("gameserver-network"));
        QVERIFY(network->list()->cards()->rowCount() >= 2);
        auto *backups = open<GameServerBackupsScreen>(gameserver_screens::createBackupsScreen());
        QVERIFY(waitForList(backups->list()));
        f.shoot(QStringLiteral("gameserver-backups"));
        QVERIFY(backups->list()->cards()->rowCount() >= 2);
    }
};

// Creates the application object and runs every test slot in turn.
QTEST_MAIN(TestGameServerTools)
#include "test_gameserver_tools.moc"
