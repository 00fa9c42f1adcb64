// The page renderer in the running program: cells typed and styled as a
// user does, then one block drawn through the device vector. Most cases
// read what reached the vector (a recording table over the screen routines,
// in the page's own units); others look at the pixels of a memory page and
// at the text of a PDF page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/device/device.h"
#include "display/device/journaltable.h"
#include "display/device/screen.h"
#include "display/objects/objects.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/views/collayout.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "print/journal.h"
#include "print/printjob.h"
#include "print/render.h"
#include "print/scale.h"
#include "testsupport/shell_output.h"

namespace {

// ---- a device that records what the renderer asks of it ----

struct TextCall {
    // The point as the renderer gave it, in page units. `align` decides what x means: the text's
    // left end, its right end or its centre.
    int x, y;
    std::string text;
    int colour, align;
    RECT clip;   // page units
    int font;
};
// One stroke from the pen's position to the point of a lineTo, with the colour and pen style in
// force at that moment.
struct LineCall {
    int x1, y1, x2, y2, colour, pen;
};
// The two colours and the pattern are copied from the drawing state at the call, so later changes
// do not touch a rectangle already recorded.
struct RectCall {
    int x1, y1, x2, y2, fore, back, pattern;
};
// Keeps the recorded calls and also the state between them. The renderer sets colour, pen,
// position and clip in separate calls, so each drawing call has to copy what is in force when it
// comes.
struct Recording {
    std::vector<TextCall> texts;
    std::vector<LineCall> lines;
    std::vector<RectCall> rects;
    int fore = 0, back = 0, pattern = 0, lineColour = 0, pen = 1;
    int curX = 0, curY = 0;
    // The full range of 16-bit coordinates, which here means that nothing is clipped.
    RECT clip{-32768, -32768, 32767, 32767};
    RECT viewport{-32768, -32768, 32767, 32767};
    // Each area handed to the drawing layer, with the clip in force then.
    std::vector<std::pair<PrintObjectArea, RECT>> areas;
    int translatedY = 0;         // how far the device was moved down
    int turns = 0;               // text matrices set other than upright
    int baselineX = 0, baselineY = 0;   // the last one's baseline direction
};
// The recording functions capture nothing, so they have no recorder of their own and share this
// one. Record() empties it before each block; pointers and references into it do not outlive that.
Recording g_rec;

// Starts as a copy of the screen routines, so that entries not replaced here, such as reset, still
// act on the device state. Most replacements only record and answer 0; translate and textMatrix
// record and then pass the call on.
GfxDeviceVector RecordingTable() {
    GfxDeviceVector v = GfxScreenTable();
    // The point comes packed in one 32-bit value, which DevPtX() and DevPtY() take apart. The clip
    // is stored with the text because tests judge by it how far a label may run.
    v.text = [](uint32_t p, const DevTextAttrs* a, const char* t) {
        g_rec.texts.push_back(TextCall{DevPtX(p), DevPtY(p), t, a->colour, a->align, g_rec.clip, a->font});
        return 0;
    };
    v.moveTo = [](uint32_t p) {
        g_rec.curX = DevPtX(p);
        g_rec.curY = DevPtY(p);
        return 0;
    };
    // The end of a stroke becomes the pen's new position, so a chain of lineTo calls is recorded
    // as strokes that join.
    v.lineTo = [](uint32_t p) {
        g_rec.lines.push_back(LineCall{g_rec.curX, g_rec.curY, DevPtX(p), DevPtY(p), g_rec.lineColour, g_rec.pen});
        g_rec.curX = DevPtX(p);
        g_rec.curY = DevPtY(p);
        return 0;
    };
    v.rectangle = [](uint32_t a, uint32_t b, int) {
        g_rec.rects.push_back(RectCall{DevPtX(a), DevPtY(a), DevPtX(b), DevPtY(b), g_rec.fore, g_rec.back, g_rec.pattern});
        return 0;
    };
    v.fillColour = [](int c) { return g_rec.fore = c, 0; };
    // Setting the background colour also selects pattern 2, so a plain fill needs no fillPattern
    // call. A fillPattern that follows overrides it.
    v.fillBackground = [](int c) { return g_rec.back = c, g_rec.pattern = 2, 0; };
    v.fillPattern = [](int p) { return g_rec.pattern = p, 0; };
    // A new colour puts the pen back to style 1, so a line style lasts only if it is set after the
    // colour.
    v.lineColour = [](int c) { return g_rec.lineColour = c, g_rec.pen = 1, 0; };
    v.lineStyle = [](int s) { return g_rec.pen = s, 0; };
    // This changes the clip at once, while a viewport only becomes the clip at the next clipApply.
    v.clipSet = [](int l, int t, int r, int b) { return g_rec.clip = RECT{l, t, r, b}, 0; };
    // As the device: the viewport is the clip that clipApply puts back,
    // until a restore.
    v.viewport = [](int l, int t, int r, int b, int) { return g_rec.viewport = RECT{l, t, r, b}, 0; };
    v.clipApply = [] { return g_rec.clip = g_rec.viewport, 0; };
    // The move is added up and also carried out, so a test can compare the total with the height
    // of the block while the device really has moved.
    v.translate = [](int dx, int dy) {
        g_rec.translatedY += dy;
        return DevTranslate(dx, dy);
    };
    v.save = [] { return 0; };
    // Widens the viewport but leaves the current clip alone; that one changes at the next
    // clipApply or clipSet.
    v.restore = [] { return g_rec.viewport = RECT{-32768, -32768, 32767, 32767}, 0; };
    // Each call counts as one turn. Only (x1, y1), the way the baseline runs, is kept. The call
    // still goes on to the device, so that a test can read the text direction left behind
    // afterwards.
    v.textMatrix = [](int h, int x1, int y1, int x2, int y2) {
        ++g_rec.turns;
        g_rec.baselineX = x1, g_rec.baselineY = y1;
        return DevTextMatrix(h, x1, y1, x2, y2);
    };
    return v;
}

// ---- style records as the attribute layer keeps them ----

struct Look {
    // The tests use 0 for none, 1 for single, 2 for double and 3 for thick. The field has four
    // bits, so values up to 15 can be stored, and the line tests also try those that have no
    // weight.
    int left = 0, right = 0, top = 0, bottom = 0;   // line styles
    int leftColour = 0, rightColour = 0, topColour = 0, bottomColour = 0;   // 4-bit colours
    // A colour of -1 means not set, which differs from colour 0: StyleOf() raises the colour's
    // flag in byte 4 for 0 and up.
    int fill = -1, patternColour = -1, pattern = 0;
    bool shadow = false;
    int underline = 0;
    int hAlign = 0;   // label alignment: 1 left, 2 right, 3 centre, 5 justified
};

// Packs a Look into the raw bytes of a style record; `s` needs room for kStyleRecordSize bytes.
// Bytes 6-7 and 8-9 are built as words, low byte first, because fields cross from one byte into
// the next: the bottom colour takes bits 5 to 9, three of them in byte 6 and two in byte 7. The
// font byte stays 0.
void StyleOf(const Look& k, uint8_t* s) {
    std::memset(s, 0, kStyleRecordSize);
    if (k.patternColour >= 0) s[2] = static_cast<uint8_t>(k.patternColour), s[4] |= 2;
    if (k.fill >= 0) s[3] = static_cast<uint8_t>(k.fill), s[4] |= 1;
    // The pattern shares byte 4 with the two colour flags and starts above them, so it is or-ed
    // in: pattern 7 with both colours gives 7 << 2 | 3 = 0x1F.
    s[4] |= static_cast<uint8_t>(k.pattern << 2);
    if (k.shadow) s[6] |= 0x10;
    s[1] = static_cast<uint8_t>(k.underline << 5);
    s[5] = static_cast<uint8_t>(k.hAlign << 2);
    // Starts from s[6], or the shadow bit set above would be lost when the word is written back. A
    // shadow with bottom colour 2 makes 0x10 | 0x40 = 0x50 in byte 6.
    uint16_t w6 = static_cast<uint16_t>(s[6] | ((k.topColour & 0x1F) << 10) | ((k.bottomColour & 0x1F) << 5));
    // The right colour takes bits 0 to 4, the left colour 5 to 9 and the bottom style 10 to 13. A
    // thick bottom, 3, is 0x0C00 and so reads as 0x0C in byte 9.
    uint16_t w8 = static_cast<uint16_t>(((k.leftColour & 0x1F) << 5) | (k.rightColour & 0x1F) | ((k.bottom & 0x0F) << 10));
    s[6] = static_cast<uint8_t>(w6), s[7] = static_cast<uint8_t>(w6 >> 8);
    s[8] = static_cast<uint8_t>(w8), s[9] = static_cast<uint8_t>(w8 >> 8);
    // Top and right share byte 10, with the right style in the upper half: right 2 and top 1 make
    // 0x21.
    s[10] = static_cast<uint8_t>((k.top & 0x0F) | ((k.right & 0x0F) << 4));
    s[11] = static_cast<uint8_t>(k.left & 0x0F);
}

// A test types and styles cells in a workbook, has one block drawn with Record() and then reads
// the calls in g_rec. Behind it stands a memory page of kW by kH, so that the paint context is
// bound to a real device context even when the calls are only recorded.
class RenderTest : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        // The base may have skipped or failed the test, and then there may be no file to take a
        // sheet from. dc_ stays 0, which TearDown() looks at.
        if (IsSkipped() || HasFatalFailure()) return;
        sheet_ = FileFirstSheet(FileNumberAt(0));
        screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(0);
        // The bitmap is made to match the screen and not dc_: a new memory context holds a
        // monochrome bitmap under GDI, and one made to match it would be monochrome too.
        bmp_ = CreateCompatibleBitmap(screen_, kW, kH);
        old_ = SelectObject(dc_, bmp_);
        ASSERT_EQ(PaintContextBind(dc_, 0), kErrOk);
        Paint().pageWidth = kW;
        Paint().pageHeight = kH;
        PrintJobState& j = PrintJob();
        FmtPageLayoutDefault(&j.page);
        // The zoom follows the size of the default font, 5120 at size 120. ScaleByZoom() depends
        // on it, which is why the tests work out widths with that function and not with fixed
        // numbers.
        j.zoom = static_cast<int16_t>(ScaleMulDiv(5120, FmtFontSize(0), 120));
        j.destination = kPrintToPrinter;
        // Page 1 lies inside the output range 1 to 9999, so blocks are drawn. Raising firstOutput
        // above currentPage is enough to leave them out.
        j.currentPage = 1;
        j.firstOutput = 1;
        j.lastRender = 9999;
        j.gridColour = kPaletteBlack;
        j.frameRowHeight = 0;
        g_rec = Recording{};
    }
    void TearDown() override {
        // dc_ is still 0 when SetUp() stopped early, and then there is nothing to release.
        if (dc_ != 0) {
            // The order matters: the paint context lets go before its device context is deleted,
            // and the old bitmap is selected back first because GDI does not delete a bitmap that
            // is still selected.
            GfxDeviceScreen();
            PaintContextRelease();
            SelectObject(dc_, old_);
            DeleteObject(bmp_);
            DeleteDC(dc_);
            DeleteDC(screen_);
        }
        // The print job is shared by the whole program. Without this, flags, title ranges or a
        // destination set by one test would reach the next.
        PrintJob() = PrintJobState{};
        wstest::WorkbookTest::TearDown();
    }

    CellAddr At(int column, int row) const { return wstest::At(column, row, sheet_); }
    // Both corners belong to the range. The whole record is replaced, since `keep` is all zeroes,
    // so an empty Look clears what an earlier call left. A failed ASSERT in here ends only this
    // helper, not the test that called it.
    void Style(int c0, int r0, int c1, int r1, const Look& k) {
        uint8_t s[kStyleRecordSize], keep[kStyleRecordSize] = {};
        StyleOf(k, s);
        ASSERT_EQ(RangeSetStyle(RangeMake(At(c0, r0), At(c1, r1)), s, keep), kErrOk);
    }
    static void Flags(uint8_t bits) { PrintJob().page.bytes[FmtPage::kFlags] = bits; }

    // Draws rows [first, end) of the band [c0, c1) through the recorder;
    // answers the page state after them.
    int Record(int first, int end, int c0, int c1) {
        // Pending work is settled and the sheet selected before drawing. The recording is emptied
        // after reset(), so that calls made by the reset itself are not counted.
        wstest::Settle();
        FmtSheetSelect(sheet_);
        GfxDevice() = RecordingTable();
        GfxDevice().reset();
        g_rec = Recording{};
        // The last four arguments are first row, first column, end row and end column, with the
        // ends left out: Record(5, 6, 3, 5) draws row 6 in D and E. The answer is the page
        // position below the last row, so tests with equal rows divide it to get a row's height.
        int y = PrintBlockRender(0x7F, 1, 0, first, c0, end, c1);
        // The screen routines go back before the test checks anything, so a failed check cannot
        // leave the recorder in place.
        GfxDeviceScreen();
        return y;
    }
    // The page position where a column begins (no frame).
    int ColumnX(int column) const {
        // Adds up widths that are scaled one by one, because rounding can make their sum differ
        // from ScaleByZoom(9 * column). It takes each column to be 9 characters wide, so it does
        // not hold after a column is hidden or its width changed.
        int x = 0;
        for (int c = 0; c < column; ++c) x += ScaleByZoom(9);
        return x;
    }
    // Picks the strokes that lie wholly on one edge, with both ends at the same x (or y), in the
    // order they were drawn. A thick bar is not found here, as it is a rectangle.
    std::vector<LineCall> LinesAt(bool vertical, int at) const {
        std::vector<LineCall> out;
        for (const LineCall& l : g_rec.lines) {
            if (vertical && l.x1 == l.x2 && l.x1 == at) out.push_back(l);
            if (!vertical && l.y1 == l.y2 && l.y1 == at) out.push_back(l);
        }
        return out;
    }
    // Answers the first text with exactly this wording, or null. The pointer goes into g_rec.texts
    // and is good only until the next Record().
    const TextCall* TextOf(const std::string& t) const {
        for (const TextCall& c : g_rec.texts)
            if (c.text == t) return &c;
        return nullptr;
    }

    static constexpr int kW = 480;
    static constexpr int kH = 320;
    int sheet_ = 0;
    HDC screen_ = 0, dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
};

