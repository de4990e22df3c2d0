#pragma once
// Everything a controller test needs: fake plug-ins on a local messenger, the
// fake credential store, the fake backend, and a Tavrel pointed at it (also
// set as the global tavrel).
//
//   testing::CoreFixture f;
//   f.signIn();                                     // token "test-token", auth/check answers success
//   f.backend.on("GET", "profile", testing::FakeReply::success({{"firstname", "Eva"}}));
//   QVERIFY(testing::runTask(f.tavrel->getProfileData()).value_or(false));
//   QCOMPARE(f.backend.last("GET", "profile").header("Authorization"), "Bearer test-token");

#include "support/fake_backend.h"
#include "support/fake_credential_store.h"
#include "support/fake_plugins.h"

#include "engine/local_messenger.h"

#include <memory>

class Tavrel;

namespace testing {

// For the end of a test: runs the events until the controller has no store
// write and the messenger no plug-in call under way (at most a few seconds);
// requests still on the wire end with the controller. False when something
// is still under way.
bool settle(Tavrel *tavrel, engine::LocalMessenger *messenger);

// Whether a request of the controller is still on the wire.
bool repliesRunning(const Tavrel *tavrel);

struct CoreFixture {
    CoreFixture();
    ~CoreFixture();

    // A session without second factor: the token, and auth/check answers success.
    void signIn(const QString &token = QStringLiteral("test-token"));

    engine::LocalMessenger messenger;
    fakes::FakePlugins plugins;
    std::shared_ptr<FakeCredentialStore> credentials;
    FakeBackend backend;
    std::unique_ptr<Tavrel> tavrel;
};

} // namespace testing
