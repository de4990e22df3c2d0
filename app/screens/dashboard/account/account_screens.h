#pragma once
// The account screens: profile, security and sessions, settings, balance top-up, transactions, affiliate.
// The only header other areas include; nullptr while a screen is not built.

class QWidget;

namespace account_screens {

QWidget *createProfileScreen();
QWidget *createSecurityScreen();
QWidget *createSettingsScreen();
QWidget *createChargeScreen();
QWidget *createAffiliateScreen();
QWidget *createTransactionsScreen();

} // namespace account_screens
