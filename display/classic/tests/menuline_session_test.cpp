// "/" as a user types it on the running program: the classic window shows
// the main menu line with its first item highlighted and its description,
// the cell line above it names the pointer's cell with its format and
// width, the arrows, Home and End move, a letter chooses, Escape leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/mainwin.h"
#include "commands/glue/tests/session_fixture.h"
#include "display/classic/menuline.h"
#include "display/classic/panelview.h"
#include "display/state/state.h"
#include "frame/editline/editline.h"
#include "frame/panel/classicgrid.h"
#include "model/attrs/attrs.h"
#include "platform/kernel/memory.h"

namespace {

class MenuLineSession : public Session {
protected:
    void TearDown() override {
        if (main.Running() && ClassicWindowShown()) Press(VK_ESCAPE, 2);
        Session::TearDown();
    }
    static std::string Line(int line) {
        char text[96];
        PanelLineText(line, text, 81);
        std::string s = text;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The columns of a line that are highlighted, as a string of marks.
    static std::string Marks(int line) {
        uint16_t cells[80] = {};
        const int n = PanelLineRead(line, cells, 80);
        std::string s;
        for (int i = 0; i < n; ++i) s += (cells[i] & kCellHighlight) ? '^' : ' ';
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static HWND Panel() { return FrameStateGet()->panel; }
};

constexpr const char* kMainLine = "Regneark  Omr\xE5" "de  Kopier  Flytt  Lagring  Utskrift  Graf  Data  System  Avslutt";

TEST_F(MenuLineSession, SlashShowsTheMainMenuLineWithTheFirstItemHighlightedAndItsDescription) {
    ASSERT_FALSE(IsWindowVisible(Panel()));
    Type("/");
    ASSERT_TRUE(IsWindowVisible(Panel()));
    EXPECT_EQ(Line(1), kMainLine);
    EXPECT_EQ(Marks(1), "^^^^^^^^");
    EXPECT_EQ(Line(2), "Innstillinger for hele regnearket: kolonner, rader, titler og vinduer");
    EXPECT_EQ(Line(0), "A:A1:") << "the cell line names the pointer's cell";
    Shot("classic_slash_menu.png");

    Press(VK_RIGHT);
    EXPECT_EQ(Marks(1), "          ^^^^^^");
    EXPECT_EQ(Line(2), "Formater, navn, beskyttelse og sletting for et omr\xE5" "de");
    Press(VK_LEFT, 2);
    EXPECT_EQ(Line(2), "Avslutt programmet") << "Left from the first wraps to the last";
    Press(VK_RIGHT);
    EXPECT_EQ(Marks(1), "^^^^^^^^") << "and Right from the last back to the first";
    Press(VK_END);
    EXPECT_EQ(Line(2), "Avslutt programmet");
    Shot("classic_slash_menu_end.png");
    Press(VK_HOME);
    EXPECT_EQ(Line(2), "Innstillinger for hele regnearket: kolonner, rader, titler og vinduer");

    Press(VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(Panel())) << "hidden again as it was";
    EXPECT_EQ(ViewModeWord(), kViewModeWindowed);
    EXPECT_FALSE(EditLineActive()) << "'/' started no entry";
}

TEST_F(MenuLineSession, ALetterChoosesTheItemItBeginsWhateverItsCase) {
    Type("/");
    Type("u");
    EXPECT_EQ(ClassicMenuStateGet().selected, 5) << "Utskrift";
    EXPECT_FALSE(IsWindowVisible(Panel())) << "the choice ended the menu";
    Type("/");
    Type("D");
    EXPECT_EQ(ClassicMenuStateGet().selected, 7) << "Data";
    Type("/");
    Type("x");   // no item begins with X: a beep, the menu stays
    EXPECT_TRUE(IsWindowVisible(Panel()));
    EXPECT_EQ(ClassicMenuStateGet().selected, 0);
    Press(VK_ESCAPE);
}

TEST_F(MenuLineSession, TheCellLineShowsTheFormatTheExplicitWidthAndTheContents) {
    Entry("3.5");
    // Fixed with two decimals, and column A given a width of its own.
    ASSERT_EQ(CellAttrSet(CellPointerGet(), (CellAttrWordGet(CellPointerGet()) & ~kAttrFormatMask) | 0x02), 0);
    SheetView* v = SheetViewSelectActive();
    ASSERT_NE(v, nullptr);
    v->widths[0] = 12;
    BitSet256Put(v->explicitWidths, 0, true);
    Type("/");
    EXPECT_EQ(Line(0), "A:A1: (F2) [B12] 3.5");
    Shot("classic_slash_cell_line.png");
    Press(VK_ESCAPE);
}

TEST_F(MenuLineSession, ALineOfTenNineCharacterItemsShowsEightAndTheMarkerAndPagesOnRight) {
    // A menu of table texts takes the place of the main menu while it runs.
    std::string texts;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 10; ++i) {
        offsets.push_back(static_cast<uint32_t>(texts.size()));
        texts += std::string("Punkt") + static_cast<char>('0' + i) + "xyz" + '\0';
        offsets.push_back(static_cast<uint32_t>(texts.size()));
        texts += std::string("Beskrivelse ") + static_cast<char>('0' + i) + '\0';
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(80 + texts.size()));
    const FARADDR far = GlobalLockFar(block);
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    std::memcpy(p + 80, texts.data(), texts.size());
    for (size_t t = 0; t < offsets.size(); ++t) {
        const uint32_t entry = far + 80 + offsets[t];
        for (int b = 0; b < 4; ++b) p[4 * t + b] = static_cast<uint8_t>(entry >> (8 * b));
    }
    Type("/");
    ClassicMenuOpenTable(far, 0, 10);
    Press(VK_HOME);
    EXPECT_EQ(ClassicMenuStateGet().gap, 1);
    EXPECT_EQ(ClassicMenuStateGet().shownCount, 8);
    EXPECT_EQ(Line(1), "Punkt0xyz Punkt1xyz Punkt2xyz Punkt3xyz Punkt4xyz Punkt5xyz Punkt6xyz Punkt7xyz>");
    EXPECT_EQ(Marks(1), std::string("^^^^^^^^^") + std::string(70, ' ') + "^");
    Shot("classic_slash_ten_items.png");
    Press(VK_RIGHT, 8);
    EXPECT_EQ(Line(1), "Punkt8xyz  Punkt9xyz");
    EXPECT_EQ(Line(2), "Beskrivelse 8");
    Shot("classic_slash_ten_items_paged.png");
    Press(VK_ESCAPE);
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace
