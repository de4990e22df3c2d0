// The root-server operations against the fake backend.

#include "support/op_table.h"

using namespace optable;

namespace {

// The id holds '#', '/' and '..' on purpose; kBase expects it percent-encoded as one path segment,
// so '#' becomes %23 and '/' becomes %2F while the dots stay, giving "k%235%2F..". A request that
// splits or truncates the id then misses every route below.
const QString kId = QStringLiteral("k#5/..");
const QString kBase = QStringLiteral("products/kvm/k%235%2F..");

// Each case pairs the request the fake backend must see (method, path, form fields or reply data)
// with the call that should send it and the outcome it should yield. The function-local static
// builds the table once and hands the same vector to operations_data and to byName in replyShapes.
// errorField is set on the power, backup, password-reset and every firewall and schedule case, and
// left at its default on the reads, the console URL and the SSH-key updates.
const std::vector<OpCase> &cases()
{
    // The lambdas capture nothing; they reach kId at namespace scope, so each call can be run
    // against any fixture's client.
    static const std::vector<OpCase> all = {
        {.name = "getKvmStatus",
            .method = "GET",
            .path = kBase + "/status",
            .data = Json{{"status", "running"}, {"cpu", 12.5}},
            .call = [](Tavrel *t) { return outcomeOf(t->getKvmStatus(kId)); },
            .expected = jsonOk(Json{{"status", "running"}, {"cpu", 12.5}})},
        {.name = "kvmPower",
            .method = "POST",
            .path = kBase + "/power",
            .form = {{"action", "shutdown"}},
            .call = [](Tavrel *t) { return outcomeOf(t->kvmPower(kId, "shutdown")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "kvmBackup",
            .method = "POST",
            .path = kBase + "/backup",
            .call = [](Tavrel *t) { return outcomeOf(t->kvmBackup(kId)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "getKvmBackups",
            .method = "GET",
            .path = kBase + "/backups",
            .data = Json{{"backups", {{{"volid", "b1"}}}}},
            .call = [](Tavrel *t) { return outcomeOf(t->getKvmBackups(kId)); },
            .expected = jsonOk(Json::array({{{"volid", "b1"}}}))},
        {
            .name = "getKvmConsoleUrl",
            .method = "POST",
            .path = kBase + "/console",
            .data = Json{{"url", "https://vnc.example/?t=1"}},
            .call = [](Tavrel *t) { return outcomeOf(t->getKvmConsoleUrl(kId)); },
            .expected = textOk("https://vnc.example/?t=1"),
        },
        {.name = "kvmResetPassword",
            .method = "POST",
            .path = kBase + "/access/reset-password",
            .data = Json{{"password", "n3u!"}},
            .call = [](Tavrel *t) { return outcomeOf(t->kvmResetPassword(kId)); },
            .expected = textOk("n3u!"),
            .errorField = ErrorField::lastError},
        {.name = "kvmUpdateSshKeys",
            .method = "PUT",
            .path = kBase + "/access/ssh-keys",
            .form = {{"ssh_keys", "ssh-ed25519 AAAA a@b\nssh-rsa B"}},
            .call =
                [](Tavrel *t) {
                    // The keys travel as one newline-joined text, and the ssh_keys form field
                    // above carries exactly that text, newline included.
                    return outcomeOf(t->kvmUpdateSshKeys(kId, QStringLiteral("ssh-ed25519 AAAA a@b\nssh-rsa B")));
                },
            .expected = flagOk()},
        {.name = "kvmUpdateSshKeys without keys",
            .method = "PUT",
            .path = kBase + "/access/ssh-keys",
            .form = {{"ssh_keys", ""}},
            .call = [](Tavrel *t) { return outcomeOf(t->kvmUpdateSshKeys(kId)); },
            .expected = flagOk()},

        {.name = "getKvmFirewallRules",
            .method = "GET",
            .path = kBase + "/firewall",
            .data = Json{{"rules", {{{"pos", 0}}}}},
            .call = [](Tavrel *t) { return outcomeOf(t->getKvmFirewallRules(kId)); },
            .expected = jsonOk(Json::array({{{"pos", 0}}}))},
        {.name = "createKvmFirewallRule",
            .method = "POST",
            .path = kBase + "/firewall",
            .form = {{"action", "ACCEPT"}, {"type", "in"}, {"proto", "tcp"}, {"dport", "22"}, {"source", ""},
                {"comment", "SSH & mehr"}, {"enable", "1"}},
            .call =
                [](Tavrel *t) {
                    // The '&' in the comment and the empty source check that every field is still
                    // sent as its own form value; the true flag arrives as enable "1".
                    return outcomeOf(
                        t->createKvmFirewallRule(kId, "ACCEPT", "in", "tcp", "22", "", "SSH & mehr", true));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "updateKvmFirewallRule",
            .method = "PUT",
            .path = kBase + "/firewall/2",
            .form = {{"action", "DROP"}, {"type", "out"}, {"proto", "udp"}, {"dport", "53"}, {"source", "10.0.0.0/8"},
                {"comment", ""}, {"enable", "0"}},
            .call =
                [](Tavrel *t) {
                    // The rule number 2 goes into the path as /firewall/2, not into the form;
                    // false becomes enable "0" and the empty comment is still sent as a field.
                    return outcomeOf(
                        t->updateKvmFirewallRule(kId, 2, "DROP", "out", "udp", "53", "10.0.0.0/8", "", false));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "deleteKvmFirewallRule",
            .method = "DELETE",
            .path = kBase + "/firewall/2",
            .call = [](Tavrel *t) { return outcomeOf(t->deleteKvmFirewallRule(kId, 2)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "applyKvmFirewallPreset",
            .method = "POST",
            .path = kBase + "/firewall/preset",
            .form = {{"preset", "webserver"}},
            .call = [](Tavrel *t) { return outcomeOf(t->applyKvmFirewallPreset(kId, "webserver")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},

        {.name = "getKvmSchedules",
            .method = "GET",
            .path = kBase + "/schedules",
            .data = Json::array({{{"id", 5}}}),
            .call = [](Tavrel *t) { return outcomeOf(t->getKvmSchedules(kId)); },
            .expected = jsonOk(Json::array({{{"id", 5}}}))},
        {.name = "createKvmSchedule once",
            .method = "POST",
            .path = kBase + "/schedules",
            .form = {{"action", "start"}, {"type", "once"}, {"scheduled_at", "2026-12-24 18:00"}},
            .call =
                [](Tavrel *t) {
                    // A one-off schedule passes only scheduled_at, so the form has no time_of_day
                    // and no days_of_week keys.
                    return outcomeOf(t->createKvmSchedule(kId, "start", "once", QStringLiteral("2026-12-24 18:00")));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "createKvmSchedule weekly",
            .method = "POST",
            .path = kBase + "/schedules",
            .form = {{"action", "backup"}, {"type", "weekly"}, {"time_of_day", "03:30"}, {"days_of_week[0]", "1"},
                {"days_of_week[1]", "3"}, {"days_of_week[2]", "5"}},
            .call =
                [](Tavrel *t) {
                    // std::nullopt leaves scheduled_at out of the form entirely, and the day list
                    // {1, 3, 5} expands into indexed keys days_of_week[0], [1] and [2] with those
                    // values.
                    return outcomeOf(t->createKvmSchedule(
                        kId, "backup", "weekly", std::nullopt, QStringLiteral("03:30"), QList<int>{1, 3, 5}));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "createKvmSchedule empty texts and list",
            .method = "POST",
            .path = kBase + "/schedules",
            .form = {{"action", "stop"}, {"type", "daily"}, {"scheduled_at", ""}, {"time_of_day", ""}},
            .call =
                [](Tavrel *t) {
                    // Empty texts are given, so they are sent as empty fields, but the empty day
                    // list adds no days_of_week key at all; the next case shows that leaving all
                    // three out sends none of the three fields.
                    return outcomeOf(t->createKvmSchedule(kId, "stop", "daily", QString(), QString(), QList<int>{}));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "createKvmSchedule nothing optional",
            .method = "POST",
            .path = kBase + "/schedules",
            .form = {{"action", "reboot"}, {"type", "daily"}},
            .call = [](Tavrel *t) { return outcomeOf(t->createKvmSchedule(kId, "reboot", "daily")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "toggleKvmSchedule on",
            .method = "PATCH",
            .path = kBase + "/schedules/5",
            .form = {{"is_active", "1"}},
            .call = [](Tavrel *t) { return outcomeOf(t->toggleKvmSchedule(kId, 5, true)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "toggleKvmSchedule off",
            .method = "PATCH",
            .path = kBase + "/schedules/5",
            .form = {{"is_active", "0"}},
            .call = [](Tavrel *t) { return outcomeOf(t->toggleKvmSchedule(kId, 5, false)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "deleteKvmSchedule",
            .method = "DELETE",
            .path = kBase + "/schedules/5",
            .call = [](Tavrel *t) { return outcomeOf(t->deleteKvmSchedule(kId, 5)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
    };
    return all;
}

// Per-field messages keyed by form field, with dport before source; the firewall tests compare
// against this value and rely on that key order surviving the round trip.
Json fieldErrors() { return Json{{"dport", {"Ungültiger Port"}}, {"source", {"Keine Adresse"}}}; }

} // namespace

// Drives the KVM operations through a signed-in test fixture whose fake backend answers each
// expected route, checking results and the client fields they touch.
class TestKvmOps : public QObject {
    Q_OBJECT

private slots:
    // A message of another kind than text breaks every reply here, reads included.
    void operations_data() { addRows(cases(), MessageRule::everyRow); }
    // One row per table case; verifyAll from the support header runs the case against the fake
    // backend.
    void operations()
    {
        QFETCH(OpCase, op);
        verifyAll(op);
    }

    // Which reply shapes each read accepts.
    void replyShapes_data()
    {
        // Each row names a table case by its name and supplies the raw value placed under "data"
        // in a success reply.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected"); // JSON of the result; "" for none
        // Firewall rules are accepted both wrapped in a "rules" object and as a bare list.
        QTest::newRow("rules in an object") << "getKvmFirewallRules" << QByteArray(R"({"rules":[1]})") << QByteArray("[1]");
        QTest::newRow("rules as a bare list") << "getKvmFirewallRules" << QByteArray("[1,2]") << QByteArray("[1,2]");
        QTest::newRow("rules missing") << "getKvmFirewallRules" << QByteArray("{}") << QByteArray();
        QTest::newRow("rules a text") << "getKvmFirewallRules" << QByteArray(R"("x")") << QByteArray();
        QTest::newRow("backups in an object") << "getKvmBackups" << QByteArray(R"({"backups":[]})") << QByteArray("[]");
        // Backups, unlike rules, are only accepted wrapped under "backups"; a bare list fails.
        QTest::newRow("backups as a bare list") << "getKvmBackups" << QByteArray("[1]") << QByteArray();
        QTest::newRow("backups not a list") << "getKvmBackups" << QByteArray(R"({"backups":{}})") << QByteArray();
        // Schedules are the opposite case: only a bare list passes, and a "schedules" wrapper
        // fails.
        QTest::newRow("schedules as a list") << "getKvmSchedules" << QByteArray("[]") << QByteArray("[]");
        QTest::newRow("schedules in an object") << "getKvmSchedules" << QByteArray(R"({"schedules":[]})")
                                                << QByteArray();
        // The status read needs an object, so a list fails.
        QTest::newRow("status a list") << "getKvmStatus" << QByteArray("[]") << QByteArray();
        QTest::newRow("console without url") << "getKvmConsoleUrl" << QByteArray("{}") << QByteArray();
        // The console URL must be text; a missing key or a number both fail.
        QTest::newRow("console url a number") << "getKvmConsoleUrl" << QByteArray(R"({"url":5})") << QByteArray();
    }
    void replyShapes()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        // The table case supplies method, path and call, so these rows vary only the reply body.
        const OpCase &c = byName(cases(), op);
        testing::CoreFixture f;
        f.signIn();
        // The success envelope is fixed and only the data part changes, so a failure here comes
        // from the shape of data alone.
        f.backend.on(c.method, c.path,
                     FakeReply::raw(R"({"state":"success","data":)" + data + "}", "application/json"));
        // runTask yields an empty optional if the task never finished, which the QVERIFY below
        // rejects.
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        // An empty expected value marks rows that must end in the failed outcome instead of a JSON
        // result.
        if (expected.isEmpty())
            QCOMPARE(*out, failed);
        else
            QCOMPARE(*out, jsonOk(api::parseJson(expected)));
    }

    // Rows cover how a password reset updates the stored root password and the last error. Only a
    // text password yields a result. A success whose data is an object without a password clears
    // the stored password to "" and the earlier error. A success with no data keeps "alt" and
    // takes the message as the error. A null, number or text data keeps "alt" and clears the
    // error. A refusal keeps "alt" and reports its message.
    void resetPassword_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("result");   // "<none>" for none
        QTest::addColumn<QString>("password"); // kvmRootPassword afterwards
        QTest::addColumn<QString>("error");    // lastError afterwards
        QTest::newRow("new password") << QByteArray(R"({"state":"success","data":{"password":"n3u!"}})") << "n3u!"
                                      << "n3u!" << "<none>";
        QTest::newRow("data without password")
            << QByteArray(R"({"state":"success","message":"ok","data":{}})") << "<none>" << "" << "<none>";
        QTest::newRow("success without data")
            << QByteArray(R"({"state":"success","message":"Kein Passwort erhalten"})") << "<none>" << "alt"
            << "Kein Passwort erhalten";
        QTest::newRow("success with null data")
            << QByteArray(R"({"state":"success","data":null})") << "<none>" << "alt" << "<none>";
        QTest::newRow("refused") << QByteArray(R"({"state":"error","message":"Server gesperrt"})") << "<none>"
                                 << "alt" << "Server gesperrt";
        QTest::newRow("password a number")
            << QByteArray(R"({"state":"success","data":{"password":5}})") << "<none>" << "alt" << "<none>";
        QTest::newRow("data a text") << QByteArray(R"({"state":"success","data":"x"})") << "<none>" << "alt"
                                     << "<none>";
    }
    void resetPassword()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, result);
        QFETCH(QString, password);
        QFETCH(QString, error);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/access/reset-password", FakeReply::raw(reply, "application/json"));
        f.tavrel->productId = kId; // the server whose screen asked
        f.tavrel->kvmRootPassword = QStringLiteral("alt");
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(f.tavrel->kvmResetPassword(kId));
        QVERIFY(out);
        QCOMPARE(shown(*out), result);
        // Every row leaves kvmRootPassword set, either kept at "alt" or replaced, so value() is
        // read without a check.
        QCOMPARE(f.tavrel->kvmRootPassword.value(), password);
        QCOMPARE(shown(f.tavrel->lastError), error);
    }

    // Create and update leave the rejected fields; the next call clears them.
    void firewallErrorsSetAndReset()
    {
        // Replies registered for the same method and path are served in the order given, so the
        // two create replies and five update replies below answer successive calls.
        testing::CoreFixture f;
        f.signIn();
        const QString create = kBase + "/firewall";
        const QString update = kBase + "/firewall/1";
        // The first create is rejected with 422 and per-field errors, which fills firewallErrors.
        f.backend.on("POST", create, FakeReply::error("Regel ungültig", 422, fieldErrors()));
        f.backend.on("POST", create, FakeReply::success());
        f.backend.on("PUT", update, FakeReply::error("Regel ungültig", 422, fieldErrors()));
        // A 403 whose data is a list carries a message but no field errors.
        f.backend.on("PUT", update, FakeReply::error("Nicht erlaubt", 403, Json::array({"x"})));
        // The message is a number, not text, so this 422 reply counts as broken despite its
        // field-error data.
        f.backend.on("PUT", update, FakeReply::json({{"state", "error"}, {"message", 1}, {"data", fieldErrors()}}, 422));
        // Refills the errors so the HTML reply after it can show them being cleared.
        f.backend.on("PUT", update, FakeReply::error("Regel ungültig", 422, fieldErrors()));
        f.backend.on("PUT", update, FakeReply::html());
        auto createRule = [&] {
            // dport "x" is never a valid port; the outcome comes entirely from the queued replies.
            return testing::runTask(f.tavrel->createKvmFirewallRule(kId, "ACCEPT", "in", "tcp", "x", "", "", true));
        };
        auto updateRule = [&] {
            return testing::runTask(f.tavrel->updateKvmFirewallRule(kId, 1, "ACCEPT", "in", "tcp", "x", "", "", true));
        };

        // value_or(true) makes an unfinished task fail the check too, so this asserts the call
        // finished and returned false.
        QVERIFY(!createRule().value_or(true));
        QVERIFY(f.tavrel->firewallErrors);
        QVERIFY(*f.tavrel->firewallErrors == fieldErrors());
        QCOMPARE(QString::fromStdString(f.tavrel->firewallErrors->begin().key()), QStringLiteral("dport")); // in the server's order
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("Regel ungültig"));

        // Deleting a rule or applying a preset leaves them alone.
        f.backend.on("DELETE", kBase + "/firewall/3", FakeReply::error("Weg"));
        // A failed delete leaves the field errors from the create in place.
        QVERIFY(!testing::runTask(f.tavrel->deleteKvmFirewallRule(kId, 3)).value_or(true));
        QVERIFY(f.tavrel->firewallErrors);

        QVERIFY(createRule().value_or(false)); // success clears both
        QVERIFY(!f.tavrel->firewallErrors);
        QVERIFY(!f.tavrel->lastError);

        QVERIFY(!updateRule().value_or(true));
        QVERIFY(*f.tavrel->firewallErrors == fieldErrors());

        QVERIFY(!updateRule().value_or(true)); // data a list: no field errors
        QVERIFY(!f.tavrel->firewallErrors);
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("Nicht erlaubt"));

        QVERIFY(!updateRule().value_or(true)); // message no text: a broken reply
        QVERIFY(!f.tavrel->firewallErrors);
        QVERIFY(!f.tavrel->lastError);

        // Errors are back after the queued 422, ready for the HTML case.
        QVERIFY(!updateRule().value_or(true));
        QVERIFY(f.tavrel->firewallErrors);
        QVERIFY(!updateRule().value_or(true)); // HTML page
        QVERIFY(!f.tavrel->firewallErrors);
        QVERIFY(!f.tavrel->lastError);
    }

    // A request can stop at the session stage before reaching the firewall route; this checks what
    // that does to firewallErrors.
    void firewallErrorsAndTheSessionCheck()
    {
        { // refused: unchanged
            // Without signing in or a token the call is refused before any request, and the
            // earlier field errors stay.
            testing::CoreFixture f;
            f.tavrel->firewallErrors = fieldErrors();
            QVERIFY(!testing::runTask(f.tavrel->createKvmFirewallRule(kId, "a", "b", "c", "d", "e", "f", true))
                         .value_or(true));
            QVERIFY(f.tavrel->firewallErrors);
            QCOMPARE(f.backend.count(), 0);
        }
        { // the check fails: cleared, nothing else sent
            testing::CoreFixture f;
            // With only a token the client first checks the session at auth/check; an HTML answer
            // fails that check, the field errors are cleared, and the count of 1 shows the rule
            // update itself was never sent.
            f.tavrel->accessToken = QStringLiteral("t");
            f.backend.on("GET", "auth/check", FakeReply::html());
            f.tavrel->firewallErrors = fieldErrors();
            QVERIFY(!testing::runTask(f.tavrel->updateKvmFirewallRule(kId, 1, "a", "b", "c", "d", "e", "f", true))
                         .value_or(true));
            QVERIFY(!f.tavrel->firewallErrors);
            QCOMPARE(f.backend.count(), 1);
        }
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestKvmOps)
#include "test_kvm_ops.moc"
