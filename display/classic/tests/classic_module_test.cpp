// ':' on the running program with the formatting module's own range prompt
// and undo: the range is typed at the prompt, the module applies and
// records, Ctrl+Z takes it back through the program's undo log. The menus
// show the module's own texts.
#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

#include "commands/glue/tests/session_fixture.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/classic/commands.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/views/windowview.h"
#include "display/classic/menus.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "display/props/namedstyles.h"
#include "display/undo/fmtundo.h"
#include "frame/panel/classicgrid.h"
#include "frame/panel/lines.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/layer.h"

namespace {

// Drives the running program by typed keys, then reads the result back from the panel's text lines
// and from the cells' style records.
class ClassicModuleSession : public Session {
protected:
    void TearDown() override {
        // A failed ASSERT leaves its test in the middle of a menu or prompt, so Escape is pressed
        // four times to back out before the session ends. The menu and command state is reset
        // last, once the program no longer uses it.
        if (main.Running()) Press(VK_ESCAPE, 4);
        Session::TearDown();
        ClassicMenusReset();
        ClassicCommandsReset();
    }
    static std::string Line(int line) {
        char text[96];
        // 81 is the 80 columns of the line and the terminator. Trailing blanks are cut below so
        // that expected texts needn't be padded.
        PanelLineText(line, text, 81);
        std::string s = text;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static int Font(int column, int row) {
        uint8_t s[kStyleRecordSize] = {};
        // The routine takes the row before the column, the reverse of this helper's own order;
        // both count from 0.
        CellStyleGet(0, row, column, s);
        return StyleFontId(s);
    }
};

// Follows one font command from the menu keys through the module's prompt to the cells and back by
// a single undo.
TEST_F(ClassicModuleSession, FontTwoOverATypedRangeIsAppliedByTheModuleAndUndone) {
    Type(":");
    Press(VK_RIGHT);
    Press(VK_RETURN);   // Format
    Type("S");          // Skrift
    // Checks that the font menu is up before going on; otherwise the next keys would land
    // somewhere else.
    ASSERT_EQ(Line(1), "1  2  3  4  5  6  7  8");
    Type("2");          // font 2: the module's range prompt
    Type("B2..D4");
    Shot("classic_font_range_prompt.png");
    Press(VK_RETURN);
    for (int row = 0; row <= 4; ++row) {
        for (int column = 0; column <= 4; ++column) {
            // B2..D4 is columns 1 to 3 and rows 1 to 3 counted from 0. The loops also visit the
            // ring of cells around it, so a range one cell too large fails. Font 2 of the menu is
            // stored as id 1.
            const bool inside = row >= 1 && row <= 3 && column >= 1 && column <= 3;
            EXPECT_EQ(Font(column, row), inside ? 1 : 0) << column << "," << row;
        }
    }
    EXPECT_EQ(Line(1), "") << "the command ended the menus";
    Ctrl('Z');
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column) EXPECT_EQ(Font(column, row), 0) << column << "," << row;
}

TEST_F(ClassicModuleSession, TheMenusKeyPromptLeavesTheEditLineEmpty) {
    // The menus ask for their keys through the module's key prompt; the
    // panel shows the menu, and the edit line has nothing to say.
    Type(":");
    const PanelLineRecord* top = PanelLineTop();
    ASSERT_NE(top, nullptr);
    const char* prompt = PanelLinePromptText(*top);
    // A missing prompt and an empty one both count as nothing to say.
    EXPECT_STREQ(prompt != nullptr ? prompt : "", "");
    // Shows that the menu really is up, so the empty prompt above isn't just the result of nothing
    // having opened.
    EXPECT_NE(Line(1), "");
}

TEST_F(ClassicModuleSession, AnOutlineOverATypedRangeIsDrawnByTheModuleAndUndone) {
    // Copies the whole style record, so the comparisons notice a change in any byte and not in the
    // lines alone.
    auto style = [](int column, int row) {
        std::vector<uint8_t> s(kStyleRecordSize);
        CellStyleGet(0, row, column, s.data());
        return s;
    };
    // The cells A4 to E10 are kept row by row, five to a row, so a cell lies at (row - 3) * 5 +
    // column. C9 is column 2, row 8: 5 * 5 + 2 = 27.
    std::vector<std::vector<uint8_t>> before;
    for (int row = 3; row <= 9; ++row)
        for (int column = 0; column <= 4; ++column) before.push_back(style(column, row));
    Type(":");
    Press(VK_RIGHT);
    Press(VK_RETURN);   // Format
    Type("L");          // Linjer
    ASSERT_EQ(Line(1).substr(0, 5), "Enkel") << Line(1);
    Type("E");          // Enkel: the module's range prompt
    Type("B5..D9");
    Press(VK_RETURN);
    // The range's edge cells carry lines, the cells around it none.
    EXPECT_NE(style(1, 4), before[1 * 5 + 1]) << "B5, a corner";
    EXPECT_NE(style(2, 8), before[5 * 5 + 2]) << "C9, the bottom edge";
    EXPECT_EQ(style(0, 3), before[0]) << "A4, outside";
    EXPECT_EQ(style(4, 9), before[6 * 5 + 4]) << "E10, outside";
    Ctrl('Z');
    // Walks the cells in the order they were saved, so the running index meets the matching
    // record. The cells outside the outline are compared again too.
    size_t i = 0;
    for (int row = 3; row <= 9; ++row)
        for (int column = 0; column <= 4; ++column) EXPECT_EQ(style(column, row), before[i++]) << column << "," << row;
}

// Defines a style, undoes it, defines it again and applies it, which shows that definition and use
// are separate undo steps.
TEST_F(ClassicModuleSession, ANamedStyleDefinedAndUsedByTheMenusIsUndoneByCtrlZ) {
    const CellAddr a1 = AddrMake(0, 0, 0);
    const CellAddr b2 = AddrMake(1, 1, 0);
    const CellAddr d4 = AddrMake(3, 3, 0);
    const AttrWord before = CellAttrWordGet(b2);
    FmtLayerRecord* layer = FmtLayerOfFile(FileNumberAt(0));
    ASSERT_NE(layer, nullptr);
    // Copied as a string because the definition changes the record that the pointer leads to.
    const std::string oldName = layer->styleNames[2];
    // Stiler > Definer > 3: the cell (the pointer, A1), the name and the
    // description at the module's prompts.
    auto define = [&] {
        // The keys count on closed menus and on the cell pointer being in A1, since the prompt for
        // the cell is answered with Return alone.
        Type(":");
        Press(VK_END);
        Press(VK_LEFT);     // Stiler
        Press(VK_RETURN);
        Press(VK_END);      // Definer
        Press(VK_RETURN);
        Press(VK_RIGHT, 2);
        Press(VK_RETURN);   // style 3
        Press(VK_RETURN);   // the cell pointer's cell
        Type("Titler");
        Press(VK_RETURN);
        Type("Store titler");
        Press(VK_RETURN);
    };
    define();
    EXPECT_STREQ(layer->styleNames[2], "3:Titler");
    EXPECT_STREQ(layer->styleDescriptions[2], "Store titler");
    // The attribute's style index counts from 1, with 0 for no style, while the name array counts
    // from 0: style 3 is styleNames[2].
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(a1)), 3) << "the cell now uses the style";
    EXPECT_STREQ(MenuItemText(NamedStyleMenu(), 2), "3:Titler") << "the menu's texts follow the definition";
    Ctrl('Z');
    EXPECT_EQ(std::string(layer->styleNames[2]), oldName) << "the module's record of the name undone";
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(a1)), 0);

    // The first definition has been undone, so the style must be defined again before the menu can
    // offer it.
    define();
    // Stiler > Titler over a typed range: the menu shows the new name.
    Type(":");
    Press(VK_END);
    Press(VK_LEFT);
    Press(VK_RETURN);
    EXPECT_NE(Line(1).find("3:Titler"), std::string::npos) << Line(1);
    Shot("classic_named_styles.png");
    Press(VK_RIGHT, 2);
    Press(VK_RETURN);
    Type("B2..D4");
    Press(VK_RETURN);
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(b2)), 3);
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(d4)), 3);
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(AddrMake(4, 3, 0))), 0) << "E4 is outside";
    Ctrl('Z');
    // The whole attribute word is compared here, so undo must restore more than the style index.
    EXPECT_EQ(CellAttrWordGet(b2), before);
    EXPECT_EQ(AttrStyleIndex(CellAttrWordGet(d4)), 0);
    EXPECT_STREQ(layer->styleNames[2], "3:Titler") << "the definition was a command of its own";
}

