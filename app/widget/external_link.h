#pragma once
// Opening web addresses in the system browser.

#include <QString>

// Opens the address externally when it is a web address (http or https with
// a host, without user info); anything else (file:, javascript:, custom schemes, garbage) is
// refused without asking the platform. Returns whether it was handed on.
bool openExternalUrl(const QString &address);
// The check alone.
bool isWebAddress(const QString &address);
