// Colours on the sheet as a user sets them from macros of the style
// family: a yellow background behind a heading, a number in red, a hatched
// cell in blue, negative numbers and errors shown in red where their format
// asks for it, lines round cells in colours and dashes, patterns and a
// label running on over a coloured neighbour. The screen is read pixel by
// pixel and compared with the palette's and the pattern tables' own values,
// under the selection, through scrolling, and after the file is saved,
// closed and opened again.
#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "platform/screen/testapi.h"

namespace {

// Palette entries the session uses, as the screen shows them (0xRRGGBB).
constexpr uint32_t kYellow = 0xFFFF00;   // palette 50
constexpr uint32_t kRed = 0xFF0000;      // palette 129
constexpr uint32_t kBlue = 0x0000FF;     // palette 168
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

struct ColourSession : SessionSteps {
    // A cell's inside on the screen: its grid lines left out.
    static RECT Inside(const char* cell) {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        CellAddr a = testsupport::CellAt(cell);
        RECT r{};
        EXPECT_TRUE(PaneCellRect(l, AddrColumn(a), AddrRow(a), &r)) << cell;
        POINT p{r.left + 2, r.top + 2}, q{r.right - 1, r.bottom - 1};
        ClientToScreen(WindowCurrent()->children->area, &p);
        ClientToScreen(WindowCurrent()->children->area, &q);
        return RECT{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), static_cast<int16_t>(q.x),
                    static_cast<int16_t>(q.y)};
    }
    // The pointer away to D5, with A1 in the pane's corner.
    void Away() {
        Press(VK_HOME);
        Press(VK_DOWN, 4);
        Press(VK_RIGHT, 3);
    }
    // A macro of style commands typed down H1, named \k and run by Ctrl+K
    // with the pointer moved away (or home).
    void RunStyleMacro(const std::vector<std::string>& lines, bool away = true) {
        GoTo("H1");
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i + 1 < lines.size()) {
                Entry(lines[i], VK_DOWN);
            } else {
                Entry(lines[i]);
            }
        }
        NameRange("\\k", "H1");
        if (away) {
            Away();
        } else {
            Press(VK_HOME);
        }
        Ctrl('K');
        Settle();
    }
    static PaneLayout Layout() {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        return l;
    }
    static int Area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }
    int Count(const char* cell, uint32_t rgb) {
        main.RunUntilIdle();
        UserFlushScreen();
        return HeadlessCountPixels(Inside(cell), rgb);
    }
    // The cells' colours as the user should see them, whatever the window.
    void ExpectColours(const char* when) {
        SCOPED_TRACE(when);
        const int a1 = Area(Inside("A1"));
        // The heading's background is yellow but for the ink of "Salg".
        EXPECT_GT(Count("A1", kYellow), a1 * 3 / 4);
        EXPECT_EQ(Count("A1", kWhite), 0);
        // The number on yellow is red, not black.
        EXPECT_GT(Count("B1", kYellow), a1 * 3 / 4);
        EXPECT_GT(Count("B1", kRed), 10);
        EXPECT_EQ(Count("B1", kBlack), 0);
        // A negative number in red where its format asks for it; a positive
        // one of the same format stays black; a negative elsewhere black.
        EXPECT_GT(Count("B2", kRed), 10);
        EXPECT_EQ(Count("B2", kBlack), 0);
        EXPECT_EQ(Count("B3", kRed), 0);
        EXPECT_GT(Count("B3", kBlack), 10);
        EXPECT_EQ(Count("C2", kRed), 0);
        EXPECT_GT(Count("C2", kBlack), 10);
        // So is an error where negatives are asked for in red.
        EXPECT_GT(Count("C3", kRed), 10);
        EXPECT_EQ(Count("C3", kBlack), 0);
        // The hatch: every other pixel of a row blue, the rest white (the
        // pattern's two colours), so half the cell each.
        const RECT a3 = Inside("A3");
        const int blue = Count("A3", kBlue), white = Count("A3", kWhite);
        EXPECT_EQ(blue + white, Area(a3));
        EXPECT_NEAR(blue, Area(a3) / 2, a3.bottom - a3.top);
        const int y = (a3.top + a3.bottom) / 2;
        for (int x = a3.left; x + 1 < a3.right; ++x) {
            const uint32_t p = main.Pixel(x, y), q = main.Pixel(x + 1, y);
            ASSERT_TRUE((p == kBlue && q == kWhite) || (p == kWhite && q == kBlue)) << "column " << x;
        }
        // Untouched cells keep the sheet's white.
        EXPECT_EQ(Count("A2", kWhite), Area(Inside("A2")) - Count("A2", kBlack));
    }
};