// ---- lines ----

TEST_F(RenderTest, TheHeavierOfTwoTouchingLinesPrintsAndTiesGoToTheNeighbour) {
    // A1's right side against B1's left side; then A2's bottom against A3's top.
    struct Case {
        const char* what;
        // `right` belongs to A1 and `left` to B1, two settings for the same edge. With equal
        // styles the colours decide, and not by the side they are on: 4 wins over 2 from B1, and 8
        // wins over 3 from A1.
        int right, rightColour, left, leftColour;
        bool bar;          // printed as a thick bar
        int lineColour;    // else a line of this palette colour
    } cases[] = {
        {"thick against single", 3, 0, 1, 0, true, 0},
        {"single against thick", 1, 0, 3, 0, true, 0},
        {"single alone", 1, 2, 0, 0, false, ColorIndex4ToPalette(2)},
        {"equal styles: the colour of higher precedence (4 over 2)", 1, 2, 1, 4, false, ColorIndex4ToPalette(4)},
        {"equal styles: the colour of higher precedence (8 over 3)", 1, 8, 1, 3, false, ColorIndex4ToPalette(8)},
        {"a style past the weight table loses to a single line", 12, 0, 1, 5, false, ColorIndex4ToPalette(5)},
        {"a single line wins over a style past the table", 1, 5, 15, 0, false, ColorIndex4ToPalette(5)},
    };
    Enter(At(0, 0), "'a");
    for (const Case& c : cases) {
        Look a, b;
        a.right = c.right, a.rightColour = c.rightColour;
        b.left = c.left, b.leftColour = c.leftColour;
        Style(0, 0, 0, 0, a);
        Style(1, 0, 1, 0, b);
        Record(0, 1, 0, 3);
        const int x = ColumnX(1);
        int bars = 0;
        // A thick line is a solid rectangle three units wide about the edge, from x - 1 to x + 2,
        // so it is looked for among the rectangles and must leave no stroke at x.
        for (const RectCall& r : g_rec.rects) bars += r.x1 == x - 1 && r.x2 == x + 2 && r.pattern == kPatternSolid;
        std::vector<LineCall> lines = LinesAt(true, x);
        if (c.bar) {
            EXPECT_EQ(bars, 1) << c.what;
            EXPECT_TRUE(lines.empty()) << c.what;
        } else {
            EXPECT_EQ(bars, 0) << c.what;
            ASSERT_EQ(lines.size(), 1u) << c.what;
            EXPECT_EQ(lines[0].colour, c.lineColour) << c.what;
        }
    }
}

TEST_F(RenderTest, StylesPastTheWeightTableDrawNothingOfTheirOwn) {
    // These values fit the four-bit field but have no weight. The block goes one cell beyond B2 on
    // each side, so that a line on any of its four edges would be seen.
    for (int style = 10; style <= 15; ++style) {
        Look a;
        a.left = a.right = a.top = a.bottom = style;
        Style(1, 1, 1, 1, a);
        Record(0, 4, 0, 4);
        EXPECT_TRUE(g_rec.lines.empty()) << style;
        EXPECT_TRUE(g_rec.rects.empty()) << style;
    }
}

TEST_F(RenderTest, ARuledTableBecomesOneStrokePerEdge) {
    Look box;
    box.left = box.right = box.top = box.bottom = 1;
    // The 20 cells have 80 ruled sides, and inner edges are set from both neighbours. They must
    // come out as 6 strokes across and 5 down, each running the whole table.
    Style(0, 0, 3, 4, box);   // four columns, five rows, every side ruled
    int y = Record(0, 5, 0, 4);
    int h = y / 5;
    std::vector<int> across, down;
    for (const LineCall& l : g_rec.lines) {
        if (l.y1 == l.y2) {
            // Only the position is collected here; the ends are checked at once. After sorting, a
            // doubled or missing stroke shows as a wrong list.
            across.push_back(l.y1);
            EXPECT_EQ(l.x1, 0);
            EXPECT_EQ(l.x2, ColumnX(4));
        } else {
            down.push_back(l.x1);
            EXPECT_EQ(l.y1, 0);
            EXPECT_EQ(l.y2, y);
        }
    }
    std::sort(across.begin(), across.end());
    std::sort(down.begin(), down.end());
    EXPECT_EQ(across, (std::vector<int>{0, h, 2 * h, 3 * h, 4 * h, 5 * h}));
    EXPECT_EQ(down, (std::vector<int>{0, ColumnX(1), ColumnX(2), ColumnX(3), ColumnX(4)}));
}

