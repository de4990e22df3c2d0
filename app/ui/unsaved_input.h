#pragma once
// Outside input (a link handed over by the browser) that would replace every
// screen asks first when one of them holds input the user has not sent or
// saved.

#include <QCoroTask>
#include <QString>

namespace ui {

// Whether a screen of the stack says it holds unsaved input.
bool screensHoldUnsavedInput();

// True when no screen holds unsaved input, or the user chose "Verwerfen" in
// the question "Ungespeicherte Änderungen verwerfen?"; false after
// "Abbrechen" or a tap beside it, and when there is no view to ask in.
QCoro::Task<bool> mayDiscardScreens(QString text = {});

} // namespace ui
