/*
 * Subscribes to or unsubscribes from one push topic with a single call on the messaging channel,
 * choosing the method name from the flag.
 */
#include "platform/push_topics.h"

#include "platform/platform.h"

#include "engine/channels.h"

#include <QVariantMap>

namespace platform {

QCoro::Task<bool> setTopicSubscribed(QString topic, bool subscribed)
{
    const QString method = subscribed ? QStringLiteral("subscribeToTopic") : QStringLiteral("unsubscribeFromTopic");
    const QVariantMap arguments{{QStringLiteral("topic"), topic}};
    const engine::MethodResult result =
        co_await channel(engine::channels::FirebaseMessaging).invoke(method, arguments);
    // False on any plug-in error; the answer's value is ignored.
    co_return result.ok();
}

} // namespace platform
