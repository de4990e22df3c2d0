#pragma once
// Reading the order catalogues: the server sends ids and figures as numbers
// or texts, and any value may be missing.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace order {

using json = nlohmann::ordered_json;

// The value under key, or nullptr when obj is no object or the key is
// missing or null.
const json *field(const json &obj, const char *key);
// The text form of the value under key; "" when absent.
QString text(const json &obj, const char *key);
// The text form, or the fallback when the value is absent.
QString textOr(const json &obj, const char *key, const QString &fallback);
// The objects of the list under key, in order (absent or no list: none;
// elements that are no objects are skipped).
std::vector<json> objects(const json &obj, const char *key);

} // namespace order