TEST_F(ClassicModuleSession, UndoTakesANewDrawnObjectOutOfItsSheetsListAgain) {
    SheetObjectHeader* list = SheetObjectList(0);
    ASSERT_NE(list, nullptr);
    UndoBeginCommand();
    // The sheet is selected just while the object is linked and inserted. It is deselected before
    // the undo, so the undo has to find the sheet from its own record.
    FmtSheetSelect(0);
    DrawObject* shape = DrawObjectNew(64);
    ASSERT_NE(shape, nullptr);
    shape->kind = kDrawKindShape;
    DrawObjectLink(shape, 1, 0);
    ASSERT_EQ(DrawObjectInsert(shape, 0), kErrOk);
    FmtSheetSelect(-1);
    // Inserting may have marked the list already. Clearing the flags means the changed mark
    // checked below can come from the undo alone.
    list->flags = 0;
    ASSERT_EQ(list->first, shape);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(list->first, nullptr) << "the object's record took it out";
    EXPECT_NE(list->flags & kObjHeaderChanged, 0) << "and marked the list changed";
    EXPECT_EQ(FmtCurrentSheet(), -1);
}

// The module's records of view and display changes, replayed through the
// program's undo log: each reaches the routine of its area.
TEST_F(ClassicModuleSession, TheZoomColourAndWorkBlockRecordsReachTheirRoutinesOnUndo) {
    WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    const uint16_t zoom = view->zoom;
    // Each case gives the bytes of one undo record, an optional preparation, and a check run after
    // the replay. The zoom follows its tag with the low byte first: 0x91, 0x01 is 0x0191 = 401,
    // just past the limit of 400.
    const struct {
        const char* what;
        std::vector<uint8_t> record;
        void (*before)();
        bool (*after)(uint16_t zoomBefore);
    } cases[] = {
        {"zoom 150", {FmtUndoTag::kZoom, 150, 0}, nullptr,
         [](uint16_t) { return WindowViewCurrent()->zoom == 150; }},
        {"zoom requests 1 and 2 change nothing", {FmtUndoTag::kZoom, 2, 0}, nullptr,
         [](uint16_t z) { return WindowViewCurrent()->zoom == z; }},
        {"a zoom past 400 changes nothing", {FmtUndoTag::kZoom, 0x91, 0x01}, nullptr,
         [](uint16_t z) { return WindowViewCurrent()->zoom == z; }},
        {"display colours made consistent",
         {FmtUndoTag::kColours},
         [] {
             // Text and background are made the same colour on purpose; after the replay the text
             // colour must have become 255.
             DisplayColours().defaultBackground = 4;
             DisplayColours().defaultText = 4;
         },
         [](uint16_t) { return DisplayColours().defaultText == 255; }},
        {"the module's work blocks freed",
         {FmtUndoTag::kBlockChain},
         [] { FmtBlockChainPush(std::calloc(1, 16)); },
         [](uint16_t) { return *FmtBlockChainHead() == nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, because the first one leaves the zoom at 150 and the later ones
        // must be measured against that.
        const uint16_t zoomBefore = WindowViewCurrent()->zoom;
        UndoBeginCommand();
        // The preparation runs inside the new command but before the record is written, so the
        // replay finds the state it has to change.
        if (c.before != nullptr) c.before();
        ASSERT_EQ(FmtUndoRecord(c.record.data(), static_cast<uint16_t>(c.record.size())), kErrOk);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_TRUE(c.after(zoomBefore));
    }
    view = WindowViewCurrent();
    // The replays changed the live view, so its zoom is put back by hand.
    view->zoom = zoom;
}

TEST_F(ClassicModuleSession, ReattachingTheOpenFilesRecordsNothingForUndo) {
    UndoBeginCommand();
    // Counts by walking the log from its head, so a record added by the reattaching would show up
    // as a higher number.
    auto records = [] {
        int n = 0;
        for (void* r = UndoHead(); r != nullptr; r = UndoRecordNext(r)) ++n;
        return n;
    };
    const int before = records();
    const int16_t state = UndoState();
    ASSERT_EQ(FmtLayerEvents(kFmtEventReattach, FmtDocArgs{}), 0);
    // Both checks are needed: the count shows that nothing was written, and the state shows that
    // recording wasn't left switched off.
    EXPECT_EQ(records(), before);
    EXPECT_EQ(UndoState(), state) << "the log records again as before";
    EXPECT_FALSE(FmtUndoSuppressed());
    {
        // The suppression lasts as long as the object's scope. The nested one ends first and must
        // not switch recording back on while the outer one lives.
        FmtUndoSuppression quiet;
        EXPECT_TRUE(FmtUndoSuppressed());
        EXPECT_EQ(UndoState(), kUndoNotRecording);
        {
            FmtUndoSuppression nested;
        }
        EXPECT_TRUE(FmtUndoSuppressed()) << "the outer bracket still holds";
    }
    EXPECT_FALSE(FmtUndoSuppressed());
    EXPECT_EQ(UndoState(), state);
}

}  // namespace
