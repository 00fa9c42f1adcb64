// The running program with its first worksheet window, typed into as a user
// types: keys pressed one at a time, characters each with the key that
// types them, and the main loop run until idle after each. The entry under
// way is dropped at the end.
#pragma once

#include <cctype>
#include <cstdint>

#include "frame/editline/editline.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace testsupport {

class TypingSheetTest : public SheetWindowTest {
protected:
    void TearDown() override {
        EditLineReset();
        SheetWindowTest::TearDown();
    }
    static void Press(uint16_t vk) {
        HeadlessPressKey(vk);
        Settle();
    }
    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            uint16_t vk = std::isalnum(c) ? static_cast<uint16_t>(std::toupper(c)) : 0xBB;
            HeadlessPressKey(vk, c);
        }
        Settle();
    }
    // Inside the cell's grid lines, on the screen.
    RECT CellOnScreen(int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &r));
        RECT s = ToScreen(r);
        return RECT{s.left + 1, s.top + 1, s.right - 1, s.bottom - 1};
    }
};

}  // namespace testsupport
