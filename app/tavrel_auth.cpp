// Sign-in and registration operations of the controller.

#include "tavrel.h"

#include "ui/navigator.h"

#include <QWidget>

#include "ui/overlays.h"

using api::Json;

namespace {

// Fixed platform value that addDevice attaches to each sign-in and registration form, the same on
// every call.
const QString kPlatform = QStringLiteral("web");
const QString kDeviceName = QStringLiteral("macOS-Gerät");
// Sent as redirect_uri together with the authorization code and the PKCE code_verifier in
// discordSignIn.
const QString kDiscordRedirect = QStringLiteral("tavrel://discord-callback");

// Only a real JSON true counts: a missing key, a non-object, or a truthy string or number such as
// "1" or 1 all give false.
bool isTrue(const Json &object, const char *key)
{
    if (!object.is_object())
        return false;
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A non-empty text member, else none: a "success" without a usable token
// must not turn into a session with an empty one.
std::optional<QString> tokenOf(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    auto it = data.find("access_token");
    if (it == data.end() || !it->is_string())
        return std::nullopt;
    QString token = api::toQString(it->get<std::string>());
    // A token that can't go into a header is no session.
    if (token.isEmpty() || api::hasControlCharacters(token))
        return std::nullopt;
    return token;
}

// A text member; absent or null gives "", another kind none.
std::optional<QString> textOrEmpty(const Json &data, const char *key)
{
    // The shown callers pass only objects: the first call in _handleProviderAuthResponse is
    // guarded by is_object, and the later ones follow an isTrue that needs an object.
    auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    return api::toQString(it->get<std::string>());
}

// Goes into the login, registration and both provider forms; the device token is added with add,
// not addIfNotEmpty, exactly as the caller hands it in.
void addDevice(api::Form &form, const QString &deviceToken)
{
    form.add(QStringLiteral("device_token"), deviceToken)
        .add(QStringLiteral("platform"), kPlatform)
        .add(QStringLiteral("device_name"), kDeviceName);
}

// Only the confirming call of a provider sign-in, after a needsRegistration result, carries these
// fields; a first attempt sends just the provider credential and device. confirm_registration is
// the literal "1", and the referral code is left out when empty.
void addProviderRegistration(api::Form &form, bool confirmRegistration, bool termsAccepted, const QString &firstname,
                             const QString &lastname, const QString &referralCode)
{
    if (!confirmRegistration)
        return;
    form.add(QStringLiteral("confirm_registration"), QStringLiteral("1"))
        .addFlag(QStringLiteral("terms_accepted"), termsAccepted)
        .add(QStringLiteral("firstname"), firstname)
        .add(QStringLiteral("lastname"), lastname)
        .addIfNotEmpty(QStringLiteral("referral_code"), referralCode);
}

// The plain dialogs of registration and password reset: title, text, "Ok".
void showPlainDialog(ui::AlertType type, const QString &title, const QString &text,
                     std::function<void(ui::DialogHandle &)> onConfirm = {})
{
    ui::AlertOptions o;
    o.type = type;
    o.title = title;
    o.text = text;
    o.confirmText = QStringLiteral("Ok");
    o.dismissible = true;
    // Empty for the failure dialogs; only the verification notice in registerUser passes a
    // handler.
    o.onConfirmWithHandle = std::move(onConfirm);
    ui::showAlert(o);
}

void showRegistrationFailed(const QString &text)
{
    showPlainDialog(ui::AlertType::Error, QStringLiteral("Registrierung fehlgeschlagen"), text);
}

} // namespace

// Sends the identifier as "email". A success either stores a token, or, with requires_2fa, stores
// no token and marks the second factor pending for twofactorLogin. Every failure path returns
// before any field but authError changes.
QCoro::Task<bool> Tavrel::login(QString identifier, QString password, QString deviceToken)
{
    api::Form form{{QStringLiteral("email"), identifier}, {QStringLiteral("password"), password}};
    addDevice(form, deviceToken);
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("auth/login"), form, {}, false);
    if (!r.success()) {
        // authError takes the reply's message, which may itself be none.
        authError = r.message;
        co_return false;
    }
    const bool requires2fa = isTrue(r.data, "requires_2fa");
    // With requires_2fa true the reply's token is never read, so a pending second factor leaves
    // accessToken as it was.
    const std::optional<QString> token = requires2fa ? std::nullopt : tokenOf(r.data);
    if (!requires2fa && !token) {
        // Cleared rather than kept, so no message from an earlier attempt outlives a malformed
        // success.
        authError.reset();
        co_return false;
    }
    // Stored in both branches because twofactorLogin sends it along with the code.
    email = identifier;
    if (requires2fa) {
        twofactorEnabled = QStringLiteral("yes");
        twofactorAuthenticated = false;
    } else {
        accessToken = *token;
        twofactorEnabled = QStringLiteral("no");
    }
    // Runs only after every field is set, so a failed attempt never persists a half-updated state.
    save();
    co_return true;
}

