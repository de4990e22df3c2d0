// Ticket and staff operations against the fake backend.

#include "op_table.h"

using optest::Json;
using optest::OpRow;
using optest::outcomeOf;
using optest::Pairs;
using testing::FakeReply;

namespace {

const Json kTickets = Json::array({{{"id", 41}, {"title", "Server down"}, {"status", "open"}},
                                   {{"id", "42"}, {"title", "Rechnung"}, {"status", "closed"}}});
const Json kTicket = Json{{"id", 41}, {"title", "Server down"}, {"messages", Json::array({{{"message", "Hilfe"}}})}};
const Json kMeta = Json{{"categories", Json::array({{{"slug", "technik"}, {"name", "Technik"}}})},
                        {"priorities", Json{{"low", "Niedrig"}, {"high", "Hoch"}}}};
const Json kUserPage = Json{{"data", Json::array({{{"id", 1}, {"email", "a@b.de"}}})},
                            {"current_page", 3},
                            {"last_page", 9}};
const Json kUsers = Json::array({{{"id", 1}, {"email", "a@b.de"}}});
const Json kHosts = Json::array({{{"name", "node-1"}, {"cpu", 12.5}}});

// A ticket-list row: customer or staff, with or without a status filter.
OpRow listRow(bool staff, std::optional<QString> status, QString rawQuery)
{
    OpRow row;
    if (staff)
        row.call = [status](Tavrel &t) { return outcomeOf(t.getAdminTickets(status)); };
    else
        row.call = [status](Tavrel &t) { return outcomeOf(t.getTickets(status)); };
    row.method = "GET";
    row.rawPath = staff ? "admin/tickets" : "tickets";
    row.rawQuery = rawQuery;
    row.data = kTickets;
    row.expected = kTickets;
    row.wrongData = kTicket;
    return row;
}

} // namespace

