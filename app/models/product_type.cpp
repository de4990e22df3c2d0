/*
 * Converts between ProductType and its name. Unlike the status parse, matching here is
 * case-sensitive.
 */
#include "product_type.h"

namespace product_type {

QList<ProductType> values()
{
    return {ProductType::kvm, ProductType::paperless, ProductType::gameserver,
            ProductType::domain, ProductType::matrix, ProductType::unknown};
}

QString name(ProductType type)
{
    switch (type) {
    case ProductType::kvm: return QStringLiteral("kvm");
    case ProductType::paperless: return QStringLiteral("paperless");
    case ProductType::gameserver: return QStringLiteral("gameserver");
    case ProductType::domain: return QStringLiteral("domain");
    case ProductType::matrix: return QStringLiteral("matrix");
    // unknown leaves the switch and reaches the final return, as does any value outside the enum.
    case ProductType::unknown: break;
    }
    return QStringLiteral("unknown");
}

ProductType parse(const std::optional<QString> &text)
{
    if (!text)
        return ProductType::unknown;
    for (ProductType t : values())
        if (name(t) == *text)
            return t;
    return ProductType::unknown;
}

} // namespace product_type
