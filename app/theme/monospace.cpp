/*
 * Sets a widget's font to the system fixed-pitch face at a pixel size, through both setFont and a
 * style sheet on the widget.
 */
#include "theme/monospace.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

namespace theme {

void useMonospace(QWidget *widget, int pixelSize)
{
    if (!widget)
        return;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(pixelSize);
    widget->setFont(mono);
    // QFontInfo gives the family actually matched, so the sheet names a face that resolved rather
    // than the requested one.
    widget->setStyleSheet(QStringLiteral("* { font-family: \"%1\"; font-size: %2px; }")
                              .arg(QFontInfo(mono).family())
                              .arg(pixelSize));
}

} // namespace theme
