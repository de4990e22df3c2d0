#pragma once
// App's side of the web-authentication session: an authorisation address
// opened in the system browser, answered by the redirect of the app's scheme.

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace platform {

struct WebAuthResult {
    bool ok = false;
    QUrl redirect;     // ok only: the redirect address, parsed
    QString errorCode; // "CANCELED", "TIMEOUT", "INVALID_URL", "LAUNCH_FAILED", "INVALID_CALLBACK", ...
};

inline constexpr int kWebAuthTimeoutSeconds = 300;

// One session at a time: a newer call ends the pending one with "CANCELED".
// Only the pending call takes an answer, and only the first one; an answer
// that arrives for a call that was replaced or cancelled is dropped. A redirect
// that is not of callbackScheme fails with "INVALID_CALLBACK".
QCoro::Task<WebAuthResult> authenticateWebSession(QUrl url, QString callbackScheme,
                                                   int timeoutSeconds = kWebAuthTimeoutSeconds,
                                                   bool preferEphemeral = false);
bool isWebSessionPending();
// Ends the pending session (if any) with "CANCELED".
void cancelWebSession();

} // namespace platform
