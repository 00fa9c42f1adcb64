// What the driver layer calls of the connection layer, declared here while
// the connection layer's registry header still holds its own entry shapes.
#pragma once

#include "database/external/entries.h"

// The table entry a range-name node stands for, null when none.
TableEntry* ConnTableOfNode(FarAddr node);
