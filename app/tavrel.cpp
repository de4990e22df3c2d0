/*
 * Holds the signed-in account's state, stores it and talks to the backend. Account fields are
 * saved as one JSON entry in the key-value store and the access token separately in the credential
 * store, through one serial queue; load reads both back, and an entry with any value of the wrong
 * kind is rejected as a whole. Requests follow one path: endpoint builds the URL, makeRequest adds
 * token and form, and _send counts writes and decodes long replies on a worker. Guarded requests
 * check the session first and record failure texts in lastError.
 */
#include "tavrel.h"

#include "clock.h"
#include "main.h"
#include "models/auth.h"
#include "models/gender.h"
#include "platform/credential_store.h"
#include "platform/key_value_store.h"
#include "platform/platform.h"
#include "platform/serial_queue.h"
#include "settings.h"
#include "ui/screen_frame.h"
#include "ui/secret_clipboard.h"

#include "engine/channels.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <limits>

using api::Json;

// Key of the JSON entry in the key-value store; the token is kept in the credential store instead.
const QString Tavrel::kStoreKey = QStringLiteral("tavrel");

Tavrel::Tavrel(QNetworkAccessManager *http, QString baseUrl, QObject *parent)
    : QObject(parent),
      m_baseUrl(baseUrl.isEmpty() ? QString::fromUtf8(settings::kApiBaseUrl) : std::move(baseUrl)),
      m_storeQueue(new platform::SerialQueue(this))
{
    client = new MaintenanceAwareClient(http, this);
    // advanced fires after each queued job; savesFinished is emitted only when the queue has
    // nothing left.
    connect(m_storeQueue, &platform::SerialQueue::advanced, this, [this] {
        if (m_storeQueue->idle())
            emit savesFinished();
    });
}

Tavrel::~Tavrel()
{
    // Requests still under way end here with their failure, while every
    // field their operations touch is still alive; store writes still queued
    // end with the queue, unwritten.
    if (client)
        client->shutDown();
    m_replySteps.cancel();
}

// ---------------------------------------------------------------------------
// Persistence

