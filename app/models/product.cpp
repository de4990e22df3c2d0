#include "product.h"

#include "api/reply.h"

#include <cmath>

Produkt Produkt::fromJson(const nlohmann::ordered_json &json)
{
    Produkt p;
    p.statusRaw = api::textOf(json, "status");
    p.status = product_status::parse(p.statusRaw);
    p.id = api::textOf(json, "id");
    p.type = product_type::parse(api::optionalTextOf(json, "type"));
    p.name = api::textOf(json, "name");
    p.expireAt = api::textOf(json, "expire_at");
    bool ok = false;
    const double price = api::textOf(json, "price").trimmed().toDouble(&ok);
    // "nan" and "inf" parse, but are no price.
    p.price = ok && std::isfinite(price) ? price : 0.0;
    p.suspension = api::optionalTextOf(json, "suspension");
    return p;
}
