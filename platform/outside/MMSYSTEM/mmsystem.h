// The multimedia library's sound call, as the program finds it by name in
// "mmsystem.dll": sndPlaySound(file name, flags) → TRUE when the file played.
#pragma once

#include "platform/types.h"

constexpr UINT SND_SYNC = 0x0000;       // return when the sound has played
constexpr UINT SND_ASYNC = 0x0001;      // return as soon as it is playing
constexpr UINT SND_NODEFAULT = 0x0002;  // no default sound for a file that cannot play

using SndPlaySoundFn = BOOL (*)(LPCSTR name, UINT flags);
