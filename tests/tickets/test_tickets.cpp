// The customer's tickets, driven through their widgets against the fake
// backend: what the list and the conversation pass to the shared ticket views
// (rows, the floating button, own messages, the close and reopen rule, the
// Enter rule), and creating a ticket.
#include "support/list_message.h"
#include "support/wait_bound.h"
#include "shell/shell_fixture.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "screens/dashboard/components/ticket_status_presentation.h"
#include "screens/dashboard/components/growing_text_edit.h"
#include "screens/dashboard/tickets/ticket_create_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "screens/dashboard/tickets/tickets_screen.h"
#include "ui/controls.h"
#include "ui/flat_app_bar.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/row_model.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>

using shell::Fixture;
using testing::FakeReply;
using json = nlohmann::ordered_json;

namespace {

// Builds one list entry with id, title and status all as strings; rows that need a numeric id or a
// missing key are written out by hand instead.
json ticket(const char *id, const char *title, const char *status)
{
    return {{"id", id}, {"title", title}, {"status", status}};
}

// Creates the screen through the destination factory and makes it the navigator's only screen,
// then lets pending events run; the cast gives null if the destination built another widget type,
// which the first list test checks.
TicketsScreen *openList()
{
    QWidget *screen = createScreen(Destination::tickets);
    auto *list = qobject_cast<TicketsScreen *>(screen);
    ui::Navigator::instance().replaceAll(screen);
    Fixture::settle();
    return list;
}

// Pushes a screen on top of a plain root, so that back has somewhere to go.
template <class Screen>
Screen *pushOnRoot(Screen *screen)
{
    // The root is a label named "root" so that a test can compare shell::currentName() against
    // that name once the pushed screen has gone.
    auto *root = new QLabel(QStringLiteral("root"));
    root->setObjectName(QStringLiteral("root"));
    // The root is placed first, so pushScreen leaves the new screen on top with the root below it.
    ui::Navigator::instance().replaceAll(root);
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

// Reads the model's rows in model order, so comparing against a list checks the order as well as
// the texts.
QStringList titles(TicketsScreen *s)
{
    QStringList out;
    for (const TicketListItem &t : s->model()->rows())
        out << t.title;
    return out;
}

void tapRow(ui::RowsView *view, int row)
{
    // A failing QVERIFY only leaves this helper, so no click is made when the row lies outside the
    // visible part of the view.
    const QModelIndex index = view->model()->index(row, 0);
    QVERIFY(view->indexesInView().contains(index));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->visualRect(index).center());
}

QString alertText()
{
    // Returns an empty string while no dialog is open or the newest one has no "alertText" label,
    // so QTRY_COMPARE can poll this before the alert appears.
    const auto open = ui::openDialogs();
    if (open.isEmpty())
        return {};
    auto *label = open.last()->widget()->findChild<QLabel *>(QStringLiteral("alertText"));
    return label ? label->text() : QString();
}

void closeAlerts()
{
    // Each test that expects an alert ends here, so no dialog stays open after that test.
    ui::closeOpenDialogs();
    Fixture::settle();
}

json meta(json priorities, json services = json::array())
{
    // The meta reply always holds the two categories technical and billing, in that order;
    // priorities are passed as an ordered_json object, so their keys keep the order in which the
    // test writes them.
    return {{"categories", json::array({{{"slug", "technical"}, {"name", "Technik"}},
                                        {{"slug", "billing"}, {"name", "Abrechnung"}}})},
            {"priorities", std::move(priorities)},
            {"services", std::move(services)}};
}

// Chooses an entry with the keyboard, as a user does.
void choose(AppDropdown *box, int index)
{
    // Focus comes first so the key events reach the box. Each press moves one step: going from 0
    // to 2 takes two Down presses, and going back from 2 to 0 takes two Up presses. The target
    // must lie between 0 and count() - 1, or a loop never ends.
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

QStringList entries(AppDropdown *box)
{
    // The visible texts of the dropdown, in the order it shows them.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TicketCreateScreen *openCreate(Fixture &f, const json &metaData)
{
    // The meta reply is registered before the screen exists, because the screen asks for
    // tickets/meta on its own and the test never triggers that request.
    f.backend().on("GET", "tickets/meta", FakeReply::success(metaData));
    auto *screen = pushOnRoot(new TicketCreateScreen);
    // Waits until the screen shows either the form, where a submit button exists, or the
    // unavailable state. QTRY_VERIFY returns on failure, so it runs in a void lambda, letting this
    // helper still return the screen.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(screen->submitButton() || screen->isUnavailable(), testing::kWaitMs); }();
    return screen;
}

void fillIn(TicketCreateScreen *s, const QString &title, const QString &message)
{
    // The title is typed key by key into the focused field, while the message is set directly.
    // Neither text is trimmed here; the screen trims them before sending.
    s->titleField()->setFocus();
    QTest::keyClicks(s->titleField(), title);
    s->messageField()->setPlainText(message);
}

json conversation(const char *status, const char *title = "Server down")
{
    // Ticket 7 with three messages: one from user 42 (a number) whose markup must stay plain text,
    // one from user 3 named "Support", and one with no user object at all.
    return {{"id", 7},
            {"title", title},
            {"status", status},
            {"category", "Technik"},
            {"messages", json::array({{{"user", {{"id", 42}, {"name", "Mia"}}}, {"message", "Hilfe <b>bitte</b>"}},
                                      {{"user", {{"id", 3}, {"name", "Support"}}}, {"message", "Wir schauen."}},
                                      {{"message", "ohne Absender"}}})}};
}

TicketDetailScreen *openDetail(Fixture &f, const json &ticketData)
{
    // Only GET tickets/7 is answered; the helper waits until the screen has left its loading
    // state, using the same lambda wrapper as openCreate.
    f.backend().on("GET", "tickets/7", FakeReply::success(ticketData));
    auto *screen = pushOnRoot(new TicketDetailScreen(QStringLiteral("7")));
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), testing::kWaitMs); }();
    return screen;
}

} // namespace

