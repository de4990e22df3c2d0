/*
 * Builds the domain product screen for callers outside this area.
 */
#include "screens/dashboard/domain/domain_screens.h"

#include "screens/dashboard/domain/product_domain_screen.h"

namespace domain_screens {

QWidget *createDomainProductScreen()
{
    return new ProductDomainScreen;
}

} // namespace domain_screens
