// A user makes a chart of a small table and drags a frame for it on the
// sheet: the frame shows the chart through the chart builder and its
// display list, follows the table's data, and, opened for editing in
// place, lets its elements be picked, moved and recorded as macro lines.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/elements.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "charts/drawlayer/chart/place.h"
#include "charts/model/names.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "commands/macro/recorder.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/device/device.h"
#include "display/objects/objects.h"
#include "display/paint/paintctx.h"
#include "model/attrs/fonttable.h"
#include "print/graphics.h"

namespace {

// The drag the next placing will report, as an extent from the press point. Negative values mean a
// drag to the left or upwards.
RECT16 g_drag{};
int TrackTo(int pressX, int pressY, RECT16* out) {
    *out = RECT16{static_cast<int16_t>(pressX), static_cast<int16_t>(pressY),
                  static_cast<int16_t>(pressX + g_drag.right), static_cast<int16_t>(pressY + g_drag.bottom)};
    return 11;
}

// Runs chart frames in a whole program session, with TrackTo standing in for the mouse. Tests call
// TypeTable, then MakeBarChart, then Place, since the chart is made from the table's cells and the
// frame shows the file's current chart.
struct ChartFrameSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        ChartFrameTrackSet(TrackTo);
    }
    void TearDown() override {
        // Removing the hook keeps later tests from dragging through TrackTo. The two resets come
        // before the session ends, while the memory behind the fields still exists.
        ChartFrameTrackSet(nullptr);
        ChartObjectFieldsReset();
        GraphicFieldsReset();
        SessionSteps::TearDown();
        // What the program drew while it ended lay in its memory, now gone.
        ChartObjectFieldsForget();
        GraphicFieldsForget();
    }
    // Headings go in B1:D1 and months in A2:A4. The values are 10, 20, 30 for Jan, and each later
    // month adds 5, so Mar has 20, 30, 40.
    void TypeTable() {
        GoTo("B1");
        for (const char* h : {"Nord", "Syd", "Vest"}) Entry(h, VK_RIGHT);
        const char* months[] = {"Jan", "Feb", "Mar"};
        for (int r = 0; r < 3; ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry(months[r], VK_RIGHT);
            for (int c = 0; c < 3; ++c) Entry(std::to_string(10 * (c + 1) + 5 * r), VK_RIGHT);
        }
    }
    // The cursor must stand inside the table when the menu command makes the chart. A failed
    // ASSERT here returns from this helper alone, so the calling test still goes on to its own
    // checks.
    void MakeBarChart() {
        GoTo("B3");
        Pick('E', 'D');
        ASSERT_EQ(TakeError(), "");
        ASSERT_NE(ChartWorkingOf(FileCurrent()), nullptr);
        UndoBeginCommand();
        ASSERT_EQ(ChartPropSetTo(kChartOffType, kChartBar), kErrOk);
        ASSERT_EQ(ChartTextSet(12, "Salg"), kErrOk);
        const char* legends[] = {"Nord", "Syd", "Vest"};
        for (int s = 0; s < 3; ++s) ASSERT_EQ(ChartTextSet(s, legends[s]), kErrOk);
        GoTo("A1");
    }
    // A graphic of the file's current chart, its frame dragged from the
    // layer point (x, y) by (dx, dy).
    DrawObject* Place(int x, int y, int dx, int dy) {
        // ASSERT macros cannot be used in a function that returns a value, so a failure is
        // recorded by EXPECT and handed back as null, which the callers check.
        const int sheet = FmtCurrentSheet();
        FmtSheetSelect(sheet);
        FmtGraphic* g = GraphicNamedUnique("DIAGRAM", kGraphicCurrentChart, false, false);
        EXPECT_NE(g, nullptr);
        if (g == nullptr) return nullptr;
        g->kind = kGraphicCurrentChart;
        // The extent has to be set before DrawChartPlace, because TrackTo reads it while the frame
        // is being placed.
        g_drag = RECT16{0, 0, static_cast<int16_t>(dx), static_cast<int16_t>(dy)};
        EXPECT_EQ(DrawChartPlace(g, x, y), 0);
        return g->object;
    }
    // The frame's place on the desktop: layer pixels count from the pane's
    // first visible cell.
    RECT FrameOnScreen(DrawObject* o) {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        // A cell area starting at (30, 20) in a window whose client area lies at (100, 200) gives
        // the origin (130, 220); the frame's layer box is then added to that.
        POINT origin{l.cells.left, l.cells.top};
        ClientToScreen(WindowCurrent()->children->area, &origin);
        return RECT{origin.x + o->layerBox[0], origin.y + o->layerBox[1], origin.x + o->layerBox[2],
                    origin.y + o->layerBox[3]};
    }
    // The sheet's window paints its drawn objects, the frame among them.
    void PaintFrame(DrawObject*) { main.RunUntilIdle(); }
    // Counts pixels of one colour, or those that are not white when no colour is given. The
    // default 0xFFFFFFFF can serve as that marker because a pixel masked to 24 bits never equals
    // it. The right and bottom edges are left out.
    int Ink(const RECT& r, uint32_t rgb = 0xFFFFFFFF) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t p = main.Pixel(x, y) & 0xFFFFFF;
                n += rgb == 0xFFFFFFFF ? (p != 0xFFFFFF) : (p == rgb);
            }
        return n;
    }
    // Returns a reference into the live picture, so shapes found through it show later moves. The
    // object must already have a graphic.
    static ChartPicture& Picture(DrawObject* o) { return ChartLayerObjectsOf(ChartObjectFieldsOf(o)->graphic)->picture; }
    // Finds the first shape of a part, or null; a negative index accepts any. The parts used in
    // these tests are 0 for bars, 6 for pie slices, 23 and 24 for the title's frame and text, 27
    // for the legend frame and 28 for its samples.
    static uint8_t* FindShape(DrawObject* o, int kind, int index) {
        for (uint8_t* s = Picture(o).shapes; s != nullptr; s = ChartShapeNext(s))
            if (MemRd16(s + kShapeOffPart) == kind && (index < 0 || MemRd16(s + kShapeOffIndex) == index)) return s;
        return nullptr;
    }
    // Bounds are four 16-bit words in the order left, top, right, bottom, read as signed so that
    // negative positions survive. Bounds of 100, 40, 180, 60 give the centre (140, 50).
    static POINT Centre(const uint8_t* s) {
        auto b = [&](int i) { return static_cast<int16_t>(MemRd16(s + kShapeOffBounds + 2 * i)); };
        return POINT{(b(0) + b(2)) / 2, (b(1) + b(3)) / 2};
    }
    static int16_t Bound(const uint8_t* s, int i) { return static_cast<int16_t>(MemRd16(s + kShapeOffBounds + 2 * i)); }
};