class TestTicketOps : public QObject {
    Q_OBJECT

private slots:
    void operations_data()
    {
        QTest::addColumn<OpRow>("row");
        // Customer tickets
        QTest::newRow("tickets") << listRow(false, std::nullopt, "");
        QTest::newRow("tickets, open") << listRow(false, QStringLiteral("open"), "status=open");
        QTest::newRow("tickets, empty filter") << listRow(false, QString(""), "status=");
        QTest::newRow("tickets, filter with blank") << listRow(false, QStringLiteral("in Arbeit&neu"),
                                                                "status=in+Arbeit%26neu");
        QTest::newRow("ticket meta") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.getTicketsMeta()); },
            .method = "GET",
            .rawPath = "tickets/meta",
            .data = kMeta,
            .expected = kMeta,
            .wrongData = Json::array(),
        };
        QTest::newRow("ticket detail") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.getTicketDetail("41")); },
            .method = "GET",
            .rawPath = "tickets/41",
            .data = kTicket,
            .expected = kTicket,
            .wrongData = kTickets,
        };
        QTest::newRow("ticket detail, pushed id with slashes") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.getTicketDetail("41/../../admin/users")); },
            .method = "GET",
            .rawPath = "tickets/41%2F..%2F..%2Fadmin%2Fusers",
            .data = kTicket,
            .expected = kTicket,
        };
        QTest::newRow("create ticket") << OpRow{
            .call = [](Tavrel &t) {
                return outcomeOf(t.createTicket("technik", "Server down", "Hilfe & so\nZeile 2", "high"));
            },
            .method = "POST",
            .rawPath = "tickets",
            .form = Pairs{{"category", "technik"},
                          {"priority", "high"},
                          {"title", "Server down"},
                          {"message", "Hilfe & so\nZeile 2"}},
            .data = Json{{"id", "T-9"}},
            .expected = "T-9",
            .write = true,
        };
        QTest::newRow("create ticket, empty service, numeric id") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.createTicket("technik", "T", "M", "low", QString())); },
            .method = "POST",
            .rawPath = "tickets",
            .form = Pairs{{"category", "technik"}, {"priority", "low"}, {"title", "T"}, {"message", "M"}},
            .data = Json{{"id", 42}},
            .expected = "42",
            .write = true,
        };
        QTest::newRow("create ticket with service") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.createTicket("technik", "T", "M", "low", "gameserver:12")); },
            .method = "POST",
            .rawPath = "tickets",
            .form = Pairs{{"category", "technik"},
                          {"priority", "low"},
                          {"title", "T"},
                          {"message", "M"},
                          {"service", "gameserver:12"}},
            .data = Json{{"id", 43}, {"status", "open"}},
            .expected = "43",
            .write = true,
        };
        // The ticket exists: success, with an empty id.
        QTest::newRow("create ticket, reply without id") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.createTicket("technik", "T", "M", "low")); },
            .method = "POST",
            .rawPath = "tickets",
            .form = Pairs{{"category", "technik"}, {"priority", "low"}, {"title", "T"}, {"message", "M"}},
            .data = Json{{"ticket", Json{{"number", 5}}}},
            .expected = "",
            .write = true,
        };
        QTest::newRow("create ticket, reply without data") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.createTicket("technik", "T", "M", "low")); },
            .method = "POST",
            .rawPath = "tickets",
            .form = Pairs{{"category", "technik"}, {"priority", "low"}, {"title", "T"}, {"message", "M"}},
            .expected = "",
            .write = true,
        };
        QTest::newRow("reply ticket") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.replyTicket("41", "Danke, läuft wieder!")); },
            .method = "POST",
            .rawPath = "tickets/41/reply",
            .form = Pairs{{"message", "Danke, läuft wieder!"}},
            .expected = true,
            .write = true,
        };
        QTest::newRow("close ticket") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.closeTicket("41")); },
            .method = "POST",
            .rawPath = "tickets/41/close",
            .expected = true,
            .write = true,
        };
        QTest::newRow("close ticket, pushed id with slashes") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.closeTicket("../../admin/tickets/41")); },
            .method = "POST",
            .rawPath = "tickets/..%2F..%2Fadmin%2Ftickets%2F41/close",
            .expected = true,
            .write = true,
        };
        QTest::newRow("reopen ticket") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.reopenTicket("41")); },
            .method = "POST",
            .rawPath = "tickets/41/reopen",
            .expected = true,
            .write = true,
        };
        // Staff
        QTest::newRow("desk") << listRow(true, std::nullopt, "");
        QTest::newRow("desk, closed") << listRow(true, QStringLiteral("closed"), "status=closed");
        QTest::newRow("desk ticket") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.getAdminTicketDetail("41")); },
            .method = "GET",
            .rawPath = "admin/tickets/41",
            .data = kTicket,
            .expected = kTicket,
            .wrongData = Json("41"),
        };
        QTest::newRow("staff reply") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.replyAdminTicket("41", "Ist erledigt.", false)); },
            .method = "POST",
            .rawPath = "admin/tickets/41/reply",
            .form = Pairs{{"message", "Ist erledigt."}, {"is_internal", "0"}},
            .expected = true,
            .write = true,
        };
        QTest::newRow("staff note") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.replyAdminTicket("41", "Kunde prüfen", true)); },
            .method = "POST",
            .rawPath = "admin/tickets/41/reply",
            .form = Pairs{{"message", "Kunde prüfen"}, {"is_internal", "1"}},
            .expected = true,
            .write = true,
        };
        QTest::newRow("staff close") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.closeAdminTicket("41")); },
            .method = "POST",
            .rawPath = "admin/tickets/41/close",
            .expected = true,
            .write = true,
        };
        QTest::newRow("staff reopen") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.reopenAdminTicket("41#x")); },
            .method = "POST",
            .rawPath = "admin/tickets/41%23x/reopen",
            .expected = true,
            .write = true,
        };
        QTest::newRow("users page") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.getAdminUsers(3)); },
            .method = "GET",
            .rawPath = "admin/users",
            .rawQuery = "page=3",
            .data = kUserPage,
            .expected = kUserPage,
            .wrongData = kUsers,
        };
        QTest::newRow("user search") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.searchAdminUsers("a b&c")); },
            .method = "GET",
            .rawPath = "admin/users/search",
            .rawQuery = "q=a+b%26c",
            .data = kUsers,
            .expected = kUsers,
            .wrongData = kUserPage,
        };
        QTest::newRow("user search, umlaut and plus") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.searchAdminUsers("Jörg+1=2")); },
            .method = "GET",
            .rawPath = "admin/users/search",
            .rawQuery = "q=J%C3%B6rg%2B1%3D2",
            .data = Json::array(),
            .expected = Json::array(),
        };
        QTest::newRow("user detail") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.getAdminUserDetail("u/7")); },
            .method = "GET",
            .rawPath = "admin/users/u%2F7",
            .data = Json{{"id", 7}, {"products", Json::array()}},
            .expected = Json{{"id", 7}, {"products", Json::array()}},
            .wrongData = Json::array(),
        };
        QTest::newRow("hosts") << OpRow{
            .call = [](Tavrel &t) { return outcomeOf(t.getAdminHosts()); },
            .method = "GET",
            .rawPath = "admin/hosts",
            .data = kHosts,
            .expected = kHosts,
            .wrongData = Json{{"hosts", kHosts}},
        };
    }
    void operations()
    {
        QFETCH(OpRow, row);
        optest::checkRow(row);
    }

    // The decoded request: the server sees the filter exactly as given.
    void filterAndSearchReachTheServer()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "tickets", FakeReply::success(kTickets));
        f.backend.on("GET", "admin/users/search", FakeReply::success(kUsers));
        QVERIFY(testing::runTask(f.tavrel->getTickets(QString(""))).value_or(std::nullopt));
        QVERIFY(f.backend.last("GET", "tickets").hasQuery("status"));
        QCOMPARE(f.backend.last("GET", "tickets").queryValue("status"), QString());
        QVERIFY(testing::runTask(f.tavrel->getTickets()).value_or(std::nullopt));
        QVERIFY(f.backend.last("GET", "tickets").query.isEmpty());
        QVERIFY(testing::runTask(f.tavrel->searchAdminUsers("a b&c")).value_or(std::nullopt));
        QCOMPARE(f.backend.last("GET", "admin/users/search").queryValue("q"), QStringLiteral("a b&c"));
    }

    // A pushed id of "." or "..": the network layer would resolve it away, so
    // nothing leaves and the operation fails like a transport failure.
    void dotIdsSendNothing()
    {
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->lastError = QStringLiteral("alt");
        auto detail = testing::runTask(f.tavrel->getAdminTicketDetail(".."));
        QVERIFY(detail && !detail->has_value());
        QCOMPARE(optest::shown(f.tavrel->lastError), QStringLiteral("alt")); // reads leave it
        auto reply = testing::runTask(f.tavrel->replyTicket(".", "x"));
        QVERIFY(reply && !*reply);
        QVERIFY(!f.tavrel->lastError.has_value());
        QCOMPARE(f.backend.count(), f.backend.count("GET", "auth/check"));
    }

    // An earlier write's error text outlives failing reads until the next write.
    void readsKeepTheLastWriteError()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "tickets/41/close", FakeReply::error("Ticket ist bereits geschlossen.", 422));
        f.backend.on("GET", "tickets/41", FakeReply::error("Nicht gefunden", 404));
        f.backend.on("POST", "tickets/41/reopen", FakeReply::success());
        QVERIFY(!testing::runTask(f.tavrel->closeTicket("41")).value_or(true));
        const auto detail = testing::runTask(f.tavrel->getTicketDetail("41"));
        QVERIFY(detail && !detail->has_value());
        QCOMPARE(optest::shown(f.tavrel->lastError), QStringLiteral("Ticket ist bereits geschlossen."));
        QVERIFY(testing::runTask(f.tavrel->reopenTicket("41")).value_or(false));
        QVERIFY(!f.tavrel->lastError.has_value());
    }
};

QTEST_MAIN(TestTicketOps)
#include "test_ticket_ops.moc"
