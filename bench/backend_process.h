#pragma once
// A fake backend in a child process, so its own work (compression, sending)
// is no cost of the client being measured.

#include "support/fake_backend.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <unistd.h>

namespace bench {

// The fake backend brotli-compresses "application/json" (several ms of its
// own time per reply, which is no cost of the client); with a charset named
// it sends the body as it is.
inline testing::FakeReply uncompressed(testing::FakeReply reply)
{
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

// Forks the backend before this process starts a thread, lets script set up
// its replies, and returns its base URL, or "" when it did not start. It ends
// with this process.
inline QString startBackendProcess(const std::function<void(testing::FakeBackend &)> &script)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        testing::FakeBackend backend;
        script(backend);
        const QByteArray url = backend.baseUrl().toUtf8() + '\n';
        if (write(fds[1], url.constData(), size_t(url.size())) != url.size())
            _exit(1);
        close(fds[1]);
        for (;;)
            pause();
    }
    close(fds[1]);
    QByteArray url;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        url += c;
    close(fds[0]);
    return QString::fromUtf8(url);
}

} // namespace bench
