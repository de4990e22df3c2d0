#include "screens/destinations.h"

#include "ui/navigator.h"

namespace {

std::function<QWidget *(Destination)> &testFactory()
{
    static std::function<QWidget *(Destination)> factory;
    return factory;
}

} // namespace

QWidget *createScreen(Destination destination)
{
    if (testFactory())
        return testFactory()(destination);
    // Each screen is added here as it is built.
    switch (destination) {
    case Destination::profile:
    case Destination::security:
    case Destination::settings:
    case Destination::tickets:
    case Destination::order:
    case Destination::charge:
    case Destination::affiliate:
    case Destination::transactions:
    case Destination::adminTickets:
    case Destination::adminHosts:
    case Destination::adminUsers:
    case Destination::renew:
    case Destination::productKvm:
    case Destination::productWeb:
    case Destination::productGameserver:
    case Destination::productDomain:
    case Destination::productMatrix:
        break;
    }
    return nullptr;
}

bool pushDestination(Destination destination)
{
    QWidget *screen = createScreen(destination);
    if (!screen)
        return false;
    ui::Navigator::instance().pushScreen(screen);
    return true;
}

void setScreenFactoryForTests(std::function<QWidget *(Destination)> factory)
{
    testFactory() = std::move(factory);
}
