// MAINQZRW: the main program.
#include "app/mainwin.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "platform/kernel/module.h"

// Starts the kernel layer before installing the frame operations, so that both are in place when
// WINMAIN runs.
int main(int argc, char** argv) {
    HINSTANCE instance = KrnInitProgram("MAINQZRW", argc, argv, nullptr, 0, nullptr, 0);
    AppInstallFrameOps();
    return WINMAIN(instance, 0, KrnCommandLine(), static_cast<int>(KrnStartShow()));
}
