// The desktop's input habits, as every screen inherits them from the kit:
// one table per habit, each row a control and what the key, wheel or click
// must do to it.

#include "ui/card_list.h"
#include "ui/flat_app_bar.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/page.h"
#include "ui/row_model.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "ui/validated_field.h"
#include "widget/action_grid.h"
#include "widget/app_dropdown.h"
#include "widget/tap_area.h"

#include "app_exit.h"
#include "tavrel.h"

#include "support/core_fixture.h"
#include "support/tab_walk.h"
#include "support/test_helpers.h"
#include "support/test_window.h"

#include "engine/channels.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using testing::FakeReply;

namespace {

// Three rounds of event processing, so that events posted while handling one round (layout passes,
// show and focus changes) are handled too before a test reads geometry, focus or scroll values.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A screen below and the test's page on top of it, so "back" shows.
ui::Page *openPage()
{
    auto *below = new QLabel(QStringLiteral("darunter"));
    below->setObjectName(QStringLiteral("below"));
    // The label becomes the base screen under the test's page, and its object name "below" is what
    // escapeClosesTheInnermostPopup compares against once a second Escape has gone back.
    ui::Navigator::instance().replaceAll(below);
    auto *page = new ui::Page(QStringLiteral("Seite"));
    page->setObjectName(QStringLiteral("testPage"));
    // The page is pushed on top of the label, so the stack holds two screens and "back" has
    // somewhere to go.
    ui::Navigator::instance().pushScreen(page);
    settle();
    return page;
}

// The first entry matches the drop-downs' initial "fra1", which Escape must leave untouched. The
// middle entry, index 1, is the one the wheel test's pick clicks, after which value() reads
// "plain".
QList<AppDropdown::Item> places()
{
    return {{QStringLiteral("fra1"), QStringLiteral("FRA1")},
            {QStringLiteral("plain"), QStringLiteral("plain")},
            {QStringLiteral("nbg"), QStringLiteral("NBG")}};
}

// Delivers one synthetic vertical wheel event at the widget's centre. With
// QApplication::sendEvent, a widget that ignores the wheel lets it pass on to its parents, so the
// page's scroll area can react. In Qt's convention 120 is one notch, and a negative delta scrolls
// down.
void wheel(QWidget *w, int delta)
{
    const QPoint local = w->rect().center();
    // No pixel delta and no scroll phase, only an angle delta (0, delta), as a plain mouse wheel
    // sends. The event is not marked as inverted.
    QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Rows of a plain list.
struct Row {
    // The only field. It is both the row's key and the text it shows, for example "r0".
    QString key;
    // With key as the only member, the defaulted comparison treats two rows as equal exactly when
    // their keys match.
    bool operator==(const Row &) const = default;
};

ui::RowModel<Row> *rowModel(QObject *parent, int n)
{
    // The first lambda gives each row's key. The second answers only Qt::DisplayRole, with that
    // same key, and returns an empty QVariant for every other role, so the delegate paints just
    // the text.
    auto *model = new ui::RowModel<Row>([](const Row &r) { return r.key; },
                                        [](const Row &r, int role) -> QVariant {
                                            return role == Qt::DisplayRole ? QVariant(r.key) : QVariant();
                                        },
                                        parent);
    QList<Row> rows;
    // Keys run from r0 to r(n-1), so n = 3 gives r0, r1 and r2 in this order.
    for (int i = 0; i < n; ++i)
        rows.append({QStringLiteral("r%1").arg(i)});
    model->setRows(rows);
    return model;
}

// Builds a card with a fixed icon, colour and subtitle and the title "Karte <key>". Its height
// varies only with the number of lines, which is what everyCardHasItsOwnHeight measures.
ui::Card card(const QString &key, int lines = 0, QList<ui::CardAction> actions = {})
{
    ui::Card c;
    c.key = key;
    c.icon = QStringLiteral("backup");
    c.iconColor = Qt::blue;
    c.title = QStringLiteral("Karte ") + key;
    c.subtitle = QStringLiteral("Zeile");
    c.actions = std::move(actions);
    // Each line gets its text "Aufgabe i" and exactly one button with id and icon "edit". cardKeys
    // relies on this, because card b's single line button is the last Tab stop ("b/edit").
    for (int i = 0; i < lines; ++i)
        c.lines.append({QStringLiteral("Aufgabe %1").arg(i), {{QStringLiteral("edit"), QStringLiteral("edit")}}});
    return c;
}

// The icon reuses the id. Passing enabled = false makes the button that cardKeys expects Tab to
// skip ("off").
ui::CardAction action(const QString &id, bool enabled = true)
{
    ui::CardAction a;
    a.id = id;
    a.icon = id;
    a.enabled = enabled;
    return a;
}

// A write that runs until finish() is called, started by a press.
class Writer : public QObject {
    Q_OBJECT
public:
    // Counts the runs that reached this point. busyScopeTakenOnThePressLocksTheControl compares it
    // after each press to see whether a press started a write.
    int started = 0;
    QCoro::Task<void> run(ui::Page *page)
    {
        QPointer<ui::Page> guard(page);
        // The busy scope lives in running until the coroutine frame ends, which happens only after
        // finish() fires. That span is how long the control is expected to stay locked.
        auto running = page->busy([](bool) {});
        // QCoro tasks run eagerly up to their first co_await, so the count goes up inside the
        // press itself, before the test checks it.
        ++started;
        // Suspends until the test emits finish(). Until then the write counts as running.
        co_await qCoro(this, &Writer::finish);
        if (!guard)
            co_return;
    }
signals:
    // Emitted only by the test, to end the run that is waiting.
    void finish();
};

// The writes a user starts with one press: a ticket ("Ticket erstellen"), a
// login name (which is stored), or a profile save that sends the login name
// and then the profile.
QCoro::Task<bool> startWrite(Tavrel *t, QString what)
{
    // The Tavrel object can go away while a call is awaited. The pointer is checked before the
    // second call, which goes through guard and not through t.
    QPointer<Tavrel> guard(t);
    const QString name = QStringLiteral("mia");
    // A ticket is one call, and the result is true when the reply carried an id. The other kinds
    // start with the login name, so a profile save sends two writes: the name first, then the
    // profile.
    if (what == QLatin1String("ticket")) {
        const QString category = QStringLiteral("technical"), title = QStringLiteral("Hallo"),
                      message = QStringLiteral("Server startet nicht"), priority = QStringLiteral("normal");
        const std::optional<QString> id = co_await t->createTicket(category, title, message, priority);
        co_return id.has_value();
    }
    const bool named = co_await t->setLoginUsername(name);
    // A login-name write stops here. A profile save also stops here when the name failed or the
    // object is gone, so its profile write is never sent.
    if (what == QLatin1String("loginName") || !named || !guard)
        co_return named;
    const QString salutation = QStringLiteral("Frau"), first = QStringLiteral("Mia"), last = QStringLiteral("Berger");
    // Only the salutation, first name and last name carry values. Every other field is passed as
    // an empty value.
    const bool saved = co_await guard->changeProfileData(salutation, {}, first, last, {}, {}, {}, {}, {}, {}, {});
    co_return saved;
}

// App's answer to the host's exit request, as the test sees it.
struct ExitSeen {
    // True only when the exit request was answered with a successful result.
    bool answered = false;
    bool writeEnded = false; // the started write had ended by then
    int storeWrites = -1;    // the store's writes by then
};

// Sends RequestAppExit on the lifecycle channel. The callback takes its snapshot at the moment the
// answer arrives, so writeEnded and storeWrites describe the state before the exit was granted,
// not after. The store is watched through a QPointer, so that a store already destroyed reads as
// -1. When write is null, writeEnded stays false.
std::shared_ptr<ExitSeen> requestExit(testing::CoreFixture &f, std::shared_ptr<testing::detail::Outcome<bool>> write)
{
    auto seen = std::make_shared<ExitSeen>();
    QPointer<fakes::FakeKeyValueStore> store(f.plugins.keyValueStore.get());
    f.messenger.invokeMethod(engine::channels::Lifecycle, {engine::channels::RequestAppExit, {}},
                             [seen, write, store](const engine::MethodResult &result) {
                                 seen->answered = result.ok();
                                 seen->writeEnded = write && write->done;
                                 seen->storeWrites = store ? store->writes : -1;
                             });
    // The shared result outlives this function. The test polls it with QTRY until the callback has
    // filled it in.
    return seen;
}

// Paints the rows as the default does and notes which ones it rang.
class RingNotingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Mutable because paint() is const. The set collects every row painted with the focus state,
    // and the test clears it before grabbing the view to learn which row carried the ring.
    mutable QSet<int> ringed;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (option.state & QStyle::State_HasFocus)
            ringed.insert(index.row());
        QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Every row is 40 pixels high whatever its text, so the row pitch measured in
        // aListTakesTheFocusWithoutScrolling is the same for every pair of neighbouring rows.
        return {QStyledItemDelegate::sizeHint(option, index).width(), 40};
    }
};

