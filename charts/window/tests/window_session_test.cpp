// A user types a small table, makes a chart of it from the Tools menu and
// looks at it in the chart window: the window takes the sheets' place
// with the chart in it, follows the data, and any key gives the sheet
// back as it was.
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwin.h"
#include "app/tests/session_steps.h"
#include "charts/builder/elements.h"
#include "charts/builder/view.h"
#include "charts/render/dlist.h"
#include "charts/render/dlshapes.h"
#include "app/glue.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "charts/window/menusvc.h"
#include "charts/window/picture.h"
#include "charts/window/window.h"
#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/paint/paintctx.h"
#include "frame/keys/keycodes.h"
#include "frame/keys/translate.h"

namespace {

// The rows the title's ink spans: the first run of rows from the top
// with ink that is not part of a straight line of 20 pixels or more
// (frames, axes, ticks and grids). First row and count.
struct InkRows {
    int first = -1, count = 0;
};
InkRows TitleInk(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ink[y * width + x] = (pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    std::vector<uint8_t> line(ink.size());
    constexpr int kLine = 20;
    for (int y = 0; y < height; ++y)
        for (int x = 0, run = 0; x <= width; ++x) {
            if (x < width && ink[y * width + x]) { ++run; continue; }
            if (run >= kLine)
                for (int i = x - run; i < x; ++i) line[y * width + i] = 1;
            run = 0;
        }
    for (int x = 0; x < width; ++x)
        for (int y = 0, run = 0; y <= height; ++y) {
            if (y < height && ink[y * width + x]) { ++run; continue; }
            if (run >= kLine)
                for (int i = y - run; i < y; ++i) line[i * width + x] = 1;
            run = 0;
        }
    InkRows rows;
    for (int y = 0; y < height; ++y) {
        bool inked = false;
        for (int x = 0; x < width && !inked; ++x) inked = ink[y * width + x] && !line[y * width + x];
        if (inked && rows.first < 0) rows.first = y;
        if (inked) ++rows.count;
        else if (rows.first >= 0) break;
    }
    return rows;
}

// The pixels of a 10-point text's height at the screen's resolution.
int TenPointRows() {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    int dpi = ic != 0 ? GetDeviceCaps(ic, LOGPIXELSY) : 0;
    if (ic != 0) DeleteDC(ic);
    if (dpi <= 0) dpi = 96;
    return 10 * dpi / 72;
}

struct ChartWindowSession : SessionSteps {
    // Three regions by three months.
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
    // Verktøy > Diagram with the pointer in the table.
    void MakeChart() {
        GoTo("B3");
        Pick('E', 'D');
        ASSERT_EQ(TakeError(), "");
        ASSERT_NE(ChartWorkingOf(FileCurrent()), nullptr);
    }
    static FrameState& Fs() { return *FrameStateGet(); }
    // The view key: the keyboard has no key of its own for it on this
    // desktop (F10 is the menu bar's), so it comes as the key code the
    // macro key name gives.
    void ViewKey() {
        KeyQueuePut(kKeyGraph, 1, 1);
        main.RunUntilIdle();
    }
    std::string FrameTitle() const {
        char text[160] = {};
        GetWindowText(frame, text, sizeof text);
        return text;
    }
    // The view's client area on the desktop.
    static RECT ViewArea() {
        RECT r{};
        GetClientRect(Fs().client, &r);
        POINT origin{0, 0};
        ClientToScreen(Fs().client, &origin);
        OffsetRect(&r, origin.x, origin.y);
        return r;
    }
    // Desktop pixels of the view's window that are not white (every other
    // one each way).
    int InkInView() const {
        const RECT r = ViewArea();
        int n = 0;
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2) n += main.Pixel(x, y) != 0xFFFFFF ? 1 : 0;
        return n;
    }
    // Pixels of a colour in the view, in its upper part (above the given
    // share of its height) or all of it.
    int ColourInView(uint32_t rgb, double upperShare = 1.0) const {
        const RECT r = ViewArea();
        const int bottom = r.top + static_cast<int>((r.bottom - r.top) * upperShare);
        int n = 0;
        for (int y = r.top; y < bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += main.Pixel(x, y) == rgb ? 1 : 0;
        return n;
    }
    std::vector<uint32_t> ViewPixels() const {
        const RECT r = ViewArea();
        std::vector<uint32_t> p;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) p.push_back(main.Pixel(x, y));
        return p;
    }
};

TEST_F(ChartWindowSession, TheWindowShowsTheChartInsteadOfTheSheetUntilTheNextKey) {
    TypeTable();
    MakeChart();
    const std::string sheetTitle = FrameTitle();

    // The window opens from the chart menu's service and stays until
    // closed.
    ASSERT_EQ(HostDispatch(319, 0, nullptr), kErrOk);
    main.RunUntilIdle();
    EXPECT_TRUE(ChartWindowIsOpen());
    EXPECT_TRUE(IsWindowVisible(Fs().client));
    EXPECT_FALSE(IsWindowVisible(Fs().mdiClient));
    EXPECT_EQ(FrameTitle(), sheetTitle + " - Diagram");
    ASSERT_NE(ChartWindowRequest(), nullptr);
    EXPECT_EQ(ChartWindowRequest()->chart, ChartWorkingOf(FileCurrent()));
    EXPECT_TRUE(ChartWindowRequest()->flags & kRequestWindow);
    RECT client{};
    GetClientRect(Fs().client, &client);
    EXPECT_EQ(ChartWindowRequest()->target->ext1High, client.right - 1);
    EXPECT_EQ(ChartWindowRequest()->target->ext2High, client.bottom - 1);

    ASSERT_EQ(HostDispatch(321, 0, nullptr), kErrOk);
    main.RunUntilIdle();
    EXPECT_FALSE(ChartWindowIsOpen());
    EXPECT_EQ(ChartWindowRequest(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Fs().mdiClient));
    EXPECT_FALSE(IsWindowVisible(Fs().client));
    EXPECT_EQ(FrameTitle(), sheetTitle);
    GoTo("D5");
    Entry("7");
    EXPECT_EQ(At("D5"), "N7") << "the sheet takes entries again";
}

TEST_F(ChartWindowSession, TheViewKeyShowsTheChartUntilAnyKey) {
    TypeTable();
    MakeChart();
    const std::string sheetTitle = FrameTitle();
    // A bar chart: its three series' bars in their colours.
    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffType, kChartBar), kErrOk);
    for (uint16_t key : {VK_ESCAPE, VK_SPACE}) {
        ViewKey();
        ASSERT_TRUE(ChartWindowIsOpen()) << key;
        EXPECT_TRUE(IsWindowVisible(Fs().client));
        EXPECT_FALSE(IsWindowVisible(Fs().mdiClient));
        for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
            EXPECT_GT(ColourInView(rgb), 1000) << std::hex << rgb << " bars";
        }
        main.WritePng(::testing::TempDir() + "chart_window_bars.png");
        main.PressKey(key, key == VK_SPACE ? ' ' : 0);
        EXPECT_FALSE(ChartWindowIsOpen()) << key;
        EXPECT_TRUE(IsWindowVisible(Fs().mdiClient));
        EXPECT_EQ(FrameTitle(), sheetTitle);
    }
    EXPECT_EQ(At("B3"), "N15") << "the closing key typed nothing into the sheet";
    GoTo("D5");
    Entry("7");
    EXPECT_EQ(At("D5"), "N7");
}

