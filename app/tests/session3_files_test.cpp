// What a user reads when a file cannot be found, read or written: every
// message the file layer can turn its errors into has words, so that a
// box never shows a file name followed by nothing.
#include "app/tests/session_steps.h"
#include "core/app/restext.h"
#include "core/files/access.h"

namespace {

using FileMessages = SessionSteps;

TEST_F(FileMessages, EveryFileErrorAUserCanMeetHasWords) {
    // The layer's own numbers run below 40; the rest all become one message.
    for (uint16_t e = 2; e < 40; ++e) {
        ErrCode m = FileErrorToMessage(e);
        ASSERT_NE(m, 0) << "layer error " << e;
        const char* text = ResTextById(static_cast<ResTextId>(m));
        EXPECT_TRUE(text != nullptr && *text != 0) << "layer error " << e << " gives message " << m << " without text";
    }
}

}  // namespace
