// A user draws on the sheet and prints: a red rectangle, a blue ellipse, a
// text block and a chart frame over a table, printed to the PDF printer
// and shown in the preview, come out where their cells are on the page; an
// object half outside the print range is cut at the range's edge and one
// wholly outside is not printed. A chart selected alone prints by itself,
// placed by its mode; and the used area a print of the used part covers
// grows to the objects beyond the last cell.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/place.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "core/app/mainloop.h"
#include "core/undo/undo.h"
#include "display/classic/menus.h"
#include "display/objects/objects.h"
#include "display/paint/paintctx.h"
#include "display/services/paneview.h"
#include "model/attrs/layer.h"
#include "platform/screen/testapi.h"
#include "print/breaks.h"
#include "print/graphics.h"
#include "print/journal.h"
#include "print/pictures.h"
#include "print/printjob.h"
#include "print/render.h"
#include "testsupport/png_shot.h"
#include "testsupport/shell_output.h"

// The chart objects' fields (charts/drawlayer/chart/chartobj.h, whose
// display-list names clash with the drawing layer's kinds here).
void ChartObjectFieldsReset();
void ChartObjectFieldsForget();

namespace {

constexpr int kDpi = 60;

// A colour raster read from pdftoppm's PPM output.
struct Raster {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFF;
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
};

bool ReadPpm(const std::string& path, Raster* out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out->w >> out->h >> maxval;
    in.get();
    if (magic != "P6" || out->w <= 0 || out->h <= 0 || maxval != 255) return false;
    out->px.resize(static_cast<size_t>(out->w) * out->h * 3);
    in.read(reinterpret_cast<char*>(out->px.data()), static_cast<std::streamsize>(out->px.size()));
    return static_cast<size_t>(in.gcount()) == out->px.size();
}

// Colours as a person names them on paper or on the screen.
bool Reddish(uint32_t c) { return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90; }
bool Bluish(uint32_t c) { return ((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) > 160; }
bool Greenish(uint32_t c) { return ((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 90; }
bool Inked(uint32_t c) { return (c & 0xFFFFFF) != 0xFFFFFF; }
// The palette colour that prints as the colour named.
int PrintedAs(bool (*named)(uint32_t)) {
    const uint8_t* t = PrintColourTable();
    for (int i = 0; i < 256; ++i) {
        if (named((uint32_t{t[i * 4]} << 16) | (uint32_t{t[i * 4 + 1]} << 8) | t[i * 4 + 2])) return i;
    }
    return kPaletteBlack;
}

// A rectangle of pixels and how many of them a test holds true.
struct Box {
    int left, top, right, bottom;
};
template <typename Fn>
int Count(const Raster& r, const Box& b, Fn fn) {
    int n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) n += fn(r.At(x, y)) ? 1 : 0;
    return n;
}
int Area(const Box& b) { return std::max(0, b.right - b.left) * std::max(0, b.bottom - b.top); }
// The middle of a box, a quarter of it in from each side.
Box Middle(const Box& b) {
    const int dx = (b.right - b.left) / 4, dy = (b.bottom - b.top) / 4;
    return Box{b.left + dx, b.top + dy, b.right - dx, b.bottom - dy};
}

RECT16 g_drag{};
int TrackTo(int pressX, int pressY, RECT16* out) {
    *out = RECT16{static_cast<int16_t>(pressX), static_cast<int16_t>(pressY),
                  static_cast<int16_t>(pressX + g_drag.right), static_cast<int16_t>(pressY + g_drag.bottom)};
    return 11;
}

struct PrintedObjects : SessionSteps {
    std::filesystem::path spool;

    void SetUp() override {
        SessionSteps::SetUp();
        if (HasFatalFailure()) return;
        if (std::system("command -v pdftoppm >/dev/null && command -v pdfinfo >/dev/null") != 0) {
            GTEST_SKIP() << "poppler-utils are not installed";
        }
        ChartFrameTrackSet(TrackTo);
        spool = std::filesystem::path(std::getenv("CALCORA_HOME")) / "SPOOL";
    }
    void TearDown() override {
        ChartFrameTrackSet(nullptr);
        ChartObjectFieldsReset();
        GraphicFieldsReset();
        SessionSteps::TearDown();
        ChartObjectFieldsForget();
        GraphicFieldsForget();
    }

    static RangeRect Cells(int c1, int r1, int c2, int r2) {
        RangeRect r;
        r.startColumn = static_cast<uint8_t>(c1);
        r.startRow = static_cast<uint16_t>(r1);
        r.endColumn = static_cast<uint8_t>(c2);
        r.endRow = static_cast<uint16_t>(r2);
        r.startSheet = r.endSheet = 0;
        return r;
    }
    // An object put on sheet A over the cells, object space 0..100 each way.
    static DrawObject* Over(DrawObject* o, uint8_t subtype, const RangeRect& cells) {
        if (o == nullptr) return nullptr;
        FmtSheetSelect(0);
        DrawObjectLink(o, subtype, 0);
        EXPECT_EQ(DrawObjectInsert(o, 0), kErrOk);
        // Anchored as the sheet window shows the cells.
        PaneGeometry pane;
        const bool own = PaneGeometryFor(WindowCurrent(), 0, &pane);
        if (own) DrawScreenPaneSet(&pane);
        DrawObjAnchorToRange(cells, o, 0);
        if (own) DrawScreenPaneSet(nullptr);
        DrawObjPosition p = DrawObjPositionGet(o);
        if (o->kind == kDrawKindShape) p.width = p.height = 100;
        DrawObjPositionPut(o, p);
        return o;
    }
    static DrawObject* Shape(uint8_t subtype, const RangeRect& cells, int colour) {
        DrawObject* o = Over(DrawShapeCreateBox(subtype, 0, 0, 100, 100), subtype, cells);
        if (o != nullptr) {
            o->fillPattern = kPatternSolid;
            o->fillColour = static_cast<uint8_t>(colour);
        }
        return o;
    }
    static DrawObject* TextBlock(const RangeRect& cells, const char* text) {
        DrawObject* o = Over(DrawObjCreate(kDrawKindTextObject), DrawSubtype::kTextBlock, cells);
        if (o != nullptr) {
            o->fillPattern = 0;
            EXPECT_EQ(DrawObjSetText(o, text), kErrOk);
        }
        return o;
    }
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
    // A bar chart of the table in a frame dragged from the layer point
    // (x, y) by (dx, dy).
    DrawObject* ChartFrame(int x, int y, int dx, int dy) {
        GoTo("B3");
        Pick('E', 'D');
        EXPECT_EQ(TakeError(), "");
        UndoBeginCommand();
        EXPECT_EQ(ChartPropSetTo(kChartOffType, kChartBar), kErrOk);
        GoTo("A1");
        FmtSheetSelect(0);
        FmtGraphic* g = GraphicNamedUnique("DIAGRAM", kGraphicCurrentChart, false, false);
        EXPECT_NE(g, nullptr);
        if (g == nullptr) return nullptr;
        g->kind = kGraphicCurrentChart;
        g_drag = RECT16{0, 0, static_cast<int16_t>(dx), static_cast<int16_t>(dy)};
        EXPECT_EQ(DrawChartPlace(g, x, y), 0);
        return g->object;
    }
    static FmtLayerRecord* Layer() {
        FmtSheetSelect(0);
        return FmtLayerCurrent();
    }
    static void PrintRange(const RangeRect& cells) {
        FmtLayerRecord* layer = Layer();
        ASSERT_NE(layer, nullptr);
        delete layer->printRanges[0];
        auto* range = new RangeRecord;
        range->start = wstest::At(cells.startColumn, cells.startRow);
        range->end = wstest::At(cells.endColumn, cells.endRow);
        layer->printRanges[0] = range;
        PrintRepaginateAll();
    }
    // Prints through the print commands' entry; page 1 of the PDF.
    bool Print(const std::string& name, Raster* page, int* pages = nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(spool, ec);
        main.RunUntilIdle();
        if (GraphicsOutputRun(3, 0, kPrintToPrinter, 0) != kPrintJobPrinted) return false;
        main.RunUntilIdle();
        std::string pdf;
        for (const auto& e : std::filesystem::directory_iterator(spool, ec)) {
            if (e.path().extension() == ".pdf") pdf = e.path().string();
        }
        if (pdf.empty()) return false;
        if (pages != nullptr) {
            const std::string info = testsupport::ShellOutput("pdfinfo '" + pdf + "'");
            const size_t at = info.find("Pages:");
            *pages = at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
        }
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
        std::system(("pdftoppm -r " + std::to_string(kDpi) + " -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'").c_str());
        std::system(("pdftoppm -r 60 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'").c_str());
        return ReadPpm(base + ".ppm", page);
    }
    // Where cells stand on the printed page: the page's units (1/80 inch
    // across, 1/72 down) from the margins, in pixels of the raster.
    static Box PaperBox(const RangeRect& printed, const RangeRect& cells) {
        FmtLayerRecord* layer = Layer();
        const int left = FmtPageWord(layer->page, FmtPage::kMarginLeft);
        const int top = FmtPageWord(layer->page, FmtPage::kMarginTop);
        auto x = [&](int column) {
            int units = 0;
            for (int c = printed.startColumn; c < column; ++c) units += ScaleByZoom(9);
            return (left * kDpi + 500) / 1000 + units * kDpi / 80;
        };
        auto y = [&](int row) {
            int units = 0;
            for (int r = printed.startRow; r < row; ++r) units += RowHeight(0, r);
            return (top * kDpi + 500) / 1000 + units * kDpi / 72;
        };
        return Box{x(cells.startColumn), y(cells.startRow), x(cells.endColumn + 1), y(cells.endRow + 1)};
    }
};

TEST_F(PrintedObjects, ShapesATextBlockAndAChartFramePrintOverTheirCellsAndNothingBeyondTheRange) {
    TypeTable();
    DrawObject* chart = ChartFrame(30, 200, 200, 120);
    ASSERT_NE(chart, nullptr);
    main.RunUntilIdle();
    const RangeRect chartCells = DrawObjectCellRange(chart);
    ASSERT_LE(chartCells.endColumn, 6);
    ASSERT_LE(chartCells.endRow, 28);
    Shape(DrawSubtype::kRectangle, Cells(5, 1, 6, 3), kPaletteRed);
    Shape(DrawSubtype::kEllipse, Cells(5, 5, 6, 8), PrintedAs(Bluish));
    TextBlock(Cells(1, 5, 3, 6), "Kvartalet i tall");
    // Half outside the print range's last column H, and wholly outside it.
    Shape(DrawSubtype::kRectangle, Cells(7, 30, 8, 31), PrintedAs(Greenish));
    Shape(DrawSubtype::kRectangle, Cells(10, 1, 11, 3), kPaletteRed);
    main.RunUntilIdle();
    const RangeRect printed = Cells(0, 0, 7, 34);
    PrintRange(printed);
    // Nothing selected: the print ranges print (a chart selected alone
    // would print by itself).
    for (DrawObject* o = SheetObjectList(0)->first; o != nullptr; o = o->next) o->state &= static_cast<uint8_t>(~1);

    Raster page;
    ASSERT_TRUE(Print("objects_page", &page));
    const Box rect = PaperBox(printed, Cells(5, 1, 6, 3));
    EXPECT_GT(Count(page, Middle(rect), Reddish), Area(Middle(rect)) * 9 / 10) << "the red rectangle over F2..G4";
    const Box ellipse = PaperBox(printed, Cells(5, 5, 6, 8));
    EXPECT_GT(Count(page, Middle(ellipse), Bluish), Area(Middle(ellipse)) * 9 / 10) << "the ellipse's middle";
    // Its corners stay white: an ellipse, not a box.
    const Box corner{ellipse.left + 1, ellipse.top + 1, ellipse.left + 4, ellipse.top + 3};
    EXPECT_EQ(Count(page, corner, Bluish), 0);
    const Box text = PaperBox(printed, Cells(1, 5, 3, 6));
    EXPECT_GT(Count(page, text, Inked), 20) << "the text block's words";
    // Its words are of the size the cells' words are on paper, not of
    // the screen's pixels (a quarter of it on a 300-dpi page).
    auto inkRows = [&](const Box& b) {
        int rows = 0;
        for (int y = b.top; y < b.bottom; ++y) {
            bool any = false;
            for (int x = b.left; x < b.right && !any; ++x) any = Inked(page.At(x, y));
            rows += any ? 1 : 0;
        }
        return rows;
    };
    const Box words{text.left + 4, text.top + 4, text.right - 4, text.bottom - 4};
    const Box cell = PaperBox(printed, Cells(0, 1, 0, 1));
    const int cellRows = inkRows(Box{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1});
    ASSERT_GT(cellRows, 0) << "the label Jan in A2";
    EXPECT_GE(inkRows(words) * 10, cellRows * 7) << "the text block's words against a cell's";
    const Box frame = PaperBox(printed, chartCells);
    EXPECT_GT(Count(page, Middle(frame), Inked), Area(Middle(frame)) / 20) << "the chart's bars and axes";
    // The one half outside is cut at the edge of column H.
    const Box half = PaperBox(printed, Cells(7, 30, 8, 31));
    const Box inside{half.left, half.top, half.left + (half.right - half.left) / 2 - 2, half.bottom};
    const Box beyond{half.left + (half.right - half.left) / 2 + 2, half.top, half.right + 10, half.bottom};
    EXPECT_GT(Count(page, Middle(inside), Greenish), Area(Middle(inside)) * 8 / 10) << "its part over column H";
    EXPECT_EQ(Count(page, beyond, Greenish), 0) << "nothing of it beyond the range";
    // Nothing red but the rectangle, and no red right of the range at all.
    const Box range = PaperBox(printed, printed);
    EXPECT_EQ(Count(page, Box{range.right + 2, 0, page.w, page.h}, Reddish), 0);
    EXPECT_LT(Count(page, Box{0, 0, page.w, page.h}, Reddish), Area(rect) * 12 / 10);
}

// The preview draws the same pages: the screenshot is taken while it waits
// for the user's first command.
std::string g_shot;
int g_previewRed = -1;

TEST_F(PrintedObjects, ThePreviewShowsTheObjectsOfThePage) {
    TypeTable();
    Shape(DrawSubtype::kRectangle, Cells(1, 6, 3, 10), kPaletteRed);
    TextBlock(Cells(4, 6, 6, 8), "Kvartalet i tall");
    PrintRange(Cells(0, 0, 7, 30));
    const char* tmp = std::getenv("TMPDIR");
    g_shot = std::string(tmp != nullptr ? tmp : "/tmp") + "/preview_objects.png";
    g_previewRed = -1;
    // While the preview waits for its first command: the screenshot, then
    // Escape, as the user would close it.
    MainLoopSetWait([] {
        if (g_previewRed >= 0) return;
        HeadlessWritePng(g_shot.c_str());
        const int w = 1280, h = 1024;
        g_previewRed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g_previewRed += Reddish(HeadlessPixel(x, y)) ? 1 : 0;
        HeadlessPostKey(VK_ESCAPE, true);
        HeadlessPostKey(VK_ESCAPE, false);
    });
    GraphicsOutputRun(3, 0, static_cast<uint16_t>(kPrintToPreview), 0);
    MainLoopSetWait(ProgramDriver::WaitHook);
    main.RunUntilIdle();
    // A rectangle of three columns by five rows on a page shown whole.
    EXPECT_GT(g_previewRed, 200) << g_shot;
    std::printf("preview screenshot: %s\n", g_shot.c_str());
}

TEST_F(PrintedObjects, AChartSelectedAlonePrintsByItselfPlacedByItsMode) {
    TypeTable();
    DrawObject* chart = ChartFrame(30, 200, 200, 120);
    ASSERT_NE(chart, nullptr);
    main.RunUntilIdle();
    FmtLayerRecord* layer = Layer();
    const int paperW = FmtPageWord(layer->page, FmtPage::kPageWidth);
    const int paperH = FmtPageWord(layer->page, FmtPage::kPageHeight);
    const int left = FmtPageWord(layer->page, FmtPage::kMarginLeft);
    const int right = FmtPageWord(layer->page, FmtPage::kMarginRight);
    const int top = FmtPageWord(layer->page, FmtPage::kMarginTop);
    const int bottom = FmtPageWord(layer->page, FmtPage::kMarginBottom);
    // The printable area in pixels.
    const Box area{left * kDpi / 1000, top * kDpi / 1000, (paperW - right) * kDpi / 1000,
                   (paperH - bottom) * kDpi / 1000};
    struct Case {
        const char* name;
        uint8_t option;
    } cases[] = {{"chart_mode5", 0}, {"chart_mode6", FmtPage::kPrintOptionChartFill},
                 {"chart_mode7", FmtPage::kPrintOptionChartFit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FmtSheetSelect(0);
        chart->state |= 1;   // selected, alone
        ASSERT_EQ(SheetSelectedObjectKind(0) == 1 || SheetSelectedObjectKind(0) == 2, true);
        layer->page.bytes[FmtPage::kPrintOptionByte] =
            static_cast<uint8_t>((layer->page.bytes[FmtPage::kPrintOptionByte] & ~0x60) | c.option);
        *FmtPageLayoutWorking() = layer->page;
        Raster page;
        int pages = 0;
        ASSERT_TRUE(Print(c.name, &page, &pages));
        EXPECT_EQ(pages, 1);
        // Where the ink is: the chart's frame and what it shows.
        Box ink{page.w, page.h, 0, 0};
        for (int y = 0; y < page.h; ++y)
            for (int x = 0; x < page.w; ++x)
                if (Inked(page.At(x, y))) {
                    ink.left = std::min(ink.left, x);
                    ink.top = std::min(ink.top, y);
                    ink.right = std::max(ink.right, x + 1);
                    ink.bottom = std::max(ink.bottom, y + 1);
                }
        ASSERT_LT(ink.left, ink.right);
        const int inkW = ink.right - ink.left, inkH = ink.bottom - ink.top;
        const int areaW = area.right - area.left, areaH = area.bottom - area.top;
        // Nothing of the table's cells: only the chart.
        EXPECT_GE(ink.left, area.left - 2);
        EXPECT_GE(ink.top, area.top - 2);
        if (c.option == 0) {
            // Actual size, as the chart's box measures in the page's units,
            // centred.
            EXPECT_NEAR(inkW, PrintJob().pictureWidth * kDpi / 80, 3);
            EXPECT_NEAR(inkH, PrintJob().pictureHeight * kDpi / 72, 3);
            EXPECT_NEAR((ink.left + ink.right) / 2, (area.left + area.right) / 2, 3);
            EXPECT_NEAR((ink.top + ink.bottom) / 2, (area.top + area.bottom) / 2, 3);
            EXPECT_LT(inkW, areaW / 2);
        } else if (c.option == FmtPage::kPrintOptionChartFill) {
            // The whole area, its frame's lines inside the page's edges.
            EXPECT_GE(inkW * 100, areaW * 97);
            EXPECT_GE(inkH * 100, areaH * 97);
            EXPECT_LE(ink.right, area.right + 1);
            EXPECT_LE(ink.bottom, area.bottom + 1);
            // The frame's foot and right side are whole lines.
            EXPECT_GT(Count(page, Box{ink.left, ink.bottom - 2, ink.right, ink.bottom}, Inked), inkW * 9 / 10);
            EXPECT_GT(Count(page, Box{ink.right - 2, ink.top, ink.right, ink.bottom}, Inked), inkH * 9 / 10);
        } else {
            // The width fills (the chart is wider than tall for its page),
            // the proportions stay and it is centred down the page.
            EXPECT_GE(inkW * 100, areaW * 97);
            EXPECT_LE(ink.right, area.right + 1);
            const double inches = (PrintJob().pictureWidth / 80.0) / (PrintJob().pictureHeight / 72.0);
            EXPECT_NEAR(static_cast<double>(inkW) / inkH, inches, 0.05);
            EXPECT_NEAR((ink.top + ink.bottom) / 2, (area.top + area.bottom) / 2, 3);
        }
        chart->state &= static_cast<uint8_t>(~1);
    }
}

TEST_F(PrintedObjects, TheUsedAreaGrowsToCoverAnObjectBeyondTheLastCell) {
    TypeTable();   // A1..D4
    // A red rectangle over F8..G10, right of and below the last cell.
    Shape(DrawSubtype::kRectangle, Cells(5, 7, 6, 9), kPaletteRed);
    FmtLayerRecord* layer = Layer();
    PrintRange(Cells(0, 0, 30, 200));
    layer->page.bytes[FmtPage::kPrintWhatByte] =
        static_cast<uint8_t>((layer->page.bytes[FmtPage::kPrintWhatByte] & ~FmtPage::kPrintWhatMask) | 1);
    *FmtPageLayoutWorking() = layer->page;
    Raster page;
    int pages = 0;
    ASSERT_TRUE(Print("used_area", &page, &pages));
    EXPECT_EQ(pages, 1);
    const RangeRect used = Cells(0, 0, 6, 9);
    const Box rect = PaperBox(used, Cells(5, 7, 6, 9));
    EXPECT_GT(Count(page, Middle(rect), Reddish), Area(Middle(rect)) * 9 / 10) << "the rectangle is printed whole";
    EXPECT_EQ(Count(page, Box{rect.right + 2, 0, page.w, page.h}, Reddish), 0);
    EXPECT_NE(layer->printRanges[0], nullptr);
    EXPECT_EQ(AddrColumn(layer->printRanges[0]->end), 30u) << "the user's range is put back";
}

TEST_F(PrintedObjects, ACopiedChartIsRecordedWholeAndPlaysIntoABitmapOfItsBox) {
    TypeTable();
    DrawObject* chart = ChartFrame(30, 200, 200, 120);
    ASSERT_NE(chart, nullptr);
    main.RunUntilIdle();
    chart->state |= 1;   // selected
    const RangeRect cells = DrawObjectCellRange(chart);
    RangeRecord range;
    range.start = wstest::At(cells.startColumn, cells.startRow);
    range.end = wstest::At(cells.endColumn, cells.endRow);
    std::vector<uint8_t> data;
    ASSERT_EQ(PictureChunkWrite(0x2800, range, &data, 1, 0, 0), kErrOk);
    PictureInfo info;
    ASSERT_EQ(PictureInfoRead(data.data(), static_cast<uint32_t>(data.size()), &info), kErrOk);
    // The picture is the chart's box in the page's units.
    EXPECT_EQ(info.width, PrintJob().pictureWidth + 1);
    EXPECT_EQ(info.height, PrintJob().pictureHeight + 1);
    EXPECT_GT(data.size(), kPictureHeaderBytes + 200u) << "the chart's drawing is in the journal";
    PictureRenderBlock render;
    ASSERT_EQ(PicturePlayBitmap(data.data(), static_cast<uint32_t>(data.size()), &render, CF_BITMAP), kErrOk);
    BITMAP bm;
    ASSERT_NE(GetObject(render.bitmap, sizeof bm, &bm), 0);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, render.bitmap);
    int red = 0, blue = 0, inked = 0;
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            const uint32_t rgb = (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
            red += Reddish(rgb) ? 1 : 0;
            blue += Bluish(rgb) ? 1 : 0;
            inked += Inked(rgb) ? 1 : 0;
        }
    testsupport::PngShotWrite("picture_shots", "chart_picture", bm.bmWidth, bm.bmHeight,
                              [&](int x, int y) { return GetPixel(dc, x, y); });
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(render.bitmap);
    // The bars of the three series, and the frame round them.
    EXPECT_GT(red, bm.bmWidth * bm.bmHeight / 100);
    EXPECT_GT(blue, bm.bmWidth * bm.bmHeight / 100);
    EXPECT_GT(inked, 2 * (bm.bmWidth + bm.bmHeight) * 9 / 10);
}

// How wide the chart's turned y axis title stands against its frame,
// wherever the frame is drawn: the columns holding ink at the frame's left
// (past its border, short of the tick labels) in the middle third of its
// height, over the width of the ink's own bounding box within a box.
template <typename At>
double AxisTitleShare(const Box& b, At at) {
    Box ink{b.right, b.bottom, b.left, b.top};
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            if (!Inked(at(x, y))) continue;
            ink = Box{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                      std::max(ink.bottom, y + 1)};
        }
    const int h = ink.bottom - ink.top, w = ink.right - ink.left;
    if (h <= 0 || w <= 0) return 0;
    int columns = 0;
    for (int x = ink.left + 3; x < ink.left + w / 8; ++x) {
        bool any = false;
        for (int y = ink.top + h / 3; y < ink.bottom - h / 3 && !any; ++y) any = Inked(at(x, y));
        columns += any ? 1 : 0;
    }
    return static_cast<double>(columns) / w;
}

TEST_F(PrintedObjects, AChartFramesTextsOnThePageScaleWithTheFrame) {
    TypeTable();
    DrawObject* chart = ChartFrame(30, 200, 200, 120);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(ChartTextSet(10, "Kroner"), kErrOk);
    chart->state &= static_cast<uint8_t>(~1);
    main.RunUntilIdle();
    // On the screen: the frame's place on the desktop.
    PaneGeometry g;
    ASSERT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    POINT origin{l.cells.left, l.cells.top};
    ClientToScreen(WindowCurrent()->children->area, &origin);
    const Box screen{origin.x + chart->layerBox[0] + 2, origin.y + chart->layerBox[1] + 2,
                     origin.x + chart->layerBox[2] - 2, origin.y + chart->layerBox[3] - 2};
    UserFlushScreen();
    const double onScreen = AxisTitleShare(screen, [&](int x, int y) { return main.Pixel(x, y) & 0xFFFFFF; });
    ASSERT_GT(onScreen, 0.02) << "the axis title on the screen";

    const RangeRect cells = DrawObjectCellRange(chart);
    const RangeRect printed = Cells(0, 0, 7, 34);
    PrintRange(printed);
    Raster page;
    ASSERT_TRUE(Print("chart_texts_page", &page));
    const Box paper = PaperBox(printed, cells);
    const double onPaper = AxisTitleShare(Box{paper.left + 1, paper.top + 1, paper.right - 1, paper.bottom - 1},
                                      [&](int x, int y) { return page.At(x, y); });
    // Texts at the screen's size on the page's finer units come out a
    // fraction of their frame.
    EXPECT_GT(onPaper, onScreen * 0.7) << onPaper << " against " << onScreen;
    EXPECT_LT(onPaper, onScreen * 1.4) << onPaper << " against " << onScreen;
}

}  // namespace
