// The audio device: WAV files play in their own format, a beep never waits,
// and the headless screen stays silent unless a driver is asked for.
// SDL's audio keeps its driver for the process, so each case runs in a
// child of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/screen/audio.h"
#include "platform/screen/screen.h"
#include "testsupport/wav_file.h"

namespace {

std::string Folder() { return std::getenv("CALCORA_HOME"); }

// A PCM WAV file of the given data.
std::string WriteWav(const std::string& name, uint32_t rate, uint16_t channels, uint16_t bits,
                     const std::string& data) {
    std::string path = Folder() + "/" + name;
    testsupport::WriteFile(path, testsupport::WavBytes(rate, channels, bits, data));
    return path;
}

// Bytes that no silence could be: the first and the last differ from both
// silences (0 and 0x80).
std::string Sound(size_t bytes) {
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(1 + (i * 37) % 120);
    return data;
}

using testsupport::InChild;
using testsupport::ReadAll;

// Lets the device take what is queued and write its last buffer (bounded,
// so a device that stops fails the case instead of hanging it).
void LetItPlay() {
    for (int i = 0; i < 400 && AudioQueuedBytes() > 0; ++i) usleep(5000);
    usleep(100000);
}

// The disk driver writes what the device plays to a file, silence included.
std::string UseDiskDriver() {
    std::string out = Folder() + "/played.raw";
    std::remove(out.c_str());  // what an earlier case played
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    return out;
}

TEST(Audio, AWavFilePlaysItsOwnSamplesInItsOwnFormat) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        uint16_t bits;
        char silence;
    } cases[] = {
        {8000, 1, 16, 0},
        {22050, 2, 16, 0},
        {11025, 1, 8, static_cast<char>(0x80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.bits << " bits");
        InChild([&] {
            std::string out = UseDiskDriver();
            std::string data = Sound(c.rate * c.channels * c.bits / 8 / 5);  // 0.2 s
            std::string wav = WriteWav("tone.wav", c.rate, c.channels, c.bits, data);
            EXPECT_EQ(AudioPlayWav(wav.c_str(), true), AudioResult::Played);
            EXPECT_EQ(AudioQueuedBytes(), 0u) << "a synchronous play returns when it has played";
            AudioClose();
            // Silence may come before the sound (the device starts before
            // the sound is queued) and after it, nothing else.
            std::string played = ReadAll(out);
            size_t start = played.find_first_not_of(c.silence);
            ASSERT_NE(start, std::string::npos) << "nothing was played";
            EXPECT_EQ(played.substr(start, data.size()), data);
            std::string rest = played.substr(0, start) + played.substr(std::min(played.size(), start + data.size()));
            EXPECT_EQ(rest.find_first_not_of(c.silence), std::string::npos);
        });
    }
}

TEST(Audio, AnAsynchronousPlayAndABeepReturnWhileTheyStillPlay) {
    InChild([] {
        std::string out = UseDiskDriver();
        std::string wav = WriteWav("long.wav", 8000, 1, 16, Sound(8000));  // 0.5 s
        EXPECT_EQ(AudioPlayWav(wav.c_str(), false), AudioResult::Played);
        EXPECT_GT(AudioQueuedBytes(), 0u);
        AudioClose();
        EXPECT_TRUE(AudioBeep());
        uint32_t beep = AudioQueuedBytes();
        EXPECT_GT(beep, 0u);
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(AudioBeep());
        EXPECT_LE(AudioQueuedBytes(), 2 * beep) << "beeps faster than they sound do not pile up";
        LetItPlay();
        AudioClose();
        std::string played = ReadAll(out);
        EXPECT_NE(played.find_first_not_of('\0'), std::string::npos) << "the beep wrote no sound";
    });
}

TEST(Audio, FilesThatAreNoWavDoNotPlayAndWithoutADeviceNothingSounds) {
    InChild([] {
        std::string wav = WriteWav("tone.wav", 8000, 1, 16, Sound(800));
        std::string text = Folder() + "/notes.wav";
        std::ofstream(text) << "not a sound\n";
        std::string cut = Folder() + "/cut.wav";
        std::ofstream(cut, std::ios::binary) << ReadAll(wav).substr(0, 30);
        struct Case {
            const char* driver;  // null: none asked for, on the headless screen
            std::string path;
            AudioResult result;
        } cases[] = {
            {nullptr, wav, AudioResult::Unavailable},
            {nullptr, Folder() + "/missing.wav", AudioResult::NotPlayable},
            {"no-such-driver", wav, AudioResult::Unavailable},
            {"no-such-driver", text, AudioResult::NotPlayable},
            {"disk", text, AudioResult::NotPlayable},
            {"disk", cut, AudioResult::NotPlayable},
            {"disk", Folder(), AudioResult::NotPlayable},
        };
        ASSERT_TRUE(ScreenIsHeadless());
        setenv("SDL_DISKAUDIOFILE", (Folder() + "/played.raw").c_str(), 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (c.driver ? c.driver : "(no driver)") << " " << c.path);
            if (c.driver != nullptr) {
                setenv("SDL_AUDIODRIVER", c.driver, 1);
            } else {
                unsetenv("SDL_AUDIODRIVER");
            }
            EXPECT_EQ(AudioPlayWav(c.path.c_str(), true), c.result);
            EXPECT_EQ(AudioBeep(), c.driver != nullptr && std::string(c.driver) == "disk");
            AudioClose();
        }
    });
}

}  // namespace
