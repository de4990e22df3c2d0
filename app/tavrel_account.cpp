// Profile, security and billing operations of the controller.

#include "tavrel.h"

using api::Json;

namespace {

// A member of an object: null when absent (null counts as absent).
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// A text member into out (fallback when absent); false when it is of
// another kind.
bool readText(const Json &object, const char *key, QString &out, const QString &fallback = QString())
{
    const Json *v = member(object, key);
    if (!v) {
        out = fallback;
        return true;
    }
    if (!v->is_string())
        return false;
    out = api::toQString(v->get<std::string>());
    return true;
}

// A decimal text with a decimal point; 0 when it does not parse.
double decimalOf(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

bool isTrue(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

// ---- Profile, login name and avatar ----

QCoro::Task<bool> Tavrel::getProfileData()
{
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("profile"));
    if (!data)
        co_return false;
    const Json &d = *data;

    const Json *moneyValue = member(d, "money");
    if (!moneyValue || !moneyValue->is_string())
        co_return false;
    money = decimalOf(api::toQString(moneyValue->get<std::string>()));

    const Json *genderValue = member(d, "gender");
    const std::string serverGender = genderValue && genderValue->is_string() ? genderValue->get<std::string>() : "";
    gender = serverGender == "MALE" ? QStringLiteral("Herr")
             : serverGender == "FEMALE" ? QStringLiteral("Frau")
                                        : QStringLiteral("Ohne Anrede");

    // Copied one by one: a value of the wrong kind ends the load there.
    QString text;
    if (!readText(d, "firstname", text)) co_return false;
    firstname = text;
    if (!readText(d, "lastname", text)) co_return false;
    lastname = text;
    if (!readText(d, "telephone", text)) co_return false;
    telephone = text;
    if (!readText(d, "birthdate", text)) co_return false;
    birthdate = text;
    if (!readText(d, "company", text)) co_return false;
    company = text;
    if (!readText(d, "login_username", text)) co_return false;
    loginUsername = text;
    if (const Json *id = member(d, "id"))
        userId = api::textOf(*id);
    if (!readText(d, "email", text)) co_return false;
    email = text;
    if (!readText(d, "avatar_url", text)) co_return false;
    avatarUrl = _bustImageCache(text); // a new address on each load
    if (!readText(d, "support_pin", text)) co_return false;
    supportPin = text;
    if (const Json *count = member(d, "tickets")) {
        const std::optional<qint64> n = api::wholeNumber(*count);
        if (!n)
            co_return false;
        tickets = *n;
    } else {
        tickets = 0;
    }
    if (!readText(d, "street", text)) co_return false;
    street = text;
    if (!readText(d, "house_number", text)) co_return false;
    houseNumber = text;
    if (!readText(d, "city", text)) co_return false;
    city = text;
    if (!readText(d, "country", text)) co_return false;
    country = text;
    if (!readText(d, "postal_code", text)) co_return false;
    postalCode = text;
    if (const Json *roleValue = member(d, "role")) {
        if (!roleValue->is_string())
            co_return false;
        role = api::toQString(roleValue->get<std::string>());
    }
    if (const Json *staff = member(d, "is_staff")) {
        if (!staff->is_boolean())
            co_return false;
        staffFlag = staff->get<bool>();
    }
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::changeProfileData(QString salutation, QString company_, QString firstname_,
                                            QString lastname_, QString country_, QString city_, QString houseNumber_,
                                            QString street_, QString postalCode_, QString telephone_,
                                            QString birthdate_, std::optional<QString> avatar)
{
    const Session session = co_await _session();
    if (session != Session::signedIn)
        co_return false;
    if (avatar && !co_await uploadAvatar(*avatar))
        co_return false;
    const QString serverGender = salutation == QLatin1String("Herr")   ? QStringLiteral("MALE")
                                 : salutation == QLatin1String("Frau") ? QStringLiteral("FEMALE")
                                                                      : QStringLiteral("WITHOUT");
    api::Form form{{QStringLiteral("gender"), serverGender},
                   {QStringLiteral("telephone"), telephone_},
                   {QStringLiteral("birthdate"), birthdate_},
                   {QStringLiteral("company"), company_},
                   {QStringLiteral("street"), street_},
                   {QStringLiteral("house_number"), houseNumber_},
                   {QStringLiteral("postal_code"), postalCode_},
                   {QStringLiteral("city"), city_},
                   {QStringLiteral("country"), country_}};
    form.addIfNotEmpty(QStringLiteral("firstname"), firstname_).addIfNotEmpty(QStringLiteral("lastname"), lastname_);
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("profile"), form);
    if (!r.success())
        co_return false;
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::uploadAvatar(QString image)
{
    // A data address carries its Base64 after the first comma.
    const qsizetype comma = image.indexOf(QLatin1Char(','));
    const QString base64 = comma >= 0 ? image.mid(comma + 1) : image;
    const api::Form form{{QStringLiteral("avatar"), base64}};
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Post, QStringLiteral("profile/avatar"), form);
    if (!data)
        co_return false;
    if (const Json *address = member(*data, "avatar_url")) {
        if (!address->is_string())
            co_return false;
        avatarUrl = _bustImageCache(api::toQString(address->get<std::string>()));
    }
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::setLoginUsername(QString name)
{
    const api::Form form{{QStringLiteral("login_username"), name}};
    if (!co_await _guardedWrite(api::Verb::Post, QStringLiteral("profile"), form, LastError::message))
        co_return false;
    loginUsername = name;
    save();
    co_return true;
}

// ---- E-mail change and verification mail ----

QCoro::Task<std::optional<Json>> Tavrel::getEmailChangeStatus()
{
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("profile/email"));
    if (!data)
        co_return std::nullopt;
    co_return data->is_object() ? *data : Json::object();
}

QCoro::Task<bool> Tavrel::startEmailChange(QString newEmail)
{
    const api::Form form{{QStringLiteral("email"), newEmail}};
    co_return co_await _guardedWrite(api::Verb::Post, QStringLiteral("profile/email"), form, LastError::errorText);
}

QCoro::Task<std::optional<Json>> Tavrel::confirmEmailChangeCode(QString code)
{
    const api::Form form{{QStringLiteral("code"), code}};
    const std::optional<api::ApiReply> reply = co_await _guardedRequest(
        api::Verb::Post, QStringLiteral("profile/email/confirm"), form, {}, LastError::errorText);
    if (!reply)
        co_return std::nullopt;
    const api::ApiReply &r = *reply;
    if (!r.success() || !r.data.is_object()) {
        _noteFailure(r, LastError::errorText);
        co_return std::nullopt;
    }
    const Json *step = member(r.data, "step");
    if (step && step->is_string() && step->get<std::string>() == "done") {
        const Json *address = member(r.data, "email");
        // Not saved here: the next profile load does.
        if (address && address->is_string())
            email = api::toQString(address->get<std::string>());
    }
    co_return r.data;
}

QCoro::Task<bool> Tavrel::cancelEmailChange()
{
    co_return co_await _guardedWrite(api::Verb::Delete, QStringLiteral("profile/email"), {}, LastError::errorText);
}

QCoro::Task<std::optional<bool>> Tavrel::resendVerificationEmail()
{
    const std::optional<Json> data = co_await _guardedRead(
        api::Verb::Post, QStringLiteral("email/verification-notification"), {}, {}, LastError::errorText);
    if (!data)
        co_return std::nullopt;
    co_return isTrue(*data, "verified");
}

// ---- Web and app sessions ----

QCoro::Task<std::optional<Json>> Tavrel::getSecuritySessions()
{
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("security/sessions"));
    if (!data || !data->is_object())
        co_return std::nullopt;
    co_return data;
}

QCoro::Task<bool> Tavrel::revokeSession(QString sessionId)
{
    const QString path = QStringLiteral("security/sessions/") + api::seg(sessionId);
    co_return co_await _guardedWrite(api::Verb::Delete, path, {}, LastError::untouched);
}

QCoro::Task<bool> Tavrel::revokeAllSessions()
{
    const QString path = QStringLiteral("security/sessions/revoke-others");
    co_return co_await _guardedWrite(api::Verb::Post, path, {}, LastError::untouched);
}

QCoro::Task<bool> Tavrel::revokeAppSession(QString appSessionId)
{
    const QString path = QStringLiteral("security/app-sessions/") + api::seg(appSessionId);
    co_return co_await _guardedWrite(api::Verb::Delete, path, {}, LastError::untouched);
}

QCoro::Task<bool> Tavrel::revokeOtherAppSessions()
{
    const QString path = QStringLiteral("security/app-sessions/revoke-others");
    co_return co_await _guardedWrite(api::Verb::Post, path, {}, LastError::untouched);
}

// ---- Affiliate link, transactions, top-up and vouchers ----

QCoro::Task<bool> Tavrel::getAffiliateData()
{
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("affiliate"));
    if (!data)
        co_return false;
    QString text;
    if (!readText(*data, "link", text))
        co_return false;
    affiliateLink = text;
    if (const Json *clicks = member(*data, "clicks")) {
        const std::optional<qint64> n = api::wholeNumber(*clicks);
        if (!n)
            co_return false;
        affiliateLinkClicks = *n;
    } else {
        affiliateLinkClicks = 0;
    }
    if (!readText(*data, "money", text))
        co_return false;
    affiliateLinkMoney = decimalOf(text);
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::changeAffiliateData(QString slug)
{
    const api::Form form{{QStringLiteral("slug"), slug}};
    if (!co_await _guardedWrite(api::Verb::Post, QStringLiteral("affiliate/link"), form, LastError::errorText))
        co_return false;
    save();
    co_return true;
}

QCoro::Task<std::optional<Json>> Tavrel::getTransactions()
{
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("transactions"));
    if (!data)
        co_return std::nullopt;
    const Json *list = member(*data, "transactions");
    if (!list || !list->is_array())
        co_return std::nullopt;
    co_return *list;
}

