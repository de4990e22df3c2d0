/*
 * Builds the fixed demo account data as ordered JSON: a profile, affiliate figures and a list of
 * products of several types and statuses. build assembles each product through make, which merges
 * type-specific extra fields into a common detail object. products caches that list once, and
 * productList derives the short list entries from the same details, so the list and detail replies
 * agree.
 */
#include "demo_account.h"

namespace demo {

using json = nlohmann::ordered_json;

// Returns a fresh object on each call, with keys kept in the order written here. Callers that
// change the profile change only their own copy.
json profile()
{
    return {
        {"id", 4711},
        {"money", "42.50"},
        {"gender", "FEMALE"},
        {"firstname", "Mia"},
        {"lastname", "Berger"},
        {"login_username", kLogin},
        {"email", kEmail},
        {"avatar_url", ""},
        {"company", "Berger Webdesign"},
        {"telephone", "+49 30 1234567"},
        {"birthdate", "1990-04-12"},
        {"street", "Lindenstraße"},
        {"house_number", "12a"},
        {"postal_code", "10969"},
        {"city", "Berlin"},
        {"country", "Deutschland"},
        {"support_pin", "482913"},
        {"tickets", 3},
        {"role", "customer"},
        {"is_staff", false},
    };
}

// Fixed figures; as with profile, a new object is built on every call.
json affiliate()
{
    return {{"link", "https://portal.tavrel.example/r/mia-berger"}, {"clicks", 17}, {"money", "12.40"}};
}

namespace {

// Suspension block stored in a product's detail. provider_pending is null in each one built here,
// and productList passes on only the reason.
json suspension(const char *reason, const char *lastDay, int daysLeft)
{
    return {{"reason", reason}, {"last_day", lastDay}, {"days_left", daysLeft}, {"provider_pending", nullptr}};
}

// Keys of extra that match a base key overwrite it, and new keys are appended after type, since
// ordered_json keeps insertion order. The Product id is the decimal text of id, so make("kvm",
// 1001, ...) gives id "1001" while detail keeps the number 1001.
Product make(const std::string &type, int id, const std::string &name, const std::string &status,
             const std::string &expire, const std::string &price, json extra = json::object())
{
    json detail = {{"id", id},          {"name", name},   {"expire_at", expire}, {"status", status},
                   {"price", price},    {"type", type}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        detail[it.key()] = it.value();
    return {type, std::to_string(id), detail};
}

// Gives each type here at least one product, with statuses spread across them so every state of
// the list can be shown.
std::vector<Product> build()
{
    std::vector<Product> list;
    // Root servers
    list.push_back(make("kvm", 1001, "Frankfurt KVM M", "active", "2027-03-31", "14.99",
                        {{"ip", "203.0.113.10"}, {"manage_url", "https://panel.tavrel.example/kvm/1001"}}));
    list.push_back(make("kvm", 1002, "Frankfurt KVM S", "provisioning", "2027-01-15", "7.99",
                        {{"ip", "203.0.113.11"}}));
    // Game servers
    list.push_back(make("gameserver", 2001, "Minecraft Survival", "active", "2027-02-01", "9.50",
                        {{"ip", "203.0.113.20:25565"}}));
    // A suspended status together with a suspension block, which productList reduces to
    // "not_renewed".
    list.push_back(make("gameserver", 2002, "Valheim", "suspended", "2026-12-10", "6.00",
                        {{"ip", "203.0.113.21:2456"},
                         {"suspension", suspension("not_renewed", "2026-12-20", 5)}}));
    // Domains (yearly prices; a domain with an open payment reads "Zahlung offen")
    list.push_back(make("domain", 3001, "berger-webdesign.de", "active", "2027-08-01", "1.00"));
    // Status stays active while the suspension block marks the open payment, so the list entry
    // shows suspension "payment_due" next to an active status.
    list.push_back(make("domain", 3002, "mia-berger.de", "active", "2027-01-05", "1.00",
                        {{"suspension", suspension("payment_due", "2026-12-18", 3)}}));
    // Matrix
    list.push_back(make("matrix", 4001, "Team-Chat", "active", "2027-05-31", "4.99",
                        {{"url", "https://chat.berger-webdesign.de"},
                         {"admin_user", "admin"},
                         {"admin_password", "Matrix-Demo-2026"}}));
    // Paperless
    list.push_back(make("paperless", 5001, "Belege", "pending", "2027-04-30", "5.99",
                        {{"url", "https://belege.paperless.tavrel.example"}}));
    list.push_back(make("paperless", 5002, "Archiv", "error", "2027-06-30", "5.99",
                        {{"url", "https://archiv.paperless.tavrel.example"},
                         {"manage_url", "https://archiv.paperless.tavrel.example/admin/"},
                         {"admin_user", "archiv-admin"},
                         {"admin_password", "Paperless-Demo-2026"}}));
    // A product of a type and a status the client doesn't know
    list.push_back(make("vpn", 6001, "VPN Zugang", "archived", "2026-11-30", "0.00"));
    return list;
}

} // namespace

// Built on the first call through a function-local static, whose initialisation C++ runs once even
// with concurrent callers. The returned reference stays valid for the rest of the program.
const std::vector<Product> &products()
{
    static const std::vector<Product> list = build();
    return list;
}

// Copies six fields of each detail into a list entry, taking type from the Product rather than
// from the detail.
json productList()
{
    json out = json::array();
    for (const Product &p : products()) {
        json entry = {{"id", p.detail["id"]},         {"type", p.type},
                      {"name", p.detail["name"]},     {"status", p.detail["status"]},
                      {"expire_at", p.detail["expire_at"]}, {"price", p.detail["price"]}};
        // Only products with a suspension block get this key, and it carries just the reason text,
        // e.g. "not_renewed" for product 2002. The rest of the block stays in the detail reply.
        if (p.detail.contains("suspension"))
            entry["suspension"] = p.detail["suspension"]["reason"];
        out.push_back(entry);
    }
    return out;
}

} // namespace demo
