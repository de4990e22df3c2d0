/*
 * Converts between ProductStatus and its lower-case name. parse lower-cases the text first and
 * then searches values(), so any letter case is accepted.
 */
#include "product_status.h"

namespace product_status {

QList<ProductStatus> values()
{
    return {ProductStatus::active, ProductStatus::suspended, ProductStatus::pending,
            ProductStatus::provisioning, ProductStatus::error, ProductStatus::unknown};
}

QString name(ProductStatus status)
{
    switch (status) {
    case ProductStatus::active: return QStringLiteral("active");
    case ProductStatus::suspended: return QStringLiteral("suspended");
    case ProductStatus::pending: return QStringLiteral("pending");
    case ProductStatus::provisioning: return QStringLiteral("provisioning");
    case ProductStatus::error: return QStringLiteral("error");
    // unknown leaves the switch and reaches the final return, which also covers any value outside
    // the enum.
    case ProductStatus::unknown: break;
    }
    return QStringLiteral("unknown");
}

ProductStatus parse(const std::optional<QString> &text)
{
    if (!text)
        return ProductStatus::unknown;
    // For example, "Active" becomes "active" and matches active. The text "unknown" matches the
    // last entry, which gives the same result as no match.
    const QString lower = text->toLower();
    for (ProductStatus s : values())
        if (name(s) == lower)
            return s;
    return ProductStatus::unknown;
}

} // namespace product_status
