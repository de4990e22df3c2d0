// Ticket and staff operations against the fake backend.

#include "support/op_table.h"

using namespace optable;

namespace {

// One id is a number and one a string. The list must come back exactly as sent, without
// normalising either id.
const Json kTickets = Json::array({{{"id", 41}, {"title", "Server down"}, {"status", "open"}},
                                   {{"id", "42"}, {"title", "Rechnung"}, {"status", "closed"}}});
// An object. It is the wrong kind for the list rows, and the list is the wrong kind for the detail
// rows, so the shape check is tested both ways.
const Json kTicket = Json{{"id", 41}, {"title", "Server down"}, {"messages", Json::array({{{"message", "Hilfe"}}})}};
// Categories as a list and priorities as an object, answered unchanged. An empty array in its
// place must fail.
const Json kMeta = Json{{"categories", Json::array({{{"slug", "technik"}, {"name", "Technik"}}})},
                        {"priorities", Json{{"low", "Niedrig"}, {"high", "Hoch"}}}};
// A paged object whose list sits under "data". getAdminUsers answers the whole page, not just the
// list, and a bare list fails. The search row reverses the two.
const Json kUserPage = Json{{"data", Json::array({{{"id", 1}, {"email", "a@b.de"}}})},
                            {"current_page", 3},
                            {"last_page", 9}};
const Json kUsers = Json::array({{{"id", 1}, {"email", "a@b.de"}}});
const Json kHosts = Json::array({{{"name", "node-1"}, {"cpu", 12.5}}});

// A ticket-list row: customer or staff, with or without a status filter.
OpCase listRow(const char *name, bool staff, std::optional<QString> status, QString query)
{
    // The expected raw query tells the filters apart. No status gives an empty query, an empty
    // string gives "status=", and "in Arbeit&neu" gives "status=in+Arbeit%26neu", with the space
    // as "+" and the ampersand escaped.
    OpCase row;
    row.name = name;
    // The staff flag switches both the call and the path to the admin/ route; everything else in
    // the row is the same.
    if (staff)
        row.call = [status](Tavrel *t) { return outcomeOf(t->getAdminTickets(status)); };
    else
        row.call = [status](Tavrel *t) { return outcomeOf(t->getTickets(status)); };
    row.method = "GET";
    row.path = staff ? "admin/tickets" : "tickets";
    row.query = query;
    row.data = kTickets;
    row.expected = kTickets;
    // An object where a list is expected must fail, for customer and staff lists alike.
    row.wrongData = kTicket;
    return row;
}

} // namespace

// Routes every ticket, staff user and host row through verifyAll. Separate slots then check
// decoded queries, ids made only of dots, and how long a write's error text lasts.
class TestTicketOps : public QObject {
    Q_OBJECT