QCoro::Task<bool> Tavrel::twofactorLogin(QString code)
{
    // email.value() needs email to be set; login and the provider sign-in set it before returning
    // true with requires_2fa.
    const api::Form form{{QStringLiteral("code"), code}, {QStringLiteral("email"), email.value()}};
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("auth/2fa-verify"), form, {}, false);
    if (!r.success()) {
        authError = r.message;
        co_return false;
    }
    const std::optional<QString> token = tokenOf(r.data);
    if (!token) {
        authError.reset();
        co_return false;
    }
    accessToken = *token;
    // twofactorEnabled stays "yes" from the first step; the token plus this flag complete the
    // session.
    twofactorAuthenticated = true;
    save();
    co_return true;
}

// Unlike sign-in, failures here are shown at once as dialogs instead of going through authError.
// True only when a token arrived and was stored; referralCode is the controller's member, not a
// parameter.
QCoro::Task<bool> Tavrel::registerUser(QString firstname, QString lastname, QString email_, QString password,
                                       QString passwordConfirmation, QString deviceToken, bool termsAccepted,
                                       QString loginUsername_)
{
    api::Form form{{QStringLiteral("firstname"), firstname},
                   {QStringLiteral("lastname"), lastname},
                   {QStringLiteral("email"), email_},
                   {QStringLiteral("password"), password},
                   {QStringLiteral("password_confirmation"), passwordConfirmation}};
    addDevice(form, deviceToken);
    // terms_accepted uses addBool here, while the provider registration form uses addFlag.
    form.addBool(QStringLiteral("terms_accepted"), termsAccepted)
        .addIfNotEmpty(QStringLiteral("login_username"), loginUsername_)
        .addIfNotEmpty(QStringLiteral("referral_code"), referralCode);
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("auth/register"), form, {}, false);
    const QString retryText = QStringLiteral("Die Registrierung ist fehlgeschlagen. Bitte versuche es erneut.");
    // Checked before success(): such a reply gets the generic retry text, never a server message.
    if (r.broken()) {
        showRegistrationFailed(retryText);
        co_return false;
    }
    if (!r.success()) {
        // 429 (Too Many Requests) replaces the server's message with a fixed rate-limit text;
        // other failures show the message or a generic one.
        if (r.status == 429)
            showRegistrationFailed(
                QStringLiteral("Zu viele Registrierungen von diesem Netz, bitte später erneut versuchen."));
        else
            showRegistrationFailed(r.message.value_or(QStringLiteral("Unbekannter Fehler.")));
        co_return false;
    }
    // Returns false although the account exists: no token is stored and email stays unchanged
    // until the address is confirmed.
    if (isTrue(r.data, "verification_required")) {
        const QString text =
            r.message.value_or(QStringLiteral("Bitte bestätige deine E-Mail-Adresse, der Link ist unterwegs."));
        // "Ok" also leaves the registration screen behind the dialog.
        showPlainDialog(ui::AlertType::Info, QStringLiteral("Fast geschafft"), text, [](ui::DialogHandle &h) {
            h.close(ui::DialogOutcome::Confirmed);
            ui::Navigator::instance().back();
        });
        co_return false;
    }
    // A plain success must carry a usable token; without one the user sees the retry text and
    // nothing is stored.
    const std::optional<QString> token = tokenOf(r.data);
    if (!token) {
        showRegistrationFailed(retryText);
        co_return false;
    }
    accessToken = *token;
    email = email_;
    // A second-factor state left from an earlier sign-in attempt would make
    // the session check refuse the new account.
    twofactorEnabled = QStringLiteral("no");
    save();
    co_return true;
}

// True on any success. On failure a dialog appears only when the reply has a message; otherwise
// the false result is all the caller gets.
QCoro::Task<bool> Tavrel::resetpassword(QString email_)
{
    const api::Form form{{QStringLiteral("email"), email_}};
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("auth/password/reset"), form, {}, false);
    if (r.success())
        co_return true;
    if (r.message)
        showPlainDialog(ui::AlertType::Error, QStringLiteral("Passwort zurücksetzen fehlgeschlagen"), *r.message);
    co_return false;
}