// Each test builds its own Fixture, and most sign in before any screen is opened, so every
// screen's requests go to that fixture's fake backend.
class TestTickets : public QObject {
    Q_OBJECT
private slots:
    void statusPresentation_data()
    {
        // The four known statuses map to a German label and a theme colour. Any other text,
        // including a different case such as "Open" or an empty status, is shown unchanged with
        // theme::white(0.54).
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("open") << "open" << "Offen" << theme::kAccent;
        QTest::newRow("in_progress") << "in_progress" << "In Bearbeitung" << theme::kAmber;
        QTest::newRow("waiting") << "waiting" << "Wartet auf Kunde" << theme::white(0.54);
        QTest::newRow("closed") << "closed" << "Geschlossen" << theme::kGreen;
        QTest::newRow("unknown") << "resolved" << "resolved" << theme::white(0.54);
        QTest::newRow("case matters") << "Open" << "Open" << theme::white(0.54);
        QTest::newRow("missing") << "" << "" << theme::white(0.54);
    }
    void statusPresentation()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        QCOMPARE(ticketStatusLabel(status), label);
        QCOMPARE(ticketStatusColor(status), color);
    }

    void tickets_destination_opens_the_list()
    {
        Fixture f;
        f.core.signIn();
        // An empty array makes the list show its Empty state instead of rows.
        f.backend().on("GET", "tickets", FakeReply::success(json::array()));
        TicketsScreen *s = openList();
        QVERIFY(s);
        QCOMPARE(s->titleBar()->findChild<QLabel *>("appBarTitle")->text(), QStringLiteral("Meine Tickets"));
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::Empty, testing::kWaitMs);
        // The position of the empty-list message is polled rather than read at once, and must
        // settle at 120.
        QTRY_COMPARE(testing::listMessageTop(s->listView()), 120);
        // The list is requested without any query parameters.
        QCOMPARE(f.backend().last("GET", "tickets").rawQuery, QString());
        QVERIFY(s->addButton()->isVisible());
        // The rows of this list are one line each.
        QCOMPARE(s->listView()->objectName(), QStringLiteral("ticketList"));
    }

    void rowsKeepServerOrderAndShowRawTexts()
    {
        Fixture f;
        f.core.signIn();
        // Three rows whose ids are 5, 3 and 4: the first has no title and an unknown status, the
        // second holds markup in its title, and the third has no status.
        f.backend().on("GET", "tickets",
                       FakeReply::success(json::array({{{"id", 5}, {"status", "resolved"}},
                                                       ticket("3", "<b>fett</b>", "open"),
                                                       {{"id", 4}, {"title", "ohne Status"}}})));
        TicketsScreen *s = openList();
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 3, testing::kWaitMs);
        // The server's order 5, 3, 4 is kept, not sorted; a missing title becomes an empty string,
        // and markup stays as raw text.
        QCOMPARE(titles(s), QStringList({"", "<b>fett</b>", "ohne Status"}));
        const QList<TicketListItem> rows = s->model()->rows();
        QCOMPARE(rows.at(0).id, QStringLiteral("5")); // a number, as text
        QCOMPARE(rows.at(0).status, QStringLiteral("resolved"));
        // A missing status reads as an empty string.
        QCOMPARE(rows.at(2).status, QString());
    }

    void creationOffersTheServersChoices()
    {
        Fixture f;
        f.core.signIn();
        // Keys not in sorted order: the server's order is kept.
        TicketCreateScreen *s = openCreate(
            f, meta({{"normal", "Normal"}, {"low", "Niedrig"}, {"urgent", "Dringend"}},
                    json::array({{{"type", "kvm"}, {"id", 17}, {"name", "Frankfurt"}},
                                 {{"type", "matrix"}, {"id", 5}, {"name", "Team"}}})));
        QVERIFY(s->submitButton());
        // The priorities appear in the server's key order, and the first one is preselected; the
        // first category is preselected in the same way.
        QCOMPARE(entries(s->priorityDropdown()), QStringList({"Normal", "Niedrig", "Dringend"}));
        QCOMPARE(s->priorityDropdown()->value(), QStringLiteral("normal"));
        QCOMPARE(entries(s->categoryDropdown()), QStringList({"Technik", "Abrechnung"}));
        QCOMPARE(s->categoryDropdown()->value(), QStringLiteral("technical"));
        // The service list starts with a "no particular service" entry whose value is null. Each
        // service follows as "type: name", with type kvm shown as "RootServer" and other types
        // shown as given.
        QCOMPARE(entries(s->serviceDropdown()),
                 QStringList({"Kein bestimmter Dienst", "RootServer: Frankfurt", "matrix: Team"}));
        QVERIFY(s->serviceDropdown()->value().isNull());
    }

    void creationUnavailable_data()
    {
        // Three replies make creation unavailable: an empty priorities object, a reply with no
        // categories key, and an HTTP 500 error.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no priorities") << 200
                                       << QByteArray(R"({"state":"success","data":{"categories":[{"slug":"a","name":"A"}],"priorities":{}}})");
        QTest::newRow("no categories") << 200
                                       << QByteArray(R"({"state":"success","data":{"priorities":{"n":"Normal"}}})");
        QTest::newRow("failed") << 500 << QByteArray(R"({"state":"error","message":"kaputt"})");
    }
    void creationUnavailable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Fixture f;
        f.core.signIn();
        // The raw body is sent with the row's HTTP status, so the screen has to judge both the
        // status and the content.
        f.backend().on("GET", "tickets/meta", FakeReply::raw(body, "application/json", status));
        auto *s = pushOnRoot(new TicketCreateScreen);
        QTRY_VERIFY_WITH_TIMEOUT(s->isUnavailable(), testing::kWaitMs);
        QVERIFY(s->unavailableLabel()->isVisible());
        QCOMPARE(s->unavailableLabel()->text(),
                 QStringLiteral("Ticket-Erstellung derzeit nicht möglich. Bitte versuche es später erneut."));
        // In the unavailable state no submit button exists at all, not merely a disabled one.
        QVERIFY(!s->submitButton());
    }

    void missingInputSendsNothing_data()
    {
        // A title of spaces, an empty message, and a message made only of spaces, tabs and line
        // breaks all count as missing once trimmed.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank title") << "   " << "Text";
        QTest::newRow("empty message") << "Titel" << "";
        QTest::newRow("message of line breaks") << "Titel" << " \n\t\n ";
    }
    void missingInputSendsNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        Fixture f;
        f.core.signIn();
        TicketCreateScreen *s = openCreate(f, meta({{"normal", "Normal"}}));
        fillIn(s, title, message);
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(), QStringLiteral("Bitte fülle alle Felder aus."), testing::kWaitMs);
        // Waits 200 ms after the alert so that a stray POST would have time to reach the backend
        // before the count is checked.
        QTest::qWait(200);
        QCOMPARE(f.backend().count("POST", "tickets"), 0);
        closeAlerts();
    }

    void createSendsTheFieldsInWireOrder_data()
    {
        // The service dropdown is set to index 2 first and then to this index. Index 0 means that
        // after a service was chosen it was set back to none.
        QTest::addColumn<int>("serviceIndex"); // the entry chosen last
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("service");
        QTest::newRow("with service") << 2 << QStringList({"category", "priority", "title", "message", "service"})
                                      << "matrix:5";
        QTest::newRow("service chosen, then none")
            << 0 << QStringList({"category", "priority", "title", "message"}) << "";
    }
    void createSendsTheFieldsInWireOrder()
    {
        QFETCH(int, serviceIndex);
        QFETCH(QStringList, names);
        QFETCH(QString, service);
        Fixture f;
        f.core.signIn();
        // The 400 ms delay keeps the request open, so the submitting state and the disabled button
        // can be checked before the answer arrives.
        f.backend().on("POST", "tickets", FakeReply::success({{"id", 99}}).withDelay(400));
        TicketCreateScreen *s = openCreate(
            f, meta({{"normal", "Normal"}, {"high", "Hoch"}},
                    json::array({{{"type", "kvm"}, {"id", 17}, {"name", "Frankfurt"}},
                                 {{"type", "matrix"}, {"id", 5}, {"name", "Team"}}})));
        // Index 1 selects billing and high; service index 2 is matrix: Team, since index 0 is the
        // no-service entry.
        choose(s->categoryDropdown(), 1);
        choose(s->priorityDropdown(), 1);
        choose(s->serviceDropdown(), 2);
        choose(s->serviceDropdown(), serviceIndex);
        // Both texts are trimmed before sending: "  Fehler bei C++ & mehr  " loses only its outer
        // spaces, keeping "&" and "+", and "\n Zeile 1\nZeile 2 \n" becomes "Zeile 1\nZeile 2"
        // with the inner line break kept.
        fillIn(s, QStringLiteral("  Fehler bei C++ & mehr  "), QStringLiteral("\n Zeile 1\nZeile 2 \n"));
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "tickets"), 1, testing::kWaitMs);
        QVERIFY(s->isSubmitting());
        QVERIFY(!s->submitButton()->isEnabled());

        const testing::RecordedRequest sent = f.backend().last("POST", "tickets");
        QCOMPARE(sent.formNames(), names);
        QCOMPARE(sent.formValue("category"), QStringLiteral("billing"));
        QCOMPARE(sent.formValue("priority"), QStringLiteral("high"));
        QCOMPARE(sent.formValue("title"), QStringLiteral("Fehler bei C++ & mehr"));
        QCOMPARE(sent.formValue("message"), QStringLiteral("Zeile 1\nZeile 2"));
        QCOMPARE(sent.formValue("service"), service);
        // Once the POST succeeds, the form pops itself and the root is shown again.
        QTRY_COMPARE_WITH_TIMEOUT(shell::currentName(), QStringLiteral("root"), testing::kWaitMs);
    }

    // Back, Escape and Alt+Left leave the form at once, also while the ticket
    // is sent; one created after that still reloads the list.
    void createdTicketReloadsTheList_data()
    {
        // An empty leave means the form is not left while the ticket is being sent. The refused
        // row answers with HTTP 429, and its form is left through the title bar's back arrow.
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("created") << "" << true;
        QTest::newRow("left while sent, Escape") << "escape" << true;
        QTest::newRow("left while sent, Alt+Left") << "alt+left" << true;
        QTest::newRow("left while sent, back arrow, refused") << "arrow" << false;
    }
    void createdTicketReloadsTheList()
    {
        QFETCH(QString, leave);
        QFETCH(bool, succeeds);
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "tickets", FakeReply::success(json::array()));
        f.backend().on("GET", "tickets/meta", FakeReply::success(meta({{"normal", "Normal"}})));
        // When the form is left, the answer is held behind the gate "answer" until the test opens
        // it; otherwise an empty gate name is given.
        f.backend().on("POST", "tickets",
                       (succeeds ? FakeReply::success({{"id", "12"}}) : FakeReply::error("Zu viele Tickets", 429))
                           .afterGate(leave.isEmpty() ? QString() : QStringLiteral("answer")));
        TicketsScreen *list = openList();
        QTRY_COMPARE_WITH_TIMEOUT(list->listView()->state(), ui::ListView::State::Empty, testing::kWaitMs);

        // Left with the back arrow: no reload.
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        // The create screen is pushed asynchronously, so the test polls for it before casting; the
        // static_cast is safe only because the qobject_cast check has passed.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TicketCreateScreen *>(shell::current()), testing::kWaitMs);
        auto *create = static_cast<TicketCreateScreen *>(shell::current());
        QTest::mouseClick(create->titleBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell::current(), static_cast<QWidget *>(list), testing::kWaitMs);
        // Waits 300 ms so that a late reload would show up; the count stays at the single initial
        // load.
        QTest::qWait(300);
        QCOMPARE(f.backend().count("GET", "tickets"), 1);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TicketCreateScreen *>(shell::current()), testing::kWaitMs);
        create = static_cast<TicketCreateScreen *>(shell::current());
        QTRY_VERIFY_WITH_TIMEOUT(create->submitButton(), testing::kWaitMs);
        fillIn(create, QStringLiteral("Titel"), QStringLiteral("Text"));
        QTest::mouseClick(create->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "tickets"), 1, testing::kWaitMs);
        // The form is left only after the POST has reached the backend, so it is still waiting for
        // the answer.
        if (leave == QLatin1String("escape"))
            QTest::keyClick(create, Qt::Key_Escape);
        else if (leave == QLatin1String("alt+left"))
            QTest::keyClick(create, Qt::Key_Left, Qt::AltModifier);
        else if (leave == QLatin1String("arrow"))
            QTest::mouseClick(create->titleBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell::current(), static_cast<QWidget *>(list), testing::kWaitMs);
        // While the answer is held, the list has not reloaded yet; opening the gate delivers the
        // answer to a form that is no longer shown.
        if (!leave.isEmpty()) {
            QCOMPARE(f.backend().count("GET", "tickets"), 1);
            f.backend().openGate(QStringLiteral("answer"));
        }
        if (succeeds) {
            // A success reloads the list even after the form was left, giving the second GET.
            QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets"), 2, testing::kWaitMs);
        } else {
            QTest::qWait(500); // only shows that a refused ticket reloads nothing and shows nothing
            QCOMPARE(f.backend().count("GET", "tickets"), 1);
            QVERIFY(ui::openDialogs().isEmpty());
        }
    }

    void failedCreationKeepsTheForm_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server text") << QByteArray(R"({"state":"error","message":"Zu viele Tickets"})")
                                     << "Zu viele Tickets";
        QTest::newRow("no text") << QByteArray(R"({"state":"error"})") << "Ticket konnte nicht erstellt werden.";
    }
    void failedCreationKeepsTheForm()
    {
        // Both bodies are sent with HTTP 422: the server's message is shown when there is one,
        // otherwise a fixed German fallback text.
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Fixture f;
        f.core.signIn();
        f.backend().on("POST", "tickets", FakeReply::raw(body, "application/json", 422));
        TicketCreateScreen *s = openCreate(f, meta({{"normal", "Normal"}}));
        fillIn(s, QStringLiteral("Titel"), QStringLiteral("Text"));
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(), shown, testing::kWaitMs);
        // After the failure the form stays on screen, keeps both inputs and can be sent again.
        QCOMPARE(shell::current(), static_cast<QWidget *>(s));
        QCOMPARE(s->titleField()->text(), QStringLiteral("Titel"));
        QCOMPARE(s->messageField()->toPlainText(), QStringLiteral("Text"));
        QVERIFY(s->submitButton()->isEnabled());
        closeAlerts();
    }

    void conversationShowsOwnAndOtherMessages()
    {
        Fixture f;
        f.core.signIn();
        // The user id is set as the text "42", while the messages carry the number 42.
        f.tavrel()->userId = QStringLiteral("42");
        TicketDetailScreen *s = openDetail(f, conversation("waiting", "<i>Server</i> down"));
        auto *title = s->titleBar()->findChild<QLabel *>("appBarTitle");
        QCOMPARE(title->text(), QStringLiteral("<i>Server</i> down"));
        // The title keeps its markup as literal text because the label uses plain-text format.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(s->categoryLabel()->text(), QStringLiteral("Technik"));
        QCOMPARE(s->statusPill()->label(), QStringLiteral("Wartet auf Kunde"));
        const QList<ConversationMessage> messages = s->messages()->rows();
        QCOMPARE(messages.size(), 3);
        // The number 42 against the text "42": own, on the right, without a name.
        QVERIFY(messages.at(0).right);
        QVERIFY(!messages.at(0).named);
        QCOMPARE(messages.at(0).text, QStringLiteral("Hilfe <b>bitte</b>"));
        QVERIFY(!messages.at(1).right);
        QVERIFY(messages.at(1).named);
        QCOMPARE(messages.at(1).name, QStringLiteral("Support"));
        // No sender: never the customer's own.
        QVERIFY(!messages.at(2).right);
        for (const ConversationMessage &m : messages)
            QVERIFY(!m.internal);
        // An open-type status such as "waiting" shows the composer and the close action, and a
        // customer never gets the internal-note box.
        QVERIFY(s->composer()->isVisible());
        QVERIFY(!s->closedNotice()->isVisible());
        QVERIFY(!s->internalBox());
        QCOMPARE(s->statusAction()->text(), QStringLiteral("Schließen"));
        QVERIFY(s->statusAction()->isVisible());
    }

    void enterBreaksTheLineAndCtrlEnterSends()
    {
        Fixture f;
        f.core.signIn();
        f.backend().on("POST", "tickets/7/reply", FakeReply::success());
        TicketDetailScreen *s = openDetail(f, conversation("open"));
        GrowingTextEdit *field = s->replyField();
        QCOMPARE(field->placeholderText(), QStringLiteral("Antwort schreiben..."));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("a"));
        // Return and keypad Enter each insert a line break instead of sending.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClicks(field, QStringLiteral("b"));
        QCOMPARE(field->toPlainText(), QStringLiteral("a\n\nb"));
        QTest::qWait(200); // only shows that line breaks send nothing
        QCOMPARE(f.backend().count("POST", "tickets/7/reply"), 0);
        // Ctrl+Return sends the text exactly as typed, with both line breaks kept.
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "tickets/7/reply"), 1, testing::kWaitMs);
        QCOMPARE(f.backend().last("POST", "tickets/7/reply").formValue("message"), QStringLiteral("a\n\nb"));
    }

    void beforeTheProfileEveryMessageIsOnTheLeft()
    {
        Fixture f;
        f.core.signIn();
        // No user id is set, so no message can match the sender, and every message is drawn on the
        // left with a name.
        TicketDetailScreen *s = openDetail(f, conversation("open"));
        for (const ConversationMessage &m : s->messages()->rows()) {
            QVERIFY(!m.right);
            QVERIFY(m.named);
        }
    }

    void closeAndReopenReload()
    {
        Fixture f;
        f.core.signIn();
        f.backend().on("POST", "tickets/7/close", FakeReply::success());
        f.backend().on("POST", "tickets/7/reopen", FakeReply::success());
        TicketDetailScreen *s = openDetail(f, conversation("open"));
        QVERIFY(s->statusAction()->isVisible());
        // The GET reply is swapped before the click, so the reload after closing returns the
        // closed ticket.
        f.backend().on("GET", "tickets/7", FakeReply::success(conversation("closed")));
        QTest::mouseClick(s->statusAction(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s->closedNotice()->isVisible(), testing::kWaitMs);
        // Close is sent with an empty body and is followed by one reload, which makes two GETs in
        // total.
        QCOMPARE(f.backend().last("POST", "tickets/7/close").body, QByteArray());
        QCOMPARE(f.backend().count("GET", "tickets/7"), 2);
        // A closed ticket hides the composer and the close action and shows the closed notice with
        // its reopen button instead.
        QVERIFY(!s->composer()->isVisible());
        QVERIFY(!s->statusAction()->isVisible());

        f.backend().on("GET", "tickets/7", FakeReply::success(conversation("open")));
        QTest::mouseClick(s->reopenButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s->composer()->isVisible(), testing::kWaitMs);
        QCOMPARE(f.backend().count("POST", "tickets/7/reopen"), 1);
        QVERIFY(s->statusAction()->isVisible());
        QVERIFY(!s->closedNotice()->isVisible());
        // After a reopen the screen reports itself as changed.
        QVERIFY(s->changed());
    }

    void demoTicketsCanBeReadAnsweredAndCreated()
    {
        Fixture f;
        // The demo routes answer the requests; the demo token, two-factor "no" and user id "4711"
        // make the demo account the signed-in user.
        demo::install(f.backend());
        f.tavrel()->accessToken = QString::fromStdString(demo::kToken);
        f.tavrel()->twofactorEnabled = QStringLiteral("no");
        f.tavrel()->userId = QStringLiteral("4711");
        TicketsScreen *list = openList();
        // Waits for at least eight rows, which together must cover all four known statuses.
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() >= 8, testing::kWaitMs);
        QSet<QString> statuses;
        for (const TicketListItem &t : list->model()->rows())
            statuses.insert(t.status);
        QCOMPARE(statuses, QSet<QString>({"open", "in_progress", "waiting", "closed"}));
        f.shoot(QStringLiteral("tickets_list"));

        tapRow(list->listView()->rowsView(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TicketDetailScreen *>(shell::current()), testing::kWaitMs);
        auto *detail = static_cast<TicketDetailScreen *>(shell::current());
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoading() && detail->messages()->rowCount() > 0, testing::kWaitMs);
        const int before = detail->messages()->rowCount();
        // The first message of the first ticket is the user's own and is drawn on the right.
        QVERIFY(detail->messages()->rows().first().right);
        detail->replyField()->setPlainText(QStringLiteral("Noch eine Frage"));
        QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
        // A sent reply is appended to the conversation as one more row holding the typed text.
        QTRY_COMPARE_WITH_TIMEOUT(detail->messages()->rowCount(), before + 1, testing::kWaitMs);
        QCOMPARE(detail->messages()->rows().last().text, QStringLiteral("Noch eine Frage"));
        f.shoot(QStringLiteral("tickets_conversation"));
        QTest::mouseClick(detail->statusAction(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(detail->closedNotice()->isVisible(), testing::kWaitMs);
        const QString closedId = detail->ticketId;
        QTest::mouseClick(detail->titleBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell::current(), static_cast<QWidget *>(list), testing::kWaitMs);
        // Back on the list, which shows the new status.
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowOf(closedId) >= 0
                                     && list->model()->at(list->model()->rowOf(closedId)).status == QLatin1String("closed"),
                                 testing::kWaitMs);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TicketCreateScreen *>(shell::current()), testing::kWaitMs);
        auto *create = static_cast<TicketCreateScreen *>(shell::current());
        QTRY_VERIFY_WITH_TIMEOUT(create->submitButton(), testing::kWaitMs);
        // The demo meta offers services, so the service dropdown exists.
        QVERIFY(create->serviceDropdown());
        f.shoot(QStringLiteral("tickets_create"));
        fillIn(create, QStringLiteral("Neues Demo-Ticket"), QStringLiteral("Bitte melden."));
        QTest::mouseClick(create->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell::current(), static_cast<QWidget *>(list), testing::kWaitMs);
        // After a successful creation the list reloads and shows the new ticket's title.
        QTRY_VERIFY_WITH_TIMEOUT(titles(list).contains(QStringLiteral("Neues Demo-Ticket")), testing::kWaitMs);
    }
};

QTEST_MAIN(TestTickets)
#include "test_tickets.moc"
