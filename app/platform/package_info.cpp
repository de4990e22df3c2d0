/*
 * Fetches the four package fields from the platform in one getAll call.
 */
#include "platform/package_info.h"

#include "platform/platform.h"

#include "engine/channels.h"

namespace platform {

QCoro::Task<std::optional<PackageInfo>> packageInfo()
{
    const QString method = QStringLiteral("getAll");
    const engine::MethodResult result = co_await channel(engine::channels::PackageInfo).invoke(method);
    if (!result.ok() || result.value.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap map = result.value.toMap();
    // Missing entries become empty strings, so only a failed call or a non-map answer gives none.
    co_return PackageInfo{map.value(QStringLiteral("appName")).toString(),
                          map.value(QStringLiteral("packageName")).toString(),
                          map.value(QStringLiteral("version")).toString(),
                          map.value(QStringLiteral("buildNumber")).toString()};
}

} // namespace platform
