#pragma once
// The demo account the demo backend serves: one customer with a profile, a
// balance, products of every type and status, and affiliate figures. The
// values agree with each other (list and detail of a product, the ticket
// count, the prices behind the monthly costs).

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace demo {

inline const std::string kLogin = "demo";               // login name
inline const std::string kEmail = "demo@tavrel.example"; // also accepted at sign-in
inline const std::string kPassword = "tavrel-demo";
inline const std::string kToken = "demo-session-token";

// GET profile: data.
nlohmann::ordered_json profile();
// GET affiliate: data.
nlohmann::ordered_json affiliate();

// One product with everything its detail reply carries.
struct Product {
    std::string type; // "kvm", "paperless", ... (path segment)
    std::string id;
    nlohmann::ordered_json detail; // GET products/{type}/{id}: data
};
const std::vector<Product> &products();
// GET products: data (the list entries of the products above).
nlohmann::ordered_json productList();

} // namespace demo
