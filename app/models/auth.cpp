/*
 * Forwards each local-authentication question to the platform's LocalAuth method channel and
 * reduces every answer to a bool. Auth holds one shared LocalAuthentication, made in load, and
 * answers false whenever it holds none. Only an ok result carrying a Bool that is true counts as
 * yes, so errors, false and values of other types all give false.
 */
#include "auth.h"

#include "platform/platform.h"

#include "engine/channels.h"

const QString Auth::kReason = QStringLiteral("Authentifizierung für Tavrel");

namespace {
engine::MethodChannel channel() { return platform::channel(engine::channels::LocalAuth); }

bool trueAnswer(const engine::MethodResult &result)
{
    // The type must be exactly Bool: an ok result holding the string "true" or the int 1 still
    // gives false.
    return result.ok() && result.value.typeId() == QMetaType::Bool && result.value.toBool();
}
} // namespace

QCoro::Task<bool> LocalAuthentication::isDeviceSupported()
{
    const QString method = QStringLiteral("isDeviceSupported");
    co_return trueAnswer(co_await channel().invoke(method));
}

QCoro::Task<bool> LocalAuthentication::canCheckBiometrics()
{
    const QString method = QStringLiteral("canCheckBiometrics");
    co_return trueAnswer(co_await channel().invoke(method));
}

QCoro::Task<bool> LocalAuthentication::authenticate(QString localizedReason)
{
    const QVariantMap options{
        {QStringLiteral("localizedReason"), localizedReason},
        {QStringLiteral("useErrorDialogs"), true},
        {QStringLiteral("stickyAuth"), true},
        {QStringLiteral("sensitiveTransaction"), true},
        {QStringLiteral("biometricOnly"), false},
    };
    const QString method = QStringLiteral("authenticate");
    co_return trueAnswer(co_await channel().invoke(method, options));
}

Auth *Auth::load(QObject *parent)
{
    auto *auth = new Auth;
    auth->setParent(parent);
    auth->localAuth = std::make_shared<LocalAuthentication>();
    return auth;
}

QCoro::Task<bool> Auth::authenticate()
{
    // Copying the shared pointer keeps the LocalAuthentication alive across the suspension, even
    // if localAuth is reset or replaced while the call is under way.
    auto local = localAuth;
    // With no LocalAuthentication the channel is never asked and the answer is false at once.
    co_return local ? co_await local->authenticate(kReason) : false;
}

QCoro::Task<bool> Auth::deviceSupports()
{
    auto local = localAuth;
    co_return local ? co_await local->isDeviceSupported() : false;
}

QCoro::Task<bool> Auth::biomentricsOn()
{
    auto local = localAuth;
    co_return local ? co_await local->canCheckBiometrics() : false;
}