TEST_F(ChartFrameSession, AFrameDraggedFortyPixelsOrLessBecomesThreeHundredByTwoHundred) {
    TypeTable();
    MakeBarChart();
    // The cases lie on both sides of the limit: 20 + 20 = 40 still gets the standard size, while
    // 25 by 20 is kept although each side is under 40. The negative drag checks that the size
    // comes out positive.
    struct Case {
        int dx, dy, width, height;
    } cases[] = {
        {0, 0, 300, 200}, {20, 20, 300, 200}, {25, 20, 25, 20}, {160, 90, 160, 90}, {-120, -70, 120, 70},
    };
    int x = 20;
    for (const Case& c : cases) {
        DrawObject* o = Place(x, 60, c.dx, c.dy);
        ASSERT_NE(o, nullptr);
        const ChartObjectFields* f = ChartObjectFieldsOf(o);
        EXPECT_EQ(f->width, c.width) << c.dx << "," << c.dy;
        EXPECT_EQ(f->height, c.height) << c.dx << "," << c.dy;
        EXPECT_EQ(o->kind, kDrawKindChart);
        EXPECT_EQ(o->subtype, kChartObjectSubtype);
        EXPECT_EQ(o->state & 1, 1) << "a dragged chart frame is selected";
        x += 10;
    }
    // Each took a name of its own.
    EXPECT_NE(FmtGraphicAt(FileCurrent(), 1), nullptr);
    // The first graphic keeps the bare name, and suffixes start at 1.
    EXPECT_STREQ(FmtGraphicAt(FileCurrent(), 0)->name, "DIAGRAM");
    EXPECT_STREQ(FmtGraphicAt(FileCurrent(), 1)->name, "DIAGRAM.1");
    EXPECT_STREQ(FmtGraphicAt(FileCurrent(), 2)->name, "DIAGRAM.2");
}

