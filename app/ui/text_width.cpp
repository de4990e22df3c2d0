/*
 * Rounds the fractional advance up: 40.2 pixels gives 41.
 */
#include "ui/text_width.h"

#include <QFontMetricsF>

#include <cmath>

namespace ui {

int textWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace ui
