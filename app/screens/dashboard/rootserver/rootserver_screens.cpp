/*
 * Builds the root server's management screen for callers that only include the rootserver_screens
 * header.
 */
#include "screens/dashboard/rootserver/rootserver_screens.h"

#include "screens/dashboard/rootserver/product_kvm_screen.h"

namespace rootserver_screens {

QWidget *createKvmProductScreen()
{
    return new ProductKvmScreen;
}

} // namespace rootserver_screens
