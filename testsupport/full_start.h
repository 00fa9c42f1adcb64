// A full start of the program in this process, for tests that need every
// subsystem the start-up wires together.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "app/testapi.h"
#include "app/wiring.h"
#include "platform/kernel/system.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace testsupport {

inline bool HaveProgramFiles() {
    std::string dir = KrnProgramDir();
    return access((dir + "/QZWHEAP.DLL").c_str(), R_OK) == 0 && access((dir + "/QZWBEN01.DLL").c_str(), R_OK) == 0;
}

// Start-up state cleared, the exit and idle-wait hooks installed, no
// configuration file left from an earlier test.
inline void FullStartPrepare(void (*exitHook)(int), void (*wait)()) {
    AppStartupReset();
    AppStartFaultsClear();
    AppSetExitHook(exitHook);
    MainLoopSetWait(wait);
    UserClearMessageBoxes();
    std::remove((KrnWindowsDirHost() + "/" + kCfgIniName).c_str());
    AppInstallFrameOps();
}

inline int FullStart() {
    static char name[] = "MAINQZRW";
    char* argv[] = {name, nullptr};
    return AppStartup(nullptr, 1, argv, SW_SHOWNORMAL);
}

inline void FullStartEnd() {
    if (!AppExited(nullptr) && AppStartState != 0) {
        AppShutdown();
    }
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
    AppSetFrameOps(AppFrameOps{});
    UserReset();
}

}  // namespace testsupport
