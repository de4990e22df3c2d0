// Ordering in the demo: catalogues of root servers, paperless instances and
// game servers, and orders that add a product to the demo account's list.
#include "demo_account.h"
#include "demo_common.h"

#include <QDate>

#include <optional>

#include <vector>

using json = nlohmann::ordered_json;
using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;

namespace {

// Voucher code the order handlers accept. commonChecks compares it ignoring case, so "demo10"
// passes as well.
const QString kDemoVoucher = QStringLiteral("DEMO10");

// KVM catalogue, served at products/kvm/packages and searched by the KVM order handler. Some
// numbers are given as strings (disk_gb of KVM L, min_disk_gb of Rocky Linux 9) and one price as a
// number. One host type and one image lack fields the others have, so a client reading it meets
// both forms.
json kvmCatalogue()
{
    return {
        {"vmapi_unavailable", false},
        {"host_types",
         json::array({
             {{"name", "fsn-epyc"},
              {"displayname", "AMD EPYC"},
              {"datacenter", {{"displayname", "Rechenzentrum Falkenstein"}, {"city", "Falkenstein"}}}},
             {{"name", "fra-xeon"},
              {"displayname", "Intel Xeon"},
              {"datacenter", {{"displayname", "Rechenzentrum Frankfurt"}, {"city", "Frankfurt am Main"}}}},
             {{"name", "nbg-xeon"}, {"displayname", "Nürnberg (Intel Xeon)"}},
         })},
        {"packages",
         json::array({
             {{"id", 11}, {"name", "KVM S"}, {"cpu", 1}, {"memory_mb", 2048}, {"disk_gb", 20}, {"price", "4.99"}},
             {{"id", 12}, {"name", "KVM M"}, {"cpu", 2}, {"memory_mb", 4096}, {"disk_gb", 40}, {"price", "9.99"}},
             {{"id", 13}, {"name", "KVM L"}, {"cpu", 4}, {"memory_mb", 8192}, {"disk_gb", "80"}, {"price", "17.99"}},
             {{"id", 14}, {"name", "KVM XL"}, {"cpu", 8}, {"memory_mb", 16384}, {"disk_gb", 160}, {"price", 29.9}},
         })},
        {"images",
         json::array({
             {{"slug", "debian-12"}, {"name", "Debian 12"}, {"min_disk_gb", 10}, {"os", "linux"}},
             {{"slug", "ubuntu-24-04"}, {"name", "Ubuntu 24.04 LTS"}, {"min_disk_gb", 10}, {"os", "linux"}},
             {{"slug", "rocky-9"}, {"name", "Rocky Linux 9"}, {"min_disk_gb", "15"}, {"os", "linux"}},
             {{"slug", "windows-2022"}, {"name", "Windows Server 2022"}, {"min_disk_gb", 40}, {"os", "Windows"}},
             {{"slug", "alpine-3"}, {"name", "Alpine Linux 3"}, {"os", "linux"}},
         })},
    };
}

// Builds one choice for a configurable game-server variable. For example, option("easy",
// "Einfach") gives {"value":"easy","label":"Einfach"}.
json option(const char *value, const char *label) { return {{"value", value}, {"label", label}}; }

// Game-server catalogue, served as it is and searched by the game-server order handler. The
// variables differ per package: most have a default value, package 22's version variable has
// options but no value, WORLD_NAME has no description, and Palworld has neither cpu_percent nor
// variables.
json gameServerCatalogue()
{
    return {
        {"packages",
         json::array({
             {{"id", 21},
              {"name", "Minecraft 4 GB"},
              {"memory_mb", 4096},
              {"disk_mb", 20480},
              {"cpu_percent", 200},
              {"price", "7.50"},
              {"egg", "Minecraft"},
              {"customer_configurable_variables",
               json::array({
                   {{"key", "MINECRAFT_VERSION"},
                    {"description", "Minecraft-Version"},
                    {"value", "latest"},
                    {"options", json::array({option("latest", "Neueste"), option("1.21.1", "1.21.1"),
                                             option("1.20.6", "1.20.6")})}},
                   {{"key", "DIFFICULTY"},
                    {"description", "Schwierigkeit"},
                    {"value", "normal"},
                    {"options", json::array({option("peaceful", "Friedlich"), option("easy", "Einfach"),
                                             option("normal", "Normal"), option("hard", "Schwer")})}},
                   {{"key", "MOTD"}, {"description", "Nachricht des Tages"}, {"value", "Willkommen auf Tavrel!"}},
                   {{"key", "MAX_PLAYERS"}, {"description", "Maximale Spielerzahl"}, {"value", 20}},
               })}},
             {{"id", 22},
              {"name", "Minecraft 8 GB"},
              {"memory_mb", 8192},
              {"disk_mb", 40960},
              {"cpu_percent", 400},
              {"price", "13.90"},
              {"egg", "Minecraft"},
              {"customer_configurable_variables",
               json::array({
                   {{"key", "MINECRAFT_VERSION"},
                    {"description", "Minecraft-Version"},
                    {"options", json::array({option("latest", "Neueste"), option("1.21.1", "1.21.1")})}},
               })}},
             {{"id", 23},
              {"name", "Valheim"},
              {"memory_mb", 4096},
              {"disk_mb", 10240},
              {"cpu_percent", 200},
              {"price", "6.00"},
              {"egg", "Valheim"},
              {"customer_configurable_variables",
               json::array({
                   {{"key", "SERVER_NAME"}, {"description", "Name in der Serverliste"}, {"value", "Tavrel Valheim"}},
                   {{"key", "WORLD_NAME"}, {"value", "Dedicated"}},
                   {{"key", "SERVER_PASSWORD"}, {"description", "Serverpasswort (mind. 5 Zeichen)"}, {"value", ""}},
               })}},
             {{"id", 24}, {"name", "Palworld"}, {"memory_mb", 16384}, {"disk_mb", 30720}, {"price", "18.00"},
              {"egg", "Palworld"}},
         })},
    };
}

// Paperless catalogue. The handler requires accept_surcharge only when a custom domain is set, and
// does not read custom_domain_surcharge itself.
json paperlessCatalogue()
{
    return {
        {"packages",
         json::array({
             {{"id", 31}, {"name", "Paperless Start"}, {"storage_quota_gb", 10}, {"price", "4.99"}},
             {{"id", 32}, {"name", "Paperless Büro"}, {"storage_quota_gb", 50}, {"price", "9.99"}},
             {{"id", 33}, {"name", "Paperless Archiv"}, {"storage_quota_gb", 250}, {"price", "19.5"}},
         })},
        {"custom_domain_surcharge", "2.00"},
    };
}

// Returns a pointer into catalogue for the first package whose id, compared as text, equals id, or
// nullptr when none matches. Numeric ids print in decimal, so 11 matches "11" but not "011" or "
// 11". The pointer is valid only while catalogue lives.
const json *findPackage(const json &catalogue, const QString &id)
{
    // catalogue is expected to hold a "packages" array; each catalogue here has one.
    for (const json &package : catalogue["packages"]) {
        const json &pid = package["id"];
        // Ids may be strings or numbers. get<long long> throws for any other JSON type.
        const QString text = pid.is_string() ? QString::fromStdString(pid.get<std::string>())
                                             : QString::number(pid.get<long long>());
        if (text == id)
            return &package;
    }
    return nullptr;
}

// Builds a 422 reply whose error map holds the field with a one-message array, e.g. {"password":
// ["Das Passwort ist zu kurz."]}.
FakeReply fieldError(const char *field, const QString &message)
{
    return FakeReply::error(message, 422, {{field, json::array({message.toStdString()})}});
}

// What every order checks before it is placed.
std::optional<FakeReply> commonChecks(const RecordedRequest &request)
{
    // Consent must be exactly the text "true", so a missing field, "1" or "TRUE" is refused.
    // Consent is checked before the voucher, so a request failing both reports only
    // withdrawal_consent.
    if (request.formValue(QStringLiteral("withdrawal_consent")) != QStringLiteral("true"))
        return fieldError("withdrawal_consent", QStringLiteral("Bitte bestätige den sofortigen Leistungsbeginn."));
    // The voucher is optional, but once the field is sent it must equal DEMO10 ignoring case. An
    // empty voucher_code field is refused too.
    if (request.hasFormField(QStringLiteral("voucher_code"))
        && request.formValue(QStringLiteral("voucher_code")).compare(kDemoVoucher, Qt::CaseInsensitive) != 0)
        return fieldError("voucher_code", QStringLiteral("Dieser Gutscheincode ist ungültig oder abgelaufen."));
    return std::nullopt;
}

// Products ordered during this run, after the demo account's own.
struct Ordered {
    // Appended to by addProduct and read by productListWithOrders, both while holding
    // demo::stateMutex.
    std::vector<demo::Product> products;
    // Each order takes the current value and then increments it, so the first three orders get
    // 7001, 7002 and 7003.
    int nextId = 7001;
};
// Function-local static, so the state is created on first use and shared by every handler for the
// rest of the process.
Ordered &ordered()
{
    static Ordered state;
    return state;
}

json productListWithOrders()
{
    // The account's own products come first, followed by the orders in the order they were placed.
    json list = demo::productList();
    // The lock is taken after productList() returns and is held while ordered().products is read,
    // because order handlers append to it under the same mutex.
    std::lock_guard lock(demo::stateMutex());
    // Each entry copies only the summary fields from the stored detail. Extras such as ip or url
    // appear only on the detail route.
    for (const demo::Product &p : ordered().products)
        list.push_back({{"id", p.detail["id"]},
                        {"type", p.type},
                        {"name", p.detail["name"]},
                        {"status", p.detail["status"]},
                        {"expire_at", p.detail["expire_at"]},
                        {"price", p.detail["price"]}});
    return list;
}

// Adds the product and its detail route; returns its id.
int addProduct(FakeBackend *backend, const std::string &type, const QString &name, const json &price,
               json extra = json::object())
{
    // id and detail are declared outside the locked block so the route can be registered after the
    // lock is released.
    int id = 0;
    json detail;
    {
        std::lock_guard lock(demo::stateMutex());
        // Taking the id under the same lock as the push keeps ids unique and the list in id order
        // when orders arrive together.
        id = ordered().nextId++;
        // Expiry is one month from today in ISO form. QDate::addMonths clamps to the month's last
        // day, so an order on the 31st before a 30-day month expires on the 30th.
        const QString expire = QDate::currentDate().addMonths(1).toString(Qt::ISODate);
        // Price is stored as text: a catalogue string like "4.99" is kept, and a number like 29.9
        // becomes "29.9" through dump(). Every new product starts as "provisioning".
        detail = {{"id", id},
                  {"name", name.toStdString()},
                  {"expire_at", expire.toStdString()},
                  {"status", "provisioning"},
                  {"price", price.is_string() ? price.get<std::string>() : price.dump()},
                  {"type", type}};
        // Extra keys are written after the defaults, so they add fields such as ip or url and
        // would replace a default of the same name.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            detail[it.key()] = it.value();
        // The product id is stored as a string, the form that demo::Product ids are compared in.
        ordered().products.push_back({type, std::to_string(id), detail});
    }
    // Handlers run outside the backend's lock, so a route can be added here.
    demo::guarded(*backend, QStringLiteral("GET"),
                  QStringLiteral("products/%1/%2").arg(QString::fromStdString(type)).arg(id),
                  FakeReply::success(detail));
    return id;
}

// Registers the three catalogue routes, the product list and one order route per product type.
// Each order handler checks the package id first, then commonChecks, then its own fields, and only
// after that calls addProduct.
void installOrder(FakeBackend &backend)
{
    // Handlers capture this pointer so addProduct can register detail routes while requests are
    // served, so backend has to outlive them.
    FakeBackend *server = &backend;
    demo::guarded(backend, QStringLiteral("GET"), QStringLiteral("products/kvm/packages"),
                  FakeReply::success(kvmCatalogue()));
    demo::guarded(backend, QStringLiteral("GET"), QStringLiteral("products/gameserver/packages"),
                  FakeReply::success(gameServerCatalogue()));
    demo::guarded(backend, QStringLiteral("GET"), QStringLiteral("products/paperless/packages"),
                  FakeReply::success(paperlessCatalogue()));
    // The list grows with the orders of this run.
    demo::guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("products"),
                        [](const RecordedRequest &) { return FakeReply::success(productListWithOrders()); });

