#pragma once
// What every part of the demo backend shares: the session check and the
// registration of a part's routes. Each area of the demo data lives in a
// file of its own and registers itself:
//
//   namespace { void installTickets(testing::FakeBackend &backend) { ... } }
//   static const demo::Area tickets("tickets", &installTickets);
//
// Handlers run on the server's threads: guard changing demo state with
// demo::stateMutex().

#include "support/fake_backend.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <string>

namespace demo {

using Handler = std::function<testing::FakeReply(const testing::RecordedRequest &)>;

// The staff account (its data in demo_staff.cpp) signs in beside the customer.
inline const std::string kStaffLogin = "staff";
inline const std::string kStaffEmail = "staff@tavrel.example";
inline const std::string kStaffPassword = "tavrel-staff";
inline const std::string kStaffToken = "demo-staff-session-token";
// GET profile of the staff account: data.
nlohmann::ordered_json staffProfile();

// Either account's session.
bool authorised(const testing::RecordedRequest &request);
// The staff account's session.
bool staffAuthorised(const testing::RecordedRequest &request);
testing::FakeReply notSignedIn();

// Routes that need the demo session.
void guarded(testing::FakeBackend &backend, const QString &method, const QString &path, testing::FakeReply reply);
void guardedHandle(testing::FakeBackend &backend, const QString &method, const QString &path, Handler handler);
// Every path starting with prefix (decoded, e.g. "tickets/").
void guardedPrefix(testing::FakeBackend &backend, const QString &method, const QString &prefix, Handler handler);

// A large account, to try the screens with many rows: TAVREL_DEMO_LARGE=1
// gives the demo account 10,000 transactions, a ticket of 1,000 messages, a
// folder of 5,000 files on its first game server and 2,000 DNS records on
// its first domain, and the staff account 10,000 users on one page.
bool largeAccount();

// One lock for all changing demo state.
std::mutex &stateMutex();

// Areas that own a part of the profile (the balance) patch it in; the
// profile route applies the patches. They run with stateMutex() held.
using ProfilePatch = void (*)(nlohmann::ordered_json &profile);
void addProfilePatch(ProfilePatch patch);
void applyProfilePatches(nlohmann::ordered_json &profile);

// Registers an area's routes; demo::install runs them all.
struct Area {
    Area(const char *name, void (*install)(testing::FakeBackend &backend));
};
void installAreas(testing::FakeBackend &backend);

} // namespace demo