TEST_F(RenderTest, ALineChangesWhereItsStyleOrColourChanges) {
    Look single, red;
    single.bottom = 1;
    red.bottom = 1, red.bottomColour = 2;
    // A1 and B1 look alike and share one stroke; C1 changes the colour, so a second one begins
    // there. The two meet at ColumnX(2) without a gap.
    Style(0, 0, 1, 0, single);
    Style(2, 0, 3, 0, red);
    int y = Record(0, 1, 0, 4);
    std::vector<LineCall> lines = LinesAt(false, y);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, 0);
    EXPECT_EQ(lines[0].x2, ColumnX(2));
    EXPECT_EQ(lines[1].x1, ColumnX(2));
    EXPECT_EQ(lines[1].x2, ColumnX(4));
    EXPECT_EQ(lines[1].colour, ColorIndex4ToPalette(2));
}

TEST_F(RenderTest, ADoubleLineStandsInsideTheCellWhoseLineItIs) {
    Look above, below;
    above.bottom = 2;
    // One stroke of a double line lies on the edge itself, at h. The other lies 2 units inside the
    // cell that has the line: at h - 2 for the bottom of A1, at h + 2 for the top of A2.
    Style(0, 0, 0, 0, above);
    int y = Record(0, 2, 0, 1);
    int h = y / 2;
    // Two strokes about one unit above the edge between the rows.
    EXPECT_EQ(LinesAt(false, h - 2).size(), 1u);
    EXPECT_EQ(LinesAt(false, h).size(), 1u);
    // The line of A1 is cleared first, so that only the top of A2 is left at this edge.
    Style(0, 0, 0, 0, Look{});
    below.top = 2;
    Style(0, 1, 0, 1, below);
    Record(0, 2, 0, 1);
    EXPECT_EQ(LinesAt(false, h).size(), 1u);
    EXPECT_EQ(LinesAt(false, h + 2).size(), 1u);
}

TEST_F(RenderTest, GridLinesRunTheWholeBandAndBlock) {
    Flags(FmtPage::kFlagGrid);
    int y = Record(0, 3, 0, 2);
    int h = y / 3;
    int across = 0, down = 0;
    for (const LineCall& l : g_rec.lines) {
        if (l.y1 == l.y2) {
            ++across;
            EXPECT_EQ(l.x2 - l.x1, ColumnX(2));
            // The three rows are equally high, so their edges are at 0, h, 2h and 3h, and a
            // horizontal line must lie at a multiple of h.
            EXPECT_EQ(l.y1 % h, 0);
        } else {
            ++down;
            EXPECT_EQ(l.y1, 0);
            EXPECT_EQ(l.y2, y);
        }
        EXPECT_EQ(l.colour, kPaletteBlack);
    }
    EXPECT_EQ(across, 4);   // three rows' tops and the bottom edge
    EXPECT_EQ(down, 3);     // two columns' left edges and the right edge
}

TEST_F(RenderTest, TheGridLeavesOutTheEdgesATextRunsOver) {
    Flags(FmtPage::kFlagGrid);
    // The text in A2 runs over B2 and C2 until D2 stops it. So the edges at columns 1 and 2 are
    // missing between h and 2h, while the left edge of D2 stays.
    Enter(At(0, 1), "'A label that runs over two more columns");
    Enter(At(3, 1), "'D");
    Enter(At(0, 2), "'kort");   // a short one keeps its neighbours' edges
    Enter(At(3, 2), "\"right");
    int y = Record(0, 3, 0, 4);
    int h = y / 3;
    struct Want {
        int column;
        // Top and bottom of each expected stroke. Pieces that touch must have been joined: column
        // 0 is one stroke from 0 to y, not one for each row.
        std::vector<std::pair<int, int>> spans;
    } wants[] = {
        {0, {{0, y}}},
        {1, {{0, h}, {2 * h, y}}},
        {2, {{0, h}, {2 * h, y}}},
        {3, {{0, y}}},
        {4, {{0, y}}},
    };
    for (const Want& w : wants) {
        std::vector<std::pair<int, int>> got;
        for (const LineCall& l : LinesAt(true, ColumnX(w.column))) got.push_back({l.y1, l.y2});
        // The strokes are recorded in drawing order, which is not what is tested here.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, w.spans) << w.column;
    }
}

// ---- fills and shadows ----

TEST_F(RenderTest, AFillIsDrawnOnlyWhereItShows) {
    // Fills in white or colour 0, and pattern 1 in white, are left out because they would not show
    // on the paper. A plain fill goes out as a background pattern in its own colour; pattern 1
    // without a fill colour is drawn on white.
    struct Case {
        const char* what;
        Look look;
        bool drawn;
        int back, pattern;
    } cases[] = {
        {"no fill", Look{}, false, 0, 0},
        {"fill colour white", [] { Look k; k.fill = kPaletteWhite; return k; }(), false, 0, 0},
        {"fill colour 0", [] { Look k; k.fill = 0; return k; }(), false, 0, 0},
        {"fill colour red", [] { Look k; k.fill = kPaletteRed; return k; }(), true, kPaletteRed, kPatternBackground},
        {"pattern 1 in white", [] { Look k; k.patternColour = kPaletteWhite; k.pattern = 1; return k; }(), false, 0, 0},
        {"pattern 1 in blue", [] { Look k; k.patternColour = 168; k.pattern = 1; return k; }(), true, kPaletteWhite, 1},
        {"a hatch", [] { Look k; k.fill = 50; k.patternColour = 168; k.pattern = 7; return k; }(), true, 50, 7},
    };
    for (const Case& c : cases) {
        Style(1, 1, 1, 1, c.look);
        // Only B2 is in the block and it has no lines, so a recorded rectangle can only be its
        // fill.
        Record(1, 2, 1, 2);
        ASSERT_EQ(g_rec.rects.size(), c.drawn ? 1u : 0u) << c.what;
        if (!c.drawn) continue;
        const RectCall& r = g_rec.rects[0];
        EXPECT_EQ(r.back, c.back) << c.what;
        EXPECT_EQ(r.pattern, c.pattern) << c.what;
        EXPECT_EQ(r.x2 - r.x1, ScaleByZoom(9)) << c.what;
    }
}

TEST_F(RenderTest, AShadowFallsRightAndBelowTheCell) {
    Look s;
    s.shadow = true;
    Style(1, 1, 1, 1, s);
    // The block goes a row and a column past B2, because the shadow falls on the neighbouring
    // cells.
    int y = Record(0, 3, 0, 3);
    int h = y / 3, w = ScaleByZoom(9);
    std::vector<RECT> got;
    for (const RectCall& r : g_rec.rects) {
        EXPECT_EQ(r.fore, kPaletteBlack);
        got.push_back(RECT{r.x1, r.y1, r.x2, r.y2});
    }
    // Compares the four sides one by one, as RECT has no comparison of its own. The order in which
    // the pieces are drawn is left open.
    auto has = [&](RECT want) {
        return std::any_of(got.begin(), got.end(), [&](const RECT& r) {
            return r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom;
        });
    };
    // The shadow is 5 units deep and starts 5 units in from the cell's top and left. Its three
    // pieces touch but do not overlap.
    EXPECT_TRUE(has(RECT{2 * w, h + 5, 2 * w + 5, 2 * h}));           // right of it
    EXPECT_TRUE(has(RECT{w + 5, 2 * h, 2 * w, 2 * h + 5}));           // below it
    EXPECT_TRUE(has(RECT{2 * w, 2 * h, 2 * w + 5, 2 * h + 5}));       // the corner
    EXPECT_EQ(got.size(), 3u);
}

// ---- texts ----

TEST_F(RenderTest, ALabelThatOverflowsFromColumnAPrintsWholeWhenTheBandStartsAtB) {
    Enter(At(0, 0), "'Overflowing label text");
    Enter(At(3, 0), "'D");
    // The band begins at B, so the label's own cell is outside it. The renderer has to look to the
    // left of the band, or the part of the text that shows in B and C would be missing.
    Record(0, 1, 1, 4);
    const TextCall* t = TextOf("Overflowing label text");
    ASSERT_NE(t, nullptr);
    EXPECT_LT(t->x, 0);                        // it begins where column A would be
    EXPECT_EQ(t->clip.left, 0);                // and shows from the band's edge
    EXPECT_EQ(t->clip.right, 2 * ScaleByZoom(9));   // over B and C, up to D
    ASSERT_NE(TextOf("D"), nullptr);
}