namespace {

// Shorthand for storing a QString as std::string in the JSON.
std::string s(const QString &text) { return text.toStdString(); }

// A member of the entry: absent and null count as "not stored".
const Json *member(const Json &entry, const char *key)
{
    // A missing key and a JSON null both give nullptr, so every reader leaves its default and
    // reports success.
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool readText(const Json &entry, const char *key, QString &out)
{
    // Returns false only for a present value of another kind; an absent one leaves out unchanged.
    const Json *v = member(entry, key);
    if (!v)
        return true;
    if (!v->is_string())
        return false;
    out = api::toQString(v->get<std::string>());
    return true;
}

// Whole 64-bit integers; anything wider was never written by us.
bool readInt(const Json &entry, const char *key, qint64 &out)
{
    const Json *v = member(entry, key);
    if (!v)
        return true;
    // An unsigned value above qint64's maximum fails instead of wrapping: 9223372036854775808
    // exceeds 9223372036854775807, so the call returns false.
    if (v->is_number_unsigned()) {
        if (v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(v->get<std::uint64_t>());
        return true;
    }
    // Signed integers pass here; a floating value such as 1.5 fails.
    if (!v->is_number_integer())
        return false;
    out = v->get<std::int64_t>();
    return true;
}

bool readNumber(const Json &entry, const char *key, double &out)
{
    const Json *v = member(entry, key);
    if (!v)
        return true;
    // Only amounts of money are stored as numbers; one beyond any amount
    // makes the entry unreadable like a value of the wrong kind.
    const std::optional<double> amount = v->is_number() ? api::amountOf(*v) : std::nullopt;
    if (!amount)
        return false;
    out = *amount;
    return true;
}

bool readFlag(const Json &entry, const char *key, bool &out)
{
    const Json *v = member(entry, key);
    if (!v)
        return true;
    if (!v->is_boolean())
        return false;
    out = v->get<bool>();
    return true;
}

// The persisted values as read, applied only once all of them could be read.
struct Entry {
    // Collects the parsed values so that a half-read entry never reaches the controller's fields.
    double money = 0.0;
    QString gender;
    QString company, firstname, lastname, email, avatarUrl, monthlyCosts, supportPin;
    qint64 tickets = 0;
    QString affiliateLink;
    qint64 affiliateLinkClicks = 0;
    double affiliateLinkMoney = 0.0;
    QString productId;
    ProductType productType = ProductType::unknown;
    QString productName, domainName, expire;
    ProductStatus status = ProductStatus::unknown;
    QString statusRaw, cores;
    qint64 memory = 0;
    QString disc;
    double price = 0.0;
    QString manageUrl;
    // Same defaults as reset(): an entry without "twofactor_enabled" reads as "no".
    QString twofactorEnabled = QStringLiteral("no");
    bool biometricsOn = false, newsOn = false, discountOn = false, loginUsernamePromptDismissed = false;
    std::optional<QString> legacyToken;
};

std::optional<Entry> parseEntry(const QString &text)
{
    const Json json = api::parseJson(text);
    if (!json.is_object())
        return std::nullopt;
    Entry e;
    // The && chain stops at the first value of a wrong kind, and any single failure rejects the
    // whole entry.
    bool ok = readNumber(json, "money", e.money) && readText(json, "company", e.company)
        && readText(json, "firstname", e.firstname) && readText(json, "lastname", e.lastname)
        && readText(json, "email", e.email) && readText(json, "avatar_url", e.avatarUrl)
        && readText(json, "monthly_costs", e.monthlyCosts) && readText(json, "support_pin", e.supportPin)
        && readInt(json, "tickets", e.tickets) && readText(json, "affiliate_link", e.affiliateLink)
        && readInt(json, "affiliate_link_clicks", e.affiliateLinkClicks)
        && readNumber(json, "affiliate_link_money", e.affiliateLinkMoney)
        && readText(json, "productid", e.productId) && readText(json, "productname", e.productName)
        && readText(json, "domainName", e.domainName) && readText(json, "expire", e.expire)
        && readText(json, "statusRaw", e.statusRaw) && readText(json, "cores", e.cores)
        && readInt(json, "memory", e.memory) && readText(json, "disc", e.disc) && readNumber(json, "price", e.price)
        && readText(json, "lgnurl", e.manageUrl) && readText(json, "twofactor_enabled", e.twofactorEnabled)
        && readFlag(json, "biometricsOn", e.biometricsOn) && readFlag(json, "newsOn", e.newsOn)
        && readFlag(json, "discountOn", e.discountOn)
        && readFlag(json, "loginUsernamePromptDismissed", e.loginUsernamePromptDismissed);
    // Mapped or not read below, but of a fixed kind all the same.
    QString storedGender, storedType, storedStatus, legacyToken;
    bool storedVerified = false;
    // "twofactorAuthenticated" is read only to check its kind; _readEntry does not use its value.
    ok = ok && readText(json, "gender", storedGender) && readText(json, "producttype", storedType)
        && readText(json, "status", storedStatus) && readFlag(json, "twofactorAuthenticated", storedVerified)
        && readText(json, "accessToken", legacyToken);
    if (!ok)
        return std::nullopt;

    // The stored raw values are mapped through gender::displayForm and the two parse functions.
    e.gender = gender::displayForm(storedGender);
    e.productType = product_type::parse(storedType);
    e.status = product_status::parse(storedStatus);
    // Presence decides: an absent or null "accessToken" leaves legacyToken unset, so _readEntry
    // keeps the current token.
    if (member(json, "accessToken"))
        e.legacyToken = legacyToken;
    return e;
}

} // namespace

// Fields change only when parseEntry accepted every value; on false none has been touched.
bool Tavrel::_readEntry(const QString &text)
{
    const std::optional<Entry> parsed = parseEntry(text);
    if (!parsed)
        return false;
    const Entry &e = *parsed;
    money = e.money;
    gender = e.gender;
    company = e.company;
    firstname = e.firstname;
    lastname = e.lastname;
    email = e.email;
    avatarUrl = e.avatarUrl;
    monthlyCosts = e.monthlyCosts;
    supportPin = e.supportPin;
    tickets = e.tickets;
    affiliateLink = e.affiliateLink;
    affiliateLinkClicks = e.affiliateLinkClicks;
    affiliateLinkMoney = e.affiliateLinkMoney;
    productId = e.productId;
    productType = e.productType;
    productName = e.productName;
    domainName = e.domainName;
    expire = e.expire;
    status = e.status;
    statusRaw = e.statusRaw;
    cores = e.cores;
    memory = e.memory;
    disc = e.disc;
    price = e.price;
    manageUrl = e.manageUrl;
    twofactorEnabled = e.twofactorEnabled;
    // Not read back: a verified second factor only survives a restart behind
    // the local-authentication lock.
    twofactorAuthenticated = e.biometricsOn;
    biometricsOn = e.biometricsOn;
    newsOn = e.newsOn;
    discountOn = e.discountOn;
    loginUsernamePromptDismissed = e.loginUsernamePromptDismissed;
    if (e.legacyToken)
        accessToken = *e.legacyToken; // replaced by the credential store's token when it has one
    return true;
}

Tavrel *Tavrel::fromJson(const QString &text, QString baseUrl)
{
    // No network manager is given, and the object has no parent; the caller owns it.
    auto *t = new Tavrel(nullptr, std::move(baseUrl));
    // A rejected entry deletes the new controller and returns nullptr, so load falls back to
    // defaults.
    if (!t->_readEntry(text)) {
        delete t;
        return nullptr;
    }
    return t;
}

QCoro::Task<Tavrel *> Tavrel::load(QString baseUrl)
{
    const std::optional<QString> stored = co_await platform::kv::getString(kStoreKey);
    // A missing or unreadable entry gives a fresh controller without reading the credential store;
    // its m_storedToken stays unset, so the first save writes the token store.
    Tavrel *t = stored ? fromJson(*stored, baseUrl) : nullptr;
    if (!t) {
        t = new Tavrel(nullptr, baseUrl);
        co_return t;
    }
    const std::optional<QString> token = co_await platform::credentialStore()->read();
    // Records what the credential store holds (empty when nothing), so _writeStores can skip
    // writing an unchanged token.
    t->m_storedToken = token.value_or(QString());
    // The credential store's token replaces the entry's legacy one only when it is non-empty and
    // has no control characters.
    if (token && !token->isEmpty() && !api::hasControlCharacters(*token))
        t->accessToken = *token;
    else if (api::hasControlCharacters(t->accessToken.value()))
        t->accessToken = QString(); // a damaged stored token counts as absent
    // else: the entry's old "accessToken" (if any) stays; the next save moves it.
    co_return t;
}

// The keys written here are the ones parseEntry reads back. accessToken is not among them, nor are
// userId, loginUsername, the address fields or products.
Json Tavrel::toJsonObject() const
{
    Json j = Json::object();
    j["money"] = double(money.value());
    j["gender"] = s(gender);
    j["company"] = s(company);
    j["firstname"] = s(firstname);
    j["lastname"] = s(lastname);
    j["email"] = s(email);
    j["avatar_url"] = s(avatarUrl);
    j["monthly_costs"] = s(monthlyCosts);
    j["support_pin"] = s(supportPin);
    j["tickets"] = tickets.value();
    j["affiliate_link"] = s(affiliateLink);
    j["affiliate_link_clicks"] = affiliateLinkClicks.value();
    j["affiliate_link_money"] = double(affiliateLinkMoney.value());
    j["productid"] = s(productId);
    j["producttype"] = s(product_type::name(productType));
    j["productname"] = s(productName);
    j["domainName"] = s(domainName);
    j["expire"] = s(expire);
    j["status"] = s(product_status::name(status));
    j["statusRaw"] = s(statusRaw);
    j["cores"] = s(cores);
    j["memory"] = memory.value();
    j["disc"] = s(disc);
    j["price"] = double(price.value());
    j["lgnurl"] = s(manageUrl);
    j["twofactor_enabled"] = s(twofactorEnabled);
    j["twofactorAuthenticated"] = twofactorAuthenticated.value();
    j["biometricsOn"] = biometricsOn.value();
    j["newsOn"] = newsOn.value();
    j["discountOn"] = discountOn.value();
    j["loginUsernamePromptDismissed"] = loginUsernamePromptDismissed.value();
    return j;
}

QString Tavrel::toJson() const { return api::toQString(toJsonObject().dump()); }

// The entry is written first, then the token, and only if it differs from m_storedToken. For
// example, with "abc" stored and accessToken "abc" the credential store is not called; an empty
// accessToken calls remove().
QCoro::Task<void> Tavrel::_writeStores()
{
    // Read at the moment of writing: the newest values win.
    QPointer<Tavrel> self(this);
    const QString entry = toJson();
    const QString token = accessToken;
    co_await platform::kv::setString(kStoreKey, entry);
    // self is checked because the controller may have been destroyed during the await.
    if (!self || (m_storedToken && *m_storedToken == token))
        co_return;
    auto store = platform::credentialStore();
    const bool ok = token.isEmpty() ? co_await store->remove() : co_await store->write(token);
    if (!self)
        co_return;
    // After a failed write the stored state is unknown, so m_storedToken is forgotten and the next
    // save tries the credential store again.
    if (ok)
        m_storedToken = token;
    else
        m_storedToken.reset();
}

QCoro::Task<void> Tavrel::_clearStores()
{
    QPointer<Tavrel> self(this);
    co_await platform::kv::clear();
    const bool ok = co_await platform::credentialStore()->remove();
    if (!self)
        co_return;
    // As in _writeStores: a successful removal records an empty stored token, and a failure
    // forgets what is stored.
    if (ok)
        m_storedToken = QString();
    else
        m_storedToken.reset();
}

QCoro::Task<void> Tavrel::save()
{
    // Each save is queued behind earlier saves and clears, so they run one after another.
    co_await m_storeQueue->run([this] { return _writeStores(); });
}

bool Tavrel::savesPending() const { return !m_storeQueue->idle(); }

// Runs a nested event loop until the queue is idle or timeoutMs has passed, and returns whether
// every queued job ended.
bool Tavrel::finishPendingSaves(int timeoutMs)
{
    if (m_storeQueue->idle())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(m_storeQueue, &platform::SerialQueue::advanced, &loop, [this, &loop] {
        if (m_storeQueue->idle())
            loop.quit();
    });
    loop.exec();
    return m_storeQueue->idle();
}

QCoro::Task<void> Tavrel::reset()
{
    // A password copied in this session must not outlive it.
    ui::clearCopiedSecret();
    // Clears the session fields, then queues a clear of both stores followed by a save of the
    // cleared state. In that save the empty token equals the empty m_storedToken left by a
    // successful clear, so the credential store is not called again.
    accessToken = QString();
    avatarUrl = QString();
    monthlyCosts = QString();
    supportPin = QString();
    tickets = 0;
    money = 0.0;
    userId = QString();
    loginUsername = QString();
    loginUsernamePromptDismissed = false;
    firstname = QString();
    lastname = QString();
    email = QString();
    twofactorEnabled = QStringLiteral("no");
    affiliateLink = QString();
    affiliateLinkClicks = 0;
    affiliateLinkMoney = 0.0;
    productId = QString();
    productType = ProductType::unknown;
    productName = QString();
    domainName = QString();
    expire = QString();
    status = ProductStatus::unknown;
    statusRaw = QString();
    cores = QString();
    memory = 0;
    disc = QString();
    price = 0.0;
    manageUrl = QString();
    url = QString();
    adminUser = QString();
    adminPassword = QString();
    twofactorAuthenticated = false;
    biometricsOn = false;
    // biometricsAvailable describes the device, not the account: kept.
    newsOn = false;
    discountOn = false;
    role = QString();
    staffFlag = false;
    gender = QString();
    // The previous user's personal and product data must not outlive the
    // session (nor be saved back by the next user).
    company = QString();
    country = QString();
    city = QString();
    street = QString();
    houseNumber = QString();
    postalCode = QString();
    telephone = QString();
    birthdate = QString();
    ip = QString();
    suspensionReason = std::nullopt;
    suspensionLastDay = std::nullopt;
    suspensionDaysLeft = std::nullopt;
    suspensionProviderPending = std::nullopt;
    kvmRootPassword = QString();

    products = QList<Produkt>();

    QPointer<Tavrel> self(this);
    co_await m_storeQueue->run([this] { return _clearStores(); });
    // The save is skipped when the controller was destroyed while the clear ran.
    if (!self)
        co_return;
    co_await save();
}

// ---------------------------------------------------------------------------
// Getters and small routines

bool Tavrel::isStaff() const
{
    // Either the staff flag or a role of "admin" or "support" is enough.
    return staffFlag.value() || role.value() == QLatin1String("admin") || role.value() == QLatin1String("support");
}

QString Tavrel::avatarDisplayUrl() const
{
    if (!avatarUrl.value().isEmpty())
        return avatarUrl;
    // Without an avatar URL, the address is built from the MD5 hex of the trimmed, lower-cased
    // e-mail with size 200; an empty e-mail gives an empty string.
    const QString mail = email.value().trimmed().toLower();
    if (mail.isEmpty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(mail.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromUtf8(settings::kGravatarHost) + QStringLiteral("/avatar/") + QString::fromLatin1(hash)
        + QStringLiteral("?s=200");
}

QList<DashboardInfo> Tavrel::dashboardGridItems() const
{
    // The monthly tile sums the product prices and does not use monthlyCosts. For example, prices
    // 4.99 and 10.00 give "14.99€".
    double monthly = 0.0;
    for (const Produkt &p : products.value())
        monthly += p.price;
    const auto euro = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral("€"); };
    QList<DashboardInfo> items;
    items.append({QStringLiteral("account_balance_wallet"), QStringLiteral("Guthaben"), euro(money),
                  QColor(0x3B, 0x6F, 0xEA), {}});
    items.append({QStringLiteral("calendar_month"), QStringLiteral("Monatliche Kosten"), euro(monthly),
                  QColor(0xE2, 0xA1, 0x3A), {}});
    // Only the tickets tile has an action: it opens the web portal's tickets page in an external
    // application through the UrlOpener channel and ignores the result.
    items.append({QStringLiteral("confirmation_number"), QStringLiteral("Tickets"), QString::number(tickets.value()),
                  QColor(0xA4, 0xCD, 0xFF), [] {
                      const QString address = QString::fromUtf8(settings::kWebPortalUrl) + QStringLiteral("/tickets");
                      platform::channel(engine::channels::UrlOpener)
                          .invoke(QStringLiteral("launch"),
                                  QVariantMap{{QStringLiteral("url"), address},
                                              {QStringLiteral("mode"), QStringLiteral("externalApplication")}},
                                  [](engine::MethodResult) {});
                  }});
    items.append({QStringLiteral("support_agent"), QStringLiteral("Support PIN"), supportPin,
                  QColor(0x00, 0x7E, 0xE5), {}});
    return items;
}

bool Tavrel::shouldSuppressPushDialog() const
{
    // True only while now is before the stored time, which suppressNextPushDialog sets 8 seconds
    // ahead.
    return pushDialogSuppressedUntil && timing::now() < *pushDialogSuppressedUntil;
}

void Tavrel::suppressNextPushDialog() { pushDialogSuppressedUntil = timing::now().addSecs(8); }

void Tavrel::openMenu(QWidget *context)
{
    if (auto *frame = ui::ScreenFrame::of(context))
        frame->openDrawer();
}

void Tavrel::closeMenu(QWidget *context)
{
    if (auto *frame = ui::ScreenFrame::of(context))
        frame->closeDrawer();
}

QString Tavrel::_bustImageCache(const std::optional<QString> &address)
{
    if (!address || address->isEmpty())
        return {};
    // For example, "a.png" becomes "a.png?_v=<now in ms>", and "a.png?x=1" becomes
    // "a.png?x=1&_v=<now in ms>". A missing or empty address gives an empty string.
    const QChar sep = address->contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return *address + sep + QStringLiteral("_v=") + QString::number(timing::nowMs());
}

QCoro::Task<void> Tavrel::getBiometricStatus(Auth *localAuth)
{
    // An Auth passed in is used instead of the global one; without either, biometrics count as
    // unavailable.
    QPointer<Auth> a(localAuth ? localAuth : ::auth);
    QPointer<Tavrel> self(this);
    if (!a) {
        biometricsAvailable = false;
        co_return;
    }
    const bool biometrics = co_await a->biomentricsOn();
    // The device is asked only if the Auth object still exists after the first await; both answers
    // must be true.
    const bool supported = a ? co_await a->deviceSupports() : false;
    if (self)
        biometricsAvailable = biometrics && supported;
}

// ---------------------------------------------------------------------------
// The session check

QCoro::Task<std::optional<bool>> Tavrel::validateAccessToken(QString token)
{
    // An empty token counts as signed out without any request.
    if (token.isEmpty())
        co_return false;
    const api::ApiReply reply = co_await requestWithToken(api::Verb::Get, QStringLiteral("auth/check"), token);
    // A broken reply gives no value (unknown), which is kept apart from false (token rejected).
    if (reply.broken())
        co_return std::nullopt;
    co_return reply.success();
}

QCoro::Task<std::optional<bool>> Tavrel::isLoggedIn()
{
    // Once the window is closing nothing new starts: like a check that failed.
    if (m_closing)
        co_return std::nullopt;
    const std::optional<bool> answer = co_await _checkSession();
    co_return answer;
}

QCoro::Task<std::optional<bool>> Tavrel::_checkSession()
{
    // With the second factor "yes" no request is made: the session holds only with a token and a
    // verified factor, which after a restart _readEntry restores only when biometricsOn is set.
    if (twofactorEnabled.value() == QLatin1String("yes"))
        co_return !accessToken.value().isEmpty() && twofactorAuthenticated.value();
    const QString token = accessToken;
    const std::optional<bool> valid = co_await validateAccessToken(token);
    if (!valid)
        co_return std::nullopt;
    // The token was copied before the await, so a change to accessToken meanwhile does not affect
    // this answer.
    co_return *valid && !token.isEmpty();
}

QCoro::Task<Tavrel::Session> Tavrel::_session(Access access)
{
    // A read asked for while the window closes is not started; a write still
    // belongs to what the user started.
    if (m_closing && access == Access::read)
        co_return Session::failed;
    // No answer gives failed; otherwise true gives signedIn and false gives signedOut.
    const std::optional<bool> answer = co_await _checkSession();
    if (!answer)
        co_return Session::failed;
    co_return *answer ? Session::signedIn : Session::signedOut;
}

// ---------------------------------------------------------------------------
// The request template

QUrl Tavrel::endpoint(const QString &path, const api::Form &query) const
{
    // Such an id would reach another endpoint: send nothing.
    if (!api::keepsSegments(path))
        return QUrl();
    // The query is appended after '?', e.g. base + path + "?a=1"; fromEncoded takes the bytes as
    // already encoded.
    QByteArray address = m_baseUrl.toUtf8() + path.toUtf8();
    if (!query.isEmpty())
        address += '?' + query.encode();
    return QUrl::fromEncoded(address);
}

namespace {
// A step of a long reply's decoding, between which the worker sees whether
// the reply is still wanted.
constexpr qint64 kReplyStepNs = 8'000'000;
} // namespace

QCoro::Task<api::ApiReply> Tavrel::_send(api::HttpRequest request)
{
    // Every write on the wire counts until its reply, whoever sends it.
    std::optional<WriteScope> writing;
    // Only GET and HEAD count as reads; every other verb holds a WriteScope until the reply
    // arrives.
    if (request.verb != api::Verb::Get && request.verb != api::Verb::Head)
        writing.emplace(this);
    const QPointer<QObject> owner = request.owner;
    const bool owned = request.owned;
    api::HttpResponse response = co_await client->send(std::move(request));
    writing.reset();
    // An owned request whose owner is gone returns an empty reply; an unowned one is always
    // decoded.
    if (owned && !owner)
        co_return api::ApiReply{};
    // Bodies shorter than api::kSteppedReplyBytes are decoded here, on the calling thread.
    if (response.body.size() < api::kSteppedReplyBytes)
        co_return api::decodeReply(response);
    // A long reply (a file's content, a large account's list) is decoded on
    // a worker thread, as reading it alone would hold the window; dropped
    // when its owner goes away. The worker touches no Qt object but the
    // reply's own data.
    struct Decoding {
        api::ApiReply reply;
        // done is set by the worker and dropped by the coroutine; both are atomic because they are
        // shared across threads.
        std::atomic<bool> done{false};
        std::atomic<bool> dropped{false};
    };
    auto decoding = std::make_shared<Decoding>();
    const QPointer<Tavrel> self(this);
    // The shared pointer keeps Decoding alive for whichever side finishes last.
    QThreadPool::globalInstance()->start([decoding, self, response = std::move(response)]() mutable {
        api::ReplyDecoder decoder(std::move(response));
        // Decodes in steps of about 8 ms and stops between steps once the coroutine has dropped
        // the reply.
        while (!decoder.step(kReplyStepNs))
            if (decoding->dropped)
                return;
        decoding->reply = decoder.take();
        decoding->done = true;
        // The wake is posted to the application object so that it runs on its thread; self is
        // checked there before m_replySteps is used.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->m_replySteps.wakeAll();
            },
            Qt::QueuedConnection);
    });
    // A wake reaches every waiter, including other replies and _nextTurn, so each one loops until
    // its own done flag is set.
    while (!decoding->done) {
        const bool goOn = co_await m_replySteps.wait();
        if (!goOn || (owned && !owner)) {
            decoding->dropped = true;
            co_return api::ApiReply{};
        }
    }
    co_return std::move(decoding->reply);
}

QCoro::Task<bool> Tavrel::_nextTurn()
{
    // Yields for one event-loop turn: it posts a wake for all waiters and returns what its own
    // wait returns.
    QMetaObject::invokeMethod(this, [this] { m_replySteps.wakeAll(); }, Qt::QueuedConnection);
    const bool goOn = co_await m_replySteps.wait();
    co_return goOn;
}

namespace {
api::HttpRequest makeRequest(api::Verb verb, QUrl url, const std::optional<QString> &token, const api::Form &form)
{
    api::HttpRequest req;
    req.verb = verb;
    req.url = std::move(url);
    // A token with line breaks would add headers of its own: never sent.
    if (token && !api::hasControlCharacters(*token))
        req.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token->toUtf8()});
    // Only a form of the body kind becomes a url-encoded body; otherwise the request has none.
    if (form.isBody()) {
        req.hasBody = true;
        req.body = form.encode();
        req.contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
    }
    return req;
}
} // namespace

