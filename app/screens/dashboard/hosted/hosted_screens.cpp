/*
 * Factory functions that return a newly built paperless or Matrix product screen as a plain
 * QWidget.
 */
#include "screens/dashboard/hosted/hosted_screens.h"

#include "screens/dashboard/hosted/hosted_product_screen.h"

namespace hosted_screens {

QWidget *createPaperlessProductScreen()
{
    return new ProductWebScreen;
}

QWidget *createMatrixProductScreen()
{
    return new ProductMatrixScreen;
}

} // namespace hosted_screens
