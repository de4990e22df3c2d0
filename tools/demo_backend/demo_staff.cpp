// The staff account and what it administers: tickets of several customers
// with internal notes (answers, notes, close and reopen are kept), a few
// pages of users with search and detail, and the load of a few hosts.
#include "demo_common.h"

#include <QStringList>

#include <string>
#include <vector>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;
using json = nlohmann::ordered_json;

namespace demo {

// Fixed profile of the staff account. Its login and email are the constants the login route checks
// for the staff token, and role and is_staff mark it as staff.
json staffProfile()
{
    return {
        {"id", 12},
        {"money", "0.00"},
        {"gender", "MALE"},
        {"firstname", "Jonas"},
        {"lastname", "Keller"},
        {"login_username", kStaffLogin},
        {"email", kStaffEmail},
        {"avatar_url", ""},
        {"company", "Tavrel Hosting"},
        {"telephone", ""},
        {"birthdate", "1988-09-02"},
        {"street", "Hafenweg"},
        {"house_number", "3"},
        {"postal_code", "20457"},
        {"city", "Hamburg"},
        {"country", "Deutschland"},
        {"support_pin", "100200"},
        {"tickets", 0},
        {"role", "support"},
        {"is_staff", true},
    };
}

} // namespace demo

namespace {

// Author and assignee shape with only id and name, the same shape that who() builds for customers.
const json kStaff = {{"id", 12}, {"name", "Jonas Keller (Support)"}};
const json kBilling = {{"id", 15}, {"name", "Lea Vogt (Buchhaltung)"}};

// One customer as the staff screens see it. balance is passed through as a string, created is a
// date that userDetail extends with a time, and banned becomes a fixed banned_at timestamp.
struct User {
    int id;
    std::string firstname;
    std::string lastname;
    std::string email;
    std::string company; // "" for none
    bool banned = false;
    std::string balance;
    std::string created;
};

// Built once on first call, as a function-local static. It holds five hand-written users and then
// generated ones: 9995 more with the large account (10000 in all), otherwise 40 (45 in all).
const std::vector<User> &users()
{
    static const std::vector<User> list = [] {
        std::vector<User> out = {
            {4711, "Mia", "Berger", "demo@tavrel.example", "Berger Webdesign", false, "42.50", "2021-03-14"},
            {5001, "Lukas", "Schmidt", "lukas.schmidt@example.org", "", false, "7.5", "2022-11-02"},
            {5002, "Hannah", "Weber", "hannah@weber-it.example", "Weber IT", false, "120.00", "2020-06-21"},
            {5003, "Paul", "Fischer", "paul.fischer@example.net", "", true, "0.00", "2023-01-09"},
            {5004, "", "", "anonym@example.com", "", false, "3,20", "2024-05-30"},
        };
        static const char *first[] = {"Emma", "Leon", "Sofia", "Noah", "Lina", "Elias", "Marie", "Finn", "Clara", "Ben"};
        static const char *last[] = {"Wagner", "Becker", "Hoffmann", "Schulz", "Koch", "Richter", "Klein", "Wolf"};
        const int more = demo::largeAccount() ? 10000 - 5 : 40;
        for (int i = 0; i < more; ++i) {
            const std::string f = first[i % 10], l = last[i % 8];
            std::string mail = f + "." + l + std::to_string(i) + "@example.org";
            for (char &c : mail)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            out.push_back({5010 + i, f, l, mail, i % 3 == 0 ? l + " GmbH" : "", i % 13 == 7,
                           std::to_string(i * 3) + ".25", "2023-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10)});
        }
        return out;
    }();
    return list;
}

// company_name appears only for a non-empty company. banned_at is always present and is null
// unless the user is banned.
json userListEntry(const User &u)
{
    json entry = {{"id", u.id}, {"firstname", u.firstname}, {"lastname", u.lastname}, {"email", u.email}};
    if (!u.company.empty())
        entry["company_name"] = u.company;
    entry["banned_at"] = u.banned ? json("2025-02-01T10:00:00Z") : json(nullptr);
    return entry;
}

json customerOf(const User &u)
{
    // The space is added only when both names are present. A user with neither, such as 5004,
    // falls back to the email as name.
    std::string name = u.firstname + (u.firstname.empty() || u.lastname.empty() ? "" : " ") + u.lastname;
    if (name.empty())
        name = u.email;
    return {{"id", u.id}, {"name", name}, {"email", u.email}};
}

// Linear scan over the static list, returning null for an unknown id. The pointer stays valid
// because the list is never changed after it is built.
const User *userById(int id)
{
    for (const User &u : users())
        if (u.id == id)
            return &u;
    return nullptr;
}

// customer is a user id that is resolved through userById each time a reply is built. assignee
// holds an id and name object.
struct Ticket {
    int id;
    std::string title;
    std::string status;
    int customer;
    json assignee; // null when unassigned
    json messages = json::array();
};

// The timestamp comes from the id: the day is 1 + id % 9, so id 12 gives "2025-03-04" and id 9001
// gives "2025-03-02". An internal message is a note.
json message(int id, const json &user, const std::string &text, bool internal = false)
{
    return {{"id", id}, {"user", user}, {"message", text}, {"is_internal", internal},
            {"created_at", "2025-03-0" + std::to_string(1 + id % 9) + "T09:30:00Z"}};
}

// Shared ticket state of the staff area. Seed messages use ids 1 to 12, and replies pre-increment
// nextMessage, so the first reply gets id 9001.
struct State {
    std::vector<Ticket> tickets;
    int nextMessage = 9000;
};

State &state()
{
    // Seeded once on first use. Each customer id used below must exist in users(); 5010, 5013 and
    // 5020 are generated users and exist in both sizes.
    static State s = [] {
        State st;
        auto cust = [](int id) { return customerOf(*userById(id)); };
        // Cuts customerOf down to id and name, so customer authors look like kStaff and kBilling.
        auto who = [&](int id) {
            json c = cust(id);
            return json{{"id", c["id"]}, {"name", c["name"]}};
        };
        st.tickets.push_back({2101, "Server nach Neustart nicht erreichbar", "open", 5002, nullptr});
        st.tickets.back().messages.push_back(message(1, who(5002), "Nach dem Neustart heute Morgen ist mein Root-Server "
                                                                "nicht mehr per SSH erreichbar."));
        st.tickets.push_back({2102, "Rechnung doppelt abgebucht", "in_progress", 5001, kBilling});
        st.tickets.back().messages.push_back(message(2, who(5001), "Die Rechnung für März wurde zweimal abgebucht."));
        st.tickets.back().messages.push_back(message(3, kBilling, "Bankauszug geprüft, Doppelbuchung bestätigt.", true));
        st.tickets.back().messages.push_back(message(4, kBilling, "Wir erstatten den Betrag in den nächsten Tagen."));
        st.tickets.push_back({2103, "Domain-Transfer hängt", "waiting", 4711, kStaff});
        st.tickets.back().messages.push_back(message(5, who(4711), "Der Transfer von berger-design.example hängt seit "
                                                                "einer Woche."));
        st.tickets.back().messages.push_back(message(6, kStaff, "Bitte schicke uns den Auth-Code der alten Registry."));
        st.tickets.push_back({2104, "Gameserver startet nicht nach Update", "open", 5010, nullptr});
        st.tickets.back().messages.push_back(message(7, who(5010), "Seit dem Update auf 1.21 startet der Server nicht."));
        st.tickets.push_back({2105, "Konto gesperrt?", "closed", 5003, kStaff});
        st.tickets.back().messages.push_back(message(8, who(5003), "Warum kann ich mich nicht mehr anmelden?"));
        st.tickets.back().messages.push_back(message(9, kStaff, "Offene Rechnungen seit drei Monaten, Sperre bleibt.", true));
        st.tickets.back().messages.push_back(message(10, kStaff, "Dein Konto ist wegen offener Rechnungen gesperrt."));
        st.tickets.push_back({2106, "Paperless-Import langsam", "in_progress", 5013, kStaff});
        st.tickets.back().messages.push_back(message(11, who(5013), "Der Import von 500 PDFs dauert Stunden."));
        st.tickets.push_back({2107, "Frage zu Matrix-Bridges", "waiting", 5020, nullptr});
        st.tickets.back().messages.push_back(message(12, who(5020), "Kann ich eine Telegram-Bridge einrichten?"));
        return st;
    }();
    return s;
}

// The customer is resolved fresh from the users list, and assigned_to is left out while the ticket
// is unassigned.
json ticketSummary(const Ticket &t)
{
    json entry = {{"id", t.id}, {"title", t.title}, {"status", t.status}};
    entry["customer"] = customerOf(*userById(t.customer));
    if (!t.assignee.is_null())
        entry["assigned_to"] = t.assignee;
    return entry;
}

// Compares the decimal form of each id with the path segment, so only "2101" matches 2101, and
// "02101" does not.
Ticket *findTicket(const QString &id)
{
    for (Ticket &t : state().tickets)
        if (QString::number(t.id) == id)
            return &t;
    return nullptr;
}

FakeReply forbidden()
{
    return FakeReply::error(QStringLiteral("Keine Berechtigung."), 403);
}

FakeReply notFound(const QString &text)
{
    return FakeReply::error(text, 404);
}

// The product list is derived from the id. Even ids and 4711 get a kvm server and a domain named
// "<lastname>.de", or "example.de" without a last name. Ids divisible by 3 add a suspended game
// server, so 5004 gets all three and 5001 only the game server. recent_tickets reads the shared
// tickets, so the caller holds the state mutex.
json userDetail(const User &u)
{
    json d = {{"id", u.id}, {"firstname", u.firstname}, {"lastname", u.lastname}, {"email", u.email}};
    if (!u.company.empty())
        d["company_name"] = u.company;
    d["role"] = "customer";
    d["balance"] = u.balance;
    d["created_at"] = u.created + "T08:00:00Z";
    d["banned_at"] = u.banned ? json("2025-02-01T10:00:00Z") : json(nullptr);
    json products = json::array();
    if (u.id % 2 == 0 || u.id == 4711) {
        products.push_back({{"type", "kvm"}, {"name", "Root-Server S"}, {"status", "active"}});
        products.push_back({{"type", "domain"}, {"name", u.lastname.empty() ? "example.de" : u.lastname + ".de"},
                            {"status", "active"}});
    }
    if (u.id % 3 == 0)
        products.push_back({{"type", "gameserver"}, {"name", "Minecraft 4 GB"}, {"status", "suspended"}});
    d["active_products"] = products;
    json recent = json::array();
    for (const Ticket &t : state().tickets)
        if (t.customer == u.id)
            recent.push_back({{"id", t.id}, {"title", t.title}, {"status", t.status}});
    d["recent_tickets"] = recent;
    return d;
}

json hosts()
{
    // Builds one hosted resource: its label under the given key, the owner's display name, and
    // status only when one is given.
    auto res = [](const char *key, const char *label, int customer, const char *status) {
        json r = {{key, label}, {"customer", {{"name", customerOf(*userById(customer))["name"]}}}};
        if (status)
            r["status"] = status;
        return r;
    };
    json list = json::array();
    list.push_back({{"name", "fra-node-01"}, {"status", "up"},
                    {"stats", {{"cpu", 46.3}, {"memory_percent", 71.8}, {"disk_percent", 52}}},
                    {"kvm_servers", json::array({res("hostname", "web1.berger-design.example", 4711, "active"),
                                                 res("hostname", "db.weber-it.example", 5002, "active")})},
                    {"game_servers", json::array({res("name", "Minecraft Survival", 5010, "suspended")})},
                    {"paperless_instances", json::array({res("subdomain", "docs-weber", 5002, "active")})},
                    {"matrix_instances", json::array()}});
    list.push_back({{"name", "fra-node-02"}, {"status", "up"},
                    {"stats", {{"cpu", 92.4}, {"memory_percent", 88}, {"disk_percent", 95.5}}},
                    {"kvm_servers", json::array({res("hostname", "ci.schmidt.example", 5001, "active")})},
                    {"game_servers", json::array()},
                    {"paperless_instances", json::array()},
                    {"matrix_instances", json::array({res("subdomain", "chat-wolf", 5020, nullptr)})}});
    // A host that is down has empty stats and no resources.
    list.push_back({{"name", "ham-node-01"}, {"status", "down"}, {"stats", json::object()},
                    {"kvm_servers", json::array()}, {"game_servers", json::array()},
                    {"paperless_instances", json::array()}, {"matrix_instances", json::array()}});
    return list;
}

void installStaff(FakeBackend &backend)
{
    using demo::guardedHandle;
    using demo::guardedPrefix;
    // The staff check comes before the lock. The status filter applies only when the query key is
    // present; an empty value then matches no ticket, since every ticket has a status.
    guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("admin/tickets"), [](const RecordedRequest &request) {
        if (!demo::staffAuthorised(request))
            return forbidden();
        const bool filtered = request.hasQuery(QStringLiteral("status"));
        const std::string status = request.queryValue(QStringLiteral("status")).toStdString();
        std::lock_guard lock(demo::stateMutex());
        json list = json::array();
        for (const Ticket &t : state().tickets)
            if (!filtered || t.status == status)
                list.push_back(ticketSummary(t));
        return FakeReply::success(list);
    });
    guardedPrefix(backend, QStringLiteral("GET"), QStringLiteral("admin/tickets/"), [](const RecordedRequest &request) {
        if (!demo::staffAuthorised(request))
            return forbidden();
        const QStringList parts = request.path.split(QLatin1Char('/'));
        std::lock_guard lock(demo::stateMutex());
        // "admin/tickets/2101" splits into 3 parts. Any other number of parts, or an unknown id,
        // gives 404.
        Ticket *t = parts.size() == 3 ? findTicket(parts.at(2)) : nullptr;
        if (!t)
            return notFound(QStringLiteral("Ticket nicht gefunden."));
        json d = ticketSummary(*t);
        d["messages"] = t->messages;
        return FakeReply::success(d);
    });
    guardedPrefix(backend, QStringLiteral("POST"), QStringLiteral("admin/tickets/"), [](const RecordedRequest &request) {
        if (!demo::staffAuthorised(request))
            return forbidden();
        const QStringList parts = request.path.split(QLatin1Char('/'));
        std::lock_guard lock(demo::stateMutex());
        // "admin/tickets/2101/reply" splits into 4 parts, and the last one is the action.
        Ticket *t = parts.size() == 4 ? findTicket(parts.at(2)) : nullptr;
        if (!t)
            return notFound(QStringLiteral("Ticket nicht gefunden."));
        const QString action = parts.at(3);
        if (action == QLatin1String("reply")) {
            const QString text = request.formValue(QStringLiteral("message")).trimmed();
            if (text.isEmpty())
                return FakeReply::error(QStringLiteral("Bitte gib eine Nachricht ein."), 422);
            // The message counts as an internal note only for the exact value "1".
            const bool internal = request.formValue(QStringLiteral("is_internal")) == QLatin1String("1");
            t->messages.push_back(message(++state().nextMessage, kStaff, text.toStdString(), internal));
            // A public answer moves an open ticket to in_progress and a note leaves the status
            // alone. Either kind makes the staff account take an unassigned ticket.
            if (!internal && t->status == "open")
                t->status = "in_progress";
            if (t->assignee.is_null())
                t->assignee = kStaff;
            return FakeReply::success();
        }
        if (action == QLatin1String("close")) {
            // Close and reopen set the status whatever it was before, so closing a closed ticket
            // still succeeds.
            t->status = "closed";
            return FakeReply::success();
        }
        if (action == QLatin1String("reopen")) {
            t->status = "open";
            return FakeReply::success();
        }
        return notFound(QStringLiteral("Unbekannte Aktion."));
    });

    guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("admin/users"), [](const RecordedRequest &request) {
        if (!demo::staffAuthorised(request))
            return forbidden();
        // The large account's users all come on one page.
        const int perPage = demo::largeAccount() ? 10000 : 15;
        const int count = int(users().size());
        const int lastPage = (count + perPage - 1) / perPage;
        const int page = qBound(1, request.queryValue(QStringLiteral("page")).toInt(), lastPage);
        json list = json::array();
        for (int i = (page - 1) * perPage; i < qMin(count, page * perPage); ++i)
            list.push_back(userListEntry(users().at(size_t(i))));
        return FakeReply::success({{"users", list}, {"current_page", page}, {"last_page", lastPage},
                                   {"total", count}});
    });
    guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("admin/users/search"), [](const RecordedRequest &request) {
        if (!demo::staffAuthorised(request))
            return forbidden();
        const QString q = request.queryValue(QStringLiteral("q")).trimmed();
        json list = json::array();
        for (const User &u : users()) {
            // Matches a case-insensitive substring of names, email and company joined by spaces.
            // An empty q is contained in every string, so it lists all users.
            const QString hay = QString::fromStdString(u.firstname + " " + u.lastname + " " + u.email + " " + u.company);
            if (hay.contains(q, Qt::CaseInsensitive))
                list.push_back(userListEntry(u));
        }
        return FakeReply::success(list);
    });
    guardedPrefix(backend, QStringLiteral("GET"), QStringLiteral("admin/users/"), [](const RecordedRequest &request) {
        if (!demo::staffAuthorised(request))
            return forbidden();
        const QStringList parts = request.path.split(QLatin1Char('/'));
        bool ok = false;
        // The id segment must parse as an integer and the path must have exactly 3 parts;
        // otherwise, or for an unknown id, the reply is 404.
        const int id = parts.size() == 3 ? parts.at(2).toInt(&ok) : 0;
        const User *u = ok ? userById(id) : nullptr;
        if (!u)
            return notFound(QStringLiteral("Nutzer nicht gefunden."));
        // The lock is taken only around userDetail, because that call reads the shared tickets.
        std::lock_guard lock(demo::stateMutex());
        return FakeReply::success(userDetail(*u));
    });

    guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("admin/hosts"), [](const RecordedRequest &request) {
        return demo::staffAuthorised(request) ? FakeReply::success(hosts()) : forbidden();
    });
}

} // namespace

// Area object at namespace scope that pairs the name "staff" with installStaff.
static const demo::Area staffArea("staff", &installStaff);
