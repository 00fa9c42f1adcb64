// Date and time functions.
#include "calc/engine/fndispatch.h"

void FnRegisterDateTime() {}
