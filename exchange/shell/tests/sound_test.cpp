// A macro's sound file plays through the multimedia library the program
// loads by name, and a beep sounds: SDL's disk audio driver writes what the
// device plays to a file, which is compared with the WAV file's samples.
// SDL keeps its audio driver, and the program its library, for the process,
// so each case runs in a child of its own.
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
#include <optional>
#include <string>

#include "core/text/tests/text_driver.h"
#include "core/text/tmbcs.h"
#include "exchange/shell/sound.h"
#include "platform/dos/dos.h"
#include "platform/kernel/module.h"
#include "platform/outside/MMSYSTEM/mmsystem.h"
#include "platform/screen/audio.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"
#include "testsupport/wav_file.h"

namespace {

std::string Folder() { return std::getenv("CALCORA_HOME"); }

// 0.25 s of 16-bit mono samples at 8000 Hz, none of whose bytes is silence.
std::string Samples() {
    std::string data(4000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(1 + (i * 37) % 120);
    return data;
}

// Writes a PCM WAV file of the samples (8000 Hz, 16-bit mono) under a
// Linux name; answers its path.
std::string WriteWav(const std::string& name, const std::string& data) {
    std::string path = Folder() + "/" + name;
    testsupport::WriteFile(path, testsupport::WavBytes(8000, 1, 16, data));
    return path;
}

// The name a macro would give for a Linux file: its DOS path, in the
// program's character set.
std::string MacroName(const std::string& linuxPath) {
    std::string oem;
    std::string ansi;
    if (!DosPathFromLinux(linuxPath.c_str(), &oem) || !DosOemToAnsi(oem.c_str(), &ansi)) return "";
    char internal[300];
    return TmbcsFromHost(ansi.c_str(), internal, sizeof internal) == 1 ? internal : "";
}

using testsupport::ReadAll;

// The disk driver's file of what the device played.
std::string UseDiskDriver() {
    std::string out = Folder() + "/played.raw";
    std::remove(out.c_str());  // what an earlier case played
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    return out;
}

// True when what was played is the samples, `times` over, with only
// silence around them.
testing::AssertionResult Played(const std::string& played, const std::string& data, int times = 1) {
    size_t at = 0;
    for (int i = 0; i < times; ++i) {
        size_t start = played.find_first_not_of('\0', at);
        if (start == std::string::npos) return testing::AssertionFailure() << "played " << i << " times";
        if (played.compare(start, data.size(), data) != 0) {
            return testing::AssertionFailure() << "the samples played differ from the file's";
        }
        at = start + data.size();
    }
    if (played.find_first_not_of('\0', std::min(played.size(), at)) != std::string::npos) {
        return testing::AssertionFailure() << "more than the file was played";
    }
    return testing::AssertionSuccess();
}

using testsupport::InChild;

TEST(Sound, ASoundFilePlaysItsSamplesAndReturnsWhenPlayed) {
    struct Case {
        const char* file;
        bool withDriver;  // the country driver, for the national letters
    } cases[] = {
        {"ding.wav", false},
        {"\xC3\xA6\xC3\xB8\xC3\xA5.wav", true},      // "æøå.wav": national letters in the name
        {"lyd \xC3\xA6\xC3\xB8\xC3\xA5.wav", true},  // "lyd æøå.wav": reached by its short name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        InChild([&] {
            std::optional<TestCountryDriver> driver;
            if (c.withDriver) {
                driver.emplace();
                ASSERT_TRUE(driver->attached());
            }
            std::string out = UseDiskDriver();
            std::string name = MacroName(WriteWav(c.file, Samples()));
            ASSERT_FALSE(name.empty());
            EXPECT_EQ(SoundPlayFile(name.c_str()), 1);
            EXPECT_EQ(AudioQueuedBytes(), 0u) << "it returns only when the sound has played";
            EXPECT_EQ(SoundPlayFile(name.c_str()), 1) << "the library stays loaded for a second sound";
            AudioClose();
            EXPECT_TRUE(Played(ReadAll(out), Samples(), 2));
        });
    }
}

