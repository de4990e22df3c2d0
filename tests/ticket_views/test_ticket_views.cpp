// The conversation view and the ticket list that the customer's and the
// staff's ticket screens share, driven through their widgets against the fake
// backend. The screens pass in what differs; here a small screen passes the
// message sides and kinds straight from its test data.
#include "support/wait_bound.h"
#include "shell/shell_fixture.h"

#include "screens/dashboard/components/growing_text_edit.h"
#include "screens/dashboard/components/ticket_conversation.h"
#include "screens/dashboard/components/ticket_list.h"
#include "ui/flat_app_bar.h"
#include "ui/list_view.h"
#include "ui/row_model.h"
#include "ui/spinner.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <cmath>

using shell::Fixture;
using testing::FakeReply;
using json = nlohmann::ordered_json;

namespace {

// The setup each probe uses unless a test passes its own. It uses the Toggle status action (the
// tests click it to close an open ticket and reopen a closed one) and Enter breaking the line
// instead of sending, and it adds the internal-note box only when internalNotes is true.
TicketConversationScreen::Setup probeSetup(bool internalNotes = false)
{
    return {.name = QStringLiteral("probe"), .statusAction = TicketConversationScreen::StatusAction::Toggle,
            .internalNotes = internalNotes, .enter = GrowingTextEdit::Enter::BreaksLine,
            .placeholder = QStringLiteral("Antwort schreiben...")};
}

// A conversation whose messages say themselves which side they are on.
class ProbeConversation : public TicketConversationScreen {
public:
    // start() is called here, not by the base constructor, because a virtual call made while the
    // base is still being built would not reach the overrides below.
    explicit ProbeConversation(QString id, const Setup &setup = probeSetup())
        : TicketConversationScreen(std::move(id), setup)
    {
        setObjectName(QStringLiteral("probeConversation"));
        start();
    }

protected:
    // The header is not under test, so the ticket's header data is dropped.
    void showHeader(const json &) override {}
    // Reads each entry of the ticket's "messages" array, and a ticket without that key gives no
    // messages. The id is the running index as a string. A missing name or text is empty, a
    // missing right or internal is false, and a missing named is true, so an entry with only a
    // text becomes id "0", on the left, not a note, named with an empty name.
    QList<ConversationMessage> messagesOf(const json &ticket) const override
    {
        QList<ConversationMessage> out;
        for (const json &m : ticket.value("messages", json::array()))
            out.append({QString::number(out.size()), QString::fromStdString(m.value("name", "")),
                        QString::fromStdString(m.value("text", "")), m.value("right", false),
                        m.value("internal", false), m.value("named", true)});
        return out;
    }
    // Each hook forwards to the client call for its purpose; the tests' fake routes GET tickets/7,
    // POST tickets/7/reply, tickets/7/close and tickets/7/reopen answer them.
    QCoro::Task<std::optional<json>> fetchTicket(Tavrel *t, const QString &id) override
    {
        return t->getTicketDetail(id);
    }
    // The internal-note flag is not forwarded, so ticking the box never changes the request these
    // tests see.
    QCoro::Task<bool> sendReply(Tavrel *t, const QString &id, const QString &text, bool) override
    {
        return t->replyTicket(id, text);
    }
    // closed true posts to close, false to reopen, which is how the status action's path follows
    // the ticket's status in the tests.
    QCoro::Task<bool> setClosed(Tavrel *t, const QString &id, bool closed) override
    {
        if (closed)
            return t->closeTicket(id);
        return t->reopenTicket(id);
    }
};

// The list screen under test, whose rows open ProbeConversation, so a test can recognise the
// opened conversation by its dynamic type.
class ProbeList : public TicketListScreen {
public:
    ProbeList() : TicketListScreen(Setup{.title = QStringLiteral("Probe"), .name = QStringLiteral("probe")})
    {
        setObjectName(QStringLiteral("probeList"));
        start();
    }

protected:
    // An empty status leaves the request without a status query, which is how listFor tells the
    // "Alle" chip from the others.
    QCoro::Task<std::optional<json>> fetchTickets(Tavrel *t, const std::optional<QString> &status) override
    {
        return t->getTickets(status);
    }
    TicketConversationScreen *conversationFor(const QString &id) override { return new ProbeConversation(id); }
};

// Replaces the navigator's stack with a plain label and pushes the screen on it, so the screen has
// a page below it to go back to.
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

// The list becomes the only page, so it is the page a conversation opened from it returns to.
ProbeList *openList()
{
    auto *list = new ProbeList;
    ui::Navigator::instance().replaceAll(list);
    Fixture::settle();
    return list;
}

// Builds one message entry with exactly the keys messagesOf reads.
json message(const QString &name, const QString &text, bool right, bool internal = false, bool named = true)
{
    return {{"name", name.toStdString()}, {"text", text.toStdString()}, {"right", right}, {"internal", internal},
            {"named", named}};
}

// The id 7 matches the fake routes "tickets/7" that openConversation and the list tests register.
json ticketWith(json messages, const char *status = "open")
{
    return {{"id", 7}, {"title", "Server down"}, {"status", status}, {"messages", std::move(messages)}};
}

// One named message on the left and one unnamed message on the right.
json plainTicket(const char *status = "open")
{
    return ticketWith(json::array({message("Mia", "Hilfe", false), message("", "Wir schauen.", true, false, false)}),
                      status);
}

// The GET route is registered before the probe is built, since the probe starts right in its
// constructor. The call then waits until loading has ended and the composer shows.
ProbeConversation *openConversation(Fixture &f, const json &ticket,
                                    const TicketConversationScreen::Setup &setup = probeSetup())
{
    f.backend().on("GET", "tickets/7", FakeReply::success(ticket));
    auto *s = pushOnRoot(new ProbeConversation(QStringLiteral("7"), setup));
    // QTRY_VERIFY_WITH_TIMEOUT returns from the enclosing function on failure, which is a bare
    // return, so it sits in a void lambda rather than in this function that returns a pointer.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading() && s->composer()->isVisible(), testing::kWaitMs); }();
    Fixture::settle();
    return s;
}

// What a probe says at the first paint of a widget that shows rows.
class AtFirstPaint : public QObject {
public:
    // The filter is installed as soon as the object is built, so it must exist before the view is
    // first painted to catch that paint.
    AtFirstPaint(ui::RowsView *view, std::function<int()> probe) : m_view(view), m_probe(std::move(probe))
    {
        view->installEventFilter(this);
    }
    // -1 until a paint arrives while the view already has rows; later paints leave the value
    // alone.
    int value = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false lets every paint go on to the view unchanged.
        if (event->type() == QEvent::Paint && value < 0 && m_view->rowCount() > 0)
            value = m_probe();
        return false;
    }

private:
    ui::RowsView *m_view;
    std::function<int()> m_probe;
};

