// Money of the demo account: a balance that top-ups, vouchers and renewals
// change, a simulated checkout page, the transaction history and the
// affiliate link.
#include "demo_account.h"
#include "demo_common.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;
using json = nlohmann::ordered_json;

namespace {

// A pending top-up. paid flips once, on the first POST to its checkout page, and the balance is
// credited only at that moment.
struct Checkout {
    long long cents = 0;
    std::string method;
    bool paid = false;
};

struct MoneyState {
    // ensureSeeded treats any negative value as "not yet loaded", so a real balance is never
    // negative.
    long long balanceCents = -1; // -1: not yet read from the profile
    int nextCheckout = 1;
    int nextTransaction = 1000;
    std::map<int, Checkout> checkouts;
    // Voucher codes already used, stored uppercased, so each code works once per state.
    std::set<std::string> redeemed;
    json transactions = json::array(); // newest first
    json affiliate;
};

MoneyState &state()
{
    static MoneyState s;
    return s;
}

std::string money(long long cents)
{
    // The sign is handled separately so cents keep two digits: -505 gives "-5.05" and 1000 gives
    // "10.00".
    const long long whole = std::llabs(cents) / 100;
    const long long rest = std::llabs(cents) % 100;
    return (cents < 0 ? "-" : "") + std::to_string(whole) + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}

long long centsOf(const std::string &text)
{
    // Rounding instead of truncating keeps "14.99" at 1499, although 14.99 * 100 is just below
    // 1499 in floating point. Text that is not a number gives 0.
    return std::llround(QString::fromStdString(text).toDouble() * 100.0);
}

// Keys are the method values the client sends; the values are display names for the checkout page
// and history. "applepay" is listed here but refused for top-ups.
const std::map<std::string, std::string> &methodNames()
{
    static const std::map<std::string, std::string> names{
        {"paypal", "PayPal"}, {"banktransfer", "Überweisung"}, {"paysafecard", "PaySafeCard"},
        {"creditcard", "Kreditkarte"}, {"ideal", "iDEAL"}, {"eps", "EPS"}, {"paybybank", "Pay by Bank"},
        {"applepay", "Apple Pay"}};
    return names;
}

// Call with the state lock held.
void ensureSeeded()
{
    MoneyState &s = state();
    // Runs once per state: the first caller loads the balance and affiliate data and builds the
    // history.
    if (s.balanceCents >= 0)
        return;
    s.balanceCents = centsOf(demo::profile()["money"].get<std::string>());
    s.affiliate = demo::affiliate();
    // A year of history, newest first: monthly invoices of the products,
    // top-ups and a few that did not go through.
    struct Seed {
        const char *description; // nullptr: only the type label
        const char *typeLabel;
        const char *amount;
        const char *status;
        const char *statusLabel;
    };
    static const Seed seeds[] = {
        {"RootServer #1001 – Verlängerung 30 Tage", "Rechnung", "-14.99", "paid", "Bezahlt"},
        {"Guthabenaufladung via PayPal", "Aufladung", "25.00", "paid", "Bezahlt"},
        {"GameServer #2001 – Verlängerung 30 Tage", "Rechnung", "-9.50", "paid", "Bezahlt"},
        {"Guthabenaufladung via Überweisung", "Aufladung", "50.00", "pending", "Ausstehend"},
        {"Matrix #4001 – Verlängerung 30 Tage", "Rechnung", "-4.99", "paid", "Bezahlt"},
        {nullptr, "Gutschrift", "5.00", "paid", "Bezahlt"},
        {"Guthabenaufladung via Kreditkarte", "Aufladung", "10.00", "failed", "Fehlgeschlagen"},
        {"Paperless #5001 – Verlängerung 30 Tage", "Rechnung", "-5.99", "paid", "Bezahlt"},
        {"Guthabenaufladung via PaySafeCard", "Aufladung", "25.00", "expired", "Abgelaufen"},
        {"Domain berger-webdesign.de – Verlängerung", "Rechnung", "-1.00", "paid", "Bezahlt"},
        {"GameServer #2002 – Verlängerung 30 Tage", "Rechnung", "-6.00", "canceled", "Storniert"},
        {"Rückerstattung RootServer #1002", "Erstattung", "7.99", "refunded", "Erstattet"},
    };
    // The twelve seed rows repeat in a cycle. Dates repeat every 48 entries because only i % 48
    // moves the day back.
    const int count = demo::largeAccount() ? 10000 : 48;
    for (int i = 0; i < count; ++i) {
        const Seed &seed = seeds[i % (sizeof seeds / sizeof seeds[0])];
        // Roughly a week apart, going back from the beginning of December 2026.
        const int dayOfYear = 335 - (i % 48) * 7;
        static const int monthStarts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        int month = 11;
        const int day0 = dayOfYear < 1 ? dayOfYear + 365 : dayOfYear;
        const int year = dayOfYear < 1 ? 2025 : 2026;
        // Finds the last month that starts before day0. dayOfYear 335 stays in month index 11 with
        // day 1, and 328 (i = 1) drops to index 10 with day 24.
        while (month > 0 && monthStarts[month] >= day0)
            --month;
        const int day = day0 - monthStarts[month];
        char created[32];
        std::snprintf(created, sizeof created, "%04d-%02d-%02dT%02d:%02d:00Z", year, month + 1, day, 8 + i % 10,
                      (i * 13) % 60);
        // Ids and invoice numbers count down with i. With 48 entries the ids run from 900 to 853,
        // below nextTransaction.
        json entry = {{"id", count + 852 - i},
                      {"invoice_number", "TV-" + std::to_string(year) + "-" + std::to_string(count + 4752 - i)}};
        if (seed.description)
            entry["description"] = seed.description;
        entry["type_label"] = seed.typeLabel;
        entry["created_at"] = created;
        entry["amount"] = seed.amount;
        entry["status"] = seed.status;
        entry["status_label"] = seed.statusLabel;
        s.transactions.push_back(entry);
    }
}

// Call with the state lock held.
void book(const std::string &description, const std::string &typeLabel, long long cents, const char *status,
          const char *statusLabel)
{
    MoneyState &s = state();
    const int id = s.nextTransaction++;
    json entry = {{"id", id},
                  {"invoice_number", "TV-2026-" + std::to_string(5000 + id)},
                  {"description", description},
                  {"type_label", typeLabel},
                  {"created_at", "2026-12-15T15:00:00Z"},
                  {"amount", money(cents)},
                  {"status", status},
                  {"status_label", statusLabel}};
    // Inserted at the front to keep the newest-first order of the seeded list.
    s.transactions.insert(s.transactions.begin(), entry);
}

QString htmlEscape(const std::string &text)
{
    // Every value put into the checkout HTML goes through this first.
    return QString::fromStdString(text).toHtmlEscaped();
}

FakeReply page(const QString &title, const QString &body)
{
    // %1 appears twice, so the title fills both the title tag and the heading.
    const QString html = QStringLiteral(
        "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>%1</title>"
        "<style>body{font-family:sans-serif;background:#17181C;color:#fff;max-width:520px;margin:48px auto;padding:0 16px}"
        ".note{background:#2E2F36;border-radius:12px;padding:12px 16px;color:#E2A13A}"
        "button,a.button{background:#3B6FEA;color:#fff;border:0;border-radius:24px;padding:12px 24px;font-size:16px;"
        "text-decoration:none;display:inline-block;cursor:pointer}</style></head><body><h1>%1</h1>"
        "<p class=\"note\">Demo: Diese Zahlung wird nur simuliert. Es wird kein Geld bewegt.</p>%2</body></html>")
                             .arg(title, body);
    return FakeReply::raw(html.toUtf8(), "text/html; charset=utf-8");
}

// The checkout's address on the demo backend as the client reached it.
QString origin(const RecordedRequest &request)
{
    // The Host header is used only when it is a loopback host with a port. Any other value,
    // including none, falls back to the fixed default, so the returned checkout link always points
    // at a loopback address.
    static const QRegularExpression loopback(QStringLiteral("^(127\\.0\\.0\\.1|localhost|\\[::1\\]):\\d{1,5}$"));
    const QString host = request.header(QStringLiteral("Host"));
    return QStringLiteral("http://") + (loopback.match(host).hasMatch() ? host : QStringLiteral("127.0.0.1:8765"));
}

int checkoutId(const RecordedRequest &request)
{
    // The last path segment is the checkout id. A non-number gives -1, which matches nothing
    // because checkout ids start at 1.
    const QString id = request.path.section(QLatin1Char('/'), -1);
    bool ok = false;
    const int value = id.toInt(&ok);
    return ok ? value : -1;
}

void installMoney(FakeBackend &backend)
{
    {
        // Each backend starts with the demo account as it is written.
        std::lock_guard lock(demo::stateMutex());
        // Resetting the state brings back the sentinel balance, so the first later access seeds
        // again from the profile.
        state() = MoneyState();
    }
    // The profile shows the balance as it is now.
    demo::addProfilePatch([](json &profile) {
        ensureSeeded();
        profile["money"] = money(state().balanceCents);
    });

    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("billing/topup"), [](const RecordedRequest &r) {
        static const QRegularExpression plain(QStringLiteral("^(?:\\d+(?:\\.\\d*)?|\\.\\d+)$"));
        const QString amountText = r.formValue(QStringLiteral("amount")).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
        const double amount = amountText.toDouble();
        if (!plain.match(amountText).hasMatch() || amount < 5 || amount > 250)
            return FakeReply::error(QStringLiteral("Der Betrag muss zwischen 5 und 250 Euro liegen."), 422,
                                    {{"amount", {"Der Betrag muss zwischen 5 und 250 Euro liegen."}}});
        const std::string method = r.formValue(QStringLiteral("method")).toStdString();
        if (!methodNames().count(method) || method == "applepay")
            return FakeReply::error(QStringLiteral("Diese Zahlungsmethode gibt es nicht."), 422,
                                    {{"method", {"Diese Zahlungsmethode gibt es nicht."}}});
        if (r.formValue(QStringLiteral("withdrawal_consent")) != QLatin1String("true"))
            return FakeReply::error(QStringLiteral("Bitte bestätige den sofortigen Leistungsbeginn."), 422);
        std::lock_guard lock(demo::stateMutex());
        ensureSeeded();
        const int id = state().nextCheckout++;
        // Only the checkout is recorded here; the balance stays unchanged until the payment page
        // is posted.
        state().checkouts[id] = {std::llround(amount * 100.0), method, false};
        return FakeReply::success(
            {{"checkout_url", (origin(r) + QStringLiteral("/demo/checkout/%1").arg(id)).toStdString()}});
    });

