// The game-server operations against the fake backend.

#include "op_table.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace ops;

namespace {

// An id that needs escaping: it must stay one path segment.
const QString kId = QStringLiteral("g/7 ä");
const QString kBase = QStringLiteral("products/gameserver/g%2F7%20%C3%A4");
QString gUploadFile; // a small local file for the upload row

const std::vector<OpCase> &cases()
{
    static const std::vector<OpCase> all = {
        {"getGameServerConsole", "GET", kBase + "/console", "", {}, Json{{"socket", "wss://c.example/ws"}, {"token", "t1"}},
         jsonOk(Json{{"socket", "wss://c.example/ws"}, {"token", "t1"}}), false,
         [](Tavrel *t) { return wrap(t->getGameServerConsole(kId)); }},
        {"gameServerPower", "POST", kBase + "/power", "", {{"action", "restart"}}, nullptr, flagOk(), false,
         [](Tavrel *t) { return wrap(t->gameServerPower(kId, "restart")); }},
        {"acceptGameServerEula", "POST", kBase + "/eula/accept", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->acceptGameServerEula(kId)); }},
        {"updateGameServerDisplayName", "PUT", kBase + "/display-name", "", {{"display_name", "Mein Server & Co"}},
         nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->updateGameServerDisplayName(kId, "Mein Server & Co")); }},

        {"getGameServerBackups", "GET", kBase + "/backups", "", {}, Json{{"backups", {{{"id", "b1"}}}}},
         jsonOk(Json::array({{{"id", "b1"}}})), false, [](Tavrel *t) { return wrap(t->getGameServerBackups(kId)); }},
        {"createGameServerBackup", "POST", kBase + "/backups", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->createGameServerBackup(kId)); }},
        {"restoreGameServerBackup", "POST", kBase + "/backups/b%3F1%2F2/restore", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->restoreGameServerBackup(kId, "b?1/2")); }},
        {"deleteGameServerBackup", "DELETE", kBase + "/backups/b%3F1%2F2", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->deleteGameServerBackup(kId, "b?1/2")); }},

        {"getGameServerFiles", "GET", kBase + "/files", "directory=%2Fmy+dir", {}, Json{{"files", {"a", "b"}}},
         jsonOk(Json::array({"a", "b"})), false, [](Tavrel *t) { return wrap(t->getGameServerFiles(kId, "/my dir")); }},
        {"getGameServerFileContent", "GET", kBase + "/files/content", "path=%2Fcfg%2Fserver+1.properties%26x", {},
         Json{{"contents", "motd=Hallo\n"}}, textOk("motd=Hallo\n"), true,
         [](Tavrel *t) { return wrap(t->getGameServerFileContent(kId, "/cfg/server 1.properties&x")); }},
        {"writeGameServerFile", "PUT", kBase + "/files", "", {{"path", "/a.txt"}, {"contents", "x=1\ny=ä&z"}}, nullptr,
         flagOk(), true, [](Tavrel *t) { return wrap(t->writeGameServerFile(kId, "/a.txt", "x=1\ny=ä&z")); }},
        {"createGameServerDirectory", "POST", kBase + "/files/directory", "", {{"directory", "/"}, {"name", "plugins"}},
         nullptr, flagOk(), true, [](Tavrel *t) { return wrap(t->createGameServerDirectory(kId, "/", "plugins")); }},
        {"renameGameServerFile", "POST", kBase + "/files/rename", "", {{"path", "/a.txt"}, {"name", "b.txt"}}, nullptr,
         flagOk(), true, [](Tavrel *t) { return wrap(t->renameGameServerFile(kId, "/a.txt", "b.txt")); }},
        {"decompressGameServerFile", "POST", kBase + "/files/decompress", "", {{"directory", "/w"}, {"name", "a.zip"}},
         nullptr, flagOk(), true, [](Tavrel *t) { return wrap(t->decompressGameServerFile(kId, "/w", "a.zip")); }},
        {"deleteGameServerFile", "DELETE", kBase + "/files", "", {{"path", "/a b.txt"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->deleteGameServerFile(kId, "/a b.txt")); }},
        {"bulkDeleteGameServerFiles", "DELETE", kBase + "/files/bulk", "",
         {{"directory", "/logs"}, {"names[0]", "z.log"}, {"names[1]", "a.log"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->bulkDeleteGameServerFiles(kId, "/logs", {"z.log", "a.log"})); }},
        {"bulkDeleteGameServerFiles no names", "DELETE", kBase + "/files/bulk", "", {{"directory", "/logs"}}, nullptr,
         flagOk(), true, [](Tavrel *t) { return wrap(t->bulkDeleteGameServerFiles(kId, "/logs", {})); }},
        {"compressGameServerFiles", "POST", kBase + "/files/compress", "",
         {{"directory", "/"}, {"names[0]", "world"}, {"names[1]", "server.properties"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->compressGameServerFiles(kId, "/", {"world", "server.properties"})); }},
        {"uploadGameServerFile", "POST", kBase + "/files/upload", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->uploadGameServerFile(kId, "/plugins", gUploadFile, "p.jar")); }, true},

        {"getGameServerAllocations", "GET", kBase + "/network", "", {}, Json{{"allocations", {{{"port", 25565}}}}},
         jsonOk(Json::array({{{"port", 25565}}})), false,
         [](Tavrel *t) { return wrap(t->getGameServerAllocations(kId)); }},
        {"assignGameServerAllocation", "POST", kBase + "/network", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->assignGameServerAllocation(kId)); }},
        {"setPrimaryGameServerAllocation", "POST", kBase + "/network/42/primary", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->setPrimaryGameServerAllocation(kId, 42)); }},
        {"deleteGameServerAllocation", "DELETE", kBase + "/network/42", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->deleteGameServerAllocation(kId, 42)); }},

        {"getGameServerSchedules", "GET", kBase + "/schedules", "", {}, Json{{"schedules", {{{"id", 3}}}}},
         jsonOk(Json::array({{{"id", 3}}})), false, [](Tavrel *t) { return wrap(t->getGameServerSchedules(kId)); }},
        {"createGameServerSchedule", "POST", kBase + "/schedules", "",
         {{"name", "Neustart"}, {"minute", "0"}, {"hour", "*/4"}, {"day_of_month", "*"}, {"month", "*"},
          {"day_of_week", "1-5"}},
         nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->createGameServerSchedule(kId, "Neustart", "0", "*/4", "*", "*", "1-5")); }},
        {"updateGameServerSchedule inactive", "PUT", kBase + "/schedules/3", "",
         {{"name", "Neustart"}, {"minute", "0"}, {"hour", "4"}, {"day_of_month", "*"}, {"month", "*"},
          {"day_of_week", "*"}, {"is_active", "0"}},
         nullptr, flagOk(), true,
         [](Tavrel *t) {
             return wrap(t->updateGameServerSchedule(kId, 3, "Neustart", "0", "4", "*", "*", "*", false));
         }},
        {"updateGameServerSchedule active", "PUT", kBase + "/schedules/3", "",
         {{"name", "N"}, {"minute", "5"}, {"hour", "4"}, {"day_of_month", "1"}, {"month", "2"}, {"day_of_week", "3"},
          {"is_active", "1"}},
         nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->updateGameServerSchedule(kId, 3, "N", "5", "4", "1", "2", "3", true)); }},
        {"deleteGameServerSchedule", "DELETE", kBase + "/schedules/3", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->deleteGameServerSchedule(kId, 3)); }},
        {"createGameServerScheduleTask", "POST", kBase + "/schedules/3/tasks", "",
         {{"action", "command"}, {"payload", "say Neustart in 30s"}, {"time_offset", "30"}}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->createGameServerScheduleTask(kId, 3, "command", "say Neustart in 30s", 30)); }},
        {"deleteGameServerScheduleTask", "DELETE", kBase + "/schedules/3/tasks/9", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->deleteGameServerScheduleTask(kId, 3, 9)); }},

        {"getGameServerReinstallOptions", "GET", kBase + "/reinstall", "", {}, Json{{"variables", Json::array()}},
         jsonOk(Json{{"variables", Json::array()}}), false,
         [](Tavrel *t) { return wrap(t->getGameServerReinstallOptions(kId)); }},
        {"reinstallGameServer", "POST", kBase + "/reinstall", "",
         {{"environment[Z_VERSION]", "1.20.4"}, {"environment[A_MODE]", "a&b c"}}, nullptr, flagOk(), true,
         [](Tavrel *t) {
             return wrap(t->reinstallGameServer(kId, {{"Z_VERSION", "1.20.4"}, {"A_MODE", "a&b c"}}));
         }},
        {"reinstallGameServer empty", "POST", kBase + "/reinstall", "", {}, nullptr, flagOk(), true,
         [](Tavrel *t) { return wrap(t->reinstallGameServer(kId, {})); }},
    };
    return all;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.generate() & 0xff);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestGameServerOps : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        gUploadFile = m_dir.filePath("small.jar");
        QVERIFY(writeFile(gUploadFile, "PK\x03\x04 jar"));
    }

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

    // data.<key> or data itself; anything else gives none.
    void listShapes_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("key");
        QTest::newRow("backups") << "getGameServerBackups" << "backups";
        QTest::newRow("files") << "getGameServerFiles" << "files";
        QTest::newRow("allocations") << "getGameServerAllocations" << "allocations";
        QTest::newRow("schedules") << "getGameServerSchedules" << "schedules";
    }
    void listShapes()
    {
        QFETCH(QString, op);
        QFETCH(QString, key);
        const OpCase &c = byName(cases(), op);
        const Json list = Json::array({{{"n", 1}}, {{"n", 2}}});
        const std::string k = key.toStdString();
        const std::vector<std::pair<Json, Outcome>> shapes = {
            {Json{{k, list}}, jsonOk(list)},
            {list, jsonOk(list)},
            {Json::array(), jsonOk(Json::array())},
            {Json{{"other", list}}, failed},
            {Json{{k, "x"}}, failed},
            {Json("text"), failed},
            {nullptr, failed},
        };
        for (const auto &[data, expected] : shapes) {
            testing::CoreFixture f;
            f.signIn();
            f.backend.on(c.method, c.rawPath, FakeReply::success(data));
            const auto out = testing::runTask(c.call(f.tavrel.get()));
            QVERIFY(out);
            QCOMPARE(*out, expected);
        }
    }

    void objectShapes()
    {
        for (const char *op : {"getGameServerConsole", "getGameServerReinstallOptions"}) {
            const OpCase &c = byName(cases(), op);
            for (const Json &data : {Json::array({1}), Json("x"), Json(nullptr)}) {
                testing::CoreFixture f;
                f.signIn();
                f.backend.on(c.method, c.rawPath, FakeReply::success(data));
                const auto out = testing::runTask(c.call(f.tavrel.get()));
                QVERIFY(out);
                QCOMPARE(*out, failed);
            }
        }
    }

    void fileContentShapes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("object") << QByteArray(R"({"contents":"a\nb"})") << true << "a\nb";
        QTest::newRow("empty contents") << QByteArray(R"({"contents":""})") << true << "";
        QTest::newRow("bare text") << QByteArray(R"("nur Text")") << true << "nur Text";
        QTest::newRow("object without contents") << QByteArray(R"({"x":1})") << false << "";
        QTest::newRow("contents a number") << QByteArray(R"({"contents":5})") << false << "";
        QTest::newRow("list") << QByteArray(R"(["a"])") << false << "";
    }
    void fileContentShapes()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", kBase + "/files/content",
                     FakeReply::raw(R"({"state":"success","data":)" + data + "}", "application/json"));
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(f.tavrel->getGameServerFileContent(kId, "/x"));
        QVERIFY(out);
        QCOMPARE(out->has_value(), ok);
        if (ok)
            QCOMPARE(**out, text);
        QVERIFY(!f.tavrel->lastError);
    }

    // A DELETE whose fields travel as a form body.
    void deleteCarriesAFormBody()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("DELETE", kBase + "/files/bulk", FakeReply::success());
        QVERIFY(testing::runTask(f.tavrel->bulkDeleteGameServerFiles(kId, "/my dir", {"a b", "c&d"})).value_or(false));
        const auto req = f.backend.last("DELETE", kBase + "/files/bulk");
        QCOMPARE(req.method, QStringLiteral("DELETE"));
        QCOMPARE(req.header("Content-Type"), QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(req.body, QByteArray("directory=%2Fmy+dir&names%5B0%5D=a+b&names%5B1%5D=c%26d"));
        QCOMPARE(req.header("Content-Length"), QString::number(req.body.size()));
    }

    void powerFailureKeepsAnEarlierError()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/eula/accept", FakeReply::error("EULA fehlt"));
        f.backend.on("POST", kBase + "/power", FakeReply::error("Server läuft schon"));
        QVERIFY(!testing::runTask(f.tavrel->acceptGameServerEula(kId)).value_or(true));
        QVERIFY(!testing::runTask(f.tavrel->gameServerPower(kId, "start")).value_or(true));
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("EULA fehlt"));
    }

    // The upload as the server receives it: a file of a few MB, streamed.
    void uploadSendsTheFileAsItIs()
    {
        const QByteArray bytes = randomBytes(3 * 1024 * 1024 + 123);
        const QString path = m_dir.filePath("world backup.zip");
        QVERIFY(writeFile(path, bytes));
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/files/upload", FakeReply::success());
        QVERIFY(testing::runTask(f.tavrel->uploadGameServerFile(kId, "/my dir", path, "welt.zip"), 60000)
                    .value_or(false));
        const auto req = f.backend.last("POST", kBase + "/files/upload");
        QCOMPARE(req.header("Authorization"), QStringLiteral("Bearer test-token"));
        QVERIFY(req.header("Content-Type").startsWith(QLatin1String("multipart/form-data; boundary=")));
        QCOMPARE(req.parts.size(), 2);
        QCOMPARE(req.parts[0].name, QStringLiteral("directory"));
        QCOMPARE(req.parts[0].filename, QString());
        QCOMPARE(req.parts[0].content, QByteArray("/my dir"));
        QCOMPARE(req.parts[1].name, QStringLiteral("file"));
        QCOMPARE(req.parts[1].filename, QStringLiteral("welt.zip"));
        QCOMPARE(req.parts[1].contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(req.parts[1].content.size(), bytes.size());
        QVERIFY(req.parts[1].content == bytes);
    }

    void uploadOfARemovedFileSendsNothing()
    {
        const QString path = m_dir.filePath("gone.txt");
        QVERIFY(writeFile(path, "x"));
        QVERIFY(QFile::remove(path));
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/files/upload", FakeReply::success());
        f.tavrel->lastError = kEarlier;
        QVERIFY(!testing::runTask(f.tavrel->uploadGameServerFile(kId, "/", path, "gone.txt")).value_or(true));
        QCOMPARE(f.backend.count(), 1); // the session check only
        QCOMPARE(f.backend.last().path, QStringLiteral("auth/check"));
        QVERIFY(!f.tavrel->lastError);
    }

    // The file name can't end its quoted parameter or start another header.
    void uploadFileNameIsEscaped_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("received"); // as it stands between the quotes
        QTest::newRow("plain") << "plugin.jar" << "plugin.jar";
        QTest::newRow("umlauts and blanks") << "Grüße an alle.txt" << "Grüße an alle.txt";
        QTest::newRow("quote") << "a\"b.txt" << "a\\\"b.txt";
        QTest::newRow("backslash") << "C:\\temp\\x.txt" << "C:\\\\temp\\\\x.txt";
        QTest::newRow("trailing backslash") << "x\\" << "x\\\\";
        QTest::newRow("new parameter") << "x\"; name=\"other" << "x\\\"; name=\\\"other";
        QTest::newRow("header injection") << "evil.txt\r\nContent-Type: text/html"
                                          << "evil.txt%0D%0AContent-Type: text/html";
        QTest::newRow("bare LF") << "a\nb" << "a%0Ab";
        QTest::newRow("bare CR") << "a\rb" << "a%0Db";
    }
    void uploadFileNameIsEscaped()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, received);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/files/upload", FakeReply::success());
        QVERIFY(testing::runTask(f.tavrel->uploadGameServerFile(kId, "/", gUploadFile, fileName)).value_or(false));
        const auto req = f.backend.last("POST", kBase + "/files/upload");
        QCOMPARE(req.parts.size(), 2);
        QCOMPARE(req.parts[1].name, QStringLiteral("file"));
        QCOMPARE(req.parts[1].filename, received);
        QCOMPARE(req.parts[1].contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(req.parts[1].content, QByteArray("PK\x03\x04 jar"));
    }
};

QTEST_MAIN(TestGameServerOps)
#include "test_gameserver_ops.moc"
