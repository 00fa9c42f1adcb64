// A user types values and formulas into the running program, saves the
// file, closes it, opens it again and finds what was typed.
#include <gtest/gtest.h>

#include "display/views.h"
#include "files/tests/workbook_fixture.h"
#include "platform/user/user.h"

namespace {

using wstest::At;

void Type(uint16_t vk, uint8_t ch = 0) {
    HeadlessPressKey(vk, ch);
    wstest::Settle();
}

void TypeText(const char* text) {
    for (const char* p = text; *p; ++p) {
        char c = *p;
        uint16_t vk = static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        Type(vk, static_cast<uint8_t>(c));
    }
}

class UserSession : public wstest::WorkbookTest {};

TEST_F(UserSession, TypedWorkIsThereAfterSaveCloseAndOpen) {
    ASSERT_EQ(GotoCell(At(0, 0)), 0);
    wstest::Settle();
    TypeText("12");
    Type(VK_DOWN);
    TypeText("30");
    Type(VK_DOWN);
    TypeText("Sum");
    Type(VK_RETURN);
    ASSERT_EQ(GotoCell(At(1, 0)), 0);
    wstest::Settle();
    TypeText("+A1*2+1");
    Type(VK_RETURN);
    ASSERT_EQ(GotoCell(At(1, 1)), 0);
    wstest::Settle();
    TypeText("+A1+A2");
    Type(VK_RETURN);
    auto typed = wstest::Cells(FileCurrent());
    EXPECT_EQ(typed["0:0:0"], "N12");
    EXPECT_EQ(typed["0:1:0"], "F+A1*2+1=25");
    EXPECT_EQ(typed["0:1:1"], "F+A1+A2=42");
    EXPECT_EQ(typed["0:0:2"], "L'Sum");

    ASSERT_EQ(DocSaveFile(FileCurrent(), "D:\\TYPED.CW4", {}), 0);
    ASSERT_EQ(DocCloseFile(FileCurrent()), 0);
    wstest::Settle();
    EXPECT_TRUE(wstest::Cells(FileCurrent()).empty());

    FileId n = -1;
    ASSERT_EQ(DocOpenFile("TYPED", nullptr, &n), 0);   // the default extension is found
    wstest::Settle();
    EXPECT_EQ(wstest::Cells(n), typed);
    // And it still computes: a changed number flows into the formulas.
    ASSERT_EQ(GotoCell(At(0, 0, FileFirstSheet(n))), 0);
    wstest::Settle();
    TypeText("100");
    Type(VK_RETURN);
    EXPECT_EQ(wstest::CellText(At(1, 1, FileFirstSheet(n))), "F+A1+A2=130");
}

}  // namespace
