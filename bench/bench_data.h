#pragma once
// Products of every type and state, as the backend sends them, for the
// benchmarks that need a list of a given size.

#include <nlohmann/json.hpp>

#include <string>

namespace bench {

// The signed-in account's profile.
inline nlohmann::ordered_json profileJson()
{
    return {{"money", "12.50"}, {"firstname", "Mia"}, {"lastname", "Berger"}, {"email", "mia@example.org"},
            {"login_username", "mia"}, {"support_pin", "4711"}, {"tickets", 3}};
}

inline nlohmann::ordered_json productJson(int i)
{
    static const char *types[] = {"kvm", "gameserver", "domain", "paperless", "matrix", "vpn"};
    static const char *states[] = {"active", "suspended", "pending", "provisioning", "error", "archived"};
    nlohmann::ordered_json j = {{"id", 1000 + i},
                                {"type", types[i % 6]},
                                {"name", "kunde-" + std::to_string(i) + ".de"},
                                {"status", states[(i / 6) % 6]},
                                {"expire_at", "2027-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10)},
                                {"price", "4.99"}};
    if (i % 11 == 0)
        j["suspension"] = "payment_due";
    return j;
}

inline nlohmann::ordered_json productsJson(int count)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(productJson(i));
    return list;
}

} // namespace bench
