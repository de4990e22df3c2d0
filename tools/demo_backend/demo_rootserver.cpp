// The demo account's root servers: live status that moves a little on every
// poll, backups, SSH keys, firewall rules with presets, and schedules.

#include "demo_account.h"
#include "demo_common.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;
using json = nlohmann::ordered_json;

namespace {

// Simulated state per server, kept in servers() and changed in place by route. cpu and memory are
// percentages, uptime is in seconds, and netIn and netOut are megabytes as status reports them.
struct Server {
    double cpu = 18;
    double memory = 46;
    // 3 days, 5 hours and 12 minutes, which is 277920 seconds.
    qint64 uptime = 3 * 86400 + 5 * 3600 + 12 * 60;
    double netIn = 5120.4;
    double netOut = 1830.7;
    // Counts status polls; every ninth one adds a CPU spike.
    int poll = 0;
    json backups = json::array();
    std::string sshKeys;
    json rules = json::array();
    json schedules = json::array();
    // Next schedule id. makeServer uses 1 to 3, so the first schedule posted gets 4.
    int nextSchedule = 1;
};

// pos is left at 0 here; renumber sets the real value once the rule is in the list.
json rule(const char *action, const char *type, const char *proto, const char *dport, const char *source,
          const char *comment, int enable)
{
    return {{"pos", 0},         {"action", action}, {"type", type},      {"proto", proto},
            {"dport", dport},   {"source", source}, {"comment", comment}, {"enable", enable}};
}

// Sets each rule's pos to its array index, which the firewall/{pos} routes use to address rules.
// It has to run after every insert, replace or delete.
void renumber(json &rules)
{
    int pos = 0;
    for (json &r : rules)
        r["pos"] = pos++;
}

// seed only raises the starting CPU. route passes the server count times 7, so servers start at
// 18, 25, 32 and so on. Backups are 1, 8 and 15 days old, newest first, and the fourth firewall
// rule starts disabled.
Server makeServer(int seed)
{
    Server s;
    s.cpu += seed;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    s.backups.push_back({{"volid", "backup/vzdump-qemu-1001-a.vma.zst"}, {"ctime", now - 86400},
                         {"size", 3435973837LL}, {"format", "vma.zst"}});
    s.backups.push_back({{"volid", "backup/vzdump-qemu-1001-b.vma.zst"}, {"ctime", now - 8 * 86400},
                         {"size", 3328599654LL}, {"format", "vma.zst"}});
    s.backups.push_back({{"volid", "backup/vzdump-qemu-1001-c.vma.zst"}, {"ctime", now - 15 * 86400},
                         {"size", 912680550LL}, {"format", "vma.zst"}});
    s.rules.push_back(rule("ACCEPT", "in", "tcp", "22", "", "SSH", 1));
    s.rules.push_back(rule("ACCEPT", "in", "tcp", "80,443", "", "Webserver", 1));
    s.rules.push_back(rule("DROP", "in", "tcp", "3306", "", "MySQL nur intern", 1));
    s.rules.push_back(rule("ACCEPT", "in", "icmp", "", "203.0.113.0/24", "Ping aus dem Büro", 0));
    renumber(s.rules);
    // Only this schedule carries last_run_at, set two days back; schedules posted later have none.
    s.schedules.push_back({{"id", s.nextSchedule++}, {"action", "backup"}, {"type", "recurring"},
                           {"is_active", true}, {"description", "Jeden Mo, Mi, Fr um 03:00"},
                           {"last_run_at", QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate).toStdString()}});
    s.schedules.push_back({{"id", s.nextSchedule++}, {"action", "restart"}, {"type", "recurring"},
                           {"is_active", false}, {"description", "Jeden So um 04:30"}});
    s.schedules.push_back({{"id", s.nextSchedule++}, {"action", "shutdown"}, {"type", "one_time"},
                           {"is_active", true}, {"description", "Einmalig am 2027-01-02 22:00"}});
    return s;
}

// Keyed by product id and filled on demand by route, which touches it only under demo::stateMutex.
std::map<std::string, Server> &servers()
{
    static std::map<std::string, Server> all;
    return all;
}

std::mt19937 &rng()
{
    // Fixed seed, so drift and generated passwords follow the same sequence on every run with the
    // same standard library.
    static std::mt19937 generator(4711);
    return generator;
}