// The text of the label named alertText in the most recently opened dialog; empty when no dialog
// is open or that dialog has no such label.
QString alertText()
{
    const auto open = ui::openDialogs();
    if (open.isEmpty())
        return {};
    auto *label = open.last()->widget()->findChild<QLabel *>(QStringLiteral("alertText"));
    return label ? label->text() : QString();
}

void closeAlerts()
{
    ui::closeOpenDialogs();
    Fixture::settle();
}

// The QVERIFY fails the test when the row is scrolled out of view, instead of clicking whatever
// lies at its position.
void tapRow(ui::RowsView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    QVERIFY(view->indexesInView().contains(index));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->visualRect(index).center());
}

QStringList titles(TicketListScreen *s)
{
    QStringList out;
    for (const TicketListItem &t : s->model()->rows())
        out << t.title;
    return out;
}

// The id is a string here, while ticketWith uses a number.
json listTicket(const char *id, const char *title, const char *status)
{
    return {{"id", id}, {"title", title}, {"status", status}};
}

// A reply to the list that tells which filter asked.
FakeReply listFor(const testing::RecordedRequest &request, int openDelayMs = 0)
{
    // Without a status query it answers with two tickets of mixed status. With one, it answers a
    // single ticket whose title and status come from the query: status=closed gives ["Nur closed"]
    // at once, while status=open with openDelayMs 600 gives ["Nur open"] 600 ms later. Only the
    // open filter is delayed.
    if (!request.hasQuery(QStringLiteral("status")))
        return FakeReply::success(
            json::array({listTicket("1", "Alle eins", "open"), listTicket("2", "Alle zwei", "closed")}));
    const QString status = request.queryValue(QStringLiteral("status"));
    FakeReply reply =
        FakeReply::success(json::array({listTicket("9", qPrintable("Nur " + status), qPrintable(status))}));
    if (status == QLatin1String("open"))
        reply.withDelay(openDelayMs);
    return reply;
}

// The font the name tests measure name lines with; the width checks hold only while it matches the
// font the bubbles draw names in.
QFont nameFont()
{
    return theme::font(theme::kBodyFamily, 700, 11);
}

// The widest bubble the window allows.
int widest(const Fixture &f)
{
    return int(f.window->width() * 0.75);
}

// Takes the maximum width from the view's and window's widths, as the bubbles do, so the layout
// asked for is the one already made for the view. aLongMessageIsLaidOutOncePerWidth relies on
// these calls not adding to layoutsMade.
ConversationBubbles::Layout layoutOfRow(ProbeConversation *s, int row)
{
    ui::RowsView *view = s->messageView();
    const int max = ConversationBubbles::maxBubbleWidth(view->width(), view->window()->width());
    return s->bubbles()->layoutOf(s->messages()->at(row), max);
}

} // namespace

class TestTicketViews : public QObject {
    Q_OBJECT
private slots:
    // --- the conversation's bubbles --------------------------------------

    void bubbleSidesColoursAndNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("internal");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QString>("nameLine");
        // A left message fills with the surface colour and a right one with the accent at 20 %,
        // while a note fills amber at 15 % on either side. An unnamed message has an empty name
        // line, and a note adds " · interne Notiz" to its name.
        QTest::newRow("other side") << "Mia Berg" << "Hilfe" << false << false << true << theme::kSurface
                                    << "Mia Berg";
        QTest::newRow("own side, no name") << "Mia" << "Danke" << true << false << false
                                           << theme::withOpacity(theme::kAccent, 0.20) << "";
        QTest::newRow("staff, named") << "Jonas" << "Wir schauen." << true << false << true
                                      << theme::withOpacity(theme::kAccent, 0.20) << "Jonas";
        QTest::newRow("internal note") << "Jonas" << "ok" << true << true << true
                                       << theme::withOpacity(theme::kAmber, 0.15) << "Jonas · interne Notiz";
        QTest::newRow("note on the left") << "Mia" << "x" << false << true << true
                                          << theme::withOpacity(theme::kAmber, 0.15) << "Mia · interne Notiz";
        QTest::newRow("name wider than text") << "Lea Vogt (Buchhaltung)" << "ok" << false << false << true
                                              << theme::kSurface << "Lea Vogt (Buchhaltung)";
        // 600 times "Wort " is 3000 characters, above the 1000 that turns on the wrapping checks
        // below.
        QTest::newRow("long message") << "Mia" << QString(QStringLiteral("Wort ")).repeated(600) << false << false
                                      << true << theme::kSurface << "Mia";
    }
    void bubbleSidesColoursAndNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, right);
        QFETCH(bool, internal);
        QFETCH(bool, named);
        QFETCH(QColor, fill);
        QFETCH(QString, nameLine);
        // At 900 pixels wide, widest(f) is 675.
        Fixture f(900, 700);
        f.core.signIn();
        ProbeConversation *s = openConversation(f, ticketWith(json::array({message(name, text, right, internal, named)})));
        const ConversationMessage &m = s->messages()->at(0);
        QCOMPARE(conversationFill(m), fill);
        const ConversationBubbles::Layout l = layoutOfRow(s, 0);
        QCOMPARE(l.shownName, nameLine);
        // The model hands the same name line out under Qt::UserRole.
        QCOMPARE(s->messages()->data(s->messages()->index(0, 0), Qt::UserRole).toString(), nameLine);

        ui::RowsView *view = s->messageView();
        const QRect row = view->visualRect(view->model()->index(0, 0));
        const QRect bubble = s->bubbles()->bubbleRect(m, row, view);
        QVERIFY(bubble.width() <= widest(f));
        // The row is taller than its bubble because each row adds spacing below it (10 pixels, as
        // manyMessagesShowAtOnceAndStayPut checks).
        QVERIFY(bubble.height() < row.height());
        if (right)
            QCOMPARE(bubble.right(), row.right());
        else
            QCOMPARE(bubble.left(), row.left());
        if (text.size() > 1000) { // wraps within the widest bubble
            QVERIFY(l.lineCount > 1);
            // A wrapped text fills its bubble almost to the limit; in the 900 window the bubble
            // must be wider than 595.
            QVERIFY(bubble.width() > widest(f) - 80);
        }

        // Painted in its colour on its side, the row beside it left clear.
        const QImage shot = view->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        // The grab is in device pixels, so widget coordinates are scaled by its device pixel ratio
        // before reading.
        auto pixel = [&](int x, int y) { return shot.pixelColor(QPoint(int(x * ratio), int(y * ratio))); };
        const QColor inside = pixel(bubble.center().x(), bubble.top() + 3);
        // The fill is sampled 3 pixels inside the top and bottom edges, clear of the rounded
        // corners.
        QCOMPARE(inside, pixel(bubble.center().x(), bubble.bottom() - 3));
        const int beside = right ? row.left() + 4 : row.right() - 4;
        // The column 4 pixels in from the free side of the row, 14 pixels below the bubble's top,
        // must not show the bubble's fill.
        QVERIFY(pixel(beside, bubble.top() + 14) != inside);
    }

    void namesAreCutOnlyWhenTheWidestBubbleCannotHoldThem_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("internal");
        QTest::newRow("narrow") << 420 << false;
        QTest::newRow("narrow, notes") << 420 << true;
        QTest::newRow("wide") << 1280 << false;
        QTest::newRow("wide, notes") << 1280 << true;
    }
    void namesAreCutOnlyWhenTheWidestBubbleCannotHoldThem()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, internal);
        Fixture f(windowWidth, 700);
        f.core.signIn();
        // Every length of a long name, each with a one-letter text: the
        // bubble is as wide as its name line, or as wide as it may be.
        const QString full = QStringLiteral("Lea Vogt (Buchhaltung) Mia Berger Jonas Wilhelmsen-Oberkircher von "
                                            "Hohenlohe-Langenburg und Söhne GmbH & Co. KG");
        json messages = json::array();
        // Odd name lengths 1, 3, 5 and so on up to the full name. n % 4 == 1 puts lengths 1, 5, 9
        // on the right and 3, 7, 11 on the left, so both sides are measured.
        for (int n = 1; n <= full.size(); n += 2)
            messages.push_back(message(full.left(n), QStringLiteral("x"), n % 4 == 1, internal));
        ProbeConversation *s = openConversation(f, ticketWith(messages));
        const QFontMetricsF fm(nameFont());
        ui::RowsView *view = s->messageView();
        int cut = 0;
        for (int row = 0; row < s->messages()->rowCount(); ++row) {
            const ConversationMessage &m = s->messages()->at(row);
            const QString line = conversationNameLine(m);
            const ConversationBubbles::Layout l = layoutOfRow(s, row);
            const QRect bubble = s->bubbles()->bubbleRect(m, view->visualRect(view->model()->index(row, 0)), view);
            QVERIFY(bubble.width() <= widest(f));
            // A name fits when its width plus 12 pixels of padding on each side stays within the
            // widest bubble. In the 420 window that leaves 315 - 24 = 291 pixels for the name.
            if (fm.horizontalAdvance(line) + 2 * 12 <= widest(f)) {
                QCOMPARE(l.shownName, line);
                QVERIFY2(fm.horizontalAdvance(line) <= bubble.width() - 2 * 12, qPrintable(line));
            } else {
                // 0x2026 is the horizontal ellipsis that ends a cut name.
                QVERIFY2(l.shownName.endsWith(QChar(0x2026)), qPrintable(l.shownName));
                QVERIFY(fm.horizontalAdvance(l.shownName) <= bubble.width() - 2 * 12);
                ++cut;
            }
        }
        // The full name does not fit the narrow window.
        QCOMPARE(cut > 0, windowWidth < 800);
    }

    void aLongMessageIsLaidOutOncePerWidth()
    {
        Fixture f(1000, 700);
        f.core.signIn();
        // The repeated phrase is 36 characters, so 4200 copies make 151200, past the 150000
        // checked next.
        const QString longText = QString(QStringLiteral("Sehr langer Text mit vielen Wörtern ")).repeated(4200);
        QVERIFY(longText.size() > 150000);
        ProbeConversation *s = openConversation(
            f, ticketWith(json::array({message("Mia", "kurz", false), message("Jonas", longText, true),
                                       message("Mia", "noch kurz", false)})));
        ui::RowsView *view = s->messageView();
        auto *area = s->findChild<QScrollArea *>(QStringLiteral("probeMessages"));
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        // A scroll range above 1000 shows the long message has been measured at its full height.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 1000, testing::kWaitMs);
        Fixture::settle();
        const int made = s->bubbles()->layoutsMade();
        // At least one layout per message for the three messages.
        QVERIFY(made >= 3);
        const int firstWidth = layoutOfRow(s, 1).maxWidth;
        QVERIFY(layoutOfRow(s, 1).lineCount > 100);

        // Painting and scrolling lay out nothing again.
        for (int step = 0; step < 10; ++step) {
            bar->setValue(bar->value() + bar->singleStep() * 3);
            view->repaint();
        }
        QCOMPARE(s->bubbles()->layoutsMade(), made);

        // Another width: each message once more, then kept again.
        f.resize(800, 700);
        // Waiting on the long message's own width shows the new layouts have been made before the
        // counter is read.
        QTRY_VERIFY_WITH_TIMEOUT(layoutOfRow(s, 1).maxWidth != firstWidth, testing::kWaitMs);
        const int again = s->bubbles()->layoutsMade();
        QVERIFY(again > made);
        view->repaint();
        bar->setValue(0);
        view->repaint();
        QCOMPARE(s->bubbles()->layoutsMade(), again);
        QVERIFY(view->visualRect(view->model()->index(1, 0)).height() > 1000);
    }

    void manyMessagesShowAtOnceAndStayPut_data()
    {
        QTest::addColumn<int>("newWidth"); // 0: the window keeps its width
        QTest::newRow("opened") << 0;
        QTest::newRow("made narrower") << 640;
        QTest::newRow("made wider") << 1300;
    }
    void manyMessagesShowAtOnceAndStayPut()
    {
        QFETCH(int, newWidth);
        Fixture f(1000, 700);
        f.core.signIn();
        constexpr int kMessages = 1200;
        // Text i repeats its phrase 1 + i % 23 times, so row heights cycle through 23 sizes;
        // message 0 has one copy and message 22 has 23.
        auto textOf = [](int i) { return QStringLiteral("Nachricht %1 ").arg(i).repeated(1 + i % 23); };
        json messages = json::array();
        for (int i = 0; i < kMessages; ++i)
            messages.push_back(message(QStringLiteral("Mia"), textOf(i), i % 3 == 0));
        f.backend().on("GET", "tickets/7", FakeReply::success(ticketWith(messages)));
        auto *s = new ProbeConversation(QStringLiteral("7"));
        ui::RowsView *view = s->messageView();
        // The filter is set up before the screen is pushed so that the very first paint is caught;
        // its value counts the layouts made up to that paint.
        AtFirstPaint first(view, [s] { return s->bubbles()->layoutsMade(); });
        pushOnRoot(s);
        auto *area = s->findChild<QScrollArea *>(QStringLiteral("probeMessages"));
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();

        // The first screenful shows at once, the first message at the top;
        // the others are measured later.
        QTRY_VERIFY_WITH_TIMEOUT(first.value >= 0, testing::kWaitMs);
        // Fewer than 300 layouts (a quarter of 1200) before the first paint shows that only about
        // a screenful is laid out before anything is drawn.
        QVERIFY2(first.value < kMessages / 4, qPrintable(QString::number(first.value)));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(view->indexesInView().value(0).row(), 0);

        // Scrolled into the middle: that message stays where it shows while
        // the rest is measured, also across a width change.
        bar->setValue(bar->maximum() / 2);
        // The topmost row in view after scrolling to half the range is the anchor, and shownAt
        // gives its top in viewport coordinates.
        const int anchor = view->indexesInView().value(0).row();
        auto shownAt = [&] { return view->mapTo(area->viewport(), view->visualRect(view->model()->index(anchor, 0)).topLeft()).y(); };
        const int offset = shownAt();
        // Only the resize rows change the width; a newWidth of 0 leaves it.
        if (newWidth > 0) {
            const int before = s->bubbles()->layoutsMade();
            f.resize(newWidth, 700);
            // Layouts are counted from the resize, so again.value is what the new width cost
            // before its first paint.
            AtFirstPaint again(view, [s, before] { return s->bubbles()->layoutsMade() - before; });
            QTRY_VERIFY_WITH_TIMEOUT(again.value >= 0, testing::kWaitMs);
            QVERIFY2(again.value < kMessages / 4, qPrintable(QString::number(again.value)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(view->allRowsMeasured(), testing::kWaitMs);
        // Once every row is measured, the anchor must be back at the offset it had when the
        // scrolling stopped.
        QTRY_COMPARE_WITH_TIMEOUT(shownAt(), offset, testing::kWaitMs);

        // Every message in its order, each row as tall as its bubble, one
        // below the other.
        QCOMPARE(s->messages()->rowCount(), kMessages);
        int top = 0;
        for (int row = 0; row < kMessages; ++row) {
            const ConversationMessage &m = s->messages()->at(row);
            QCOMPARE(m.text, textOf(row));
            const QRect r = view->visualRect(view->model()->index(row, 0));
            QCOMPARE(r.top(), top);
            // Each row is its bubble's height plus 10 pixels of spacing.
            QCOMPARE(r.height(), s->bubbles()->bubbleRect(m, r, view).height() + 10);
            // The next row starts right below this one, so any gap or overlap fails at the next
            // row's top.
            top = r.bottom() + 1;
        }
        // The view ends up exactly as tall as all the rows together.
        QTRY_COMPARE_WITH_TIMEOUT(view->height(), top, testing::kWaitMs);
    }

    // --- the composer ------------------------------------------------------

    void emptyComposerIsOneLineHigh_data()
    {
        QTest::addColumn<bool>("internalNotes");
        QTest::newRow("replies") << false;
        QTest::newRow("with the note box") << true;
    }
    void emptyComposerIsOneLineHigh()
    {
        QFETCH(bool, internalNotes);
        Fixture f;
        f.core.signIn();
        ProbeConversation *s = openConversation(
            f, plainTicket(), probeSetup(internalNotes));
        QCOMPARE(s->internalBox() != nullptr, internalNotes);
        GrowingTextEdit *field = s->replyField();
        const int line = field->fontMetrics().lineSpacing();
        const int empty = field->height();
        // The viewport is at least one line and less than two, which holds with or without the
        // note box.
        QVERIFY2(field->viewport()->height() >= line && field->viewport()->height() < 2 * line,
                 qPrintable(QStringLiteral("%1 for lines of %2").arg(field->viewport()->height()).arg(line)));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("a"));
        Fixture::settle();
        QCOMPARE(field->height(), empty);
        // Grows to four lines, then scrolls.
        field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        Fixture::settle();
        QVERIFY(field->viewport()->height() >= 4 * line && field->viewport()->height() < 5 * line);
        field->clear();
        Fixture::settle();
        QCOMPARE(field->height(), empty);
    }

    // --- the conversation's flows ------------------------------------------

    void replySendsTrimmedTextAndReloadsWhenAnswered()
    {
        Fixture f;
        f.core.signIn();
        // The 400 ms delay keeps the reply open long enough to see the send button disabled while
        // it is out.
        f.backend().on("POST", "tickets/7/reply", FakeReply::success().withDelay(400));
        ProbeConversation *s = openConversation(f, plainTicket());
        // A spy on the navigator shows that a successful reply keeps the user on the conversation.
        QSignalSpy left(&ui::Navigator::instance(), &ui::Navigator::currentChanged);

        // Only blanks and line breaks: nothing is sent, nothing shown.
        s->replyField()->setPlainText(QStringLiteral("  \n \n"));
        QTest::mouseClick(s->sendButton(), Qt::LeftButton);
        QTest::qWait(200); // only shows that nothing is sent
        QCOMPARE(f.backend().count("POST", "tickets/7/reply"), 0);
        QVERIFY(ui::openDialogs().isEmpty());

        s->replyField()->setPlainText(QStringLiteral("\n  Erste Zeile\nZweite  \n"));
        QTest::mouseClick(s->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", "tickets/7/reply"), 1, testing::kWaitMs);
        QVERIFY(!s->sendButton()->isEnabled());
        // The leading line break and spaces and the trailing spaces and line break are trimmed,
        // while the inner line break stays: "\n  Erste Zeile\nZweite  \n" is sent as "Erste
        // Zeile\nZweite".
        QCOMPARE(f.backend().last("POST", "tickets/7/reply").formValue("message"),
                 QStringLiteral("Erste Zeile\nZweite"));
        // Two GETs: the first load plus the reload after the answer.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets/7"), 2, testing::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading(), testing::kWaitMs);
        QCOMPARE(s->replyField()->toPlainText(), QString());
        QVERIFY(s->sendButton()->isEnabled());
        // changed() being true after a reply is what makes the list reload later.
        QVERIFY(s->changed());
        QCOMPARE(left.count(), 0);
    }

    void failedReplyKeepsTextAndBox_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server text") << QByteArray(R"({"state":"error","message":"Ticket ist gesperrt"})")
                                     << "Ticket ist gesperrt";
        QTest::newRow("no text") << QByteArray(R"({"state":"error"})") << "Antwort konnte nicht gesendet werden.";
    }
    void failedReplyKeepsTextAndBox()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Fixture f;
        f.core.signIn();
        // A 422 answer; the server's message is shown when the body has one, and the fixed text
        // otherwise.
        f.backend().on("POST", "tickets/7/reply", FakeReply::raw(body, "application/json", 422));
        ProbeConversation *s = openConversation(
            f, plainTicket(), probeSetup(true));
        // Clicked 8 pixels from the left at half height so the click lands on the check box
        // itself.
        QTest::mouseClick(s->internalBox(), Qt::LeftButton, {}, QPoint(8, s->internalBox()->height() / 2));
        QVERIFY(s->internalBox()->isChecked());
        s->replyField()->setPlainText(QStringLiteral("Hallo"));
        QTest::mouseClick(s->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(), shown, testing::kWaitMs);
        QCOMPARE(s->replyField()->toPlainText(), QStringLiteral("Hallo"));
        QVERIFY(s->internalBox()->isChecked());
        // A failed reply leaves changed() false, so the list below has no reason to reload.
        QVERIFY(!s->changed());
        closeAlerts();
    }

    void failedStatusActionShowsTheReason_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server text") << QByteArray(R"({"state":"error","message":"Nicht erlaubt"})")
                                     << "Nicht erlaubt";
        QTest::newRow("no text") << QByteArray(R"({"state":"error"})") << "Aktion fehlgeschlagen.";
    }
    void failedStatusActionShowsTheReason()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Fixture f;
        f.core.signIn();
        // The ticket is open, so the status action posts to close, and that answers 403.
        f.backend().on("POST", "tickets/7/close", FakeReply::raw(body, "application/json", 403));
        ProbeConversation *s = openConversation(f, plainTicket());
        QTest::mouseClick(s->statusAction(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(), shown, testing::kWaitMs);
        QVERIFY(!s->changed());
        // Still only the first GET: a failed action does not reload the ticket.
        QCOMPARE(f.backend().count("GET", "tickets/7"), 1);
        closeAlerts();
    }

    void failedLoadDropsTheTicket()
    {
        Fixture f;
        f.core.signIn();
        ProbeConversation *s = openConversation(f, plainTicket());
        QVERIFY(s->statusAction()->isVisible());
        // The route now fails with 404, and _load is called directly to reload against it.
        f.backend().on("GET", "tickets/7", FakeReply::error("weg", 404));
        s->_load();
        QTRY_VERIFY_WITH_TIMEOUT(s->failedLabel()->isVisible(), testing::kWaitMs);
        QCOMPARE(s->failedLabel()->text(), QStringLiteral("Ticket konnte nicht geladen werden."));
        QVERIFY(!s->statusAction()->isVisible());
        // Without a loaded ticket the title falls back to "Ticket"; after a successful retry it
        // becomes the ticket's title.
        QCOMPARE(s->titleBar()->findChild<QLabel *>("appBarTitle")->text(), QStringLiteral("Ticket"));
        f.backend().on("GET", "tickets/7", FakeReply::success(plainTicket()));
        QTest::mouseClick(s->retryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s->composer()->isVisible(), testing::kWaitMs);
        QCOMPARE(s->titleBar()->findChild<QLabel *>("appBarTitle")->text(), QStringLiteral("Server down"));
    }

    // --- the ticket list ---------------------------------------------------

    void chipSendsItsFilter_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("query");
        QTest::newRow("Offen") << 1 << "status=open";
        QTest::newRow("In Bearbeitung") << 2 << "status=in_progress";
        QTest::newRow("Wartet auf Kunde") << 3 << "status=waiting";
        QTest::newRow("Geschlossen") << 4 << "status=closed";
        QTest::newRow("Alle") << 0 << "";
    }
    void chipSendsItsFilter()
    {
        QFETCH(int, chip);
        QFETCH(QString, query);
        Fixture f;
        f.core.signIn();
        // listFor answers each request by its status query, so the titles show which filter asked.
        f.backend().handle("GET", "tickets", [](const testing::RecordedRequest &r) { return listFor(r); });
        ProbeList *s = openList();
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::List, testing::kWaitMs);
        QStringList labels;
        for (QPushButton *c : s->chips())
            labels << c->text();
        QCOMPARE(labels, QStringList({"Alle", "Offen", "In Bearbeitung", "Wartet auf Kunde", "Geschlossen"}));
        QVERIFY(s->chips().first()->isChecked());
        // Start from another chip so that "Alle" is a change too.
        QTest::mouseClick(s->chips().at(chip == 0 ? 2 : 0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets"), 2, testing::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading(), testing::kWaitMs);

        QTest::mouseClick(s->chips().at(chip), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets"), 3, testing::kWaitMs);
        QCOMPARE(f.backend().last("GET", "tickets").rawQuery, query);
        for (int i = 0; i < s->chips().size(); ++i)
            QCOMPARE(s->chips().at(i)->isChecked(), i == chip);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading(), testing::kWaitMs);
        // query.mid(7) drops "status=", so chip 2 expects the title "Nur in_progress".
        QCOMPARE(titles(s), chip == 0 ? QStringList({"Alle eins", "Alle zwei"}) : QStringList({"Nur " + query.mid(7)}));

        // The selected chip again: stays selected and loads again.
        QTest::mouseClick(s->chips().at(chip), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets"), 4, testing::kWaitMs);
        QCOMPARE(f.backend().last("GET", "tickets").rawQuery, query);
        QVERIFY(s->chips().at(chip)->isChecked());
    }

    void emptyListShowsItsMessageAndReloadsWhenPulled()
    {
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "tickets", FakeReply::success(json::array()));
        ProbeList *s = openList();
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::Empty, testing::kWaitMs);
        QCOMPARE(s->listView()->messageLabel()->text(), QStringLiteral("Keine Tickets"));
        // A pull-to-refresh on the empty list sends a second GET.
        s->listView()->scrollArea()->triggerRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets"), 2, testing::kWaitMs);
    }

    void supersededLoadDoesNotOverwriteTheNewerList()
    {
        Fixture f;
        f.core.signIn();
        // Only the open filter is answered after 600 ms, so its reply arrives after the closed
        // filter's even though it was asked first.
        f.backend().handle("GET", "tickets", [](const testing::RecordedRequest &r) { return listFor(r, 600); });
        ProbeList *s = openList();
        QTRY_COMPARE_WITH_TIMEOUT(titles(s), QStringList({"Alle eins", "Alle zwei"}), testing::kWaitMs);
        QTest::mouseClick(s->chips().at(1), Qt::LeftButton); // "Offen", answered late
        QTest::mouseClick(s->chips().at(4), Qt::LeftButton); // "Geschlossen", answered at once
        QTRY_COMPARE_WITH_TIMEOUT(titles(s), QStringList({"Nur closed"}), testing::kWaitMs);
        QCOMPARE(s->listView()->state(), ui::ListView::State::List);
        // 1200 ms is longer than the 600 ms delay, so the late open reply has arrived by the next
        // check.
        QTest::qWait(1200); // only shows that the late reply changes nothing
        QCOMPARE(titles(s), QStringList({"Nur closed"}));
        QCOMPARE(s->statusFilter(), std::optional<QString>(QStringLiteral("closed")));
    }

    void failedLoadShowsFixedTextAndRetries()
    {
        Fixture f;
        f.core.signIn();
        // The server text "Intern" is not shown; the list shows its fixed failure text instead.
        f.backend().on("GET", "tickets", FakeReply::error("Intern", 500));
        ProbeList *s = openList();
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::Failed, testing::kWaitMs);
        QCOMPARE(s->listView()->messageLabel()->text(), QStringLiteral("Tickets konnten nicht geladen werden."));
        // The chips stay visible after a failure, so a filter can still be chosen.
        QVERIFY(s->chips().first()->isVisible());
        f.backend().on("GET", "tickets", FakeReply::success(json::array({listTicket("1", "Da", "open")})));
        QTest::mouseClick(s->listView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(titles(s), QStringList({"Da"}), testing::kWaitMs);
    }

    void listReloadsOnlyAfterAChangeInTheConversation()
    {
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "tickets", FakeReply::success(json::array({listTicket("7", "Server down", "open")})));
        f.backend().on("GET", "tickets/7", FakeReply::success(plainTicket()));
        f.backend().on("POST", "tickets/7/reply", FakeReply::success());
        ProbeList *s = openList();
        // GET count 1 is the first load; clicking "Offen" next makes it 2.
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 1, testing::kWaitMs);
        QTest::mouseClick(s->chips().at(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s->listView()->state(), ui::ListView::State::List, testing::kWaitMs);
        Fixture::settle();

        // Only read: no reload.
        tapRow(s->listView()->rowsView(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<ProbeConversation *>(shell::current()), testing::kWaitMs);
        auto *detail = static_cast<ProbeConversation *>(shell::current());
        QCOMPARE(detail->ticketId, QStringLiteral("7"));
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoading(), testing::kWaitMs);
        QTest::mouseClick(detail->titleBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell::current(), static_cast<QWidget *>(s), testing::kWaitMs);
        QTest::qWait(300); // only shows that an unchanged return reloads nothing
        // Reading the ticket and going back leaves the count at 2.
        QCOMPARE(f.backend().count("GET", "tickets"), 2);

        // A reply: the list reloads once back, with the chosen filter.
        tapRow(s->listView()->rowsView(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<ProbeConversation *>(shell::current()), testing::kWaitMs);
        detail = static_cast<ProbeConversation *>(shell::current());
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoading(), testing::kWaitMs);
        detail->replyField()->setPlainText(QStringLiteral("Danke"));
        QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(detail->changed(), testing::kWaitMs);
        QTest::keyClick(detail, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets"), 3, testing::kWaitMs);
        // The reload after the reply asks with the filter still chosen, "Offen".
        QCOMPARE(f.backend().last("GET", "tickets").rawQuery, QStringLiteral("status=open"));
    }

    // Back, Escape and Alt+Left leave at once, also while a reply is out; a
    // change that succeeds later still reloads the list below.
    void listReloadsWhenAChangeFinishesAfterLeaving_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("leave");
        // The ticket's status chooses the action: an open ticket posts to close and a closed one
        // to reopen.
        QTest::newRow("close") << "open" << "tickets/7/close" << true << "escape";
        QTest::newRow("reopen") << "closed" << "tickets/7/reopen" << true << "escape";
        QTest::newRow("failed close") << "open" << "tickets/7/close" << false << "escape";
        QTest::newRow("reply, Escape") << "open" << "tickets/7/reply" << true << "escape";
        QTest::newRow("reply, Alt+Left") << "open" << "tickets/7/reply" << true << "alt+left";
        QTest::newRow("reply, back arrow") << "open" << "tickets/7/reply" << true << "arrow";
        QTest::newRow("failed reply") << "open" << "tickets/7/reply" << false << "arrow";
    }
    void listReloadsWhenAChangeFinishesAfterLeaving()
    {
        QFETCH(QString, status);
        QFETCH(QString, path);
        QFETCH(bool, succeeds);
        QFETCH(QString, leave);
        Fixture f;
        f.core.signIn();
        f.backend().on("GET", "tickets", FakeReply::success(json::array({listTicket("7", "Server down", "open")})));
        f.backend().on("GET", "tickets/7", FakeReply::success(plainTicket(qPrintable(status))));
        // afterGate holds the answer until openGate("answer"), so the test can leave while the
        // request is still out.
        f.backend().on("POST", path,
                       (succeeds ? FakeReply::success() : FakeReply::error("Nein", 422)).afterGate(QStringLiteral("answer")));
        ProbeList *s = openList();
        QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount(), 1, testing::kWaitMs);
        Fixture::settle();
        tapRow(s->listView()->rowsView(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<ProbeConversation *>(shell::current()), testing::kWaitMs);
        auto *detail = static_cast<ProbeConversation *>(shell::current());
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoading(), testing::kWaitMs);

        // The action, and back before the server answered.
        if (path.endsWith(QLatin1String("/reply"))) {
            detail->replyField()->setPlainText(QStringLiteral("Danke"));
            QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(detail->statusAction(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("POST", path), 1, testing::kWaitMs);
        if (leave == QLatin1String("escape"))
            QTest::keyClick(detail, Qt::Key_Escape);
        else if (leave == QLatin1String("alt+left"))
            QTest::keyClick(detail, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(detail->titleBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shell::current(), static_cast<QWidget *>(s), testing::kWaitMs);
        // Leaving by itself reloads nothing: the count is still the first load.
        QCOMPARE(f.backend().count("GET", "tickets"), 1);
        f.backend().openGate(QStringLiteral("answer"));
        if (succeeds) {
            QTRY_COMPARE_WITH_TIMEOUT(f.backend().count("GET", "tickets"), 2, testing::kWaitMs);
        } else {
            // A failed change neither reloads the list nor shows a dialog over it.
            QTest::qWait(1000); // only shows that a failed change reloads nothing
            QCOMPARE(f.backend().count("GET", "tickets"), 1);
            QVERIFY(ui::openDialogs().isEmpty());
        }
        // The conversation is fetched once only: a change that finishes after leaving does not
        // reload it.
        QCOMPARE(f.backend().count("GET", "tickets/7"), 1);
    }
};

// QTEST_MAIN builds the application object the widgets, fixture and event loop above need, and
// runs every slot of the class.
QTEST_MAIN(TestTicketViews)
#include "test_ticket_views.moc"
