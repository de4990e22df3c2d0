#pragma once
// The domain screen with its nameservers and DNS records.
// The only header other areas include; nullptr while a screen is not built.

class QWidget;

namespace domain_screens {

QWidget *createDomainProductScreen();

} // namespace domain_screens
