/*
 * Implements the sign-in screen: a password form plus Google and Discord sign-in, the Discord path
 * using a PKCE verifier and a browser session. Each path fetches a device token, holds a
 * controller WriteScope while the sign-in request is in flight, and on success either loads
 * profile and products and pushes the main screen, or pushes the OTP screen unless two-factor is
 * exactly "no". A provider that reports needsRegistration leads to a confirmation screen whose
 * callback repeats the sign-in with the entered names. Widget pointers and busy flags live in the
 * State behind d; setLoginBusy and setProviderBusy keep flags and widgets in step. Every coroutine
 * re-checks QPointers after each await, since the screen or controller can be gone by then.
 */
#include "screens/main/login_screen.h"

#include "main.h"
#include "platform/device_token.h"
#include "platform/google_sign_in.h"
#include "platform/web_auth_session.h"
#include "screens/main/components/logo_image.h"
#include "screens/destinations.h"
#include "screens/main/otp_screen.h"
#include "screens/main/register_screen.h"
#include "screens/main/registration_confirm_screen.h"
#include "screens/main/reset_passwort_screen.h"
#include "settings.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/spinner.h"
#include "ui/validated_field.h"

#include <QCryptographicHash>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QVBoxLayout>

// discordCodeFrom compares incoming redirects with this value's scheme and host, and
// _discordSignIn passes the same scheme to the browser session.
const QString LoginScreen::kDiscordRedirect = QStringLiteral("tavrel://discord-callback");

using ui::ValidatedField;

namespace {

QString base64UrlNoPadding(const QByteArray &bytes)
{
    // URL-safe alphabet, no '=' padding; 32 input bytes give 43 characters.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Form-style query encoding: every name and value percent-encoded, blanks as "+".
QString queryPart(const QString &text)
{
    // The space is excluded from encoding and then turned into '+': "identify email" becomes
    // "identify+email", while ':' and '/' come out as %3A and %2F.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, " ")).replace(QLatin1Char(' '), QLatin1Char('+'));
}

// Google's "G" on a white disc; the icon font has no brand mark for it.
QIcon googleIcon()
{
    const int size = 22;
    // Twice the pixels at device pixel ratio 2, so the icon paints at 22 logical units and stays
    // sharp on high-density screens.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setPen(QColor(0x42, 0x85, 0xF4));
    p.setFont(theme::font(theme::kBodyFamily, 800, 14));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("G"));
    return QIcon(pm);
}

// Parameters are taken by value so they live in the coroutine frame across the await, independent
// of the caller's lambda.
QCoro::Task<AuthResult> confirmGoogle(QString idToken, QString email, QString token, QString firstname,
                                      QString lastname)
{
    QPointer<Tavrel> t(::tavrel);
    // Without a controller the confirmation reports failure rather than waiting.
    if (!t)
        co_return AuthResult::failure;
    co_return co_await t->googleSignIn(idToken, email, token, true, firstname, lastname, true);
}

QCoro::Task<AuthResult> confirmDiscord(QString code, QString verifier, QString token, QString firstname,
                                       QString lastname)
{
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return AuthResult::failure;
    co_return co_await t->discordSignIn(code, verifier, token, true, firstname, lastname, true);
}

// Profile and products, then the main screen on top of the login screen.
QCoro::Task<void> loadAccountAndPushMain()
{
    QPointer<Tavrel> t(::tavrel);
    if (t)
        co_await t->getProfileData();
    if (t)
        co_await t->getProducts();
    // Pushed even if the controller disappeared during the loads.
    ui::Navigator::instance().pushScreen(createScreen(Destination::main));
}

} // namespace

// Per-screen state behind the d pointer; the Google client is built with the server client id from
// settings.
struct LoginScreen::State {
    bool passwordVisible = false;
    bool providerBusy = false;
    bool loginBusy = false;
    ValidatedField *identifier = nullptr;
    ValidatedField *password = nullptr;
    ui::BusyButton *loginButton = nullptr;
    QPushButton *registerButton = nullptr;
    QPushButton *forgotButton = nullptr;
    QFrame *banner = nullptr;
    QPushButton *googleButton = nullptr;
    QPushButton *discordButton = nullptr;
    platform::GoogleSignInClient googleClient{QString::fromUtf8(settings::kGoogleServerClientId)};
};

