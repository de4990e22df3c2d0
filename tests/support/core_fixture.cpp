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

namespace {
bool repliesRunning(const Tavrel &tavrel)
{
    if (!tavrel.client || !tavrel.client->inner())
        return false;
    const auto replies = tavrel.client->inner()->findChildren<QNetworkReply *>();
    return std::any_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isRunning(); });
}
} // namespace

CoreFixture::~CoreFixture()
{
    // What is still under way ends before the controller goes, so that no
    // coroutine of the test stays suspended: stalled replies end with the
    // backend, then queued store writes complete.
    backend.stop();
    if (tavrel) {
        if (!QTest::qWaitFor([this] { return !repliesRunning(*tavrel) && !tavrel->savesPending() && messenger.pendingCalls() == 0; }, 10000))
            qWarning("requests, store writes or plug-in calls still under way at the end of the test");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
