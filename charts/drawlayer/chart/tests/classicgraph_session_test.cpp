// The graph branch of the classic formatting menu: graphics added over
// ranges under unique names, reused when a graphic of the name waits
// without a frame, moved within the sheet, replaced in place and made to
// show the cells through.
#include <deque>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/classicgraph.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/place.h"
#include "core/files/openfiles.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"
#include "print/graphics.h"

namespace {

// Answers for the prompts, handed out in the order they were queued. An empty queue answers -2, as
// Esc does, so a test must queue what an action will ask for before it starts the action.
std::deque<RangeRect> g_ranges;
std::deque<std::string> g_texts;
FmtGraphic* g_asked = nullptr;
std::vector<int> g_messages;

// Columns and rows count from 0 and both corners belong to the range, which lies on sheet 0.
RangeRect Cells(int c0, int r0, int c1, int r1) {
    RangeRect r;
    r.startColumn = static_cast<uint8_t>(c0);
    r.startRow = static_cast<uint16_t>(r0);
    r.endColumn = static_cast<uint8_t>(c1);
    r.endRow = static_cast<uint16_t>(r1);
    r.startSheet = r.endSheet = 0;
    return r;
}

struct ClassicGraphSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        g_ranges.clear();
        g_texts.clear();
        g_messages.clear();
        g_asked = nullptr;
        // The hooks are lambdas without captures and cannot reach the fixture's members, which is
        // why the queues live at namespace level.
        GraphPromptHooks hooks;
        hooks.range = [](int, RangeRect* out) {
            if (g_ranges.empty()) return -2;
            *out = g_ranges.front();
            g_ranges.pop_front();
            return 0;
        };
        hooks.text = [](int, const char*, char* out, int size) {
            if (g_texts.empty()) return -2;
            std::snprintf(out, static_cast<size_t>(size), "%s", g_texts.front().c_str());
            g_texts.pop_front();
            return 0;
        };
        hooks.graphic = [](int, int, FmtGraphic** out) {
            *out = g_asked;
            return g_asked != nullptr ? 0 : -2;
        };
        hooks.message = [](int id) { g_messages.push_back(id); };
        GraphPromptHooksSet(hooks);
        FmtSheetSelect(0);
    }
    void TearDown() override {
        GraphPromptHooksSet(GraphPromptHooks{});
        ChartObjectFieldsReset();
        GraphicFieldsReset();
        SessionSteps::TearDown();
        // What the program drew while it ended lay in its memory, now gone.
        ChartObjectFieldsForget();
        GraphicFieldsForget();
    }
    // An empty file name is for kinds that do not ask for one. The name goes to the back of the
    // queue, so an answer the test queued earlier is used first. Returns the graphic listed last
    // in the file, or null if there is none.
    static FmtGraphic* Add(int type, const std::string& file, const RangeRect& range) {
        if (!file.empty()) g_texts.push_back(file);
        g_ranges.push_back(range);
        EXPECT_EQ(GraphicAddOfType(static_cast<uintptr_t>(type)), 0);
        FmtGraphic* last = nullptr;
        for (int n = 0; FmtGraphicAt(FileCurrent(), n) != nullptr; ++n) last = FmtGraphicAt(FileCurrent(), n);
        return last;
    }
    static int Count() {
        int n = 0;
        while (FmtGraphicAt(FileCurrent(), n) != nullptr) ++n;
        return n;
    }
};

TEST_F(ClassicGraphSession, APictureAddedUnderAWaitingGraphicsNameTakesItOverAndAnotherKindGetsASuffix) {
    // A PIC graphic of the name waits without a frame.
    FmtGraphic* waiting = GraphicNamedUnique("SALG", kGraphicPic, false, false);
    ASSERT_NE(waiting, nullptr);
    FmtGraphic* cgm = GraphicNamedUnique("KART", kGraphicCgm, false, false);
    ASSERT_NE(cgm, nullptr);
    // Both waiting graphics are already counted, so reuse shows as an unchanged number.
    const int before = Count();

    FmtGraphic* pic = Add(kGraphicPic, "C:/BILDER/SALG.PIC", Cells(1, 5, 3, 7));
    EXPECT_EQ(pic, waiting) << "the waiting graphic is reused";
    EXPECT_EQ(Count(), before);
    // The path was typed with forward slashes and is kept with backslashes.
    EXPECT_STREQ(pic->path, "C:\\BILDER\\SALG.PIC");
    ASSERT_NE(pic->object, nullptr) << "it is placed over its range";
    EXPECT_EQ(DrawObjectCellRange(pic->object).startColumn, 1);

    FmtGraphic* second = Add(kGraphicPic, "C:\\KART.PIC", Cells(5, 5, 7, 7));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, cgm);
    EXPECT_STREQ(second->name, "KART.1") << "a CGM graphic holds the bare name";
    EXPECT_EQ(Count(), before + 1);

    // A name that does not fit the source field is asked for again.
    g_texts.push_back(std::string(70, 'A'));
    // The prompt takes the 70 letters first and reports message 4412, then takes D:\KORT.PIC as
    // its second answer. The graphic's name is the file name without folder and extension.
    FmtGraphic* third = Add(kGraphicPic, "D:\\KORT.PIC", Cells(9, 5, 10, 6));
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->name, "KORT");
    // The whole list is compared, which also shows that the two earlier additions gave no message.
    EXPECT_EQ(g_messages, std::vector<int>{4412});
}

