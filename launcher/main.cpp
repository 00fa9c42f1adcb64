// QZRW: the program the user starts.
#include "launcher/preloader.h"
#include "platform/win.h"

int main(int argc, char** argv) {
    HINSTANCE instance = PreloaderInitProgram(argc, argv);
    if (instance == 0) {
        return 1;
    }
    return PreloaderMain(instance, KrnCommandLine(), static_cast<int>(KrnStartShow()));
}