TEST_F(ChartFrameSession, TheFrameShowsItsChartAndFollowsTheTablesData) {
    TypeTable();
    MakeBarChart();
    DrawObject* o = Place(40, 100, 0, 0);
    ASSERT_NE(o, nullptr);
    PaintFrame(o);
    const RECT r = FrameOnScreen(o);
    main.WritePng(::testing::TempDir() + "chart_frame.png");
    // The list is built by painting, so this holds only after PaintFrame has let the window draw.
    EXPECT_NE(ChartObjectFieldsOf(o)->list, 0u) << "the frame's chart was built into its own list";
    for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) EXPECT_GT(Ink(r, rgb), 100) << std::hex << rgb << " bars";
    // The upper half of the frame, where a grown bar shows.
    const RECT upper{r.left, r.top, r.right, (r.top + r.bottom) / 2};
    // Counted before the data changes, as the base for the comparison at the end.
    const int redBefore = Ink(upper, 0xFF0000);

    // The first series' March value grows fivefold: its bars take more of
    // the frame once the sheet is shown again.
    GoTo("B4");
    // B4 holds 10 + 5 * 2 = 20 from TypeTable, so the new value is 7.5 times the old one.
    Entry("150");
    GoTo("A1");
    main.RunUntilIdle();
    main.WritePng(::testing::TempDir() + "chart_frame_changed.png");
    EXPECT_NE(ChartObjectFieldsOf(o)->list, 0u);
    EXPECT_GT(Ink(upper, 0xFF0000), redBefore + 100);
}

TEST_F(ChartFrameSession, InPlaceTheLegendSampleHighlightsItsSeriesAndTheTitleMovesWithItsFrame) {
    TypeTable();
    MakeBarChart();
    DrawObject* o = Place(40, 100, 0, 0);
    ASSERT_NE(o, nullptr);
    PaintFrame(o);
    ASSERT_NE(Picture(o).shapes, nullptr) << "the picture's shapes are captured for editing";
    // Mode 1 opens the frame for editing in place, and mode 2 at the end of the test closes it
    // again.
    ChartObjectActivate(o, 1);
    EXPECT_TRUE(ChartObjectEditing());
    // The click points below are taken from the shapes' own bounds, so the test works in chart
    // space from here on.
    ChartSpaceEnter(o, 2, 0);

    // A click on the second series' legend sample.
    uint8_t* sample = FindShape(o, 28, 1);
    ASSERT_NE(sample, nullptr);
    ChartLayerObject* found = nullptr;
    ASSERT_EQ(ChartObjSelectAt(Centre(sample), 0, &found), 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, kChartObjPicture);
    int bars1 = 0, bars0 = 0;
    for (uint8_t* s = Picture(o).shapes; s != nullptr; s = ChartShapeNext(s)) {
        // Only bars whose highlight bit is set are counted. Those of series 1 go to bars1 and
        // those of any other series to bars0; three months give three bars to a series.
        if (MemRd16(s + kShapeOffPart) != 0 || (s[kShapeOffState] & 1) == 0) continue;
        (MemRd16(s + kShapeOffIndex) == 1 ? bars1 : bars0)++;
    }
    EXPECT_EQ(bars1, 3) << "the series' three bars highlight with its sample";
    EXPECT_EQ(bars0, 0);

    // The title text moves its frame with it and the chart keeps the place.
    uint8_t* title = FindShape(o, 24, 0);
    ASSERT_NE(title, nullptr);
    // The highlighted series must be dropped first, so that the title alone is moved below.
    ChartElemDeselectAll();
    ChartElemSelectAt(Centre(title), 0, nullptr);
    ASSERT_EQ(ChartElemSel().shape, title);
    // The text and its frame are separate shapes; the selection holds the text as shape and the
    // frame as partner.
    uint8_t* frame = ChartElemSel().partner;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(MemRd16(frame + kShapeOffPart), 23);
    // The positions are copied now because the move changes these same shapes in place.
    const int16_t left = Bound(frame, 0), top = Bound(frame, 1), textLeft = Bound(title, 0);
    UndoBeginCommand();
    ChartElemsApply(0, 100, 200, nullptr);
    EXPECT_EQ(Bound(frame, 0), left + 100);
    EXPECT_EQ(Bound(frame, 1), top + 200);
    EXPECT_EQ(Bound(title, 0), textLeft + 100);
    uint8_t params[8];
    EXPECT_EQ(ChartPlacementGet(0, params) & 0x30, 0x10) << "the titles are placed by hand";
    // The stored position is 16 times the frame's: a left edge of 50 moved by 100 is kept as 2400.
    // The cast lets a negative position compare equal to the unsigned word.
    EXPECT_EQ(MemRd16(params), static_cast<uint16_t>(16 * (left + 100)));
    // The title carries a font for the format commands; a series' bars
    // none.
    uint16_t font = 0;
    EXPECT_EQ(ChartElemPropertyGet(400, 0, &font, nullptr), 1);
    ChartElemDeselectAll();
    ChartElemSelect(FindShape(o, 0, 0), 2);
    const uint8_t mask[49] = {}, value[49] = {};
    // For the bar, Set answers 1 and Get answers 0, both meaning that there is no font to work on.
    EXPECT_EQ(ChartElemPropertySet(400, mask, value), 1) << "bars take no font";
    EXPECT_EQ(ChartElemPropertyGet(400, 0, &font, nullptr), 0);
    ChartObjectActivate(o, 2);
    EXPECT_FALSE(ChartObjectEditing());
}