// The save prompt checks the name first: a new name leaves nothing on
// disk, a file already there is reported so the user can be asked.
TEST_F(ChartWindowSession, CheckingAPictureNameLeavesNothingOnDisk) {
    TypeTable();
    MakeChart();
    ChartOutputType() = 1;
    EXPECT_EQ(ChartExportTargetCheck("D:\\BILDE", ChartPictureExtension(1)), kErrOk);
    EXPECT_EQ(ChartExportTargetCheckTyped("D:\\BILDE"), kErrOk);
    EXPECT_EQ(Listing(), "") << "a checked name is no file yet";
    EXPECT_EQ(ChartOutputType(), 1);

    std::ofstream(root / "FINS.PIC") << "x";
    EXPECT_EQ(ChartExportTargetCheck("D:\\FINS", ChartPictureExtension(1)), 9419);
    EXPECT_EQ(ChartExportTargetCheckTyped("D:\\FINS"), 9419);
    EXPECT_EQ(ChartOutputType(), 0) << "a name in use resets the output type";

    // The file appears when the window's picture is written; each kind
    // opens in a reader of its own.
    ASSERT_EQ(ChartWindowOpen(), kErrOk);
    main.RunUntilIdle();
    ASSERT_NE(ChartWindowRequest()->list, 0u);
    const bool python = std::system("python3 -c 0 >/dev/null 2>&1") == 0;
    for (const char* name : {"BILDE.PNG", "BILDE.SVG", "BILDE.PIC"}) {
        EXPECT_EQ(ChartPictureSave((std::string("D:\\") + name).c_str()), kErrOk) << name;
        ASSERT_TRUE(std::filesystem::exists(root / name)) << name << ": " << Listing();
        if (!python) continue;
        const std::string command =
            "python3 " CHART_WINDOW_TESTS_DIR "/picture_reader.py " + (root / name).string() + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
    }
    ChartWindowClose();
    EXPECT_EQ(ChartPictureSave("D:\\OGSA.PNG"), 9334) << "no window, no picture";
    EXPECT_FALSE(std::filesystem::exists(root / "OGSA.PNG"));
}

