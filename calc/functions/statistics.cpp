// Order statistics, distributions and tests.
#include "calc/engine/fndispatch.h"

void FnRegisterStatistics() {}
