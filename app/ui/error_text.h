#pragma once
// What an error alert says after a failed call.

#include <QString>

#include <optional>

namespace ui {

// The text the controller holds, exactly as it is (an empty text from the
// server too), or the screen's own sentence when it holds none.
QString errorText(const std::optional<QString> &serverText, const QString &fallback);

} // namespace ui
