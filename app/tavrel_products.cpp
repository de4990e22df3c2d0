// Product and order operations of the controller.

#include "tavrel.h"

#include <limits>

using api::Json;

namespace {

// A member of an object: null when absent (null counts as absent).
const Json *member(const Json &object, const char *key)
{
    // Any JSON value may be passed. A non-object gives null, so callers can hand in a member such
    // as "suspension" before checking its kind.
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// A text member, "" when absent; none when it is of another kind.
std::optional<QString> textOrEmpty(const Json &object, const char *key)
{
    // For example, {"name": null} or no name gives "", while {"name": 5} gives none, which callers
    // take as a reason to stop.
    const Json *v = member(object, key);
    if (!v)
        return QString();
    if (!v->is_string())
        return std::nullopt;
    return api::toQString(v->get<std::string>());
}

// A nullable text member: ok is false when it is of another kind.
std::optional<QString> nullableText(const Json &object, const char *key, bool &ok)
{
    // ok is only ever set to false, never back to true. One flag can therefore gather the outcome
    // of several calls, as the suspension parsing does.
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return api::toQString(v->get<std::string>());
}

// What Produkt::fromJson needs: an object whose texts are texts.
bool isProductObject(const Json &element)
{
    // Only name and expire_at are checked. An element with odd kinds in other members still
    // passes.
    return element.is_object() && textOrEmpty(element, "name") && textOrEmpty(element, "expire_at");
}

QString productPath(const QString &typeName, const QString &productId)
{
    // Both parts are escaped as one segment each. For example, ("kvm", "42") gives
    // "products/kvm/42" when seg leaves them unchanged.
    return QStringLiteral("products/") + api::seg(typeName) + QLatin1Char('/') + api::seg(productId);
}

void addOrderTail(api::Form &form, bool withdrawalConsent, const QString &voucherCode)
{
    // withdrawal_consent is sent only when given, as the text "true". false omits the field
    // instead of sending "false".
    if (withdrawalConsent)
        form.add(QStringLiteral("withdrawal_consent"), QStringLiteral("true"));
    form.addIfNotEmpty(QStringLiteral("voucher_code"), voucherCode);
}

} // namespace

// ---- Product list and current product ----

QCoro::Task<void> Tavrel::getProducts()
{
    // Read without Message::textOnly, unlike the KVM reads.
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("products"));
    if (!data || !data->is_array())
        co_return;
    // Replaced only as a whole: one bad element keeps the old list.
    QList<Produkt> list;
    for (const Json &element : *data) {
        // Checked element by element during conversion. The first bad element returns before
        // products is assigned, and the elements converted so far are dropped.
        if (!isProductObject(element))
            co_return;
        list.append(Produkt::fromJson(element));
    }
    // save() runs only after a full replacement. A failed read or a non-array payload neither
    // changes products nor saves.
    products = list;
    save();
}