TEST_F(ClassicGraphSession, AGraphicMovesOnlyWhereItsWholeSizeStaysOnTheSheet) {
    FmtGraphic* g = Add(kGraphicBlank, "", Cells(1, 5, 3, 7));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->object, nullptr);
    // The hook for choosing a graphic now answers with this one.
    g_asked = g;
    // The graphic covers 3 columns and 3 rows. From column 253 it ends at 255, but from 254 it
    // would need 256; from row 8189 it ends at 8191, but from 8190 it would need 8192.
    struct Case {
        int column, row;
        bool moves;
    } cases[] = {{254, 5, false}, {253, 5, true}, {1, 8190, false}, {1, 8189, true}, {4, 2, true}};
    for (const Case& c : cases) {
        // Cleared for each case, so a refusal does not count against the next one.
        g_messages.clear();
        // A single cell is enough, since it gives the new top left corner and the graphic keeps
        // its size.
        g_ranges.push_back(Cells(c.column, c.row, c.column, c.row));
        const int16_t result = GraphMove(0);
        const RangeRect at = DrawObjectCellRange(g->object);
        if (c.moves) {
            EXPECT_EQ(result, 0) << c.column << "," << c.row;
            EXPECT_TRUE(g_messages.empty());
            EXPECT_EQ(at.startColumn, c.column);
            EXPECT_EQ(at.startRow, c.row);
        } else {
            EXPECT_EQ(result, kMenuLeft) << c.column << "," << c.row;
            EXPECT_EQ(g_messages, std::vector<int>{9623});
        }
    }
}

TEST_F(ClassicGraphSession, ReplacingAGraphicByABlankFrameKeepsItsFrameAndPlace) {
    FmtGraphic* g = Add(kGraphicCurrentChart, "", Cells(2, 3, 5, 9));
    ASSERT_NE(g, nullptr);
    DrawObject* frame = g->object;
    ASSERT_NE(frame, nullptr);
    // A copy, not a pointer, because the same frame's fields are read again after the replacement.
    const ChartObjectFields before = *ChartObjectFieldsOf(frame);
    // With a target set, the next addition takes over its frame. No range is queued, so a prompt
    // for one would answer -2 and the call would not return 0.
    GraphReplaceTarget() = g;
    EXPECT_EQ(GraphicAddOfType(kGraphicBlank), 0);
    // The new graphic is looked up through the frame, because g is gone by now and may only be
    // compared as a pointer.
    FmtGraphic* blank = GraphicOfObject(frame);
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(blank, g);
    EXPECT_EQ(blank->kind, kGraphicBlank);
    EXPECT_EQ(blank->object, frame);
    const ChartObjectFields* after = ChartObjectFieldsOf(frame);
    EXPECT_EQ(after->x, before.x);
    EXPECT_EQ(after->y, before.y);
    EXPECT_EQ(after->width, before.width);
    EXPECT_EQ(after->height, before.height);
    EXPECT_EQ(Count(), 1) << "the old graphic is gone";
}

TEST_F(ClassicGraphSession, ATransparentGraphicLetsTheCellsShowThroughUntilItIsFilledAgain) {
    FmtGraphic* g = Add(kGraphicBlank, "", Cells(1, 1, 2, 2));
    ASSERT_NE(g, nullptr);
    // The range only has to cover the graphic's cells, 1 to 2 both ways. Each call uses up one
    // queued range.
    g_ranges.push_back(Cells(0, 0, 10, 10));
    EXPECT_EQ(GraphSetTransparent(kGraphicTransparentWord), 0);
    EXPECT_NE(GraphicFieldsOf(g)->state & kGraphicTransparent, 0);
    // Pattern 0 leaves the frame unfilled, and pattern 2 comes back when the mark is cleared.
    EXPECT_EQ(g->object->fillPattern, 0);
    g_ranges.push_back(Cells(0, 0, 10, 10));
    EXPECT_EQ(GraphSetTransparent(0), 0);
    EXPECT_EQ(GraphicFieldsOf(g)->state & kGraphicTransparent, 0);
    EXPECT_EQ(g->object->fillPattern, 2);
    // Esc at the prompt leaves the menu open.
    EXPECT_EQ(GraphSetTransparent(0), kMenuLeft);
}

}  // namespace
