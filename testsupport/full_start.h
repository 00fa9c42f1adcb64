// A full start of the program in this process, for tests that need every
// subsystem the start-up wires together.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "app/testapi.h"
#include "app/wiring.h"
#include "display/views.h"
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

// Starts with the given arguments after the program's name; the argument
// texts live as long as the object, since the start keeps pointers into
// them.
class StartArguments {
public:
    int Start(std::vector<std::string> args, int nCmdShow = SW_SHOWNORMAL) {
        args_ = std::move(args);
        args_.insert(args_.begin(), "MAINQZRW");
        argv_.clear();
        for (std::string& a : args_) {
            argv_.push_back(a.data());
        }
        argv_.push_back(nullptr);
        return AppStartup(nullptr, static_cast<int>(args_.size()), argv_.data(), nCmdShow);
    }

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

inline int FullStart() {
    static StartArguments start;
    return start.Start({});
}

// Runs the main loop until it is idle again (the start's idle hook ends it).
inline void SettleMainLoop() {
    AppLoopExit = 0;
    AppMainLoop();
}

// A full start for a benchmark, the main loop ending whenever it is idle:
// false, said on stderr, when the program directory lacks its libraries or
// the start failed.
inline bool BenchFullStart() {
    if (!HaveProgramFiles()) {
        std::fprintf(stderr, "the program directory lacks its libraries\n");
        return false;
    }
    FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
    ViewWindowsReset();
    return FullStart() == 0;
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
