#pragma once
// The one way to create a screen from outside its area: menus, banners, the
// product list, push handling and deep links open screens by destination.
// A destination whose screen has not been built yet opens nothing.

#include <QString>

#include <functional>

class QWidget;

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
    start,
    login,
    main,
    // Takes the ticket id.
    adminTicketDetail,
};

// A new instance of the destination's screen; nullptr while there is none.
// id: the object the screen shows, for destinations that take one.
QWidget *createScreen(Destination destination, const QString &id = {});
// Pushes it on top of the stack; false (and nothing shown) without a screen.
bool pushDestination(Destination destination, const QString &id = {});

// Tests put their own screens in place (an empty function restores the real
// ones). A factory that returns nullptr leaves that destination to the real one.
using ScreenFactory = std::function<QWidget *(Destination, const QString &id)>;
void setScreenFactoryForTests(ScreenFactory factory);
