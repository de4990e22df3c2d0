// The staff screens driven through their widgets against the fake backend:
// what the ticket desk and the staff conversation pass to the shared ticket
// views (rows with customer and assignee, who is on which side, internal
// notes, Enter sends, the status action), the user list with search and
// paging, the user detail, the host load view, and the demo backend's staff
// account.
#include "support/list_message.h"
#include "support/wait_bound.h"
#include "shell/shell_fixture.h"

#include "demo_account.h"
#include "demo_common.h"
#include "demo_routes.h"

#include "screens/dashboard/staff/admin_hosts_screen.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "screens/dashboard/staff/admin_tickets_screen.h"
#include "screens/dashboard/staff/admin_user_detail_screen.h"
#include "screens/dashboard/staff/admin_users_screen.h"
#include "screens/dashboard/components/growing_text_edit.h"
#include "ui/controls.h"
#include "ui/flat_app_bar.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/row_model.h"
#include "ui/spinner.h"
#include "widget/icon_badge.h"
#include "widget/info_row.h"
#include "ui/elided_label.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using shell::Fixture;
using testing::FakeReply;
using testing::RecordedRequest;
using json = nlohmann::ordered_json;

namespace {

// Makes a plain label named "root" the only screen and pushes the given screen on top, so going
// back has a named screen to land on; settles before returning the same pointer.
template <class Screen>
Screen *pushOnRoot(Screen *screen)
{
    auto *root = new QLabel(QStringLiteral("root"));
    root->setObjectName(QStringLiteral("root"));
    ui::Navigator::instance().replaceAll(root);
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

// Builds the screen through createScreen, the destination factory, and pushes it only if it has
// the expected type; otherwise deletes it and returns null, which the callers' QVERIFY(s) checks.
template <class Screen>
Screen *openDestination(Destination d, const QString &id = {})
{
    QWidget *screen = createScreen(d, id);
    auto *typed = qobject_cast<Screen *>(screen);
    if (!typed) {
        delete screen;
        return nullptr;
    }
    return pushOnRoot(typed);
}

// Scrolls the row into view and settles first, because visualRect gives a point inside the
// viewport only once the scroll took effect; then clicks the row's centre.
void tapRow(ui::RowsView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    Fixture::settle();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->visualRect(index).center());
}

// Text of the newest open dialog's "alertText" label, empty with no dialog or no such label, so a
// QTRY on it simply polls until the alert arrives.
QString alertText()
{
    const auto open = ui::openDialogs();
    if (open.isEmpty())
        return {};
    auto *label = open.last()->widget()->findChild<QLabel *>(QStringLiteral("alertText"));
    return label ? label->text() : QString();
}

// A click on the box itself, as a user does (its centre may be beside the text).
void toggle(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Reads the label named "appBarTitle" inside the page's title bar.
QString titleOf(ui::Page *page)
{
    return page->titleBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text();
}

// Customer ids are derived as id * 10 (ticket 2 gets customer 20), an assignee always gets id 3,
// and without an assignee the "assigned_to" key is left out entirely.
json deskTicket(int id, const char *title, const char *status, const char *customer, const char *assignee = nullptr)
{
    json t = {{"id", id}, {"title", title}, {"status", status}, {"customer", {{"id", id * 10}, {"name", customer}}}};
    if (assignee)
        t["assigned_to"] = {{"id", 3}, {"name", assignee}};
    return t;
}

// One ticket whose customer has id 7, with five messages chosen for the side and note rules: the
// customer's, a staff reply, a staff note, one whose author id is the text "7", and one whose
// is_internal is the number 1.
json conversation(const char *status)
{
    return {{"id", 7},
            {"title", "Server down"},
            {"status", status},
            {"customer", {{"id", 7}, {"name", "Mia Berger"}, {"email", "mia@example.org"}}},
            {"messages",
             json::array({{{"user", {{"id", 7}, {"name", "Mia Berger"}}}, {"message", "Hilfe"}, {"is_internal", false}},
                          {{"user", {{"id", 3}, {"name", "Jonas"}}}, {"message", "Wir schauen."}, {"is_internal", false}},
                          {{"user", {{"id", 3}, {"name", "Jonas"}}}, {"message", "Intern"}, {"is_internal", true}},
                          {{"user", {{"id", "7"}, {"name", "Text-Id"}}}, {"message", "als Text"}},
                          {{"user", {{"id", 3}, {"name", "Eins"}}}, {"message", "Zahl 1"}, {"is_internal", 1}}})}};
}

// Registers the ticket and a succeeding reply, then waits for the composer; the wait sits in a
// void lambda because the QTRY macros return on failure, which would not compile in a function
// returning a pointer.
AdminTicketDetailScreen *openConversation(Fixture &f, const json &ticket = conversation("open"))
{
    f.backend().on("GET", "admin/tickets/7", FakeReply::success(ticket));
    f.backend().on("POST", "admin/tickets/7/reply", FakeReply::success());
    auto *s = pushOnRoot(new AdminTicketDetailScreen(QStringLiteral("7")));
    [&] { QTRY_VERIFY_WITH_TIMEOUT(s->composer()->isVisible(), testing::kWaitMs); }();
    return s;
}

json user(int id, const char *first, const char *last, bool banned = false)
{
    return {{"id", id}, {"firstname", first}, {"lastname", last},
            {"email", std::string("u") + std::to_string(id) + "@example.org"},
            {"banned_at", banned ? json("2025-01-01") : json(nullptr)}};
}

// Pages of perPage users each, page numbers sent as text.
FakeReply usersPage(const RecordedRequest &r, int lastPage, int perPage = 3)
{
    // Ids are page * 100 + i, so page 2 with three per page gives users 200, 201 and 202, with
    // last names "200" and so on; last_page stays a number.
    const int page = r.queryValue(QStringLiteral("page")).toInt();
    json list = json::array();
    for (int i = 0; i < perPage; ++i)
        list.push_back(user(page * 100 + i, "Vor", qPrintable(QString::number(page * 100 + i))));
    return FakeReply::success({{"users", list}, {"current_page", std::to_string(page)}, {"last_page", lastPage}});
}

// Page numbers of every users-list request in the order sent, so repeats and gaps show.
QList<int> pagesAsked(Fixture &f)
{
    QList<int> pages;
    for (const RecordedRequest &r : f.backend().requests("GET", "admin/users"))
        pages << r.queryValue(QStringLiteral("page")).toInt();
    return pages;
}

// Finds the bar named hostStat_ plus the stat and returns its figure; an empty string means no
// bar, which differs from the dash shown for a missing value.
QString figureOf(HostCard *card, const char *stat)
{
    QWidget *bar = card->findChild<QWidget *>(QLatin1String("hostStat_") + QLatin1String(stat));
    return bar ? bar->findChild<QLabel *>(QStringLiteral("hostStatFigure"))->text() : QString();
}

} // namespace

// Each test builds a fresh Fixture, signs in, registers backend replies by method and path, opens
// a screen and polls widgets and recorded requests, bounded by testing::kWaitMs.
class TestStaff : public QObject {
    Q_OBJECT
private slots:
    // --- ticket desk -------------------------------------------------------

