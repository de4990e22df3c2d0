#pragma once

#include <QWidget>

// The first screen: checks the internet, the backend and the session, asks
// for the owner's authentication when the lock is on, reloads the account and
// replaces the stack with the main or the login screen.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    // Completes splashNavigationDone unless it already is.
    static void _markSplashNavigationDone();
};