TEST_F(ColourSession, ColoursAndAHatchSetByAMacroShowAsThePaletteSaysAndAreKept) {
    GoTo("A1");
    Entry("Salg", VK_RIGHT);
    Entry("1234", VK_DOWN);
    Entry("-567", VK_DOWN);
    Entry("+B1+B2", VK_RIGHT);
    GoTo("C2");
    Entry("-89", VK_DOWN);
    Entry("+1/0");
    GoTo("A2");
    Entry("Kost");

    RunStyleMacro({"{FARGE-BAKGRUNN 50;A1..B1}{FARGE-TEKST 129;B1}", "{MONSTER 9;A3}{FARGE-MONSTER 168;A3}",
                   "{FARGER ;;;;JA;B2..B3}{FARGER ;;;;JA;C3}"});
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(g_macroState.running, 0);
    // The values are the user's: 1234 - 567.
    EXPECT_EQ(Number("B3"), 1234 - 567);
    EXPECT_EQ(Value("C3"), "ERR");
    Shot("session19_colours.png");
    ExpectColours("as set");

    // The selection over the coloured heading: it must be seen, and leave
    // the colours as they were once it goes.
    GoTo("A1");
    Shift(VK_RIGHT);
    Shift(VK_DOWN);
    main.RunUntilIdle();
    Shot("session19_colours_selected.png");
    const int a1 = Area(Inside("A1"));
    EXPECT_LT(Count("B1", kYellow), a1 / 4) << "the highlight shows over the yellow";
    EXPECT_LT(Count("A2", kWhite), a1 / 4) << "and over the white";
    Away();
    ExpectColours("after the selection went");

    SaveCloseAndOpen("farger");
    Away();
    Shot("session19_colours_reopened.png");
    EXPECT_EQ(Number("B3"), 667);
    ExpectColours("opened again");
}

// The residue classes of (x + y) modulo 4 of the white pixels of the
// diagonal hatch 8: its rows, stored bottom row first, are 88 44 22 11, so
// the white steps one pixel right on each row up ("/"), and every white
// pixel has the same class when the hatch runs on unbroken from cell to
// cell.
struct Diagonals {
    bool seen[4] = {};
    void Add(int x, int y) { seen[(x + y) % 4] = true; }
    int Classes() const { return seen[0] + seen[1] + seen[2] + seen[3]; }
};

