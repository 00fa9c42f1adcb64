// Help requests to the help engine.
#include "exchange/shell/help.h"

#include <cstring>
#include <string>

#include "core/app/mainloop.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"

namespace {

constexpr const char* kHelpFileDefault = "QZRW.HLP";

char g_helpFile[kHelpFileSize] = {};
uint16_t g_helpOff = 0;

// Fills the buffer with the program's own help file the first time.
void HelpFileFill() {
    // A nonempty first byte means a name is already set, so a file named by an earlier request is
    // kept.
    if (g_helpFile[0] != '\0') {
        return;
    }
    std::string dos;
    if (!KrnHostToDos(KrnProgramDir(), &dos)) {
        dos.clear();
    }
    // Without a DOS form of the program directory, the bare file name is used.
    std::string name = dos.empty() ? kHelpFileDefault : dos + "\\" + kHelpFileDefault;
    // size() leaves out the NUL, so 143 characters still fit and 144 do not.
    if (name.size() >= sizeof g_helpFile) {
        name = kHelpFileDefault;
    }
    std::memcpy(g_helpFile, name.c_str(), name.size() + 1);
}

}  // namespace

intptr_t HelpCall(const HelpRequest* request) {
    if (g_helpOff != 0 || request == nullptr) {
        return 0;
    }
    // Filling comes first, so a request with a null or empty file name still passes a complete
    // name on.
    HelpFileFill();
    if (request->file != nullptr && request->file[0] != '\0') {
        size_t n = std::strlen(request->file);
        if (n >= sizeof g_helpFile) {
            return 0;
        }
        std::memcpy(g_helpFile, request->file, n + 1);
    }
    return WinHelp(AppFrameWindow(), g_helpFile, request->command, request->data);
}

const char* HelpFileName() {
    HelpFileFill();
    return g_helpFile;
}

uint16_t* HelpOffWord() { return &g_helpOff; }

// Clearing the first byte is enough, as HelpFileFill tests only that.
void HelpReset() {
    g_helpFile[0] = '\0';
    g_helpOff = 0;
}