// Adds a uniform random step in [-step, step] and clamps to [low, high]. For example, value 95
// with high 97 and a draw of +5 yields 97.
double drift(double value, double step, double low, double high)
{
    std::uniform_real_distribution<double> d(-step, step);
    return std::clamp(value + d(rng()), low, high);
}

json status(Server &s)
{
    // Each poll moves the figures a little, with an occasional spike.
    ++s.poll;
    // CPU moves by up to 7 points and stays within 2 to 97.
    s.cpu = drift(s.cpu, 7, 2, 97);
    // Every ninth poll adds 45, capped at 96, so 30 becomes 75 and 60 becomes 96.
    if (s.poll % 9 == 0)
        s.cpu = std::min(96.0, s.cpu + 45);
    s.memory = drift(s.memory, 2.5, 20, 93);
    // Uptime advances 5 seconds per poll, however much real time passes between polls.
    s.uptime += 5;
    // drift(0, 2, -2, 2) lies in [-2, 2], so inbound grows by 1.6 to 3.6 MB per poll and outbound
    // by 0.7 to 1.7 MB. Both totals only ever increase.
    s.netIn += 1.6 + std::abs(drift(0, 2, -2, 2));
    s.netOut += 0.7 + std::abs(drift(0, 1, -1, 1));
    const int maxMb = 4096;
    // Figures are rounded to one decimal, so 47.26 becomes 47.3. used_mb truncates: memory 46
    // gives int(4096*46/100) = 1884. Disk and traffic are fixed, and status stays "running" even
    // after a stop.
    return {{"status", "running"},
            {"cpu", {{"usage_percent", std::round(s.cpu * 10) / 10}, {"cores", 2}}},
            {"memory",
             {{"usage_percent", std::round(s.memory * 10) / 10},
              {"used_mb", int(maxMb * s.memory / 100)},
              {"max_mb", maxMb}}},
            {"disk", {{"usage_percent", 37.4}, {"used_mb", 30638}, {"max_mb", 81920}}},
            {"uptime", s.uptime},
            {"network", {{"netin_mb", std::round(s.netIn * 10) / 10}, {"netout_mb", std::round(s.netOut * 10) / 10}}},
            {"traffic", {{"used_gb", 123.45}, {"max_gb", 2000}}}};
}

// One-time schedules read "Einmalig am " plus scheduled_at as sent. Recurring ones list
// days_of_week[...] values 1 to 7 in form order, mapped Mo to So, skipping others. For example,
// days 1 and 5 at 03:00 give "Jeden Mo, Fr um 03:00".
QString description(const RecordedRequest &r)
{
    if (r.formValue(QStringLiteral("type")) == QLatin1String("one_time"))
        return QStringLiteral("Einmalig am ") + r.formValue(QStringLiteral("scheduled_at"));
    // Index 0 is a placeholder so a day number indexes the table directly.
    static const char *names[] = {"", "Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    QStringList days;
    for (const auto &f : r.form)
        if (f.first.startsWith(QLatin1String("days_of_week["))) {
            const int d = f.second.toInt();
            if (d >= 1 && d <= 7)
                days << QLatin1String(names[d]);
        }
    return QStringLiteral("Jeden ") + days.join(QStringLiteral(", ")) + QStringLiteral(" um ")
        + r.formValue(QStringLiteral("time_of_day"));
}

FakeReply notFound()
{
    return FakeReply::error(QStringLiteral("Nicht gefunden."), 404);
}

json ruleFrom(const RecordedRequest &r)
{
    // Fields are copied as text. enable is 1 only for the exact value "1"; anything else,
    // including "true", stores 0.
    auto v = [&r](const char *name) { return r.formValue(QLatin1String(name)).toStdString(); };
    return {{"pos", 0},          {"action", v("action")}, {"type", v("type")},       {"proto", v("proto")},
            {"dport", v("dport")}, {"source", v("source")}, {"comment", v("comment")},
            {"enable", r.formValue(QStringLiteral("enable")) == QLatin1String("1") ? 1 : 0}};
}

// A port the demo firewall accepts: digits, ranges "a:b", empty for all.
bool validPort(const QString &port)
{
    // Empty means all ports. "22" and "1000:2000" pass. "0", "70000" and "80,443" fail on a part,
    // and "1:2:3" fails on its second colon.
    if (port.isEmpty())
        return true;
    for (const QString &part : port.split(QLatin1Char(':'))) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 1 || n > 65535)
            return false;
    }
    return port.count(QLatin1Char(':')) <= 1;
}

