// Profile, security and billing operations of the controller.

#include "tavrel.h"

using api::Json;

namespace {

// A member of an object: null when absent (null counts as absent).
const Json *member(const Json &object, const char *key)
{
    // Non-objects also give null, so callers can pass any reply body without checking its kind
    // first.
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    // A key whose value is JSON null is treated like a missing key, so every reader below falls
    // back or skips in both cases.
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// A text member into out (fallback when absent); false when it is of
// another kind.
bool readText(const Json &object, const char *key, QString &out, const QString &fallback = QString())
{
    const Json *v = member(object, key);
    // Absent or null gives the fallback and true, so an optional text never fails a read. Only a
    // present value of another kind, such as the number 5, returns false.
    if (!v) {
        out = fallback;
        return true;
    }
    if (!v->is_string())
        return false;
    out = api::toQString(v->get<std::string>());
    return true;
}

// An amount of money in a text; 0 when it does not parse.
double decimalOf(const QString &text)
{
    return api::amountOf(text).value_or(0.0);
}

bool isTrue(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    // True only when the member exists, is a JSON boolean and is true. A string "true" or the
    // number 1 gives false.
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

// ---- Profile, login name and avatar ----

QCoro::Task<bool> Tavrel::getProfileData()
{
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("profile"));
    // A failed read ends here with false, and no field has been touched.
    if (!data)
        co_return false;
    const Json &d = *data;

    // Read whole into locals first: a value of the wrong kind anywhere
    // leaves every field as it was.
    const Json *moneyValue = member(d, "money");
    // money is the one required member. If it is absent, null or not a string, the whole load
    // fails. A string that does not parse still yields 0 through decimalOf.
    if (!moneyValue || !moneyValue->is_string())
        co_return false;
    const double newMoney = decimalOf(api::toQString(moneyValue->get<std::string>()));

    const Json *genderValue = member(d, "gender");
    // An absent or non-string gender becomes the empty text. That text falls through to the
    // neutral salutation below instead of failing the load.
    const std::string serverGender = genderValue && genderValue->is_string() ? genderValue->get<std::string>() : "";
    // changeProfileData maps these back: "Herr" to "MALE", "Frau" to "FEMALE", anything else to
    // "WITHOUT".
    const QString newGender = serverGender == "MALE"     ? QStringLiteral("Herr")
                              : serverGender == "FEMALE" ? QStringLiteral("Frau")
                                                         : QStringLiteral("Ohne Anrede");

    QString newFirstname, newLastname, newTelephone, newBirthdate, newCompany, newLoginUsername, newEmail,
        newAvatar, newSupportPin, newStreet, newHouseNumber, newCity, newCountry, newPostalCode;
    // The && chain stops at the first member of the wrong kind. Absent members become empty texts,
    // so the assignments below overwrite stored values with empty ones.
    const bool textsRead = readText(d, "firstname", newFirstname) && readText(d, "lastname", newLastname)
                           && readText(d, "telephone", newTelephone) && readText(d, "birthdate", newBirthdate)
                           && readText(d, "company", newCompany) && readText(d, "login_username", newLoginUsername)
                           && readText(d, "email", newEmail) && readText(d, "avatar_url", newAvatar)
                           && readText(d, "support_pin", newSupportPin) && readText(d, "street", newStreet)
                           && readText(d, "house_number", newHouseNumber) && readText(d, "city", newCity)
                           && readText(d, "country", newCountry) && readText(d, "postal_code", newPostalCode);
    if (!textsRead)
        co_return false;
    std::optional<QString> newUserId;
    // When id is absent, the stored userId is kept, because it is assigned only if this optional
    // holds a value.
    if (const Json *id = member(d, "id"))
        newUserId = api::textOf(*id);
    qint64 newTickets = 0;
    if (const Json *count = member(d, "tickets")) {
        // A present tickets value that api::wholeNumber rejects fails the load. An absent one
        // gives 0, not the previous count.
        const std::optional<qint64> n = api::wholeNumber(*count);
        if (!n)
            co_return false;
        newTickets = *n;
    }
    // Unlike the texts, role and is_staff keep their stored values when absent, because below only
    // a present value is assigned.
    std::optional<QString> newRole;
    if (const Json *roleValue = member(d, "role")) {
        if (!roleValue->is_string())
            co_return false;
        newRole = api::toQString(roleValue->get<std::string>());
    }
    std::optional<bool> newStaffFlag;
    if (const Json *staff = member(d, "is_staff")) {
        if (!staff->is_boolean())
            co_return false;
        newStaffFlag = staff->get<bool>();
    }

    // Fields are assigned only after every check has passed, so an early co_return leaves the
    // object as it was.
    money = newMoney;
    gender = newGender;
    firstname = newFirstname;
    lastname = newLastname;
    telephone = newTelephone;
    birthdate = newBirthdate;
    company = newCompany;
    loginUsername = newLoginUsername;
    if (newUserId)
        userId = *newUserId;
    email = newEmail;
    avatarUrl = _bustImageCache(newAvatar); // a new address on each load
    supportPin = newSupportPin;
    tickets = newTickets;
    street = newStreet;
    houseNumber = newHouseNumber;
    city = newCity;
    country = newCountry;
    postalCode = newPostalCode;
    if (newRole)
        role = *newRole;
    if (newStaffFlag)
        staffFlag = *newStaffFlag;
    // Records the access token this profile was read under; profileRead compares the current token
    // against it.
    m_profileReadWith = accessToken.value();
    save();
    co_return true;
}

bool Tavrel::profileRead() const
{
    // The profile counts as read only under the token that was current at load time. It is false
    // before any successful load, since the marker is empty, and again once the token changes.
    return !m_profileReadWith.isEmpty() && m_profileReadWith == accessToken.value();
}

QCoro::Task<bool> Tavrel::changeProfileData(QString salutation, QString company_, QString firstname_,
                                            QString lastname_, QString country_, QString city_, QString houseNumber_,
                                            QString street_, QString postalCode_, QString telephone_,
                                            QString birthdate_, std::optional<QString> avatar)
{
    // The scope object lives until the coroutine ends, across every await below.
    const WriteScope writing = _writing();
    const Session session = co_await _session(Access::write);
    // Any session state other than signedIn returns false before anything is sent.
    if (session != Session::signedIn)
        co_return false;
    // The avatar goes first, and a failed upload means no profile field is sent. When the optional
    // is empty, the upload is skipped.
    if (avatar && !co_await uploadAvatar(*avatar))
        co_return false;
    // Any other salutation, including the empty text, is sent as WITHOUT.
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
    // Only firstname and lastname pass through addIfNotEmpty. The other fields are always in the
    // form, so an empty text is sent for them.
    form.addIfNotEmpty(QStringLiteral("firstname"), firstname_).addIfNotEmpty(QStringLiteral("lastname"), lastname_);
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("profile"), form);
    if (!r.success())
        co_return false;
    // Local fields are not set from the arguments here. save stores the current state, and the
    // next getProfileData brings in the new values.
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::uploadAvatar(QString image)
{
    // A data address carries its Base64 after the first comma.
    const qsizetype comma = image.indexOf(QLatin1Char(','));
    // Example: "data:image/png;base64,iVBOR" sends "iVBOR". A text with no comma is sent whole.
    const QString base64 = comma >= 0 ? image.mid(comma + 1) : image;
    const api::Form form{{QStringLiteral("avatar"), base64}};
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Post, QStringLiteral("profile/avatar"), form);
    if (!data)
        co_return false;
    // A reply without avatar_url still succeeds and keeps the old avatarUrl. A non-string one
    // returns false even though the server took the upload.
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
    // The same profile endpoint as changeProfileData is used, but only the login name is posted.
    // The local field is set only after the write succeeds.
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
    // A successful body that is not an object becomes an empty object. This lets callers tell a
    // failure (nullopt) from a reply with no status ({}).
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
    // The whole reply comes back here, so the success state and the body's kind can be checked
    // below.
    const std::optional<api::ApiReply> reply = co_await _guardedRequest(
        api::Verb::Post, QStringLiteral("profile/email/confirm"), form, {}, LastError::errorText);
    if (!reply)
        co_return std::nullopt;
    const api::ApiReply &r = *reply;
    // A failed write, or a success without an object body, is passed to _noteFailure and yields
    // nullopt.
    if (!r.writeSucceeded() || !r.data.is_object()) {
        _noteFailure(r, LastError::errorText);
        co_return std::nullopt;
    }
    const Json *step = member(r.data, "step");
    // Only step "done" updates the local email. For any other step, the body is returned as is for
    // the caller to act on.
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
    // nullopt means the request failed. false covers both a false and a missing verified member.
    co_return isTrue(*data, "verified");
}

// ---- Web and app sessions ----

QCoro::Task<std::optional<Json>> Tavrel::getSecuritySessions()
{
    const std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("security/sessions"));
    // A body that is not an object is treated like a failed read.
    if (!data || !data->is_object())
        co_return std::nullopt;
    co_return data;
}