// The chart's texts come out at the size the layout measured them in: a
// title in its font is as tall as a text of its points on this screen,
// in the window and in the picture saved from it.
TEST_F(ChartWindowSession, TextsAreDrawnAtTheSizeTheyWereMeasured) {
    TypeTable();
    MakeChart();
    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffType, kChartBar), kErrOk);
    ASSERT_EQ(ChartTextSet(12, "Salg 2026"), kErrOk);
    ASSERT_EQ(ChartTextSet(9, "Periode"), kErrOk);
    ASSERT_EQ(ChartTextSet(10, "Kroner"), kErrOk);
    for (int s = 0; s < 3; ++s) ASSERT_EQ(ChartTextSet(s, (std::string("Region ") + char('A' + s)).c_str()), kErrOk);
    ViewKey();
    ASSERT_TRUE(ChartWindowIsOpen());
    main.WritePng(::testing::TempDir() + "chart_window_texts.png");
    const int least = TenPointRows();

    const RECT r = ViewArea();
    const int w = r.right - r.left, h = r.bottom - r.top;
    InkRows window = TitleInk(w, h, [&](int x, int y) { return main.Pixel(r.left + x, r.top + y); });
    EXPECT_GE(window.count, least) << "the title is readable in the window";
    EXPECT_GE(window.first, 0);
    EXPECT_LT(window.first, h / 5) << "and stands at the top";

    ASSERT_EQ(ChartPictureSave("D:\\SALG.PNG"), kErrOk);
    std::filesystem::copy_file(root / "SALG.PNG", ::testing::TempDir() + "chart_window_texts_saved.png",
                               std::filesystem::copy_options::overwrite_existing);
    cairo_surface_t* png = cairo_image_surface_create_from_png((root / "SALG.PNG").string().c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int pw = cairo_image_surface_get_width(png), ph = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    InkRows saved = TitleInk(pw, ph, [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, data + static_cast<size_t>(y) * stride + 4 * x, 4);
        return v;
    });
    cairo_surface_destroy(png);
    EXPECT_GE(saved.count, least) << "the title is readable in the saved picture";
    EXPECT_GE(saved.first, 0);
    EXPECT_LT(saved.first, ph / 5);
    ChartWindowClose();
}