    void deskAsksForAllCustomersTickets()
    {
        // The desk's first load sends no query; tapping the second chip reloads with status=open.
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "admin/tickets", FakeReply::success(json::array()));
        auto *s = openDestination<AdminTicketsScreen>(Destination::adminTickets);
        QVERIFY(s);
        QCOMPARE(titleOf(s), QStringLiteral("Tickets"));
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::Empty, testing::kWaitMs);
        QTRY_COMPARE(testing::listMessageTop(s->listView()), 120);
        QCOMPARE(f.backend().last("GET", "admin/tickets").rawQuery, QString());
        QTest::mouseClick(s->chips().at(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "admin/tickets"), 2, testing::kWaitMs);
        QCOMPARE(f.backend().last("GET", "admin/tickets").rawQuery, QStringLiteral("status=open"));
        // No button for a new ticket.
        QVERIFY(!s->findChild<ui::FloatingAddButton *>());
    }

    void deskRowsNameCustomerAndAssignee()
    {
        Fixture f;
        f.core.signIn();
        // A ticket with neither customer nor assignee must still make a row, with empty customer
        // text.
        json noCustomer = {{"id", 3}, {"title", "Ohne Kunde"}, {"status", "resolved"}};
        f.backend().on("GET", "admin/tickets",
                       FakeReply::success(json::array({deskTicket(1, "Erstes", "open", "Mia Berger", "Jonas"),
                                                       deskTicket(2, "Zweites", "closed", "Paul Fischer"), noCustomer})));
        auto *s = openDestination<AdminTicketsScreen>(Destination::adminTickets);
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 3, testing::kWaitMs);
        const auto *m = s->model();
        // UserRole + 1 holds the customer name and UserRole + 2 the assignee line, which is empty
        // when nobody is assigned.
        QCOMPARE(m->data(m->index(0, 0), Qt::UserRole + 1).toString(), QStringLiteral("Mia Berger"));
        QCOMPARE(m->data(m->index(0, 0), Qt::UserRole + 2).toString(), QStringLiteral("Zugewiesen: Jonas"));
        QCOMPARE(m->data(m->index(1, 0), Qt::UserRole + 2).toString(), QString());
        QCOMPARE(m->data(m->index(2, 0), Qt::UserRole + 1).toString(), QString());
        QCOMPARE(m->rows().at(2).status, QStringLiteral("resolved"));
        // The numeric JSON id arrives as the text "1".
        QCOMPARE(m->rows().at(0).id, QStringLiteral("1"));
    }

    // Back, Escape and Alt+Left leave the conversation at once, also while a
    // reply or note is out; a change that succeeds later reloads the desk.
    void deskReloadsWhenAChangeFinishesAfterLeaving_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("note");
        QTest::addColumn<QString>("leave");
        QTest::newRow("close, back arrow") << "admin/tickets/7/close" << false << "arrow";
        QTest::newRow("reply, Escape") << "admin/tickets/7/reply" << false << "escape";
        QTest::newRow("note, Alt+Left") << "admin/tickets/7/reply" << true << "alt+left";
    }
    void deskReloadsWhenAChangeFinishesAfterLeaving()
    {
        QFETCH(QString, path);
        QFETCH(bool, note);
        QFETCH(QString, leave);
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "admin/tickets", FakeReply::success(json::array({deskTicket(7, "Server down", "open", "Mia")})));
        f.backend().on("GET", "admin/tickets/7", FakeReply::success(conversation("open")));
        // The POST answer waits behind the "answer" gate, so the change is sent but unanswered
        // while the test leaves.
        f.backend().on("POST", path, FakeReply::success().afterGate(QStringLiteral("answer")));
        auto *s = openDestination<AdminTicketsScreen>(Destination::adminTickets);
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 1, testing::kWaitMs);
        tapRow(s->listView()->rowsView(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AdminTicketDetailScreen *>(shell::current()), testing::kWaitMs);
        auto *detail = static_cast<AdminTicketDetailScreen *>(shell::current());
        QCOMPARE(detail->ticketId, QStringLiteral("7"));
        QTRY_VERIFY_WITH_TIMEOUT(detail->statusAction()->isVisible(), testing::kWaitMs);
        // The action, and back before the server answered.
        if (path.endsWith(QLatin1String("/reply"))) {
            // For a note the box is ticked first; Enter in the reply field sends.
            if (note)
                toggle(detail->internalBox());
            detail->replyField()->setFocus();
            QTest::keyClicks(detail->replyField(), QStringLiteral("Erledigt"));
            QTest::keyClick(detail->replyField(), Qt::Key_Return);
        } else {
            QTest::mouseClick(detail->statusAction(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", path), 1, testing::kWaitMs);
        // Replies carry is_internal as "1" or "0"; the close request has no such field, which
        // reads as empty.
        QCOMPARE(f.backend().last("POST", path).formValue("is_internal"),
                 path.endsWith(QLatin1String("/reply")) ? QString(note ? "1" : "0") : QString());
        if (leave == QLatin1String("escape"))
            QTest::keyClick(detail, Qt::Key_Escape);
        else if (leave == QLatin1String("alt+left"))
            QTest::keyClick(detail, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(detail->titleBar()->backButton(), Qt::LeftButton);
        // The desk is current again after leaving, and its list was still loaded only once.
        QTRY_COMPARE_WITH_TIMEOUT(shell::current(), static_cast<QWidget *>(s), testing::kWaitMs);
        QCOMPARE(f.backend().count("GET", "admin/tickets"), 1);
        // Releasing the answer makes the finished change reload the desk, although the
        // conversation is already gone.
        f.backend().openGate(QStringLiteral("answer"));
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "admin/tickets"), 2, testing::kWaitMs);
    }

    // --- staff conversation ------------------------------------------------

    void conversationDrawsCustomerStaffAndNotes()
    {
        Fixture f;
        f.core.signIn();
        AdminTicketDetailScreen *s = openConversation(f);
        QCOMPARE(titleOf(s), QStringLiteral("Server down"));
        QCOMPARE(s->customerName()->text(), QStringLiteral("Mia Berger"));
        QCOMPARE(s->customerEmail()->text(), QStringLiteral("mia@example.org"));
        QCOMPARE(s->statusAction()->text(), QStringLiteral("Schließen"));
        QCOMPARE(s->internalBox()->text(), QStringLiteral("Interne Notiz (Kunde sieht das nicht)"));
        // An open ticket shows no closed notice.
        QVERIFY(!s->closedNotice());
        const QList<ConversationMessage> rows = s->messages()->rows();
        QCOMPARE(rows.size(), 5);
        for (const ConversationMessage &m : rows)
            QVERIFY(m.named); // every bubble names its author
        // The customer on the left, the staff on the right.
        QVERIFY(!rows.at(0).right);
        QVERIFY(!rows.at(0).internal);
        // Authors with id 3 differ from the customer's id 7 and go right, note or not.
        QVERIFY(rows.at(1).right);
        QVERIFY(!rows.at(1).internal);
        QVERIFY(rows.at(2).right);
        QVERIFY(rows.at(2).internal);
        // A note's name line adds a marker after the author's name.
        QCOMPARE(conversationNameLine(rows.at(2)), QStringLiteral("Jonas · interne Notiz"));
        // "7" is not 7: a staff message on the right.
        QVERIFY(rows.at(3).right);
        // Only the boolean true makes a note.
        QVERIFY(!rows.at(4).internal);
        QCOMPARE(conversationNameLine(rows.at(4)), QStringLiteral("Eins"));
    }

    // The rows show the rule: a message goes right only when at least one of the two ids is
    // present and they differ; a missing or null id counts as none, and equal ids stay left.
    void sidesWithoutIds_data()
    {
        QTest::addColumn<QString>("customer"); // JSON of the ticket's customer, "" for none
        QTest::addColumn<QString>("user");     // JSON of the message's user, "" for none
        QTest::addColumn<bool>("right");
        QTest::newRow("no ids on both sides") << R"({"name":"Mia"})" << R"({"name":"Mia"})" << false;
        QTest::newRow("null user id, no customer id") << R"({"name":"Mia"})" << R"({"id":null,"name":"Mia"})" << false;
        QTest::newRow("null ids on both sides") << R"({"id":null})" << R"({"id":null})" << false;
        QTest::newRow("no user, no customer") << "" << "" << false;
        QTest::newRow("no user, customer without id") << R"({"name":"Mia"})" << "" << false;
        QTest::newRow("no user id, customer 7") << R"({"id":7})" << R"({"name":"Jonas"})" << true;
        QTest::newRow("user 3, no customer id") << R"({"name":"Mia"})" << R"({"id":3})" << true;
        QTest::newRow("user 7, customer 7") << R"({"id":7})" << R"({"id":7})" << false;
    }
    // Builds a one-message ticket from the row's JSON, leaving out the customer or user key when
    // its cell is empty.
    void sidesWithoutIds()
    {
        QFETCH(QString, customer);
        QFETCH(QString, user);
        QFETCH(bool, right);
        Fixture f;
        f.core.signIn();
        json message = {{"message", "Hallo"}};
        if (!user.isEmpty())
            message["user"] = json::parse(user.toStdString());
        json ticket = {{"id", 7}, {"title", "T"}, {"status", "open"}, {"messages", json::array({message})}};
        if (!customer.isEmpty())
            ticket["customer"] = json::parse(customer.toStdString());
        AdminTicketDetailScreen *s = openConversation(f, ticket);
        QCOMPARE(s->messages()->rowCount(), 1);
        QCOMPARE(s->messages()->at(0).right, right);
    }

    // The note box stays ticked across sends until toggled off, text is trimmed before sending,
    // and the form holds exactly message and is_internal, in that order.
    void internalNoteAndAnswerBodies()
    {
        Fixture f;
        f.core.signIn();
        AdminTicketDetailScreen *s = openConversation(f);
        QCOMPARE(s->internalBox()->text(), QStringLiteral("Interne Notiz (Kunde sieht das nicht)"));
        toggle(s->internalBox());
        QVERIFY(s->internalBox()->isChecked());
        for (const char *text : {"Erste Notiz", "Zweite Notiz"}) {
            s->replyField()->setFocus();
            QTest::keyClicks(s->replyField(), QString::fromLatin1(text));
            QTest::keyClick(s->replyField(), Qt::Key_Return);
            const int sent = f.backend().count("POST", "admin/tickets/7/reply");
            QTRY_VERIFY_WITH_TIMEOUT(sent >= 1 || f.backend().count("POST", "admin/tickets/7/reply") >= 1, testing::kWaitMs);
            // After each send the field is emptied and the composer shown again before the next
            // text is typed.
            QTRY_VERIFY_WITH_TIMEOUT(s->replyField()->toPlainText().isEmpty(), testing::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(s->composer()->isVisible(), testing::kWaitMs);
        }
        toggle(s->internalBox());
        // Leading and trailing spaces and the line break are cut, so the third body is the text
        // alone.
        s->replyField()->setPlainText(QStringLiteral("  An den Kunden \n"));
        QTest::mouseClick(s->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "admin/tickets/7/reply"), 3, testing::kWaitMs);
        const QList<RecordedRequest> sent = f.backend().requests("POST", "admin/tickets/7/reply");
        QStringList bodies;
        for (const RecordedRequest &r : sent)
            bodies << r.formValue("message") + QLatin1Char('|') + r.formValue("is_internal");
        QCOMPARE(bodies, QStringList({"Erste Notiz|1", "Zweite Notiz|1", "An den Kunden|0"}));
        QCOMPARE(sent.last().formNames(), QStringList({"message", "is_internal"}));
        QTRY_VERIFY_WITH_TIMEOUT(s->changed(), testing::kWaitMs);
    }

    // Whitespace-only text is not sent and stays in the field; Shift+Return and keypad Enter
    // insert a line break, and plain Return sends the whole text, breaks included.
    void enterSendsShiftEnterAndKeypadBreakTheLine()
    {
        Fixture f;
        f.core.signIn();
        AdminTicketDetailScreen *s = openConversation(f);
        GrowingTextEdit *field = s->replyField();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->toPlainText(), QStringLiteral("   "));
        field->clear();
        QTest::keyClicks(field, QStringLiteral("a"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClicks(field, QStringLiteral("b"));
        QCOMPARE(field->toPlainText(), QStringLiteral("a\n\nb"));
        QTest::qWait(200); // only shows that line breaks send nothing
        QCOMPARE(f.backend().count("POST", "admin/tickets/7/reply"), 0);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "admin/tickets/7/reply"), 1, testing::kWaitMs);
        QCOMPARE(f.backend().last("POST", "admin/tickets/7/reply").formValue("message"), QStringLiteral("a\n\nb"));
    }

    // Open and waiting both offer closing; only a closed ticket offers reopening, through its own
    // path.
    void statusActionClosesAndReopens_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("path");
        QTest::newRow("open") << "open" << "Schließen" << "admin/tickets/7/close";
        QTest::newRow("waiting") << "waiting" << "Schließen" << "admin/tickets/7/close";
        QTest::newRow("closed") << "closed" << "Öffnen" << "admin/tickets/7/reopen";
    }
    void statusActionClosesAndReopens()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, path);
        Fixture f;
        f.core.signIn();
        // The first attempt fails with 422 and the server's message.
        f.backend().on("POST", path, FakeReply::error("Geht nicht.", 422));
        AdminTicketDetailScreen *s = openConversation(f, conversation(qPrintable(status)));
        QCOMPARE(s->statusAction()->text(), label);
        QVERIFY(s->composer()->isVisible()); // also for closed tickets
        QTest::mouseClick(s->statusAction(), Qt::LeftButton);
        // The server's message appears in an alert, and a failed change leaves changed() false.
        QTRY_COMPARE_WITH_TIMEOUT(alertText(), QStringLiteral("Geht nicht."), testing::kWaitMs);
        QVERIFY(!s->changed());
        ui::closeOpenDialogs();
        // Replacing the reply on the same route makes the second click succeed.
        f.backend().on("POST", path, FakeReply::success());
        QTest::mouseClick(s->statusAction(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s->changed(), testing::kWaitMs);
        // A successful change reloads the ticket, so it is fetched twice; the POST itself has an
        // empty body.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "admin/tickets/7"), 2, testing::kWaitMs);
        QCOMPARE(f.backend().requests("POST", path).last().body, QByteArray());
    }

    // An id with slashes is encoded as one path segment, "../users/1" becoming "..%2Fusers%2F1",
    // so it cannot reach another route; with no reply registered the screen shows the failure text
    // and a retry and hides the status action.
    void pushedTicketIdIsOneSegmentAndFailsVisibly()
    {
        Fixture f;
        f.core.signIn();
        // The factory the push handling uses gives the staff conversation.
        auto *s = openDestination<AdminTicketDetailScreen>(Destination::adminTicketDetail, QStringLiteral("../users/1"));
        QVERIFY(s);
        QTRY_VERIFY_WITH_TIMEOUT(s->failedLabel()->isVisible(), testing::kWaitMs);
        QCOMPARE(s->failedLabel()->text(), QStringLiteral("Ticket konnte nicht geladen werden."));
        QVERIFY(s->retryButton()->isVisible());
        QVERIFY(!s->statusAction()->isVisible());
        const QList<RecordedRequest> sent = f.backend().requests();
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().rawPath, QStringLiteral("admin/tickets/..%2Fusers%2F1"));
    }

    // --- users ---------------------------------------------------------------

    void searchWaitsForAPauseAndShortTextReloadsPageOne()
    {
        // Page 1 lists three users; typing "  C++ & Co" sends one search with the trimmed text
        // form-encoded: + becomes %2B, & becomes %26 and a space becomes +.
        Fixture f;
        f.core.signIn();
        f.backend().handle("GET", "admin/users", [](const RecordedRequest &r) { return usersPage(r, 1); });
        f.backend().on("GET", "admin/users/search",
                       FakeReply::success(json::array({user(1, "Anna", "Muster", true), user(2, "", "")})));
        auto *s = openDestination<AdminUsersScreen>(Destination::adminUsers);
        QVERIFY(s);
        QCOMPARE(titleOf(s), QStringLiteral("Nutzer"));
        QCOMPARE(s->searchField()->placeholderText(), QStringLiteral("Name, E-Mail oder Firma suchen..."));
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 3, testing::kWaitMs);
        s->searchField()->setFocus();
        QTest::keyClicks(s->searchField(), QStringLiteral("  C++ & Co"));
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 2, testing::kWaitMs);
        QCOMPARE(f.backend().count("GET", "admin/users/search"), 1);
        QCOMPARE(f.backend().last("GET", "admin/users/search").rawQuery, QStringLiteral("q=C%2B%2B+%26+Co"));
        const QList<AdminUserItem> rows = s->model()->rows();
        QVERIFY(rows.at(0).banned);
        // A user without names shows the email where the name goes.
        QCOMPARE(rows.at(1).name, rows.at(1).email); // no name: the address in bold
        QVERIFY(!rows.at(1).banned);

        // Below two characters: page 1 at once, each change.
        const int pageLoads = f.backend().count("GET", "admin/users");
        // " x " trims to one character, so the list reloads page 1 and no search is sent.
        s->searchField()->setText(QStringLiteral(" x "));
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "admin/users"), pageLoads + 1, testing::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 3, testing::kWaitMs);
        QCOMPARE(f.backend().count("GET", "admin/users/search"), 1);
    }

    void aLongPageFillsInSlices_data()
    {
        QTest::addColumn<QString>("during"); // what happens while the list fills
        QTest::newRow("nothing") << "";
        QTest::newRow("a search") << "search";
        QTest::newRow("leaving") << "leave";
    }
    // One page of 3000 users must arrive in slices: the first rows show while the rest are still
    // to come, and a search or leaving at that moment must stop the remaining slices.
    void aLongPageFillsInSlices()
    {
        QFETCH(QString, during);
        Fixture f;
        f.core.signIn();
        constexpr int kUsers = 3000;
        f.backend().handle("GET", "admin/users", [](const RecordedRequest &r) { return usersPage(r, 1, kUsers); });
        f.backend().on("GET", "admin/users/search", FakeReply::success(json::array({user(1, "Anna", "Muster")})));
        QPointer<AdminUsersScreen> s = new AdminUsersScreen;
        // The first rows that show, and what happens right then.
        int first = -1;
        // Watches only the first insertion; the connection's context is s, so it ends with the
        // screen.
        connect(s->model(), &QAbstractItemModel::rowsInserted, s, [&] {
            if (first >= 0)
                return;
            first = s->model()->rowCount();
            // singleShot with context s defers the action until this insertion handler has
            // returned, and drops it if the screen is gone by then.
            if (during == QLatin1String("search"))
                QTimer::singleShot(0, s, [s] { s->searchField()->setText(QStringLiteral("Anna")); });
            else if (during == QLatin1String("leave"))
                QTimer::singleShot(0, s, [] { ui::Navigator::instance().back(); });
        });
        pushOnRoot(s.data());
        QTRY_VERIFY_WITH_TIMEOUT(first >= 0, testing::kWaitMs);
        // The first screenful, not the whole page, in one turn.
        QVERIFY2(first > 0 && first < kUsers / 10, qPrintable(QString::number(first)));
        if (during == QLatin1String("leave")) {
            // The QPointer turns null once the screen is deleted after going back; the test
            // returns before touching s.
            QTRY_VERIFY_WITH_TIMEOUT(!s, testing::kWaitMs);
            return;
        }
        // Left alone all 3000 rows arrive; after the search only its single hit remains.
        const int count = during.isEmpty() ? kUsers : 1;
        QTRY_VERIFY_WITH_TIMEOUT(s->listView()->state() == ui::ListView::State::List && s->model()->rowCount() == count,
                                 testing::kWaitMs);
        Fixture::settle();
        // Exactly the newest load's rows, in their order: nothing of the
        // page it replaced lands later, and no second page is asked for.
        QCOMPARE(s->model()->rowCount(), count);
        if (during.isEmpty()) {
            // Page 1 ids start at 100, so row r is named "Vor" followed by 100 + r.
            for (int row = 0; row < count; ++row)
                QCOMPARE(s->model()->at(row).name, QStringLiteral("Vor %1").arg(100 + row));
        } else {
            QCOMPARE(s->model()->at(0).name, QStringLiteral("Anna Muster"));
        }
        // last_page is 1, so only page 1 is ever asked, with or without the search.
        QCOMPARE(pagesAsked(f), QList<int>({1}));
    }

    void slowPageOneIsDroppedForTheSearch()
    {
        Fixture f;
        f.core.signIn();
        // The flag is shared so the handler's copy stays valid however long it runs; the handler
        // sleeps 700 ms before answering page 1.
        auto slowAnswered = std::make_shared<std::atomic<bool>>(false);
        f.backend().handle("GET", "admin/users", [slowAnswered](const RecordedRequest &r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            *slowAnswered = true;
            return usersPage(r, 1);
        });
        f.backend().on("GET", "admin/users/search", FakeReply::success(json::array({user(1, "Anna", "Muster")})));
        auto *s = openDestination<AdminUsersScreen>(Destination::adminUsers);
        // Two characters start a search, whose reply arrives before the slow page.
        QTest::keyClicks(s->searchField(), QStringLiteral("an"));
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 1, testing::kWaitMs);
        // The slow page is answered by now; the pause gives it time to reach the screen, where it
        // must change nothing.
        QTRY_VERIFY_WITH_TIMEOUT(*slowAnswered, testing::kWaitMs);
        QTest::qWait(200); // only shows that the slow page changes nothing
        QCOMPARE(s->model()->rowCount(), 1);
        QCOMPARE(s->model()->rows().first().name, QStringLiteral("Anna Muster"));
    }

    void shortPagesFillATallWindowUpToTheLastPage()
    {
        // A 1000-high window with three users per page: each page leaves room, so the screen asks
        // the next one until last_page 3, nine rows in all.
        Fixture f(1280, 1000);
        f.core.signIn();
        f.backend().handle("GET", "admin/users", [](const RecordedRequest &r) { return usersPage(r, 3); });
        auto *s = openDestination<AdminUsersScreen>(Destination::adminUsers);
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 9, testing::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(s->currentPage(), 3, testing::kWaitMs);
        QTest::qWait(300); // only shows that no page beyond the last is asked for
        QCOMPARE(pagesAsked(f), QList<int>({1, 2, 3}));
        QCOMPARE(s->lastPage(), 3);
    }

    void failedLaterPageToastsAndIsAskedAgain()
    {
        // At 700 high, 20 rows overflow and the list can scroll.
        Fixture f(1280, 700);
        // Real time here: the toast must stay long enough to be seen.
        ui::clock::setScale(1);
        f.core.signIn();
        // Counts page-2 requests; only the first fails with 500, every other request answers with
        // two pages of 20.
        std::atomic<int> pageTwo{0};
        f.backend().handle("GET", "admin/users", [&pageTwo](const RecordedRequest &r) {
            if (r.queryValue(QStringLiteral("page")) == QLatin1String("2") && pageTwo++ == 0)
                return FakeReply::error("kaputt", 500);
            return usersPage(r, 2, 20);
        });
        auto *s = openDestination<AdminUsersScreen>(Destination::adminUsers);
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 20, testing::kWaitMs);
        QScrollBar *bar = s->listView()->scrollArea()->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 400, testing::kWaitMs);
        QTest::qWait(100); // only shows that nothing is asked ahead of the scroll
        QCOMPARE(pagesAsked(f), QList<int>({1}));
        // Scrolling to the end asks page 2, which fails: a toast appears and rows and current page
        // stay as they were.
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(shell::overlay("toastText"), testing::kWaitMs);
        QCOMPARE(static_cast<QLabel *>(shell::overlay("toastText"))->text(),
                 QStringLiteral("Weitere Nutzer konnten nicht geladen werden."));
        QCOMPARE(s->model()->rowCount(), 20);
        QCOMPARE(s->currentPage(), 1);
        // The next scroll near the end asks for page 2 again.
        bar->setValue(0);
        // Scrolling away and back to the end asks page 2 again, which now adds rows 21 to 40.
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 40, testing::kWaitMs);
        QCOMPARE(pagesAsked(f), QList<int>({1, 2, 2}));
        // Back to the scaled clock the other tests use.
        ui::clock::setScale(0.01);
    }

    // A users list that is not an array fails the load with the search failure text and no retry;
    // a later search with no hits shows the empty state instead.
    void searchFailureHasNoRetry()
    {
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "admin/users", FakeReply::success({{"users", "kein Array"}}));
        auto *s = openDestination<AdminUsersScreen>(Destination::adminUsers);
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::Failed, testing::kWaitMs);
        QCOMPARE(s->listView()->messageLabel()->text(), QStringLiteral("Suche konnte nicht ausgeführt werden."));
        QVERIFY(!s->listView()->retryButton()->isVisible());
        f.backend().on("GET", "admin/users/search", FakeReply::success(json::array()));
        QTest::keyClicks(s->searchField(), QStringLiteral("zz"));
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::Empty, testing::kWaitMs);
        QCOMPARE(s->listView()->messageLabel()->text(), QStringLiteral("Keine Treffer"));
    }

    // --- user detail ---------------------------------------------------------

    void balanceText_data()
    {
        // Text and numbers both give two decimals and a euro sign; a comma decimal, a word or no
        // balance give 0.00€, and 1234.567 rounds to 1234.57 with no thousands separator.
        QTest::addColumn<QString>("balance"); // JSON
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << "\"7.5\"" << "7.50€";
        QTest::newRow("number") << "12.5" << "12.50€";
        QTest::newRow("comma") << "\"3,20\"" << "0.00€";
        QTest::newRow("absent") << "" << "0.00€";
        QTest::newRow("thousands") << "1234.567" << "1234.57€";
        QTest::newRow("word") << "\"viel\"" << "0.00€";
    }
    void balanceText()
    {
        QFETCH(QString, balance);
        QFETCH(QString, shown);
        // Only the balance key is set, and it is absent for the empty cell.
        json u = json::object();
        if (!balance.isEmpty())
            u["balance"] = json::parse(balance.toStdString());
        QCOMPARE(adminBalanceText(u), shown);
    }

    // Each field sits in its own InfoRow named adminUserRow_ plus its label.
    void userDetailShowsDataProductsAndTickets()
    {
        Fixture f;
        f.core.signIn();
        json u = {{"firstname", "Mia"}, {"lastname", "Berger"}, {"email", "mia@example.org"}, {"company_name", ""},
                  {"role", "admin"}, {"balance", "7.5"}, {"created_at", "2024-03-05"}, {"banned_at", "2025-01-01"},
                  {"active_products", json::array({{{"type", "domain"}, {"name", "mia.de"}, {"status", "active"}}})},
                  {"recent_tickets", json::array({{{"id", 7}, {"title", "Server down"}, {"status", "waiting"}}})}};
        f.backend().on("GET", "admin/users/42", FakeReply::success(u));
        f.backend().on("GET", "admin/tickets/7", FakeReply::success(conversation("waiting")));
        auto *s = pushOnRoot(new AdminUserDetailScreen(QStringLiteral("42")));
        QTRY_VERIFY_WITH_TIMEOUT(s->detail() && s->detail()->isVisible(), testing::kWaitMs);
        QCOMPARE(titleOf(s), QStringLiteral("Mia Berger"));
        auto value = [s](const char *label) {
            auto *row = s->detail()->findChild<InfoRow *>(QLatin1String("adminUserRow_") + QString::fromUtf8(label));
            return row ? row->valueLabel()->text() : QStringLiteral("<none>");
        };
        QCOMPARE(value("Firma"), QString()); // an empty company still has its row
        QCOMPARE(value("Rolle"), QStringLiteral("admin"));
        QCOMPARE(value("Guthaben"), QStringLiteral("7.50€"));
        // created_at "2024-03-05" shows as day.month.year, 05.03.2024.
        QCOMPARE(value("Registriert"), QStringLiteral("05.03.2024"));
        // A set banned_at makes the status read as banned.
        QCOMPARE(value("Status"), QStringLiteral("Gesperrt"));
        // A product of type domain gets the icon named productIcon_language.
        QVERIFY(s->detail()->findChild<QLabel *>(QStringLiteral("productIcon_language")));
        auto *status = s->detail()->findChild<QLabel *>(QStringLiteral("adminUserTicketStatus"));
        QCOMPARE(status->text(), QStringLiteral("waiting")); // raw, no label
        auto *box = s->detail()->findChild<QWidget *>(QStringLiteral("adminUserTicket_7"));
        // Tapping the recent ticket opens the staff conversation for id 7.
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AdminTicketDetailScreen *>(shell::current()), testing::kWaitMs);
        QCOMPARE(static_cast<AdminTicketDetailScreen *>(shell::current())->ticketId, QStringLiteral("7"));
    }

    // With only an email the title falls back to a generic one, no company row exists, the status
    // reads active since banned_at is missing, and the missing balance shows 0.00€.
    void userWithoutNameOrCompany()
    {
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "admin/users/5", FakeReply::success({{"email", "x@example.org"}}));
        auto *s = pushOnRoot(new AdminUserDetailScreen(QStringLiteral("5")));
        QTRY_VERIFY_WITH_TIMEOUT(s->detail() && s->detail()->isVisible(), testing::kWaitMs);
        QCOMPARE(titleOf(s), QStringLiteral("Nutzer"));
        QVERIFY(!s->detail()->findChild<InfoRow *>(QStringLiteral("adminUserRow_Firma")));
        QCOMPARE(s->detail()->findChild<InfoRow *>(QStringLiteral("adminUserRow_Status"))->valueLabel()->text(),
                 QStringLiteral("Aktiv"));
        QCOMPARE(s->detail()->findChild<InfoRow *>(QStringLiteral("adminUserRow_Guthaben"))->valueLabel()->text(),
                 QStringLiteral("0.00€"));
    }

    // --- hosts ---------------------------------------------------------------

    void loadColourThresholds_data()
    {
        // Below 70 is green, 70 up to below 90 amber, 90 and above red, judged on the raw value,
        // so 89.6 is amber though shown as 90%; figures round half away from zero (44.5 gives 45%,
        // -0.5 gives -1%), while -0.4 and -0.0 give 0% without sign, and no value gives a dim
        // white and a dash.
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("figure");
        QTest::newRow("absent") << 0.0 << false << theme::white(0.24) << "–";
        QTest::newRow("89.6 amber, rounded up") << 89.6 << true << theme::kAmber << "90%";
        QTest::newRow("90 red") << 90.0 << true << theme::kRed << "90%";
        QTest::newRow("70 amber") << 70.0 << true << theme::kAmber << "70%";
        QTest::newRow("69.9 green") << 69.9 << true << theme::kGreen << "70%";
        QTest::newRow("150 red") << 150.0 << true << theme::kRed << "150%";
        QTest::newRow("-5 green") << -5.0 << true << theme::kGreen << "-5%";
        QTest::newRow("just below zero") << -0.4 << true << theme::kGreen << "0%";
        QTest::newRow("negative zero") << -0.0 << true << theme::kGreen << "0%";
        QTest::newRow("-0.5 away from zero") << -0.5 << true << theme::kGreen << "-1%";
        QTest::newRow("a half up") << 44.5 << true << theme::kGreen << "45%";
    }
    void loadColourThresholds()
    {
        QFETCH(double, value);
        QFETCH(bool, present);
        QFETCH(QColor, color);
        QFETCH(QString, figure);
        // Absent rows pass no value at all, not zero.
        const std::optional<double> v = present ? std::optional<double>(value) : std::nullopt;
        QCOMPARE(hostLoadColor(v), color);
        QCOMPARE(hostLoadFigure(v), figure);
    }

    // The first host has cpu 89.6, memory 70 and one resource of each kind; the second is down and
    // has none.
    void hostCardsShowStatsAndResources()
    {
        Fixture f;
        f.core.signIn();
        json hosts = json::array(
            {{{"name", "fra-01"}, {"status", "up"}, {"stats", {{"cpu", 89.6}, {"memory_percent", 70}}},
              {"kvm_servers", json::array({{{"hostname", "web1"}, {"customer", {{"name", "Mia"}}}, {"status", "active"}}})},
              {"matrix_instances", json::array({{{"subdomain", "chat"}}})},
              {"game_servers", json::array({{{"name", "mc"}, {"status", "suspended"}}})}},
             {{"name", "ham-01"}, {"status", "down"}}});
        f.backend().on("GET", "admin/hosts", FakeReply::success(hosts));
        auto *s = openDestination<AdminHostsScreen>(Destination::adminHosts);
        QVERIFY(s);
        QCOMPARE(titleOf(s), QStringLiteral("Host-Auslastung"));
        QTRY_COMPARE_WITH_TIMEOUT(s->cards().size(), 2, testing::kWaitMs);
        HostCard *up = s->cards().at(0);
        // Status up gives a green badge, down a red one.
        QCOMPARE(up->findChild<IconBadge *>()->color(), theme::kGreen);
        // The count sums root servers, Matrix instances and game servers: 1 + 1 + 1.
        QCOMPARE(up->findChild<QLabel *>(QStringLiteral("hostResourceCount"))->text(), QStringLiteral("3 Ressourcen"));
        QCOMPARE(figureOf(up, "CPU"), QStringLiteral("90%"));
        // No disk value shows the dash.
        QCOMPARE(figureOf(up, "Disk"), QStringLiteral("–"));
        QStringList labels;
        for (auto *l : up->findChildren<ui::ElidedLabel *>(QStringLiteral("hostResourceLabel")))
            labels << l->text();
        QCOMPARE(labels, QStringList({"web1", "mc", "chat"})); // root servers, game servers, then Matrix
        // Two dots, matching the two resources that carry a status; the Matrix instance has none.
        QCOMPARE(up->findChildren<QWidget *>(QStringLiteral("hostResourceDot")).size(), 2);
        HostCard *down = s->cards().at(1);
        QCOMPARE(down->findChild<IconBadge *>()->color(), theme::kRed);
        QCOMPARE(down->findChild<QLabel *>(QStringLiteral("hostResourceCount"))->text(), QStringLiteral("0 Ressourcen"));
        // A host without resources hides its list.
        QVERIFY(!down->findChild<QWidget *>(QStringLiteral("hostResources"))->isVisible());
    }

    // The screen reloads on a timer: failed refreshes keep what is shown, and going back stops
    // them.
    void silentRefreshKeepsFailuresQuietAndRecovers()
    {
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "admin/hosts", FakeReply::error("kaputt", 500));
        auto *s = openDestination<AdminHostsScreen>(Destination::adminHosts);
        // The first load fails and shows the failed view.
        QTRY_COMPARE_WITH_TIMEOUT(s->currentView(), s->failedView(), testing::kWaitMs);
        // Failed ticks change nothing, and never show the loading state.
        QTRY_VERIFY_WITH_TIMEOUT(f.backend().count("GET", "admin/hosts") >= 3, testing::kWaitMs);
        QCOMPARE(s->currentView(), s->failedView());
        // The next tick succeeds and replaces the failure with one card.
        f.backend().on("GET", "admin/hosts", FakeReply::success(json::array({{{"name", "fra-01"}, {"status", "up"}}})));
        QTRY_COMPARE_WITH_TIMEOUT(s->cards().size(), 1, testing::kWaitMs);
        HostCard *card = s->cards().first();
        QVERIFY(s->currentView() != s->failedView());
        f.backend().on("GET", "admin/hosts", FakeReply::error("kaputt", 500));
        // From here two more failing ticks must keep the card as it was.
        const int asked = f.backend().count("GET", "admin/hosts");
        QTRY_VERIFY_WITH_TIMEOUT(f.backend().count("GET", "admin/hosts") >= asked + 2, testing::kWaitMs);
        QCOMPARE(s->cards().size(), 1);
        QCOMPARE(s->cards().first(), card); // kept, not rebuilt
        QVERIFY(s->currentView() != s->failedView());
        // Closing stops the ticks.
        ui::Navigator::instance().back();
        QTRY_VERIFY_WITH_TIMEOUT(shell::currentName() == QStringLiteral("root"), testing::kWaitMs);
        Fixture::settle();
        const int after = f.backend().count("GET", "admin/hosts");
        QTest::qWait(1000); // only shows that the ticks stopped
        // One more request is tolerated after going back; beyond that the count must not grow
        // during the full second.
        QVERIFY(f.backend().count("GET", "admin/hosts") <= after + 1);
    }

    // The handler counts loads in progress and keeps the highest; the first takes 1200 ms, several
    // ticks long, and the highest staying at 1 shows no tick starts a load while one is out.
    void tickWaitsForTheLoadInFlight()
    {
        Fixture f;
        f.core.signIn();
        std::atomic<int> active{0}, most{0}, calls{0};
        f.backend().handle("GET", "admin/hosts", [&](const RecordedRequest &) {
            const int now = ++active;
            most = std::max(most.load(), now);
            // The first load takes several ticks.
            if (calls++ == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            --active;
            return FakeReply::success(json::array());
        });
        auto *s = openDestination<AdminHostsScreen>(Destination::adminHosts);
        // An empty array shows the empty view.
        QTRY_COMPARE_WITH_TIMEOUT(s->currentView(), s->emptyView(), testing::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(calls >= 3, testing::kWaitMs);
        QCOMPARE(most.load(), 1);
    }

    // A refresh that answers after a newer load leaves the newer figures.
    void anOlderLoadsReplyIsDropped()
    {
        Fixture f;
        f.core.signIn();
        // One host with the given cpu figure.
        const auto host = [](const char *name, int cpu) {
            return json::array({{{"name", name}, {"status", "up"}, {"stats", {{"cpu", cpu}}}}});
        };
        f.backend().on("GET", "admin/hosts", FakeReply::success(host("fra-01", 10)));
        auto *s = openDestination<AdminHostsScreen>(Destination::adminHosts);
        QTRY_COMPARE_WITH_TIMEOUT(s->cards().size(), 1, testing::kWaitMs);
        // A tick's load waits at the server ...
        f.backend().on("GET", "admin/hosts", FakeReply::success(host("fra-01", 20)).afterGate("tick"));
        const int asked = f.backend().count("GET", "admin/hosts");
        // The tick has sent its request, which waits behind the gate.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "admin/hosts"), asked + 1, testing::kWaitMs);
        // ... while a pull loads newer figures.
        f.backend().on("GET", "admin/hosts", FakeReply::success(host("fra-01", 30)));
        // _load() starts a load directly, as a pull would; its 30% answer arrives first.
        s->_load();
        QTRY_COMPARE_WITH_TIMEOUT(figureOf(s->cards().first(), "CPU"), QStringLiteral("30%"), testing::kWaitMs);
        f.backend().on("GET", "admin/hosts", FakeReply::error("kaputt", 500)); // later ticks change nothing
        // The older tick's 20% reply now arrives and must be ignored.
        f.backend().openGate("tick");
        QTest::qWait(400); // only shows that the tick's reply changes nothing
        QCOMPARE(figureOf(s->cards().first(), "CPU"), QStringLiteral("30%"));
        // Neither the late reply nor the failing ticks meanwhile switch to the failed view.
        QVERIFY(s->currentView() != s->failedView());
    }

    // --- the demo backend's staff account ------------------------------------

    void demoStaffAccountReachesEveryStaffScreen()
    {
        Fixture f;
        // demo::install registers the demo routes on the fake backend, so the app reads demo data
        // through its usual client.
        demo::install(f.backend());
        // Logging in as the demo staff user must give the staff token, and the profile must mark
        // the account as staff.
        QVERIFY(testing::runTask(f.tavrel()->login(QStringLiteral("staff"), QStringLiteral("tavrel-staff"), QString())));
        QCOMPARE(f.tavrel()->accessToken.value(), QString::fromStdString(demo::kStaffToken));
        QVERIFY(testing::runTask(f.tavrel()->getProfileData()));
        QVERIFY(f.tavrel()->isStaff());

        auto *desk = openDestination<AdminTicketsScreen>(Destination::adminTickets);
        // At least five tickets from at least three customers; a ticket without customer counts as
        // one empty name.
        QTRY_VERIFY_WITH_TIMEOUT(desk->model()->rowCount() >= 5, testing::kWaitMs);
        QSet<QString> customers;
        for (const TicketListItem &t : desk->model()->rows())
            customers.insert(t.customer.value_or(QString()));
        QVERIFY(customers.size() >= 3);
        f.shoot(QStringLiteral("staff_desk"));
        tapRow(desk->listView()->rowsView(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AdminTicketDetailScreen *>(shell::current()), testing::kWaitMs);
        auto *detail = static_cast<AdminTicketDetailScreen *>(shell::current());
        QTRY_VERIFY_WITH_TIMEOUT(detail->composer()->isVisible(), testing::kWaitMs);
        const int before = detail->messages()->rowCount();
        // Sending with the box ticked adds one message, the last, marked internal.
        toggle(detail->internalBox());
        detail->replyField()->setPlainText(QStringLiteral("Bitte prüfen"));
        QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(detail->messages()->rowCount(), before + 1, testing::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(detail->composer()->isVisible(), testing::kWaitMs);
        QVERIFY(detail->messages()->rows().last().internal);
        f.shoot(QStringLiteral("staff_conversation"));

        auto *users = openDestination<AdminUsersScreen>(Destination::adminUsers);
        // At least 15 rows over at least three pages.
        QTRY_VERIFY_WITH_TIMEOUT(users->model()->rowCount() >= 15, testing::kWaitMs);
        QVERIFY(users->lastPage() >= 3);
        f.shoot(QStringLiteral("staff_users"));
        tapRow(users->listView()->rowsView(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AdminUserDetailScreen *>(shell::current()), testing::kWaitMs);
        auto *userDetail = static_cast<AdminUserDetailScreen *>(shell::current());
        QTRY_VERIFY_WITH_TIMEOUT(userDetail->detail() && userDetail->detail()->isVisible(), testing::kWaitMs);
        f.shoot(QStringLiteral("staff_user"));

        auto *hosts = openDestination<AdminHostsScreen>(Destination::adminHosts);
        QTRY_VERIFY_WITH_TIMEOUT(hosts->cards().size() >= 3, testing::kWaitMs);
        f.shoot(QStringLiteral("staff_hosts"));

        // The customer is refused.
        f.tavrel()->accessToken = QString::fromStdString(demo::kToken);
        // With the customer's demo token the desk's load fails.
        auto *refused = openDestination<AdminTicketsScreen>(Destination::adminTickets);
        QTRY_COMPARE_WITH_TIMEOUT(refused->listView()->state(), ui::ListView::State::Failed, testing::kWaitMs);
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestStaff)
#include "test_staff.moc"
