#include "core_fixture.h"

#include "main.h"
#include "platform/platform.h"
#include "tavrel.h"

namespace testing {

CoreFixture::CoreFixture()
{
    platform::setMessenger(&messenger);
    plugins = fakes::installAllFakes(&messenger);
    credentials = installFakeCredentialStore();
    tavrel = std::make_unique<Tavrel>(nullptr, backend.baseUrl());
    ::tavrel = tavrel.get();
}

CoreFixture::~CoreFixture()
{
    if (::tavrel == tavrel.get())
        ::tavrel = nullptr;
    tavrel.reset();
    platform::setMessenger(nullptr);
}

void CoreFixture::signIn(const QString &token)
{
    tavrel->accessToken = token;
    tavrel->twofactorEnabled = QStringLiteral("no");
    backend.acceptSession();
}

} // namespace testing
