#pragma once
// The protected credential store that holds the access token. Tests install a
// fake with setCredentialStore.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // None when there is no item or the store can't be read.
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<bool> write(QString secret) = 0;
    virtual QCoro::Task<bool> remove() = 0;
};

// The system keyring through qtkeychain, never its plain-text fallback.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service, QString key);
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<bool> write(QString secret) override;
    QCoro::Task<bool> remove() override;

private:
    QString m_service;
    QString m_key;
};

// The installed store (a KeychainCredentialStore unless a test set another).
std::shared_ptr<CredentialStore> credentialStore();
void setCredentialStore(std::shared_ptr<CredentialStore> store);

} // namespace platform