QCoro::Task<api::ApiReply> Tavrel::request(api::Verb verb, QString path, api::Form form, api::Form query,
                                           bool withAuth, std::optional<QPointer<QObject>> owner)
{
    std::optional<QString> token;
    // With withAuth false, no Authorization header is sent.
    if (withAuth)
        token = accessToken.value();
    api::HttpRequest req = makeRequest(verb, endpoint(path, query), token, form);
    // An owner makes the request owned, so _send returns an empty reply once that owner has been
    // destroyed.
    if (owner) {
        req.owner = *owner;
        req.owned = true;
    }
    co_return co_await _send(std::move(req));
}

QCoro::Task<api::ApiReply> Tavrel::requestWithToken(api::Verb verb, QString path, QString token, api::Form form,
                                                    api::Form query)
{
    // Uses the token passed in instead of accessToken, and is never owned; validateAccessToken
    // checks a token this way.
    co_return co_await _send(makeRequest(verb, endpoint(path, query), token, form));
}

QCoro::Task<api::ApiReply> Tavrel::requestMultipart(api::Verb verb, QString path,
                                                    std::vector<api::MultipartPart> parts, api::Form query)
{
    // A multipart request always carries the current access token.
    api::HttpRequest req = makeRequest(verb, endpoint(path, query), accessToken.value(), {});
    req.multipart = std::move(parts);
    co_return co_await _send(std::move(req));
}

