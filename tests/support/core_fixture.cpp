/*
 * Builds the test environment for a controller and takes it down again: fake plug-ins on a local
 * messenger, a fake credential store, and a Tavrel aimed at the fake backend and published as the
 * global tavrel. Teardown stops the backend first, then waits for store writes and plug-in calls
 * to finish before the controller is destroyed.
 */
#include "core_fixture.h"

#include "main.h"
#include "platform/platform.h"
#include "tavrel.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>

namespace testing {

CoreFixture::CoreFixture()
{
    // The messenger is registered before anything that uses it is created. Members are built
    // before this body runs, so backend.baseUrl() already carries the bound port.
    platform::setMessenger(&messenger);
    plugins = fakes::installAllFakes(&messenger);
    credentials = installFakeCredentialStore();
    tavrel = std::make_unique<Tavrel>(nullptr, backend.baseUrl());
    ::tavrel = tavrel.get();
}

bool repliesRunning(const Tavrel *tavrel)
{
    if (!tavrel || !tavrel->client || !tavrel->client->inner())
        return false;
    const auto replies = tavrel->client->inner()->findChildren<QNetworkReply *>();
    return std::any_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isRunning(); });
}

bool settle(Tavrel *tavrel, engine::LocalMessenger *messenger)
{
    // Requests still on the wire end with the controller itself.
    const bool done = QTest::qWaitFor(
        [&] { return !(tavrel && tavrel->savesPending()) && !(messenger && messenger->pendingCalls() > 0); }, kWaitMs);
    // Runs the deleteLater() deletions that are still queued, so those objects are gone before the
    // controller.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!done)
        qWarning("store writes or plug-in calls still under way at the end of the test");
    return done;
}

CoreFixture::~CoreFixture()
{
    // Store writes and plug-in calls still under way complete before the
    // controller and the messenger go.
    backend.stop();
    if (tavrel)
        settle(tavrel.get(), &messenger);
    // Cleared only while the global still points at this fixture's controller, so a controller
    // that another fixture set stays in place.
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
