// The sound of macros: the multimedia library's sndPlaySound.
#include "exchange/shell/sound.h"

#include "core/text/tmbcs.h"
#include "platform/kernel/module.h"
#include "platform/outside/MMSYSTEM/mmsystem.h"

namespace {

// The library when the program loaded it itself; kept for the run.
HINSTANCE g_library = 0;

// A DOS path fits in this, with room to spare.
constexpr uint16_t kNameSize = 260;

}  // namespace

int SoundPlayFile(const char* name) {
    // A library that some part of the program has loaded answers first. The
    // module handle may also name another running program's copy, which
    // has no calls to give here: then the program loads its own.
    FARPROC play = nullptr;
    if (HMODULE loaded = GetModuleHandle("mmsystem")) {
        play = GetProcAddress(loaded, "sndPlaySound");
    }
    if (play == nullptr) {
        if (g_library == 0) {
            HINSTANCE library = LoadLibrary("mmsystem.dll");
            if (library < 32) {
                return 1;
            }
            g_library = library;
        }
        play = GetProcAddress(g_library, "sndPlaySound");
        if (play == nullptr) {
            return 1;
        }
    }
    char windowsName[kNameSize];
    if (name == nullptr || TmbcsToHost(name, windowsName, sizeof windowsName) != 1) {
        return 0;
    }
    return reinterpret_cast<SndPlaySoundFn>(play)(windowsName, SND_SYNC | SND_NODEFAULT) != 0 ? 1 : 0;
}
