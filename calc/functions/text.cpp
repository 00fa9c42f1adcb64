// Text functions.
#include "calc/engine/fndispatch.h"

void FnRegisterText() {}
