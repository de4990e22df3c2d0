#pragma once
// The notice of an action refused because the account's e-mail address is
// not confirmed, with a button that sends the confirmation link again.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

// "E-Mail bestätigen" with the message; "Link erneut senden" stays open and
// tells the outcome in a toast, once per press. Completes when it has closed.
QCoro::Task<void> showEmailVerificationRequiredAlert(QPointer<QWidget> context, QString message);
