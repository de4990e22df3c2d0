#pragma once
// The screens that menus, banners and the product list open by name. A
// destination whose screen has not been built yet opens nothing.

class QWidget;

#include <functional>

enum class Destination {
    profile,
    security,
    settings,
    tickets,
    order,
    charge,
    affiliate,
    transactions,
    adminTickets,
    adminHosts,
    adminUsers,
    renew,
    productKvm,
    productWeb,
    productGameserver,
    productDomain,
    productMatrix,
};

// A new instance of the destination's screen; nullptr while there is none.
QWidget *createScreen(Destination destination);
// Pushes it on top of the stack; false (and nothing shown) without a screen.
bool pushDestination(Destination destination);

// Tests put their own screens in place (an empty function restores the real ones).
void setScreenFactoryForTests(std::function<QWidget *(Destination)> factory);
