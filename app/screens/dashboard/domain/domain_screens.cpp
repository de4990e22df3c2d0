#include "screens/dashboard/domain/domain_screens.h"

namespace domain_screens {

QWidget *createDomainProductScreen()
{
    return nullptr;
}

} // namespace domain_screens
