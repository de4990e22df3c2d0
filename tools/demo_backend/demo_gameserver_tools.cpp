// The demo game servers' tools: a small file tree, backups, network
// allocations and schedules with tasks, all changed by the client's writes.

#include "demo_common.h"

#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;
using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;

namespace {

// One entry of the tree: a file or directory. size() adds extraSize to the bytes actually held, so
// a file can report megabytes while storing only a few bytes.
struct Node {
    bool directory = false;
    QByteArray content;
    qint64 extraSize = 0; // stands for data not kept in the demo
    // When set, the content is not stored: the content route builds a text of size() bytes with
    // longLog on every read.
    bool log = false;     // a long log, written out when it is read
    qint64 size() const { return content.size() + extraSize; }
};

// A server log of that many bytes, the same each time.
std::string longLog(qint64 bytes)
{
    // Formatted lines are appended until the text reaches the requested length. The text is then
    // cut to exactly that many bytes and its last byte forced to a newline, so a cut line still
    // ends the text. The lines depend only on their index, so equal sizes always give equal text.
    std::string out;
    out.reserve(size_t(bytes) + 160);
    for (int i = 0; qint64(out.size()) < bytes; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "[%02d:%02d:%02d] [Server thread/INFO]: Chunk %d gespeichert (%d Einträge)\n",
                      i / 3600 % 24, i / 60 % 60, i % 60, i, i * 37 % 500);
        out += line;
    }
    out.resize(size_t(bytes));
    out.back() = '\n';
    return out;
}

struct Server {
    // Keys are normalised absolute paths; the root "/" is never stored. Because std::map sorts its
    // keys, the entries of one directory sit in name order, which listFiles relies on.
    std::map<QString, Node> files; // full path -> node
    json backups = json::array();
    json allocations = json::array();
    json schedules = json::array();
    // Counters for the ids handed out by later writes. They start above the seeded ids so new
    // entries do not collide with them.
    int nextAllocation = 10;
    int nextSchedule = 10;
    int nextTask = 100;
    int nextBackup = 10;
    int nextPort = 25567;
};

// All demo servers by id. The function-local static outlives any single backend; route reaches it
// only while holding demo::stateMutex.
std::map<QString, Server> &servers()
{
    static std::map<QString, Server> all;
    return all;
}

std::string s(const QString &text)
{
    return text.toStdString();
}

