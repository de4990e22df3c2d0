// The domains' DNS records and nameservers, and the backups of the hosted
// Matrix and paperless instances. Records, nameservers and backups change
// with the client's writes for as long as the demo backend runs.
#include "demo_account.h"
#include "demo_common.h"

#include <QDate>
#include <QStringList>

#include <map>
#include <string>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;
using json = nlohmann::ordered_json;

namespace {

// Per-domain DNS data, kept in domains() under the domain id. nextRecord is the id the next
// created record gets. It only ever grows, so the ids of deleted records are not given out again.
struct DomainState {
    json records = json::array();
    json nameservers = json::array();
    int nextRecord = 1;
};

// Per-product backup list, kept in hosted() under "type/id". nextBackup grows like
// DomainState::nextRecord.
struct HostedState {
    json backups = json::array();
    int nextBackup = 1;
};

// Built once, on the first call, by the lambda below; a function-local static is initialised
// exactly once even when handler threads race. After that only answerDomain changes it, under
// demo::stateMutex(). Only "3001" and "3002" exist; any other id gets notFound().
std::map<std::string, DomainState> &domains()
{
    static std::map<std::string, DomainState> state = [] {
        std::map<std::string, DomainState> m;
        // Appends a record with the domain's next id, so the six seeded records of "3001" get ids
        // 1 to 6.
        auto record = [](DomainState &d, const char *type, const char *name, const char *value) {
            d.records.push_back({{"id", d.nextRecord++}, {"type", type}, {"name", name}, {"value", value}});
        };
        DomainState &web = m["3001"];
        record(web, "A", "@", "203.0.113.40");
        record(web, "AAAA", "@", "2001:db8::40");
        record(web, "CNAME", "www", "berger-webdesign.de");
        record(web, "MX", "@", "10 mail.berger-webdesign.de");
        record(web, "TXT", "@", "v=spf1 mx -all");
        record(web, "A", "mail", "203.0.113.41");
        if (demo::largeAccount()) {
            static const char *types[] = {"A", "AAAA", "CNAME", "TXT", "MX"};
            // The loop starts at 6 so the domain holds 2000 records in all: 6 seeded plus 1994
            // generated, with ids 7 to 2000. Type and value both follow i % 5. For example, i = 7
            // gives a CNAME to berger-webdesign.de, and i = 260 gives an A record with
            // 203.0.113.10.
            for (int i = 6; i < 2000; ++i) {
                const std::string name = "host" + std::to_string(i);
                const std::string value = i % 5 == 0 ? "203.0.113." + std::to_string(i % 250)
                                        : i % 5 == 1 ? "2001:db8::" + std::to_string(i)
                                        : i % 5 == 2 ? "berger-webdesign.de"
                                        : i % 5 == 3 ? "v=spf1 include:" + name + ".example -all"
                                                     : "10 mail" + std::to_string(i) + ".berger-webdesign.de";
                // Same record shape and the same id counter as record().
                web.records.push_back({{"id", web.nextRecord++}, {"type", types[i % 5]}, {"name", name}, {"value", value}});
            }
        }
        web.nameservers = json::array({"ns1.tavrel.example", "ns2.tavrel.example"});
        DomainState &own = m["3002"];
        record(own, "A", "@", "203.0.113.50");
        record(own, "TXT", "_dmarc", "v=DMARC1; p=none");
        own.nameservers = json::array({"ns1.tavrel.example", "ns2.tavrel.example", "ns3.tavrel.example"});
        return m;
    }();
    return state;
}

// Same one-time initialisation as domains(). The keys join product type and id as they appear in
// the request path, e.g. "matrix/4001".
std::map<std::string, HostedState> &hosted()
{
    static std::map<std::string, HostedState> state = [] {
        std::map<std::string, HostedState> m;
        // Backups are kept newest first: the seeded dates are pushed in that order, and
        // answerHosted inserts new ones at the front.
        auto backup = [](HostedState &h, const char *at) { h.backups.push_back({{"id", h.nextBackup++}, {"created_at", at}}); };
        HostedState &chat = m["matrix/4001"];
        backup(chat, "2026-12-14");
        backup(chat, "2026-12-07");
        backup(chat, "2026-11-30");
        HostedState &archive = m["paperless/5002"];
        backup(archive, "2026-12-01");
        // operator[] creates the entry with an empty list, so a GET of its backups returns an
        // empty array instead of 404.
        m["paperless/5001"]; // not set up yet: no backups
        return m;
    }();
    return state;
}

// Accepted record types. checkRecord upper-cases the sent type first, so "mx" passes and fill()
// stores it as "MX".
const QStringList kTypes{"A", "AAAA", "CNAME", "MX", "TXT", "NS", "SRV", "CAA"};

FakeReply notFound()
{
    return FakeReply::error(QStringLiteral("Die Domain wurde nicht gefunden."), 404);
}

// A record as the client sent it; an error text when it is refused.
QString checkRecord(const RecordedRequest &request)
{
    // The checks run in order and the first failure wins; an empty return means accepted. Name and
    // value are only checked after trimming, but fill() stores them untrimmed.
    const QString type = request.formValue(QStringLiteral("type")).toUpper();
    if (!kTypes.contains(type))
        return QStringLiteral("Der Record-Typ wird nicht unterstützt.");
    if (request.formValue(QStringLiteral("name")).trimmed().isEmpty())
        return QStringLiteral("Bitte gib einen Namen an (z.B. @ für die Domain selbst).");
    if (request.formValue(QStringLiteral("value")).trimmed().isEmpty())
        return QStringLiteral("Bitte gib einen Wert an.");
    return {};
}

// Overwrites type, name and value of a new or existing record and keeps its id. Callers run
// checkRecord() first.
void fill(json &record, const RecordedRequest &request)
{
    record["type"] = request.formValue(QStringLiteral("type")).toUpper().toStdString();
    record["name"] = request.formValue(QStringLiteral("name")).toStdString();
    record["value"] = request.formValue(QStringLiteral("value")).toStdString();
}

// domains/{id}/dns-records[/{record}] and domains/{id}/nameservers
FakeReply answerDomain(const RecordedRequest &request)
{
    // The path still carries the prefix: "domains/3001/dns-records/7" splits into domains, 3001,
    // dns-records and 7, so the domain id is parts[1].
    const QStringList parts = request.path.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return notFound();
    // Held until the handler returns, because the shared records are read and edited from the
    // server's threads.
    std::lock_guard lock(demo::stateMutex());
    auto it = domains().find(parts.at(1).toStdString());
    if (it == domains().end())
        return notFound();
    DomainState &d = it->second;
    const QString &what = parts.at(2);
    const QString &method = request.method;

    // Only the exact path domains/{id}/nameservers is handled here. Other methods on it, and
    // longer paths, fall through to the dns-records check and end in notFound().
    if (what == QLatin1String("nameservers") && parts.size() == 3) {
        if (method == QLatin1String("GET"))
            return FakeReply::success({{"nameservers", d.nameservers}});
        if (method == QLatin1String("PUT")) {
            json list = json::array();
            // Reads nameservers[0], nameservers[1] and so on until the first missing index, so a
            // gap ends the list: with fields [0] and [2], only [0] is kept.
            for (int i = 0; request.hasFormField(QStringLiteral("nameservers[%1]").arg(i)); ++i)
                list.push_back(request.formValue(QStringLiteral("nameservers[%1]").arg(i)).toStdString());
            // An empty list is refused and leaves the stored nameservers unchanged.
            if (list.empty())
                return FakeReply::error(QStringLiteral("Bitte gib mindestens einen Nameserver an."));
            d.nameservers = list;
            return FakeReply::success({{"nameservers", d.nameservers}});
        }
    }
    if (what != QLatin1String("dns-records"))
        return notFound();
    if (parts.size() == 3) {
        if (method == QLatin1String("GET"))
            return FakeReply::success(d.records);
        // POST, and PUT and DELETE below, reply with the whole record list rather than the single
        // record.
        if (method == QLatin1String("POST")) {
            if (const QString refused = checkRecord(request); !refused.isEmpty())
                return FakeReply::error(refused);
            json record = {{"id", d.nextRecord++}};
            fill(record, request);
            d.records.push_back(record);
            return FakeReply::success(d.records);
        }
        return notFound();
    }
    // The id is compared as text with the stored number, so "7" matches id 7 but "07" does not.
    // Entries without a numeric id are skipped, and segments after the record id are ignored.
    const std::string recordId = parts.at(3).toStdString();
    auto found = d.records.end();
    for (auto r = d.records.begin(); r != d.records.end(); ++r)
        if ((*r)["id"].is_number() && std::to_string((*r)["id"].get<int>()) == recordId)
            found = r;
    // Gone meanwhile (another session deleted it): the client reloads.
    if (found == d.records.end())
        return FakeReply::error(QStringLiteral("Der Record existiert nicht mehr."), 409);
    if (method == QLatin1String("PUT")) {
        if (const QString refused = checkRecord(request); !refused.isEmpty())
            return FakeReply::error(refused);
        fill(*found, request);
        return FakeReply::success(d.records);
    }
    if (method == QLatin1String("DELETE")) {
        // erase invalidates found; nothing after it uses the iterator.
        d.records.erase(found);
        return FakeReply::success(d.records);
    }
    return notFound();
}

// products/{matrix|paperless}/{id}/backups and .../backup
FakeReply answerHosted(const RecordedRequest &request)
{
    // Only exactly four segments are served, e.g. "products/matrix/4001/backups". The lookup key
    // joins parts[1] and parts[2], here "matrix/4001".
    const QStringList parts = request.path.split(QLatin1Char('/'));
    if (parts.size() != 4)
        return FakeReply::error(QStringLiteral("Diese Funktion gibt es im Demo-Backend noch nicht."), 404);
    std::lock_guard lock(demo::stateMutex());
    auto it = hosted().find((parts.at(1) + QLatin1Char('/') + parts.at(2)).toStdString());
    if (it == hosted().end())
        return FakeReply::error(QStringLiteral("Das Produkt wurde nicht gefunden."), 404);
    HostedState &h = it->second;
    if (request.method == QLatin1String("GET") && parts.at(3) == QLatin1String("backups"))
        return FakeReply::success({{"backups", h.backups}});
    if (request.method == QLatin1String("POST") && parts.at(3) == QLatin1String("backup")) {
        // Product 5001 counts as still being set up, so creating a backup is refused and its list
        // stays empty.
        if (parts.at(2) == QLatin1String("5001"))
            return FakeReply::error(QStringLiteral("Die Instanz wird noch eingerichtet. Backups sind danach möglich."));
        // The newest first, as the list shows them.
        h.backups.insert(h.backups.begin(), {{"id", h.nextBackup++},
                                             {"created_at", QDate::currentDate().toString(Qt::ISODate).toStdString()}});
        // Unlike the DNS routes, this reply carries no data; the new list comes from a GET of
        // .../backups.
        return FakeReply::success();
    }
    return FakeReply::error(QStringLiteral("Diese Funktion gibt es im Demo-Backend noch nicht."), 404);
}

// One prefix route per method, so every domain id and record id reaches the handlers, which do
// their own matching and 404s. Matrix and paperless get only GET and POST.
void installDomains(FakeBackend &backend)
{
    for (const char *method : {"GET", "POST", "PUT", "DELETE"})
        demo::guardedPrefix(backend, QString::fromLatin1(method), QStringLiteral("domains/"), answerDomain);
    for (const char *type : {"products/matrix/", "products/paperless/"})
        for (const char *method : {"GET", "POST"})
            demo::guardedPrefix(backend, QString::fromLatin1(method), QString::fromLatin1(type), answerHosted);
}

} // namespace

// Constructed during static initialisation; it registers installDomains under "domains" for
// demo::installAreas().
static const demo::Area domainArea("domains", &installDomains);