TEST_F(RenderTest, AnOverflowingLabelStopsAtTheNextCellAndARepeatedOneStaysHome) {
    struct Case {
        const char* typed;
        const char* shown;
        int neighbour;       // column of the next filled cell, -1 none
        int clipColumns;     // columns the text may cover
    } cases[] = {
        {"'A long label over three columns", "A long label over three columns", 3, 3},
        {"'A long label with nothing after it", "A long label with nothing after it", -1, 5},
        {"\\-", nullptr, -1, 1},
    };
    for (const Case& c : cases) {
        // A value left in D1 by the case before would stop the next label, so the row is emptied
        // first.
        for (int col = 0; col < 5; ++col) EXPECT_EQ(CellErase(At(col, 0)), kErrOk);
        Enter(At(0, 0), c.typed);
        if (c.neighbour >= 0) Enter(At(c.neighbour, 0), "7");
        Record(0, 1, 0, 5);
        // How many times the character is repeated depends on the column's width, so that case
        // takes the only text by position and not by wording.
        const TextCall* t = c.shown ? TextOf(c.shown) : &g_rec.texts.at(0);
        ASSERT_NE(t, nullptr) << c.typed;
        EXPECT_EQ(t->clip.left, 0) << c.typed;
        EXPECT_EQ(t->clip.right, c.clipColumns * ScaleByZoom(9)) << c.typed;
    }
}

TEST_F(RenderTest, ARowWhoseFirstCellBeginsWithABarIsNotPrinted) {
    Enter(At(0, 0), "'first");
    Enter(At(0, 1), "|not for paper");
    Enter(At(1, 1), "'hidden too");
    Enter(At(0, 2), "'third");
    // The hidden row takes no room at all, so y covers only two rows. The y / 2 at the end builds
    // on that.
    int y = Record(0, 3, 0, 3);
    EXPECT_EQ(TextOf("not for paper"), nullptr);
    EXPECT_EQ(TextOf("hidden too"), nullptr);
    // The print range's first column decides, also for a band right of it.
    FmtPageRangePut(&PrintJob().page, FmtPage::kPrintRange, RangeRect{0, 0, 0, 3, 0, 2});
    // Column A is not in this band, so the bar can only be found through the print range set
    // above, which starts at A.
    Record(0, 3, 1, 3);
    EXPECT_EQ(TextOf("hidden too"), nullptr);
    // Both labels stand in A, to the left of the band, and still reach the device. Only their
    // heights are compared.
    const TextCall* first = TextOf("first");
    const TextCall* third = TextOf("third");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->y - first->y, y / 2);   // the third row takes the second's place
}

TEST_F(RenderTest, TextsArePlacedByTheirPrefixAndValuesByTheirFormat) {
    Enter(At(0, 0), "'left");
    Enter(At(1, 0), "\"right");
    Enter(At(2, 0), "^centre");
    Enter(At(3, 0), "12345");
    Enter(At(4, 0), "-5");
    Enter(At(5, 0), "123456");
    // F becomes 3 characters wide, too narrow for 123456.
    ASSERT_EQ(ColWidthSet(sheet_, sheet_, 5, 5, 3), kErrOk);
    Record(0, 1, 0, 6);
    const int w = ScaleByZoom(9);
    struct Want {
        const char* text;
        // Left and right texts keep 2 units from the edge of their cell, and a centred one stands
        // at its middle. The right-aligned text in B1 therefore ends at 2 * w - 2.
        int x, align;
    } wants[] = {
        {"left", 2, TA_LEFT | TA_BASELINE},
        {"right", 2 * w - 2, TA_RIGHT | TA_BASELINE},
        {"centre", 2 * w + w / 2, TA_CENTER | TA_BASELINE},
        {"12345", 4 * w - 2, TA_RIGHT | TA_BASELINE},
        {"-5", 5 * w - 2, TA_RIGHT | TA_BASELINE},
    };
    for (const Want& want : wants) {
        const TextCall* t = TextOf(want.text);
        ASSERT_NE(t, nullptr) << want.text;
        EXPECT_EQ(t->x, want.x) << want.text;
        EXPECT_EQ(t->align, want.align) << want.text;
    }
    // Too many digits for the column: asterisks over it.
    ASSERT_EQ(g_rec.texts.size(), 6u);
    // Cells of a row are drawn from left to right, so the last text belongs to F1.
    const TextCall& stars = g_rec.texts.back();
    EXPECT_FALSE(stars.text.empty());
    EXPECT_EQ(stars.text.find_first_not_of('*'), std::string::npos) << stars.text;
    EXPECT_EQ(stars.align, TA_CENTER | TA_BASELINE);
}

TEST_F(RenderTest, UnderlinesRunUnderTheTextAndNegativesTakeTheirColour) {
    struct Case {
        const char* typed;
        const char* shown;
        int underline;
        bool negativeRed;
        int lines, colour;
    } cases[] = {
        {"'plain", "plain", 0, false, 0, kPaletteBlack},
        {"'under", "under", 1, false, 1, kPaletteBlack},
        {"\"twice", "twice", 2, false, 2, kPaletteBlack},
        {"-5", "-5", 0, true, 0, kPaletteRed},
        {"-5", "-5", 0, false, 0, kPaletteBlack},
    };
    for (const Case& c : cases) {
        Enter(At(1, 1), c.typed);
        Look k;
        k.underline = c.underline;
        Style(1, 1, 1, 1, k);
        // kAttrNegative is the mask in the call below, and `word` gives the bit its value. A case
        // without it passes 0 and so clears the bit that the case before had set in the same cell.
        AttrWord word = c.negativeRed ? kAttrNegative : 0;
        ASSERT_EQ(RangeSetAttr(RangeMake(At(1, 1), At(1, 1)), kAttrNegative, word), kErrOk);
        Record(1, 2, 0, 3);
        const TextCall* t = TextOf(c.shown);
        ASSERT_NE(t, nullptr) << c.typed;
        EXPECT_EQ(t->colour, c.colour) << c.typed;
        ASSERT_EQ(static_cast<int>(g_rec.lines.size()), c.lines) << c.typed;
        for (const LineCall& l : g_rec.lines) {
            // Page positions grow downwards, so a line under the baseline has the larger y.
            EXPECT_GT(l.y1, t->y) << c.typed;
            EXPECT_GT(l.x2 - l.x1, 5) << c.typed;
            // A right-aligned text ends at its own x, so its underline may not go past that. A
            // left-aligned one has to end inside B.
            EXPECT_LE(l.x2, t->align == (TA_RIGHT | TA_BASELINE) ? t->x : 2 * ScaleByZoom(9)) << c.typed;
        }
    }
}

TEST_F(RenderTest, ATurnedFontTurnsTheTextAndKeepsItInItsCell) {
    FmtSheetSelect(sheet_);
    const FmtFontDesc* base = FmtFontEntry(0);
    ASSERT_NE(base, nullptr);
    FmtFontDesc turned = *base;
    // GDI counts the angle in tenths of a degree, anticlockwise, so 900 is a quarter turn and the
    // text climbs.
    turned.escapement = turned.orientation = 900;
    turned.orientationCode = static_cast<uint8_t>(4 << 5);   // by its own angle
    // The turned font gets a slot of its own. Font 0 stays as it is, because the zoom set in
    // SetUp() comes from its size.
    ASSERT_GE(FmtFontSet(40, &turned), 0);
    Enter(At(1, 1), "'Opp");
    uint8_t s[kStyleRecordSize] = {}, keep[kStyleRecordSize] = {};
    // Byte 0 of a style record holds the font number.
    s[0] = 40;
    ASSERT_EQ(RangeSetStyle(RangeMake(At(1, 1), At(1, 1)), s, keep), kErrOk);
    // A text that climbs needs height where an upright one needs width, so the row is made taller.
    ASSERT_EQ(RowHeightSet(sheet_, 1, 60, 50), kErrOk);
    int y = Record(1, 2, 0, 3);
    const TextCall* t = TextOf("Opp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(g_rec.turns, 1);
    EXPECT_EQ(g_rec.baselineX, 0);    // straight up the page
    // Up the page is negative, since y grows downwards.
    EXPECT_LT(g_rec.baselineY, 0);
    const int w = ScaleByZoom(9);
    EXPECT_GT(t->x, w);               // inside B
    EXPECT_LT(t->x, 2 * w);
    EXPECT_LE(t->y, y);               // standing on the row's foot
    EXPECT_GT(t->y, y - 10);
    EXPECT_EQ(Dev().g.textDir[0], 4096);   // upright again after it
}

TEST_F(RenderTest, ATurnedLabelRunsOnPastTurnedTextsUpToAnUprightOne) {
    FmtSheetSelect(sheet_);
    const FmtFontDesc* base = FmtFontEntry(0);
    ASSERT_NE(base, nullptr);
    FmtFontDesc turned = *base;
    // 450 tenths are 45 degrees, so the text climbs and also moves to the right over its
    // neighbours.
    turned.escapement = turned.orientation = 450;
    turned.orientationCode = static_cast<uint8_t>(4 << 5);   // by its own angle
    ASSERT_GE(FmtFontSet(40, &turned), 0);
    ASSERT_EQ(RowHeightSet(sheet_, 0, 80, 60), kErrOk);
    struct Case {
        const char* name;
        bool labelTurned;
        const char* neighbour;   // typed into D, null: D stays empty
        bool neighbourTurned;
        // The label stands in B. A clip of 3 columns ends at the left edge of D, and one of 5 at
        // the end of the band. Only an upright text in D stops a turned label, while an upright
        // label is stopped by a turned one as well.
        int clipRight;           // in columns
    } cases[] = {
        {"turned, nothing after it", true, nullptr, false, 5},
        {"turned, an upright label in D", true, "'upright", false, 3},
        {"turned, an upright value in D", true, "7", false, 3},
        {"turned, a turned label in D", true, "'turned", true, 5},
        {"turned, a turned value in D", true, "7", true, 5},
        {"upright, a turned label in D", false, "'turned", true, 3},
    };
    const int w = ScaleByZoom(9);
    for (const Case& c : cases) {
        for (int col = 0; col < 5; ++col) EXPECT_EQ(CellErase(At(col, 0)), kErrOk);
        uint8_t s[kStyleRecordSize] = {}, keep[kStyleRecordSize] = {};
        // `s` is still all zeroes here, so A1 to E1 go back to font 0 before this case gives its
        // own cells font 40.
        ASSERT_EQ(RangeSetStyle(RangeMake(At(0, 0), At(4, 0)), s, keep), kErrOk);
        s[0] = 40;
        if (c.labelTurned) {
            ASSERT_EQ(RangeSetStyle(RangeMake(At(1, 0), At(1, 0)), s, keep), kErrOk);
        }
        if (c.neighbourTurned) {
            ASSERT_EQ(RangeSetStyle(RangeMake(At(3, 0), At(3, 0)), s, keep), kErrOk);
        }
        Enter(At(1, 0), "'A label that climbs far to the right");
        if (c.neighbour != nullptr) Enter(At(3, 0), c.neighbour);
        Record(0, 1, 0, 5);
        const TextCall* t = TextOf("A label that climbs far to the right");
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->clip.left, w) << c.name;
        EXPECT_EQ(t->clip.right, c.clipRight * w) << c.name;
    }
}