// The builder measures texts in the fonts the window draws them in.
TEST_F(ChartWindowSession, TextsAreMeasuredInTheScreensFonts) {
    TypeTable();
    ChartViewAreaSetSize(600, 400);
    ChartViewFontSet(0, false);
    const int32_t wide = ChartTextWidth(6, "MMMMMM");
    const int32_t narrow = ChartTextWidth(6, "iiiiii");
    EXPECT_GT(narrow, 1);
    EXPECT_GT(wide, 2 * narrow) << "a proportional face";
    uint32_t w = 0, h = 0;
    ASSERT_EQ(ChartTextCellSize(0, &w, &h), 0);
    EXPECT_GT(w, 65536u / 200);   // a digit is some pixels of 600
    EXPECT_LT(w, 65536u / 20);
    EXPECT_GT(h, w * 400 / 600) << "a digit is taller than wide";
    int count = 0;
    const int32_t fit = ChartTextFit(6, "MMMMMM", static_cast<uint32_t>(wide / 2), &count);
    EXPECT_EQ(count, 2);
    EXPECT_LT(fit, wide / 2);
}

// Task 7 plays the window's list over the whole window: a list of one red
// box over the lower left quarter of the chart space, put in place of a
// build's.
TEST_F(ChartWindowSession, TheWindowPlaysItsListStretchedOverTheWindow) {
    TypeTable();
    MakeChart();
    ASSERT_EQ(ChartWindowOpen(), kErrOk);
    main.RunUntilIdle();
    ChartBuildRequest* r = ChartWindowRequest();
    ASSERT_NE(r, nullptr);
    if (r->list != 0) ChartDlFreeAll(ChartDlNearOf(r->list));
    ChartElementsReset();
    uint8_t* head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
    ASSERT_NE(head, nullptr);
    ChartElements().head = head;
    ASSERT_NE(ChartElementBegin(2, 6, ChartEstimateInput{}), nullptr);
    ChartDlStyle box;
    box.fillBack = box.fillFore = kPaletteRed;
    box.fillPattern = kPatternSolid;
    ChartDlPutStyle(kDlFlagsVisible, box);
    ChartDlPutBox(kDlRect5, 0, 0, 32767, 32767, kDlFlagsVisible);
    r->list = ChartDlFarOf(head);
    r->flags &= static_cast<uint8_t>(~kRequestPending);
    ChartWindowRepaint();
    main.RunUntilIdle();

    RECT w{};
    GetClientRect(Fs().client, &w);
    POINT origin{0, 0};
    ClientToScreen(Fs().client, &origin);
    OffsetRect(&w, origin.x, origin.y);
    const int cx = (w.left + w.right) / 2, cy = (w.top + w.bottom) / 2;
    EXPECT_EQ(main.Pixel(w.left + 2, w.bottom - 3), 0xFF0000u) << "the lower left corner";
    EXPECT_EQ(main.Pixel(cx - 3, cy + 3), 0xFF0000u) << "just left of and below the middle";
    EXPECT_EQ(main.Pixel(cx + 3, cy - 3), 0xFFFFFFu) << "the upper right is the window's white";
    EXPECT_EQ(main.Pixel(w.right - 3, w.top + 2), 0xFFFFFFu);
    main.WritePng(::testing::TempDir() + "chart_window_box.png");

    ChartWindowClose();
    main.RunUntilIdle();
    EXPECT_NE(main.Pixel(w.left + 2, w.bottom - 3), 0xFF0000u) << "the sheet is back";
}

// A chart with no data is shown with the data around the cell pointer; a
// chart with data keeps its ranges.
TEST_F(ChartWindowSession, AChartWithoutDataIsShownWithTheDataAroundThePointer) {
    TypeTable();
    GoTo("C3");
    ASSERT_EQ(ChartRecordNew(FileCurrent()), kErrOk);
    uint8_t* chart = ChartWorkingOf(FileCurrent());
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(ChartRangeNode(ChartSlotOf(0, 0), FileCurrent(), chart), 0u);
    ASSERT_EQ(ChartWindowOpen(), kErrOk);
    main.RunUntilIdle();
    EXPECT_TRUE(ChartWindowIsOpen());
    const uint32_t first = ChartRangeNode(ChartSlotOf(0, 0), FileCurrent(), chart);
    EXPECT_NE(first, 0u) << "the first series takes a range of the table";
    ChartWindowClose();

    // Opened again elsewhere: the ranges stay as they are.
    GoTo("H20");
    ASSERT_EQ(ChartWindowOpen(), kErrOk);
    main.RunUntilIdle();
    EXPECT_EQ(ChartRangeNode(ChartSlotOf(0, 0), FileCurrent(), chart), first);
    ChartWindowClose();
}

