// The root-server operations against the fake backend.

#include "op_table.h"

using namespace ops;

namespace {

const QString kId = QStringLiteral("k#5/..");
const QString kBase = QStringLiteral("products/kvm/k%235%2F..");

const std::vector<OpCase> &cases()
{
    static const std::vector<OpCase> all = {
        {"getKvmStatus", "GET", kBase + "/status", "", {}, Json{{"status", "running"}, {"cpu", 12.5}},
         jsonOk(Json{{"status", "running"}, {"cpu", 12.5}}), false, [](Tavrel *t) { return wrap(t->getKvmStatus(kId)); }},
        {"kvmPower", "POST", kBase + "/power", "", {{"action", "shutdown"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->kvmPower(kId, "shutdown")); }},
        {"kvmBackup", "POST", kBase + "/backup", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->kvmBackup(kId)); }},
        {"getKvmBackups", "GET", kBase + "/backups", "", {}, Json{{"backups", {{{"volid", "b1"}}}}},
         jsonOk(Json::array({{{"volid", "b1"}}})), false, [](Tavrel *t) { return wrap(t->getKvmBackups(kId)); }},
        {"getKvmConsoleUrl", "POST", kBase + "/console", "", {}, Json{{"url", "https://vnc.example/?t=1"}},
         textOk("https://vnc.example/?t=1"), false, [](Tavrel *t) { return wrap(t->getKvmConsoleUrl(kId)); }},
        {"kvmResetPassword", "POST", kBase + "/access/reset-password", "", {}, Json{{"password", "n3u!"}},
         textOk("n3u!"), true, [](Tavrel *t) { return wrap(t->kvmResetPassword(kId)); }},
        {"kvmUpdateSshKeys", "PUT", kBase + "/access/ssh-keys", "", {{"ssh_keys", "ssh-ed25519 AAAA a@b\nssh-rsa B"}},
         nullptr, flagOk(), false,
         [](Tavrel *t) { return wrap(t->kvmUpdateSshKeys(kId, QStringLiteral("ssh-ed25519 AAAA a@b\nssh-rsa B"))); }},
        {"kvmUpdateSshKeys without keys", "PUT", kBase + "/access/ssh-keys", "", {{"ssh_keys", ""}}, nullptr,
         flagOk(), false, [](Tavrel *t) { return wrap(t->kvmUpdateSshKeys(kId)); }},

