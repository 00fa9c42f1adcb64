// Information functions.
#include "calc/engine/fndispatch.h"

void FnRegisterInformation() {}
