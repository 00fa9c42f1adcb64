// Kernel services of the platform layer.
#pragma once

#include "platform/types.h"
#include "platform/kernel/atom.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/system.h"
