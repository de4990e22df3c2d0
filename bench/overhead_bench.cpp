// The cost of the controller around a request: one operation (the session
// check, then the call) through Tavrel against the same two requests sent
// with a bare QNetworkAccessManager, both to the same fake backend on
// 127.0.0.1. The two alternate in rounds so that a busy machine slows both.
//
//   tavrel_overhead_bench    prints op_us and bare_us (mean of one operation)

#include "support/core_fixture.h"

#include "tavrel.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

namespace {

// The fake backend brotli-compresses "application/json" (several ms of its
// own time per reply, which is no cost of the client); with a charset named
// it sends the body as it is.
testing::FakeReply uncompressed(testing::FakeReply reply)
{
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

constexpr int kRounds = 10;
constexpr int kPerRound = 40;

QByteArray get(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &token)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testing::CoreFixture core;
    core.signIn();
    core.backend.on(QStringLiteral("GET"), QStringLiteral("profile"),
                    uncompressed(testing::FakeReply::success({{"money", "12.50"}, {"firstname", "Mia"}, {"lastname", "Berger"},
                                                 {"email", "mia@example.org"}, {"login_username", "mia"},
                                                 {"support_pin", "4711"}, {"tickets", 3}})));
    core.backend.on(QStringLiteral("GET"), QStringLiteral("auth/check"), uncompressed(testing::FakeReply::success()));
    QNetworkAccessManager nam;
    const QUrl check(core.backend.baseUrl() + QStringLiteral("auth/check"));
    const QUrl profile(core.backend.baseUrl() + QStringLiteral("profile"));

    // Warm both: connections, the first parse, lazy statics.
    if (!QCoro::waitFor(core.tavrel->getProfileData())) {
        std::fprintf(stderr, "tavrel_overhead_bench: the profile did not load\n");
        return 1;
    }
    get(nam, check, "test-token");
    get(nam, profile, "test-token");

    qint64 opNs = 0, bareNs = 0;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        timer.start();
        for (int i = 0; i < kPerRound; ++i)
            QCoro::waitFor(core.tavrel->getProfileData());
        opNs += timer.nsecsElapsed();
        timer.start();
        for (int i = 0; i < kPerRound; ++i) {
            get(nam, check, "test-token");
            get(nam, profile, "test-token");
        }
        bareNs += timer.nsecsElapsed();
    }
    const double n = double(kRounds) * kPerRound;
    std::printf("op_us %.1f\nbare_us %.1f\n", opNs / n / 1e3, bareNs / n / 1e3);
    std::fflush(stdout);
    return 0;
}
