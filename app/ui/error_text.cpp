/*
 * Gives the server's text whenever one is present, even an empty one; otherwise it gives the
 * fallback.
 */
#include "ui/error_text.h"

namespace ui {

QString errorText(const std::optional<QString> &serverText, const QString &fallback)
{
    return serverText.value_or(fallback);
}

} // namespace ui
