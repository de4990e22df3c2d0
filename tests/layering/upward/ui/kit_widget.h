#pragma once
// A kit header that reaches up to the controller: the check must refuse it.
#include "tavrel.h"
