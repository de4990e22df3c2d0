/*
 * Runs one browser authentication session at a time through the web-auth plug-in. g_pending holds
 * the current call's PendingReply: a new call settles the older one as cancelled, cancelWebSession
 * settles it and tells the plug-in to cancel, and a plug-in reply reaches only the reply that is
 * still current. After waiting, the coroutine clears g_pending only if it still holds its own
 * reply, then requires the redirect to parse strictly and to carry the callback scheme.
 */
#include "platform/web_auth_session.h"

#include "platform/pending_reply.h"
#include "platform/platform.h"

#include "engine/channels.h"

#include <QVariantMap>

#include <memory>

namespace platform {

namespace {
// Null when no session runs; the reply callbacks compare against it.
std::shared_ptr<PendingReply> g_pending;

engine::MethodResult canceled() { return engine::MethodResult::error(QStringLiteral("CANCELED")); }
} // namespace

bool isWebSessionPending() { return g_pending && !g_pending->isSettled(); }

void cancelWebSession()
{
    if (!isWebSessionPending())
        return;
    // Cleared before settling, so this call's later plug-in reply fails the g_pending check and is
    // dropped.
    std::shared_ptr<PendingReply> pending = std::exchange(g_pending, nullptr);
    pending->settle(canceled());
    const QString method = QStringLiteral("cancel");
    // No reply handler, so the outcome of the cancel call is never awaited.
    channel(engine::channels::WebAuthSession).invoke(method, QVariant(), engine::ReplyFn());
}

QCoro::Task<WebAuthResult> authenticateWebSession(QUrl url, QString callbackScheme, int timeoutSeconds,
                                                   bool preferEphemeral)
{
    if (std::shared_ptr<PendingReply> older = std::exchange(g_pending, nullptr))
        older->settle(canceled()); // the plug-in replaces it as well

    auto pending = std::make_shared<PendingReply>();
    g_pending = pending;
    std::weak_ptr<PendingReply> weak(pending);
    const QString method = QStringLiteral("authenticate");
    const QVariantMap args{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                           {QStringLiteral("callbackUrlScheme"), callbackScheme},
                           {QStringLiteral("timeoutSeconds"), timeoutSeconds},
                           {QStringLiteral("preferEphemeral"), preferEphemeral}};
    channel(engine::channels::WebAuthSession).invoke(method, args, [weak](engine::MethodResult result) {
        // Only while this call is still the pending one.
        std::shared_ptr<PendingReply> p = weak.lock();
        // E.g. call A is replaced by call B: A's late reply finds g_pending holding B's reply and
        // is dropped, leaving B untouched.
        if (p && g_pending == p)
            p->settle(std::move(result));
    });

    const engine::MethodResult r = co_await pending->wait();
    // A newer call may already have installed its own reply; leaving it keeps that session
    // pending.
    if (g_pending == pending)
        g_pending = nullptr;

    WebAuthResult result;
    if (!r.ok()) {
        // An error without a code still reports FAILED, so errorCode is never empty when ok is
        // false.
        result.errorCode = r.errorCode.isEmpty() ? QStringLiteral("FAILED") : r.errorCode;
        co_return result;
    }
    const QUrl redirect(r.value.typeId() == QMetaType::QString ? r.value.toString() : QString(), QUrl::StrictMode);
    if (!redirect.isValid() || redirect.scheme().compare(callbackScheme, Qt::CaseInsensitive) != 0) {
        result.errorCode = QStringLiteral("INVALID_CALLBACK");
        co_return result;
    }
    result.ok = true;
    result.redirect = redirect;
    co_return result;
}

} // namespace platform