// A listener of event 48 may keep the window shut: its 1 is the command
// done, anything else its error.
TEST_F(ChartWindowSession, AListenerMayRefuseTheWindow) {
    TypeTable();
    MakeChart();
    static uint16_t answer = 0;
    EventHookProc before = EventHookSet([](EventHookCall* call) -> uint16_t {
        return call->record->event == 48 && call->record->phase == 0 ? answer : 0;
    });
    EventBitsOn(48, kEventBitBefore);
    for (uint16_t a : {uint16_t{1}, uint16_t{9305}}) {
        answer = a;
        EXPECT_EQ(ChartWindowOpen(), a == 1 ? kErrOk : a) << a;
        EXPECT_FALSE(ChartWindowIsOpen()) << a;
        EXPECT_EQ(ChartWindowRequest(), nullptr);
    }
    answer = 0;
    EXPECT_EQ(ChartWindowOpen(), kErrOk);
    EXPECT_TRUE(ChartWindowIsOpen());
    ChartWindowClose();
    EventBitsOff(48, kEventBitBefore);
    EventHookSet(before);
}

// A window of another size needs a new picture: its build is asked for
// with the new size.
TEST_F(ChartWindowSession, ANewWindowSizeAsksForABuildOfThatSize) {
    TypeTable();
    MakeChart();
    ASSERT_EQ(ChartWindowOpen(), kErrOk);
    main.RunUntilIdle();
    ChartBuildRequest* r = ChartWindowRequest();
    ASSERT_NE(r, nullptr);
    const uint16_t wide = r->target->ext1High;
    r->flags &= static_cast<uint8_t>(~kRequestPending);
    RECT f{};
    GetWindowRect(frame, &f);
    MoveWindow(frame, f.left, f.top, (f.right - f.left) - 100, f.bottom - f.top, TRUE);
    main.RunUntilIdle();
    RECT c{};
    GetClientRect(Fs().client, &c);
    EXPECT_EQ(r->target->ext1High, c.right - 1);
    EXPECT_LT(r->target->ext1High, wide);
    EXPECT_TRUE((r->flags & kRequestPending) != 0 || r->list != 0) << "a build was asked for";
    ChartWindowClose();
}

// A number typed into a series while the window is up shows in it after
// one build of the chart.
TEST_F(ChartWindowSession, ANewValueInASeriesShowsAfterOneBuild) {
    TypeTable();
    MakeChart();
    static int builds = 0;
    builds = 0;
    EventHookProc before = EventHookSet([](EventHookCall* call) -> uint16_t {
        if (call->record->event == 520 && call->record->phase == 1) ++builds;
        return 0;
    });
    EventBitsOn(520, kEventBitAfter);
    ASSERT_EQ(ChartWindowOpen(), kErrOk);
    main.RunUntilIdle();
    ASSERT_NE(ChartWindowRequest(), nullptr);
    ASSERT_NE(ChartWindowRequest()->list, 0u) << "the chart was built";
    EXPECT_EQ(builds, 1);
    EXPECT_GT(InkInView(), 100) << "the window shows the chart";
    // Three lines in the series colours; none reaches the top quarter.
    for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) EXPECT_GT(ColourInView(rgb), 100) << std::hex << rgb;
    EXPECT_EQ(ColourInView(0x00FF00u, 0.25), 0);

    // The second series' February (25, where the table's largest is 40)
    // becomes 95: its line climbs to the top of the new scale.
    builds = 0;
    GoTo("C3");
    Entry("95");
    main.RunUntilIdle();
    EXPECT_TRUE(ChartWindowIsOpen());
    EXPECT_EQ(builds, 1) << "one build for the one change";
    EXPECT_GT(ColourInView(0x00FF00u, 0.25), 10) << "the new value shows";
    EXPECT_EQ(ColourInView(0xFF0000u, 0.25), 0);
    main.WritePng(::testing::TempDir() + "chart_window_new_value.png");
    ChartWindowClose();
    EventBitsOff(520, kEventBitAfter);
    EventHookSet(before);
}

}  // namespace