TEST_F(RenderTest, ValuesAreFormattedForTheirCellsWidthByTheirFormat) {
    FmtSheetSelect(sheet_);
    const FmtFontDesc* base = FmtFontEntry(0);
    ASSERT_NE(base, nullptr);
    FmtFontDesc small = *base;
    // Half the default size in a slot of its own, so that the default font, which sets the width
    // of the columns, does not change.
    small.size = static_cast<int16_t>(base->size / 2);
    small.lineSize = 0;
    ASSERT_GE(FmtFontSet(41, &small), 0);
    const int w = ScaleByZoom(9);
    struct Case {
        const char* typed;
        uint8_t format;
        bool smallFont;
        const char* shown;   // null: longer than the same value in the default font
        int x, align;        // for a shown text
    } cases[] = {
        // The +/- bar is laid out from the cell's left.
        {"5", kFmtPlusMinus, false, "+++++", w + 2, TA_LEFT | TA_BASELINE},
        {"-3", kFmtPlusMinus, false, "---", w + 2, TA_LEFT | TA_BASELINE},
        {"0", kFmtPlusMinus, false, ".", w + 2, TA_LEFT | TA_BASELINE},
        {"30", kFmtPlusMinus, false, "*", 0, 0},   // wider than the cell: asterisks over it
        // General and its kin count the column in the default font's
        // characters: a smaller font holds more digits.
        {"0.1234567890123456", kFmtGeneral, true, nullptr, 0, 0},
        {"0.1234567890123456", kFmtAutomatic, true, nullptr, 0, 0},
        {"0.1234567890123456", kFmtText, true, nullptr, 0, 0},
        {"0.1234567890123456", kFmtLabel, true, nullptr, 0, 0},
        // Other formats keep their decimals whatever the font.
        {"0.1234567890123456", kFmtFixed | 2, true, "0.12", 2 * w - 2, TA_RIGHT | TA_BASELINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " format " + std::to_string(c.format));
        // Typed under the default format, so that the Label format cannot
        // turn the number into a label.
        ASSERT_EQ(RangeSetAttr(RangeMake(At(1, 0), At(1, 0)), kAttrFormatMask, kFmtDefault), kErrOk);
        Enter(At(1, 0), c.typed);
        ASSERT_EQ(RangeSetAttr(RangeMake(At(1, 0), At(1, 0)), kAttrFormatMask, c.format), kErrOk);
        uint8_t s[kStyleRecordSize] = {}, keep[kStyleRecordSize] = {};
        // The case before may have left font 41 in the cell. The first drawing must use font 0, as
        // its text is what the smaller font is compared with.
        ASSERT_EQ(RangeSetStyle(RangeMake(At(1, 0), At(1, 0)), s, keep), kErrOk);
        Record(0, 1, 0, 3);
        ASSERT_EQ(g_rec.texts.size(), 1u);
        // This has to be a copy, because the second Record() below replaces the texts.
        const std::string plain = g_rec.texts[0].text;
        if (c.smallFont) {
            s[0] = 41;
            ASSERT_EQ(RangeSetStyle(RangeMake(At(1, 0), At(1, 0)), s, keep), kErrOk);
            Record(0, 1, 0, 3);
            ASSERT_EQ(g_rec.texts.size(), 1u);
        }
        const TextCall& t = g_rec.texts[0];
        if (c.shown == nullptr) {
            // More characters than in the default font, and no asterisks, which would also make a
            // long text.
            EXPECT_GT(t.text.size(), plain.size()) << t.text << " against " << plain;
            EXPECT_EQ(t.text.find('*'), std::string::npos) << t.text;
            continue;
        }
        // One asterisk in the table stands for any number of them, since their count depends on
        // the column's width.
        if (std::string(c.shown) == "*") {
            EXPECT_FALSE(t.text.empty());
            EXPECT_EQ(t.text.find_first_not_of('*'), std::string::npos) << t.text;
            continue;
        }
        EXPECT_EQ(t.text, c.shown);
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.align, c.align);
    }
}

// The drawing layer's region painter as the renderer sees it: each area
// it is asked to draw, with the clip in force.
struct AreaRecorder {
    // This runs before the constructor's body puts in its own hook, so it holds the hooks from
    // before. The destructor puts them back, also when a failed ASSERT leaves the test early.
    PrintObjectHooks saved = PrintObjectHooksGet();
    AreaRecorder() {
        PrintObjectHooks h = saved;
        h.draw = [](SheetObjectHeader*, const PrintObjectArea& area, int) { g_rec.areas.push_back({area, g_rec.clip}); };
        PrintObjectHooksSet(h);
    }
    ~AreaRecorder() { PrintObjectHooksSet(saved); }
};

TEST_F(RenderTest, DrawnObjectsOverTheBodyAreDrawnInsideItsClip) {
    FmtSheetSelect(sheet_);
    DrawObject* o = DrawObjectNew(106);
    o->kind = kDrawKindShape;
    // Rows and columns count from 0, so the shape reaches from B2 to C3, inside the first block
    // drawn below.
    o->anchor[DrawAnchor::kFirstRow] = 1;
    o->anchor[DrawAnchor::kFirstColumn] = 1;
    o->anchor[DrawAnchor::kSecondRow] = 2;
    o->anchor[DrawAnchor::kSecondColumn] = 2;
    o->anchor[DrawAnchor::kMode] = kDrawAnchorBoth;
    DrawObjectLink(o, 1, 0);
    ASSERT_EQ(DrawObjectInsert(o, 0), kErrOk);
    AreaRecorder recorder;
    int y = Record(0, 4, 0, 3);
    // The body of rows 1-4 (A..C) at the page's top left, clipped to it.
    ASSERT_EQ(g_rec.areas.size(), 1u);
    const PrintObjectArea& a = g_rec.areas[0].first;
    EXPECT_EQ(a.sheet, sheet_);
    EXPECT_EQ(a.firstColumn, 0);
    // The last column and row belong to the area, while Record() takes ends that are left out:
    // rows 0 up to 4 arrive here as 0 to 3.
    EXPECT_EQ(a.lastColumn, 2);
    EXPECT_EQ(a.firstRow, 0);
    EXPECT_EQ(a.lastRow, 3);
    EXPECT_EQ(a.originColumn, 0);
    EXPECT_EQ(a.originRow, 0);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.zoom, PrintJob().zoom);
    const RECT& clip = g_rec.areas[0].second;
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, 3 * ScaleByZoom(9));
    EXPECT_EQ(clip.bottom, y);
    EXPECT_EQ(g_rec.clip.right, 32767) << "the paint clip is put back";

    // The second band starts where its columns stand on the page.
    Record(2, 4, 3, 6);
    ASSERT_EQ(g_rec.areas.size(), 1u);
    // The origin is the block's first cell, D3, yet x is 0: the area is placed where the block
    // stands on the page, not where the cell stands on the sheet.
    EXPECT_EQ(g_rec.areas[0].first.originColumn, 3);
    EXPECT_EQ(g_rec.areas[0].first.originRow, 2);
    EXPECT_EQ(g_rec.areas[0].first.x, 0);

    // Sheets whose drawings are hidden print none.
    SheetObjectList(sheet_)->flags |= kObjHeaderHidden;
    Record(0, 4, 0, 3);
    EXPECT_TRUE(g_rec.areas.empty());
    SheetObjectList(sheet_)->flags &= static_cast<uint8_t>(~kObjHeaderHidden);
}

