#pragma once
// An in-memory credential store with optional delays, so tests can make
// writes finish out of order.

#include "platform/credential_store.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace testing {

class FakeCredentialStore : public platform::CredentialStore {
public:
    std::optional<QString> secret; // none: no item
    bool failReads = false;
    bool failWrites = false;
    int readDelayMs = 0;
    int writeDelayMs = 0;
    int removeDelayMs = 0;
    QStringList log; // "read", "write:<secret>", "remove", in the order they finished

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<bool> write(QString value) override;
    QCoro::Task<bool> remove() override;
};

// Installs a fresh fake as the application's credential store.
std::shared_ptr<FakeCredentialStore> installFakeCredentialStore();

} // namespace testing