QCoro::Task<bool> Tavrel::getProductData(QString id, QString typeName)
{
    const Session session = co_await _session();
    if (session == Session::signedOut)
        co_return false;
    // Another product's root password must never show on this one.
    if (id != productId.value())
        kvmRootPassword = QString();
    if (session == Session::failed)
        co_return false;
    const api::ApiReply r = co_await request(api::Verb::Get, productPath(typeName, id));
    if (!r.success() || !r.data.is_object())
        co_return false;
    const Json &d = r.data;

    // Copied in order; a value that fails ends the load, keeping what was copied.
    productId = api::textOf(d, "id");
    std::optional<QString> text = textOrEmpty(d, "name");
    if (!text)
        co_return false;
    productName = *text;
    // domainName gets the same text as productName.
    domainName = *text;
    if (!(text = textOrEmpty(d, "expire_at")))
        co_return false;
    expire = *text;
    // An absent status leaves statusRaw empty and hands none to product_status::parse.
    const std::optional<QString> rawStatus = api::optionalTextOf(d, "status");
    statusRaw = rawStatus.value_or(QString());
    status = product_status::parse(rawStatus);
    const Json *priceValue = member(d, "price");
    // price must be a string; a JSON number ends the load. Text that amountOf cannot read becomes
    // 0.0 instead of ending it.
    if (!priceValue || !priceValue->is_string())
        co_return false;
    price = api::amountOf(api::toQString(priceValue->get<std::string>())).value_or(0.0);
    if (!(text = textOrEmpty(d, "manage_url")))
        co_return false;
    manageUrl = *text;
    // The type is not checked for kind here: whatever optionalTextOf yields goes straight to
    // product_type::parse.
    productType = product_type::parse(api::optionalTextOf(d, "type"));
    if (!(text = textOrEmpty(d, "url")))
        co_return false;
    url = *text;
    if (!(text = textOrEmpty(d, "ip")))
        co_return false;
    ip = *text;
    if (!(text = textOrEmpty(d, "admin_user")))
        co_return false;
    adminUser = *text;
    if (!(text = textOrEmpty(d, "admin_password")))
        co_return false;
    adminPassword = *text;

    const Json *suspension = member(d, "suspension");
    // An absent or null suspension clears all four fields together.
    if (!suspension) {
        suspensionReason = std::nullopt;
        suspensionLastDay = std::nullopt;
        suspensionDaysLeft = std::nullopt;
        suspensionProviderPending = std::nullopt;
    } else {
        if (!suspension->is_object())
            co_return false;
        bool kindsOk = true;
        const std::optional<QString> reason = nullableText(*suspension, "reason", kindsOk);
        const std::optional<QString> lastDay = nullableText(*suspension, "last_day", kindsOk);
        const std::optional<QString> pending = nullableText(*suspension, "provider_pending", kindsOk);
        // Any of the three texts being of another kind ends the load before any suspension field
        // is written.
        if (!kindsOk)
            co_return false;
        std::optional<int> daysLeft;
        // days_left may be a JSON integer or text that integerOfText reads. Other kinds leave it
        // none without ending the load. For example, "12" gives 12, and 3000000000 gives none.
        if (const Json *days = member(*suspension, "days_left")) {
            if (days->is_number_integer()) {
                // Beyond an int it is no count of days: left out, not wrapped.
                const std::optional<qint64> n = api::wholeNumber(*days);
                if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
                    daysLeft = int(*n);
            } else if (const std::optional<qint64> n = api::integerOfText(api::textOf(*days))) {
                if (*n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
                    daysLeft = int(*n);
            }
        }
        // The four fields are written together, only after every check passed.
        suspensionReason = reason;
        suspensionLastDay = lastDay;
        suspensionDaysLeft = daysLeft;
        suspensionProviderPending = pending;
    }

    // The argument decides, not the reply's type.
    if (typeName == QLatin1String("kvm") && member(d, "admin_password"))
        kvmRootPassword = adminPassword.value();
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::renewService(QString id, QString typeName, int days)
{
    const WriteScope writing = _writing();
    const Session session = co_await _session(Access::write);
    // Signed out and failed are handled alike here: both clear orderError and return false.
    if (session != Session::signedIn) {
        orderError.reset(); // (signed out too: not an earlier call's text)
        co_return false;
    }
    // days is sent as decimal text, with no range check: 30 becomes "30".
    const api::Form form{{QStringLiteral("days"), QString::number(days)}};
    const api::ApiReply r = co_await request(api::Verb::Post, productPath(typeName, id) + QStringLiteral("/renew"), form);
    if (!r.success()) {
        // A failure stores the reply's message. A success leaves orderError as it was.
        orderError = _errorMessage(r);
        co_return false;
    }
    save();
    co_return true;
}

// ---- Package catalogues ----

namespace {

QCoro::Task<std::optional<Json>> loadPackages(Tavrel *t, QString path)
{
    const Tavrel::Session session = co_await t->_session();
    // Signed out keeps orderError; a failed session clears it.
    if (session == Tavrel::Session::signedOut)
        co_return std::nullopt;
    if (session == Tavrel::Session::failed) {
        t->orderError.reset();
        co_return std::nullopt;
    }
    const api::ApiReply r = co_await t->request(api::Verb::Get, path);
    if (!r.success()) {
        t->orderError = _errorMessage(r);
        co_return std::nullopt;
    }
    // Null data after a success returns none and leaves orderError untouched.
    if (r.data.is_null())
        co_return std::nullopt;
    // Any other non-object payload also returns none, but clears orderError.
    if (!r.data.is_object()) {
        t->orderError.reset();
        co_return std::nullopt;
    }
    co_return r.data;
}

} // namespace

QCoro::Task<std::optional<Json>> Tavrel::getGameServerPackages()
{
    // These getters differ only in path. They return loadPackages' task directly without co_await,
    // so they are plain functions, not coroutines.
    return loadPackages(this, QStringLiteral("products/gameserver/packages"));
}

QCoro::Task<std::optional<Json>> Tavrel::getKvmPackages()
{
    return loadPackages(this, QStringLiteral("products/kvm/packages"));
}

QCoro::Task<std::optional<Json>> Tavrel::getPaperlessPackages()
{
    return loadPackages(this, QStringLiteral("products/paperless/packages"));
}

// ---- Orders ----

namespace {

// The order rules shared by the three orders: the reply's data on success,
// none (with the error fields set) otherwise.
QCoro::Task<std::optional<Json>> placeOrder(Tavrel *t, QString path, api::Form form)
{
    // Held until the coroutine returns, so the whole order counts as one write.
    const Tavrel::WriteScope writing = t->_writing();
    const Tavrel::Session session = co_await t->_session(Tavrel::Access::write);
    // Also when signed out: an earlier order's text or flags would be taken
    // as the reason of this one.
    t->emailUnverified = false;
    t->duplicateOrder = false;
    if (session != Tavrel::Session::signedIn) {
        t->orderError.reset();
        co_return std::nullopt;
    }
    const api::ApiReply r = co_await t->request(api::Verb::Post, path, form);
    if (!r.success()) {
        // Only status 409 marks a duplicate; every other failure leaves duplicateOrder false.
        t->duplicateOrder = r.status == 409; // also when the body is no JSON
        t->emailUnverified = _isEmailUnverifiedError(r);
        t->orderError = _errorMessage(r);
        co_return std::nullopt;
    }
    // The data is returned as it came, possibly null or a non-object. orderIdOf and orderPaperless
    // cope with either.
    co_return r.data;
}

// A placed order stays placed, also when the reply names no id.
QString orderIdOf(const Json &data) { return api::textOf(data, "id"); }

} // namespace

QCoro::Task<std::optional<QString>> Tavrel::orderGameServer(QString packageId, QString name,
                                                            std::vector<std::pair<QString, QString>> environment,
                                                            QString voucherCode, bool withdrawalConsent)
{
    api::Form form{{QStringLiteral("game_server_package_id"), packageId}, {QStringLiteral("name"), name}};
    addOrderTail(form, withdrawalConsent, voucherCode);
    // The environment goes in after the tail, so the form carries package id, name, consent,
    // voucher, then environment.
    form.addMap(QStringLiteral("environment"), environment);
    const std::optional<Json> data = co_await placeOrder(this, QStringLiteral("products/gameserver/order"), form);
    if (!data)
        co_return std::nullopt;
    co_return orderIdOf(*data);
}

QCoro::Task<std::optional<QString>> Tavrel::orderKvm(QString packageId, QString hostsystem, QString os,
                                                     std::optional<QString> password, QString voucherCode,
                                                     bool withdrawalConsent)
{
    api::Form form{{QStringLiteral("kvm_package_id"), packageId},
                   {QStringLiteral("hostsystem"), hostsystem},
                   {QStringLiteral("os"), os}};
    // An absent or empty password sends no password field.
    form.addIfNotEmpty(QStringLiteral("password"), password.value_or(QString()));
    addOrderTail(form, withdrawalConsent, voucherCode);
    const std::optional<Json> data = co_await placeOrder(this, QStringLiteral("products/kvm/order"), form);
    if (!data)
        co_return std::nullopt;
    co_return orderIdOf(*data);
}

QCoro::Task<std::optional<Json>> Tavrel::orderPaperless(QString packageId, QString subdomain,
                                                        std::optional<QString> customDomain, bool acceptSurcharge,
                                                        QString voucherCode, bool withdrawalConsent)
{
    api::Form form{{QStringLiteral("paperless_package_id"), packageId}, {QStringLiteral("subdomain"), subdomain}};
    addOrderTail(form, withdrawalConsent, voucherCode);
    // custom_domain and accept_surcharge are sent only together, and only for a non-empty domain.
    // Otherwise acceptSurcharge is dropped.
    if (customDomain && !customDomain->isEmpty()) {
        form.add(QStringLiteral("custom_domain"), *customDomain)
            .addBool(QStringLiteral("accept_surcharge"), acceptSurcharge);
    }
    const std::optional<Json> data = co_await placeOrder(this, QStringLiteral("products/paperless/order"), form);
    if (!data)
        co_return std::nullopt;
    // Reshaped into exactly three keys. custom_domain and custom_domain_error are null when the
    // data is no object or lacks them.
    Json result = Json::object();
    result["id"] = api::toStd(orderIdOf(*data));
    result["custom_domain"] = data->is_object() ? data->value("custom_domain", Json()) : Json();
    result["custom_domain_error"] = data->is_object() ? data->value("custom_domain_error", Json()) : Json();
    co_return result;
}