TEST_F(RenderTest, AStackedFontPrintsItsLettersOneBelowTheOther) {
    FmtSheetSelect(sheet_);
    FmtFontDesc stacked = *FmtFontEntry(0);
    // The orientation code is kept from bit 5 up. Code 1 stacks the letters; the tests of turned
    // fonts use code 4, which goes by the angle.
    stacked.orientationCode = static_cast<uint8_t>(1 << 5);
    ASSERT_GE(FmtFontSet(41, &stacked), 0);
    Enter(At(1, 1), "'ABC");
    uint8_t s[kStyleRecordSize] = {}, keep[kStyleRecordSize] = {};
    s[0] = 41;
    ASSERT_EQ(RangeSetStyle(RangeMake(At(1, 1), At(1, 1)), s, keep), kErrOk);
    ASSERT_EQ(RowHeightSet(sheet_, 1, 60, 50), kErrOk);
    int y = Record(1, 2, 0, 3);
    // Each letter arrives as a text call of its own.
    const TextCall* a = TextOf("A");
    const TextCall* b = TextOf("B");
    const TextCall* c = TextOf("C");
    ASSERT_TRUE(a && b && c);
    const int w = ScaleByZoom(9);
    for (const TextCall* t : {a, b, c}) {
        EXPECT_EQ(t->x, w + w / 2);
        EXPECT_EQ(t->align, TA_CENTER | TA_BASELINE);
        EXPECT_LE(t->y, y);
    }
    EXPECT_GT(b->y, a->y);
    // The steps are equal, so the distance between letters does not depend on their shapes.
    EXPECT_EQ(c->y - b->y, b->y - a->y);
}

TEST_F(RenderTest, TextReachesTheDeviceInTheFontsCharacterSet) {
    const char label[] = "Pris \x01\x91 og bl\xe5";   // a two-byte character of the program's own set
    ASSERT_EQ(CellStoreText(At(0, 0), label, '\''), kErrOk);
    Record(0, 1, 0, 3);
    ASSERT_EQ(g_rec.texts.size(), 1u);
    char want[64];
    // The wanted bytes come from the program's own conversion, so the test does not fix a
    // particular character set. ScreenText() answers the length, and the string is built from that
    // and not from a closing zero.
    int n = ScreenText(label, static_cast<int>(std::strlen(label)), want, sizeof want);
    EXPECT_EQ(g_rec.texts[0].text, std::string(want, static_cast<size_t>(n)));
    // The lead byte of the two-byte form must be gone, or the device would get it as a character.
    EXPECT_EQ(g_rec.texts[0].text.find('\x01'), std::string::npos);
}

TEST_F(RenderTest, ALabelsCodesPrintEachRunInItsOwnLook) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and \x1Ebfe
    // would be read as one number. The codes before "fet" start the bold run and the ones after it
    // end it; none of their characters are printed.
    const char label[] = "Fast \x01\x1E" "bfet\x01\x1F slutt";
    ASSERT_EQ(CellStoreText(At(0, 0), label, '\''), kErrOk);
    Record(0, 1, 0, 3);
    std::vector<std::string> runs;
    for (const TextCall& t : g_rec.texts) runs.push_back(t.text);
    ASSERT_EQ(runs, (std::vector<std::string>{"Fast ", "fet", " slutt"}));
    // The first run begins 2 units in, like a label without codes. The others follow to its right
    // on the same baseline, each starting after the one before.
    EXPECT_EQ(g_rec.texts[0].x, 2);
    EXPECT_LT(g_rec.texts[0].x, g_rec.texts[1].x);
    EXPECT_LT(g_rec.texts[1].x, g_rec.texts[2].x);
    EXPECT_EQ(g_rec.texts[0].y, g_rec.texts[2].y);
    EXPECT_NE(g_rec.texts[1].font, g_rec.texts[0].font);   // the bold run
    EXPECT_EQ(g_rec.texts[2].font, g_rec.texts[0].font);
}

TEST_F(RenderTest, AJustifiedLabelSpreadsItsWordsOverTheCellsItNeeds) {
    Look justified;
    justified.hAlign = 5;
    Style(0, 0, 0, 1, justified);
    Enter(At(0, 0), "'Ord som spres");
    Enter(At(0, 1), "'Ender med punktum.");
    Enter(At(3, 0), "'D");
    Record(0, 2, 0, 4);
    std::vector<const TextCall*> words;
    // Texts on the baseline of the first one belong to row 1; the sentence in row 2 is passed
    // over.
    for (const TextCall& t : g_rec.texts)
        if (t.y == g_rec.texts[0].y) words.push_back(&t);
    ASSERT_EQ(words.size(), 4u);   // three words and D
    EXPECT_EQ(words[0]->text, "Ord");
    EXPECT_EQ(words[0]->x, 2);
    for (size_t i = 1; i < 3; ++i) EXPECT_GT(words[i]->x, words[i - 1]->x);
    // This word's x is where it begins, so it has to stand clearly before the end of B for the
    // word to fit.
    EXPECT_EQ(words[2]->text, "spres");
    // Spread over the two cells it needs, not up to D.
    EXPECT_GT(words[2]->x, ScaleByZoom(9));
    EXPECT_LT(words[2]->x, 2 * ScaleByZoom(9) - 10);
    EXPECT_NE(TextOf("Ender med punktum."), nullptr) << "the end of a sentence stays as it stands";
}

TEST_F(RenderTest, HiddenColumnsTakeNoRoom) {
    Enter(At(0, 0), "'A");
    Enter(At(1, 0), "'B");
    Enter(At(2, 0), "'C");
    ASSERT_EQ(ColHide(sheet_, sheet_, 1, 1), kErrOk);
    Record(0, 1, 0, 3);
    EXPECT_EQ(TextOf("B"), nullptr);
    ASSERT_NE(TextOf("C"), nullptr);
    // C now begins one column width in, where B would have been. The 2 is the text's distance from
    // the edge of its cell.
    EXPECT_EQ(TextOf("C")->x, ScaleByZoom(9) + 2);
}

TEST_F(RenderTest, TheFramePrintsColumnLettersAndRowNumbers) {
    Flags(FmtPage::kFlagFrame);
    Enter(At(1, 4), "'cell");
    // The block is rows 4 to 6 in B and C. The frame names only those, so A, D and 7 must be
    // missing.
    int y = Record(3, 6, 1, 3);
    ASSERT_NE(TextOf("B"), nullptr);
    ASSERT_NE(TextOf("C"), nullptr);
    EXPECT_EQ(TextOf("A"), nullptr);
    EXPECT_EQ(TextOf("D"), nullptr);
    for (const char* n : {"4", "5", "6"}) {
        const TextCall* t = TextOf(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->align, TA_RIGHT | TA_BASELINE);
        // The numbers are right-aligned inside the frame's own column, which is 5 characters wide.
        EXPECT_LT(t->x, ScaleByZoom(5) + 1);
    }
    EXPECT_EQ(TextOf("7"), nullptr);
    const TextCall* cell = TextOf("cell");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->x, ScaleByZoom(5) + 2);   // the cells start after the frame column
    EXPECT_GT(y, 3 * RowHeight(sheet_, 3));     // the letters' row above them
}

TEST_F(RenderTest, TitleRowsAndColumnsPrintBeforeAndBesideTheBlock) {
    Enter(At(0, 0), "'Title row");
    Enter(At(0, 5), "'Row label");
    Enter(At(3, 5), "'Body");
    RangeRect rows{0, 0, 0, 0, 0, 0};
    // The last field is the end row, so this range is column A from row 1 to row 8192.
    RangeRect columns{0, 0, 0, 0, 0, 8191};
    FmtPageRangePut(&PrintJob().page, FmtPage::kBorderRows, rows);
    FmtPageRangePut(&PrintJob().page, FmtPage::kBorderColumns, columns);
    // The block holds only D6 and E6. A1 and A6 lie outside it and can reach the page only as
    // titles.
    Record(5, 6, 3, 5);
    const TextCall* title = TextOf("Title row");
    const TextCall* label = TextOf("Row label");
    const TextCall* body = TextOf("Body");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_LT(title->y, body->y);
    // A title column shares the line of its row, while the title row stands above the block.
    EXPECT_EQ(label->y, body->y);
    EXPECT_EQ(label->x, 2);
    EXPECT_EQ(body->x, ScaleByZoom(9) + 2);   // column D right after the title column A
}

TEST_F(RenderTest, ATallPictureMovesTheDeviceDownSoThatItsPositionsStayWords) {
    PrintJob().destination = kPrintToPicture;
    // A label in every fiftieth row marks the whole height, so that a stretch left out at a move
    // would be missed in the texts.
    for (int r = 0; r < 4000; r += 50) {
        char text[16];
        std::snprintf(text, sizeof text, "'r%d", r);
        Enter(At(0, r), text);
    }
    Enter(At(0, 3999), "'last");
    // The renderer adds its moves to this depth, so it starts at 0 to be compared with the
    // recorded total.
    PrintJob().pictureDepth = 0;
    int y = Record(0, 4000, 0, 2);
    const int h = RowHeight(sheet_, 0);
    // Positions are counted from the moved origin after each move. The moves and the last position
    // therefore add up to the height of all 4000 rows.
    EXPECT_EQ(g_rec.translatedY + y, 4000 * h) << "every row is drawn";
    EXPECT_EQ(PrintJob().pictureDepth, g_rec.translatedY);
    EXPECT_GT(g_rec.translatedY, 0);
    // A row may begin just before the limit, hence one row's height on top of it. Without the
    // moves, the lower rows would get ever larger positions.
    for (const TextCall& t : g_rec.texts) EXPECT_LE(t.y, kPrintPictureStretch + h) << t.text;
    EXPECT_NE(TextOf("r3950"), nullptr);
    EXPECT_NE(TextOf("last"), nullptr);
    // A printer page takes them at their places.
    PrintJob().destination = kPrintToPrinter;
    EXPECT_EQ(Record(0, 1000, 0, 2), 1000 * h);
    EXPECT_EQ(g_rec.translatedY, 0);
}