// A diagonal hatch over a block of cells: the lines run on across the
// cells' edges, and stay unbroken when the sheet is scrolled by rows and
// by columns, where part of the screen is moved and part painted afresh.
TEST_F(ColourSession, AHatchRunsOnUnbrokenAcrossCellsAndThroughScrolling) {
    RunStyleMacro({"{MONSTER 8;A2..F12}{FARGE-MONSTER 168;A2..F12}"}, false);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    auto check = [&](const char* when, const char* first, const char* last) {
        SCOPED_TRACE(when);
        main.RunUntilIdle();
        UserFlushScreen();
        const RECT a = Inside(first), b = Inside(last);
        Diagonals d;
        int blue = 0, white = 0;
        const CellAddr f = testsupport::CellAt(first), l = testsupport::CellAt(last);
        for (int c = AddrColumn(f); c <= AddrColumn(l); ++c) {
            for (int r = AddrRow(f); r <= AddrRow(l); ++r) {
                std::string name = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
                const RECT in = Inside(name.c_str());
                for (int y = in.top; y < in.bottom; ++y) {
                    for (int x = in.left; x < in.right; ++x) {
                        const uint32_t p = main.Pixel(x, y);
                        if (p == kWhite) {
                            ++white;
                            d.Add(x, y);
                        } else {
                            blue += p == kBlue;
                        }
                    }
                }
            }
        }
        // Pattern 8: one pixel in four of every row is the background.
        const int area = (b.right - a.left) * (b.bottom - a.top);
        EXPECT_GT(white, area / 8);
        EXPECT_GT(blue, area / 2);
        EXPECT_EQ(d.Classes(), 1);
    };
    Away();
    Shot("session19_hatch.png");
    check("as set", "A2", "E9");

    // Row by row down: the pointer walks past the pane's last row, and the
    // pane moves up a row at a time, however tall the window.
    RECT shown{};
    for (int i = 0; i < 60 && PaneCellRect(Layout(), 0, 1, &shown); ++i) Press(VK_DOWN);
    PaneLayout l = Layout();
    ASSERT_FALSE(PaneCellRect(l, 0, 1, &shown)) << "row 2 left the pane";
    const int firstRow = l.rows.front();
    ASSERT_LT(firstRow, 11) << "some of the hatch is still on screen";
    Shot("session19_hatch_down.png");
    check("rows on", ("A" + std::to_string(firstRow + 1)).c_str(), "E12");
    Ctrl(VK_HOME);
    // Column by column right: the sheet moves left by whole column widths.
    for (int i = 0; i < 30 && PaneCellRect(Layout(), 0, 0, &shown); ++i) Press(VK_RIGHT);
    l = Layout();
    ASSERT_FALSE(PaneCellRect(l, 0, 0, &shown)) << "column A left the pane";
    const int firstColumn = l.columns.front();
    ASSERT_LT(firstColumn, 5) << "some of the hatch is still on screen";
    Shot("session19_hatch_scrolled.png");
    check("columns on", (std::string(1, static_cast<char>('A' + firstColumn)) + "2").c_str(), "E9");
}

// Lines round a block in the sixteen colours' red, and a dashed blue line
// on top of a cell: drawn on the cells' grid lines in the palette's colours,
// the dashes in the dash pattern of their style.
TEST_F(ColourSession, CellLinesShowInTheirColoursAndDashes) {
    RunStyleMacro(
        {"{KANTLINJE OMRISS;JA;B3..C4;2;0}", "{KANTLINJE TOPPKANT;JA;E3;4;1}", "{KANTLINJE TOPPKANT;JA;E6;4;5}"});
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Away();
    main.RunUntilIdle();
    UserFlushScreen();
    Shot("session19_lines.png");

    // The screen row of a cell's top grid line and its pixels along it.
    auto topLine = [&](const char* cell) {
        const RECT in = Inside(cell);
        std::vector<uint32_t> line;
        for (int x = in.left; x < in.right; ++x) line.push_back(main.Pixel(x, in.top - 2));
        return line;
    };
    auto count = [](const std::vector<uint32_t>& v, uint32_t rgb) {
        return static_cast<int>(std::count(v.begin(), v.end(), rgb));
    };
    auto expectLines = [&](const char* when) {
        SCOPED_TRACE(when);
        main.RunUntilIdle();
        UserFlushScreen();
        for (const char* cell : {"B3", "C3"}) {
            SCOPED_TRACE(cell);
            const auto line = topLine(cell);
            EXPECT_EQ(count(line, kRed), static_cast<int>(line.size())) << "the outline's top, red all along";
        }
        {
            // The outline's left edge runs down B3 and B4, its inside stays free.
            const RECT b3 = Inside("B3"), b4 = Inside("B4");
            for (int y = b3.top; y < b4.bottom; ++y) {
                if (y >= b3.bottom && y < b4.top) continue;   // the grid line between
                EXPECT_EQ(main.Pixel(b3.left - 2, y), kRed) << y;
                EXPECT_EQ(main.Pixel(b3.left + 3, y), kWhite) << y;
            }
        }
        const auto inside = topLine("B4");
        EXPECT_EQ(count(inside, kRed), 0) << "no line between the block's rows";
        // A double line (style 1 stored as 2) in blue on E3; the plain grid
        // colour on E4.
        EXPECT_EQ(count(topLine("E3"), kBlue), static_cast<int>(topLine("E3").size()));
        EXPECT_EQ(count(topLine("E4"), kBlue), 0);
        // Style 5: a dashed line, six pixels on and two off, in blue.
        const auto dashed = topLine("E6");
        int on = count(dashed, kBlue);
        EXPECT_NEAR(on, static_cast<int>(dashed.size()) * 6 / 8, 6);
        for (size_t i = 8; i < dashed.size(); ++i)
            EXPECT_EQ(dashed[i] == kBlue, dashed[i - 8] == kBlue) << "period 8 at " << i;
    };
    expectLines("as set");
    SaveCloseAndOpen("linjer");
    Away();
    Shot("session19_lines_reopened.png");
    expectLines("opened again");
}