// ---------------------------------------------------------------------------
// Guarded requests

QCoro::Task<std::optional<api::ApiReply>> Tavrel::_guardedRequest(api::Verb verb, QString path, api::Form form,
                                                                  api::Form query, LastError rule,
                                                                  std::optional<QPointer<QObject>> owner)
{
    // Same read/write rule as _send; here the WriteScope is held across the session check as well.
    const bool write = verb != api::Verb::Get && verb != api::Verb::Head;
    std::optional<WriteScope> writing;
    if (write)
        writing.emplace(this);
    const Session session = co_await _session(write ? Access::write : Access::read);
    // When signed out, lastError is left as it was. When the session check failed, lastError is
    // cleared first (unless the rule is untouched), and then no value is returned.
    if (session == Session::signedOut)
        co_return std::nullopt;
    if (rule != LastError::untouched)
        lastError.reset();
    // An owner that is already gone skips the request.
    if (session == Session::failed || (owner && owner->isNull()))
        co_return std::nullopt;
    co_return co_await request(verb, path, form, query, true, owner);
}

QCoro::Task<std::optional<Json>> Tavrel::_guardedRead(api::Verb verb, QString path, api::Form form, api::Form query,
                                                      LastError rule, std::optional<QPointer<QObject>> owner)
{
    return _guardedRead(Message::anyKind, verb, std::move(path), std::move(form), std::move(query), rule,
                        std::move(owner));
}

