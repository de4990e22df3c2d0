#pragma once
// Copying a secret (a password): the clipboard gets it with the mark that
// tells clipboard managers not to keep it in their history, and loses it
// again after a while, on sign-out and on quit, each time only while it still
// holds that secret (what the user copied since stays).

#include <QString>

namespace ui {

// How long a copied secret stays, before the clock's scale.
inline constexpr int kSecretClipboardMs = 30 * 1000;
// The MIME type of the mark and its value.
inline constexpr const char *kPasswordManagerHint = "x-kde-passwordManagerHint";
inline constexpr const char *kSecretHintValue = "secret";

void copySecret(const QString &secret);
// Clears the clipboard when it still holds the last copied secret.
void clearCopiedSecret();
bool clipboardHoldsCopiedSecret();

} // namespace ui
