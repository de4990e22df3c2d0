/*
 * Creates a new login or main screen, each returned as a plain QWidget.
 */
#include "screens/main/main_screens.h"

#include "screens/main/login_screen.h"
#include "screens/main/main_screen.h"

namespace main_screens {

QWidget *createLoginScreen()
{
    return new LoginScreen;
}

QWidget *createMainScreen()
{
    return new MainScreen;
}

} // namespace main_screens