LoginScreen::LoginScreen(QWidget *parent)
    : ui::Page(Options{.titleBar = false, .centered = true, .blob = true}, parent), d(std::make_unique<State>())
{
    setObjectName(QStringLiteral("loginScreen"));
    QVBoxLayout *v = content();
    v->addWidget(new LogoImage(248), 0, Qt::AlignHCenter);
    v->addSpacing(16);

    d->identifier = new ValidatedField(QStringLiteral("Benutzername / E-Mail"), QStringLiteral("person"));
    d->identifier->setObjectName(QStringLiteral("identifierField"));
    d->identifier->setAutofillHints({QStringLiteral("username"), QStringLiteral("email")});
    d->identifier->setValidator(
        [](const QString &text) { return text.isEmpty() ? QStringLiteral("Bitte gebe einen Benutzernamen oder E-Mail ein") : QString(); },
        ValidatedField::Mode::OnSubmit);
    v->addWidget(d->identifier);
    v->addSpacing(15);

    d->password = new ValidatedField(QStringLiteral("Passwort"), QStringLiteral("vpn_key"));
    d->password->setObjectName(QStringLiteral("passwordField"));
    d->password->setAutofillHints({QStringLiteral("password")});
    d->password->setSecret(true);
    d->password->setValidator(
        [](const QString &text) { return text.isEmpty() ? QStringLiteral("Bitte gebe ein Passwort ein") : QString(); },
        ValidatedField::Mode::Live);
    v->addWidget(d->password);
    // "Next" moves on; Enter in the password field starts nothing.
    connect(d->identifier, &ValidatedField::submitted, d->password, [this] { d->password->edit()->setFocus(); });
    v->addSpacing(20);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    d->loginButton = new ui::BusyButton(QStringLiteral("Einloggen"));
    d->loginButton->setObjectName(QStringLiteral("loginButton"));
    d->loginButton->setMinimumHeight(44);
    d->loginButton->setAutoDefault(false);
    d->registerButton = new QPushButton(QStringLiteral("Registrieren"));
    d->registerButton->setObjectName(QStringLiteral("registerButton"));
    d->registerButton->setProperty("kind", QStringLiteral("text"));
    d->registerButton->setMinimumHeight(44);
    row->addWidget(d->loginButton, 1);
    row->addWidget(d->registerButton);
    v->addLayout(row);
    v->addSpacing(8);

    d->forgotButton = new QPushButton(QStringLiteral("Passwort Vergessen?"));
    d->forgotButton->setObjectName(QStringLiteral("forgotButton"));
    d->forgotButton->setProperty("kind", QStringLiteral("text"));
    v->addWidget(d->forgotButton, 0, Qt::AlignHCenter);
    v->addSpacing(12);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::kBorder.name()));
    v->addWidget(divider);
    v->addSpacing(16);

    d->banner = new QFrame;
    d->banner->setObjectName(QStringLiteral("providerBanner"));
    d->banner->setStyleSheet(QStringLiteral("QFrame#providerBanner { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                            "QFrame#providerBanner QLabel { background: transparent; border: none; }")
                                 .arg(theme::css(theme::withOpacity(theme::kAccent, 0.15)), theme::kAccent.name()));
    auto *bannerRow = new QHBoxLayout(d->banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(12);
    auto *bannerSpinner = new ui::Spinner(18);
    bannerSpinner->setColor(theme::kAccent);
    bannerSpinner->setLineWidth(2);
    bannerRow->addWidget(bannerSpinner);
    auto *bannerText = new QLabel(QStringLiteral("Anmeldung läuft …"));
    bannerText->setObjectName(QStringLiteral("providerBannerText"));
    bannerRow->addWidget(bannerText, 1);
    // Shown only while setProviderBusy(true) is in force.
    d->banner->hide();
    v->addWidget(d->banner);
    v->addSpacing(12);

    d->googleButton = new QPushButton(googleIcon(), QStringLiteral("Mit Google anmelden"));
    d->googleButton->setObjectName(QStringLiteral("googleButton"));
    d->googleButton->setProperty("kind", QStringLiteral("outlined"));
    d->googleButton->setMinimumHeight(44);
    d->googleButton->setIconSize(QSize(22, 22));
    v->addWidget(d->googleButton);
    v->addSpacing(10);
    d->discordButton = new QPushButton(icons::icon(QStringLiteral("discord"), QColor(0x58, 0x65, 0xF2), 22),
                                       QStringLiteral("Mit Discord anmelden"));
    d->discordButton->setObjectName(QStringLiteral("discordButton"));
    d->discordButton->setProperty("kind", QStringLiteral("outlined"));
    d->discordButton->setMinimumHeight(44);
    d->discordButton->setIconSize(QSize(22, 22));
    v->addWidget(d->discordButton);


    setTabOrder(d->identifier->edit(), d->password->edit());
    setTabOrder(d->password->edit(), d->loginButton);
    setTabOrder(d->loginButton, d->registerButton);
    setTabOrder(d->registerButton, d->forgotButton);
    setTabOrder(d->forgotButton, d->googleButton);
    setTabOrder(d->googleButton, d->discordButton);
    // Focusing the screen focuses the identifier's edit.
    setFocusProxy(d->identifier->edit());

    connect(d->loginButton, &QPushButton::clicked, this, [this] { _login(); });
    connect(d->registerButton, &QPushButton::clicked, this, [] { ui::Navigator::instance().pushScreen(new RegisterScreen); });
    connect(d->forgotButton, &QPushButton::clicked, this,
            [] { ui::Navigator::instance().pushScreen(new ResetPasswortScreen); });
    connect(d->googleButton, &QPushButton::clicked, this, [this] { _googleSignIn(); });
    connect(d->discordButton, &QPushButton::clicked, this, [this] { _discordSignIn(); });
}

LoginScreen::~LoginScreen() = default;

bool LoginScreen::isLoginBusy() const { return d->loginBusy; }
bool LoginScreen::isProviderBusy() const { return d->providerBusy; }

void LoginScreen::setLoginBusy(bool busy)
{
    d->loginBusy = busy;
    d->loginButton->setBusy(busy);
}

void LoginScreen::setProviderBusy(bool busy)
{
    d->providerBusy = busy;
    d->banner->setVisible(busy);
    // Both provider buttons are disabled while either provider sign-in is busy.
    d->googleButton->setEnabled(!busy);
    d->discordButton->setEnabled(!busy);
}

QCoro::Task<std::optional<QString>> LoginScreen::_deviceToken()
{
    co_return co_await platform::deviceToken(platform::kDeviceTokenTimeoutMs);
}

QString LoginScreen::_generatePkceVerifier()
{
    quint32 words[8];
    // Eight 32-bit words from the system generator: 32 random bytes, a 43-character verifier.
    QRandomGenerator::system()->fillRange(words);
    return base64UrlNoPadding(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)));
}