QCoro::Task<std::optional<Json>> Tavrel::_guardedRead(Message message, api::Verb verb, QString path, api::Form form,
                                                      api::Form query, LastError rule,
                                                      std::optional<QPointer<QObject>> owner)
{
    std::optional<api::ApiReply> reply = co_await _guardedRequest(verb, path, form, query, rule, owner);
    if (!reply)
        co_return std::nullopt;
    // A call that reports the reply's text can't take one whose message is
    // of another kind, nor can any call of an area that demands a text.
    const bool anyKind = rule == LastError::untouched && message == Message::anyKind;
    // success() applies only when the rule is untouched and the message may be of any kind; every
    // other case needs writeSucceeded().
    const bool accepted = anyKind ? reply->success() : reply->writeSucceeded();
    if (!accepted) {
        _noteFailure(*reply, rule);
        co_return std::nullopt;
    }
    // Moved: a product list is a large tree, and the reply ends here.
    co_return std::move(reply->data);
}

QCoro::Task<bool> Tavrel::_guardedWrite(api::Verb verb, QString path, api::Form form, LastError rule)
{
    // No query and no owner; true only when the reply counts as a successful write.
    const std::optional<api::ApiReply> reply = co_await _guardedRequest(verb, path, form, {}, rule);
    if (!reply)
        co_return false;
    if (!reply->writeSucceeded()) {
        _noteFailure(*reply, rule);
        co_return false;
    }
    co_return true;
}

