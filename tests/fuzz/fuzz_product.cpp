// The product model, from any JSON value (a product list may hold anything).

#include "fuzz_support.h"

#include "api/reply.h"
#include "models/product.h"

#include <cmath>

namespace {

void readProduct(const api::Json &json)
{
    const Produkt p = Produkt::fromJson(json);
    fuzz::check(std::isfinite(p.price), "a finite price");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const api::Json json = api::parseJson(fuzz::bytes(data, size));
    readProduct(json);
    if (json.is_array() || json.is_object()) {
        for (const api::Json &element : json)
            readProduct(element);
    }
    return 0;
}
