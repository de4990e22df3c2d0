#pragma once

#include "support/test_helpers.h"

#include "engine/channel.h"

namespace hosttest {

inline QCoro::Task<engine::MethodResult> call(engine::BinaryMessenger *messenger, QString channel, QString method,
                                              QVariant arguments = {})
{
    co_return co_await engine::MethodChannel(messenger, channel).invoke(method, arguments);
}

// Runs one call to its end; a call that never answers fails the test.
inline engine::MethodResult invoke(engine::BinaryMessenger *messenger, const QString &channel, const QString &method,
                                   const QVariant &arguments = {}, int timeoutMs = 5000)
{
    auto result = testing::runTask(call(messenger, channel, method, arguments), timeoutMs);
    if (!result)
        return engine::MethodResult::error(QStringLiteral("test-timeout"));
    return *result;
}

} // namespace hosttest
