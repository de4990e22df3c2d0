/*
 * Creates a new MainScreen, returned as a plain QWidget.
 */
#include "screens/main/main_screen_factory.h"

#include "screens/main/main_screen.h"

QWidget *createMainScreen()
{
    return new MainScreen;
}
