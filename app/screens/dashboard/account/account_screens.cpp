/*
 * Factory functions that each build one account screen with new and no parent given, and return it
 * as a plain QWidget, so callers need only the declarations in this file's header.
 */
#include "screens/dashboard/account/account_screens.h"

#include "screens/dashboard/account/affiliate_screen.h"
#include "screens/dashboard/account/charge_screen.h"
#include "screens/dashboard/account/profile_screen.h"
#include "screens/dashboard/account/security_screen.h"
#include "screens/dashboard/account/settings_screen.h"
#include "screens/dashboard/account/transactions_screen.h"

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
    return new ChargeScreen;
}

QWidget *createAffiliateScreen()
{
    return new AffiliateScreen;
}

QWidget *createTransactionsScreen()
{
    return new TransactionsScreen;
}

} // namespace account_screens
