// Reaches into another area past its factory header: refused.
#include "screens/dashboard/staff/admin_user_screen.h"
