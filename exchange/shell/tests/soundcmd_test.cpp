// The macro's sound command: a file that plays (or a machine without sound)
// is no error; a file the library cannot play stops the macro with its
// message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "commands/tests/macro_fixture.h"
#include "platform/dos/dos.h"
#include "testsupport/wav_file.h"

namespace {

class SoundCommandTest : public macrotest::MacroTest {};

TEST_F(SoundCommandTest, APlayableFileIsNoErrorAndAnUnplayableOneStopsTheMacro) {
    std::string home = std::getenv("CALCORA_HOME");
    ASSERT_EQ(DosMapDrive(3, home.c_str()), 0);  // D: is the home folder
    testsupport::WriteFile(home + "/DING.WAV", testsupport::WavBytes(8000, 1, 8, std::string(800, '\x80')));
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
