#pragma once
// The controller and the fakes a bench's screens run on, as the tests'
// fixture sets them up, without its backend (that runs in a child process).

#include "support/fake_credential_store.h"
#include "support/fake_plugins.h"

#include "engine/local_messenger.h"
#include "main.h"
#include "platform/platform.h"
#include "tavrel.h"

#include <QString>

#include <memory>

namespace bench {

struct Session {
    Session(const QString &baseUrl, const QString &token)
        : plugins(installPlugins(&messenger)),
          credentials(testing::installFakeCredentialStore()),
          controller(std::make_unique<Tavrel>(nullptr, baseUrl))
    {
        ::tavrel = controller.get();
        controller->accessToken = token;
        controller->twofactorEnabled = QStringLiteral("no");
    }

    engine::LocalMessenger messenger;
    const fakes::FakePlugins plugins;
    const std::shared_ptr<testing::FakeCredentialStore> credentials;
    const std::unique_ptr<Tavrel> controller;

private:
    static fakes::FakePlugins installPlugins(engine::LocalMessenger *messenger)
    {
        platform::setMessenger(messenger);
        return fakes::installAllFakes(messenger);
    }
};

} // namespace bench