    // The simulated payment page (outside the API, no session: the browser has none).
    backend.handlePrefix(QStringLiteral("GET"), QStringLiteral("/demo/checkout/"), [](const RecordedRequest &r) {
        std::lock_guard lock(demo::stateMutex());
        const auto it = state().checkouts.find(checkoutId(r));
        if (it == state().checkouts.end())
            return page(QStringLiteral("Zahlung nicht gefunden"), QStringLiteral("<p>Diese Zahlung gibt es nicht.</p>"));
        const Checkout &c = it->second;
        if (c.paid)
            return page(QStringLiteral("Bereits bezahlt"),
                        QStringLiteral("<p>Diese Zahlung wurde schon simuliert.</p>"
                                       "<p><a class=\"button\" href=\"tavrel://topup\">Zurück zu Tavrel</a></p>"));
        return page(QStringLiteral("Guthaben aufladen"),
                    QStringLiteral("<p>Betrag: <b>%1€</b><br>Zahlungsmethode: %2</p>"
                                   "<form method=\"post\"><button type=\"submit\">Zahlung simulieren</button></form>")
                        .arg(htmlEscape(money(c.cents)), htmlEscape(methodNames().at(c.method))));
    });
    backend.handlePrefix(QStringLiteral("POST"), QStringLiteral("/demo/checkout/"), [](const RecordedRequest &r) {
        std::lock_guard lock(demo::stateMutex());
        ensureSeeded();
        const auto it = state().checkouts.find(checkoutId(r));
        if (it == state().checkouts.end())
            return page(QStringLiteral("Zahlung nicht gefunden"), QStringLiteral("<p>Diese Zahlung gibt es nicht.</p>"));
        Checkout &c = it->second;
        // Posting the page again does not pay twice; it shows the same confirmation with the
        // current balance.
        if (!c.paid) {
            c.paid = true;
            state().balanceCents += c.cents;
            book("Guthabenaufladung via " + methodNames().at(c.method), "Aufladung", c.cents, "paid", "Bezahlt");
        }
        return page(QStringLiteral("Zahlung simuliert"),
                    QStringLiteral("<p>Dein Guthaben wurde um %1€ erhöht und beträgt jetzt %2€.</p>"
                                   "<p>Du kannst das Fenster schließen und zu Tavrel zurückkehren.</p>"
                                   "<p><a class=\"button\" href=\"tavrel://topup\">Zurück zu Tavrel</a></p>")
                        .arg(htmlEscape(money(c.cents)), htmlEscape(money(state().balanceCents))));
    });

    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("billing/voucher/redeem"),
                        [](const RecordedRequest &r) {
                            static const std::map<std::string, long long> vouchers{{"DEMO10", 1000},
                                                                                   {"WILLKOMMEN5", 500}};
                            // Codes are trimmed and uppercased, so " demo10" redeems DEMO10.
                            const std::string code = r.formValue(QStringLiteral("code")).trimmed().toUpper().toStdString();
                            std::lock_guard lock(demo::stateMutex());
                            ensureSeeded();
                            const auto it = vouchers.find(code);
                            if (it == vouchers.end())
                                return FakeReply::error(QStringLiteral("Dieser Gutschein ist ungültig."), 422,
                                                        {{"code", {"Dieser Gutschein ist ungültig."}}});
                            if (state().redeemed.count(code))
                                return FakeReply::error(QStringLiteral("Dieser Gutschein wurde schon eingelöst."), 422,
                                                        {{"code", {"Dieser Gutschein wurde schon eingelöst."}}});
                            state().redeemed.insert(code);
                            state().balanceCents += it->second;
                            book("Gutschein " + code, "Gutschein", it->second, "paid", "Bezahlt");
                            return FakeReply::success({{"balance", money(state().balanceCents)}});
                        });

    demo::guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("transactions"), [](const RecordedRequest &) {
        std::lock_guard lock(demo::stateMutex());
        ensureSeeded();
        return FakeReply::success({{"transactions", state().transactions}});
    });

    // Renewals are paid from the balance: the product's price per 30 days.
    for (const demo::Product &product : demo::products()) {
        static const std::set<std::string> known{"kvm", "paperless", "gameserver", "domain", "matrix"};
        // Product types outside the known set are routed under "unknown".
        const std::string type = known.count(product.type) ? product.type : "unknown";
        // Named as the client's product list names it.
        static const std::map<std::string, std::string> prefixes{
            {"kvm", "RootServer #"}, {"gameserver", "GameServer #"}, {"matrix", "Matrix #"}, {"paperless", "Paperless #"}};
        const auto prefix = prefixes.find(product.type);
        // Products with a prefix are named by type and id, domains by "Domain" plus their name,
        // and others by their name alone.
        const std::string name = prefix != prefixes.end() ? prefix->second + product.id
                                 : product.type == "domain" ? "Domain " + product.detail.value("name", std::string())
                                                            : product.detail.value("name", std::string());
        const long long price = centsOf(product.detail.value("price", std::string("0")));
        demo::guardedHandle(
            backend, QStringLiteral("POST"),
            QStringLiteral("products/%1/%2/renew").arg(QString::fromStdString(type), QString::fromStdString(product.id)),
            [name, price](const RecordedRequest &r) {
                bool ok = false;
                const int days = r.formValue(QStringLiteral("days")).toInt(&ok);
                if (!ok || (days != 7 && days != 30 && days != 60 && days != 90))
                    return FakeReply::error(QStringLiteral("Dieser Zeitraum ist nicht möglich."), 422,
                                            {{"days", {"Dieser Zeitraum ist nicht möglich."}}});
                // The 30-day price is scaled to the chosen days and rounded to cents. For example,
                // 1499 cents for 7 days is 349.77, charged as 350.
                const long long cost = std::llround(double(price) / 30.0 * days);
                std::lock_guard lock(demo::stateMutex());
                ensureSeeded();
                // There is no overdraft: a renewal costing more than the balance is refused and
                // nothing is booked.
                if (cost > state().balanceCents)
                    return FakeReply::error(QStringLiteral("Dein Guthaben reicht für diese Verlängerung nicht aus."), 422);
                state().balanceCents -= cost;
                book(name + " – Verlängerung " + std::to_string(days) + " Tage", "Rechnung", -cost, "paid", "Bezahlt");
                return FakeReply::success();
            });
    }

    demo::guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("affiliate"), [](const RecordedRequest &) {
        std::lock_guard lock(demo::stateMutex());
        ensureSeeded();
        return FakeReply::success(state().affiliate);
    });
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("affiliate/link"), [](const RecordedRequest &r) {
        // 3 to 32 characters, starting with a lowercase letter or digit, then lowercase letters,
        // digits or hyphens.
        static const QRegularExpression allowed(QStringLiteral("^[a-z0-9][a-z0-9-]{2,31}$"));
        const QString slug = r.formValue(QStringLiteral("slug"));
        auto refuse = [](const QString &text) {
            return FakeReply::error(text, 422, {{"slug", {text.toStdString()}}});
        };
        if (slug.isEmpty())
            return refuse(QStringLiteral("Bitte gib eine Affiliate-ID ein."));
        if (!allowed.match(slug).hasMatch())
            return refuse(QStringLiteral("Die Affiliate-ID muss 3 bis 32 Zeichen lang sein und darf nur "
                                         "Kleinbuchstaben, Ziffern und Bindestriche enthalten."));
        // Two slugs are always answered as taken, even though they pass the pattern.
        if (slug == QLatin1String("admin") || slug == QLatin1String("tavrel"))
            return refuse(QStringLiteral("Diese Affiliate-ID ist schon vergeben."));
        std::lock_guard lock(demo::stateMutex());
        ensureSeeded();
        // The new link replaces the previous one in the affiliate data that GET affiliate returns.
        state().affiliate["link"] = "https://portal.tavrel.example/r/" + slug.toStdString();
        return FakeReply::success();
    });
}

} // namespace

// Registers the money routes under the name "money" while static objects are constructed.
static const demo::Area moneyArea("money", &installMoney);