    static const std::vector<OpCase> &cases()
    {
        // Customer tickets, then staff.
        static const std::vector<OpCase> all = {
            listRow("tickets", false, std::nullopt, ""),
            listRow("tickets, open", false, QStringLiteral("open"), "status=open"),
            listRow("tickets, empty filter", false, QString(""), "status="),
            listRow("tickets, filter with blank", false, QStringLiteral("in Arbeit&neu"), "status=in+Arbeit%26neu"),
            {.name = "ticket meta",
                .method = "GET",
                .path = "tickets/meta",
                .data = kMeta,
                .call = [](Tavrel *t) { return outcomeOf(t->getTicketsMeta()); },
                .expected = kMeta,
                .wrongData = Json::array()},
            {.name = "ticket detail",
                .method = "GET",
                .path = "tickets/41",
                .data = kTicket,
                .call = [](Tavrel *t) { return outcomeOf(t->getTicketDetail("41")); },
                .expected = kTicket,
                .wrongData = kTickets},
            {.name = "ticket detail, pushed id with slashes",
                .method = "GET",
                .path = "tickets/41%2F..%2F..%2Fadmin%2Fusers",
                .data = kTicket,
                .call = [](Tavrel *t) { return outcomeOf(t->getTicketDetail("41/../../admin/users")); },
                .expected = kTicket},
            {.name = "create ticket",
                .method = "POST",
                .path = "tickets",
                .form = Pairs{{"category", "technik"}, {"priority", "high"}, {"title", "Server down"},
                    {"message", "Hilfe & so\nZeile 2"}},
                .data = Json{{"id", "T-9"}},
                .call =
                    [](Tavrel *t) {
                        // The arguments run category, title, message, priority, but the form must
                        // list category, priority, title, message. The message keeps its "&" and
                        // line break. The answer is the reply's id as text: "T-9" stays as is, and
                        // the numeric 42 in the next row becomes "42". If the id or the whole data
                        // is missing, the ticket was still created, so the call succeeds with an
                        // empty string. A service field is sent only when one is given.
                        return outcomeOf(t->createTicket("technik", "Server down", "Hilfe & so\nZeile 2", "high"));
                    },
                .expected = "T-9",
                .errorField = ErrorField::lastError},
            {.name = "create ticket, empty service, numeric id",
                .method = "POST",
                .path = "tickets",
                .form = Pairs{{"category", "technik"}, {"priority", "low"}, {"title", "T"}, {"message", "M"}},
                .data = Json{{"id", 42}},
                .call = [](Tavrel *t) { return outcomeOf(t->createTicket("technik", "T", "M", "low", QString())); },
                .expected = "42",
                .errorField = ErrorField::lastError},
            {.name = "create ticket with service",
                .method = "POST",
                .path = "tickets",
                .form = Pairs{{"category", "technik"}, {"priority", "low"}, {"title", "T"}, {"message", "M"},
                    {"service", "gameserver:12"}},
                .data = Json{{"id", 43}, {"status", "open"}},
                .call =
                    [](Tavrel *t) { return outcomeOf(t->createTicket("technik", "T", "M", "low", "gameserver:12")); },
                .expected = "43",
                .errorField = ErrorField::lastError},
            // The ticket exists: success, with an empty id.
            {.name = "create ticket, reply without id",
                .method = "POST",
                .path = "tickets",
                .form = Pairs{{"category", "technik"}, {"priority", "low"}, {"title", "T"}, {"message", "M"}},
                .data = Json{{"ticket", Json{{"number", 5}}}},
                .call = [](Tavrel *t) { return outcomeOf(t->createTicket("technik", "T", "M", "low")); },
                .expected = "",
                .errorField = ErrorField::lastError},
            {.name = "create ticket, reply without data",
                .method = "POST",
                .path = "tickets",
                .form = Pairs{{"category", "technik"}, {"priority", "low"}, {"title", "T"}, {"message", "M"}},
                .call = [](Tavrel *t) { return outcomeOf(t->createTicket("technik", "T", "M", "low")); },
                .expected = "",
                .errorField = ErrorField::lastError},
            {.name = "reply ticket",
                .method = "POST",
                .path = "tickets/41/reply",
                .form = Pairs{{"message", "Danke, läuft wieder!"}},
                .call = [](Tavrel *t) { return outcomeOf(t->replyTicket("41", "Danke, läuft wieder!")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "close ticket",
                .method = "POST",
                .path = "tickets/41/close",
                .call = [](Tavrel *t) { return outcomeOf(t->closeTicket("41")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "close ticket, pushed id with slashes",
                .method = "POST",
                .path = "tickets/..%2F..%2Fadmin%2Ftickets%2F41/close",
                .call = [](Tavrel *t) { return outcomeOf(t->closeTicket("../../admin/tickets/41")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "reopen ticket",
                .method = "POST",
                .path = "tickets/41/reopen",
                .call = [](Tavrel *t) { return outcomeOf(t->reopenTicket("41")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            // Staff
            listRow("desk", true, std::nullopt, ""),
            listRow("desk, closed", true, QStringLiteral("closed"), "status=closed"),
            {.name = "desk ticket",
                .method = "GET",
                .path = "admin/tickets/41",
                .data = kTicket,
                .call = [](Tavrel *t) { return outcomeOf(t->getAdminTicketDetail("41")); },
                .expected = kTicket,
                .wrongData = Json("41")},
            {.name = "staff reply",
                .method = "POST",
                .path = "admin/tickets/41/reply",
                .form = Pairs{{"message", "Ist erledigt."}, {"is_internal", "0"}},
                .call = [](Tavrel *t) { return outcomeOf(t->replyAdminTicket("41", "Ist erledigt.", false)); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "staff note",
                .method = "POST",
                .path = "admin/tickets/41/reply",
                .form = Pairs{{"message", "Kunde prüfen"}, {"is_internal", "1"}},
                .call = [](Tavrel *t) { return outcomeOf(t->replyAdminTicket("41", "Kunde prüfen", true)); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "staff close",
                .method = "POST",
                .path = "admin/tickets/41/close",
                .call = [](Tavrel *t) { return outcomeOf(t->closeAdminTicket("41")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "staff reopen",
                .method = "POST",
                .path = "admin/tickets/41%23x/reopen",
                .call = [](Tavrel *t) { return outcomeOf(t->reopenAdminTicket("41#x")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "users page",
                .method = "GET",
                .path = "admin/users",
                .query = "page=3",
                .data = kUserPage,
                .call = [](Tavrel *t) { return outcomeOf(t->getAdminUsers(3)); },
                .expected = kUserPage,
                .wrongData = kUsers},
            {.name = "user search",
                .method = "GET",
                .path = "admin/users/search",
                .query = "q=a+b%26c",
                .data = kUsers,
                .call = [](Tavrel *t) { return outcomeOf(t->searchAdminUsers("a b&c")); },
                .expected = kUsers,
                .wrongData = kUserPage},
            {.name = "user search, umlaut and plus",
                .method = "GET",
                .path = "admin/users/search",
                .query = "q=J%C3%B6rg%2B1%3D2",
                .data = Json::array(),
                .call = [](Tavrel *t) { return outcomeOf(t->searchAdminUsers("Jörg+1=2")); },
                .expected = Json::array()},
            {.name = "user detail",
                .method = "GET",
                .path = "admin/users/u%2F7",
                .data = Json{{"id", 7}, {"products", Json::array()}},
                .call = [](Tavrel *t) { return outcomeOf(t->getAdminUserDetail("u/7")); },
                .expected = Json{{"id", 7}, {"products", Json::array()}},
                .wrongData = Json::array()},
            {.name = "hosts",
                .method = "GET",
                .path = "admin/hosts",
                .data = kHosts,
                .call = [](Tavrel *t) { return outcomeOf(t->getAdminHosts()); },
                .expected = kHosts,
                .wrongData = Json{{"hosts", kHosts}}}};
        // The later rows pin escaping. "41#x" becomes "41%23x", so "#" cannot start a fragment. In
        // the search query a space becomes "+" and "&" becomes "%26". A literal "+" and "=" become
        // "%2B" and "%3D", and the umlaut is sent as percent-encoded UTF-8, so the server cannot
        // read the plus as a space.
        return all;
    }

private slots:
    // Fills the column "op" that QFETCH below reads.
    void operations_data() { addRows(cases()); }
    void operations()
    {
        QFETCH(OpCase, op);
        verifyAll(op);
    }

    // The decoded request: the server sees the filter exactly as given.
    void filterAndSearchReachTheServer()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "tickets", FakeReply::success(kTickets));
        f.backend.on("GET", "admin/users/search", FakeReply::success(kUsers));
        // value_or(std::nullopt) collapses both "never finished" and "failed" to empty, so either
        // makes QVERIFY fail.
        QVERIFY(testing::runTask(f.tavrel->getTickets(QString(""))).value_or(std::nullopt));
        // An empty filter must still send the status key, with an empty value, which sets it apart
        // from no filter at all.
        QVERIFY(f.backend.last("GET", "tickets").hasQuery("status"));
        QCOMPARE(f.backend.last("GET", "tickets").queryValue("status"), QString());
        QVERIFY(testing::runTask(f.tavrel->getTickets()).value_or(std::nullopt));
        QVERIFY(f.backend.last("GET", "tickets").query.isEmpty());
        QVERIFY(testing::runTask(f.tavrel->searchAdminUsers("a b&c")).value_or(std::nullopt));
        // After the server decodes the query, "+" and "%26" turn back into the space and ampersand
        // that were given.
        QCOMPARE(f.backend.last("GET", "admin/users/search").queryValue("q"), QStringLiteral("a b&c"));
    }

    // A pushed id of "." or "..": the network layer would resolve it away, so
    // nothing leaves and the operation fails like a transport failure.
    void dotIdsSendNothing()
    {
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->lastError = QStringLiteral("alt");
        // A read: it fails but keeps "alt".
        auto detail = testing::runTask(f.tavrel->getAdminTicketDetail(".."));
        QVERIFY(detail && !detail->has_value());
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("alt")); // reads leave it
        // A write with "." sends nothing, yet still clears lastError, as the next check shows.
        auto reply = testing::runTask(f.tavrel->replyTicket(".", "x"));
        // replyTicket yields a bool, so a finished but failed call reads as false here.
        QVERIFY(reply && !*reply);
        QVERIFY(!f.tavrel->lastError.has_value());
        // Only session checks went out; neither dotted id reached the backend.
        QCOMPARE(f.backend.count(), f.backend.count("GET", "auth/check"));
    }

    // An earlier write's error text outlives failing reads until the next write.
    void readsKeepTheLastWriteError()
    {
        testing::CoreFixture f;
        f.signIn();
        // The close route fails with a message, the detail route fails with a different one, and
        // reopen succeeds with no payload.
        f.backend.on("POST", "tickets/41/close", FakeReply::error("Ticket ist bereits geschlossen.", 422));
        f.backend.on("GET", "tickets/41", FakeReply::error("Nicht gefunden", 404));
        f.backend.on("POST", "tickets/41/reopen", FakeReply::success());
        // value_or(true) makes an unfinished task count as success, so it fails this check instead
        // of passing quietly.
        QVERIFY(!testing::runTask(f.tavrel->closeTicket("41")).value_or(true));
        const auto detail = testing::runTask(f.tavrel->getTicketDetail("41"));
        QVERIFY(detail && !detail->has_value());
        // The 404's own message "Nicht gefunden" was not stored, because reads never write
        // lastError.
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("Ticket ist bereits geschlossen."));
        // value_or(false) likewise makes an unfinished task fail the check.
        QVERIFY(testing::runTask(f.tavrel->reopenTicket("41")).value_or(false));
        QVERIFY(!f.tavrel->lastError.has_value());
    }
};

// Supplies main for this test class. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestTicketOps)
#include "test_ticket_ops.moc"
