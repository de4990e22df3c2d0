/*
 * Drives the Google sign-in plug-in through its channel: a one-time init with the server client id
 * and scopes, then the interactive sign-in, whose answer becomes a GoogleSignInResult. The init
 * flag lives in a shared bool that the coroutine copies, so a successful init is remembered across
 * calls. A failed init is not remembered and is tried again on the next call.
 */
#include "platform/google_sign_in.h"

#include "platform/platform.h"

#include "engine/channels.h"

#include <QVariantMap>

namespace platform {

namespace {
// A missing key or a non-text value gives an empty string, so absent account fields come out empty
// instead of failing.
QString textOf(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}
} // namespace

GoogleSignInClient::GoogleSignInClient(QString serverClientId, QStringList scopes)
    : m_serverClientId(std::move(serverClientId)), m_scopes(std::move(scopes))
{
}

QCoro::Task<GoogleSignInResult> GoogleSignInClient::signIn()
{
    // Nothing of this object is touched after the first wait.
    const engine::MethodChannel google = channel(engine::channels::GoogleSignIn);
    // Holding its own reference keeps the flag alive if the client is destroyed during init, so
    // setting it afterwards writes to live memory.
    const std::shared_ptr<bool> initialised = m_initialised;
    if (!*initialised) {
        const QString init = QStringLiteral("init");
        const QVariantMap args{{QStringLiteral("serverClientId"), m_serverClientId},
                               {QStringLiteral("scopes"), m_scopes}};
        const engine::MethodResult r = co_await google.invoke(init, args);
        if (!r.ok()) {
            GoogleSignInResult failed;
            failed.errorCode = r.errorCode;
            co_return failed;
        }
        *initialised = true;
    }

    const QString method = QStringLiteral("signIn");
    const engine::MethodResult r = co_await google.invoke(method);
    GoogleSignInResult result;
    // Errors keep the default Failed outcome and carry the plug-in's code.
    if (!r.ok()) {
        result.errorCode = r.errorCode;
        co_return result;
    }
    // Any answer that is not a map, null included, is taken as the user closing the chooser.
    if (!r.value.isValid() || r.value.isNull() || r.value.typeId() != QMetaType::QVariantMap) {
        result.outcome = GoogleSignInResult::Outcome::Cancelled;
        co_return result;
    }
    const QVariantMap account = r.value.toMap();
    result.outcome = GoogleSignInResult::Outcome::Account;
    result.account = {textOf(account, "email"), textOf(account, "idToken"), textOf(account, "id"),
                      textOf(account, "displayName")};
    co_return result;
}

} // namespace platform
