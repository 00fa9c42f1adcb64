// Kernel services of the platform layer.
#pragma once

#include "platform/types.h"
#include "platform/kernel/memory.h"
