// Mathematical and special functions.
#include "calc/engine/fndispatch.h"

void FnRegisterMath() {}
