/*
 * Keeps one secret text in the system keyring through qtkeychain jobs, under a service and key
 * name fixed at construction. Each of read, write and remove builds a job with makeJob, starts it
 * from the event loop, awaits its finished signal, reads the error and then schedules the job's
 * deletion. credentialStore creates the process-wide keychain store for the access token on first
 * use, unless setCredentialStore has already installed another.
 */
#include "credential_store.h"

#include "settings.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

namespace platform {

namespace {
// Shared by credentialStore and setCredentialStore; setting it to null makes the next
// credentialStore call build a fresh keychain store.
std::shared_ptr<CredentialStore> g_store;

// The caller owns the returned job and must deleteLater it after reading its error. The insecure
// fallback is off, so the secret is only ever handed to the keyring.
template<typename JobT>
JobT *makeJob(const QString &service, const QString &key)
{
    auto *job = new JobT(service);
    job->setAutoDelete(false); // read the result after the awaited signal
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}
} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key))
{
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read()
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(m_service, m_key);
    // Started from the loop, so the finished signal can't come before we wait for it.
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
    std::optional<QString> result;
    // Any error, including a missing entry, gives none rather than an empty text.
    if (job->error() == QKeychain::NoError)
        result = job->textData();
    job->deleteLater();
    co_return result;
}

QCoro::Task<bool> KeychainCredentialStore::write(QString secret)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(m_service, m_key);
    job->setTextData(secret);
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
    const bool ok = job->error() == QKeychain::NoError;
    job->deleteLater();
    co_return ok;
}

QCoro::Task<bool> KeychainCredentialStore::remove()
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(m_service, m_key);
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
    // A missing entry counts as removed, so removing twice still reports true.
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    job->deleteLater();
    co_return ok;
}

std::shared_ptr<CredentialStore> credentialStore()
{
    // Built only on first use, so a store installed earlier by setCredentialStore is kept.
    if (!g_store)
        g_store = std::make_shared<KeychainCredentialStore>(QString::fromLatin1(settings::kPackageId),
                                                            QStringLiteral("accessToken"));
    return g_store;
}

void setCredentialStore(std::shared_ptr<CredentialStore> store) { g_store = std::move(store); }

} // namespace platform
