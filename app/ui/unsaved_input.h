#pragma once
// Outside input (a link handed over by the browser) that would replace every
// screen asks first when one of them, or an open sheet or dialog, holds input
// the user has not sent or saved and could still come back to.

#include <QCoroTask>
#include <QString>

class QWidget;

namespace ui {

// Whether a screen of the stack says it holds unsaved input, or an open
// dialog (sheet, prompt, a picker's file dialog) holds typed text. The
// screens beneath a root page (Page::Options::root) do not count: nothing
// leads back to them.
bool screensHoldUnsavedInput();

// True when no screen holds unsaved input, or the user chose "Verwerfen" in
// the question "Ungespeicherte Änderungen verwerfen?"; false after
// "Abbrechen" or a tap beside it, and when there is no view to ask in.
// Open file dialogs step aside while it asks and come back unless the
// answer discards them.
QCoro::Task<bool> mayDiscardScreens(QString text = {});

// Whether a text field inside root holds text the user typed or pasted and
// has not sent: more than blanks, changed by the user since the program last
// set it (setText and setPlainText reset that). Read-only and hidden
// fields, the fields of spin boxes and combo boxes, and fields marked as no
// work do not count; a page inside root answers for itself.
bool holdsTypedText(const QWidget *root);

// For a field whose text is no work to lose (a search or filter): it never
// makes outside input ask.
void setTextIsNoWork(QWidget *field, bool noWork = true);

// After a send or save that leaves the fields' text in place: what the fields
// inside root hold counts as sent, until the user changes it again.
void markInputSent(QWidget *root);

} // namespace ui
