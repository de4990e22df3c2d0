#pragma once
// The desktop's input habits, for every widget of the application at once:
// - the wheel over a closed drop-down or a number box scrolls the page around
//   it and changes nothing (nor gives it focus); only the number boxes of a
//   picker change with the wheel, and only while they have the focus;
// - scroll areas are no Tab stops: they would take the focus and show nothing;
//   a stop that Tab reaches inside one comes into view, also from outside it;
// - the mouse's back button acts as Escape: it closes the innermost popup,
//   else goes back;
// - Enter and Return press the focused button, as Space does;
// - Escape with a list, picker or menu open closes only that popup;
// - the second press of a double click on a button is no second press;
// - while an action started by a press runs (its busy scope lives), the
//   control that was pressed takes no further press.

class QWidget;

namespace ui {

// Installs the habits on the application; once is enough, more do nothing.
void installDesktopInput();

// The number boxes inside the container (a picker's hour and minute) change
// with the wheel while they have the focus.
void setWheelEditsNumbers(QWidget *container);

namespace detail {

// The control whose press (a click's release, Enter or Space) is being
// handled right now; nullptr outside of that.
QWidget *pressedControl();
// While locked (counted), the control ignores presses.
void lockControl(QWidget *control);
void unlockControl(QWidget *control);

} // namespace detail

} // namespace ui
