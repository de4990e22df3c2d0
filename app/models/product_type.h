#pragma once

#include <QList>
#include <QString>

#include <optional>

// In this order; the value name is also the path segment of a product's
// backend paths and its persisted form.
enum class ProductType { kvm, paperless, gameserver, domain, matrix, unknown };

namespace product_type {
QList<ProductType> values();
QString name(ProductType type);
// Exact match of the value name; anything else gives unknown.
ProductType parse(const std::optional<QString> &text);
} // namespace product_type
