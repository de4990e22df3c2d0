#include "core_fixture.h"

#include "main.h"
#include "platform/platform.h"
#include "tavrel.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace testing {

CoreFixture::CoreFixture()
{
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

namespace {

// At the end nothing waits for an answer any more, and a stopped backend's
// port may already serve another test's backend, which need not answer: what
// is still on the wire is cut off, and what it ends completes.
void abortReplies(const Tavrel *tavrel)
{
    if (!tavrel || !tavrel->client || !tavrel->client->inner())
        return;
    for (QNetworkReply *r : tavrel->client->inner()->findChildren<QNetworkReply *>())
        if (r->isRunning())
            r->abort();
}
} // namespace

bool settle(Tavrel *tavrel, engine::LocalMessenger *messenger)
{
    const bool done = QTest::qWaitFor(
        [&] {
            abortReplies(tavrel);
            return !repliesRunning(tavrel) && !(tavrel && tavrel->savesPending())
                && !(messenger && messenger->pendingCalls() > 0);
        },
        5000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!done)
        qWarning("requests, store writes or plug-in calls still under way at the end of the test");
    return done;
}

CoreFixture::~CoreFixture()
{
    // Stalled replies end with the backend; then what is still under way
    // completes before the controller goes.
    backend.stop();
    if (tavrel)
        settle(tavrel.get(), &messenger);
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
