// The demo customer's support tickets: a few in each status with their
// conversations. New tickets and answers are kept, tickets close and reopen.
#include "demo_account.h"
#include "demo_common.h"

#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;
using json = nlohmann::ordered_json;

namespace {

const json kCustomer = {{"id", 4711}, {"name", "Mia Berger"}};
const json kSupport = {{"id", 12}, {"name", "Jonas Keller (Support)"}};
const json kBilling = {{"id", 15}, {"name", "Lea Vogt (Buchhaltung)"}};

// Slugs are what tickets store and what the create form must send, and names are what the list
// shows.
const json &categories()
{
    static const json list = json::array({
        {{"slug", "technical"}, {"name", "Technik"}},
        {{"slug", "billing"}, {"name", "Abrechnung"}},
        {{"slug", "domain"}, {"name", "Domains"}},
        {{"slug", "other"}, {"name", "Sonstiges"}},
    });
    return list;
}

// An unknown slug is returned unchanged as its own name.
std::string categoryName(const std::string &slug)
{
    for (const json &c : categories())
        if (c["slug"] == slug)
            return c["name"].get<std::string>();
    return slug;
}

// Not sorted by key on purpose: the form keeps the server's order.
const json &priorities()
{
    // ordered_json keeps this insertion order. The create route checks the priority against these
    // keys.
    static const json map = {{"normal", "Normal"}, {"low", "Niedrig"}, {"high", "Hoch"}, {"urgent", "Dringend"}};
    return map;
}

// service is a "type:id" string, or empty for no service. category and priority are stored as
// slugs.
struct Ticket {
    int id;
    std::string title;
    std::string status;
    std::string category; // slug
    std::string priority;
    std::string service;
    json messages = json::array();
};

// nextTicket gives the id of the next created ticket, starting at 1048. nextMessage numbers seed
// and new messages alike, and clock holds the last time nextTime produced.
struct State {
    std::vector<Ticket> tickets;
    int nextTicket = 1048;
    int nextMessage = 1;
    std::string clock = "2026-12-15 09:00:00";
};

// Gives each message the next id from the shared counter, so message ids are unique across all
// tickets.
void say(State &s, Ticket &t, const json &user, const std::string &text, const std::string &at)
{
    t.messages.push_back({{"id", s.nextMessage++}, {"user", user}, {"message", text}, {"created_at", at}});
}

State build()
{
    State s;
    // Returns a reference to the vector's last element. Each pointer taken from it is used only
    // until the next add, because push_back may move the elements.
    auto add = [&s](int id, std::string title, std::string status, std::string category, std::string priority,
                    std::string service) -> Ticket & {
        s.tickets.push_back({id, std::move(title), std::move(status), std::move(category), std::move(priority),
                             std::move(service)});
        return s.tickets.back();
    };
    Ticket *t = &add(1047, "Game-Server startet nach Update nicht mehr", "open", "technical", "high", "gameserver:2001");
    say(s, *t, kCustomer,
        "Hallo,\nseit dem Update auf die neue Version startet mein Server nicht mehr. In der Konsole steht nur "
        "\"Exception in thread main\". Könnt ihr euch das ansehen?",
        "2026-12-15 08:12:00");
    t = &add(1046, "Zusätzliche IPv4-Adresse für RootServer", "open", "technical", "normal", "kvm:1001");
    say(s, *t, kCustomer, "Ich bräuchte für den RootServer in Frankfurt eine zweite IPv4-Adresse. Geht das?",
        "2026-12-14 17:40:00");
    t = &add(1043, "Rechnung Dezember doppelt abgebucht", "in_progress", "billing", "urgent", "");
    say(s, *t, kCustomer, "Mir wurde die Dezember-Rechnung zweimal vom Guthaben abgezogen.", "2026-12-12 10:05:00");
    say(s, *t, kBilling,
        "Danke für den Hinweis! Ich sehe die doppelte Buchung und habe die Erstattung angestoßen. Das dauert "
        "ein bis zwei Werktage.",
        "2026-12-12 11:20:00");
    t = &add(1041, "DNS-Einträge werden nicht übernommen", "in_progress", "domain", "normal", "");
    say(s, *t, kCustomer, "Meine neuen A-Records sind seit gestern nicht sichtbar.", "2026-12-11 09:30:00");
    say(s, *t, kSupport, "Wir prüfen die Nameserver-Synchronisation und melden uns.", "2026-12-11 10:02:00");
    t = &add(1039, "Backup wiederherstellen", "waiting", "technical", "normal", "matrix:4001");
    say(s, *t, kCustomer, "Kann ich ein Backup von letzter Woche wiederherstellen lassen?", "2026-12-09 14:00:00");
    say(s, *t, kSupport,
        "Gern. Welches Datum genau? Bitte beachte, dass beim Wiederherstellen alle neueren Daten verloren gehen.",
        "2026-12-09 15:10:00");
    t = &add(1036, "Frage zur Kündigungsfrist", "waiting", "billing", "low", "");
    say(s, *t, kCustomer, "Wie lange vorher muss ich einen Dienst kündigen?", "2026-12-05 08:00:00");
    say(s, *t, kBilling, "Meinst du den Game-Server oder den RootServer? Dann schaue ich die Laufzeit nach.",
        "2026-12-05 09:45:00");
    t = &add(1030, "Domain-Transfer abgeschlossen?", "closed", "domain", "normal", "");
    say(s, *t, kCustomer, "Ist der Transfer meiner Domain durch?", "2026-11-28 12:00:00");
    say(s, *t, kSupport, "Ja, der Transfer ist seit heute Morgen abgeschlossen.", "2026-11-28 13:15:00");
    say(s, *t, kCustomer, "Super, danke!", "2026-11-28 13:20:00");
    // The title and messages hold markup characters as plain strings, and nothing here escapes
    // them.
    t = &add(1024, "<b>Hilfe</b> beim Einrichten von Paperless", "closed", "technical", "low", "paperless:5001");
    say(s, *t, kCustomer, "Wie lege ich den ersten Benutzer an? <script>alert(1)</script> stand in der Anleitung.",
        "2026-11-20 16:00:00");
    say(s, *t, kSupport, "Unter Einstellungen > Benutzer & Gruppen. Markup wie <i>das hier</i> bleibt Text.",
        "2026-11-20 16:30:00");
    if (demo::largeAccount()) {
        // A long conversation: short and long messages by turns.
        t = &add(1049, "Lange Unterhaltung zum Umzug aller Dienste", "open", "technical", "normal", "");
        // The large account adds ticket 1049 with 1000 messages. Even i is the customer and odd i
        // is support.
        for (int i = 0; i < 1000; ++i) {
            std::string text = "Nachricht " + std::to_string(i + 1) + ":";
            // Every seventh message (i % 7 == 0) has 90 words and the rest have 4 + i % 15, so i =
            // 1 has 5. Every 23rd word starts a new line.
            for (int w = 0; w < (i % 7 == 0 ? 90 : 4 + i % 15); ++w)
                text += (w % 23 == 22) ? "\nweiter geht es" : " umziehen";
            char at[32];
            // Gives four messages an hour at :00, :15, :30 and :45, and 96 a day. For example, i =
            // 100 gives "2026-12-02 01:00:00".
            std::snprintf(at, sizeof at, "2026-12-%02d %02d:%02d:00", 1 + i / 96, (i / 4) % 24, (i * 15) % 60);
            say(s, *t, i % 2 ? kSupport : kCustomer, text, at);
        }
    }
    return s;
}

State &state()
{
    // Built once on first use and then shared by all ticket routes under the state mutex.
    static State s = build();
    return s;
}

json listEntry(const Ticket &t)
{
    // category is sent as its display name and priority as its slug. updated_at is the last
    // message's time, or null for a ticket without messages.
    return {{"id", t.id},         {"title", t.title},     {"status", t.status}, {"category", categoryName(t.category)},
            {"priority", t.priority}, {"updated_at", t.messages.empty() ? json() : t.messages.back()["created_at"]}};
}

json detail(const Ticket &t)
{
    json d = listEntry(t);
    // An empty service is sent as null, and the full conversation is included.
    d["service"] = t.service.empty() ? json() : json(t.service);
    d["messages"] = t.messages;
    return d;
}

// Compares the decimal form of each id with the path segment.
Ticket *find(State &s, const QString &id)
{
    for (Ticket &t : s.tickets)
        if (QString::number(t.id) == id)
            return &t;
    return nullptr;
}

FakeReply notFound()
{
    return FakeReply::error(QStringLiteral("Ticket nicht gefunden."), 404);
}

// Each call moves the clock one minute forward. The first call gives "2026-12-15 10:01:00" and the
// 60th gives "11:00:00". The counter is a function static, separate from the State.
std::string nextTime(State &s)
{
    // The demo's own clock: each new message a minute later.
    static int minutes = 0;
    ++minutes;
    s.clock = QStringLiteral("2026-12-15 %1:%2:00")
                  .arg(10 + minutes / 60, 2, 10, QLatin1Char('0'))
                  .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                  .toStdString();
    return s.clock;
}

json services()
{
    json list = json::array();
    // One selectable service per product, with id and name read from the product's detail.
    for (const demo::Product &p : demo::products())
        list.push_back({{"type", p.type}, {"id", p.detail["id"]}, {"name", p.detail["name"]}});
    return list;
}

void installTickets(FakeBackend &backend)
{
    demo::guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("tickets"), [](const RecordedRequest &request) {
        std::lock_guard lock(demo::stateMutex());
        // A status query present with a value that matches no ticket gives an empty list.
        const bool filtered = request.hasQuery(QStringLiteral("status"));
        const std::string status = request.queryValue(QStringLiteral("status")).toStdString();
        json list = json::array();
        for (const Ticket &t : state().tickets)
            if (!filtered || t.status == status)
                list.push_back(listEntry(t));
        return FakeReply::success(list);
    });
    // This reply is built once, when the routes are installed, so its service list is the product
    // list as it was then.
    demo::guarded(backend, QStringLiteral("GET"), QStringLiteral("tickets/meta"),
                  FakeReply::success({{"categories", categories()}, {"priorities", priorities()},
                                      {"services", services()}}));
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("tickets"), [](const RecordedRequest &request) {
        const QString category = request.formValue(QStringLiteral("category"));
        const QString priority = request.formValue(QStringLiteral("priority"));
        const QString title = request.formValue(QStringLiteral("title")).trimmed();
        const QString message = request.formValue(QStringLiteral("message")).trimmed();
        // Validation runs before the lock: first empty title or message, then unknown category or
        // priority. The service value is stored as sent.
        if (title.isEmpty() || message.isEmpty())
            return FakeReply::error(QStringLiteral("Titel und Nachricht dürfen nicht leer sein."));
        bool knownCategory = false;
        for (const json &c : categories())
            knownCategory = knownCategory || c["slug"] == category.toStdString();
        if (!knownCategory || !priorities().contains(priority.toStdString()))
            return FakeReply::error(QStringLiteral("Bitte wähle eine Kategorie und eine Priorität."));
        std::lock_guard lock(demo::stateMutex());
        State &s = state();
        // Post-increment, so the first created ticket gets 1048 and the next 1049.
        Ticket t{s.nextTicket++, title.toStdString(), "open", category.toStdString(), priority.toStdString(),
                 request.formValue(QStringLiteral("service")).toStdString()};
        say(s, t, kCustomer, message.toStdString(), nextTime(s));
        const int id = t.id;
        // Inserted at the front, so new tickets appear before the seeded ones. The reply carries
        // the new id with status 201.
        s.tickets.insert(s.tickets.begin(), std::move(t));
        return FakeReply::success({{"id", id}}, 201);
    });
    demo::guardedPrefix(backend, QStringLiteral("GET"), QStringLiteral("tickets/"), [](const RecordedRequest &request) {
        const QStringList parts = request.path.split(QLatin1Char('/'));
        // Only "tickets/<id>" with exactly 2 parts is a detail request; anything longer gives 404.
        if (parts.size() != 2)
            return notFound();
        std::lock_guard lock(demo::stateMutex());
        const Ticket *t = find(state(), parts.at(1));
        return t ? FakeReply::success(detail(*t)) : notFound();
    });
    demo::guardedPrefix(backend, QStringLiteral("POST"), QStringLiteral("tickets/"), [](const RecordedRequest &request) {
        const QStringList parts = request.path.split(QLatin1Char('/'));
        // Actions take the form "tickets/<id>/<action>", exactly 3 parts.
        if (parts.size() != 3)
            return notFound();
        std::lock_guard lock(demo::stateMutex());
        State &s = state();
        Ticket *t = find(s, parts.at(1));
        if (!t)
            return notFound();
        const QString action = parts.at(2);
        if (action == QLatin1String("reply")) {
            const QString message = request.formValue(QStringLiteral("message")).trimmed();
            if (message.isEmpty())
                return FakeReply::error(QStringLiteral("Die Nachricht darf nicht leer sein."));
            // A closed ticket takes no answer until it is reopened. An answer to a waiting ticket
            // moves it back to open, and an open or in_progress ticket keeps its status.
            if (t->status == "closed")
                return FakeReply::error(QStringLiteral("Das Ticket ist geschlossen. Öffne es wieder, um zu antworten."));
            say(s, *t, kCustomer, message.toStdString(), nextTime(s));
            if (t->status == "waiting")
                t->status = "open";
            return FakeReply::success();
        }
        if (action == QLatin1String("close")) {
            // Closing is refused when the ticket is already closed, and reopening is refused
            // unless it is closed.
            if (t->status == "closed")
                return FakeReply::error(QStringLiteral("Das Ticket ist bereits geschlossen."));
            t->status = "closed";
            return FakeReply::success();
        }
        if (action == QLatin1String("reopen")) {
            if (t->status != "closed")
                return FakeReply::error(QStringLiteral("Das Ticket ist nicht geschlossen."));
            t->status = "open";
            return FakeReply::success();
        }
        return notFound();
    });
}

} // namespace

// Area object at namespace scope that pairs the name "tickets" with installTickets.
static const demo::Area tickets("tickets", &installTickets);