        {"getKvmFirewallRules", "GET", kBase + "/firewall", "", {}, Json{{"rules", {{{"pos", 0}}}}},
         jsonOk(Json::array({{{"pos", 0}}})), false, [](Tavrel *t) { return wrap(t->getKvmFirewallRules(kId)); }},
        {"createKvmFirewallRule", "POST", kBase + "/firewall", "",
         {{"action", "ACCEPT"}, {"type", "in"}, {"proto", "tcp"}, {"dport", "22"}, {"source", ""},
          {"comment", "SSH & mehr"}, {"enable", "1"}},
         nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->createKvmFirewallRule(kId, "ACCEPT", "in", "tcp", "22", "", "SSH & mehr", true)); }},
        {"updateKvmFirewallRule", "PUT", kBase + "/firewall/2", "",
         {{"action", "DROP"}, {"type", "out"}, {"proto", "udp"}, {"dport", "53"}, {"source", "10.0.0.0/8"},
          {"comment", ""}, {"enable", "0"}},
         nullptr, flagOk(), true,
         [](Tavrel *t) {
             return wrap(t->updateKvmFirewallRule(kId, 2, "DROP", "out", "udp", "53", "10.0.0.0/8", "", false));
         }},
        {"deleteKvmFirewallRule", "DELETE", kBase + "/firewall/2", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->deleteKvmFirewallRule(kId, 2)); }},
        {"applyKvmFirewallPreset", "POST", kBase + "/firewall/preset", "", {{"preset", "webserver"}}, nullptr, flagOk(),
         true, [](Tavrel *t) { return wrap(t->applyKvmFirewallPreset(kId, "webserver")); }},

        {"getKvmSchedules", "GET", kBase + "/schedules", "", {}, Json::array({{{"id", 5}}}),
         jsonOk(Json::array({{{"id", 5}}})), false, [](Tavrel *t) { return wrap(t->getKvmSchedules(kId)); }},
        {"createKvmSchedule once", "POST", kBase + "/schedules", "",
         {{"action", "start"}, {"type", "once"}, {"scheduled_at", "2026-12-24 18:00"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->createKvmSchedule(kId, "start", "once", QStringLiteral("2026-12-24 18:00"))); }},
        {"createKvmSchedule weekly", "POST", kBase + "/schedules", "",
         {{"action", "backup"},
          {"type", "weekly"},
          {"time_of_day", "03:30"},
          {"days_of_week[0]", "1"},
          {"days_of_week[1]", "3"},
          {"days_of_week[2]", "5"}},
         nullptr, flagOk(), true,
         [](Tavrel *t) {
             return wrap(t->createKvmSchedule(kId, "backup", "weekly", std::nullopt, QStringLiteral("03:30"),
                                              QList<int>{1, 3, 5}));
         }},
        {"createKvmSchedule empty texts and list", "POST", kBase + "/schedules", "",
         {{"action", "stop"}, {"type", "daily"}, {"scheduled_at", ""}, {"time_of_day", ""}}, nullptr, flagOk(), true,
         [](Tavrel *t) {
             return wrap(t->createKvmSchedule(kId, "stop", "daily", QString(), QString(), QList<int>{}));
         }},
        {"createKvmSchedule nothing optional", "POST", kBase + "/schedules", "", {{"action", "reboot"}, {"type", "daily"}},
         nullptr, flagOk(), true, [](Tavrel *t) { return wrap(t->createKvmSchedule(kId, "reboot", "daily")); }},
        {"toggleKvmSchedule on", "PATCH", kBase + "/schedules/5", "", {{"is_active", "1"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->toggleKvmSchedule(kId, 5, true)); }},
        {"toggleKvmSchedule off", "PATCH", kBase + "/schedules/5", "", {{"is_active", "0"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->toggleKvmSchedule(kId, 5, false)); }},
        {"deleteKvmSchedule", "DELETE", kBase + "/schedules/5", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->deleteKvmSchedule(kId, 5)); }},
    };
    return all;
}

Json fieldErrors() { return Json{{"dport", {"Ungültiger Port"}}, {"source", {"Keine Adresse"}}}; }

} // namespace