// Handles every routed method under products/kvm/. "products/kvm/1001/firewall/3" gives id "1001"
// and what "firewall/3". Fewer than four segments, or an id not listed as a kvm product in
// demo::products(), returns 404 before any state is touched.
FakeReply route(const RecordedRequest &r)
{
    // products/kvm/{id}/{rest...}
    const QStringList parts = r.path.split(QLatin1Char('/'));
    if (parts.size() < 4)
        return notFound();
    const std::string id = parts.at(2).toStdString();
    bool known = false;
    for (const demo::Product &p : demo::products())
        known = known || (p.type == "kvm" && p.id == id);
    if (!known)
        return notFound();
    const QString what = parts.mid(3).join(QLatin1Char('/'));
    const QString &m = r.method;

    // Held for the rest of the request, so server state and rng serve one request at a time.
    std::lock_guard lock(demo::stateMutex());
    auto it = servers().find(id);
    if (it == servers().end())
        it = servers().emplace(id, makeServer(int(servers().size()) * 7)).first;
    Server &s = it->second;

    if (m == QLatin1String("GET") && what == QLatin1String("status"))
        return FakeReply::success(status(s));
    if (m == QLatin1String("POST") && what == QLatin1String("power")) {
        const QString action = r.formValue(QStringLiteral("action"));
        if (!QStringList{QStringLiteral("start"), QStringLiteral("restart"), QStringLiteral("stop"), QStringLiteral("shutdown")}.contains(action))
            return FakeReply::error(QStringLiteral("Unbekannte Aktion."));
        // start and restart reset uptime. stop and shutdown are accepted but change nothing.
        if (action == QLatin1String("start") || action == QLatin1String("restart"))
            s.uptime = 5;
        return FakeReply::success();
    }
    if (m == QLatin1String("POST") && what == QLatin1String("backup")) {
        // At most five backups. New ones go to the front to keep newest first, and the volid
        // suffix is the count before insertion, e.g. "-new-3" when three exist.
        if (s.backups.size() >= 5)
            return FakeReply::error(QStringLiteral("Alle Backup-Plätze sind belegt."));
        s.backups.insert(s.backups.begin(), json{{"volid", "backup/vzdump-qemu-new-" + std::to_string(s.backups.size())},
                                                 {"ctime", QDateTime::currentSecsSinceEpoch()},
                                                 {"size", 3500000000LL},
                                                 {"format", "vma.zst"}});
        return FakeReply::success();
    }
    if (m == QLatin1String("GET") && what == QLatin1String("backups"))
        return FakeReply::success({{"backups", s.backups}});
    if (m == QLatin1String("POST") && what == QLatin1String("console"))
        return FakeReply::success({{"url", "https://console.tavrel.example/kvm/" + id + "?ticket=demo"}});
    if (m == QLatin1String("POST") && what == QLatin1String("access/reset-password")) {
        // The alphabet leaves out I, O, l, 0 and 1. sizeof counts the trailing NUL, hence the
        // upper bound of size minus 2.
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        std::uniform_int_distribution<int> pick(0, int(sizeof(alphabet)) - 2);
        std::string password;
        for (int i = 0; i < 16; ++i)
            password += alphabet[pick(rng())];
        return FakeReply::success({{"password", password}});
    }
    if (m == QLatin1String("PUT") && what == QLatin1String("access/ssh-keys")) {
        // Stored verbatim as a single string.
        s.sshKeys = r.formValue(QStringLiteral("ssh_keys")).toStdString();
        return FakeReply::success();
    }
    // Other methods on "firewall" fall through to the final 404.
    if (what == QLatin1String("firewall")) {
        if (m == QLatin1String("GET"))
            return FakeReply::success({{"rules", s.rules}});
        if (m == QLatin1String("POST")) {
            const QString port = r.formValue(QStringLiteral("dport"));
            if (!validPort(port))
                return FakeReply::error(QStringLiteral("Die Regel ist ungültig."), 422,
                                        {{"dport", {"Ungültiger Port: " + port.toStdString()}}});
            s.rules.push_back(ruleFrom(r));
            renumber(s.rules);
            return FakeReply::success();
        }
    }
    if (what == QLatin1String("firewall/preset") && m == QLatin1String("POST")) {
        const QString preset = r.formValue(QStringLiteral("preset"));
        // Each preset port becomes an enabled inbound TCP ACCEPT rule appended at the end.
        // Applying a preset twice appends its rules twice.
        static const std::map<QString, std::vector<std::pair<const char *, const char *>>> presets{
            {QStringLiteral("ssh"), {{"22", "SSH"}}},
            {QStringLiteral("webserver"), {{"80", "HTTP"}, {"443", "HTTPS"}}},
            {QStringLiteral("mailserver"), {{"25", "SMTP"}, {"465", "SMTPS"}, {"587", "Submission"}, {"993", "IMAPS"}}},
            {QStringLiteral("ftp"), {{"21", "FTP"}}}};
        const auto found = presets.find(preset);
        if (found == presets.end())
            return FakeReply::error(QStringLiteral("Unbekanntes Preset."));
        for (const auto &[port, comment] : found->second)
            s.rules.push_back(rule("ACCEPT", "in", "tcp", port, "", comment, 1));
        renumber(s.rules);
        return FakeReply::success();
    }
    // Exactly one segment after "firewall/", which must be a current position. A non-POST request
    // to "firewall/preset" lands here, fails toInt and gets 404.
    if (what.startsWith(QLatin1String("firewall/")) && parts.size() == 5) {
        bool ok = false;
        const int pos = parts.at(4).toInt(&ok);
        if (!ok || pos < 0 || pos >= int(s.rules.size()))
            return notFound();
        if (m == QLatin1String("PUT")) {
            const QString port = r.formValue(QStringLiteral("dport"));
            if (!validPort(port))
                return FakeReply::error(QStringLiteral("Die Regel ist ungültig."), 422,
                                        {{"dport", {"Ungültiger Port: " + port.toStdString()}}});
            s.rules[pos] = ruleFrom(r);
            renumber(s.rules);
            return FakeReply::success();
        }
        if (m == QLatin1String("DELETE")) {
            // Later rules shift down: removing pos 1 of four turns positions 2 and 3 into 1 and 2.
            s.rules.erase(s.rules.begin() + pos);
            renumber(s.rules);
            return FakeReply::success();
        }
    }
    if (what == QLatin1String("schedules")) {
        if (m == QLatin1String("GET"))
            return FakeReply::success(s.schedules);
        if (m == QLatin1String("POST")) {
            s.schedules.push_back({{"id", s.nextSchedule++},
                                   {"action", r.formValue(QStringLiteral("action")).toStdString()},
                                   {"type", r.formValue(QStringLiteral("type")).toStdString()},
                                   {"is_active", true},
                                   {"description", description(r).toStdString()}});
            return FakeReply::success();
        }
    }
    if (what.startsWith(QLatin1String("schedules/")) && parts.size() == 5) {
        // toLongLong yields 0 for non-numeric text, and no schedule has id 0, so such a request
        // ends in 404.
        const qint64 sid = parts.at(4).toLongLong();
        for (auto e = s.schedules.begin(); e != s.schedules.end(); ++e) {
            if ((*e)["id"].get<qint64>() != sid)
                continue;
            if (m == QLatin1String("PATCH")) {
                (*e)["is_active"] = r.formValue(QStringLiteral("is_active")) == QLatin1String("1");
                return FakeReply::success();
            }
            if (m == QLatin1String("DELETE")) {
                // Returns right after erase because e is no longer valid.
                s.schedules.erase(e);
                return FakeReply::success();
            }
        }
        return notFound();
    }
    return notFound();
}

void installRootServer(FakeBackend &backend)
{
    // Only these five methods are routed under the prefix.
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        demo::guardedPrefix(backend, QLatin1String(method), QStringLiteral("products/kvm/"), route);
}

} // namespace

// Pairs the name "rootserver" with installRootServer during static initialization.
static const demo::Area rootServer("rootserver", &installRootServer);
