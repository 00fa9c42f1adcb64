// Sound over SDL audio: the device, WAV files and the beep.
#include "platform/screen/audio.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/screen/screen.h"

#if CALCORA_HAVE_SDL
#include <SDL.h>
#endif

namespace {

// The beep: a short tone, quiet enough not to startle.
constexpr int kBeepRate = 22050;
constexpr int kBeepMs = 120;
constexpr double kBeepHz = 880.0;
constexpr double kBeepLevel = 0.25;

// The environment asks for a driver of its own (the tests' disk driver).
bool DriverNamed() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver != nullptr && *driver != '\0';
}

// A process on the headless screen, or with no screen yet, has no one to
// hear it.
bool Audible() {
    if (DriverNamed()) {
        return true;
    }
    return ScreenIsOpen() && !ScreenIsHeadless();
}

#if CALCORA_HAVE_SDL

struct Device {
    bool tried = false;  // SDL's audio was started (or failed to start)
    bool up = false;
    bool none = false;   // no device would open: asking again could only stall
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec spec{};
};

Device& Dev() {
    static Device d;
    return d;
}

bool StartAudio() {
    Device& d = Dev();
    if (!d.tried) {
        d.tried = true;
        d.up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return d.up;
}

void CloseDevice() {
    Device& d = Dev();
    if (d.id != 0) {
        SDL_CloseAudioDevice(d.id);
        d.id = 0;
    }
}

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// The device in the format `want`: the open one when it has that format,
// else a new one. SDL converts for the hardware, so what is queued is always
// in the format asked for.
bool OpenFor(const SDL_AudioSpec& want) {
    Device& d = Dev();
    if (!StartAudio() || d.none) {
        return false;
    }
    if (d.id != 0 && SameFormat(d.spec, want)) {
        return true;
    }
    CloseDevice();
    SDL_AudioSpec ask = want;
    ask.callback = nullptr;
    ask.userdata = nullptr;
    // A short buffer (10 to 20 ms, at least 256 frames): a beep sounds at
    // once, and a synchronous play ends close to the end of its sound.
    ask.samples = 256;
    while (ask.samples * 2 * 50 <= ask.freq && ask.samples < 4096) {
        ask.samples = static_cast<Uint16>(ask.samples * 2);
    }
    SDL_AudioSpec have{};
    d.id = SDL_OpenAudioDevice(nullptr, 0, &ask, &have, 0);
    if (d.id == 0) {
        d.none = true;
        return false;
    }
    d.spec = ask;
    d.spec.samples = have.samples;
    return true;
}

uint32_t BytesPerSecond(const SDL_AudioSpec& s) {
    return static_cast<uint32_t>(s.freq) * s.channels * (SDL_AUDIO_BITSIZE(s.format) / 8);
}

// Waits until the device has played everything queued: the queue empties
// when the device takes its last buffer, which then still has to sound. A
// device that stops, or takes far longer than the sound lasts, ends the wait.
void WaitPlayed(uint32_t bytes) {
    Device& d = Dev();
    uint32_t rate = BytesPerSecond(d.spec);
    uint32_t lastsMs = rate > 0 ? static_cast<uint32_t>(uint64_t{bytes} * 1000 / rate) : 0;
    uint32_t bufferMs = d.spec.freq > 0 ? static_cast<uint32_t>(d.spec.samples) * 1000u / d.spec.freq + 1 : 1;
    uint32_t limit = SDL_GetTicks() + 2 * lastsMs + 2 * bufferMs + 1000;
    while (SDL_GetQueuedAudioSize(d.id) > 0 && SDL_GetAudioDeviceStatus(d.id) == SDL_AUDIO_PLAYING &&
           static_cast<int32_t>(limit - SDL_GetTicks()) > 0) {
        SDL_Delay(5);
    }
    SDL_Delay(bufferMs);
}

bool Queue(const uint8_t* data, uint32_t length) {
    Device& d = Dev();
    if (SDL_QueueAudio(d.id, data, length) != 0) {
        return false;
    }
    SDL_PauseAudioDevice(d.id, 0);
    return true;
}

#endif  // CALCORA_HAVE_SDL

}  // namespace

AudioResult AudioPlayWav(const char* linuxPath, bool wait) {
    if (linuxPath == nullptr || *linuxPath == '\0') {
        return AudioResult::NotPlayable;
    }
#if CALCORA_HAVE_SDL
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(linuxPath, &spec, &data, &length) == nullptr) {
        return AudioResult::NotPlayable;
    }
    AudioResult result = AudioResult::Unavailable;
    if (Audible() && OpenFor(spec)) {
        Device& d = Dev();
        SDL_ClearQueuedAudio(d.id);
        if (Queue(data, length)) {
            result = AudioResult::Played;
            if (wait) {
                WaitPlayed(length);
            }
        }
    }
    SDL_FreeWAV(data);
    return result;
#else
    (void)wait;
    struct stat st{};
    return stat(linuxPath, &st) == 0 && S_ISREG(st.st_mode) ? AudioResult::Unavailable : AudioResult::NotPlayable;
#endif
}

bool AudioBeep() {
#if CALCORA_HAVE_SDL
    if (!Audible()) {
        return false;
    }
    Device& d = Dev();
    if (d.id == 0) {
        SDL_AudioSpec want{};
        want.freq = kBeepRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        if (!OpenFor(want)) {
            return false;
        }
    }
    // The tone is made at its own rate and converted to the device's format.
    const int count = kBeepRate * kBeepMs / 1000;
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, kBeepRate, d.spec.format, d.spec.channels, d.spec.freq) < 0) {
        return false;
    }
    cvt.len = count * 2;
    std::vector<uint8_t> buffer(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
    auto* samples = reinterpret_cast<int16_t*>(buffer.data());
    const double pi = std::acos(-1.0);
    for (int i = 0; i < count; ++i) {
        // A few milliseconds of fade at either end keep the tone from clicking.
        int edge = std::min(i, count - 1 - i);
        double fade = std::min(1.0, edge / (kBeepRate * 0.005));
        samples[i] = static_cast<int16_t>(32767.0 * kBeepLevel * fade * std::sin(2.0 * pi * kBeepHz * i / kBeepRate));
    }
    cvt.buf = buffer.data();
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) {
        return false;
    }
    uint32_t length = cvt.needed != 0 ? static_cast<uint32_t>(cvt.len_cvt) : static_cast<uint32_t>(cvt.len);
    // Refusals can come faster than beeps sound (a key held down): while a
    // whole beep is still waiting its turn, another would only sound late.
    if (SDL_GetQueuedAudioSize(d.id) >= length) {
        return true;
    }
    return Queue(buffer.data(), length);
#else
    return false;
#endif
}

uint32_t AudioQueuedBytes() {
#if CALCORA_HAVE_SDL
    return Dev().id != 0 ? SDL_GetQueuedAudioSize(Dev().id) : 0;
#else
    return 0;
#endif
}

void AudioClose() {
#if CALCORA_HAVE_SDL
    Device& d = Dev();
    CloseDevice();
    if (d.up) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    d = Device{};
#endif
}