// The rows that show whole in the scroll area's viewport.
QList<int> wholeRows(ui::RowsView *rows, QScrollArea *area)
{
    // Each row's rectangle is mapped from the rows view into the viewport's coordinates. Only rows
    // that lie entirely inside the viewport are counted, so a row cut at either edge is left out.
    QList<int> out;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QRect r = rows->visualRect(rows->model()->index(row, 0));
        if (area->viewport()->rect().contains(QRect(rows->mapTo(area->viewport(), r.topLeft()), r.size())))
            out << row;
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once for each
// row its table adds.
class TestDesktopHabits : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and every data row. Closing the dialogs left open means the
    // next test starts with openDialogs() empty, which several tests check directly.
    void cleanup()
    {
        ui::closeOpenDialogs();
        settle();
    }

    // ---- closing the window ------------------------------------------------

    // The window closed (its button or Ctrl+Q) a moment after a press that
    // writes: the write goes out once and is answered before App lets the
    // process end, and what it stores is in the store by then. A server that
    // never answers holds the end only up to the bound.
    void closeFinishesTheStartedWrite_data()
    {
        // Each row states which write is started, what is still pending when the window closes,
        // whether the server ever answers, how many POSTs it should receive, and the result the
        // write should end with.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("held"); // what waits when the window closes
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("sent");     // the writes the server receives
        QTest::addColumn<bool>("success");
        // "check" holds the session check behind the gate named "held". "write" holds the POST
        // itself. "maintenance" answers at once with 503, so an alert stays open. The last row
        // never opens its gate, so only the shortened bound ends it.
        QTest::newRow("ticket, during its session check") << "ticket" << "check" << true << 1 << true;
        QTest::newRow("ticket, during the write") << "ticket" << "write" << true << 1 << true;
        QTest::newRow("login name, during its session check: stored first")
            << "loginName" << "check" << true << 1 << true;
        QTest::newRow("profile save, during its first write: the second goes too")
            << "profile" << "write" << true << 2 << true;
        QTest::newRow("ticket, behind the maintenance alert: the alert goes")
            << "ticket" << "maintenance" << true << 1 << false;
        QTest::newRow("ticket, no answer ever: ends at the bound") << "ticket" << "write" << false << 1 << false;
    }
    void closeFinishesTheStartedWrite()
    {
        QFETCH(QString, write);
        QFETCH(QString, held);
        QFETCH(bool, answered);
        QFETCH(int, sent);
        QFETCH(bool, success);
        testing::UiWindow w; // a view, so the maintenance alert can show
        testing::CoreFixture f;
        f.signIn();
        // A ticket posts to "tickets". The login name and the profile save both post to "profile",
        // so a profile save counts two POSTs on that route.
        const QString path = write == QLatin1String("ticket") ? QStringLiteral("tickets") : QStringLiteral("profile");
        if (held == QLatin1String("check")) {
            // The session check's answer set up by signIn() is replaced with one that waits for
            // the gate "held", so the write stalls before its POST goes out.
            f.backend.off("GET", "auth/check");
            f.backend.on("GET", "auth/check", FakeReply::success().afterGate("held"));
        }
        if (held == QLatin1String("maintenance")) {
            // A 503 with a message, which the write shows as the maintenance alert that the last
            // assertion expects to be gone.
            f.backend.on("POST", path, FakeReply::error(QStringLiteral("Wartungsarbeiten"), 503));
        } else {
            // An id in the reply is what makes createTicket yield a value. For the "write" rows
            // the same reply waits behind the gate.
            FakeReply reply = FakeReply::success({{"id", 41}});
            if (held == QLatin1String("write"))
                reply.afterGate("held");
            f.backend.on("POST", path, reply);
            // The profile's second write answers at once.
            if (write == QLatin1String("profile"))
                f.backend.on("POST", path, FakeReply::success());
        }
        // The bound named in the code; the row without an answer shortens it.
        app_exit::Bounds bounds;
        // Only the row without an answer shortens the bound, to 300 ms, so the test does not wait
        // out the default bound. The elapsed check below uses the same 300.
        if (!answered)
            bounds.writes = std::chrono::milliseconds(300);
        app_exit::attachExitHandler(&f.messenger, bounds);

        // The outcome is shared with requestExit, so the exit callback can read whether the write
        // had finished at the moment of its answer.
        auto outcome = std::make_shared<testing::detail::Outcome<bool>>();
        // running keeps the awaiting task alive for the whole test. The task stores the write's
        // result into outcome.
        auto running = testing::detail::awaitShared(startWrite(f.tavrel.get(), write), outcome);
        // The exit is requested only once the held step is really pending: the first request is
        // the session check, the POST has gone out once, or the alert is open.
        if (held == QLatin1String("check")) {
            QVERIFY(f.backend.waitForRequests(1));
            QCOMPARE(f.backend.last().path, QStringLiteral("auth/check"));
        } else if (held == QLatin1String("write"))
            QTRY_COMPARE(f.backend.count("POST", path), 1);
        else
            QTRY_COMPARE(ui::openDialogs().size(), qsizetype(1));
        // The store's write count taken before the close. For a successful login name or profile
        // save, it must have grown by the time the exit answers.
        const int storedBefore = f.plugins.keyValueStore->writes;

        QElapsedTimer sinceClose;
        sinceClose.start();
        const std::shared_ptr<ExitSeen> exit = requestExit(f, outcome);
        // For rows held behind the gate, 300 ms pass with nothing answered and the write still
        // running, which shows that the exit waits for the reply. Then the gate opens. The
        // maintenance row has no gate, and the unanswered row keeps its gate shut.
        if (answered && held != QLatin1String("maintenance")) {
            QTest::qWait(300); // nothing happens: the end waits for the reply
            QVERIFY(!exit->answered);
            QVERIFY(!outcome->done);
            f.backend.openGate("held");
        }
        QTRY_VERIFY(exit->answered);
        // At least 300 ms since the close shows that the exit waited out the whole bound instead
        // of answering early.
        if (!answered)
            QVERIFY(sinceClose.elapsed() >= 300);
        QVERIFY(exit->writeEnded);
        // When the result is missing, value_or(!success) returns the opposite of the expected
        // value, so the check also fails on a write that never produced a result. For example,
        // with success = false an empty result reads true and fails, so a write cut off by the
        // bound must end with false.
        QCOMPARE(outcome->result.value_or(!success), success);
        // Exactly the expected number of POSTs: one for a ticket or a login name, and two for the
        // profile row. A write is never repeated by the exit.
        QCOMPARE(f.backend.count("POST", path), sent);
        if (write != QLatin1String("ticket") && success)
            QVERIFY(exit->storeWrites > storedBefore);
        // No dialog is left when the exit has answered, so the maintenance alert has closed as
        // well.
        QCOMPARE(ui::openDialogs().size(), qsizetype(0));
    }

    // Once the window is closing, nothing new starts: what would read
    // fails at once and sends nothing.
    void nothingNewStartsOnceClosing_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::newRow("a read") << "read";
        QTest::newRow("the session check") << "check";
    }
    void nothingNewStartsOnceClosing()
    {
        QFETCH(QString, asked);
        testing::CoreFixture f;
        f.signIn();
        // The route is ready to answer, so a read that did go out would show up in the request
        // count checked below.
        f.backend.on("GET", "tickets", FakeReply::success(nlohmann::ordered_json::array()));
        app_exit::attachExitHandler(&f.messenger);
        const std::shared_ptr<ExitSeen> exit = requestExit(f, nullptr);
        // Both calls below are made only after the exit was granted.
        QTRY_VERIFY(exit->answered);
        // value_or(std::nullopt) turns "the task gave no result" and "the task gave an empty
        // result" into the same empty optional. The check passes in both cases and fails only when
        // tickets actually came back.
        if (asked == QLatin1String("read"))
            QVERIFY(!testing::runTask(f.tavrel->getTickets()).value_or(std::nullopt));
        else
            QVERIFY(!testing::runTask(f.tavrel->isLoggedIn()).value_or(std::nullopt));
        // Nothing reached the server, not even the session check that a read would normally send
        // first.
        QCOMPARE(f.backend.count(), 0);
    }

    // A later start while the closed window's writes finish takes the exit
    // back while the writes are awaited: the exit answers that it is off, the
    // write still goes out once and ends, and reads go out again. Past recall
    // (the bound cut the write off, or the exit was answered) nothing changes.
    void aLaterStartCallsTheExitOff_data()
    {
        // Empty "held" means no write is started, so the exit is granted at once. "cutOff"
        // shortens the bound to 300 ms with the write held forever. "calledOff" is what the cancel
        // is expected to answer.
        QTest::addColumn<QString>("held"); // what waits when the start comes: "check", "write" or nothing
        QTest::addColumn<bool>("cutOff");  // the write is not answered before its bound
        QTest::addColumn<bool>("calledOff");
        QTest::newRow("during the write's session check: called off") << "check" << false << true;
        QTest::newRow("during the write: called off") << "write" << false << true;
        QTest::newRow("after the bound cut the write off: past recall") << "write" << true << false;
        QTest::newRow("after the exit was answered: past recall") << "" << false << false;
    }
    void aLaterStartCallsTheExitOff()
    {
        QFETCH(QString, held);
        QFETCH(bool, cutOff);
        QFETCH(bool, calledOff);
        testing::UiWindow w;
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "tickets", FakeReply::success(nlohmann::ordered_json::array()));
        // Answers registered for the same route are used in turn: the first session check waits
        // behind the gate, and a later one, for the read at the end of the test, answers at once.
        if (held == QLatin1String("check")) {
            f.backend.off("GET", "auth/check");
            f.backend.on("GET", "auth/check", FakeReply::success().afterGate("held"));
            f.backend.on("GET", "auth/check", FakeReply::success());
        }
        FakeReply reply = FakeReply::success({{"id", 41}});
        if (held == QLatin1String("write"))
            reply.afterGate("held");
        f.backend.on("POST", "tickets", reply);
        app_exit::Bounds bounds;
        if (cutOff)
            bounds.writes = std::chrono::milliseconds(300);
        app_exit::attachExitHandler(&f.messenger, bounds);

        auto outcome = std::make_shared<testing::detail::Outcome<bool>>();
        std::optional<QCoro::Task<void>> running;
        // In the row without a write, running stays empty and the exit has nothing to wait for.
        if (!held.isEmpty()) {
            // The test waits until the held step has really gone out before it asks for the exit.
            running.emplace(testing::detail::awaitShared(startWrite(f.tavrel.get(), QStringLiteral("ticket")), outcome));
            if (held == QLatin1String("check"))
                QVERIFY(f.backend.waitForRequests(1));
            else
                QTRY_COMPARE(f.backend.count("POST", "tickets"), 1);
        }
        // Empty until the answer comes. It then holds true only when the result was OK and its
        // value was true, meaning the exit was granted.
        auto exit = std::make_shared<std::optional<bool>>();
        f.messenger.invokeMethod(engine::channels::Lifecycle, {engine::channels::RequestAppExit, {}},
                                 [exit](const engine::MethodResult &result) {
                                     *exit = result.ok() && result.value.toBool();
                                 });
        // In the past-recall rows the exit answers first and grants the end. In the cut-off row
        // that happens only once the 300 ms bound has run out.
        if (!calledOff) {
            QTRY_VERIFY(exit->has_value());
            QCOMPARE(**exit, true);
        }
        // The later start is modelled as CancelAppExit. Its answer is true only when the exit was
        // still waiting on the write.
        auto cancel = std::make_shared<std::optional<bool>>();
        f.messenger.invokeMethod(engine::channels::Lifecycle, {engine::channels::CancelAppExit, {}},
                                 [cancel](const engine::MethodResult &result) {
                                     *cancel = result.ok() && result.value.toBool();
                                 });
        QTRY_VERIFY(cancel->has_value());
        QCOMPARE(**cancel, calledOff);
        // Once called off, the pending exit answers false. Opening the gate then lets the held
        // write finish once and successfully.
        if (calledOff) {
            QTRY_VERIFY(exit->has_value());
            QCOMPARE(**exit, false); // the process goes on
            f.backend.openGate("held");
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->result.value_or(false), true);
            QCOMPARE(f.backend.count("POST", "tickets"), 1);
        }
        // Reads are counted before and after one more getTickets. They go out again only when the
        // exit was called off. After an exit that was granted, the closing state still blocks
        // them.
        const int reads = f.backend.count("GET", "tickets");
        testing::runTask(f.tavrel->getTickets());
        QCOMPARE(f.backend.count("GET", "tickets"), reads + (calledOff ? 1 : 0));
    }

    // ---- the wheel ------------------------------------------------------

    // A closed drop-down and a number box outside a picker never change with
    // the wheel, focused or not (a pick leaves the drop-down focused): the
    // page scrolls. The arrow keys still change a focused one.
    void wheelScrollsPastClosedControls_data()
    {
        // The control is a drop-down or a number box. The focus column names how it got focus, and
        // the input column is one wheel notch down or the Down key.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("focus"); // how it got the focus: none, tab, pick, escape
        QTest::addColumn<QString>("input"); // wheel or down
        QTest::addColumn<bool>("valueChanges");
        QTest::newRow("drop-down without focus: the page scrolls") << "dropdown" << "none" << "wheel" << false;
        QTest::newRow("drop-down with focus: the page scrolls") << "dropdown" << "tab" << "wheel" << false;
        QTest::newRow("drop-down after a pick: the page scrolls") << "dropdown" << "pick" << "wheel" << false;
        QTest::newRow("drop-down after Escape closed its list: the page scrolls")
            << "dropdown" << "escape" << "wheel" << false;
        QTest::newRow("drop-down with focus: Down changes it") << "dropdown" << "tab" << "down" << true;
        QTest::newRow("number box without focus: the page scrolls") << "spinbox" << "none" << "wheel" << false;
        QTest::newRow("number box with focus: the page scrolls") << "spinbox" << "tab" << "wheel" << false;
        QTest::newRow("number box with focus: Down changes it") << "spinbox" << "tab" << "down" << true;
    }
    void wheelScrollsPastClosedControls()
    {
        QFETCH(QString, control);
        QFETCH(QString, focus);
        QFETCH(QString, input);
        QFETCH(bool, valueChanges);
        // A 400-pixel-high window with 300 pixels of content above the control and 900 below, so
        // the page can scroll in both directions while the control stays on screen.
        testing::UiWindow w(800, 400);
        ui::Page *page = openPage();
        auto *top = new QWidget;
        top->setFixedHeight(300);
        page->content()->addWidget(top);
        QWidget *target = nullptr;
        AppDropdown *dropdown = nullptr;
        std::function<QString()> value;
        if (control == QLatin1String("dropdown")) {
            dropdown = new AppDropdown(QStringLiteral("fra1"), places(), [](const QString &) {});
            target = dropdown;
            value = [dropdown] { return dropdown->value(); };
        } else {
            auto *s = new QSpinBox;
            s->setRange(0, 10);
            s->setValue(5);
            target = s;
            value = [s] { return QString::number(s->value()); };
        }
        page->content()->addWidget(target);
        auto *bottom = new QWidget;
        bottom->setFixedHeight(900);
        page->content()->addWidget(bottom);
        settle();
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        // Starting at 200 leaves the control visible below the 300-pixel block and leaves room to
        // scroll further down.
        bar->setValue(200);
        settle();
        QVERIFY(target->isVisible());
        // Neither a click nor the wheel gave it focus through its policy.
        QVERIFY((target->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
        page->activateWindow();
        if (focus == QLatin1String("none")) {
            // The page takes the focus, so in the "none" rows the control is not focused when the
            // wheel comes.
            page->setFocus();
        } else {
            target->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(target->hasFocus());
        }
        // Opening the list and then clicking entry 1 or pressing Escape reproduces the focus a
        // pick or a dismissal leaves. The value then reads "plain" after the pick and stays "fra1"
        // after Escape.
        if (focus == QLatin1String("pick") || focus == QLatin1String("escape")) {
            dropdown->showPopup();
            QTRY_VERIFY(QApplication::activePopupWidget());
            QAbstractItemView *list = dropdown->view();
            if (focus == QLatin1String("pick")) {
                const QRect entry = list->visualRect(list->model()->index(1, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
            } else {
                QTest::keyClick(list, Qt::Key_Escape);
            }
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QTRY_VERIFY(dropdown->hasFocus());
            QCOMPARE(dropdown->value(), focus == QLatin1String("pick") ? QStringLiteral("plain") : QStringLiteral("fra1"));
            // The offset goes back to 200, so the wheel check starts from the same position
            // whatever the popup did to the scroll.
            bar->setValue(200);
            settle();
            // The window is active again once the list's own window closed:
            // the drop-down keeps the focus.
            page->activateWindow();
            QTRY_VERIFY(dropdown->hasFocus());
        }
        const QString before = value();
        const int scrolled = bar->value();
        // A delta of -120 is one notch down.
        if (input == QLatin1String("wheel"))
            wheel(target, -120);
        else
            QTest::keyClick(target, Qt::Key_Down);
        settle();
        // Only the Down-key rows may change the value. The wheel never does.
        QCOMPARE(value() != before, valueChanges);
        // The wheel must have scrolled the page further down, so it reached the scroll area
        // instead of being swallowed by the control.
        if (input == QLatin1String("wheel"))
            QVERIFY(bar->value() > scrolled);
    }

    // Inside a picker the number boxes are the control: the focused one
    // changes with the wheel. The calendar's wheel turns its pages only;
    // over the calendar's year box it moves neither the year nor the day.
    void wheelInPickers_data()
    {
        // For the time picker, the expected text is what the box shows. For the calendar, it is
        // the month shown and the selected date, as "yyyy-MM yyyy-MM-dd".
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("expected"); // hour, or month shown and date chosen
        // One notch down on the focused hour box steps 10 down to 09. The minute box is not
        // focused and keeps 30.
        QTest::newRow("focused hour box: the hour changes") << "hours" << -120 << "09";
        QTest::newRow("minute box without focus: nothing changes") << "minutes" << -120 << "30";
        // The calendar starts at 16 December 2026. One notch down shows January 2027, and +240,
        // two notches up, shows October 2026. A half notch of -60 moves nothing. The selected day
        // stays 2026-12-16 in every row.
        QTest::newRow("calendar, wheel down: the next month shows, the day stays")
            << "calendar" << -120 << "2027-01 2026-12-16";
        QTest::newRow("calendar, wheel up twice: two months back, the day stays")
            << "calendar" << 240 << "2026-10 2026-12-16";
        QTest::newRow("calendar, half a notch: nothing yet") << "calendar" << -60 << "2026-12 2026-12-16";
        // The year box, opened from the year and focused, then ended with Enter.
        QTest::newRow("year box, wheel up: neither the year nor the day moves") << "year" << 120
                                                                                << "2026-12 2026-12-16";
        QTest::newRow("year box, wheel down: neither the year nor the day moves") << "year" << -120
                                                                                  << "2026-12 2026-12-16";
    }
    void wheelInPickers()
    {
        QFETCH(QString, target);
        QFETCH(int, delta);
        QFETCH(QString, expected);
        testing::UiWindow w;
        openPage();
        // Each optional holds the picker's task, so the dialog stays open while the test works on
        // it. Emplacing the task is what opens it.
        std::optional<QCoro::Task<std::optional<QDate>>> date;
        std::optional<QCoro::Task<std::optional<QTime>>> time;
        const bool inCalendar = target == QLatin1String("calendar") || target == QLatin1String("year");
        if (inCalendar) {
            ui::DatePickerOptions options;
            options.initial = QDate(2026, 12, 16);
            date.emplace(ui::pickDate(options));
        } else {
            time.emplace(ui::pickTime(QTime(10, 30)));
        }
        QTRY_VERIFY(!ui::openDialogs().isEmpty());
        // The newest open dialog is taken as the picker just opened.
        QWidget *box = ui::openDialogs().last()->widget();
        if (inCalendar) {
            auto *calendar = box->findChild<QCalendarWidget *>();
            QVERIFY(calendar);
            if (target == QLatin1String("year")) {
                // Both names are the child names QCalendarWidget gives its year button and year
                // spin box. The click shows the spin box with focus, the wheel goes to it, and
                // Return closes it again.
                auto *yearButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
                auto *year = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
                QVERIFY(yearButton && year);
                QTest::mouseClick(yearButton, Qt::LeftButton);
                QTRY_VERIFY(year->isVisible() && year->hasFocus());
                wheel(year, delta);
                settle();
                QTest::keyClick(year, Qt::Key_Return);
                QTRY_VERIFY(!year->isVisible());
            } else {
                auto *view = calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
                QVERIFY(view);
                // The wheel goes to the month grid's viewport, where QCalendarWidget turns pages.
                wheel(view->viewport(), delta);
            }
            settle();
            // The month is padded to two digits, so December reads "2026-12".
            const QString shown = QStringLiteral("%1-%2").arg(calendar->yearShown()).arg(calendar->monthShown(), 2, 10,
                                                                                            QLatin1Char('0'));
            QCOMPARE(shown + QLatin1Char(' ') + calendar->selectedDate().toString(Qt::ISODate), expected);
        } else {
            auto *hours = box->findChild<QSpinBox *>(QStringLiteral("timePickerHours"));
            auto *minutes = box->findChild<QSpinBox *>(QStringLiteral("timePickerMinutes"));
            // The time picker opens with focus in the hour box, which is what makes the hours row
            // a focused box and the minutes row an unfocused one.
            QTRY_VERIFY(hours->hasFocus());
            QSpinBox *spin = target == QLatin1String("hours") ? hours : minutes;
            const QString before = spin->text();
            wheel(spin, delta);
            settle();
            QCOMPARE(spin->text(), expected);
            // Exactly the hour box changed. The comparison is true when spin is hours and its text
            // changed, or when spin is minutes and its text stayed.
            QCOMPARE(spin == hours, spin->text() != before);
        }
        ui::closeOpenDialogs();
        settle();
    }

    // ---- Enter and Space --------------------------------------------------

    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("outcome");
        // The dialog outcomes are stored as ints so they fit in a QTest column and can be compared
        // with int(d->outcome()).
        const int confirmed = int(ui::DialogOutcome::Confirmed);
        const int cancelled = int(ui::DialogOutcome::Cancelled);
        // The focus column is an object name looked up under the alert's widget: the cancel
        // button, the confirm button, "alert", and the text field named "alertInput" below.
        QTest::newRow("Enter on Abbrechen cancels") << "alertCancel" << int(Qt::Key_Return) << cancelled;
        QTest::newRow("keypad Enter on Abbrechen cancels") << "alertCancel" << int(Qt::Key_Enter) << cancelled;
        QTest::newRow("Space on Abbrechen cancels") << "alertCancel" << int(Qt::Key_Space) << cancelled;
        QTest::newRow("Enter on the confirm button confirms") << "alertConfirm" << int(Qt::Key_Return) << confirmed;
        QTest::newRow("Space on the confirm button confirms") << "alertConfirm" << int(Qt::Key_Space) << confirmed;
        QTest::newRow("Enter elsewhere in the alert confirms") << "alert" << int(Qt::Key_Return) << confirmed;
        QTest::newRow("Enter in the alert's text field confirms") << "alertInput" << int(Qt::Key_Return)
                                                                 << confirmed;
    }
    void keysPressTheFocusedButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, outcome);
        testing::UiWindow w;
        openPage();
        ui::AlertOptions o;
        o.type = ui::AlertType::Confirm;
        o.title = QStringLiteral("Ausloggen");
        o.cancelText = QStringLiteral("Abbrechen");
        // A text field inside the alert, so Enter from an editor is covered too.
        auto *input = new ui::InputField;
        input->setObjectName(QStringLiteral("alertInput"));
        o.content = input;
        const ui::Dialog d = ui::showAlert(o);
        QVERIFY(d);
        settle();
        auto *target = d->widget()->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        // The alert must close on the key, with the outcome of the focused button, or a confirm
        // when no button has the focus.
        QTest::keyClick(target, Qt::Key(key));
        QTRY_VERIFY(!d->isOpen());
        QCOMPARE(int(d->outcome()), outcome);
    }

    void tabInAnAlertVisitsItsButtons()
    {
        testing::UiWindow w;
        openPage();
        ui::AlertOptions o;
        o.type = ui::AlertType::Confirm;
        o.title = QStringLiteral("Ausloggen");
        const ui::Dialog d = ui::showAlert(o);
        settle();
        QStringList visited;
        // Four Tabs from wherever the alert put the focus. The expected list shows the focus
        // moving between the two buttons, cancel first, without ever leaving the alert.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, (QStringList{"alertCancel", "alertConfirm", "alertCancel", "alertConfirm"}));
    }

    void enterPressesButtonsOutsideAlerts_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void enterPressesButtonsOutsideAlerts()
    {
        QFETCH(int, key);
        testing::UiWindow w;
        ui::Page *page = openPage();
        auto *button = new QPushButton(QStringLiteral("Speichern"));
        page->content()->addWidget(button);
        settle();
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        // Return, keypad Enter and Space each press a plain button outside an alert exactly once.
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
    }

    // ---- Escape -----------------------------------------------------------

    // The mouse's back button goes where Escape goes: the innermost popup
    // first, then back. It is pressed beside the popup, over the page.
    // A page's open scope goes in the very turn the page leaves the stack,
    // by back or by a replaced stack, while the page itself goes only on a
    // later turn: a request it owns is not sent for a page the user left.
    void openScopeGoesWhenThePageLeaves_data()
    {
        // "replaced" chooses between leaving by replaceAll and leaving by back(). "madeBeforePush"
        // opens the scope while the page is not yet on the stack.
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("madeBeforePush");
        QTest::newRow("back") << false << false;
        QTest::newRow("back, scope made before the push") << false << true;
        QTest::newRow("stack replaced") << true << false;
    }
    void openScopeGoesWhenThePageLeaves()
    {
        QFETCH(bool, replaced);
        QFETCH(bool, madeBeforePush);
        testing::UiWindow w;
        ui::Page *below = openPage();
        // QPointers turn null when their object is deleted, which is how the test sees when the
        // scope and the page go.
        QPointer<ui::Page> page = new ui::Page(QStringLiteral("Oben"));
        QPointer<QObject> scope;
        if (madeBeforePush)
            scope = page->openScope();
        ui::Navigator::instance().pushScreen(page);
        settle();
        if (!madeBeforePush)
            scope = page->openScope();
        QVERIFY(scope);
        // Another screen on top and off again leaves it open.
        auto *over = new QLabel(QStringLiteral("darüber"));
        // Pushing another screen and going back leaves the page on the stack, so its scope must
        // survive.
        ui::Navigator::instance().pushScreen(over);
        ui::Navigator::instance().back();
        QVERIFY(scope);
        if (replaced)
            ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("neu")));
        else
            ui::Navigator::instance().back();
        // Right after the page leaves, in the same turn, the scope is already gone while the page
        // still exists. The page disappears only once the event loop has run, which QTRY waits
        // for.
        QVERIFY(!scope);
        QVERIFY(page); // the page goes later
        QTRY_VERIFY(!page);
        // below keeps the first page under the test's page. The test does not use it otherwise.
        Q_UNUSED(below);
    }

    void escapeClosesTheInnermostPopup_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("backButton");
        // Every popup is tried twice, once with Escape and once with the mouse's back button, so
        // the two names get the same table.
        for (const bool back : {false, true}) {
            const char *how = back ? "back button" : "Escape";
            QTest::addRow("%s: drop-down list", how) << "dropdown" << back;
            QTest::addRow("%s: menu", how) << "menu" << back;
            QTest::addRow("%s: date picker", how) << "date" << back;
            QTest::addRow("%s: time picker", how) << "time" << back;
            QTest::addRow("%s: bottom sheet", how) << "sheet" << back;
            QTest::addRow("%s: drop-down list in a bottom sheet", how) << "sheetDropdown" << back;
        }
    }
    void escapeClosesTheInnermostPopup()
    {
        QFETCH(QString, popup);
        QFETCH(bool, backButton);
        testing::UiWindow w;
        // Over the page, away from every popup.
        const QPoint beside(w.window->width() - 20, w.window->height() - 20);
        // The back button is clicked on the window handle, as the window system delivers it.
        // Escape goes to the widget given as the focus.
        auto pressEscape = [&](QWidget *focus) {
            if (backButton)
                QTest::mouseClick(w.window->windowHandle(), Qt::BackButton, {}, beside);
            else
                QTest::keyClick(focus, Qt::Key_Escape);
        };
        ui::Page *page = openPage();
        auto *dropdown = new AppDropdown(QStringLiteral("fra1"), places(), [](const QString &) {});
        page->content()->addWidget(dropdown);
        settle();
        auto isPopupOpen = [] { return QApplication::activePopupWidget() != nullptr; };
        std::function<bool()> open;
        ui::Dialog sheet;
        // The menu lives on the test's stack, so it outlives the page when going back deletes the
        // page.
        QMenu menu; // no child of the page, which going back deletes
        menu.addAction(QStringLiteral("Umbenennen"));
        std::optional<QCoro::Task<std::optional<QDate>>> date;
        std::optional<QCoro::Task<std::optional<QTime>>> time;
        if (popup == QLatin1String("dropdown")) {
            dropdown->setFocus();
            dropdown->showPopup();
            open = isPopupOpen;
        } else if (popup == QLatin1String("menu")) {
            menu.popup(page->mapToGlobal(QPoint(40, 40)));
            open = isPopupOpen;
        } else if (popup == QLatin1String("date")) {
            // The date picker uses default options. For both pickers, "open" means a kit dialog is
            // listed.
            date.emplace(ui::pickDate({}));
            open = [] { return !ui::openDialogs().isEmpty(); };
        } else if (popup == QLatin1String("time")) {
            time.emplace(ui::pickTime(QTime(10, 30)));
            open = [] { return !ui::openDialogs().isEmpty(); };
        } else {
            auto *inner = new AppDropdown(QStringLiteral("fra1"), places(), [](const QString &) {});
            inner->setObjectName(QStringLiteral("innerDropdown"));
            // The bottom sheet carries its own drop-down. In the sheetDropdown row its list is the
            // innermost popup, and closing it must leave the sheet open.
            sheet = ui::showBottomSheet(inner);
            settle();
            if (popup == QLatin1String("sheet")) {
                open = [sheet] { return sheet->isOpen(); };
            } else {
                inner->setFocus();
                inner->showPopup();
                open = isPopupOpen;
            }
        }
        QTRY_VERIFY(open());
        QWidget *popupWidget = QApplication::activePopupWidget();
        // Escape goes to the popup's focus widget, else to the popup itself. Kit dialogs are no
        // popup widgets, so for them it goes to the application's focus widget.
        QWidget *focus = popupWidget ? (popupWidget->focusWidget() ? popupWidget->focusWidget() : popupWidget)
                                     : QApplication::focusWidget();
        QVERIFY(focus);
        pressEscape(focus);
        QTRY_VERIFY(!open());
        settle();
        // Only the popup closed: the screen is still there...
        QCOMPARE(ui::Navigator::instance().current(), page);
        // In this row the sheet stays open. The check of the next Escape going back does not
        // apply, so the test ends here.
        if (popup == QLatin1String("sheetDropdown")) {
            QVERIFY(sheet->isOpen());
            return;
        }
        // ...and the next Escape goes back.
        QVERIFY(ui::openDialogs().isEmpty());
        // Escape on the page's own drop-down, with no popup open, must go back to the label named
        // "below".
        page->activateWindow();
        dropdown->setFocus();
        QTRY_VERIFY(dropdown->hasFocus());
        pressEscape(dropdown);
        QTRY_COMPARE(ui::Navigator::instance().current()->objectName(), QStringLiteral("below"));
    }

    // ---- focus you can see --------------------------------------------------

    // Every Tab stop shows its ring; the page's scroll area and a list's are
    // no stops; the eye of a password field is one.
    void everyTabStopShowsItsRing()
    {
        // The window is high enough, at 700 pixels, to hold the two buttons, the password field,
        // the drop-down and the 240-pixel list.
        testing::UiWindow w(800, 700);
        ui::Page *page = openPage();
        auto *before = new QPushButton(QStringLiteral("Davor"));
        before->setObjectName(QStringLiteral("before"));
        page->content()->addWidget(before);
        auto *password = new ui::ValidatedField(QStringLiteral("Passwort"), QStringLiteral("vpn_key"));
        password->setSecret();
        page->content()->addWidget(password);
        page->content()->addWidget(new AppDropdown(QStringLiteral("fra1"), places(), [](const QString &) {}));
        auto *list = new ui::ListView;
        list->setFixedHeight(240);
        list->setModel(rowModel(list, 30));
        list->showRows();
        page->content()->addWidget(list);
        auto *after = new QPushButton(QStringLiteral("Danach"));
        after->setObjectName(QStringLiteral("after"));
        page->content()->addWidget(after);
        settle();
        page->activateWindow();
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        // The walk is started from the window, with the focus on "before". describe() gives each
        // stop as class name, '#' and object name.
        const QList<testing::TabStop> stops = testing::walkTabStops(w.window.get());
        QStringList names;
        for (const testing::TabStop &stop : stops) {
            names << testing::describe(stop.widget);
            // A scroll area among the stops fails with the whole list of stops so far in the
            // message.
            QVERIFY2(!qobject_cast<QScrollArea *>(stop.widget.data()), qPrintable(names.join(QStringLiteral(", "))));
            QVERIFY2(stop.showsRing, qPrintable(QStringLiteral("no ring on ") + names.last()));
        }
        // Field, eye, drop-down, rows, in this order between the buttons.
        const int at = names.indexOf(QStringLiteral("QPushButton#before"));
        // The check makes sure six names exist from "before" onwards before they are compared.
        QVERIFY(at >= 0 && at + 5 < names.size());
        // The field's editor has no object name, so it shows as "ui::InputField#". The eye lies
        // between the field and the drop-down, and the list's rows view is one stop, not one per
        // row.
        QCOMPARE(names.mid(at, 6), (QStringList{"QPushButton#before", "ui::InputField#", "QLineEditIconButton#eyeButton",
                                                 "AppDropdown#appDropdown", "ui::RowsView#rowsView",
                                                 "QPushButton#after"}));
    }

    // A list that takes the focus rings a row the user sees whole and
    // scrolls nothing: the current row when it shows whole, else the
    // nearest whole one; in a list of its own or in the page's column.
    void aListTakesTheFocusWithoutScrolling_data()
    {
        // ownArea true puts a ListView with its own 300-pixel scroll area on the page. False puts
        // a bare RowsView with 10 pixels of spacing into the page's column, so the page's scroll
        // area scrolls it.
        QTest::addColumn<bool>("ownArea");
        QTest::addColumn<QString>("current"); // none, shown, above, below
        QTest::addColumn<QString>("expected"); // first, same, last
        for (const bool own : {true, false}) {
            const char *where = own ? "list" : "page column";
            QTest::addRow("%s, no current row: the first whole row", where) << own << "none" << "first";
            QTest::addRow("%s, current row in view: it stays", where) << own << "shown" << "same";
            QTest::addRow("%s, current row scrolled away above: the first whole row", where) << own << "above"
                                                                                              << "first";
            QTest::addRow("%s, current row scrolled away below: the last whole row", where) << own << "below"
                                                                                             << "last";
        }
    }
    void aListTakesTheFocusWithoutScrolling()
    {
        QFETCH(bool, ownArea);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        testing::UiWindow w(800, 600);
        ui::Page *page = openPage();
        auto *before = new QPushButton(QStringLiteral("Davor"));
        page->content()->addWidget(before);
        // Forty rows, r0 to r39, which is enough for row 38 to lie below the view and row 1 above
        // it.
        auto *model = rowModel(page, 40);
        auto *delegate = new RingNotingDelegate(page);
        ui::RowsView *rows = nullptr;
        QScrollArea *area = nullptr;
        if (ownArea) {
            auto *list = new ui::ListView;
            list->setFixedHeight(300);
            list->setModel(model);
            list->setDelegate(delegate);
            list->showRows();
            page->content()->addWidget(list);
            rows = list->rowsView();
            area = list->scrollArea();
        } else {
            rows = new ui::RowsView;
            rows->setSpacing(10);
            rows->setModel(model);
            rows->setDelegate(delegate);
            page->content()->addWidget(rows);
            area = page->scrollArea();
        }
        page->content()->addWidget(new QPushButton(QStringLiteral("Danach")));
        settle();
        // The focus on the stop before the list, then the list scrolled (by
        // the wheel) so that a row is cut at the top edge.
        page->activateWindow();
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        QScrollBar *bar = area->verticalScrollBar();
        // The pitch is the distance from the top of row 0 to the top of row 1: the fixed 40-pixel
        // row plus any spacing.
        const int pitch = rows->visualRect(model->index(1, 0)).top() - rows->visualRect(model->index(0, 0)).top();
        // The scroll offset that puts the viewport's top edge 20 pixels into row 8. For example,
        // with a pitch of 50 and the rows starting at y 100 in the scrolled widget, cut = 100 +
        // 400 + 20 = 520, so rows 0 to 7 are out of view and row 8 is cut.
        const int cut = rows->mapTo(area->widget(), QPoint(0, 0)).y() + 8 * pitch + 20;
        // The layout may still be settling, so the test waits until the area can scroll that far.
        QTRY_VERIFY(bar->maximum() > cut);
        bar->setValue(cut);
        settle();
        const QList<int> whole = wholeRows(rows, area);
        // At least three whole rows are needed so that the first, the second and the last whole
        // row are different rows.
        QVERIFY(whole.size() >= 3);
        // "shown" makes the second whole row current. "above" picks row 1, which lies above the
        // cut. "below" picks row 38, which lies beyond the viewport.
        if (current == QLatin1String("shown"))
            rows->setCurrentIndex(model->index(whole.at(1), 0));
        else if (current == QLatin1String("above"))
            rows->setCurrentIndex(model->index(1, 0));
        else if (current == QLatin1String("below"))
            rows->setCurrentIndex(model->index(38, 0));
        // The row that should carry the focus: the first whole row, the last whole row, or, for
        // "shown", the current row itself at whole.at(1).
        const int want = expected == QLatin1String("first") ? whole.first()
                         : expected == QLatin1String("last") ? whole.last()
                                                             : whole.at(1);
        const int scrolled = bar->value();
        QVERIFY(before->hasFocus());
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(rows->hasFocus());
        settle();
        // Taking the focus must not move the scroll bar at all.
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(rows->currentIndex().row(), want);
        // grab() forces a full paint, so after clearing the set it holds exactly the rows painted
        // with the focus state. Only the expected row may be among them.
        delegate->ringed.clear();
        rows->grab();
        QCOMPARE(delegate->ringed, QSet<int>{want});
        // Enter opens the row the user sees.
        QSignalSpy opened(rows, &ui::RowsView::activated);
        QTest::keyClick(rows, Qt::Key_Return);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toModelIndex().row(), want);
    }

    // Tab out of a list that was scrolled on with the wheel leaves it where
    // the user put it.
    // A stop that Tab reaches inside the page's scroll area from outside it
    // (the title bar, or round from the window's last stop) comes into view
    // with its ring, as one reached from within it does.
    void tabShowsAStopOutOfView_data()
    {
        // Forwards starts scrolled to the bottom, so the first button is off the top. Backwards
        // starts at the top, so the last button is below the fold.
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab from the title bar to the first stop, scrolled away above") << false;
        QTest::newRow("Backtab from the title bar to the last stop, below the fold") << true;
    }
    void tabShowsAStopOutOfView()
    {
        QFETCH(bool, backwards);
        testing::UiWindow w(800, 600);
        ui::Page *page = openPage();
        auto *first = new QPushButton(QStringLiteral("Oben"));
        page->content()->addWidget(first);
        auto *spacer = new QWidget;
        // A 2000-pixel spacer makes the scroll range larger than 1000, which the test waits for
        // before it scrolls.
        spacer->setFixedHeight(2000);
        page->content()->addWidget(spacer);
        auto *last = new QPushButton(QStringLiteral("Unten"));
        page->content()->addWidget(last);
        settle();
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(backwards ? bar->minimum() : bar->maximum());
        settle();
        QPushButton *target = backwards ? last : first;
        // An empty visible region confirms that the target is fully out of view before Tab.
        QVERIFY(target->visibleRegion().isEmpty());
        page->activateWindow();
        // The title bar's back button sits outside the page's scroll area, so the Tab crosses into
        // the area from outside.
        QToolButton *back = page->titleBar()->backButton();
        back->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(back->hasFocus());
        QTest::keyClick(back, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        QTRY_VERIFY(target->hasFocus());
        settle();
        // A bounding box of the visible region equal to the button's own rect means it is now
        // fully in view.
        QCOMPARE(target->visibleRegion().boundingRect(), target->rect());
    }

    void tabLeavesAListWhereItIs()
    {
        testing::UiWindow w(800, 600);
        ui::Page *page = openPage();
        auto *list = new ui::ListView;
        list->setFixedHeight(300);
        list->setModel(rowModel(list, 40));
        list->showRows();
        page->content()->addWidget(list);
        auto *after = new QPushButton(QStringLiteral("Danach"));
        page->content()->addWidget(after);
        settle();
        page->activateWindow();
        list->rowsView()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->rowsView()->hasFocus());
        QScrollBar *bar = list->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 500);
        // Four notches down on the list's viewport, with the focus in the list. The offset must be
        // above zero afterwards.
        for (int i = 0; i < 4; ++i)
            wheel(list->scrollArea()->viewport(), -120);
        settle();
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);
        QTest::keyClick(list->rowsView(), Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
        settle();
        // Leaving the list by Tab must not move its scroll bar.
        QCOMPARE(bar->value(), scrolled);
    }

    // The eye of a password field: a Tab stop after the field with its ring,
    // toggled by Space and Enter; a click toggles it and leaves the focus in
    // the field.
    void eyeTogglesFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("Space") << "space";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("keypad Enter") << "keypad";
        QTest::newRow("click") << "click";
    }
    void eyeTogglesFromTheKeyboard()
    {
        QFETCH(QString, press);
        testing::UiWindow w(800, 500);
        ui::Page *page = openPage();
        auto *password = new ui::ValidatedField(QStringLiteral("Passwort"), QStringLiteral("vpn_key"));
        password->setSecret();
        page->content()->addWidget(password);
        auto *after = new QPushButton(QStringLiteral("Anmelden"));
        page->content()->addWidget(after);
        // As the sign-in screens order their fields.
        QWidget::setTabOrder(password->edit(), after);
        settle();
        QToolButton *eye = nullptr;
        // The eye is found through its default action's object name "eyeToggle". If several
        // buttons match, the last one found is used.
        for (QToolButton *b : password->findChildren<QToolButton *>())
            if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("eyeToggle"))
                eye = b;
        QVERIFY(eye);
        page->activateWindow();
        password->edit()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(password->edit()->hasFocus());
        QVERIFY(!password->isTextVisible());
        if (press == QLatin1String("click")) {
            // A mouse click shows the text and leaves the focus in the editor. The keyboard part
            // is skipped for this row.
            QTest::mouseClick(eye, Qt::LeftButton, {}, eye->rect().center());
            QVERIFY(password->isTextVisible());
            QVERIFY(password->edit()->hasFocus());
            return;
        }
        QTest::keyClick(password->edit(), Qt::Key_Tab);
        QTRY_VERIFY(eye->hasFocus());
        // The accessible name follows the state: "Passwort anzeigen" while the text is hidden,
        // "Passwort verbergen" once it shows.
        QCOMPARE(eye->accessibleName(), QStringLiteral("Passwort anzeigen"));
        // Keypad Enter is Qt::Key_Enter sent with Qt::KeypadModifier, while "enter" is the main
        // Return key.
        const int key = press == QLatin1String("space") ? Qt::Key_Space : press == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Enter;
        const Qt::KeyboardModifiers mods = press == QLatin1String("keypad") ? Qt::KeypadModifier : Qt::NoModifier;
        // The same key toggles twice. The text shows and then hides again, and the focus stays on
        // the eye throughout.
        QTest::keyClick(eye, Qt::Key(key), mods);
        QVERIFY(password->isTextVisible());
        QCOMPARE(eye->accessibleName(), QStringLiteral("Passwort verbergen"));
        QTest::keyClick(eye, Qt::Key(key), mods);
        QVERIFY(!password->isTextVisible());
        QVERIFY(eye->hasFocus());
        QTest::keyClick(eye, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
    }

    // ---- double clicks ----------------------------------------------------

    void secondPressOfADoubleClick_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("button") << "button";
        QTest::newRow("button that opens an alert") << "alertButton";
        QTest::newRow("list row") << "row";
        QTest::newRow("tap area") << "tapArea";
        QTest::newRow("action tile") << "tile";
    }
    void secondPressOfADoubleClick()
    {
        QFETCH(QString, control);
        testing::UiWindow w;
        ui::Page *page = openPage();
        // Every control increments this count on its action. A double click must leave it at
        // exactly 1.
        int actions = 0;
        QWidget *target = nullptr;
        QPoint at;
        ui::Dialog opened;
        ui::ListView *list = nullptr;
        if (control == QLatin1String("button") || control == QLatin1String("alertButton")) {
            auto *b = new QPushButton(QStringLiteral("Jetzt bestellen"));
            page->content()->addWidget(b);
            const bool alert = control == QLatin1String("alertButton");
            // In the alert row, the first press also opens an error alert. The second press must
            // neither press again nor close that alert.
            connect(b, &QPushButton::clicked, page, [&actions, &opened, alert] {
                ++actions;
                if (alert)
                    opened = ui::showAlert({ui::AlertType::Error, QStringLiteral("Fehler"),
                                            QStringLiteral("Bitte fülle alle Felder aus.")});
            });
            target = b;
        } else if (control == QLatin1String("row")) {
            list = new ui::ListView;
            list->setFixedHeight(300);
            list->setModel(rowModel(list, 3));
            list->showRows();
            page->content()->addWidget(list);
            connect(list, &ui::ListView::activated, page, [&actions] { ++actions; });
            settle();
            target = list->rowsView();
        } else if (control == QLatin1String("tapArea")) {
            auto *t = new TapArea;
            t->setFixedSize(200, 60);
            t->setOnTap([&actions] { ++actions; });
            page->content()->addWidget(t);
            target = t;
        } else {
            // One tile whose action increments the count. The test then finds the tile widget
            // inside the grid to click on.
            auto *grid = new ActionGrid({{QStringLiteral("backup"), QStringLiteral("Backup erstellen"),
                                          [&actions] { ++actions; }, {}}},
                                        false);
            page->content()->addWidget(grid);
            settle();
            target = grid->findChild<ActionTile *>();
        }
        settle();
        QVERIFY(target && target->isVisible());
        // For the list, the click lands on the centre of row 0 in the rows view's coordinates.
        // Every other control is clicked at its own centre.
        at = list ? list->rowsView()->visualRect(list->model()->index(0, 0)).center() : target->rect().center();
        // As the window system sends it: press, release, press, double click, release.
        QTest::mouseDClick(w.window->windowHandle(), Qt::LeftButton, {}, target->mapTo(w.window.get(), at));
        settle();
        QCOMPARE(actions, 1);
        if (control == QLatin1String("alertButton")) {
            QVERIFY(opened);
            QVERIFY(opened->isOpen());
        }
    }

    void doubleClickBesideADialogClosesItOnce()
    {
        testing::UiWindow w;
        openPage();
        const ui::Dialog d = ui::showAlert({ui::AlertType::Error, QStringLiteral("Fehler"), QStringLiteral("x")});
        settle();
        // The first press closes it; the second press meets what is behind.
        auto *layer = d->widget();
        // A click at (5, 5) of the dialog's layer widget closes the first alert.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!d->isOpen());
        const ui::Dialog e = ui::showAlert({ui::AlertType::Error, QStringLiteral("Fehler"), QStringLiteral("y")});
        settle();
        // Only the double-click event is sent, the part of a double click that follows the first
        // press. Reaching a newly shown dialog on its own, it must not close that dialog.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), e->widget()->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e->widget(), &dbl);
        settle();
        QVERIFY(e->isOpen());
    }

    // ---- a write starts once ------------------------------------------------

    void busyScopeTakenOnThePressLocksTheControl_data()
    {
        // Each row is one way to press. "double" is a double click, which must start the write
        // only once, and "row" activates a list row.
        QTest::addColumn<QString>("press");
        QTest::newRow("click") << "click";
        QTest::newRow("double click") << "double";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Space") << "space";
        QTest::newRow("list row") << "row";
    }
    void busyScopeTakenOnThePressLocksTheControl()
    {
        QFETCH(QString, press);
        testing::UiWindow w;
        ui::Page *page = openPage();
        Writer writer;
        QWidget *target = nullptr;
        QPoint at;
        if (press == QLatin1String("row")) {
            auto *list = new ui::ListView;
            list->setFixedHeight(300);
            list->setModel(rowModel(list, 3));
            list->showRows();
            page->content()->addWidget(list);
            // The task run() returns is dropped. The write keeps running on its own until finish()
            // is emitted.
            connect(list, &ui::ListView::activated, page, [&writer, page] { writer.run(page); });
            settle();
            target = list->rowsView();
            at = list->rowsView()->visualRect(list->model()->index(1, 0)).center();
        } else {
            auto *b = new QPushButton(QStringLiteral("Backup erstellen"));
            page->content()->addWidget(b);
            connect(b, &QPushButton::clicked, page, [&writer, page] { writer.run(page); });
            settle();
            target = b;
            at = b->rect().center();
        }
        // The focus is needed for the Enter and Space rows, and it is given in the other rows as
        // well.
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        auto pressOnce = [&] {
            if (press == QLatin1String("enter"))
                QTest::keyClick(target, Qt::Key_Return);
            else if (press == QLatin1String("space"))
                QTest::keyClick(target, Qt::Key_Space);
            else
                QTest::mouseClick(target, Qt::LeftButton, {}, at);
        };
        // The double click goes through the window handle, so Qt produces the same press, release,
        // press, double-click and release sequence as secondPressOfADoubleClick.
        if (press == QLatin1String("double"))
            QTest::mouseDClick(w.window->windowHandle(), Qt::LeftButton, {}, target->mapTo(w.window.get(), at));
        else
            pressOnce();
        QCOMPARE(writer.started, 1);
        // While it runs, more presses start nothing...
        pressOnce();
        pressOnce();
        QCOMPARE(writer.started, 1);
        // finish() ends the coroutine and releases the busy scope. settle() lets the control
        // unlock before the next press.
        emit writer.finish();
        settle();
        // ...and once it has ended the control works again.
        pressOnce();
        QCOMPARE(writer.started, 2);
        // The second run is ended as well, so no coroutine is left waiting on writer when the
        // local goes out of scope.
        emit writer.finish();
        settle();
    }

    // ---- the shared list ----------------------------------------------------

    void onlyTheNewestLoadCounts()
    {
        testing::UiWindow w;
        ui::ListView list;
        // Each setLoading() returns a number that identifies that load. A newer call makes every
        // earlier number stale.
        const int first = list.setLoading();
        const int second = list.setLoading();
        QVERIFY(!list.isLatestLoad(first));
        QVERIFY(list.isLatestLoad(second));
        QVERIFY(list.isLoadInFlight());
        // Showing rows ends the load in flight.
        list.showRows();
        QVERIFY(!list.isLoadInFlight());
        // Rows shown otherwise (a write's reply) outdate a load still out.
        const int third = list.setLoading();
        list.showRows();
        QVERIFY(!list.isLatestLoad(third));
    }

    void rowsThatWriteRestWhileALoadRuns_data()
    {
        QTest::addColumn<bool>("writes");
        QTest::addColumn<QString>("key");
        QTest::newRow("rows that write: a click does nothing") << true << "click";
        QTest::newRow("rows that write: Enter does nothing") << true << "enter";
        QTest::newRow("rows that only open: a click opens") << false << "click";
    }
    void rowsThatWriteRestWhileALoadRuns()
    {
        QFETCH(bool, writes);
        QFETCH(QString, key);
        testing::UiWindow w;
        ui::Page *page = openPage();
        auto *list = new ui::ListView;
        list->setFixedHeight(300);
        // The rows are marked as starting writes, or as only opening.
        list->setRowsStartWrites(writes);
        list->setModel(rowModel(list, 3));
        list->showRows();
        page->content()->addWidget(list);
        settle();
        QSignalSpy activated(list, &ui::ListView::activated);
        // A reload while rows are on screen keeps the list in its List state, so the rows can
        // still be clicked during the load.
        list->setLoading(); // a reload under the refresh indicator
        QCOMPARE(list->state(), ui::ListView::State::List);
        const QPoint at = list->rowsView()->visualRect(list->model()->index(1, 0)).center();
        if (key == QLatin1String("enter")) {
            list->rowsView()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list->rowsView(), Qt::Key_Return);
        } else {
            QTest::mouseClick(list->rowsView(), Qt::LeftButton, {}, at);
        }
        // While the load runs, rows that write ignore both a click and Enter, while rows that only
        // open still activate.
        QCOMPARE(activated.count(), writes ? 0 : 1);
        list->showRows();
        QTest::mouseClick(list->rowsView(), Qt::LeftButton, {}, at);
        // Once showRows() ends the load, a click activates in both cases. That makes 1 activation
        // for rows that write and 2 for rows that only open.
        QCOMPARE(activated.count(), writes ? 1 : 2);
    }

    void listMessagesAreCentred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("failed");
        QTest::newRow("empty, wide") << 1200 << false;
        QTest::newRow("failed, wide") << 1200 << true;
        QTest::newRow("empty, narrow") << 360 << false;
    }
    void listMessagesAreCentred()
    {
        QFETCH(int, width);
        QFETCH(bool, failed);
        testing::UiWindow w(width, 700);
        auto *list = new ui::ListView;
        ui::Navigator::instance().replaceAll(list);
        if (failed)
            list->setFailed(QStringLiteral("Firewall-Regeln konnten nicht geladen werden."));
        else
            list->setEmpty(QStringLiteral("Noch keine Backups vorhanden"));
        settle();
        QLabel *message = list->messageLabel();
        QVERIFY(message->isVisible());
        // The label's centre, mapped into the list's coordinates, must lie within 2 pixels of the
        // list's middle, for example within 2 of 600 in the 1200-pixel window.
        const int centre = list->mapFromGlobal(message->mapToGlobal(message->rect().center())).x();
        QVERIFY2(qAbs(centre - list->width() / 2) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(centre).arg(list->width() / 2)));
        // The label is at most 420 pixels wide, even in the wide window.
        QVERIFY(message->width() <= 420);
        QVERIFY(message->alignment() & Qt::AlignHCenter);
    }

    void refreshOfAListThatCannotBePulled_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("how");
        QTest::newRow("empty, F5") << false << "f5";
        QTest::newRow("failed, F5") << true << "f5";
        QTest::newRow("empty, wheel past the top") << false << "wheel";
    }
    void refreshOfAListThatCannotBePulled()
    {
        QFETCH(bool, failed);
        QFETCH(QString, how);
        testing::UiWindow w;
        auto *list = new ui::ListView;
        ui::Navigator::instance().replaceAll(list);
        // The list is set up so that it cannot be pulled to refresh.
        list->scrollArea()->setRefreshEnabled(false);
        if (failed)
            list->setFailed(QStringLiteral("Fehler"));
        else
            list->setEmpty(QStringLiteral("Leer"));
        settle();
        QSignalSpy refresh(list, &ui::ListView::refreshRequested);
        // The test walks up from the message label to the nearest refresh scroll area, the one
        // that shows the message, and sends the wheel there.
        QWidget *messageArea = list->messageLabel()->parentWidget();
        while (messageArea && !qobject_cast<ui::RefreshScrollArea *>(messageArea))
            messageArea = messageArea->parentWidget();
        QVERIFY(messageArea);
        list->activateWindow();
        list->setFocus();
        if (how == QLatin1String("f5")) {
            QTest::keyClick(list, Qt::Key_F5);
        } else {
            auto *area = static_cast<ui::RefreshScrollArea *>(messageArea);
            // Three notches up at the top of that area.
            for (int i = 0; i < 3; ++i)
                wheel(area->viewport(), 120);
        }
        settle();
        // Neither F5 nor the wheel may request a refresh, change the state or leave the area
        // refreshing.
        QCOMPARE(refresh.count(), 0);
        QCOMPARE(list->state(), failed ? ui::ListView::State::Failed : ui::ListView::State::Empty);
        QVERIFY(!static_cast<ui::RefreshScrollArea *>(messageArea)->isRefreshing());
    }

    // ---- the card list ------------------------------------------------------

    void cardKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        // The keys are ints so that a QList<int> can be a test column. Backtab stands for
        // Shift+Tab.
        QTest::addColumn<QString>("triggered"); // "key/action", "open:key" or ""
        const int tab = Qt::Key_Tab, backtab = Qt::Key_Backtab, enter = Qt::Key_Return, space = Qt::Key_Space;
        // Tab order: card a, then "restore", "delete" ("off" is disabled and skipped), then card
        // b, then b's switch "toggle", then b's line button "edit". Shift+Tab from "delete" goes
        // back to "restore".
        QTest::newRow("Enter on the card opens it") << QList<int>{enter} << "open:a";
        QTest::newRow("Tab, Enter presses the first button") << QList<int>{tab, enter} << "a/restore";
        QTest::newRow("Tab, Space presses the first button") << QList<int>{tab, space} << "a/restore";
        QTest::newRow("Tab twice reaches the second button") << QList<int>{tab, tab, enter} << "a/delete";
        QTest::newRow("a disabled button is skipped") << QList<int>{tab, tab, tab, enter} << "open:b";
        QTest::newRow("Tab on into the next card's button") << QList<int>{tab, tab, tab, tab, enter} << "b/toggle";
        QTest::newRow("Shift+Tab goes back") << QList<int>{tab, tab, backtab, enter} << "a/restore";
        QTest::newRow("a line's button") << QList<int>{tab, tab, tab, tab, tab, enter} << "b/edit";
        // Delete on a card must emit nothing at all.
        QTest::newRow("Delete deletes nothing") << QList<int>{int(Qt::Key_Delete)} << "";
    }
    void cardKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, triggered);
        testing::UiWindow w;
        auto *list = new ui::CardList;
        ui::Navigator::instance().replaceAll(list);
        ui::CardAction toggle = action(QStringLiteral("toggle"));
        toggle.isSwitch = true;
        list->cards()->setRows({card(QStringLiteral("a"), 0,
                                     {action(QStringLiteral("restore")), action(QStringLiteral("delete")),
                                      action(QStringLiteral("off"), false)}),
                                card(QStringLiteral("b"), 1, {toggle})});
        list->showRows();
        settle();
        QStringList seen;
        connect(list, &ui::CardList::actionTriggered, list,
                [&seen](const QString &key, const QString &id, int) { seen << key + QLatin1Char('/') + id; });
        connect(list, &ui::CardList::cardActivated, list,
                [&seen](const QString &key) { seen << QStringLiteral("open:") + key; });
        list->rowsView()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->rowsView()->hasFocus());
        for (int key : keys) {
            // Backtab is sent as Tab with Shift held. Every key goes to the widget that currently
            // has the focus.
            if (key == Qt::Key_Backtab)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        }
        // Exactly one emission, the expected one, or none for the Delete row.
        QCOMPARE(seen, triggered.isEmpty() ? QStringList() : QStringList{triggered});
        // The focus stayed in the list, with the ring on what Enter pressed.
        QCOMPARE(QApplication::focusWidget(), list->rowsView());
    }

    void tabLeavesTheCardListAfterTheLastButton()
    {
        testing::UiWindow w;
        ui::Page *page = openPage();
        auto *list = new ui::CardList;
        list->setFixedHeight(400);
        page->content()->addWidget(list);
        auto *after = new QPushButton(QStringLiteral("Danach"));
        page->content()->addWidget(after);
        list->cards()->setRows({card(QStringLiteral("a"), 0, {action(QStringLiteral("delete"))})});
        list->showRows();
        settle();
        list->rowsView()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->rowsView()->hasFocus());
        // The first Tab stays inside the list and moves to the card's only button.
        QTest::keyClick(list->rowsView(), Qt::Key_Tab);
        QCOMPARE(list->focusedAction().action, QStringLiteral("delete"));
        QTest::keyClick(list->rowsView(), Qt::Key_Tab);
        // The second Tab, from the last button, moves the focus out of the list.
        QTRY_VERIFY(QApplication::focusWidget() != list->rowsView());
        QVERIFY(after);
    }

    void everyCardHasItsOwnHeight()
    {
        testing::UiWindow w;
        auto *list = new ui::CardList;
        ui::Navigator::instance().replaceAll(list);
        list->cards()->setRows({card(QStringLiteral("a")), card(QStringLiteral("b"), 3), card(QStringLiteral("c"))});
        list->showRows();
        settle();
        // Each card's rectangle is looked up by its key.
        const QRect a = list->cardRect(QStringLiteral("a"));
        const QRect b = list->cardRect(QStringLiteral("b"));
        const QRect c = list->cardRect(QStringLiteral("c"));
        // Each card is exactly as high as heightFor() gives for its data. The card with three
        // lines is taller, and the two cards without lines are equally high.
        QCOMPARE(a.height(), ui::CardList::heightFor(card(QStringLiteral("a"))));
        QCOMPARE(b.height(), ui::CardList::heightFor(card(QStringLiteral("b"), 3)));
        QVERIFY(b.height() > a.height());
        QCOMPARE(c.height(), a.height());
        // The cards do not overlap: each one starts below the bottom of the one before.
        QVERIFY(b.top() > a.bottom() && c.top() > b.bottom());
    }

    void aPullCancelsAPendingLongPress()
    {
        testing::UiWindow w;
        auto *list = new ui::CardList;
        ui::Navigator::instance().replaceAll(list);
        list->cards()->setRows({card(QStringLiteral("a")), card(QStringLiteral("b"))});
        list->showRows();
        settle();
        QSignalSpy held(list, &ui::CardList::cardHeld);
        QSignalSpy opened(list, &ui::CardList::cardActivated);
        // The pull is watched on the list's refresh scroll area.
        QSignalSpy pulled(list->scrollArea(), &ui::RefreshScrollArea::pullStarted);
        QWidget *rows = list->rowsView();
        const QPoint start = list->cardRect(QStringLiteral("a")).center();
        // A press on card a, then moves in 4-pixel steps down to 40 pixels with the button held,
        // as a drag would send them.
        QTest::mousePress(rows, Qt::LeftButton, {}, start);
        for (int dy = 4; dy <= 40; dy += 4) {
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)),
                             rows->mapToGlobal(QPointF(start + QPoint(0, dy))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(rows, &move);
        }
        // The drag starts exactly one pull.
        QCOMPARE(pulled.count(), 1);
        // Long after the long-press time, still held down: no hold.
        QTest::qWait(60);
        QCOMPARE(held.count(), 0);
        // The release at the end of the drag must neither count as a hold nor open the card.
        QTest::mouseRelease(rows, Qt::LeftButton, {}, start + QPoint(0, 40));
        settle();
        QCOMPARE(held.count(), 0);
        QCOMPARE(opened.count(), 0);
    }

    // ---- pickers ----------------------------------------------------------

    void timePickerByKeyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        // An invalid QTime in the table means the picker is expected to be cancelled.
        QTest::addColumn<QTime>("result"); // invalid: cancelled
        const int tab = Qt::Key_Tab, enter = Qt::Key_Return;
        // The focus starts in the hour box. Tab goes to the minute box, then to Abbrechen, then to
        // OK. Enter confirms everywhere except on Abbrechen.
        QTest::newRow("Enter in the hour confirms") << QList<int>{enter} << QTime(10, 30);
        QTest::newRow("Tab to the minute, Enter confirms") << QList<int>{tab, enter} << QTime(10, 30);
        QTest::newRow("Tab to Abbrechen, Enter cancels") << QList<int>{tab, tab, enter} << QTime();
        QTest::newRow("Tab to OK, Enter confirms") << QList<int>{tab, tab, tab, enter} << QTime(10, 30);
    }
    void timePickerByKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QTime, result);
        testing::UiWindow w;
        openPage();
        std::optional<std::optional<QTime>> picked;
        bool done = false;
        // The outputs are passed as parameters, not captures, so they live in the coroutine frame.
        // A temporary lambda's captures are gone once the call returns. The outer optional is
        // filled when pickTime returns, and the inner one is empty on cancel.
        auto runner = [](std::optional<std::optional<QTime>> *out, bool *finished) -> QCoro::Task<void> {
            *out = co_await ui::pickTime(QTime(10, 30));
            *finished = true;
        }(&picked, &done);
        QTRY_VERIFY(!ui::openDialogs().isEmpty());
        QList<QWidget *> path;
        for (int key : keys) {
            // Each key goes to whatever has the focus at that moment, and path records that
            // widget.
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            path << focus;
            QTest::keyClick(focus, Qt::Key(key));
        }
        QTRY_VERIFY(done);
        QVERIFY(picked.has_value());
        if (result.isValid())
            QCOMPARE(picked->value_or(QTime()), result);
        else
            QVERIFY(!picked->has_value());
        // Every Tab moved on.
        QCOMPARE(QSet<QWidget *>(path.begin(), path.end()).size(), path.size());
    }

    void datePickerByKeyboard()
    {
        testing::UiWindow w;
        openPage();
        std::optional<std::optional<QDate>> picked;
        bool done = false;
        ui::DatePickerOptions options;
        options.initial = QDate(2026, 12, 16);
        auto runner = [](ui::DatePickerOptions o, std::optional<std::optional<QDate>> *out,
                         bool *finished) -> QCoro::Task<void> {
            *out = co_await ui::pickDate(o);
            *finished = true;
        }(options, &picked, &done);
        QTRY_VERIFY(!ui::openDialogs().isEmpty());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Right moves the selected day from 16 to 17 December 2026, and Return on the new focus
        // widget confirms it.
        QTest::keyClick(focus, Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(done);
        QCOMPARE(picked->value_or(QDate()), QDate(2026, 12, 17));
    }
};

QTEST_MAIN(TestDesktopHabits)
#include "test_desktop_habits.moc"