    // An unknown kvm_package_id gives 422 before consent or voucher are looked at.
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("products/kvm/order"),
                        [server](const RecordedRequest &request) {
                            // Static, so the catalogue is built on the first KVM order rather than
                            // on each request. findPackage returns a pointer into it.
                            static const json catalogue = kvmCatalogue();
                            const json *package =
                                findPackage(catalogue, request.formValue(QStringLiteral("kvm_package_id")));
                            if (!package)
                                return fieldError("kvm_package_id", QStringLiteral("Dieses Paket gibt es nicht."));
                            if (auto refused = commonChecks(request))
                                return *refused;
                            const QString os = request.formValue(QStringLiteral("os"));
                            // The prefix check is case-sensitive. "windows-2022" needs a password
                            // of at least 8 characters, while "Windows-2022" or a Linux image
                            // needs none.
                            if (os.startsWith(QStringLiteral("windows"))
                                && request.formValue(QStringLiteral("password")).size() < 8)
                                return fieldError("password", QStringLiteral("Das Passwort ist zu kurz."));
                            const QString name = QString::fromStdString((*package)["name"].get<std::string>());
                            // Every KVM order gets the same fixed ip in its detail.
                            const int id = addProduct(server, "kvm", name, (*package)["price"],
                                                      {{"ip", "203.0.113.50"}});
                            return FakeReply::success({{"id", id}});
                        });

    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("products/gameserver/order"),
                        [server](const RecordedRequest &request) {
                            static const json catalogue = gameServerCatalogue();
                            const json *package =
                                findPackage(catalogue, request.formValue(QStringLiteral("game_server_package_id")));
                            if (!package)
                                return fieldError("game_server_package_id",
                                                  QStringLiteral("Dieses Paket gibt es nicht."));
                            if (auto refused = commonChecks(request))
                                return *refused;
                            // The name is trimmed before the comparison and before storage. So "
                            // Minecraft Survival " also gets the 409, and the stored name has no
                            // outer spaces.
                            const QString name = request.formValue(QStringLiteral("name")).trimmed();
                            // The demo account's own server: an order that is already under way.
                            if (name.compare(QStringLiteral("Minecraft Survival"), Qt::CaseInsensitive) == 0)
                                return FakeReply::error(
                                    QStringLiteral("Eine gleiche Bestellung wird bereits bearbeitet."), 409);
                            // The product takes the customer's chosen name, not the package name.
                            const int id = addProduct(server, "gameserver", name, (*package)["price"]);
                            return FakeReply::success({{"id", id}});
                        });

    demo::guardedHandle(
        backend, QStringLiteral("POST"), QStringLiteral("products/paperless/order"),
        [server](const RecordedRequest &request) {
            // Static, so the catalogue is built once and findPackage's pointer refers into it.
            static const json catalogue = paperlessCatalogue();
            const json *package = findPackage(catalogue, request.formValue(QStringLiteral("paperless_package_id")));
            if (!package)
                return fieldError("paperless_package_id", QStringLiteral("Dieses Paket gibt es nicht."));
            if (auto refused = commonChecks(request))
                return *refused;
            // The subdomain is taken as sent, untrimmed and case-sensitive, so "Belege" passes the
            // two checks below.
            const QString subdomain = request.formValue(QStringLiteral("subdomain"));
            // The demo account's instances "belege" and "archiv" are being set up already.
            if (subdomain == QStringLiteral("belege") || subdomain == QStringLiteral("archiv"))
                return FakeReply::error(QStringLiteral("Diese Instanz wird bereits eingerichtet."), 409);
            // Reserved names give a 422 on the field, whereas belege and archiv above give a 409
            // conflict.
            if (subdomain == QStringLiteral("www") || subdomain == QStringLiteral("admin"))
                return fieldError("subdomain", QStringLiteral("Diese Subdomain ist bereits vergeben."));
            const QString customDomain = request.formValue(QStringLiteral("custom_domain"));
            // A custom domain needs accept_surcharge set to exactly "true". Without a custom
            // domain the field is ignored.
            if (!customDomain.isEmpty() && request.formValue(QStringLiteral("accept_surcharge")) != QStringLiteral("true"))
                return fieldError("accept_surcharge", QStringLiteral("Bitte akzeptiere den Aufschlag."));
            const QString url = customDomain.isEmpty()
                ? QStringLiteral("https://%1.paperless.tavrel.example").arg(subdomain)
                : QStringLiteral("https://") + customDomain;
            // The product is named after the subdomain even when a custom domain is set.
            const int id = addProduct(server, "paperless", subdomain, (*package)["price"],
                                      {{"url", url.toStdString()}});
            json data = {{"id", id}};
            // custom_domain and custom_domain_error appear only when a custom domain was sent. For
            // a domain ending in ".example" the error is JSON null. Otherwise it is a CNAME
            // message, and the order still succeeds.
            if (!customDomain.isEmpty()) {
                data["custom_domain"] = customDomain.toStdString();
                // Only the example domains point at the service already.
                if (!customDomain.endsWith(QStringLiteral(".example")))
                    data["custom_domain_error"] = "Für " + customDomain.toStdString()
                        + " gibt es noch keinen CNAME-Eintrag auf paperless.tavrel.example.";
                else
                    data["custom_domain_error"] = nullptr;
            }
            return FakeReply::success(data);
        });
}

} // namespace

// Namespace-scope object constructed during static initialization, pairing the name "order" with
// installOrder through demo::Area.
static const demo::Area orderArea("order", &installOrder);