void Tavrel::_noteFailure(const api::ApiReply &reply, LastError rule)
{
    switch (rule) {
    case LastError::untouched:
        break;
    case LastError::message:
        lastError = reply.message; // none after a transport failure or when no text
        break;
    case LastError::errorText:
        // _errorMessage chooses the text from the reply.
        lastError = _errorMessage(reply);
        break;
    }
}

// ---------------------------------------------------------------------------
// Closing the window

Tavrel::WriteScope::WriteScope(Tavrel *owner) : m_owner(owner)
{
    // A null owner makes the scope do nothing.
    if (m_owner)
        ++m_owner->m_writesRunning;
}

Tavrel::WriteScope::WriteScope(WriteScope &&other) noexcept : m_owner(other.m_owner)
{
    // The source is set to null, so only one of the two scopes decrements the count.
    other.m_owner = nullptr;
}

Tavrel::WriteScope::~WriteScope()
{
    if (!m_owner)
        return;
    // writesFinished is emitted each time the count of running writes drops to zero.
    if (--m_owner->m_writesRunning == 0)
        emit m_owner->writesFinished();
}

void Tavrel::beginClosing()
{
    // While set, isLoggedIn and read sessions fail without a request; writes still run.
    m_closing = true;
    if (client)
        client->beginClosing();
}

void Tavrel::endClosing()
{
    // Undoes beginClosing on both the controller and the client.
    m_closing = false;
    if (client)
        client->endClosing();
}