// "/world/level.dat" gives "/world", while "/world" (slash at index 0) and a path with no slash at
// all both give "/".
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Avoids a double slash at the root: ("/", "x") gives "/x" and ("/world", "x") gives "/world/x".
QString join(const QString &directory, const QString &name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

// Adds a leading slash and strips trailing ones, so "" becomes "/" and "plugins/" becomes
// "/plugins". Inner "//" and ".." segments are left as they are.
QString normalised(QString path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Rejects slashes, "." and "..", so joining a checked name to a directory yields a direct child of
// that directory.
bool validName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// Collects the values of every form field whose key starts with "names[", the array form used by
// bulk delete and compress.
QStringList namesOf(const RecordedRequest &request)
{
    QStringList names;
    for (const auto &[key, value] : request.form)
        if (key.startsWith(QLatin1String("names[")))
            names << value;
    return names;
}

FakeReply ok()
{
    return FakeReply::success(json::object());
}

FakeReply refused(const QString &message, int status = 422)
{
    return FakeReply::error(message, status);
}

// The root is not a map entry, so it is answered here; any other path must exist and be marked as
// a directory.
bool isDirectory(const Server &server, const QString &path)
{
    if (path == QLatin1String("/"))
        return true;
    const auto it = server.files.find(path);
    return it != server.files.end() && it->second.directory;
}

// The trailing slash in the prefix keeps deletion of "/world" from also taking a sibling such as
// "/world2".
void removeTree(Server &server, const QString &path)
{
    const QString prefix = path + QLatin1Char('/');
    for (auto it = server.files.begin(); it != server.files.end();) {
        if (it->first == path || it->first.startsWith(prefix))
            it = server.files.erase(it);
        else
            ++it;
    }
}

json taskJson(int id, const char *action, const char *payload, int offset)
{
    return {{"id", id}, {"action", action}, {"payload", payload}, {"time_offset", offset}};
}

// Fills a fresh server with a fixed tree, two backups, two allocations and two schedules.
// allocationBase keeps allocation ids apart between servers.
void seed(Server &server, int allocationBase)
{
    // Helpers for plain entries: extraSize stays 0 and log stays false.
    auto text = [&](const char *path, const QByteArray &content) { server.files[QLatin1String(path)] = {false, content}; };
    auto dir = [&](const char *path) { server.files[QLatin1String(path)] = {true, {}}; };
    text("/server.properties", "# Minecraft server properties\nmotd=Willkommen auf Mias Server\nmax-players=20\n"
                               "difficulty=normal\npvp=true\nview-distance=10\n");
    text("/start.bat", "@echo off\r\nREM Startet den Server unter Windows\r\njava -Xmx2G -jar server.jar nogui\r\n"
                       "pause\r\n");
    text("/eula.txt", "#By changing the setting below to TRUE you are indicating your agreement to the EULA.\n"
                      "eula=true\n");
    text("/ops.json", "[\n  {\n    \"name\": \"mia\",\n    \"level\": 4\n  }\n]\n");
    dir("/plugins");
    text("/plugins/config.yml", "# Plugin settings\nlanguage: de\nspawn-protection: 16\n");
    // These entries keep only a few bytes of content; the third initialiser is the extraSize that
    // makes up the reported size.
    server.files[QStringLiteral("/plugins/EssentialsX.jar")] = {false, QByteArray("PK\x03\x04\x14\x00\x08\x00", 8),
                                                                 1834000};
    dir("/world");
    server.files[QStringLiteral("/world/level.dat")] = {false, QByteArray("\x1f\x8b\x08\x00\x00\x00", 6), 2400};
    dir("/world/region");
    server.files[QStringLiteral("/world/region/r.0.0.mca")] = {false, QByteArray(8, '\0'), 5569000};
    dir("/logs");
    // A log of 50 MB, to see a large file open.
    server.files[QStringLiteral("/logs/debug.log")] = {false, {}, 50 * 1024 * 1024, true};
    text("/logs/latest.log", "[12:00:01] [Server thread/INFO]: Starting minecraft server\n"
                             "[12:00:04] [Server thread/INFO]: Done (3.2s)! For help, type \"help\"\n");
    server.files[QStringLiteral("/welt-backup.zip")] = {false, QByteArray("PK\x03\x04\x0a\x00\x00\x00", 8), 1262000};
    if (demo::largeAccount()) {
        // A folder of 5,000 entries.
        dir("/viele-dateien");
        // The first 500 entries are directories of size 0. The rest are files sized 1000 + i*37,
        // with a ".zip" suffix when i is a multiple of 9. For example, i = 504 gives
        // "chunk-0504.zip" with 19648 bytes.
        for (int i = 0; i < 5000; ++i) {
            const QString name = QStringLiteral("/viele-dateien/%1-%2%3")
                                     .arg(i < 500 ? QStringLiteral("ordner") : QStringLiteral("chunk"))
                                     .arg(i, 4, 10, QLatin1Char('0'))
                                     .arg(i < 500 ? QString() : (i % 9 == 0 ? QStringLiteral(".zip") : QStringLiteral(".dat")));
            server.files[name] = {i < 500, {}, i < 500 ? 0 : 1000 + i * 37};
        }
    }

    server.backups = json::array({
        {{"uuid", "b7d1c3a0-1f2e-4c5d-9a8b-1234567890ab"}, {"name", "Vor dem Update"},
         {"created_at", "2026-12-01T10:15:00Z"}, {"bytes", 734003200}},
        {{"uuid", "c9e2d4b1-2a3f-4d6e-8b9c-234567890abc"}, {"name", nullptr},
         {"created_at", "2026-12-10T03:00:00Z"}, {"bytes", 1288490189}},
    });
    server.allocations = json::array({
        {{"object", "allocation"},
         {"attributes", {{"id", allocationBase}, {"ip", "203.0.113.20"}, {"ip_alias", nullptr}, {"port", 25565},
                         {"notes", "Spielerport"}, {"is_default", true}}}},
        {{"object", "allocation"},
         {"attributes", {{"id", allocationBase + 1}, {"ip", "203.0.113.20"}, {"ip_alias", "mc.berger-webdesign.de"},
                         {"port", 25566}, {"notes", "Dynmap"}, {"is_default", false}}}},
    });
    // Server "2001" is seeded with ids 1 and 2 and continues at 3; every other id gets 50 and 51
    // and continues at 52.
    server.nextAllocation = allocationBase + 2;
    server.schedules = json::array({
        {{"id", 1}, {"name", "Täglicher Neustart"}, {"minute", "0"}, {"hour", "4"}, {"day_of_month", "*"},
         {"month", "*"}, {"day_of_week", "*"}, {"is_active", true},
         {"tasks", json::array({taskJson(1, "command", "say Neustart in 5 Minuten", 0),
                                taskJson(2, "power", "restart", 300)})}},
        {{"id", 2}, {"name", "Wochenend-Backup"}, {"minute", "30"}, {"hour", "3"}, {"day_of_month", "*"},
         {"month", "*"}, {"day_of_week", "6"}, {"is_active", false},
         {"tasks", json::array({taskJson(3, "backup", "", 0)})}},
    });
}

// Creates and seeds a server the first time its id is seen; later calls return the same state, so
// writes persist between requests.
Server &server(const QString &id)
{
    auto &all = servers();
    auto it = all.find(id);
    if (it == all.end()) {
        it = all.emplace(id, Server()).first;
        seed(it->second, id == QLatin1String("2001") ? 1 : 50);
    }
    return it->second;
}

// "products/gameserver/ID/rest..." -> ID and the segments of rest.
QStringList segments(const RecordedRequest &request, QString *id)
{
    // "products/gameserver/2001/files/content" splits into index 2 = "2001" and rest = ["files",
    // "content"].
    QStringList parts = request.path.split(QLatin1Char('/'));
    *id = parts.value(2);
    return parts.mid(3);
}

// ---- files ----

FakeReply listFiles(Server &srv, const RecordedRequest &r)
{
    // A missing directory query value normalises to "/", so the root is listed.
    const QString directory = normalised(r.queryValue(QStringLiteral("directory")));
    if (!isDirectory(srv, directory))
        return refused(QStringLiteral("Ordner nicht gefunden."), 404);
    // Two passes over the sorted map: directories first, then files. Only direct children of the
    // directory are taken, and directories report a size of 4096.
    json files = json::array();
    // Directories first, then files, each by name: as the panel lists them.
    for (const bool dirs : {true, false})
        for (const auto &[path, node] : srv.files)
            if (node.directory == dirs && path != QLatin1String("/") && parentOf(path) == directory)
                files.push_back({{"name", s(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1))},
                                 {"is_directory", node.directory},
                                 {"is_file", !node.directory},
                                 {"size", node.directory ? 4096 : node.size()}});
    return FakeReply::success({{"files", files}});
}

FakeReply fileRoute(Server &srv, const QString &method, const QStringList &rest, const RecordedRequest &r)
{
    // rest[0] is the area "files"; rest[1] picks the action, and an empty value means the plain
    // route.
    const QString what = rest.value(1);
    if (method == QLatin1String("GET") && what.isEmpty())
        return listFiles(srv, r);
    if (method == QLatin1String("GET") && what == QLatin1String("content")) {
        const QString path = normalised(r.queryValue(QStringLiteral("path")));
        const auto it = srv.files.find(path);
        if (it == srv.files.end() || it->second.directory)
            return refused(QStringLiteral("Datei nicht gefunden."), 404);
        if (it->second.log) {
            // A log entry's text is generated to its full reported size, which for the seeded
            // debug log is 50 MiB.
            FakeReply reply = FakeReply::success({{"contents", longLog(it->second.size())}});
            reply.contentType = "application/json; charset=utf-8"; // sent as it is, not compressed
            return reply;
        }
        return FakeReply::success({{"contents", s(QString::fromUtf8(it->second.content))}});
    }
    if (method == QLatin1String("PUT") && what.isEmpty()) {
        // Writes only when the parent is an existing directory and the path is not itself a
        // directory. An existing file is replaced, which also drops its extraSize.
        const QString path = normalised(r.formValue(QStringLiteral("path")));
        if (!isDirectory(srv, parentOf(path)) || isDirectory(srv, path))
            return refused(QStringLiteral("Datei konnte nicht geschrieben werden."));
        srv.files[path] = {false, r.formValue(QStringLiteral("contents")).toUtf8()};
        return ok();
    }
    if (method == QLatin1String("DELETE") && what.isEmpty()) {
        const QString path = normalised(r.formValue(QStringLiteral("path")));
        // The root can never be deleted. Any other existing entry is removed together with
        // everything below it.
        if (path == QLatin1String("/") || !srv.files.count(path))
            return refused(QStringLiteral("Eintrag nicht gefunden."), 404);
        removeTree(srv, path);
        return ok();
    }
    // The remaining actions read the target directory from the form; a missing value gives "/".
    const QString directory = normalised(r.formValue(QStringLiteral("directory")));
    if (method == QLatin1String("DELETE") && what == QLatin1String("bulk")) {
        // Invalid names are skipped and missing entries are simply not found, so a bulk delete
        // always answers success.
        for (const QString &name : namesOf(r))
            if (validName(name))
                removeTree(srv, join(directory, name));
        return ok();
    }
    if (method != QLatin1String("POST"))
        return refused(QStringLiteral("Unbekannte Aktion."), 404);
    if (what == QLatin1String("directory")) {
        const QString name = r.formValue(QStringLiteral("name"));
        if (!validName(name) || !isDirectory(srv, directory))
            return refused(QStringLiteral("Ungültiger Ordnername."));
        const QString path = join(directory, name);
        // An existing file or directory of the same name blocks creation.
        if (srv.files.count(path))
            return refused(QStringLiteral("Ein Eintrag mit diesem Namen existiert bereits."));
        srv.files[path] = {true, {}};
        return ok();
    }
    if (what == QLatin1String("rename")) {
        const QString from = normalised(r.formValue(QStringLiteral("path")));
        const QString name = r.formValue(QStringLiteral("name"));
        if (!validName(name))
            return refused(QStringLiteral("Ungültiger Name."));
        if (!srv.files.count(from))
            return refused(QStringLiteral("Eintrag nicht gefunden."), 404);
        // A rename keeps the entry in its parent directory; only the last segment changes.
        const QString to = join(parentOf(from), name);
        if (srv.files.count(to))
            return refused(QStringLiteral("Ein Eintrag mit diesem Namen existiert bereits."));
        // Matching entries are moved into a separate map first, because new keys inserted during
        // the loop could be visited again. Each key keeps its tail after the old prefix: renaming
        // "/world" to "welt" turns "/world/region/r.0.0.mca" into "/welt/region/r.0.0.mca".
        std::map<QString, Node> moved;
        const QString prefix = from + QLatin1Char('/');
        for (auto it = srv.files.begin(); it != srv.files.end();) {
            if (it->first == from || it->first.startsWith(prefix)) {
                moved[to + it->first.mid(from.size())] = it->second;
                it = srv.files.erase(it);
            } else {
                ++it;
            }
        }
        srv.files.merge(moved);
        return ok();
    }
    if (what == QLatin1String("decompress")) {
        const QString name = r.formValue(QStringLiteral("name"));
        const auto it = srv.files.find(join(directory, name));
        if (it == srv.files.end() || it->second.directory)
            return refused(QStringLiteral("Archiv nicht gefunden."), 404);
        // Only the first matching suffix is removed, compared case-insensitively.
        // "welt-backup.zip" extracts to "welt-backup", and a name that is only ".zip" falls back
        // to "entpackt".
        QString stem = name;
        for (const char *suffix : {".tar.gz", ".tgz", ".zip", ".tar", ".rar"})
            if (stem.toLower().endsWith(QLatin1String(suffix))) {
                stem.chop(qsizetype(qstrlen(suffix)));
                break;
            }
        const QString target = join(directory, stem.isEmpty() ? QStringLiteral("entpackt") : stem);
        // Whatever the archive holds, extraction creates or overwrites the same fixed directory
        // and two files; other entries already in the target stay.
        srv.files[target] = {true, {}};
        srv.files[target + QStringLiteral("/level.dat")] = {false, QByteArray("\x1f\x8b\x08\x00", 4), 2300};
        srv.files[target + QStringLiteral("/server.properties")] = {false, "motd=Alte Welt\nmax-players=10\n"};
        return ok();
    }
    if (what == QLatin1String("compress")) {
        // Sums the sizes of each named entry and its descendants. For "world" that is 2406 +
        // 5569008 = 5571414, since directories count 0.
        qint64 total = 0;
        for (const QString &name : namesOf(r)) {
            const QString path = join(directory, name);
            for (const auto &[p, node] : srv.files)
                if (p == path || p.startsWith(path + QLatin1Char('/')))
                    total += node.size();
        }
        QString archive;
        // Takes the first unused name, archiv-1.zip, archiv-2.zip and so on, so earlier archives
        // are never overwritten.
        for (int n = 1;; ++n) {
            archive = join(directory, QStringLiteral("archiv-%1.zip").arg(n));
            if (!srv.files.count(archive))
                break;
        }
        // The archive reports half the summed size plus its four stored bytes.
        srv.files[archive] = {false, QByteArray("PK\x05\x06", 4), total / 2};
        return ok();
    }
    if (what == QLatin1String("upload")) {
        QString target = directory;
        // A multipart "directory" part without a filename takes precedence over the form's
        // directory value.
        for (const auto &part : r.parts)
            if (part.name == QLatin1String("directory") && part.filename.isEmpty())
                target = normalised(QString::fromUtf8(part.content));
        // Only the first "file" part is stored; the route returns right after it.
        for (const auto &part : r.parts) {
            if (part.name != QLatin1String("file"))
                continue;
            if (!validName(part.filename) || !isDirectory(srv, target))
                return refused(QStringLiteral("Datei konnte nicht hochgeladen werden."));
            srv.files[join(target, part.filename)] = {false, part.content};
            return ok();
        }
        return refused(QStringLiteral("Keine Datei erhalten."));
    }
    return refused(QStringLiteral("Unbekannte Aktion."), 404);
}

// ---- backups, network, schedules ----

FakeReply backupRoute(Server &srv, const QString &method, const QStringList &rest)
{
    const QString id = rest.value(1);
    if (method == QLatin1String("GET") && id.isEmpty())
        return FakeReply::success({{"backups", srv.backups}});
    // New backups get ids from nextBackup ("demo-backup-10", then 11, and so on), the current UTC
    // time and a fixed size.
    if (method == QLatin1String("POST") && id.isEmpty()) {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        srv.backups.push_back({{"uuid", s(QStringLiteral("demo-backup-%1").arg(srv.nextBackup++))},
                               {"name", nullptr},
                               {"created_at", s(now)},
                               {"bytes", 812646400}});
        return ok();
    }
    for (auto it = srv.backups.begin(); it != srv.backups.end(); ++it) {
        if ((*it)["uuid"].get<std::string>() != s(id))
            continue;
        // A restore of an existing backup changes nothing and only reports success.
        if (method == QLatin1String("POST") && rest.value(2) == QLatin1String("restore"))
            return ok();
        // Deletion needs exactly ["backups", id]. Any other method on an existing backup falls
        // through to the 404 below.
        if (method == QLatin1String("DELETE") && rest.size() == 2) {
            srv.backups.erase(it);
            return ok();
        }
    }
    return refused(QStringLiteral("Backup nicht gefunden."), 404);
}

FakeReply networkRoute(Server &srv, const QString &method, const QStringList &rest)
{
    if (rest.size() == 1) {
        if (method == QLatin1String("GET"))
            return FakeReply::success({{"allocations", srv.allocations}});
        if (method == QLatin1String("POST")) {
            // At most five allocations per server. Each new one takes the next port from 25567
            // upwards, and ports are not reused after a deletion.
            if (srv.allocations.size() >= 5)
                return refused(QStringLiteral("Es sind bereits alle freien Adressen vergeben."));
            srv.allocations.push_back(
                {{"object", "allocation"},
                 {"attributes", {{"id", srv.nextAllocation++}, {"ip", "203.0.113.20"}, {"ip_alias", nullptr},
                                 {"port", srv.nextPort++}, {"notes", nullptr}, {"is_default", false}}}});
            return ok();
        }
    }
    // A non-numeric id becomes 0, which no seeded or generated allocation uses, so it ends in the
    // 404.
    const int id = rest.value(1).toInt();
    for (auto it = srv.allocations.begin(); it != srv.allocations.end(); ++it) {
        json &a = (*it)["attributes"];
        if (a["id"].get<int>() != id)
            continue;
        if (method == QLatin1String("POST") && rest.value(2) == QLatin1String("primary")) {
            // Every allocation is cleared first, so exactly one stays marked as default.
            for (auto &other : srv.allocations)
                other["attributes"]["is_default"] = false;
            a["is_default"] = true;
            return ok();
        }
        if (method == QLatin1String("DELETE") && rest.size() == 2) {
            // The default allocation cannot be removed; another must be made primary first.
            if (a["is_default"].get<bool>())
                return refused(QStringLiteral("Die primäre Adresse kann nicht entfernt werden."));
            srv.allocations.erase(it);
            return ok();
        }
    }
    return refused(QStringLiteral("Adresse nicht gefunden."), 404);
}

void applyScheduleForm(json &schedule, const RecordedRequest &r)
{
    // All six timing and name fields are overwritten from the form on each call. is_active changes
    // only when that field is sent, and only "1" counts as true.
    for (const char *key : {"name", "minute", "hour", "day_of_month", "month", "day_of_week"})
        schedule[key] = s(r.formValue(QLatin1String(key)));
    if (r.hasFormField(QStringLiteral("is_active")))
        schedule["is_active"] = r.formValue(QStringLiteral("is_active")) == QLatin1String("1");
}

FakeReply scheduleRoute(Server &srv, const QString &method, const QStringList &rest, const RecordedRequest &r)
{
    if (rest.size() == 1) {
        if (method == QLatin1String("GET"))
            return FakeReply::success({{"schedules", srv.schedules}});
        if (method == QLatin1String("POST")) {
            json schedule = {{"id", srv.nextSchedule++}};
            applyScheduleForm(schedule, r);
            // New schedules always start active with no tasks, whatever the form says; a later PUT
            // keeps the existing task list.
            schedule["is_active"] = true;
            schedule["tasks"] = json::array();
            srv.schedules.push_back(schedule);
            return ok();
        }
    }
    const int id = rest.value(1).toInt();
    for (auto it = srv.schedules.begin(); it != srv.schedules.end(); ++it) {
        json &schedule = *it;
        if (schedule["id"].get<int>() != id)
            continue;
        if (rest.size() == 2 && method == QLatin1String("PUT")) {
            applyScheduleForm(schedule, r);
            return ok();
        }
        if (rest.size() == 2 && method == QLatin1String("DELETE")) {
            srv.schedules.erase(it);
            return ok();
        }
        // Any other sub-route on a found schedule leaves the loop and is answered with the
        // schedule 404.
        if (rest.value(2) != QLatin1String("tasks"))
            break;
        json &tasks = schedule["tasks"];
        if (rest.size() == 3 && method == QLatin1String("POST")) {
            const QString action = r.formValue(QStringLiteral("action"));
            if (action != QLatin1String("command") && action != QLatin1String("power")
                && action != QLatin1String("backup"))
                return refused(QStringLiteral("Unbekannte Aktion."));
            bool numeric = false;
            const int offset = r.formValue(QStringLiteral("time_offset")).toInt(&numeric);
            // Text that is not a number, or a delay outside 0 to 900 seconds, is refused before
            // any task is added.
            if (!numeric || offset < 0 || offset > 900)
                return refused(QStringLiteral("Die Verzögerung muss zwischen 0 und 900 Sekunden liegen."));
            tasks.push_back({{"id", srv.nextTask++}, {"action", s(action)},
                             {"payload", s(r.formValue(QStringLiteral("payload")))}, {"time_offset", offset}});
            return ok();
        }
        if (rest.size() == 4 && method == QLatin1String("DELETE")) {
            const int taskId = rest.value(3).toInt();
            for (auto t = tasks.begin(); t != tasks.end(); ++t)
                if ((*t)["id"].get<int>() == taskId) {
                    tasks.erase(t);
                    return ok();
                }
            return refused(QStringLiteral("Aufgabe nicht gefunden."), 404);
        }
        break;
    }
    return refused(QStringLiteral("Zeitplan nicht gefunden."), 404);
}

FakeReply route(const QString &method, const RecordedRequest &r)
{
    QString id;
    const QStringList rest = segments(r, &id);
    // The lock covers creating the server and the whole handler, so concurrent requests never see
    // a half-applied change.
    std::lock_guard<std::mutex> lock(demo::stateMutex());
    Server &srv = server(id);
    const QString area = rest.value(0);
    if (area == QLatin1String("files"))
        return fileRoute(srv, method, rest, r);
    if (area == QLatin1String("backups"))
        return backupRoute(srv, method, rest);
    if (area == QLatin1String("network"))
        return networkRoute(srv, method, rest);
    if (area == QLatin1String("schedules"))
        return scheduleRoute(srv, method, rest, r);
    return refused(QStringLiteral("not found"), 404);
}

void installGameServerTools(FakeBackend &backend)
{
    // Only servers "2001" and "2002" get routes. For each, both the bare area path and everything
    // below it are registered for all four methods. The captured method is passed on because one
    // route function serves all of them.
    for (const char *server : {"2001", "2002"}) {
        const QString base = QStringLiteral("products/gameserver/%1/").arg(QLatin1String(server));
        for (const char *area : {"files", "backups", "network", "schedules"}) {
            for (const char *method : {"GET", "POST", "PUT", "DELETE"}) {
                const QString m = QLatin1String(method);
                auto handler = [m](const RecordedRequest &r) { return route(m, r); };
                demo::guardedHandle(backend, m, base + QLatin1String(area), handler);
                demo::guardedPrefix(backend, m, base + QLatin1String(area) + QLatin1Char('/'), handler);
            }
        }
    }
}

} // namespace

// Registers the install function under the name "gameserver_tools" while static objects are
// constructed.
static const demo::Area gameServerTools("gameserver_tools", &installGameServerTools);
