// An add-in's range prompt points first at the corners the add-in gives:
// the range is highlighted with the pointer on its second corner, the
// arrows extend it, Enter answers it, and a request without corners points
// at the cell pointer. Everything the user does is keys.
#include "app/tests/addin_prompt_fixture.h"

#include <cstring>

#include "base/addr.h"
#include "core/addin/host.h"
#include "core/text/tmbcs.h"
#include "display/nav/pointer.h"
#include "frame/editline/tests/typing_fixture.h"
#include "frame/modes/addinprompt.h"
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/status.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"

namespace {

// The prompt line's text in the test add-in's scratch area.
constexpr uint16_t kMessageText = 400;
constexpr uint16_t kRequestHasMessageText = 0x1000;

class PointingAddinTest : public AddinPromptTest {
protected:
    // The add-in asks for a range starting on the corners given (-1 none).
    void AskRange(uint32_t start, uint32_t end) {
        TmbcsFromHost("Område:", reinterpret_cast<char*>(Scratch(kMessageText)), 100);
        AbiPutU16(Scratch(0), static_cast<uint16_t>(kModeRange | kRequestHasMessageText));
        AbiPutU32(Scratch(2), memory_() + kMessageText);
        AbiPutU32(Scratch(18), start);
        AbiPutU32(Scratch(22), end);
        ASSERT_EQ(AddinInvokeDriver(id_, kInvokeAsk), 0);
        Settle();
        ASSERT_EQ(probe_(kProbePromptStart), 0u);
    }
    RangeRecord Answered() { return RangeRecordRead(Scratch(kAnswerCopy + 8) + 4); }
};

TEST_F(PointingAddinTest, PointingStartsOnTheAddinsCornersOrAtThePointer) {
    struct Case {
        const char* what;
        CellAddr start, end;
        const char* shown;      // the edit line as pointing starts
        CellAddr pointer;       // where the pointer stands then
        const char* extended;   // after Down
        CellAddr answerStart, answerEnd;
    };
    const CellAddr none = kAddrNone;
    const Case cases[] = {
        {"a range", AddrMake(2, 2, 0), AddrMake(3, 3, 0), "C3..D4", AddrMake(3, 3, 0), "C3..D5", AddrMake(2, 2, 0),
         AddrMake(3, 4, 0)},
        {"one corner", AddrMake(1, 4, 0), none, "B5", AddrMake(1, 4, 0), "B6", AddrMake(1, 5, 0), AddrMake(1, 5, 0)},
        {"no corners", none, none, "A1", AddrMake(0, 0, 0), "A2", AddrMake(0, 1, 0), AddrMake(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t before = Answers();
        AskRange(c.start, c.end);
        EXPECT_STREQ(MainEditRecord().text, c.shown);
        EXPECT_EQ(CellPointerGet(), c.pointer);
        Press(VK_DOWN);
        EXPECT_STREQ(MainEditRecord().text, c.extended);
        Press(VK_RETURN);
        ASSERT_EQ(Answers(), before + 1);
        RangeRecord r = Answered();
        EXPECT_EQ(r.start, c.answerStart);
        EXPECT_EQ(r.end, c.answerEnd);
        EXPECT_TRUE(ModeAtReady());
        EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0)) << "the pointer comes back";
    }
}

TEST_F(PointingAddinTest, EscapeCollapsesTheGivenRangeAndASecondCancels) {
    AskRange(AddrMake(2, 2, 0), AddrMake(3, 3, 0));
    Press(VK_ESCAPE);
    EXPECT_STREQ(MainEditRecord().text, "C3");
    EXPECT_EQ(Answers(), 0u);
    Press(VK_ESCAPE);
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(static_cast<int16_t>(AbiGetU16(Scratch(kAnswerCopy))), -1);
    EXPECT_TRUE(ModeAtReady());
    // The corners went with the prompt: the next request without any
    // starts at the pointer.
    AskRange(kAddrNone, kAddrNone);
    EXPECT_STREQ(MainEditRecord().text, "A1");
    Press(VK_ESCAPE);
}

}  // namespace
