#include "fake_credential_store.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>

namespace testing {

namespace {
QCoro::Task<void> pause(int ms)
{
    // Always at least one loop turn, like a real store.
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}
} // namespace

QCoro::Task<std::optional<QString>> FakeCredentialStore::read()
{
    co_await pause(readDelayMs);
    log << QStringLiteral("read");
    if (failReads)
        co_return std::nullopt;
    // A copy: QCoro moves from a non-const lvalue that is co_returned.
    co_return std::optional<QString>(secret);
}

QCoro::Task<bool> FakeCredentialStore::write(QString value)
{
    co_await pause(writeDelayMs);
    log << QStringLiteral("write:") + value;
    if (failWrites)
        co_return false;
    secret = value;
    co_return true;
}

QCoro::Task<bool> FakeCredentialStore::remove()
{
    co_await pause(removeDelayMs);
    log << QStringLiteral("remove");
    if (failWrites)
        co_return false;
    secret.reset();
    co_return true;
}

std::shared_ptr<FakeCredentialStore> installFakeCredentialStore()
{
    auto store = std::make_shared<FakeCredentialStore>();
    platform::setCredentialStore(store);
    return store;
}

} // namespace testing
