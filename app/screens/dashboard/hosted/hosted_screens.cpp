#include "screens/dashboard/hosted/hosted_screens.h"

namespace hosted_screens {

QWidget *createPaperlessProductScreen()
{
    return nullptr;
}

QWidget *createMatrixProductScreen()
{
    return nullptr;
}

} // namespace hosted_screens