TEST(Sound, AFileThatCannotPlayGivesZeroAndNoSoundDeviceGivesOne) {
    struct Case {
        const char* audioDriver;  // null: none asked for, on the headless screen
        const char* file;         // under the home folder
        int result;
    } cases[] = {
        {"disk", "ding.wav", 1},
        {"disk", "missing.wav", 0},
        {"disk", "notes.wav", 0},
        {"no-such-driver", "ding.wav", 1},
        {"no-such-driver", "missing.wav", 0},
        {nullptr, "ding.wav", 1},
        {nullptr, "notes.wav", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.audioDriver ? c.audioDriver : "(no driver)") << " " << c.file);
        InChild([&] {
            UseDiskDriver();
            if (c.audioDriver != nullptr) {
                setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
            } else {
                unsetenv("SDL_AUDIODRIVER");
            }
            WriteWav("ding.wav", Samples());
            std::ofstream(Folder() + "/notes.wav") << "not a sound\n";
            std::string name = MacroName(Folder() + "/" + c.file);
            ASSERT_FALSE(name.empty());
            EXPECT_EQ(SoundPlayFile(name.c_str()), c.result);
            AudioClose();
        });
    }
}

TEST(Sound, TheLibraryWaitsForASynchronousSoundOnly) {
    struct Case {
        UINT flags;
        bool stillPlaying;
    } cases[] = {
        {SND_SYNC | SND_NODEFAULT, false},
        {SND_SYNC, false},
        {SND_ASYNC | SND_NODEFAULT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        InChild([&] {
            UseDiskDriver();
            std::string wav = WriteWav("ding.wav", Samples());
            std::string oem;
            std::string ansi;
            ASSERT_TRUE(DosPathFromLinux(wav.c_str(), &oem) && DosOemToAnsi(oem.c_str(), &ansi));
            HINSTANCE library = LoadLibrary("mmsystem.dll");
            ASSERT_GE(library, 32);
            auto play = reinterpret_cast<SndPlaySoundFn>(GetProcAddress(library, "sndPlaySound"));
            ASSERT_NE(play, nullptr);
            EXPECT_EQ(play(ansi.c_str(), c.flags), TRUE);
            EXPECT_EQ(AudioQueuedBytes() > 0, c.stillPlaying);
            EXPECT_EQ(play(nullptr, c.flags), FALSE);
            AudioClose();
        });
    }
}

// Another of the user's programs that has the library loaded makes the
// module known by name here too, but as a handle of that program's copy.
TEST(Sound, ASoundPlaysWhileAnotherRunningProgramHasTheLibraryLoaded) {
    InChild([] {
        int ready[2];
        int done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        pid_t other = fork();
        if (other == 0) {
            char c = LoadLibrary("mmsystem.dll") >= 32 ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(done[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        ASSERT_EQ(c, 'y');
        std::string out = UseDiskDriver();
        std::string name = MacroName(WriteWav("ding.wav", Samples()));
        EXPECT_NE(GetModuleHandle("mmsystem"), 0);
        EXPECT_EQ(SoundPlayFile(name.c_str()), 1);
        AudioClose();
        EXPECT_TRUE(Played(ReadAll(out), Samples()));
        (void)!write(done[1], &c, 1);
        waitpid(other, nullptr, 0);
    });
}

TEST(Sound, ABeepSoundsWithoutWaitingAndIsCounted) {
    InChild([] {
        std::string out = UseDiskDriver();
        int beeps = UserBeepCount();
        MessageBeep(0);
        EXPECT_EQ(UserBeepCount(), beeps + 1);
        EXPECT_GT(AudioQueuedBytes(), 0u) << "the caller does not wait for the beep";
        for (int i = 0; i < 400 && AudioQueuedBytes() > 0; ++i) usleep(5000);
        usleep(100000);
        AudioClose();
        EXPECT_NE(ReadAll(out).find_first_not_of('\0'), std::string::npos) << "the beep wrote no sound";
    });
}

}  // namespace
