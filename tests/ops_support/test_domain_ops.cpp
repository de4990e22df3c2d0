// Domain, Matrix and paperless operations against the fake backend.

#include "support/op_table.h"

using namespace optable;

namespace {

// Two records of different types, used as the scripted payload and the expected answer of the
// list, create and update rows, and as the error reply's extra body in the conflict test. The list
// comes back unchanged.
const Json kRecords = Json::array({{{"id", 7}, {"type", "A"}, {"name", "www"}, {"value", "1.2.3.4"}},
                                   {{"id", 8}, {"type", "MX"}, {"name", "@"}, {"value", "10 mx.example.de"}}});
// A one-entry backup list. The backup reads receive it wrapped under a "backups" key and must
// answer the bare list.
const Json kBackups = Json::array({{{"id", "b1"}, {"created_at", "2026-12-01 03:00"}}});
// The fixed text the conflict test expects in lastError after a 409 on update or delete. It is
// compared verbatim, so the server's own message, such as "Interner Text", must never reach
// lastError in that case.
const QString kConflict = QStringLiteral("Der DNS-Eintrag wurde zwischenzeitlich geändert. Die Liste wird neu geladen.");

// A fixture with a session and a prior conflict and error text.
struct Dirty : testing::CoreFixture {
    // Starts with a session, dnsConflict already true and lastError "alt". A test can then tell
    // whether an operation cleared, set or kept each field.
    Dirty()
    {
        signIn();
        tavrel->dnsConflict = true;
        tavrel->lastError = QStringLiteral("alt");
    }
};

} // namespace

// Runs every table row through the same verifyAll path. Separate slots then pin the 409 conflict
// rule, the statuses that stay ordinary failures, and ids made only of dots.
class TestDomainOps : public QObject {
    Q_OBJECT

