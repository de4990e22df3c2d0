// The demo backend: the test suite's fake backend as a program of its own,
// serving one demo account on 127.0.0.1, so the client can be tried without
// the provider's servers. A development tool, not part of the product.
//
//   tavrel_demo_backend [--port N]     (default 8765)

#include "demo_account.h"
#include "demo_routes.h"

#include "support/fake_backend.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <pthread.h>
#include <string>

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
    // The server threads must not take the stop signals; this thread waits for them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    FakeBackend backend(port);
    if (backend.port() < 0) {
        std::cerr << "Demo-Backend: Port " << port << " ist belegt." << std::endl;
        return 1;
    }
    demo::install(backend);
    std::cout << "Demo-Backend läuft auf " << backend.baseUrl().toStdString() << std::endl;
    std::cout << "Anmeldung: " << demo::kLogin << " (oder " << demo::kEmail << "), Passwort " << demo::kPassword
              << std::endl;

    // Log the requests as they come, and keep the record small.
    int printed = 0;
    const timespec tick{0, 300 * 1000 * 1000};
    while (sigtimedwait(&stop, nullptr, &tick) < 0) {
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
    }
    std::cout << "Demo-Backend beendet." << std::endl;
    return 0;
}
