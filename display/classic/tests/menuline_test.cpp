// The classic menu line over a panel grid of its own: the layout of a menu
// too long for the line (gap, items shown, the '>' marker), paging by the
// moves, selection by first character, and the empty texts of null table
// entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/classic/menuline.h"
#include "display/classic/panelview.h"
#include "display/classic/tests/classic_fixture.h"
#include "display/state/updates.h"
#include "platform/kernel/memory.h"

namespace {

using classictest::ClassicTest;

// A far table of far texts in one global block: entry t at 4t, texts after.
class TableMenu {
public:
    // Works in two passes: the first adds up the size and the second fills the block. Six texts
    // beginning with "Alfa" take 24 bytes of entries, so "Alfa" lies at 24 and the next text at
    // 29, after its terminator. The texts come in pairs, a name and then its description, so a
    // menu of n items needs 2n of them.
    explicit TableMenu(const std::vector<const char*>& texts) {
        size_t bytes = 4 * texts.size();
        for (const char* t : texts) bytes += t != nullptr ? std::strlen(t) + 1 : 0;
        block_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
        far_ = GlobalLockFar(block_);
        auto* p = static_cast<uint8_t*>(FarPtr(far_));
        size_t at = 4 * texts.size();
        for (size_t i = 0; i < texts.size(); ++i) {
            // A null text takes no room in the block, and its entry stays zero.
            uint32_t entry = 0;
            if (texts[i] != nullptr) {
                entry = far_ + static_cast<uint32_t>(at);
                std::memcpy(p + at, texts[i], std::strlen(texts[i]) + 1);
                at += std::strlen(texts[i]) + 1;
            }
            // Stores the far address low byte first.
            for (int b = 0; b < 4; ++b) p[4 * i + b] = static_cast<uint8_t>(entry >> (8 * b));
        }
    }
    ~TableMenu() {
        GlobalUnlock(block_);
        GlobalFree(block_);
    }
    // The menu gets nothing but this address, so the TableMenu has to stay alive for as long as
    // the menu is drawn or moved along.
    FARADDR Far() const { return far_; }

private:
    HGLOBAL block_ = 0;
    FARADDR far_ = 0;
};

class MenuLine : public ClassicTest {
protected:
    void SetUp() override {
        ClassicTest::SetUp();
        // Menu and view state is shared by the whole program, so each test begins by clearing it,
        // after the base has set up the panel.
        ClassicMenuLineReset();
        PanelViewReset();
    }
    void TearDown() override {
        ClassicMenuLineReset();
        ViewModeSet(0);
        ClassicTest::TearDown();
    }
    // Opening a menu or moving along it merely marks what has to be drawn; this call draws it.
    // Until then Line and Marks show the earlier picture.
    static void Update() { ClassicMenuAfterUpdate(); }
    std::string Marks(int line) {
        std::string s;
        for (int i = 0; i < 80; ++i) s += (Cell(line, i) & kCellHighlight) ? '^' : ' ';
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

// Ten items of nine characters: "Item0abcd" .. "Item9abcd", each with a
// description.
std::vector<const char*> TenItems() {
    // The pointers returned point into these strings, so they are static. A further call clears
    // them and makes the earlier pointers invalid.
    static std::vector<std::string> kept;
    kept.clear();
    for (int i = 0; i < 10; ++i) {
        kept.push_back(std::string("Item") + static_cast<char>('0' + i) + "abcd");
        kept.push_back(std::string("Description of item ") + static_cast<char>('0' + i));
    }
    // The pointers are gathered after the last push_back, because a growing vector moves its
    // strings and can leave earlier c_str() results dangling.
    std::vector<const char*> texts;
    for (const std::string& s : kept) texts.push_back(s.c_str());
    return texts;
}

TEST_F(MenuLine, TenNineCharacterItemsTakeAGapOfOneShowEightAndMarkTheRestInColumn79) {
    TableMenu table(TenItems());
    ClassicMenuOpenTable(table.Far(), 0, 10);
    Update();
    const ClassicMenuState& s = ClassicMenuStateGet();
    EXPECT_EQ(s.gap, 1);
    EXPECT_EQ(s.shownCount, 8);
    // Eight names of nine characters and seven gaps of one fill 79 columns, 0 to 78, which leaves
    // column 79 for the marker. With gaps of two the eight would need 86.
    EXPECT_EQ(Line(1), "Item0abcd Item1abcd Item2abcd Item3abcd Item4abcd Item5abcd Item6abcd Item7abcd>");
    EXPECT_EQ(Cell(1, 79), kCellHighlight | '>');
    EXPECT_EQ(Cell(1, 78), 'd') << "the eighth name ends just before the marker";
    EXPECT_EQ(Marks(1), std::string("^^^^^^^^^") + std::string(70, ' ') + "^");
    EXPECT_EQ(Line(2), "Description of item 0");
    EXPECT_EQ(ViewMode(), 5);
}

TEST_F(MenuLine, MovesWrapAndPageAndHomeAndEndReachBothEnds) {
    TableMenu table(TenItems());
    ClassicMenuOpenTable(table.Far(), 0, 10);
    Update();
    struct Step {
        void (*move)();
        uint16_t selected;
        uint16_t firstShown;
        const char* description;
    };
    const Step steps[] = {
        {ClassicMenuRight, 1, 0, "Description of item 1"},
        {ClassicMenuLast, 9, 9, "Description of item 9"},     // off the page: it starts the line
        {ClassicMenuRight, 0, 0, "Description of item 0"},    // wraps to the first
        {ClassicMenuLeft, 9, 9, "Description of item 9"},     // and back
        {ClassicMenuFirst, 0, 0, "Description of item 0"},
    };
    for (const Step& step : steps) {
        step.move();
        // The move has changed the selection but drawn nothing yet; the update that follows does
        // the drawing.
        EXPECT_EQ(ViewMode(), 2) << step.description;
        Update();
        EXPECT_EQ(ClassicMenuStateGet().selected, step.selected) << step.description;
        EXPECT_EQ(ClassicMenuStateGet().firstShown, step.firstShown) << step.description;
        EXPECT_EQ(Line(2), step.description);
    }
    // Right past the eighth shown item makes the ninth the first one shown.
    for (int i = 0; i < 8; ++i) {
        // The steps above end on item 0, so eight moves arrive at item 8.
        ClassicMenuRight();
        Update();
    }
    EXPECT_EQ(ClassicMenuStateGet().firstShown, 8);
    EXPECT_EQ(Line(1), "Item8abcd  Item9abcd");
    EXPECT_EQ(Marks(1), "^^^^^^^^^");
}

TEST_F(MenuLine, OpeningWithTheSelectionPastTheFirstPageShowsItsPage) {
    TableMenu table(TenItems());
    ClassicMenuOpenTable(table.Far(), 9, 10);
    Update();
    // Opening at item 9 starts the line at 8, whereas End in the test above starts it at 9 itself:
    // opening goes by whole pages and a move goes by the item reached.
    EXPECT_EQ(ClassicMenuStateGet().firstShown, 8) << "a multiple of the first page's eight";
    EXPECT_EQ(Line(2), "Description of item 9");
    // Item 8 takes nine columns and the gap is two when only two items are left, so the highlight
    // begins in column 11.
    EXPECT_EQ(Marks(1), "           ^^^^^^^^^");
}

TEST_F(MenuLine, AFirstCharacterSelectsTheFirstItemItBeginsAndNoneChangesNothing) {
    TableMenu table({"Alfa", "a", "Beta", "b", "Brun", "c"});
    ClassicMenuOpenTable(table.Far(), 0, 3);
    Update();
    // Both "Beta" and "Brun" begin with B, and the earlier one is chosen.
    EXPECT_EQ(ClassicMenuSelectByChar('B'), 1);
    EXPECT_EQ(ClassicMenuStateGet().selected, 1);
    Update();
    // Zero means that no item matched. The selection and the view mode stay as the last update
    // left them.
    EXPECT_EQ(ClassicMenuSelectByChar('Z'), 0);
    EXPECT_EQ(ClassicMenuStateGet().selected, 1);
    EXPECT_EQ(ViewMode(), 5) << "nothing to draw";
    uint32_t ch = 0;
    uint16_t index = 0;
    ClassicMenuSelectedKey(&ch, &index);
    EXPECT_EQ(ch, static_cast<uint32_t>('B'));
    EXPECT_EQ(index, 1);
}

TEST_F(MenuLine, ANullTableEntryGivesAnEmptyNameAndDescription) {
    TableMenu table({"Alfa", "Den første", nullptr, nullptr, "Gamma", "Den tredje"});
    ClassicMenuOpenTable(table.Far(), 1, 3);
    Update();
    // The empty name still has a gap of two on each side, which makes the four blanks.
    EXPECT_EQ(Line(1), "Alfa    Gamma");
    EXPECT_EQ(Line(2), "");
    char text[kClassicMenuTextBytes + 1];
    // The 2 counts table entries and not items: entry 2 is the null name of the second item,
    // whereas the third item is "Gamma".
    EXPECT_EQ(ClassicMenuText(2, text), 0);
    EXPECT_EQ(ClassicMenuFirstChar(2), 0u);
}

TEST_F(MenuLine, AMenuSavedAroundAMacroStepComesBackWithItsSelection) {
    ClassicMenuOpenRes(12300, 3, 10);
    ClassicMenuStateSave();
    TableMenu table(TenItems());
    ClassicMenuOpenTable(table.Far(), 0, 10);
    // Brings back the resource menu in place of the table menu opened in between, including the
    // selection 3 it was opened with.
    ClassicMenuStateRestore();
    EXPECT_EQ(ClassicMenuStateGet().textBase, 12300);
    EXPECT_EQ(ClassicMenuStateGet().selected, 3);
    EXPECT_EQ(ClassicMenuStateGet().count, 10);
    EXPECT_EQ(ViewMode(), 1) << "to be drawn";
}

}  // namespace
