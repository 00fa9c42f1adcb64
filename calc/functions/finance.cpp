// Financial functions.
#include "calc/engine/fndispatch.h"

void FnRegisterFinance() {}
