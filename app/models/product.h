/*
 * One product as read from the backend: status and type start as unknown, and the defaulted
 * equality compares every field, statusRaw and suspension included.
 */
#pragma once
// One product of the customer's product list.

#include "product_status.h"
#include "product_type.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct Produkt {
    QString id;
    QString statusRaw;
    ProductStatus status = ProductStatus::unknown;
    ProductType type = ProductType::unknown;
    QString name;
    QString expireAt;
    double price = 0.0;
    std::optional<QString> suspension;

    static Produkt fromJson(const nlohmann::ordered_json &json);

    bool operator==(const Produkt &) const = default;
};
