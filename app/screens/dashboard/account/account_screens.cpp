#include "screens/dashboard/account/account_screens.h"

namespace account_screens {

QWidget *createProfileScreen()
{
    return nullptr;
}

QWidget *createSecurityScreen()
{
    return nullptr;
}

QWidget *createSettingsScreen()
{
    return nullptr;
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