TEST_F(ChartFrameSession, APieSliceDraggedInwardsKeepsAnExplosionOfZeroOrMore) {
    TypeTable();
    MakeBarChart();
    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffType, kChartPie), kErrOk);
    DrawObject* o = Place(40, 100, 0, 0);
    ASSERT_NE(o, nullptr);
    PaintFrame(o);
    ChartObjectActivate(o, 1);
    ChartSpaceEnter(o, 2, 0);
    uint8_t* slice = FindShape(o, 6, 0);
    ASSERT_NE(slice, nullptr);
    ChartElemPictureSet(&Picture(o));
    ChartElemSelect(slice, 2);
    ASSERT_EQ(ChartElemSel().kind, 6);
    // The slice's angle is stored in tenths of a degree, so 900 becomes half of pi.
    const double a = static_cast<int16_t>(MemRd16(slice + kShapeOffData + 8)) * M_PI / 1800.0;
    // The drags build on each other. The first pulls inwards from no explosion, the second moves
    // the slice out, and the third pulls it back by more than it had gained.
    struct Case {
        double along;
        bool grows;
    } cases[] = {{-400, false}, {250, true}, {-1000, false}};
    // Each distance is split along the slice's own direction. At 90 degrees a drag of 250 becomes
    // (0, -250), straight up on the screen.
    for (const Case& c : cases) {
        UndoBeginCommand();
        // Chart space runs y down; the slice's angle is the chart's, y up.
        ChartElemsApply(0, static_cast<int>(std::lround(c.along * std::cos(a))),
                        static_cast<int>(std::lround(-c.along * std::sin(a))), nullptr);
        // The chart keeps no explosion as its least value, 1.
        const int explosion = ChartKeyedValueGet(0);
        if (c.grows) EXPECT_GT(explosion, 1000) << c.along;
        else EXPECT_LE(explosion, 1) << c.along;
    }
    ChartObjectActivate(o, 2);
}

