// The multimedia library's sound: a WAV file named by a DOS path plays on
// the platform's audio device.
//
// A file that cannot be played answers FALSE whatever the machine. With no
// audio device the file is accepted unplayed (TRUE): there is nothing that
// could sound, and the program treats an unavailable sound as no fault.
// No default sound stands in for a file that cannot play, so SND_NODEFAULT
// asks for what is always done.
#include <string>

#include "platform/dos/dos.h"
#include "platform/kernel/module.h"
#include "platform/outside/MMSYSTEM/mmsystem.h"
#include "platform/screen/audio.h"

namespace {

BOOL SndPlaySound(LPCSTR name, UINT flags) {
    if (name == nullptr || IS_INTRESOURCE(name) || *name == '\0') {
        return FALSE;
    }
    std::string oem;
    std::string host;
    if (!DosAnsiToOem(name, &oem) || DosResolvePath(oem.c_str(), &host) != DOSERR_OK) {
        return FALSE;
    }
    switch (AudioPlayWav(host.c_str(), (flags & SND_ASYNC) == 0)) {
        case AudioResult::Played:
        case AudioResult::Unavailable: return TRUE;
        case AudioResult::NotPlayable: break;
    }
    return FALSE;
}

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(1, "sndPlaySound", SndPlaySound)
KRN_EXPORTS_END