// A needsRegistration result fills the provider name and email suggestions; a second call with
// confirmRegistration true sends the names and terms and keeps those suggestions.
QCoro::Task<AuthResult> Tavrel::googleSignIn(QString idToken, QString googleEmail, QString deviceToken,
                                             bool confirmRegistration, QString firstname, QString lastname,
                                             bool termsAccepted)
{
    // Reset on each call and set again only by a 409 in _handleProviderAuthResponse.
    providerConflict = false;
    if (!confirmRegistration) {
        // A fresh sign-in: suggestions of an earlier attempt belong to
        // another account.
        providerFirstname.clear();
        providerLastname.clear();
        providerEmail.clear();
    }
    api::Form form{{QStringLiteral("id_token"), idToken}};
    addDevice(form, deviceToken);
    addProviderRegistration(form, confirmRegistration, termsAccepted, firstname, lastname, referralCode);
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("auth/google"), form, {}, false);
    // googleEmail serves as the fallback address when the reply carries none.
    co_return _handleProviderAuthResponse(r, googleEmail);
}

// Same flow as googleSignIn, but with no address of its own, so the reply's email or the stored
// providerEmail has to supply it.
QCoro::Task<AuthResult> Tavrel::discordSignIn(QString code, QString codeVerifier, QString deviceToken,
                                              bool confirmRegistration, QString firstname, QString lastname,
                                              bool termsAccepted)
{
    providerConflict = false;
    if (!confirmRegistration) {
        providerFirstname.clear();
        providerLastname.clear();
        providerEmail.clear();
    }
    api::Form form{{QStringLiteral("code"), code},
                   {QStringLiteral("redirect_uri"), kDiscordRedirect},
                   {QStringLiteral("code_verifier"), codeVerifier}};
    addDevice(form, deviceToken);
    addProviderRegistration(form, confirmRegistration, termsAccepted, firstname, lastname, referralCode);
    const api::ApiReply r = co_await request(api::Verb::Post, QStringLiteral("auth/discord"), form, {}, false);
    co_return _handleProviderAuthResponse(r, std::nullopt);
}

// Checks in order: broken reply, HTTP failure (409 marks providerConflict), malformed email,
// registration needed, then second factor or token. Only success and needsRegistration change
// stored fields.
AuthResult Tavrel::_handleProviderAuthResponse(const api::ApiReply &reply, const std::optional<QString> &givenEmail)
{
    if (reply.broken()) {
        authError.reset();
        return AuthResult::failure;
    }
    if (!reply.success()) {
        if (reply.status == 409)
            providerConflict = true;
        authError = reply.message;
        return AuthResult::failure;
    }
    const Json &data = reply.data;
    // A non-object data counts as an empty address, but an email of another kind, such as a
    // number, fails the whole reply.
    const std::optional<QString> replyEmail = data.is_object() ? textOrEmpty(data, "email") : QString();
    if (!replyEmail) {
        authError.reset();
        return AuthResult::failure;
    }
    if (isTrue(data, "needs_registration")) {
        const std::optional<QString> first = textOrEmpty(data, "suggested_firstname");
        const std::optional<QString> last = textOrEmpty(data, "suggested_lastname");
        if (!first || !last) {
            authError.reset();
            return AuthResult::failure;
        }
        // Null or missing names become "", and the suggestions are stored only when both are text
        // or empty.
        providerFirstname = *first;
        providerLastname = *last;
        // For example, a Google reply with an empty email stores googleEmail, while a Discord
        // reply with an empty email leaves providerEmail empty.
        providerEmail = !replyEmail->isEmpty() ? *replyEmail : givenEmail.value_or(QString());
        return AuthResult::needsRegistration;
    }
    // The email fallback below relies on providerEmail surviving: a confirming call skips the
    // clearing, so a Discord address from the needsRegistration round is reused.
    const bool requires2fa = isTrue(data, "requires_2fa");
    const std::optional<QString> token = requires2fa ? std::nullopt : tokenOf(data);
    if (!requires2fa && !token) {
        authError.reset();
        return AuthResult::failure;
    }
    // The reply's own address first: Discord gives none, and the second
    // factor is verified with this one.
    if (!replyEmail->isEmpty())
        email = *replyEmail;
    else
        email = givenEmail ? *givenEmail : providerEmail;
    if (requires2fa) {
        twofactorEnabled = QStringLiteral("yes");
        twofactorAuthenticated = false;
    } else {
        accessToken = *token;
        twofactorEnabled = QStringLiteral("no");
    }
    // Persisted only on this success path, after email and the second-factor state are set.
    save();
    return AuthResult::success;
}

// Only a signedIn session proceeds, under a write scope held for the whole call. The token
// argument, not accessToken, goes to the server, and local state is not touched here.
QCoro::Task<bool> Tavrel::logout(QString token)
{
    const WriteScope writing = _writing();
    const Session session = co_await _session(Access::write);
    if (session != Session::signedIn)
        co_return false;
    const api::ApiReply r = co_await requestWithToken(api::Verb::Post, QStringLiteral("auth/logout"), token);
    co_return r.success();
}
