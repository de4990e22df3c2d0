// The demo backend: the test suite's fake backend as a program of its own,
// serving one demo account on 127.0.0.1, so the client can be tried without
// the provider's servers. A development tool, not part of the product.
//
//   tavrel_demo_backend [--port N]     (default 8765)

#include "demo_account.h"
#include "demo_gameserver.h"
#include "demo_routes.h"

#include "support/fake_backend.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

using testing::FakeBackend;

namespace {

int portFrom(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--port") == 0)
            return std::atoi(argv[i + 1]);
    return 8765;
}

} // namespace

int main(int argc, char **argv)
{
    const int port = portFrom(argc, argv);
    // The server threads must not take the stop signals; the event loop reads
    // them from a signal descriptor and ends cleanly.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    QCoreApplication app(argc, argv);
    const int stopFd = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopFd < 0) {
        std::cerr << "Demo-Backend: Signale können nicht gelesen werden." << std::endl;
        return 1;
    }
    QSocketNotifier stopNotifier(stopFd, QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [stopFd] {
        signalfd_siginfo info;
        while (read(stopFd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        QCoreApplication::quit();
    });

    FakeBackend backend(port);
    if (backend.port() < 0) {
        std::cerr << "Demo-Backend: Port " << port << " ist belegt." << std::endl;
        close(stopFd);
        return 1;
    }
    // The game servers' live console, before the routes hand out its address.
    if (!demo::startConsoleServer(&app))
        std::cerr << "Demo-Backend: Die Demo-Konsole konnte nicht starten." << std::endl;
    demo::install(backend);
    std::cout << "Demo-Backend läuft auf " << backend.baseUrl().toStdString() << std::endl;
    std::cout << "Anmeldung: " << demo::kLogin << " (oder " << demo::kEmail << "), Passwort " << demo::kPassword
              << std::endl;

    // Log the requests as they come, and keep the record small.
    int printed = 0;
    QTimer log;
    const auto printNew = [&backend, &printed] {
        const auto requests = backend.requests();
        for (int i = printed; i < requests.size(); ++i)
            std::cout << "  " << requests[i].method.toStdString() << " /"
                      << (requests[i].path.startsWith(QLatin1Char('/')) ? requests[i].path.mid(1) : QStringLiteral("api/") + requests[i].path).toStdString()
                      << std::endl;
        printed = int(requests.size());
        if (printed > 500) {
            backend.clearRequests();
            printed = 0;
        }
    };
    QObject::connect(&log, &QTimer::timeout, &app, printNew);
    log.start(300);

    const int rc = app.exec();
    log.stop();
    printNew(); // what came in since the last turn of the timer
    close(stopFd);
    std::cout << "Demo-Backend beendet." << std::endl;
    return rc;
}
