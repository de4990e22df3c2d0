#pragma once
// App's side of the Google sign-in plug-in: the interactive sign-in that
// yields the account's identity token and e-mail address.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

struct GoogleAccount {
    QString email;
    QString idToken; // empty when the platform gave none
    QString id;
    QString displayName;
};

struct GoogleSignInResult {
    enum class Outcome { Account, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    GoogleAccount account;
    QString errorCode; // Failed only
};

class GoogleSignInClient {
public:
    explicit GoogleSignInClient(QString serverClientId, QStringList scopes = {});

    // Configures the plug-in on first use, then runs the account chooser.
    // Never throws: a failing plug-in gives Failed. Safe when the client is
    // destroyed while the chooser is open.
    QCoro::Task<GoogleSignInResult> signIn();

private:
    QString m_serverClientId;
    QStringList m_scopes;
    std::shared_ptr<bool> m_initialised = std::make_shared<bool>(false);
};

} // namespace platform
