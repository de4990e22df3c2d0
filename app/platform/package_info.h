#pragma once
// The application's version and package identifier, from the platform.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace platform {

struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
};

// None when the platform has no answer.
QCoro::Task<std::optional<PackageInfo>> packageInfo();

} // namespace platform
