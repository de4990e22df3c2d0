#pragma once
// What the sign-in screens open as "the main screen": a new MainScreen.

class QWidget;

QWidget *createMainScreen();
