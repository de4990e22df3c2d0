#include "screens/dashboard/account/account_screens.h"

#include "screens/dashboard/account/profile_screen.h"
#include "screens/dashboard/account/security_screen.h"
#include "screens/dashboard/account/settings_screen.h"

namespace account_screens {

QWidget *createProfileScreen()
{
    return new ProfileScreen;
}

QWidget *createSecurityScreen()
{
    return new SecurityScreen;
}

QWidget *createSettingsScreen()
{
    return new SettingsScreen;
}

QWidget *createChargeScreen()
{
    return nullptr;
}

QWidget *createAffiliateScreen()
{
    return nullptr;
}

QWidget *createTransactionsScreen()
{
    return nullptr;
}

} // namespace account_screens