QCoro::Task<bool> Tavrel::revokeSession(QString sessionId)
{
    // The id is passed through api::seg before it is appended to the path.
    const QString path = QStringLiteral("security/sessions/") + api::seg(sessionId);
    // All four revoke calls pass LastError::untouched, while the e-mail calls pass errorText.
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
    QString link, moneyText;
    // link may be absent, which gives an empty link rather than a failure.
    if (!readText(*data, "link", link))
        co_return false;
    qint64 clickCount = 0;
    // When clicks is absent the count is 0. A present value that wholeNumber rejects fails the
    // load.
    if (const Json *clicks = member(*data, "clicks")) {
        const std::optional<qint64> n = api::wholeNumber(*clicks);
        if (!n)
            co_return false;
        clickCount = *n;
    }
    // An absent money gives the empty text, which decimalOf turns into 0.
    if (!readText(*data, "money", moneyText))
        co_return false;
    // All three fields are assigned only after every read has passed.
    affiliateLink = link;
    affiliateLinkClicks = clickCount;
    affiliateLinkMoney = decimalOf(moneyText);
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::changeAffiliateData(QString slug)
{
    const api::Form form{{QStringLiteral("slug"), slug}};
    if (!co_await _guardedWrite(api::Verb::Post, QStringLiteral("affiliate/link"), form, LastError::errorText))
        co_return false;
    // affiliateLink is not set to the new slug here; getAffiliateData reloads it.
    save();
    co_return true;
}

QCoro::Task<std::optional<Json>> Tavrel::getTransactions()
{
    std::optional<Json> data = co_await _guardedRead(api::Verb::Get, QStringLiteral("transactions"));
    if (!data)
        co_return std::nullopt;
    const Json *list = member(*data, "transactions");
    // The list is returned only when the body holds an array under transactions; the rest of the
    // body is dropped.
    if (!list || !list->is_array())
        co_return std::nullopt;
    // Moved out, not copied: a large account's list is long.
    co_return std::move(*const_cast<Json *>(list));
}

QCoro::Task<std::optional<QString>> Tavrel::topUp(QString amount, QString method, bool withdrawalConsent)
{
    const WriteScope writing = _writing();
    const Session session = co_await _session(Access::write);
    // Also when signed out: an earlier call's text or flag would be taken
    // as the reason of this one.
    emailUnverified = false;
    // orderError is cleared, so a caller that gets nullopt and reads it sees no text from before.
    if (session != Session::signedIn) {
        orderError.reset();
        co_return std::nullopt;
    }
    api::Form form{{QStringLiteral("amount"), amount}, {QStringLiteral("method"), method}};
    // The consent member is sent only when true. false leaves it out of the form instead of
    // sending "false".
    if (withdrawalConsent)
        form.add(QStringLiteral("withdrawal_consent"), QStringLiteral("true"));
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("billing/topup"), form);
    if (!r.success()) {
        // Both error fields are set from the same failed reply.
        emailUnverified = _isEmailUnverifiedError(r);
        orderError = _errorMessage(r);
        co_return std::nullopt;
    }
    const Json *checkout = member(r.data, "checkout_url");
    // A success without a checkout address gives nullopt with orderError empty. That separates it
    // from a server error, which sets a message.
    if (!checkout || !checkout->is_string()) {
        orderError.reset();
        co_return std::nullopt;
    }
    co_return api::toQString(checkout->get<std::string>());
}

QCoro::Task<std::optional<QString>> Tavrel::redeemVoucher(QString code)
{
    const WriteScope writing = _writing();
    const Session session = co_await _session(Access::write);
    if (session != Session::signedIn) {
        orderError.reset(); // (signed out too: not an earlier call's text)
        co_return std::nullopt;
    }
    const api::Form form{{QStringLiteral("code"), code}};
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("billing/voucher/redeem"), form);
    // Unlike topUp, emailUnverified is not touched on any path here.
    if (!r.success()) {
        orderError = _errorMessage(r);
        co_return std::nullopt;
    }
    const Json *balance = member(r.data, "balance");
    // The balance comes back as the server's text. It is not parsed with decimalOf, and money is
    // not updated here.
    if (!balance || !balance->is_string()) {
        orderError.reset();
        co_return std::nullopt;
    }
    co_return api::toQString(balance->get<std::string>());
}
