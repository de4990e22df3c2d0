// The cost of the controller around a request: one operation (the session
// check, then the call) through Tavrel against the same two requests sent
// with a bare QNetworkAccessManager, both to the same fake backend on
// 127.0.0.1. The two alternate in rounds so that a busy machine slows both.
//
//   tavrel_overhead_bench    prints op_us and bare_us (mean of one operation)

#include "backend_process.h"
#include "bench_data.h"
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
                    bench::uncompressed(testing::FakeReply::success(bench::profileJson())));
    core.backend.on(QStringLiteral("GET"), QStringLiteral("auth/check"), bench::uncompressed(testing::FakeReply::success()));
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
