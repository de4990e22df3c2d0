#pragma once
// The push messaging device token of this installation.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace platform {

// How long the sign-ins and the registration wait for the token.
inline constexpr int kDeviceTokenTimeoutMs = 5000;

// The token, or none when the platform has none, fails, or does not answer
// within timeoutMs (scaled like every delay). A late answer is dropped.
QCoro::Task<std::optional<QString>> deviceToken(int timeoutMs = kDeviceTokenTimeoutMs);

} // namespace platform
