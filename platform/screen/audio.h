// The process's sound: one SDL audio device, opened at the first sound and
// kept for the run, on which WAV files play and beeps sound.
//
// A sound is queued on the device and plays on SDL's own thread, so nobody
// waits for it except a caller that asks to (a synchronous play). A device
// is opened in the format of what it plays; a file in another format closes
// it and opens one in that format, cutting what was still queued, as a new
// sound replaces the one playing. A beep is made in whatever format the
// device already has.
//
// On the headless screen the process stays silent, unless the environment
// names an SDL audio driver (SDL_AUDIODRIVER): the tests pick the disk driver
// that way, and so never touch the machine's sound.
#pragma once

#include <cstdint>

enum class AudioResult : uint8_t {
    Played,       // played (or, without waiting, queued to play)
    Unavailable,  // there is no audio device to play it on
    NotPlayable,  // the file is missing or is not a WAV file that can be read
};

// Plays the WAV file at a Linux path. With `wait` it returns once the device
// has played it; else as soon as it is queued. The file is read before any
// device is looked for, so a missing file is NotPlayable even without sound.
AudioResult AudioPlayWav(const char* linuxPath, bool wait);

// Queues a short tone; never waits. False when there is no audio device.
bool AudioBeep();

// For tests: the bytes queued that the device has not yet taken, and closing
// the device and SDL's audio (a disk driver's file is then complete, and the
// next sound reads the environment again).
uint32_t AudioQueuedBytes();
void AudioClose();
