#pragma once

#include "ui/page.h"

// The first screen: checks the internet, the backend and the session, asks
// for the owner's authentication when the lock is on, reloads the account and
// replaces the stack with the main or the login screen.
class SplashScreen : public ui::Page {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    // Completes splashNavigationDone unless it already is.
    static void _markSplashNavigationDone();
};