    static const std::vector<OpCase> &cases()
    {
        // Built once on first call; every later call returns the same vector. In each row, data is
        // the scripted success payload and expected is what the call must answer. wrongData is a
        // success payload of another shape that must still count as a failure. Only the DNS record
        // writes set dns; reads set neither errorField nor dns.
        static const std::vector<OpCase> all = {
            {.name = "dns records",
                .method = "GET",
                .path = "domains/12/dns-records",
                .data = kRecords,
                .call = [](Tavrel *t) { return outcomeOf(t->getDomainDnsRecords("12")); },
                .expected = kRecords,
                .wrongData = Json{{"records", kRecords}}},
            {.name = "create dns record",
                .method = "POST",
                .path = "domains/12/dns-records",
                .form = Pairs{{"type", "A"}, {"name", "www"}, {"value", "1.2.3.4"}},
                .data = kRecords,
                .call = [](Tavrel *t) { return outcomeOf(t->createDomainDnsRecord("12", "A", "www", "1.2.3.4")); },
                .expected = kRecords,
                .errorField = ErrorField::lastError,
                .dns = true,
                .wrongData = Json{{"id", 9}}},
            {.name = "update dns record",
                .method = "PUT",
                .path = "domains/12/dns-records/7",
                .form = Pairs{{"type", "TXT"}, {"name", "@"}, {"value", "v=spf1 a&b +mx"}},
                .data = kRecords,
                .call =
                    [](Tavrel *t) {
                        // The value holds a space, "&" and "+". The expected form lists it
                        // unchanged, so these characters must survive the body encoding and not
                        // split or alter the field.
                        return outcomeOf(t->updateDomainDnsRecord("12", "7", "TXT", "@", "v=spf1 a&b +mx"));
                    },
                .expected = kRecords,
                .errorField = ErrorField::lastError,
                .dns = true,
                .wrongData = Json("ok")},
            {.name = "delete dns record",
                .method = "DELETE",
                .path = "domains/12/dns-records/7",
                .data = Json::array(),
                .call = [](Tavrel *t) { return outcomeOf(t->deleteDomainDnsRecord("12", "7")); },
                .expected = Json::array(),
                .errorField = ErrorField::lastError,
                .dns = true,
                .wrongData = Json(nullptr)},
            {.name = "nameservers as a list",
                .method = "GET",
                .path = "domains/12/nameservers",
                .data = Json::array({"ns1.example.de", "ns2.example.de"}),
                .call = [](Tavrel *t) { return outcomeOf(t->getDomainNameservers("12")); },
                .expected = Json::array({"ns1.example.de", "ns2.example.de"}),
                .wrongData = Json("ns1.example.de")},
            {.name = "nameservers in an object",
                .method = "GET",
                .path = "domains/12/nameservers",
                .data = Json{{"nameservers", Json::array({"ns1.example.de"})}, {"locked", false}},
                .call = [](Tavrel *t) { return outcomeOf(t->getDomainNameservers("12")); },
                .expected = Json::array({"ns1.example.de"}),
                .wrongData = Json{{"nameservers", "ns1.example.de"}}},
            {.name = "update nameservers",
                .method = "PUT",
                .path = "domains/12/nameservers",
                .form = Pairs{{"nameservers[0]", "ns1.example.de"}, {"nameservers[1]", "ns2.example.de"}},
                .call =
                    [](Tavrel *t) {
                        // Two names become indexed fields nameservers[0] and nameservers[1], in
                        // list order; an empty list in the next row sends no fields at all. Both
                        // answer true. The two nameserver reads show the list is accepted bare or
                        // under a "nameservers" key, while a plain string in either place fails.
                        return outcomeOf(t->updateDomainNameservers("12", {"ns1.example.de", "ns2.example.de"}));
                    },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "update nameservers to none",
                .method = "PUT",
                .path = "domains/12/nameservers",
                .emptyForm = true,
                .call = [](Tavrel *t) { return outcomeOf(t->updateDomainNameservers("12", {})); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {
                .name = "matrix backups",
                .method = "GET",
                .path = "products/matrix/5/backups",
                .data = Json{{"backups", kBackups}},
                .call = [](Tavrel *t) { return outcomeOf(t->getMatrixBackups("5")); },
                .expected = kBackups,
                .wrongData = kBackups, // a list in data gives none
            },
            {.name = "matrix backup",
                .method = "POST",
                .path = "products/matrix/5/backup",
                .call = [](Tavrel *t) { return outcomeOf(t->matrixBackup("5")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "paperless backups",
                .method = "GET",
                .path = "products/paperless/6/backups",
                .data = Json{{"backups", kBackups}},
                .call = [](Tavrel *t) { return outcomeOf(t->getPaperlessBackups("6")); },
                .expected = kBackups,
                .wrongData = kBackups},
            {.name = "paperless backups not a list",
                .method = "GET",
                .path = "products/paperless/6/backups",
                .data = Json{{"backups", Json::array()}},
                .call = [](Tavrel *t) { return outcomeOf(t->getPaperlessBackups("6")); },
                .expected = Json::array(),
                .wrongData = Json{{"backups", Json{{"id", "b1"}}}}},
            {.name = "paperless backup",
                .method = "POST",
                .path = "products/paperless/6/backup",
                .call = [](Tavrel *t) { return outcomeOf(t->paperlessBackup("6")); },
                .expected = true,
                .errorField = ErrorField::lastError},
            {.name = "domain id with a slash",
                .method = "DELETE",
                .path = "domains/1%2F..%2F2/dns-records/7%3Fx%3D1",
                .data = Json::array(),
                .call = [](Tavrel *t) { return outcomeOf(t->deleteDomainDnsRecord("1/../2", "7?x=1")); },
                .expected = Json::array(),
                .errorField = ErrorField::lastError,
                .dns = true}};
        // The last row's ids hold "/", "?" and "=". The expected path has them percent-encoded
        // inside their own segments, so no id can add a path segment or start a query.
        return all;
    }

private slots:
    // addRows turns each case into one data row; the column must be named "op" for the QFETCH
    // below to find it.
    void operations_data() { addRows(cases()); }
    void operations()
    {
        QFETCH(OpCase, op);
        verifyAll(op);
    }

    // Update and delete answered with 409: never decoded, only the fixed text.
    void conflict_data()
    {
        // remove picks DELETE (true) or PUT (false). The bodies vary on purpose: an error with
        // data, an HTML page, a success body and an empty raw body. The 409 status alone must
        // decide the outcome, even though a success body with status 500 counts as success in the
        // shared checks.
        QTest::addColumn<bool>("remove");
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("update, error body") << false << FakeReply::error("Interner Text", 409, kRecords);
        QTest::newRow("update, html body") << false << FakeReply::html("<h1>Conflict</h1>", 409);
        QTest::newRow("update, success body") << false << FakeReply::success(kRecords, 409);
        QTest::newRow("delete, error body") << true << FakeReply::error("Interner Text", 409);
        QTest::newRow("delete, empty body") << true << FakeReply::raw("", "", 409);
    }
    // Each conflict reply must fail the call, raise dnsConflict and put kConflict in lastError,
    // whatever the body said. A later successful create must then lower both.
    void conflict()
    {
        QFETCH(bool, remove);
        QFETCH(FakeReply, reply);
        Dirty f;
        // Dirty raised the flag; lowering it first proves the 409 itself sets it again.
        f.tavrel->dnsConflict = false;
        const QString method = remove ? "DELETE" : "PUT";
        f.backend.on(method, "domains/12/dns-records/7", reply);
        // Both calls yield a nested optional. The outer one is empty only if the task never
        // finished; the inner one is empty on failure.
        auto out = remove ? testing::runTask(f.tavrel->deleteDomainDnsRecord("12", "7"))
                          : testing::runTask(f.tavrel->updateDomainDnsRecord("12", "7", "A", "www", "1.1.1.1"));
        QVERIFY(out.has_value());
        QVERIFY(!out->has_value());
        QVERIFY(f.tavrel->dnsConflict);
        QCOMPARE(shown(f.tavrel->lastError), kConflict);
        // Exactly one request to the record route: the conflict is not retried.
        QCOMPARE(f.backend.count(method, "domains/12/dns-records/7"), 1);

        // The next write that passes its check clears the conflict.
        f.backend.on("POST", "domains/12/dns-records", FakeReply::success(kRecords));
        // The create route is scripted only now. That route was never called before, so this
        // request is the first one to it.
        auto created = testing::runTask(f.tavrel->createDomainDnsRecord("12", "A", "ftp", "1.1.1.2"));
        QVERIFY(created && created->has_value());
        QVERIFY(!f.tavrel->dnsConflict);
        QVERIFY(!f.tavrel->lastError.has_value());
    }

    // Only update and delete have the 409 rule. A 422 on delete, a 404 on update and even a 409 on
    // create end as plain failures that carry the server's message.
    void otherStatusesAreOrdinaryFailures_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("delete 422") << "DELETE"
                                    << "domains/12/dns-records/7" << 422;
        QTest::newRow("update 404") << "PUT"
                                    << "domains/12/dns-records/7" << 404;
        QTest::newRow("create 409") << "POST"
                                    << "domains/12/dns-records" << 409; // create has no conflict rule
    }
    void otherStatusesAreOrdinaryFailures()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        Dirty f;
        f.backend.on(method, path, FakeReply::error("Eintrag ungültig.", status));
        // Each branch stores the same nested type, so one pair of checks covers all three methods.
        std::optional<std::optional<Json>> out;
        if (method == "DELETE")
            out = testing::runTask(f.tavrel->deleteDomainDnsRecord("12", "7"));
        else if (method == "PUT")
            out = testing::runTask(f.tavrel->updateDomainDnsRecord("12", "7", "A", "www", "1.1.1.1"));
        else
            out = testing::runTask(f.tavrel->createDomainDnsRecord("12", "A", "www", "1.1.1.1"));
        QVERIFY(out.has_value());
        QVERIFY(!out->has_value());
        // Dirty set the flag; these writes lower it even when they fail, just as the shared
        // failure checks expect for rows with dns.
        QVERIFY(!f.tavrel->dnsConflict);
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("Eintrag ungültig."));
    }

    // A record id of ".." would be resolved away by the network layer: nothing
    // leaves, and the write ends like a transport failure.
    void dotSegmentsSendNothing()
    {
        // The delete is a write, so its failure clears the "alt" text and the conflict flag. The
        // read with "." that follows fails without touching either field.
        Dirty f;
        auto out = testing::runTask(f.tavrel->deleteDomainDnsRecord("12", ".."));
        QVERIFY(out && !out->has_value());
        auto read = testing::runTask(f.tavrel->getMatrixBackups("."));
        QVERIFY(read && !read->has_value());
        QCOMPARE(f.backend.count("DELETE", "domains/12/dns-records/.."), 0);
        // If anything but session checks had been sent, the total would exceed the check count.
        // The number of checks itself is not fixed here.
        QCOMPARE(f.backend.count(), f.backend.count("GET", "auth/check"));
        QVERIFY(!f.tavrel->lastError.has_value());
        QVERIFY(!f.tavrel->dnsConflict);
    }
};

// QTEST_MAIN supplies main and runs the private slots in order. The moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestDomainOps)
#include "test_domain_ops.moc"
