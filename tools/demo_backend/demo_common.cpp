/*
 * Shared plumbing for the demo areas: each registers an install function through a static Area
 * object, and installAreas runs them against a FakeBackend. Routes added through the guarded
 * helpers first pass the bearer-token check. stateMutex serialises access to mutable demo state,
 * and profile patches adjust the profile copy getProfile returns.
 */
#include "demo_common.h"

#include "demo_account.h"

#include <algorithm>
#include <vector>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;

namespace demo {

namespace {

struct Registered {
    const char *name;
    void (*install)(FakeBackend &backend);
};

std::vector<Registered> &registry()
{
    static std::vector<Registered> areas;
    return areas;
}

// Runs handler only for a customer or staff token. For any other request handler is never called
// and the reply is 401.
Handler guard(Handler handler)
{
    return [handler = std::move(handler)](const RecordedRequest &request) {
        return authorised(request) ? handler(request) : notSignedIn();
    };
}

} // namespace

bool authorised(const RecordedRequest &request)
{
    return request.header(QStringLiteral("Authorization")) == QString::fromStdString("Bearer " + demo::kToken)
        || staffAuthorised(request);
}

bool staffAuthorised(const RecordedRequest &request)
{
    return request.header(QStringLiteral("Authorization")) == QString::fromStdString("Bearer " + demo::kStaffToken);
}

FakeReply notSignedIn()
{
    return FakeReply::error(QStringLiteral("Nicht angemeldet."), 401);
}

void guarded(FakeBackend &backend, const QString &method, const QString &path, FakeReply reply)
{
    backend.handle(method, path, guard([reply](const RecordedRequest &) { return reply; }));
}

void guardedHandle(FakeBackend &backend, const QString &method, const QString &path, Handler handler)
{
    backend.handle(method, path, guard(std::move(handler)));
}

void guardedPrefix(FakeBackend &backend, const QString &method, const QString &prefix, Handler handler)
{
    backend.handlePrefix(method, prefix, guard(std::move(handler)));
}

// Read once, on the first call. An unset or non-numeric variable reads as 0, so only a nonzero
// integer turns it on.
bool largeAccount()
{
    static const bool large = qEnvironmentVariableIntValue("TAVREL_DEMO_LARGE") != 0;
    return large;
}

std::mutex &stateMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {
std::vector<ProfilePatch> &profilePatches()
{
    static std::vector<ProfilePatch> patches;
    return patches;
}
} // namespace

// Patches are compared by value, so adding the same patch twice keeps one copy and it is applied
// once.
void addProfilePatch(ProfilePatch patch)
{
    auto &patches = profilePatches();
    if (std::find(patches.begin(), patches.end(), patch) == patches.end())
        patches.push_back(patch);
}

void applyProfilePatches(nlohmann::ordered_json &profile)
{
    for (ProfilePatch patch : profilePatches())
        patch(profile);
}

Area::Area(const char *name, void (*install)(FakeBackend &backend))
{
    registry().push_back({name, install});
}

// Runs the areas in the order their Area objects were constructed; across source files that order
// follows static initialisation and is unspecified.
void installAreas(FakeBackend &backend)
{
    for (const Registered &area : registry())
        area.install(backend);
}

} // namespace demo
