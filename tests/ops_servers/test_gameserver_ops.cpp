// The game-server operations against the fake backend.

#include "support/op_table.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace optable;

namespace {

// An id that needs escaping: it must stay one path segment.
const QString kId = QStringLiteral("g/7 ä");
// The escaped form of kId: '/' becomes %2F, the blank %20 and 'ä' its two UTF-8 bytes, so the id
// stays a single segment below products/gameserver. Every row's path and every direct request
// check below builds on this prefix.
const QString kBase = QStringLiteral("products/gameserver/g%2F7%20%C3%A4");
// Empty until initTestCase sets it. The upload row's lambda reads it only when the row runs, so it
// must be filled before operations() or uploadFileNameIsEscaped run.
QString gUploadFile; // a small local file for the upload row

// Built on the first call as a function-local static and reused afterwards. operations_data,
// listShapes and objectShapes all see the same rows, and byName looks rows up in them by name.
const std::vector<OpCase> &cases()
{
    // Each row gives the verb, the path below /api/, an optional query, the form fields in the
    // order they are sent, the success data and the outcome expected from it. A name with a suffix
    // ("no names", "inactive", "empty") is a further case of the same method. byName returns the
    // first match, so it finds the row without the suffix.
    static const std::vector<OpCase> all = {
        {
            .name = "getGameServerConsole",
            .method = "GET",
            .path = kBase + "/console",
            .data = Json{{"socket", "wss://c.example/ws"}, {"token", "t1"}},
            .call = [](Tavrel *t) { return outcomeOf(t->getGameServerConsole(kId)); },
            .expected = jsonOk(Json{{"socket", "wss://c.example/ws"}, {"token", "t1"}}),
        },
        {.name = "gameServerPower",
            .method = "POST",
            .path = kBase + "/power",
            .form = {{"action", "restart"}},
            .call = [](Tavrel *t) { return outcomeOf(t->gameServerPower(kId, "restart")); },
            .expected = flagOk()},
        {.name = "acceptGameServerEula",
            .method = "POST",
            .path = kBase + "/eula/accept",
            .call = [](Tavrel *t) { return outcomeOf(t->acceptGameServerEula(kId)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "updateGameServerDisplayName",
            .method = "PUT",
            .path = kBase + "/display-name",
            .form = {{"display_name", "Mein Server & Co"}},
            .call = [](Tavrel *t) { return outcomeOf(t->updateGameServerDisplayName(kId, "Mein Server & Co")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},

        {.name = "getGameServerBackups",
            .method = "GET",
            .path = kBase + "/backups",
            .data = Json{{"backups", {{{"id", "b1"}}}}},
            .call = [](Tavrel *t) { return outcomeOf(t->getGameServerBackups(kId)); },
            .expected = jsonOk(Json::array({{{"id", "b1"}}}))},
        {.name = "createGameServerBackup",
            .method = "POST",
            .path = kBase + "/backups",
            .call = [](Tavrel *t) { return outcomeOf(t->createGameServerBackup(kId)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "restoreGameServerBackup",
            .method = "POST",
            .path = kBase + "/backups/b%3F1%2F2/restore",
            .call = [](Tavrel *t) { return outcomeOf(t->restoreGameServerBackup(kId, "b?1/2")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "deleteGameServerBackup",
            .method = "DELETE",
            .path = kBase + "/backups/b%3F1%2F2",
            .call = [](Tavrel *t) { return outcomeOf(t->deleteGameServerBackup(kId, "b?1/2")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},

        {.name = "getGameServerFiles",
            .method = "GET",
            .path = kBase + "/files",
            .query = "directory=%2Fmy+dir",
            .data = Json{{"files", {"a", "b"}}},
            .call = [](Tavrel *t) { return outcomeOf(t->getGameServerFiles(kId, "/my dir")); },
            .expected = jsonOk(Json::array({"a", "b"}))},
        {.name = "getGameServerFileContent",
            .method = "GET",
            .path = kBase + "/files/content",
            .query = "path=%2Fcfg%2Fserver+1.properties%26x",
            .data = Json{{"contents", "motd=Hallo\n"}},
            .call = [](Tavrel *t) { return outcomeOf(t->getGameServerFileContent(kId, "/cfg/server 1.properties&x")); },
            .expected = textOk("motd=Hallo\n"),
            .errorField = ErrorField::lastError},
        {.name = "writeGameServerFile",
            .method = "PUT",
            .path = kBase + "/files",
            .form = {{"path", "/a.txt"}, {"contents", "x=1\ny=ä&z"}},
            .call = [](Tavrel *t) { return outcomeOf(t->writeGameServerFile(kId, "/a.txt", "x=1\ny=ä&z")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "createGameServerDirectory",
            .method = "POST",
            .path = kBase + "/files/directory",
            .form = {{"directory", "/"}, {"name", "plugins"}},
            .call = [](Tavrel *t) { return outcomeOf(t->createGameServerDirectory(kId, "/", "plugins")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "renameGameServerFile",
            .method = "POST",
            .path = kBase + "/files/rename",
            .form = {{"path", "/a.txt"}, {"name", "b.txt"}},
            .call = [](Tavrel *t) { return outcomeOf(t->renameGameServerFile(kId, "/a.txt", "b.txt")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "decompressGameServerFile",
            .method = "POST",
            .path = kBase + "/files/decompress",
            .form = {{"directory", "/w"}, {"name", "a.zip"}},
            .call = [](Tavrel *t) { return outcomeOf(t->decompressGameServerFile(kId, "/w", "a.zip")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "deleteGameServerFile",
            .method = "DELETE",
            .path = kBase + "/files",
            .form = {{"path", "/a b.txt"}},
            .call = [](Tavrel *t) { return outcomeOf(t->deleteGameServerFile(kId, "/a b.txt")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "bulkDeleteGameServerFiles",
            .method = "DELETE",
            .path = kBase + "/files/bulk",
            .form = {{"directory", "/logs"}, {"names[0]", "z.log"}, {"names[1]", "a.log"}},
            .call =
                [](Tavrel *t) {
                    // The names go out as names[0], names[1] in the order given. z.log before
                    // a.log shows that they are not sorted.
                    return outcomeOf(t->bulkDeleteGameServerFiles(kId, "/logs", {"z.log", "a.log"}));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "bulkDeleteGameServerFiles no names",
            .method = "DELETE",
            .path = kBase + "/files/bulk",
            .form = {{"directory", "/logs"}},
            .call = [](Tavrel *t) { return outcomeOf(t->bulkDeleteGameServerFiles(kId, "/logs", {})); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "compressGameServerFiles",
            .method = "POST",
            .path = kBase + "/files/compress",
            .form = {{"directory", "/"}, {"names[0]", "world"}, {"names[1]", "server.properties"}},
            .call =
                [](Tavrel *t) {
                    // The same indexed form as the bulk delete, here with "/" as the directory.
                    return outcomeOf(t->compressGameServerFiles(kId, "/", {"world", "server.properties"}));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "uploadGameServerFile",
            .method = "POST",
            .path = kBase + "/files/upload",
            .multipart = true,
            .call = [](Tavrel *t) { return outcomeOf(t->uploadGameServerFile(kId, "/plugins", gUploadFile, "p.jar")); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},

        {.name = "getGameServerAllocations",
            .method = "GET",
            .path = kBase + "/network",
            .data = Json{{"allocations", {{{"port", 25565}}}}},
            .call = [](Tavrel *t) { return outcomeOf(t->getGameServerAllocations(kId)); },
            .expected = jsonOk(Json::array({{{"port", 25565}}}))},
        {.name = "assignGameServerAllocation",
            .method = "POST",
            .path = kBase + "/network",
            .call = [](Tavrel *t) { return outcomeOf(t->assignGameServerAllocation(kId)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "setPrimaryGameServerAllocation",
            .method = "POST",
            .path = kBase + "/network/42/primary",
            .call = [](Tavrel *t) { return outcomeOf(t->setPrimaryGameServerAllocation(kId, 42)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "deleteGameServerAllocation",
            .method = "DELETE",
            .path = kBase + "/network/42",
            .call = [](Tavrel *t) { return outcomeOf(t->deleteGameServerAllocation(kId, 42)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},

        {.name = "getGameServerSchedules",
            .method = "GET",
            .path = kBase + "/schedules",
            .data = Json{{"schedules", {{{"id", 3}}}}},
            .call = [](Tavrel *t) { return outcomeOf(t->getGameServerSchedules(kId)); },
            .expected = jsonOk(Json::array({{{"id", 3}}}))},
        {.name = "createGameServerSchedule",
            .method = "POST",
            .path = kBase + "/schedules",
            .form = {{"name", "Neustart"}, {"minute", "0"}, {"hour", "*/4"}, {"day_of_month", "*"}, {"month", "*"},
                {"day_of_week", "1-5"}},
            .call =
                [](Tavrel *t) {
                    return outcomeOf(t->createGameServerSchedule(kId, "Neustart", "0", "*/4", "*", "*", "1-5"));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "updateGameServerSchedule inactive",
            .method = "PUT",
            .path = kBase + "/schedules/3",
            .form = {{"name", "Neustart"}, {"minute", "0"}, {"hour", "4"}, {"day_of_month", "*"}, {"month", "*"},
                {"day_of_week", "*"}, {"is_active", "0"}},
            .call =
                [](Tavrel *t) {
                    // false is appended last as is_active=0.
                    return outcomeOf(t->updateGameServerSchedule(kId, 3, "Neustart", "0", "4", "*", "*", "*", false));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "updateGameServerSchedule active",
            .method = "PUT",
            .path = kBase + "/schedules/3",
            .form = {{"name", "N"}, {"minute", "5"}, {"hour", "4"}, {"day_of_month", "1"}, {"month", "2"},
                {"day_of_week", "3"}, {"is_active", "1"}},
            .call =
                [](Tavrel *t) {
                    // true gives is_active=1. Every other field differs from the inactive row, so
                    // a mix-up between arguments would show.
                    return outcomeOf(t->updateGameServerSchedule(kId, 3, "N", "5", "4", "1", "2", "3", true));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "deleteGameServerSchedule",
            .method = "DELETE",
            .path = kBase + "/schedules/3",
            .call = [](Tavrel *t) { return outcomeOf(t->deleteGameServerSchedule(kId, 3)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "createGameServerScheduleTask",
            .method = "POST",
            .path = kBase + "/schedules/3/tasks",
            .form = {{"action", "command"}, {"payload", "say Neustart in 30s"}, {"time_offset", "30"}},
            .call =
                [](Tavrel *t) {
                    // The integer offset 30 travels as the text "30", after action and payload.
                    return outcomeOf(t->createGameServerScheduleTask(kId, 3, "command", "say Neustart in 30s", 30));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "deleteGameServerScheduleTask",
            .method = "DELETE",
            .path = kBase + "/schedules/3/tasks/9",
            .call = [](Tavrel *t) { return outcomeOf(t->deleteGameServerScheduleTask(kId, 3, 9)); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},

        {.name = "getGameServerReinstallOptions",
            .method = "GET",
            .path = kBase + "/reinstall",
            .data = Json{{"variables", Json::array()}},
            .call = [](Tavrel *t) { return outcomeOf(t->getGameServerReinstallOptions(kId)); },
            .expected = jsonOk(Json{{"variables", Json::array()}})},
        {.name = "reinstallGameServer",
            .method = "POST",
            .path = kBase + "/reinstall",
            .form = {{"environment[Z_VERSION]", "1.20.4"}, {"environment[A_MODE]", "a&b c"}},
            .call =
                [](Tavrel *t) {
                    // Each key becomes a field environment[KEY], in the order given. Z_VERSION
                    // before A_MODE shows that they are not sorted, and "a&b c" has to be encoded
                    // so it stays one value.
                    return outcomeOf(t->reinstallGameServer(kId, {{"Z_VERSION", "1.20.4"}, {"A_MODE", "a&b c"}}));
                },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
        {.name = "reinstallGameServer empty",
            .method = "POST",
            .path = kBase + "/reinstall",
            .emptyForm = true,
            .call = [](Tavrel *t) { return outcomeOf(t->reinstallGameServer(kId, {})); },
            .expected = flagOk(),
            .errorField = ErrorField::lastError},
    };
    // A reference to the static, valid for the whole run.
    return all;
}

// The generator is seeded with 7 on every call, so a given size always yields the same bytes and a
// failing row can be repeated exactly. Each byte is the low 8 bits of one 32-bit draw.
QByteArray randomBytes(qsizetype size)
{
    // Qt::Uninitialized skips zero-filling because the loop overwrites every byte. With size 0 the
    // loop never runs and the array stays empty.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.generate() & 0xff);
    // Returned by value, one fresh array per call.
    return bytes;
}

// True only when the file opened and all bytes were written. WriteOnly truncates an existing file,
// so uploadSendsTheFileAsItIs can rewrite the same path for each of its rows. For empty bytes,
// write returns 0, which equals the size, so an empty file counts as written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The QFile closes when it leaves scope, before the caller hands the path to the upload.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// m_dir lives for the whole run and holds the upload source files. QTemporaryDir removes it
// together with its files when the object is destroyed.
class TestGameServerOps : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs once before any other slot. It creates the small file behind gUploadFile.
    void initTestCase()
    {
        // Stop right away when no temporary directory could be made, since every upload test
        // depends on it.
        QVERIFY(m_dir.isValid());
        gUploadFile = m_dir.filePath("small.jar");
        // These exact bytes are compared back in uploadFileNameIsEscaped.
        QVERIFY(writeFile(gUploadFile, "PK\x03\x04 jar"));
    }

    // A message of another kind than text breaks every reply here, reads included.
    void operations_data() { addRows(cases(), MessageRule::everyRow); }
    // Runs once per row that operations_data adds, each row reaching the slot through the "op"
    // column.
    void operations()
    {
        QFETCH(OpCase, op);
        verifyAll(op);
    }

    // data.<key> or data itself; anything else gives none.
    void listShapes_data()
    {
        // op picks a table row by its name, and key is the field of data that may hold the list.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("key");
        // Each row pairs a list-returning operation with the key its list can sit under.
        QTest::newRow("backups") << "getGameServerBackups" << "backups";
        QTest::newRow("files") << "getGameServerFiles" << "files";
        QTest::newRow("allocations") << "getGameServerAllocations" << "allocations";
        QTest::newRow("schedules") << "getGameServerSchedules" << "schedules";
    }
    // Traced with key "backups": {"backups":[{n:1},{n:2}]} and the bare list both give that list,
    // and an empty array gives an empty list rather than a failure. An object without the key, a
    // key holding a string, a bare string and null all fail.
    void listShapes()
    {
        QFETCH(QString, op);
        QFETCH(QString, key);
        // byName stops the whole run with qFatal when no row has this name.
        const OpCase &c = byName(cases(), op);
        const Json list = Json::array({{{"n", 1}}, {{"n", 2}}});
        // The key as std::string, so it can name a member of the Json object.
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
            // A fresh fixture per shape, so no request count or stored reply carries over from the
            // shape before.
            testing::CoreFixture f;
            f.signIn();
            // The row's path gets a success reply whose data is the shape under test.
            f.backend.on(c.method, c.path, FakeReply::success(data));
            const auto out = testing::runTask(c.call(f.tavrel.get()));
            QVERIFY(out);
            QCOMPARE(*out, expected);
        }
    }

    // Both reads expect an object in data. An array, a string or null each has to give a failure,
    // not an empty result.
    void objectShapes()
    {
        for (const char *op : {"getGameServerConsole", "getGameServerReinstallOptions"}) {
            const OpCase &c = byName(cases(), op);
            // A one-element array, a string and null, each served through a fresh fixture.
            for (const Json &data : {Json::array({1}), Json("x"), Json(nullptr)}) {
                testing::CoreFixture f;
                f.signIn();
                f.backend.on(c.method, c.path, FakeReply::success(data));
                const auto out = testing::runTask(c.call(f.tavrel.get()));
                QVERIFY(out);
                QCOMPARE(*out, failed);
            }
        }
    }

    // Each row's data is pasted raw into the success envelope, so it is a JSON fragment exactly as
    // the server would write it.
    void fileContentShapes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("object") << QByteArray(R"({"contents":"a\nb"})") << true << "a\nb";
        // An empty contents string still counts as a result: ok with empty text, not none.
        QTest::newRow("empty contents") << QByteArray(R"({"contents":""})") << true << "";
        // A bare JSON string as data is taken as the file's text itself.
        QTest::newRow("bare text") << QByteArray(R"("nur Text")") << true << "nur Text";
        // These three shapes give no text at all.
        QTest::newRow("object without contents") << QByteArray(R"({"x":1})") << false << "";
        QTest::newRow("contents a number") << QByteArray(R"({"contents":5})") << false << "";
        QTest::newRow("list") << QByteArray(R"(["a"])") << false << "";
        // Past 4 MB the text is turned into UTF-16 in pieces; a character
        // cut by a piece's end (here the emoji at 4 MB) still arrives whole.
        const QString unit = QStringLiteral("😀€éJörg\n"); // 15 bytes
        // 4*1024*1024/15 is 279620 in integer division, plus 4096 gives 283716 units of 15 bytes,
        // 4255740 bytes, and the 'a' makes 4255741, past 4194304. After the 'a', byte 4194304 lies
        // 4194303 bytes into the units, and 4194303 mod 15 is 3. The first 4 bytes of each unit
        // are the emoji, so a cut at 4 MB falls after 3 of its 4 bytes.
        const QString text = QLatin1Char('a') + unit.repeated(4 * 1024 * 1024 / 15 + 4096);
        // Inside the JSON string the newlines are written as \n escapes, while the expected text
        // keeps real newlines. QString(text) makes a copy because replace changes the string in
        // place.
        QTest::newRow("text of 4 MB and more")
            << QByteArray("{\"contents\":\"" + QString(text).replace(QLatin1String("\n"), QLatin1String("\\n")).toUtf8() + "\"}")
            << true << text;
    }
    // The envelope is built by hand with FakeReply::raw so that odd shapes reach the client
    // unchanged.
    void fileContentShapes()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", kBase + "/files/content",
                     FakeReply::raw(R"({"state":"success","data":)" + data + "}", "application/json"));
        // lastError starts out holding kEarlier so the check at the end can tell whether the read
        // touched it.
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(f.tavrel->getGameServerFileContent(kId, "/x"));
        QVERIFY(out);
        // out is an optional around the method's own optional. The outer one says the task
        // finished, the inner one whether text came back.
        QCOMPARE(out->has_value(), ok);
        if (ok)
            QCOMPARE(**out, text);
        // lastError is empty after every row, including those that give no text: a wrong shape
        // clears the earlier message and reports nothing.
        QVERIFY(!f.tavrel->lastError);
    }

    // A DELETE whose fields travel as a form body.
    void deleteCarriesAFormBody()
    {
        // A DELETE with a form body, checked byte for byte.
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("DELETE", kBase + "/files/bulk", FakeReply::success());
        // value_or(false) also fails the check when the task never finishes.
        QVERIFY(testing::runTask(f.tavrel->bulkDeleteGameServerFiles(kId, "/my dir", {"a b", "c&d"})).value_or(false));
        const auto req = f.backend.last("DELETE", kBase + "/files/bulk");
        QCOMPARE(req.method, QStringLiteral("DELETE"));
        QCOMPARE(req.header("Content-Type"), QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        // '/' becomes %2F, the blank '+', the brackets %5B and %5D, and '&' inside a name %26, so
        // "c&d" cannot split into a second field.
        QCOMPARE(req.body, QByteArray("directory=%2Fmy+dir&names%5B0%5D=a+b&names%5B1%5D=c%26d"));
        // The length header has to match the body that was actually sent.
        QCOMPARE(req.header("Content-Length"), QString::number(req.body.size()));
    }

    // The EULA refusal sets lastError. The power refusal that follows leaves it alone, so the EULA
    // message is still what shows.
    void powerFailureKeepsAnEarlierError()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/eula/accept", FakeReply::error("EULA fehlt"));
        f.backend.on("POST", kBase + "/power", FakeReply::error("Server läuft schon"));
        // value_or(true) makes an unfinished task fail the check as well.
        QVERIFY(!testing::runTask(f.tavrel->acceptGameServerEula(kId)).value_or(true));
        QVERIFY(!testing::runTask(f.tavrel->gameServerPower(kId, "start")).value_or(true));
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("EULA fehlt"));
    }

    // The upload as the server receives it, streamed: an empty file (a
    // marker or an empty list) goes out as a whole request too.
    void uploadSendsTheFileAsItIs_data()
    {
        // Sizes around the chunking of a streamed upload.
        QTest::addColumn<int>("size");
        // An empty file still has to produce a complete request.
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        // Exactly 16 KiB.
        QTest::newRow("one read buffer") << 16 * 1024;
        // 3*1048576+123 is 3145851 bytes, 192 full pieces of 16384 and 123 bytes left over, so the
        // last piece is partial.
        QTest::newRow("a few MB") << 3 * 1024 * 1024 + 123;
    }
    void uploadSendsTheFileAsItIs()
    {
        QFETCH(int, size);
        const QByteArray bytes = randomBytes(size);
        // The blank in the name checks that a local path with a blank still opens. The name sent
        // to the server is a different one, welt.zip.
        const QString path = m_dir.filePath("world backup.zip");
        QVERIFY(writeFile(path, bytes));
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/files/upload", FakeReply::success());
        // A 60000 ms limit leaves room for the largest row.
        QVERIFY(testing::runTask(f.tavrel->uploadGameServerFile(kId, "/my dir", path, "welt.zip"), 60000)
                    .value_or(false));
        const auto req = f.backend.last("POST", kBase + "/files/upload");
        QCOMPARE(req.header("Authorization"), QStringLiteral("Bearer test-token"));
        QVERIFY(req.header("Content-Type").startsWith(QLatin1String("multipart/form-data; boundary=")));
        // Two parts in this order: the directory field, then the file.
        QCOMPARE(req.parts.size(), 2);
        QCOMPARE(req.parts[0].name, QStringLiteral("directory"));
        // The directory part has no filename, so it stays a plain field.
        QCOMPARE(req.parts[0].filename, QString());
        QCOMPARE(req.parts[0].content, QByteArray("/my dir"));
        QCOMPARE(req.parts[1].name, QStringLiteral("file"));
        QCOMPARE(req.parts[1].filename, QStringLiteral("welt.zip"));
        QCOMPARE(req.parts[1].contentType, QStringLiteral("application/octet-stream"));
        // A length mismatch shows up here as two sizes before the full byte comparison runs.
        QCOMPARE(req.parts[1].content.size(), bytes.size());
        QVERIFY(req.parts[1].content == bytes);
    }

    void uploadOfARemovedFileSendsNothing()
    {
        // The file is created and then removed, so the path names nothing at upload time.
        const QString path = m_dir.filePath("gone.txt");
        QVERIFY(writeFile(path, "x"));
        QVERIFY(QFile::remove(path));
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", kBase + "/files/upload", FakeReply::success());
        f.tavrel->lastError = kEarlier;
        // The upload fails without throwing and reports false.
        QVERIFY(!testing::runTask(f.tavrel->uploadGameServerFile(kId, "/", path, "gone.txt")).value_or(true));
        // The session check still goes out first. The failure comes after it, before any upload
        // request.
        QCOMPARE(f.backend.count(), 1); // the session check only
        QCOMPARE(f.backend.last().path, QStringLiteral("auth/check"));
        // The earlier message is cleared and nothing new is set.
        QVERIFY(!f.tavrel->lastError);
    }

    // The file name can't end its quoted parameter or start another header.
    void uploadFileNameIsEscaped_data()
    {
        // The name passed to the upload.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("received"); // as it stands between the quotes
        // Plain names and non-ASCII letters with blanks pass through unchanged.
        QTest::newRow("plain") << "plugin.jar" << "plugin.jar";
        QTest::newRow("umlauts and blanks") << "Grüße an alle.txt" << "Grüße an alle.txt";
        // A quote gets a backslash before it, so it cannot close the quoted parameter.
        QTest::newRow("quote") << "a\"b.txt" << "a\\\"b.txt";
        QTest::newRow("backslash") << "C:\\temp\\x.txt" << "C:\\\\temp\\\\x.txt";
        // A trailing backslash is doubled, so it cannot escape the closing quote.
        QTest::newRow("trailing backslash") << "x\\" << "x\\\\";
        // With both quotes escaped, '; name="other' stays inside the filename instead of adding a
        // parameter.
        QTest::newRow("new parameter") << "x\"; name=\"other" << "x\\\"; name=\\\"other";
        // CR and LF become %0D and %0A, so no new header line can start.
        QTest::newRow("header injection") << "evil.txt\r\nContent-Type: text/html"
                                          << "evil.txt%0D%0AContent-Type: text/html";
        // A bare LF is encoded on its own as well.
        QTest::newRow("bare LF") << "a\nb" << "a%0Ab";
        // A bare CR too.
        QTest::newRow("bare CR") << "a\rb" << "a%0Db";
    }
    // Uses the fixed gUploadFile, so only the file name varies between rows.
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
        // received is compared as it stands between the quotes, escapes included.
        QCOMPARE(req.parts[1].filename, received);
        QCOMPARE(req.parts[1].contentType, QStringLiteral("application/octet-stream"));
        // The content itself is sent unchanged whatever the name.
        QCOMPARE(req.parts[1].content, QByteArray("PK\x03\x04 jar"));
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestGameServerOps)
#include "test_gameserver_ops.moc"