QString LoginScreen::pkceChallenge(const QString &verifier)
{
    // SHA-256 of the verifier's UTF-8 bytes in the same encoding, matching the "S256" method in
    // the authorization URL.
    return base64UrlNoPadding(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QUrl LoginScreen::discordAuthorizationUrl(const QString &challenge)
{
    const QList<QPair<QString, QString>> params{
        {QStringLiteral("client_id"), QString::fromUtf8(settings::kDiscordClientId)},
        {QStringLiteral("redirect_uri"), kDiscordRedirect},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("identify email")},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    QStringList pairs;
    // Each name and value is encoded separately, then pairs are joined with '&', e.g.
    // scope=identify+email.
    for (const auto &[name, value] : params)
        pairs << queryPart(name) + QLatin1Char('=') + queryPart(value);
    const QString address = QStringLiteral("https://") + QString::fromUtf8(settings::kDiscordOAuthHost)
        + QStringLiteral("/api/oauth2/authorize?") + pairs.join(QLatin1Char('&'));
    // Strict parsing of the built address.
    return QUrl(address, QUrl::StrictMode);
}

std::optional<QString> LoginScreen::discordCodeFrom(const QUrl &redirect)
{
    // Parsed here and nowhere else; the address never reaches a shell.
    const QUrl callback(kDiscordRedirect);
    // Only the scheme and host are compared, case-insensitively; the path is not checked, and an
    // invalid URL is refused.
    if (!redirect.isValid() || redirect.scheme().compare(callback.scheme(), Qt::CaseInsensitive) != 0
        || redirect.host().compare(callback.host(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QUrlQuery query(redirect);
    if (!query.hasQueryItem(QStringLiteral("code")))
        return std::nullopt;
    // A missing or empty code yields nullopt; otherwise the fully decoded value.
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

void LoginScreen::focusField(ui::ValidatedField *field)
{
    // Before an alert opens: it hands the focus back to this field on closing.
    if (!isOpen())
        return;
    field->edit()->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the user type over the rejected value.
    field->edit()->selectAll();
}

void LoginScreen::_showProviderError(const QString &text, const QString &title, ui::AlertType type)
{
    // A closed screen shows no alert.
    if (!isOpen())
        return;
    ui::AlertOptions o;
    o.type = type;
    o.title = title;
    o.text = text;
    ui::showAlert(o);
}

QCoro::Task<void> LoginScreen::_login()
{
    // Failed validation returns before any busy state or request.
    if (!ui::validateAll({d->identifier, d->password}))
        co_return;
    QPointer<LoginScreen> self(this);
    auto busyScope = busy([this](bool on) { setLoginBusy(on); });
    // The fields are read before the first await, so later edits do not change this attempt.
    const QString identifier = d->identifier->text(); // as typed, not trimmed
    const QString password = d->password->text();

    // A write from the press on: a close during the device token's wait
    // still sends the sign-in and waits for its reply.
    std::optional<Tavrel::WriteScope> writing(std::in_place, ::tavrel);
    // A missing token is sent as an empty string.
    const std::optional<QString> token = co_await _deviceToken();
    QPointer<Tavrel> t(::tavrel);
    // Without a controller the attempt counts as failed and ends in the default error text.
    const bool ok = t ? co_await t->login(identifier, password, token.value_or(QString())) : false;
    writing.reset(); // the reads after it do not hold a close
    // Reached after the WriteScope is released; the focus is set before the alert, as focusField
    // requires.
    if (!ok) {
        // No autofill context to finish on the desktop.
        if (!self)
            co_return;
        // The disabled button moved the focus on; the alert gives it back to
        // the password, not to "Registrieren".
        busyScope.release();
        focusField(d->password);
        _showProviderError(t && t->authError ? *t->authError
                                                 : QStringLiteral("Benutzername / E-Mail oder Passwort falsch"));
        co_return;
    }
    // Only the exact value "no" skips the OTP screen; any other value, empty included, pushes it.
    if (t && t->twofactorEnabled.value() == QLatin1String("no")) {
        co_await loadAccountAndPushMain();
        // The toast comes after the main screen has been pushed.
        ui::showTopToast(QStringLiteral("Login erfolgreich. Willkommen!"));
    } else {
        ui::Navigator::instance().pushScreen(new OTPScreen);
    }
}

QCoro::Task<void> LoginScreen::_googleSignIn()
{
    QPointer<LoginScreen> self(this);
    const platform::GoogleSignInResult chosen = co_await d->googleClient.signIn();
    // The chooser can outlast the screen.
    if (!self)
        co_return;
    if (chosen.outcome != platform::GoogleSignInResult::Outcome::Account) {
        // Cancelled, or the chooser failed: no message.
        setProviderBusy(false);
        co_return;
    }
    // The banner appears only once an account has been chosen.
    setProviderBusy(true);
    const platform::GoogleAccount account = chosen.account;
    // An account without an ID token cannot be sent to the backend.
    if (account.idToken.isEmpty()) {
        _showProviderError(QStringLiteral("Google-Anmeldung fehlgeschlagen."));
        setProviderBusy(false);
        co_return;
    }

    // As for the password sign-in: a close during the token's wait still sends it.
    std::optional<Tavrel::WriteScope> writing(std::in_place, ::tavrel);
    const QString token = (co_await _deviceToken()).value_or(QString());
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return;
    const AuthResult result = co_await t->googleSignIn(account.idToken, account.email, token);
    writing.reset();
    if (!self)
        co_return;
    if (result == AuthResult::needsRegistration) {
        // Copies kept for the confirmation callback, which may run after this coroutine has
        // finished.
        const QString idToken = account.idToken, email = account.email;
        ui::Navigator::instance().pushScreen(new RegistrationConfirmScreen(
            [idToken, email, token](QString firstname, QString lastname) {
                return confirmGoogle(idToken, email, token, firstname, lastname);
            }));
        setProviderBusy(false);
        co_return;
    }
    // Other results go to the shared handler with the account's e-mail as prefill for a provider
    // conflict.
    co_await _handleAuthResult(result, account.email);
    if (self)
        setProviderBusy(false);
}

QCoro::Task<void> LoginScreen::_discordSignIn()
{
    QPointer<LoginScreen> self(this);
    // A fresh verifier per attempt; only its challenge goes into the URL, and the verifier is sent
    // later with the code.
    const QString verifier = _generatePkceVerifier();
    const QString challenge = pkceChallenge(verifier);
    const QUrl address = discordAuthorizationUrl(challenge);
    const QString scheme = QStringLiteral("tavrel");

    const platform::WebAuthResult session = co_await platform::authenticateWebSession(
        address, scheme, platform::kWebAuthTimeoutSeconds, false);
    if (!self)
        co_return;
    if (!session.ok) {
        // Closed browser, time-out, a newer sign-in, an unusable redirect.
        setProviderBusy(false);
        co_return;
    }
    // A session that succeeded but carries no usable code is reported, unlike the silent failures
    // above.
    const std::optional<QString> code = discordCodeFrom(session.redirect);
    if (!code) {
        _showProviderError(QStringLiteral("Discord-Anmeldung fehlgeschlagen."));
        setProviderBusy(false);
        co_return;
    }
    // Busy starts only after the browser returns a code; the browser phase shows no banner.
    setProviderBusy(true);

    std::optional<Tavrel::WriteScope> writing(std::in_place, ::tavrel);
    const QString token = (co_await _deviceToken()).value_or(QString());
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return;
    // A plain copy of the code for the confirmation callback's capture.
    const QString discordCode = *code;
    const AuthResult result = co_await t->discordSignIn(discordCode, verifier, token);
    writing.reset();
    if (!self)
        co_return;
    if (result == AuthResult::needsRegistration) {
        ui::Navigator::instance().pushScreen(new RegistrationConfirmScreen(
            [discordCode, verifier, token](QString firstname, QString lastname) {
                return confirmDiscord(discordCode, verifier, token, firstname, lastname);
            }));
        setProviderBusy(false);
        co_return;
    }
    // No prefill: this path has no e-mail to offer.
    co_await _handleAuthResult(result, std::nullopt);
    if (self)
        setProviderBusy(false);
}

QCoro::Task<void> LoginScreen::_handleAuthResult(AuthResult result, std::optional<QString> prefillEmail)
{
    QPointer<Tavrel> t(::tavrel);
    if (result == AuthResult::failure) {
        if (t && t->providerConflict) {
            // For a provider conflict the e-mail, when known, goes into the identifier and focus
            // goes to the password; otherwise focus goes to the identifier.
            if (prefillEmail)
                d->identifier->setText(*prefillEmail);
            focusField(prefillEmail ? d->password : d->identifier);
            // The controller's own error text wins over the built-in one; this case is shown as a
            // warning with its own title.
            _showProviderError(t->authError ? *t->authError
                                            : QStringLiteral("Für diese E-Mail existiert bereits ein Konto mit Passwort. "
                                                             "Bitte melde dich mit deinem Passwort an und verknüpfe dein "
                                                             "Konto danach unter Profil."),
                               QStringLiteral("Konto bereits vorhanden"), ui::AlertType::Warning);
        } else {
            focusField(d->identifier);
            _showProviderError(t && t->authError ? *t->authError : QStringLiteral("Anmeldung fehlgeschlagen."));
        }
        co_return;
    }
    // Same rule as the password sign-in: only "no" goes straight to the main screen.
    if (t && t->twofactorEnabled.value() == QLatin1String("no"))
        co_await loadAccountAndPushMain();
    else
        ui::Navigator::instance().pushScreen(new OTPScreen);
}
