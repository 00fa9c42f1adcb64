// The formatting module's display starts with the program: its key filters
// then see every key typed, and what is typed into cells is as it was.
#include <gtest/gtest.h>

#include "commands/macro/play.h"
#include "display/host/fmtkeys.h"
#include "display/host/redisplay.h"
#include "display/host/hoststate.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"
#include "testsupport/sheet_fixture.h"

namespace {

class HostStartupTest : public testsupport::SheetWindowTest {
protected:
    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            uint16_t vk = c >= 'a' && c <= 'z' ? static_cast<uint16_t>(c - 'a' + 'A') : c >= '0' && c <= '9' ? c : 0xBE;
            HeadlessPressKey(vk, c);
        }
        HeadlessPressKey(VK_RETURN, '\r');
    }
};

TEST_F(HostStartupTest, TheModulesDisplayIsStartedAndTypingIntoCellsWorksAsBefore) {
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(FmtHost().menusEnabled, 1) << "the key filters and the mouse pump are live";
    EXPECT_STREQ(FmtStartupMessage(), "");

    Type("123");
    Settle();
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
    EXPECT_EQ(v, 123.0L);

    // A label typed one row down (the filters leave the arrow keys alone),
    // and then the module's own keys.
    HeadlessPressKey(VK_DOWN, 0);
    Type("abc");
    Settle();
    ASSERT_NE(TextCellAt(AddrMake(0, 1, 0)), nullptr);
    EXPECT_STREQ(TextCellAt(AddrMake(0, 1, 0)), "abc");

    // Classic code 11 is Enter.
    for (uint16_t key : {uint16_t{'7'}, uint16_t{11}}) FmtKeyQueueAppend(key);
    Settle();
    EXPECT_EQ(FmtKeyQueueCount(), 0);
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 1, 0), &v));
    EXPECT_EQ(v, 7.0L);
}

TEST_F(HostStartupTest, ATextListRunsAsACommandSequenceOfEitherKind) {
    if (IsSkipped() || HasFatalFailure()) return;
    struct Case {
        uint8_t kind;
        const char* list;
        size_t bytes;
        long double value;
    } cases[] = {
        {0, "51~\0\0", 5, 51.0L},
        {1, "52~\0\0", 5, 52.0L},
    };
    for (const Case& c : cases) {
        FmtTextListRequest request;
        request.kind = c.kind;
        request.texts = c.list;
        request.bytes = static_cast<uint32_t>(c.bytes);
        TextListSend(request);
        MacroPlay();
        Settle();
        long double v = 0;
        ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v)) << int{c.kind};
        EXPECT_EQ(v, c.value) << int{c.kind};
    }
}

}  // namespace