// Two of the patterns drawn exactly as their tables hold them: pattern 60
// (rows 00 00 00 00 FF FF FF FF, bottom row first) is four rows of the
// pattern colour under four of the background, pattern 61 (every row 0F)
// four columns of the pattern colour left of four of the background, the
// tiles counted from the sheet area's corner.
TEST_F(ColourSession, PatternTilesStandTheRightWayUp) {
    RunStyleMacro({"{FARGER 50;60;129;;;B3}{FARGER 50;61;129;;;C3}"});
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Away();
    main.RunUntilIdle();
    UserFlushScreen();
    Shot("session19_patterns.png");
    POINT corner{0, 0};
    ClientToScreen(WindowCurrent()->children->area, &corner);
    struct Case {
        const char* cell;
        bool rows;   // the stripes lie along rows (60) or columns (61)
    };
    for (const Case& c : {Case{"B3", true}, Case{"C3", false}}) {
        SCOPED_TRACE(c.cell);
        const RECT in = Inside(c.cell);
        int wrong = 0;
        for (int y = in.top; y < in.bottom; ++y) {
            for (int x = in.left; x < in.right; ++x) {
                const int along = c.rows ? y - corner.y : x - corner.x;
                // 60: the tile's lower half; 61: its left half.
                const bool patternColour = c.rows ? along % 8 >= 4 : along % 8 < 4;
                wrong += main.Pixel(x, y) != (patternColour ? kRed : kYellow);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A long label runs on over an empty yellow neighbour: the neighbour keeps
// its yellow behind the label's ink, and the label's own cell stays white.
TEST_F(ColourSession, ALabelRunsOnOverAColouredNeighbour) {
    GoTo("A4");
    Entry("Oversikt over salget i fjor");
    RunStyleMacro({"{FARGE-BAKGRUNN 50;B4}{FARGE-TEKST 168;A4}"});
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Away();
    Shot("session19_runon.png");
    const int area = Area(Inside("B4"));
    const int yellow = Count("B4", kYellow), blue = Count("B4", kBlue);
    EXPECT_GT(blue, 10) << "the label's ink reaches into B4, in its blue";
    EXPECT_EQ(yellow + blue, area) << "the rest of B4 is yellow";
    EXPECT_EQ(Count("A4", kYellow), 0);
    EXPECT_EQ(Count("A4", kWhite) + Count("A4", kBlue), Area(Inside("A4")));
}

// A coloured cell copied with Ctrl+C and put elsewhere with Ctrl+V takes
// its background, its text colour and its red negatives along; Ctrl+Z
// takes the copy back, colours and all.
TEST_F(ColourSession, ACopiedCellTakesItsColoursAlong) {
    GoTo("B1");
    Entry("-42");
    RunStyleMacro({"{FARGE-BAKGRUNN 50;B1}{FARGER ;;;;JA;B1}"});
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    GoTo("B1");
    Ctrl('C');
    Away();
    Press(VK_LEFT, 2);   // B5
    Ctrl('V');
    Settle();
    Away();
    Shot("session19_copied.png");
    const int area = Area(Inside("B5"));
    EXPECT_EQ(Number("B5"), -42);
    EXPECT_GT(Count("B5", kYellow), area * 3 / 4);
    EXPECT_GT(Count("B5", kRed), 10);
    Ctrl('Z');
    Settle();
    EXPECT_EQ(At("B5"), "");
    EXPECT_EQ(Count("B5", kYellow), 0) << "the copy's colour went with it";
    EXPECT_GT(Count("B1", kYellow), area * 3 / 4);
}

}  // namespace
