#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class ProductStatus { active, suspended, pending, provisioning, error, unknown };

namespace product_status {
QList<ProductStatus> values();
QString name(ProductStatus status);
// Matched after lower-casing; anything else gives unknown.
ProductStatus parse(const std::optional<QString> &text);
} // namespace product_status