class TestKvmOps : public QObject {
    Q_OBJECT

private slots:
    void operations_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << int(i);
    }
    void operations()
    {
        QFETCH(int, row);
        runCase(cases()[size_t(row)]);
    }

    // Which reply shapes each read accepts.
    void replyShapes_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected"); // JSON of the result; "" for none
        QTest::newRow("rules in an object") << "getKvmFirewallRules" << QByteArray(R"({"rules":[1]})") << QByteArray("[1]");
        QTest::newRow("rules as a bare list") << "getKvmFirewallRules" << QByteArray("[1,2]") << QByteArray("[1,2]");
        QTest::newRow("rules missing") << "getKvmFirewallRules" << QByteArray("{}") << QByteArray();
        QTest::newRow("rules a text") << "getKvmFirewallRules" << QByteArray(R"("x")") << QByteArray();
        QTest::newRow("backups in an object") << "getKvmBackups" << QByteArray(R"({"backups":[]})") << QByteArray("[]");
        QTest::newRow("backups as a bare list") << "getKvmBackups" << QByteArray("[1]") << QByteArray();
        QTest::newRow("backups not a list") << "getKvmBackups" << QByteArray(R"({"backups":{}})") << QByteArray();
        QTest::newRow("schedules as a list") << "getKvmSchedules" << QByteArray("[]") << QByteArray("[]");
        QTest::newRow("schedules in an object") << "getKvmSchedules" << QByteArray(R"({"schedules":[]})")
                                                << QByteArray();
        QTest::newRow("status a list") << "getKvmStatus" << QByteArray("[]") << QByteArray();
        QTest::newRow("console without url") << "getKvmConsoleUrl" << QByteArray("{}") << QByteArray();
        QTest::newRow("console url a number") << "getKvmConsoleUrl" << QByteArray(R"({"url":5})") << QByteArray();
    }
    void replyShapes()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        const OpCase &c = byName(cases(), op);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on(c.method, c.rawPath,
                     FakeReply::raw(R"({"state":"success","data":)" + data + "}", "application/json"));
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        if (expected.isEmpty())
            QCOMPARE(*out, failed);
        else
            QCOMPARE(*out, jsonOk(api::parseJson(expected)));
    }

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
        f.tavrel->kvmRootPassword = QStringLiteral("alt");
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(f.tavrel->kvmResetPassword(kId));
        QVERIFY(out);
        QCOMPARE(shown(*out), result);
        QCOMPARE(f.tavrel->kvmRootPassword.value(), password);
        QCOMPARE(shown(f.tavrel->lastError), error);
    }

    // Create and update leave the rejected fields; the next call clears them.
    void firewallErrorsSetAndReset()
    {
        testing::CoreFixture f;
        f.signIn();
        const QString create = kBase + "/firewall";
        const QString update = kBase + "/firewall/1";
        f.backend.on("POST", create, FakeReply::error("Regel ungültig", 422, fieldErrors()));
        f.backend.on("POST", create, FakeReply::success());
        f.backend.on("PUT", update, FakeReply::error("Regel ungültig", 422, fieldErrors()));
        f.backend.on("PUT", update, FakeReply::error("Nicht erlaubt", 403, Json::array({"x"})));
        f.backend.on("PUT", update, FakeReply::json({{"state", "error"}, {"message", 1}, {"data", fieldErrors()}}, 422));
        f.backend.on("PUT", update, FakeReply::error("Regel ungültig", 422, fieldErrors()));
        f.backend.on("PUT", update, FakeReply::html());
        auto createRule = [&] {
            return testing::runTask(f.tavrel->createKvmFirewallRule(kId, "ACCEPT", "in", "tcp", "x", "", "", true));
        };
        auto updateRule = [&] {
            return testing::runTask(f.tavrel->updateKvmFirewallRule(kId, 1, "ACCEPT", "in", "tcp", "x", "", "", true));
        };

        QVERIFY(!createRule().value_or(true));
        QVERIFY(f.tavrel->firewallErrors);
        QVERIFY(*f.tavrel->firewallErrors == fieldErrors());
        QCOMPARE(QString::fromStdString(f.tavrel->firewallErrors->begin().key()), QStringLiteral("dport")); // in the server's order
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("Regel ungültig"));

        // Deleting a rule or applying a preset leaves them alone.
        f.backend.on("DELETE", kBase + "/firewall/3", FakeReply::error("Weg"));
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

        QVERIFY(!updateRule().value_or(true));
        QVERIFY(f.tavrel->firewallErrors);
        QVERIFY(!updateRule().value_or(true)); // HTML page
        QVERIFY(!f.tavrel->firewallErrors);
        QVERIFY(!f.tavrel->lastError);
    }

    void firewallErrorsAndTheSessionCheck()
    {
        { // refused: unchanged
            testing::CoreFixture f;
            f.tavrel->firewallErrors = fieldErrors();
            QVERIFY(!testing::runTask(f.tavrel->createKvmFirewallRule(kId, "a", "b", "c", "d", "e", "f", true))
                         .value_or(true));
            QVERIFY(f.tavrel->firewallErrors);
            QCOMPARE(f.backend.count(), 0);
        }
        { // the check fails: cleared, nothing else sent
            testing::CoreFixture f;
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

QTEST_MAIN(TestKvmOps)
#include "test_kvm_ops.moc"