TEST_F(RenderTest, APictureJournalGetsABlockSeparator) {
    Enter(At(0, 0), "'x");
    wstest::Settle();
    FmtSheetSelect(sheet_);
    PrintJob().destination = kPrintToPicture;
    // This test needs the journal's own routines and not the recorder, so it does not go through
    // Record() and settles and selects the sheet itself.
    GfxDeviceSelect(0, 1);
    JournalClear();
    PrintBlockRender(0x50, 1, 0, 0, 0, 1, 1);
    GfxDeviceScreen();
    const uint8_t* j = JournalBytes();
    bool found = false;
    // A record is one byte for the operation, two for the length with the low byte first, and then
    // that many bytes. The walk has to go from record to record, as the same bytes could turn up
    // inside another record's data.
    for (size_t at = 0; at + 3 <= JournalSize();) {
        int op = j[at], n = j[at + 1] | (j[at + 2] << 8);
        // The separator is a path start whose two data bytes make 0x8000, again with the low byte
        // first. The length is tested before the data is read.
        if (op == kJrPathBegin && n == 2 && j[at + 3] == 0x00 && j[at + 4] == 0x80) found = true;
        at += 3u + static_cast<size_t>(n);
    }
    EXPECT_TRUE(found);
    JournalClear();
}

TEST_F(RenderTest, NothingIsDrawnForAPageOutOfRange) {
    Enter(At(0, 0), "'x");
    // The current page is 1 and so comes before the first one to print. The block is passed over
    // and answers position 0.
    PrintJob().firstOutput = 2;
    EXPECT_EQ(Record(0, 1, 0, 1), 0);
    EXPECT_TRUE(g_rec.texts.empty());
}

// ---- charts ----

TEST_F(RenderTest, AChartFitsThePageKeepingItsProportionsCentredTheOtherWay) {
    FmtSheetSelect(sheet_);
    DrawObject* chart = DrawObjectNew(106);
    ASSERT_NE(chart, nullptr);
    chart->kind = kDrawKindChart;
    // The first corner is left as it was created; this puts the second one in C21.
    chart->anchor[DrawAnchor::kSecondRow] = 20;
    chart->anchor[DrawAnchor::kSecondColumn] = 2;
    chart->anchor[DrawAnchor::kMode] = kDrawAnchorBoth;
    DrawObjectLink(chart, 1, 0);
    ASSERT_EQ(DrawObjectInsert(chart, 1), kErrOk);
    // The drawing layer measures the chart: 144 by 280 units, from 10, 20
    // inside its first cell.
    // (ChartPagePlace adds a unit all round for the frame's line.)
    static const int kMeasured[4] = {11, 21, 153, 299};
    // The measured box grown by one unit on each side: 11 - 1 = 10 and 153 + 1 = 154. The checks
    // below map these corners to see where the chart lands.
    static const int kBox[4] = {10, 20, 154, 300};
    PrintObjectHooks saved = PrintObjectHooksGet();
    PrintObjectHooks h = saved;
    // A fixed answer keeps the expected sizes free of fonts and column widths.
    h.box = [](SheetObjectHeader*, DrawObject*, const PrintObjectArea&, int* l, int* t, int* r, int* b) {
        *l = kMeasured[0], *t = kMeasured[1], *r = kMeasured[2], *b = kMeasured[3];
        return true;
    };
    PrintObjectHooksSet(h);
    const int width = kBox[2] - kBox[0], height = kBox[3] - kBox[1];
    // Page units are not square, 80 to the inch across and 72 down, so the sides are compared in
    // inches: 280 * 80 = 22400 against 144 * 72 = 10368.
    ASSERT_GT(height * 80, width * 72) << "a chart taller than wide";
    // A wide page: 11 x 8.5 inches, half-inch margins.
    FmtPageLayout& page = PrintJob().page;
    // Page sizes and margins are in thousandths of an inch.
    const int words[][2] = {{FmtPage::kPageWidth, 11000}, {FmtPage::kPageHeight, 8500}, {FmtPage::kMarginLeft, 500},
                            {FmtPage::kMarginRight, 500}, {FmtPage::kMarginTop, 500}, {FmtPage::kMarginBottom, 500}};
    for (const auto& w : words) FmtPageWordPut(&page, static_cast<uint32_t>(w[0]), static_cast<uint16_t>(w[1]));
    struct Case {
        // Mode 7 makes the chart as large as the page allows and keeps its proportions, 6
        // stretches it to fill both ways, and 5 leaves it at its own size.
        int mode;
        bool fills, proportional, centredAcross;
    } cases[] = {{7, true, true, true}, {6, true, false, false}, {5, false, true, true}};
    for (const Case& c : cases) {
        // Each case starts without a mapping, or the one from the case before would still count in
        // the results.
        GfxDevice().identity(0);
        ChartPagePlace(c.mode, 0x5F, kPrintToPrinter);
        int left = kBox[0], top = kBox[1], right = kBox[2], bottom = kBox[3];
        DevPointMap(&left, &top);
        DevPointMap(&right, &bottom);
        // The room inside the margins in page units: 9996 * 80 / 1000 = 799 across, cut to a whole
        // number, and 7500 * 72 / 1000 = 540 down. In mode 7 the height sets the scale, 540 / 280
        // or about 1.93, which makes the chart about 278 wide and leaves space at both sides.
        const int availW = (11000 - 1000 - 4) * 80 / 1000, availH = (8500 - 1000) * 72 / 1000;
        if (c.fills) {
            EXPECT_NEAR(bottom - top, availH, 2) << c.mode;
            EXPECT_NEAR(top, 0, 1) << c.mode;
        }
        if (c.mode == 6) {
            EXPECT_NEAR(right - left, availW, 2);
            EXPECT_NEAR(left, 0, 1);
        }
        if (c.proportional) {
            // The factors across and down are the same, so the chart is not distorted.
            EXPECT_EQ(Dev().g.t.a, Dev().g.t.d) << c.mode;
        }
        if (c.centredAcross) {
            // The two edges add up to the available width when the space on the left equals that
            // on the right.
            EXPECT_NEAR(left + right, availW, 2) << c.mode;
        }
        if (c.mode == 5) {
            EXPECT_EQ(right - left, width);
            EXPECT_NEAR(top + bottom, availH, 2);
        }
        // The job keeps the chart's own size, 144 by 280, whatever the mode did to it on the page.
        EXPECT_EQ(PrintJob().pictureWidth, width);
        EXPECT_EQ(PrintJob().pictureHeight, height);
    }
    // A picture keeps the chart at its own size at the page's corner.
    GfxDevice().identity(0);
    ChartPagePlace(5, 0x50, kPrintToPicture);
    int left = kBox[0], top = kBox[1];
    DevPointMap(&left, &top);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    // The corner was moved to 0, 0 but the scale is still one.
    EXPECT_EQ(Dev().g.t.a, kFixOne);
    GfxDevice().identity(0);
    ChartPagePlace(7, 0x0F, kPrintToPrinter);   // without the drawn-object bit nothing is placed
    EXPECT_EQ(Dev().g.t.a, kFixOne);
    EXPECT_EQ(Dev().g.t.tx, 0);
    // Nothing selected: nothing is placed.
    chart->state = 0;
    ChartPagePlace(7, 0x5F, kPrintToPrinter);
    EXPECT_EQ(Dev().g.t.tx, 0);
    PrintObjectHooksSet(saved);
}

// ---- on real devices ----

std::string Shell(const std::string& command) { return testsupport::ShellOutput(command); }

// A ruled, filled and labelled table on a page: the same cases a user
// prints, drawn by the screen routines.
class RenderDeviceTest : public RenderTest {
protected:
    // A filled heading with a thick bar below it, three ruled rows, and a long note in row 6. B2
    // to B4 hold 1250, 2250 and 3250, and the formulas beside them give 500, 900 and 1300.
    void Table() {
        Look head;
        head.bottom = 3, head.fill = 18;
        Look box;
        box.left = box.right = box.top = box.bottom = 1;
        Enter(At(0, 0), "'Region");
        Enter(At(1, 0), "\"Salg");
        Enter(At(2, 0), "\"Kostnad");
        const char* names[] = {"'Nord", "'Vest", "'Midt"};
        for (int r = 1; r <= 3; ++r) {
            Enter(At(0, r), names[r - 1]);
            Enter(At(1, r), std::to_string(1000 * r + 250).c_str());
            // Rows count from 0 in the code and from 1 in a formula, so r + 1 names the formula's
            // own row: C2 is +B2*0.4.
            Enter(At(2, r), ("+B" + std::to_string(r + 1) + "*0.4").c_str());
        }
        Enter(At(0, 5), "'Denne merknaden er lengre enn cellen");
        Style(0, 1, 2, 3, box);
        // The heading's thick bottom meets the single top of the boxes at the same edge. The
        // heavier line wins, so a bar is expected there.
        Style(0, 0, 2, 0, head);
        Flags(FmtPage::kFlagFrame);
        wstest::Settle();
        FmtSheetSelect(sheet_);
    }
};

