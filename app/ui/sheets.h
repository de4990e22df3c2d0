#pragma once
// The bottom sheet and the German date and time pickers.

#include "ui/overlays.h"

#include <QCoroTask>
#include <QDate>
#include <QTime>

#include <optional>

class QWidget;

namespace ui {

// Content slides up from the bottom edge on the canvas colour, at most 640
// wide; a tap above it closes it unless not dismissible. nullptr without a view.
Dialog showBottomSheet(QWidget *content, bool dismissible = true);
// Whether a tap above the sheet (or Escape) closes it; off while its save runs.
void setSheetDismissible(const Dialog &sheet, bool dismissible);

struct DatePickerOptions {
    QDate initial;   // today when invalid
    QDate first;     // earliest selectable; none when invalid
    QDate last;      // latest selectable; none when invalid
    QString helpText = QStringLiteral("Datum auswählen");
};

// The chosen date, or none when cancelled or dismissed (also without a view).
QCoro::Task<std::optional<QDate>> pickDate(DatePickerOptions options);
// Same, 24-hour clock.
QCoro::Task<std::optional<QTime>> pickTime(QTime initial, QString helpText = QStringLiteral("Uhrzeit auswählen"));

} // namespace ui
