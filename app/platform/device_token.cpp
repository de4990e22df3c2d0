/*
 * Asks the push messaging plug-in for this installation's token and takes whichever comes first,
 * the answer or a time-out. Both settle one shared PendingReply, where the first settle wins. The
 * reply callback holds only a weak pointer, so an answer arriving after the coroutine has ended
 * touches nothing.
 */
#include "platform/device_token.h"

#include "platform/pending_reply.h"
#include "platform/platform.h"
#include "ui/clock.h"

#include "engine/channels.h"

#include <memory>

namespace platform {

QCoro::Task<std::optional<QString>> deviceToken(int timeoutMs)
{
    auto pending = std::make_shared<PendingReply>();
    std::weak_ptr<PendingReply> weak(pending);
    const QString method = QStringLiteral("getToken");
    channel(engine::channels::FirebaseMessaging).invoke(method, QVariant(), [weak](engine::MethodResult result) {
        if (auto p = weak.lock())
            p->settle(std::move(result));
    });
    PendingReply *raw = pending.get();
    ui::clock::singleShot(timeoutMs, raw, [raw] { raw->settle(engine::MethodResult::error(QStringLiteral("timeout"))); });

    const engine::MethodResult result = co_await pending->wait();
    // A time-out ends here as an error; a non-text or empty answer also gives none.
    if (!result.ok() || result.value.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString token = result.value.toString();
    if (token.isEmpty())
        co_return std::nullopt;
    co_return token;
}

} // namespace platform
