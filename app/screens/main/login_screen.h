#pragma once

#include "tavrel.h"
#include "ui/overlays.h"
#include "ui/page.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace ui {
class ValidatedField;
}

// Where a signed-out user starts: password sign-in, the ways to registration
// and password reset, and the sign-in through Google and Discord.
class LoginScreen : public ui::Page {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);
    ~LoginScreen() override;

    // The push device token, waited for at most 5 seconds; none on time-out
    // or error.
    static QCoro::Task<std::optional<QString>> _deviceToken();
    // PKCE: 32 secure random bytes, URL-safe Base64 without "=" (43 characters).
    static QString _generatePkceVerifier();
    // SHA-256 of the verifier's UTF-8 bytes, URL-safe Base64 without "=".
    static QString pkceChallenge(const QString &verifier);
    // Discord's authorisation address for the challenge, parameters in order.
    static QUrl discordAuthorizationUrl(const QString &challenge);
    // The code of a Discord redirect; none unless it is our callback with a code.
    static std::optional<QString> discordCodeFrom(const QUrl &redirect);

    static const QString kDiscordRedirect;

    bool isLoginBusy() const;
    bool isProviderBusy() const;

    // The three flows the buttons run.
    QCoro::Task<void> _login();
    QCoro::Task<void> _googleSignIn();
    QCoro::Task<void> _discordSignIn();
    QCoro::Task<void> _handleAuthResult(AuthResult result, std::optional<QString> prefillEmail = std::nullopt);
    // Shows the alert only while the screen is open.
    void _showProviderError(const QString &text, const QString &title = QStringLiteral("Fehler"),
                            ui::AlertType type = ui::AlertType::Error);

private:
    // Where the user goes on after a failed sign-in.
    void focusField(ui::ValidatedField *field);
    void setLoginBusy(bool busy);
    void setProviderBusy(bool busy);

    struct State;
    std::unique_ptr<State> d;
};
