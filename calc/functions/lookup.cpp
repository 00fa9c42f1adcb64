// Lookup, offset and reference functions.
#include "calc/engine/fndispatch.h"

void FnRegisterLookup() {}
