#pragma once
// Room for a one-line text. QFontMetrics::horizontalAdvance rounds to the
// nearest pixel, while eliding compares the unrounded width: a place sized by
// the rounded figure is up to half a pixel short, and its text is cut with an
// ellipsis although it fits. Size such places with textWidth.

#include <QFont>
#include <QString>

namespace ui {

// The width the text takes on one line, rounded up to whole pixels.
int textWidth(const QFont &font, const QString &text);

} // namespace ui
