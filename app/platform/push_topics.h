#pragma once
// Subscribing to and unsubscribing from push-message topics.

#include <QCoroTask>
#include <QString>

namespace platform {

// True when the push service confirmed the change.
QCoro::Task<bool> setTopicSubscribed(QString topic, bool subscribed);

} // namespace platform
