/*
 * Maps each Destination to a newly built screen. createScreen first asks the test factory, if one
 * is set, and otherwise builds the real screen. pushDestination pushes the result onto the
 * navigator and reports whether a screen existed.
 */
#include "screens/destinations.h"

#include "screens/dashboard/account/account_screens.h"
#include "screens/dashboard/domain/domain_screens.h"
#include "screens/dashboard/gameserver/gameserver_screens.h"
#include "screens/dashboard/hosted/hosted_screens.h"
#include "screens/dashboard/order/order_screens.h"
#include "screens/dashboard/rootserver/rootserver_screens.h"
#include "screens/dashboard/staff/staff_screens.h"
#include "screens/dashboard/tickets/tickets_screens.h"
#include "screens/main/main_screens.h"
#include "screens/splash_screen.h"
#include "ui/navigator.h"

namespace {

ScreenFactory &testFactory()
{
    // A function-local static that starts empty, so the real screens are used until tests set a
    // factory.
    static ScreenFactory factory;
    return factory;
}

QWidget *createRealScreen(Destination destination, const QString &id)
{
    switch (destination) {
    case Destination::profile: return account_screens::createProfileScreen();
    case Destination::security: return account_screens::createSecurityScreen();
    case Destination::settings: return account_screens::createSettingsScreen();
    case Destination::charge: return account_screens::createChargeScreen();
    case Destination::affiliate: return account_screens::createAffiliateScreen();
    case Destination::transactions: return account_screens::createTransactionsScreen();
    case Destination::tickets: return tickets_screens::createTicketsScreen();
    case Destination::order: return order_screens::createOrderScreen();
    case Destination::renew: return order_screens::createRenewScreen();
    case Destination::adminTickets: return staff_screens::createAdminTicketsScreen();
    case Destination::adminHosts: return staff_screens::createAdminHostsScreen();
    case Destination::adminUsers: return staff_screens::createAdminUsersScreen();
    // Only the ticket detail destination uses the id.
    case Destination::adminTicketDetail: return staff_screens::createAdminTicketDetailScreen(id);
    case Destination::productKvm: return rootserver_screens::createKvmProductScreen();
    case Destination::productWeb: return hosted_screens::createPaperlessProductScreen();
    case Destination::productMatrix: return hosted_screens::createMatrixProductScreen();
    case Destination::productGameserver: return gameserver_screens::createGameserverProductScreen();
    case Destination::productDomain: return domain_screens::createDomainProductScreen();
    case Destination::start: return new SplashScreen;
    case Destination::login: return main_screens::createLoginScreen();
    case Destination::main: return main_screens::createMainScreen();
    }
    // Reached only for a value that matches none of the listed enumerators.
    return nullptr;
}

} // namespace

QWidget *createScreen(Destination destination, const QString &id)
{
    // If the test factory returns nullptr for a destination, the real screen is built instead.
    if (testFactory())
        if (QWidget *screen = testFactory()(destination, id))
            return screen;
    return createRealScreen(destination, id);
}

bool pushDestination(Destination destination, const QString &id)
{
    QWidget *screen = createScreen(destination, id);
    // Nothing is pushed when no screen could be built.
    if (!screen)
        return false;
    ui::Navigator::instance().pushScreen(screen);
    return true;
}

void setScreenFactoryForTests(ScreenFactory factory)
{
    // Passing an empty factory restores the real screens.
    testFactory() = std::move(factory);
}
