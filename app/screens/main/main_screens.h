#pragma once
// The sign-in screens and the main screen, for other areas.

class QWidget;

namespace main_screens {

QWidget *createLoginScreen();
QWidget *createMainScreen();

} // namespace main_screens