TEST_F(ChartFrameSession, SelectingAnElementRecordsItsMacroLine) {
    TypeTable();
    MakeBarChart();
    DrawObject* o = Place(40, 100, 0, 0);
    ASSERT_NE(o, nullptr);
    PaintFrame(o);
    ChartElemPictureSet(&Picture(o));
    // The index does not matter for the legend frame, so any is accepted.
    uint8_t* legend = FindShape(o, 27, -1);
    ASSERT_NE(legend, nullptr);
    // An earlier transcript is thrown away, so the text searched below comes from these two
    // selections alone.
    TranscriptDestroy();
    RecorderSwitchOn();
    // The same element is selected in mode 2 and then in mode 3; the checks expect a macro line
    // from the first call and none from the second.
    ChartElemRecordSelection(2, legend, "DIAGRAM");
    ChartElemRecordSelection(3, legend, "DIAGRAM");
    RecorderSwitchOff();
    ASSERT_TRUE(TranscriptExists());
    EXPECT_NE(Transcript().text.find("{VELG \"DIAGRAM\";\"Forklaringsramme\";\"DIAGRAM\"}"), std::string::npos)
        << Transcript().text;
    // The search starts one character past the first VELG, so finding nothing means that there is
    // just one.
    EXPECT_EQ(Transcript().text.find("VELG", Transcript().text.find("VELG") + 1), std::string::npos)
        << "only a selection by the mouse is recorded";
    TranscriptDestroy();
}

}  // namespace

namespace {

TEST_F(ChartFrameSession, AGraphicMadeUnderATakenNameGetsTheFirstFreeSuffix) {
    TypeTable();
    MakeBarChart();
    // Both names are taken by blank graphics, which makes SALG.2 the first free one.
    ASSERT_NE(GraphicNamedUnique("SALG", kGraphicBlank, false, false), nullptr);
    ASSERT_NE(GraphicNamedUnique("SALG.1", kGraphicBlank, false, false), nullptr);
    GraphicCreateBlock block;
    block.type = kGraphicNamedChart;
    std::snprintf(block.text, sizeof block.text, "SALG");
    ASSERT_EQ(DrawGraphicCreate(&block), 0);
    ASSERT_NE(block.made, nullptr);
    FmtGraphic* g = GraphicOfObject(block.made);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "SALG.2");
    // The attempt holds the number used in the suffix, while the path keeps the chart name as it
    // was asked for, without a suffix.
    EXPECT_EQ(GraphicFieldsOf(g)->attempt, 2);
    EXPECT_STREQ(g->path, "SALG");
    // Placed in the visible area, 80 and 40 pixels in from its edges.
    const ChartObjectFields* f = ChartObjectFieldsOf(block.made);
    EXPECT_GE(f->x, 80);
    EXPECT_GE(f->y, 40);
    EXPECT_GT(f->width, kChartFrameSmall);
}

TEST_F(ChartFrameSession, SelectingByNameAChartThatIsOnlyADefinitionPlacesAndSelectsItsFrame) {
    TypeTable();
    MakeBarChart();
    UndoBeginCommand();
    ASSERT_EQ(ChartSaveAs("KVARTAL"), kErrOk);
    SelectByNameBlock block;
    // The lower-case spelling checks that the name is matched without regard to case.
    std::snprintf(block.name, sizeof block.name, "kvartal");
    block.sheet = 0;
    block.flags = 2 | 4;
    block.category = 1;
    ASSERT_EQ(DrawObjSelectByName(&block), 0);
    // The test never calls Place, so a graphic at index 0 can only have come from the selection by
    // name.
    FmtGraphic* g = FmtGraphicAt(FileCurrent(), 0);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->object, nullptr) << "the chart got a frame";
    EXPECT_EQ(g->object->state & 1, 1) << "and the frame is selected";
    EXPECT_NE(ChartOfGraphic(g), nullptr) << "the frame shows the named chart";
    SelectedNameBlock name;
    EXPECT_EQ(DrawSelectedName(&name), 0);
    EXPECT_STRCASEEQ(name.name, "KVARTAL");
    // A name nothing has selects nothing.
    std::snprintf(block.name, sizeof block.name, "INGEN");
    // The result is 0 here as well, so it does not tell whether anything was found; the earlier
    // frame still being selected does.
    EXPECT_EQ(DrawObjSelectByName(&block), 0);
    EXPECT_EQ(g->object->state & 1, 1);
}

}  // namespace
