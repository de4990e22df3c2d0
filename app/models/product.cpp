/*
 * Builds a Produkt from one product's JSON object, keeping the raw status text beside the parsed
 * status.
 */
#include "product.h"

#include "api/reply.h"

Produkt Produkt::fromJson(const nlohmann::ordered_json &json)
{
    Produkt p;
    p.statusRaw = api::textOf(json, "status");
    p.status = product_status::parse(p.statusRaw);
    p.id = api::textOf(json, "id");
    p.type = product_type::parse(api::optionalTextOf(json, "type"));
    p.name = api::textOf(json, "name");
    p.expireAt = api::textOf(json, "expire_at");
    // When amountOf yields no value, the price is 0.0.
    p.price = api::amountOf(api::textOf(json, "price")).value_or(0.0);
    p.suspension = api::optionalTextOf(json, "suspension");
    return p;
}
