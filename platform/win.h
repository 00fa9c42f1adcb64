// Umbrella header of the platform layer: the window system, DOS and the
// kernel services the program is written against.
#pragma once

#include "platform/types.h"
#if __has_include("platform/kernel/kernel.h")
#include "platform/kernel/kernel.h"
#endif
#if __has_include("platform/dos/dos.h")
#include "platform/dos/dos.h"
#endif
#if __has_include("platform/gdi/gdi.h")
#include "platform/gdi/gdi.h"
#endif
#if __has_include("platform/user/user.h")
#include "platform/user/user.h"
#include "platform/user/commdlg.h"
#endif
