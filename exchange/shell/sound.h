// Playing a macro's sound file through the multimedia library, which the
// program loads by name at the first sound and keeps for the rest of the run.
#pragma once

// Plays a WAV file (its name in the program's character set) and returns
// when it has played: 1 when played or when there is no sound to play it
// with (no library, no sound call, no audio device), 0 when the library
// could not play it (a missing file, not a WAV file, a name too long for a
// DOS path).
int SoundPlayFile(const char* name);