QCoro::Task<std::optional<QString>> Tavrel::topUp(QString amount, QString method, bool withdrawalConsent)
{
    const Session session = co_await _session();
    // Also when signed out: an earlier call's text or flag would be taken
    // as the reason of this one.
    emailUnverified = false;
    if (session != Session::signedIn) {
        orderError.reset();
        co_return std::nullopt;
    }
    api::Form form{{QStringLiteral("amount"), amount}, {QStringLiteral("method"), method}};
    if (withdrawalConsent)
        form.add(QStringLiteral("withdrawal_consent"), QStringLiteral("true"));
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("billing/topup"), form);
    if (!r.success()) {
        emailUnverified = _isEmailUnverifiedError(r);
        orderError = _errorMessage(r);
        co_return std::nullopt;
    }
    const Json *checkout = member(r.data, "checkout_url");
    if (!checkout || !checkout->is_string()) {
        orderError.reset();
        co_return std::nullopt;
    }
    co_return api::toQString(checkout->get<std::string>());
}

QCoro::Task<std::optional<QString>> Tavrel::redeemVoucher(QString code)
{
    const Session session = co_await _session();
    if (session != Session::signedIn) {
        orderError.reset(); // (signed out too: not an earlier call's text)
        co_return std::nullopt;
    }
    const api::Form form{{QStringLiteral("code"), code}};
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("billing/voucher/redeem"), form);
    if (!r.success()) {
        orderError = _errorMessage(r);
        co_return std::nullopt;
    }
    const Json *balance = member(r.data, "balance");
    if (!balance || !balance->is_string()) {
        orderError.reset();
        co_return std::nullopt;
    }
    co_return api::toQString(balance->get<std::string>());
}
