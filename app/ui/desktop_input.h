#pragma once
// The desktop's input habits, for every widget of the application at once:
// - the wheel over a drop-down or number box without focus scrolls the page
//   around it and changes nothing (nor gives it focus);
// - Enter and Return press the focused button, as Space does;
// - Escape with a list, picker or menu open closes only that popup;
// - the second press of a double click on a button is no second press;
// - while an action started by a press runs (its busy scope lives), the
//   control that was pressed takes no further press.

class QWidget;

namespace ui {

// Installs the habits on the application; once is enough, more do nothing.
void installDesktopInput();

namespace detail {

// The control whose press (a click's release, Enter or Space) is being
// handled right now; nullptr outside of that.
QWidget *pressedControl();
// While locked (counted), the control ignores presses.
void lockControl(QWidget *control);
void unlockControl(QWidget *control);

} // namespace detail

} // namespace ui
