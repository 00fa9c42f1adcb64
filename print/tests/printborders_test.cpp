// A small ruled table as a user makes it with the line commands: an
// outline, a line under the heading row and lines between the columns.
// Whatever part of it is printed, each cell edge of that part carries a
// line on the printed page (the PDF printer's file, rasterised with
// pdftoppm) exactly where the sheet window shows one.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/undo/undo.h"
#include "display/classic/menus.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/layer.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"
#include "print/breaks.h"
#include "print/printjob.h"

namespace {

constexpr int kDpi = 100;
constexpr int kTableColumns = 3, kTableRows = 5;

// A grey raster read from pdftoppm's PGM output.
struct Raster {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    bool Dark(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && px[y * w + x] < 0x80; }
};

bool ReadPgm(const std::string& path, Raster* out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out->w >> out->h >> maxval;
    in.get();
    if (magic != "P5" || out->w <= 0 || out->h <= 0 || maxval != 255) return false;
    out->px.resize(static_cast<size_t>(out->w) * out->h);
    in.read(reinterpret_cast<char*>(out->px.data()), static_cast<std::streamsize>(out->px.size()));
    return static_cast<size_t>(in.gcount()) == out->px.size();
}

// Where the cell edges of a grid stand: x of column edge i, y of row edge j.
struct Grid {
    std::vector<int> x, y;
};

// A line along most of an edge: dark within two pixels of it across the
// middle of the segment (texts stay clear of it there).
template <typename DarkFn>
bool LineAlong(DarkFn dark, bool horizontal, int at, int from, int to) {
    const int a = from + (to - from) / 5, b = to - (to - from) / 5;
    int hit = 0;
    for (int t = a; t < b; ++t) {
        bool any = false;
        for (int d = -2; d <= 2 && !any; ++d) any = horizontal ? dark(t, at + d) : dark(at + d, t);
        hit += any;
    }
    return b > a && hit * 10 >= (b - a) * 9;
}

// Every edge of the cells in a grid as "t"/"b"/"l"/"r" + cell, for those
// that carry a line.
template <typename DarkFn>
std::string EdgesWithLines(DarkFn dark, const Grid& g) {
    std::string out;
    const int cols = static_cast<int>(g.x.size()) - 1, rows = static_cast<int>(g.y.size()) - 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const std::string cell = std::to_string(r) + "," + std::to_string(c) + " ";
            if (LineAlong(dark, true, g.y[r], g.x[c], g.x[c + 1])) out += "t" + cell;
            if (LineAlong(dark, false, g.x[c], g.y[r], g.y[r + 1])) out += "l" + cell;
            if (r == rows - 1 && LineAlong(dark, true, g.y[r + 1], g.x[c], g.x[c + 1])) out += "b" + cell;
            if (c == cols - 1 && LineAlong(dark, false, g.x[c + 1], g.y[r], g.y[r + 1])) out += "r" + cell;
        }
    }
    return out;
}

class PrintBordersTest : public wstest::WorkbookTest {
protected:
    std::filesystem::path spool;

    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            HeadlessPressKey(std::isalnum(c) ? static_cast<uint16_t>(std::toupper(c)) : 0xBE, c);
        }
    }
    static void Lines(const char* range, uint16_t code) {
        UndoBeginCommand();
        Type(range);
        HeadlessPressKey(VK_RETURN, '\r');
        ASSERT_EQ(FmtRangeFormatCommand(code), 0) << range;
    }

    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v pdftoppm >/dev/null") != 0) GTEST_SKIP() << "pdftoppm is not installed";
        spool = std::filesystem::path(std::getenv("CALCORA_HOME")) / "SPOOL";
        Enter(wstest::At(0, 0), "' Nr");
        Enter(wstest::At(1, 0), "' Vare");
        Enter(wstest::At(2, 0), "' Pris");
        for (int r = 1; r < kTableRows; ++r) {
            Enter(wstest::At(0, r), std::to_string(r).c_str());
            Enter(wstest::At(1, r), ("' V" + std::to_string(r)).c_str());
            Enter(wstest::At(2, r), std::to_string(r * 3).c_str());
        }
        // The outline, the line under the headings, the lines between the
        // columns below them.
        Lines("A1..A5", 0xC201);
        Lines("C1..C5", 0xD201);
        Lines("A1..C1", 0xE201);
        Lines("A5..C5", 0xF201);
        Lines("A1..C1", 0xF201);
        Lines("A2..B5", 0xD201);
        // The cell pointer away from the table, so that its frame is not
        // taken for a line.
        for (int i = 0; i < 6; ++i) HeadlessPressKey(VK_RIGHT, 0);
        for (int i = 0; i < 8; ++i) HeadlessPressKey(VK_DOWN, 0);
        wstest::Settle();
        ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\LINJER.CW3", {}), 0);
        wstest::Settle();
        HeadlessWritePng((root / "sheet.png").c_str());
    }

    // The sheet window's cells from (row, column) on, rows x columns of
    // them, and which of their edges show a line.
    std::string ScreenEdges(int row, int column, int rows, int columns) {
        SheetWindowRecord* record = WindowCurrent();
        EXPECT_NE(record, nullptr);
        if (record == nullptr || record->children == nullptr) return "";
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(record, 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        POINT o{0, 0};
        ClientToScreen(record->children->area, &o);
        Grid grid;
        for (size_t i = 0; i < l.columns.size(); ++i) {
            if (l.columns[i] < column || l.columns[i] > column + columns - 1) continue;
            grid.x.push_back(o.x + l.colX[i]);
            if (l.columns[i] == column + columns - 1) grid.x.push_back(o.x + l.colX[i] + l.colWidth[i]);
        }
        for (size_t i = 0; i < l.rows.size(); ++i) {
            if (l.rows[i] < row || l.rows[i] > row + rows - 1) continue;
            grid.y.push_back(o.y + l.rowY[i]);
            if (l.rows[i] == row + rows - 1) grid.y.push_back(o.y + l.rowY[i] + l.rowHeight[i]);
        }
        EXPECT_EQ(static_cast<int>(grid.x.size()), columns + 1);
        EXPECT_EQ(static_cast<int>(grid.y.size()), rows + 1);
        auto dark = [](int x, int y) {
            uint32_t p = HeadlessPixel(x, y);
            return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60;
        };
        return EdgesWithLines(dark, grid);
    }

    // Prints the sheet with a print range and title rows (none when
    // titleRow is -1) and reads page 1 back.
    bool PrintPage(const char* first, const char* last, int titleRow, Raster* page) {
        std::error_code ec;
        std::filesystem::remove_all(spool, ec);
        FmtSheetSelect(0);
        FmtLayerRecord* layer = FmtLayerCurrent();
        if (layer == nullptr) return false;
        delete layer->printRanges[0];   // the layer's own, made with new
        auto* range = new RangeRecord;
        range->start = wstest::At(first[0] - 'A', first[1] - '1');
        range->end = wstest::At(last[0] - 'A', last[1] - '1');
        layer->printRanges[0] = range;
        RangeRect titles;
        titles.startRow = titles.endRow = static_cast<uint16_t>(titleRow < 0 ? 0 : titleRow);
        titles.startColumn = 0;
        titles.endColumn = kTableColumns - 1;
        titles.startSheet = titles.endSheet = 0;
        if (titleRow < 0) titles = RangeRect{};
        FmtPageRangePut(&layer->page, FmtPage::kBorderRows, titles);
        PrintRepaginateAll();
        if (GraphicsOutputRun(3, 0, kPrintToPrinter, 0) != kPrintJobPrinted) return false;
        wstest::Settle();
        std::string pdf;
        for (const auto& e : std::filesystem::directory_iterator(spool, ec)) {
            if (e.path().extension() == ".pdf") pdf = e.path().string();
        }
        if (pdf.empty()) return false;
        const std::string base = (root / ("page-" + std::string(first) + std::string(last))).string();
        std::system(("pdftoppm -r " + std::to_string(kDpi) + " -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + base +
                     "'").c_str());
        std::system(("pdftoppm -r 60 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'").c_str());
        return ReadPgm(base + ".pgm", page);
    }
};

