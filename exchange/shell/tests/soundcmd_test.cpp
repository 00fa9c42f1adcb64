// The macro's sound command: a file that plays (or a machine without sound)
// is no error; a file the library cannot play stops the macro with its
// message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "commands/tests/macro_fixture.h"
#include "platform/dos/dos.h"

namespace {

// A short PCM WAV file: 8000 Hz, 8-bit mono.
void WriteWav(const std::string& path) {
    std::string data(800, '\x80');
    auto put = [](std::string* s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string f = "RIFF";
    put(&f, 36 + static_cast<uint32_t>(data.size()), 4);
    f += "WAVEfmt ";
    put(&f, 16, 4);
    put(&f, 1, 2);
    put(&f, 1, 2);
    put(&f, 8000, 4);
    put(&f, 8000, 4);
    put(&f, 1, 2);
    put(&f, 8, 2);
    f += "data";
    put(&f, static_cast<uint32_t>(data.size()), 4);
    f += data;
    std::ofstream(path, std::ios::binary) << f;
}

class SoundCommandTest : public macrotest::MacroTest {};

TEST_F(SoundCommandTest, APlayableFileIsNoErrorAndAnUnplayableOneStopsTheMacro) {
    std::string home = std::getenv("CALCORA_HOME");
    ASSERT_EQ(DosMapDrive(3, home.c_str()), 0);  // D: is the home folder
    WriteWav(home + "/DING.WAV");
    std::ofstream(home + "/NOTES.WAV") << "not a sound\n";
    struct Case {
        const char* macro;
        ErrCode result;
    } cases[] = {
        {"{LYD \"D:\\DING.WAV\"}", 0},   // no audio device in the tests: nothing to play it with
        {"{LYD \"D:\\NOTES.WAV\"}", kErrSoundNotPlayed},
        {"{LYD \"D:\\MISSING.WAV\"}", kErrSoundNotPlayed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        EXPECT_EQ(Do(c.macro), c.result) << LastBoxText();
    }
}

}  // namespace
