// Shared between the module and resource parts of the kernel.
#pragma once

#include <cstdint>

#include "platform/kernel/resource.h"

// The resource directory of a module of this process; false for an unknown
// handle (0 means the program).
bool KrnModuleResources(HINSTANCE module, const KrnResource** table, uint16_t* count);

// The module a handle names: 0 means the program.
HINSTANCE KrnNormalizeModule(HINSTANCE module);
// Drops what the resource part keeps about a module being unloaded.
void KrnForgetModuleResources(HINSTANCE module);