// The long lines of a page: x of the vertical ones, y of the horizontal
// ones, each once however many pixels wide it came out.
void LongLines(const Raster& p, int minLength, std::vector<int>* xs, std::vector<int>* ys) {
    auto longest = [&](bool horizontal, int at) {
        int best = 0, run = 0;
        for (int t = 0; t < (horizontal ? p.w : p.h); ++t) {
            run = (horizontal ? p.Dark(t, at) : p.Dark(at, t)) ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    for (int x = 0; x < p.w; ++x) {
        if (longest(false, x) >= minLength && (xs->empty() || x - xs->back() > 2)) xs->push_back(x);
    }
    for (int y = 0; y < p.h; ++y) {
        if (longest(true, y) >= minLength && (ys->empty() || y - ys->back() > 2)) ys->push_back(y);
    }
}

TEST_F(PrintBordersTest, EachPrintedCellEdgeHasALineWhereTheSheetShowsOne) {
    // The whole table first: its outline, the line under the headings and
    // the verticals give where cells stand on the page.
    Raster whole;
    ASSERT_TRUE(PrintPage("A1", "C5", -1, &whole));
    std::vector<int> xs, ys;
    LongLines(whole, kDpi / 2, &xs, &ys);
    ASSERT_EQ(xs.size(), 4u) << "the outline's sides and the lines between the columns";
    ASSERT_EQ(ys.size(), 3u) << "the outline's top and foot and the line under the headings";
    const int x0 = xs[0], colW = (xs[3] - xs[0]) / kTableColumns;
    const int y0 = ys[0], rowH = (ys[2] - ys[1]) / (kTableRows - 1);
    auto paperGrid = [&](int rows, int columns) {
        Grid g;
        for (int c = 0; c <= columns; ++c) g.x.push_back(x0 + c * colW);
        for (int r = 0; r <= rows; ++r) g.y.push_back(y0 + r * rowH);
        return g;
    };
    struct Case {
        const char* name;
        const char* first;
        const char* last;
        int titleRow;
        int row, column, rows, columns;   // the part printed, from the page's first cell
    };
    const Case cases[] = {
        {"the whole table", "A1", "C5", -1, 0, 0, 5, 3},
        {"the body under the headings, without them", "A2", "C5", -1, 1, 0, 4, 3},
        {"the body under the headings as title row", "A2", "C5", 0, 0, 0, 5, 3},
        {"the columns right of the first", "B1", "C5", -1, 0, 1, 5, 2},
        {"the first two columns", "A1", "B5", -1, 0, 0, 5, 2},
        {"the first rows, without the foot", "A1", "C3", -1, 0, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster page;
        ASSERT_TRUE(PrintPage(c.first, c.last, c.titleRow, &page));
        const std::string screen = ScreenEdges(c.row, c.column, c.rows, c.columns);
        EXPECT_FALSE(screen.empty());
        auto dark = [&](int x, int y) { return page.Dark(x, y); };
        EXPECT_EQ(EdgesWithLines(dark, paperGrid(c.rows, c.columns)), screen);
    }
}

}  // namespace