TEST_F(RenderDeviceTest, APageOfCellsHasItsBarsFillsAndTextsInPixels) {
    Table();
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, kW, kH};
    // The page starts out white, so that any other colour found later was put there by the
    // renderer.
    FillRect(dc_, &all, white);
    DeleteObject(white);
    ASSERT_EQ(PaintContextBind(dc_, 0), kErrOk);
    Paint().pageWidth = kW;
    Paint().pageHeight = kH;
    GfxDeviceScreen();
    GfxDeviceAux();
    GfxDevice().reset();
    PrintJob().dc = dc_;
    // A device of 80 by 72 pixels an inch: one pixel for each page unit.
    PrintJob().resX = 80;
    PrintJob().resY = 72;
    PrintBlockRender(0x7F, 1, 0, 0, 0, 6, 3);
    // Drawing may leave a clip on the device context, and GDI's GetPixel() answers no real colour
    // for a point outside it. The clip is taken off before pixels are read.
    SelectClipRgn(dc_, 0);
    Paint().applied = RECT{-1, -1, -1, -1};
    // Page units to pixels as the block was drawn.
    auto pixel = [](int x, int y) {
        // DevPointMap() changes its arguments in place, which is why x and y are taken by value.
        DevPointMap(&x, &y);
        return POINT{x, y};
    };
    auto at = [&](int x, int y) {
        POINT p = pixel(x, y);
        return GetPixel(dc_, p.x, p.y);
    };
    // On the page x runs over the frame column and then the cells, and y over the letters' row and
    // then the rows. So frame + w is the edge between A and B, and top + h the bottom of row 1.
    const int frame = ScaleByZoom(5), w = ScaleByZoom(9), h = RowHeight(sheet_, 0);
    const int top = SheetDefaultRowHeight(sheet_);   // the letters' row
    EXPECT_EQ(at(frame + w + w / 2, top + h), RGB(0, 0, 0)) << "the thick bar under the heading";
    // A single line would ink only the edge itself; a thick bar reaches the next unit as well.
    EXPECT_EQ(at(frame + w + w / 2, top + h + 1), RGB(0, 0, 0));
    EXPECT_EQ(at(frame + w, top + h + h / 2), RGB(0, 0, 0)) << "the rule between A2 and B2";
    // Close to the right edge of A1, away from its left-aligned text, so that the fill is read and
    // not a letter.
    EXPECT_EQ(at(frame + w - 3, top + 3), PaintColorRgb(18)) << "the heading's fill";
    EXPECT_EQ(at(frame + w + 3, top + 2 * h + h / 2), RGB(255, 255, 255)) << "no fill in the body";
    // The long note runs over B and C, which are empty in its row.
    POINT from = pixel(frame + w, top + 5 * h), to = pixel(frame + 3 * w, top + 6 * h);
    // The rectangle covers B6 and C6, which hold nothing, so ink in it can only come from the note
    // in A6.
    int ink = 0;
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) ink += GetPixel(dc_, x, y) != RGB(255, 255, 255);
    EXPECT_GT(ink, 10);
}

TEST_F(RenderDeviceTest, APdfPageHasTheCellsInOrder) {
    Table();
    std::string out = (root / "render.pdf").string();
    HDC dc = CreateDC("PDF", "PDF Printer", out.c_str(), nullptr);
    ASSERT_NE(dc, 0);
    DOCINFO doc;
    doc.lpszDocName = "Render";
    ASSERT_GT(StartDoc(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    DeviceRecord page;
    page.dc = dc;
    page.width = static_cast<int16_t>(GetDeviceCaps(dc, HORZRES));
    page.height = static_cast<int16_t>(GetDeviceCaps(dc, VERTRES));
    page.third = 300;
    ASSERT_EQ(DevicePrinterSelect(page), kErrOk);
    GfxDeviceScreen();
    GfxDeviceAux();
    PrintJob().dc = dc;
    // The page's units as the job sets them: 1/80 inch across and 1/72
    // inch down, from half an inch in.
    GfxDevice().identity(0);
    // At 300 dots an inch, 150 dots are the half inch. The move comes before the scale, while a
    // unit is still one dot; afterwards 80 units across or 72 down make 300 dots.
    GfxDevice().translate(150, 150);
    GfxDevice().scale(DevPt(300, 300), 80, 72);
    PrintBlockRender(0x7F, 1, 0, 0, 0, 6, 3);
    EndPage(dc);
    EndDoc(dc);
    // The paint context goes back to the memory page before the PDF's context is deleted, so it is
    // not left bound to one that is gone.
    PaintContextBind(dc_, 0);
    DeleteDC(dc);
    // With -layout the text keeps its arrangement on the page, so a row of cells comes out as one
    // line, from left to right.
    std::string text = Shell("pdftotext -layout '" + out + "' -");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Blank lines and the form feed at the end of a page are dropped, so the indexes below
        // count printed rows.
        if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 6u) << text;
    auto words = [](const std::string& line) {
        std::istringstream w(line);
        std::vector<std::string> out;
        for (std::string s; w >> s;) out.push_back(s);
        return out;
    };
    // The first line is the frame's letters, and in the rows after it the first word is the
    // frame's row number. So lines[4] is row 4 of the sheet, with 3250 * 0.4 = 1300 in C.
    EXPECT_EQ(words(lines[0]), (std::vector<std::string>{"A", "B", "C"})) << text;
    EXPECT_EQ(words(lines[1]), (std::vector<std::string>{"1", "Region", "Salg", "Kostnad"})) << text;
    EXPECT_EQ(words(lines[2]), (std::vector<std::string>{"2", "Nord", "1250", "500"})) << text;
    EXPECT_EQ(words(lines[4]), (std::vector<std::string>{"4", "Midt", "3250", "1300"})) << text;
    EXPECT_NE(text.find("Denne merknaden er lengre enn cellen"), std::string::npos) << text;
    std::string png = (root / "render").string();
    // With -singlefile no page number is added to the name, so the picture is exactly render.png.
    Shell("pdftoppm -png -r 100 -singlefile '" + out + "' '" + png + "'");
    EXPECT_TRUE(std::filesystem::exists(png + ".png"));
    // When this variable names a directory, the results are copied there to be looked at. Errors
    // go into `ec` and are not checked, so a failed copy does not fail the test.
    if (const char* shots = std::getenv("CALCORA_SHOTS")) {
        std::error_code ec;
        std::filesystem::create_directories(shots, ec);
        std::filesystem::copy_file(png + ".png", std::filesystem::path(shots) / "render_pdf.png",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::copy_file(out, std::filesystem::path(shots) / "render.pdf",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// ---- colours ----

TEST(PrintColours, TheTablesHoldThePrinterTintsAndTheirGreys) {
    // Both tables have 256 entries of four bytes: red, green, blue and a fourth byte that is 2
    // throughout.
    const uint8_t* c = PrintColourTable();
    const uint8_t* g = PrintGreyTable();
    struct Case {
        int index, r, g, b;
    } cases[] = {
        {0, 255, 255, 255}, {15, 255, 255, 255}, {1, 255, 240, 240}, {2, 255, 255, 200}, {18, 255, 255, 140},
        {31, 242, 242, 242}, {248, 65, 150, 225}, {254, 125, 50, 150}, {255, 0, 0, 0}, {68, 126, 255, 0},
    };
    for (const Case& k : cases) {
        const uint8_t* e = c + k.index * 4;
        EXPECT_EQ(e[0], k.r) << k.index;
        EXPECT_EQ(e[1], k.g) << k.index;
        EXPECT_EQ(e[2], k.b) << k.index;
    }
    EXPECT_EQ(g[68 * 4], 190);   // (3 x 126 + 6 x 255 + 0) / 10, truncated
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = c + i * 4;
        const uint8_t* q = g + i * 4;
        EXPECT_EQ(e[3], 2);
        EXPECT_EQ(q[3], 2);
        // The grey is worked out in whole numbers and cut, not rounded: entry 1, with 255, 240 and
        // 240, gives (765 + 1440 + 240) / 10 = 244.
        EXPECT_EQ(q[0], (3 * e[0] + 6 * e[1] + e[2]) / 10) << i;
        EXPECT_EQ(q[1], q[0]);
        EXPECT_EQ(q[2], q[0]);
        // The lists of colour references must match the byte tables entry by entry, because they
        // hold the same colours in the form that GDI calls take.
        EXPECT_EQ(PrintColourRefs()[i], PALETTERGB(e[0], e[1], e[2])) << i;
        EXPECT_EQ(PrintGreyRefs()[i], PALETTERGB(q[0], q[0], q[0])) << i;
    }
}

}  // namespace
