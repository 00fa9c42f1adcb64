// Workbooks of the other vendor's format that carry a look of their own:
// alignment, wrap, turned text, fill patterns and borders of each cell
// format, the file's own palette, and the sheets' window and print
// settings. The workbooks are built record by record here, a table row a
// case, and opened in the running program as a user opens them.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/glue/filecmds.h"
#include "display/paint/paintctx.h"
#include "display/views/windowview.h"
#include "display/windows/records.h"
#include "display/windows/sheetwin.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "display/layer/layerlink.h"
#include "model/recalc/recalc.h"
#include "model/numbers/intl.h"
#include "frame/statusbar/statusbar.h"
#include "platform/screen/testapi.h"
#include "translator/tests/biff_builder.h"

namespace {

using biff::Body;
using biff::Records;
using biff::operator+;
using biff::operator+=;
using biff::Rec;

class DressedWorkbook : public wstest::WorkbookTest {
protected:
    // Opened by the road every open of the user takes: the file shows in
    // its window.
    FileId Open(const char* name, const Records& bytes, ErrCode* result = nullptr) {
        Write(name, bytes);
        FileId n = -1;
        std::string path = std::string("D:\\") + name;
        ErrCode e = FileOpenDriver(path.c_str(), nullptr, kFileCallQuiet, &n);
        wstest::Settle();
        if (result) *result = e;
        else EXPECT_EQ(e, 0) << name;
        return n;
    }
    // The style record a cell shows, and its font.
    static void StyleAt(FileId n, int column, int row, uint8_t* record, FmtFontDesc* font = nullptr) {
        CellAddr a = AddrMake(column, row, FileFirstSheet(n));
        FmtFontDesc f;
        int sizes[2] = {};
        std::memset(record, 0, 14);
        CellStyleAccess(a, CellAttrRawGet(a), true, record, &f, sizes);
        if (font) *font = f;
    }
};

// A cell format's look, as the file has it. Colour indexes of -1 are the
// automatic ones of the version.
struct Look {
    uint8_t align = 0, wrap = 0, vertical = 2, orientation = 0, pattern = 0;
    int fore = -1, back = -1;
    uint8_t lines[4] = {};   // top, left, bottom, right
    int lineColours[4] = {-1, -1, -1, -1};
};

int Colour(int version, int index, bool back) {
    if (index >= 0) return index;
    if (version == 5) return back ? 65 : 64;
    return back ? 25 : 24;
}

// An XF record of a cell format of its own look (every attribute its own),
// derived from style format 0.
// A style format (style) has no parent of its own; a cell format that
// takes every attribute from its parent has none of the used flags.
struct Kin {
    unsigned parent = 0;
    bool style = false;
    unsigned used = 0x3F;
    unsigned format = 0;
};

Records CellXf(int version, const Look& k, const Kin& kin = {}) {
    int fore = Colour(version, k.fore, false), back = Colour(version, k.back, true);
    int c[4];
    for (int i = 0; i < 4; ++i) c[i] = Colour(version, k.lineColours[i], false);
    const unsigned used = kin.used << 10;
    const unsigned protection = 1 | (kin.style ? 4 : 0);
    if (version == 5) {
        Body b;
        b.U16(0).U16(kin.format).U16(protection | (kin.parent << 4));
        b.U16(k.align | (k.wrap << 3) | (k.vertical << 4) | (k.orientation << 8) | used);
        b.U16(fore | (back << 7));
        b.U16(k.pattern | (k.lines[2] << 6) | (c[2] << 9));
        b.U16(k.lines[0] | (k.lines[1] << 3) | (k.lines[3] << 6) | (c[0] << 9));
        b.U16(c[1] | (c[3] << 7));
        return Rec(0x00E0, b);
    }
    Body b;
    b.U8(0).U8(kin.format);
    if (version == 4) {
        b.U16(protection | (kin.parent << 4));
        b.U16(k.align | (k.wrap << 3) | (k.vertical << 4) | (k.orientation << 6) | used);
    } else {
        b.U16(protection | used);
        b.U16(k.align | (k.wrap << 3) | (kin.parent << 4));
    }
    b.U16(k.pattern | (fore << 6) | (back << 11));
    b.U16(k.lines[0] | (c[0] << 3) | (k.lines[1] << 8) | (c[1] << 11));
    b.U16(k.lines[2] | (c[2] << 3) | (k.lines[3] << 8) | (c[3] << 11));
    return Rec(version == 4 ? 0x0443 : 0x0243, b);
}

// The sixteen formats every file starts with: styles 0-14 and the cell
// format 15, all of the plain look.
Records PlainXfs(int version) {
    Records out;
    for (int i = 0; i < 16; ++i) out += CellXf(version, Look{});
    return out;
}

// The program's reading of a style record, field by field.
struct Shown {
    int h, v, wrap, across, pattern, foreSet, backSet, fore, back;
    int lines[4];         // top, left, bottom, right
    int lineColours[4];
};

Shown Read(const uint8_t* s) {
    Shown d{};
    uint16_t w6 = static_cast<uint16_t>(s[6] | (s[7] << 8));
    uint16_t w8 = static_cast<uint16_t>(s[8] | (s[9] << 8));
    uint16_t w10 = static_cast<uint16_t>(s[10] | (s[11] << 8));
    d.h = (s[5] >> 2) & 7;
    d.v = s[5] & 3;
    d.wrap = w6 & 1;
    d.across = (w6 >> 3) & 1;
    d.pattern = s[4] >> 2;
    d.foreSet = (s[4] >> 1) & 1;
    d.backSet = s[4] & 1;
    d.fore = s[2];
    d.back = s[3];
    d.lines[0] = w10 & 0x0F;
    d.lines[1] = (w10 >> 8) & 0x0F;
    d.lines[2] = (w8 >> 10) & 0x0F;
    d.lines[3] = (w10 >> 4) & 0x0F;
    d.lineColours[0] = (w6 >> 10) & 0x1F;
    d.lineColours[1] = (w8 >> 5) & 0x1F;
    d.lineColours[2] = (w6 >> 5) & 0x1F;
    d.lineColours[3] = w8 & 0x1F;
    return d;
}

struct LookCase {
    const char* what;
    Look file;
    bool fromVersion4;     // vertical alignment and turns start there
    // What the program shows: horizontal and vertical code, wrap, centred
    // across, pattern.
    int h, v, wrap, across, pattern;
};

Look Aligned(uint8_t align, uint8_t wrap = 0) {
    Look k;
    k.align = align;
    k.wrap = wrap;
    return k;
}
Look Vertical(uint8_t vertical) {
    Look k;
    k.vertical = vertical;
    return k;
}
Look Turned(uint8_t orientation) {
    Look k;
    k.orientation = orientation;
    return k;
}

const LookCase kLooks[] = {
    {"general", Aligned(0), false, 0, 0, 0, 0, 2},
    {"left", Aligned(1), false, 1, 0, 0, 0, 2},
    {"centre", Aligned(2), false, 3, 0, 0, 0, 2},
    {"right", Aligned(3), false, 2, 0, 0, 0, 2},
    {"fill", Aligned(4), false, 5, 0, 0, 0, 2},
    {"justify: left, centred up and down, wrapped", Aligned(5), false, 1, 1, 1, 0, 2},
    {"centre across the selection", Aligned(6), false, 3, 0, 0, 1, 2},
    {"wrapped", Aligned(1, 1), false, 1, 0, 1, 0, 2},
    {"top", Vertical(0), true, 0, 2, 0, 0, 2},
    {"middle", Vertical(1), true, 0, 1, 0, 0, 2},
    {"turned up, general: right", Turned(2), true, 2, 0, 0, 0, 2},
    {"stacked, general: centred", Turned(1), true, 3, 0, 0, 0, 2},
};

TEST_F(DressedWorkbook, EveryAlignmentWrapAndTurnOfACellFormatShows) {
    for (int version : {3, 4, 5}) {
        Records formats = biff::Font(version) + PlainXfs(version);
        Records cells;
        for (size_t i = 0; i < std::size(kLooks); ++i) {
            formats += CellXf(version, kLooks[i].file);
            cells += biff::Number(version, static_cast<unsigned>(i), 0, 1.5, static_cast<unsigned>(16 + i));
        }
        Records file = version == 5 ? biff::Workbook5(formats, {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 20, 1) +
                                                                           cells + biff::Eof()}})
                                  : biff::Bof(version, 0x10) + formats + biff::Dimensions(version, 20, 1) + cells +
                                        biff::Eof();
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("LOOKS.XLS", file);
        ASSERT_GE(n, 0);
        for (size_t i = 0; i < std::size(kLooks); ++i) {
            const LookCase& c = kLooks[i];
            if (c.fromVersion4 && version < 4) continue;
            SCOPED_TRACE(std::string(c.what) + " in version " + std::to_string(version));
            uint8_t record[14];
            FmtFontDesc font;
            StyleAt(n, 0, static_cast<int>(i), record, &font);
            Shown d = Read(record);
            EXPECT_EQ(d.h, c.h);
            EXPECT_EQ(d.v, c.v);
            EXPECT_EQ(d.wrap, c.wrap);
            EXPECT_EQ(d.across, c.across);
            EXPECT_EQ(d.pattern, c.pattern);
            EXPECT_EQ(font.escapement, c.file.orientation == 2 ? 900 : 0) << "turned up reads from below";
            EXPECT_EQ(font.orientationCode >> 5, c.file.orientation);
            EXPECT_EQ(std::string(font.face), "Arial");
        }
    }
}

// Each side in each of the file's seven line styles, in red (colour 10).
TEST_F(DressedWorkbook, EveryBorderSideAndStyleShowsInItsColour) {
    // The program's line styles of the file's 1-7: thin, medium, dashed,
    // dotted, thick, double, hair.
    const int kProgramLine[8] = {0, 1, 3, 6, 5, 3, 2, 4};
    for (int version : {3, 4, 5}) {
        Records formats = biff::Font(version) + PlainXfs(version);
        Records cells;
        int row = 0;
        for (int side = 0; side < 4; ++side) {
            for (uint8_t style = 1; style <= 7; ++style, ++row) {
                Look k;
                k.lines[side] = style;
                k.lineColours[side] = 10;
                formats += CellXf(version, k);
                cells += biff::Number(version, static_cast<unsigned>(row), 0, 1, static_cast<unsigned>(16 + row));
            }
        }
        Records file = version == 5 ? biff::Workbook5(formats, {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 28, 1) +
                                                                           cells + biff::Eof()}})
                                  : biff::Bof(version, 0x10) + formats + biff::Dimensions(version, 28, 1) + cells +
                                        biff::Eof();
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("BORDERS.XLS", file);
        ASSERT_GE(n, 0);
        row = 0;
        for (int side = 0; side < 4; ++side) {
            for (int style = 1; style <= 7; ++style, ++row) {
                SCOPED_TRACE("version " + std::to_string(version) + " side " + std::to_string(side) + " style " +
                             std::to_string(style));
                uint8_t record[14];
                StyleAt(n, 0, row, record);
                Shown d = Read(record);
                for (int other = 0; other < 4; ++other) {
                    EXPECT_EQ(d.lines[other], other == side ? kProgramLine[style] : 0) << "side " << other;
                }
                EXPECT_EQ(d.lineColours[side], 2) << "red's colour code";
            }
        }
    }
}

TEST_F(DressedWorkbook, PatternsTakeTheirColoursAndTheFilesPaletteTheNearestOfTheProgram) {
    // The palette comes after the cell formats, as the other program
    // writes it; entry 2 (colour 10) is a blue of its own, entry 4
    // (colour 12) a dark green.
    const uint8_t blue[3] = {0x20, 0x40, 0xE0};
    const uint8_t green[3] = {0x10, 0x60, 0x18};
    auto palette = [&] {
        Body b;
        b.U16(16);
        for (int i = 0; i < 16; ++i) {
            const uint8_t* c = i == 2 ? blue : i == 4 ? green : nullptr;
            b.U8(c ? c[0] : 0).U8(c ? c[1] : 0).U8(c ? c[2] : 0).U8(0);
        }
        return Rec(0x0092, b);
    };
    const COLORREF blueRgb = RGB(blue[0], blue[1], blue[2]);
    const COLORREF greenRgb = RGB(green[0], green[1], green[2]);
    struct Case {
        const char* what;
        bool withPalette;
        int fore, back;   // the host colours shown
        int lineColour;
    };
    for (int version : {4, 5}) {
        for (bool withPalette : {false, true}) {
            SCOPED_TRACE(std::string(withPalette ? "with" : "without") + " a palette, version " + std::to_string(version));
            Look solid;
            solid.pattern = 1;
            solid.fore = 10;
            solid.lines[0] = 1;
            solid.lineColours[0] = 10;
            Look shaded;
            shaded.pattern = 3;
            shaded.back = 12;
            Look unfilled;
            unfilled.fore = 10;
            unfilled.back = 12;
            Records formats = biff::Font(version) + PlainXfs(version) + CellXf(version, solid) + CellXf(version, shaded) +
                              CellXf(version, unfilled);
            if (withPalette) formats += palette();
            Records cells = biff::Number(version, 0, 0, 1, 16) + biff::Number(version, 1, 0, 1, 17) +
                          biff::Number(version, 2, 0, 1, 15) + biff::Number(version, 3, 0, 1, 18);
            Records file = version == 5 ? biff::Workbook5(formats, {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 4, 1) +
                                                                               cells + biff::Eof()}})
                                      : biff::Bof(version, 0x10) + formats + biff::Dimensions(version, 4, 1) + cells +
                                            biff::Eof();
            ASSERT_EQ(WorksheetEraseAll(), 0);
            FileId n = Open("PALETTE.XLS", file);
            ASSERT_GE(n, 0);
            uint8_t record[14];
            StyleAt(n, 0, 0, record);
            Shown d = Read(record);
            // A solid fill is the program's background in the pattern
            // colour, without a pattern.
            EXPECT_EQ(d.pattern, 2) << "solid";
            EXPECT_EQ(d.backSet, 1);
            EXPECT_EQ(d.back, withPalette ? PaletteNearestRgb(blueRgb) : 0x81) << "the file's red without a palette";
            EXPECT_EQ(d.lineColours[0], withPalette ? Color16NearestRgb(blueRgb) : 2);
            StyleAt(n, 0, 1, record);
            d = Read(record);
            EXPECT_EQ(d.pattern, 26) << "the file's 50% grey";
            EXPECT_EQ(d.backSet, 1);
            EXPECT_EQ(d.back, withPalette ? PaletteNearestRgb(greenRgb) : 0xA8);
            EXPECT_EQ(d.foreSet, 0);
            StyleAt(n, 0, 2, record);
            d = Read(record);
            EXPECT_EQ(d.pattern, 2) << "no pattern";
            EXPECT_EQ(d.foreSet + d.backSet, 0);
            StyleAt(n, 0, 3, record);
            d = Read(record);
            EXPECT_EQ(d.foreSet + d.backSet, 0) << "colours without a fill show nowhere";
        }
    }
}

TEST_F(DressedWorkbook, Version2CellsTakeAlignmentAndBordersFromTheirAttributeBytes) {
    // The third attribute byte: alignment in bits 0-2, then the left,
    // right, top and bottom borders.
    struct Case {
        uint8_t third;
        int h;
        int lines[4];   // top, left, bottom, right
    } cases[] = {
        {0x02, 3, {0, 0, 0, 0}},
        {0x03 | 0x08, 2, {0, 1, 0, 0}},
        {0x01 | 0x10 | 0x20, 1, {1, 0, 0, 1}},
        {0x40 | 0x80, 0, {0, 0, 1, 0}},   // the shading has no like
    };
    Records cells;
    for (size_t i = 0; i < std::size(cases); ++i)
        cells += biff::Number(2, static_cast<unsigned>(i), 0, 2, 0, {0x40, 0x00, cases[i].third});
    FileId n = Open("LOOKS2.XLS", biff::Bof(2, 0x10) + biff::Font(2) + biff::Dimensions(2, 4, 1) + cells + biff::Eof());
    ASSERT_GE(n, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        uint8_t record[14];
        StyleAt(n, 0, static_cast<int>(i), record);
        Shown d = Read(record);
        EXPECT_EQ(d.h, cases[i].h);
        for (int side = 0; side < 4; ++side) EXPECT_EQ(d.lines[side], cases[i].lines[side]) << side;
        EXPECT_EQ(d.pattern, 2);
    }
}

TEST_F(DressedWorkbook, StylesThatCellsTakeWholeBecomeNamedStyles) {
    // XF 16 a user style of a solid fill, XF 18 the built-in comma style
    // (a style's used flags are clear where it holds the attribute);
    // XF 17 and 19 take them whole, XF 20 derives from 16 with a look of
    // its own, XF 21 is a style no cell takes.
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        Look solid;
        solid.pattern = 1;
        solid.fore = 10;
        Look left = Aligned(1);
        auto style = [&](unsigned id, const std::string& name) {
            Body b;
            b.U16(id | (name.empty() ? 0x8000 : 0));
            if (name.empty()) b.U8(3).U8(0xFF);
            else b.Text8(name);
            return Rec(version == 5 ? 0x0093 : 0x0293, b);
        };
        Records formats = biff::Font(version) + PlainXfs(version) +
                        CellXf(version, solid, {0xFFF, true, 0, 0}) + CellXf(version, solid, {16, false, 0, 0}) +
                        CellXf(version, Look{}, {0xFFF, true, 0, 3}) + CellXf(version, Look{}, {18, false, 0, 3}) +
                        CellXf(version, left, {16, false, 0x3F, 0}) + CellXf(version, left, {0xFFF, true, 0, 0}) +
                        style(16, "Tabellhode") + style(18, "") + style(21, "Ubrukt");
        Records cells = biff::Number(version, 0, 0, 1, 17) + biff::Number(version, 1, 0, 1234.5, 19) +
                      biff::Number(version, 2, 0, 1, 20);
        Records file = version == 5 ? biff::Workbook5(formats, {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 3, 1) +
                                                                           cells + biff::Eof()}})
                                  : biff::Bof(version, 0x10) + formats + biff::Dimensions(version, 3, 1) + cells +
                                        biff::Eof();
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("STYLES.XLS", file);
        ASSERT_GE(n, 0);
        const FmtLayerRecord* layer = FmtLayerOfFile(n);
        ASSERT_NE(layer, nullptr);
        EXPECT_STREQ(layer->styleNames[0], "1:Tabellh") << "cut to seven characters";
        EXPECT_STREQ(layer->styleNames[1], "2:Komma") << "the built-in comma style";
        EXPECT_STRNE(layer->styleNames[2], "3:Ubrukt") << "a style no cell takes";
        EXPECT_STREQ(layer->styleDescriptions[0], "Stil fra arbeidsboken");
        int sheet = FileFirstSheet(n);
        EXPECT_EQ(AttrStyleIndex(CellAttrRawGet(AddrMake(0, 0, sheet))), 1) << "the cell uses the named style";
        EXPECT_EQ(AttrStyleIndex(CellAttrRawGet(AddrMake(0, 1, sheet))), 2);
        EXPECT_GT(AttrStyleIndex(CellAttrRawGet(AddrMake(0, 2, sheet))), 16) << "a look of its own";
        EXPECT_TRUE(CellAttrRawGet(AddrMake(0, 0, sheet)) & kAttrProtected);
        uint8_t record[14];
        StyleAt(n, 0, 0, record);
        Shown d = Read(record);
        EXPECT_EQ(d.backSet, 1) << "the style's solid fill shows";
        EXPECT_EQ(d.back, 0x81);
        if (version == 5) {
            EXPECT_EQ(layer->styleWords[1] & kAttrFormatMask, 0x40u) << "the built-in comma format";
        }
    }
}

}  // namespace

namespace {

// The window and page records of a sheet: zoom, grid lines shown and their
// colour, column breaks, scale and fit, protection.
TEST_F(DressedWorkbook, ColumnBreaksReachTheSheet) {
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        Records sheet = biff::Bof(version, 0x10) + biff::Dimensions(version, 3, 9) +
                      Rec(0x001A, Body().U16(2).U16(3).U16(7)) + biff::Number(version, 0, 0, 1) + biff::Eof();
        Records file = version == 5 ? biff::Workbook5(biff::Font(5) + PlainXfs(5), {{"Ark", sheet}}) : sheet;
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("BREAKS.XLS", file);
        ASSERT_GE(n, 0);
        int s = FileFirstSheet(n);
        EXPECT_TRUE(FmtPageBreakAt(s, 3));
        EXPECT_TRUE(FmtPageBreakAt(s, 7));
        EXPECT_FALSE(FmtPageBreakAt(s, 4));
    }
}

// The window the workbook opens in shows its first sheet as the other
// program did: zoom, grid lines on or off, their colour.
TEST_F(DressedWorkbook, TheWindowTakesTheSheetsZoomAndGrid) {
    struct Case {
        const char* what;
        int version;
        uint16_t options;          // WINDOW2: bit 1 grid lines, bit 5 automatic colour
        uint8_t red, green, blue;
        int zoomNumerator, zoomDenominator;   // 0: no SCL
        uint16_t zoom;
        bool grid;
        bool ownColour;
    };
    const Case cases[] = {
        {"three quarters, no grid", 5, 0x0020, 0, 0, 0, 3, 4, 75, false, false},
        {"a red grid", 5, 0x0002, 0xFF, 0, 0, 0, 0, 100, true, true},
        {"double size and an automatic grid", 4, 0x0022, 0x10, 0x20, 0x30, 2, 1, 200, true, false},
        {"more than the program shows", 4, 0x0022, 0, 0, 0, 9, 1, 400, true, false},
        {"a zoom of nothing over nothing is none", 5, 0x0022, 0, 0, 0, 1, 0, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Records sheet = biff::Bof(c.version, 0x10) + biff::Dimensions(c.version, 1, 1) + biff::Number(c.version, 0, 0, 1) +
                        Rec(0x023E, Body().U16(c.options).U16(0).U16(0).U8(c.red).U8(c.green).U8(c.blue).U8(0));
        if (c.zoomNumerator) sheet += Rec(0x00A0, Body().U16(c.zoomNumerator).U16(c.zoomDenominator));
        sheet += biff::Eof();
        // A second sheet of another zoom: the window shows the first.
        Records other = biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 1) + Rec(0x00A0, Body().U16(1).U16(2)) + biff::Eof();
        Records file = c.version == 5 ? biff::Workbook5(biff::Font(5) + PlainXfs(5), {{"Ark", sheet}, {"Andre", other}})
                                      : sheet;
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("WINDOW.XLS", file);
        ASSERT_GE(n, 0);
        HWND window = WindowFindByFile(n);
        ASSERT_NE(window, 0);
        SheetWindowRecord* record = SheetWindowRecordOf(window);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->view, nullptr);
        EXPECT_EQ(record->view->requestedZoom, c.zoom);
        EXPECT_EQ((record->view->viewBits & kViewGrid) != 0, c.grid);
        if (c.ownColour) {
            EXPECT_EQ(record->view->gridColour, PaletteNearestRgb(RGB(c.red, c.green, c.blue)));
        }
    }
}

// The print scale or fit of SETUP with WSBOOL's fit flag before or after
// it, and PROTECT.
TEST_F(DressedWorkbook, ScaleFitAndProtectionArrive) {
    struct Case {
        const char* what;
        bool fitFlag;
        bool flagAfter;
        uint16_t scale, wide, tall;
        bool protect;
        uint16_t shownScale;
        uint8_t compression;       // the program's fit bits
        bool logged;
    };
    const Case cases[] = {
        {"a scale of 75", false, false, 75, 1, 1, false, 75, 0x00, false},
        {"a scale past what the program prints", false, false, 999, 1, 1, true, 400, 0x00, false},
        {"fit on one page", true, false, 100, 1, 1, false, 100, 0xE0, false},
        {"fit the columns on a page's width", true, true, 100, 1, 0, false, 100, 0x80, false},
        {"fit the rows on a page's height", true, false, 100, 0, 1, true, 100, 0x40, false},
        {"fit on two by three pages", true, false, 100, 2, 3, false, 100, 0xE0, true},
    };
    for (int version : {4, 5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(version));
            Records wsbool = Rec(0x0081, Body().U16(c.fitFlag ? 0x05C1 : 0x04C1));
            Records setup = Rec(0x00A1, Body().U16(9).U16(c.scale).U16(1).U16(c.wide).U16(c.tall).U16(0x0002));
            if (version == 5) setup = Rec(0x00A1, Body().U16(9).U16(c.scale).U16(1).U16(c.wide).U16(c.tall).U16(0x0002)
                                                       .U16(300).U16(300).F64(0.5).F64(0.5).U16(1));
            Records sheet = biff::Bof(version, 0x10) + biff::Dimensions(version, 1, 1) + biff::Number(version, 0, 0, 1) +
                            (c.flagAfter ? setup + wsbool : wsbool + setup);
            if (c.protect) sheet += Rec(0x0012, Body().U16(1));
            sheet += biff::Eof();
            Records file = version == 5 ? biff::Workbook5(biff::Font(5) + PlainXfs(5), {{"Ark", sheet}}) : sheet;
            ASSERT_EQ(WorksheetEraseAll(), 0);
            FileId n = Open("SCALE.XLS", file);
            ASSERT_GE(n, 0);
            const FmtLayerRecord* layer = FmtLayerOfFile(n);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kScale), c.shownScale);
            EXPECT_EQ(layer->page.bytes[FmtPage::kFlags] & FmtPage::kFlagCompressionMask, c.compression);
            EXPECT_EQ((SheetAttrDefault(FileFirstSheet(n)) & kAttrProtected) != 0, c.protect);
            std::error_code ec;
            bool log = std::filesystem::exists(root / "SCALE.LOG", ec);
            EXPECT_EQ(log, c.logged);
            if (log) {
                std::ifstream in(root / "SCALE.LOG", std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_NE(text.find("fylle 2x3 sider"), std::string::npos) << text;
                std::filesystem::remove(root / "SCALE.LOG", ec);
            }
        }
    }
}

// NAME records as range names: a plain range of the sheet, the same text
// again, a long text, a relative reference, built-in names, a hidden one;
// in version 5 an area with its sheet and a name of a sheet's own.
TEST_F(DressedWorkbook, NamesOfPlainRangesBecomeRangeNames) {
    auto area = [](unsigned r1, unsigned r2, unsigned c1, unsigned c2) {
        return Body().U8(0x25).U16(r1).U16(r2).U8(c1).U8(c2).b;
    };
    auto area3d = [](unsigned sheet, unsigned r1, unsigned r2, unsigned c1, unsigned c2) {
        Body b;
        b.U8(0x3B).U16(0xFFFF);
        for (int i = 0; i < 8; ++i) b.U8(0);
        return b.U16(sheet).U16(sheet).U16(r1).U16(r2).U8(c1).U8(c2).b;
    };
    auto name = [](int version, unsigned options, const std::string& text, const Records& def, unsigned own = 0) {
        Body b;
        b.U16(options).U8(0).U8(static_cast<unsigned>(text.size())).U16(static_cast<unsigned>(def.size()));
        if (version == 5) b.U16(0).U16(own).U8(0).U8(0).U8(0).U8(0);
        for (char c : text) b.U8(static_cast<uint8_t>(c));
        b.Raw(def);
        return Rec(version == 5 ? 0x0018 : 0x0218, b);
    };
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        auto plain = [&](unsigned r1, unsigned r2, unsigned c1, unsigned c2) {
            return version == 5 ? area3d(0, r1, r2, c1, c2) : area(r1, r2, c1, c2);
        };
        Records names = name(version, 0, "Salg", plain(0, 2, 0, 1)) + name(version, 0, "Salg", plain(4, 4, 0, 0)) +
                        name(version, 0, "Et svaert langt navn", plain(1, 1, 1, 1)) +
                        name(version, 0, "Relativ", Body().U8(0x25).U16(0xC000).U16(0xC001).U8(0).U8(0).b) +
                        name(version, 0x20, std::string(1, '\x14'), plain(2, 2, 2, 2)) +
                        name(version, 0x20, std::string(1, '\x04'), plain(0, 9, 0, 3)) +
                        name(version, 0x01, "Skjult", plain(0, 0, 0, 0));
        if (version == 5) {
            names += name(5, 0, "Andres", area3d(1, 0, 0, 0, 0)) + name(5, 0, "Eget", area(3, 3, 3, 3), 2);
        }
        Records first = biff::Bof(version, 0x10) + biff::Dimensions(version, 10, 4) + biff::Number(version, 0, 0, 1) +
                        biff::Eof();
        Records second = biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 1) + biff::Number(5, 0, 0, 2) + biff::Eof();
        Records file = version == 5 ? biff::Workbook5(biff::Font(5) + PlainXfs(5) + names, {{"Ark", first}, {"Andre", second}})
                                    : biff::Bof(4, 0x10) + names + biff::Dimensions(4, 10, 4) + biff::Number(4, 0, 0, 1) +
                                          biff::Eof();
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("NAMES.XLS", file);
        ASSERT_GE(n, 0);
        auto got = wstest::Names(n, false);
        EXPECT_EQ(got["SALG"], "0:0:0..0:1:2");
        EXPECT_EQ(got["SA01"], "0:0:4..0:0:4") << "the same text again";
        EXPECT_EQ(got["ET SVAERT LANGT"], "0:1:1..0:1:1") << "cut to 15 bytes";
        EXPECT_EQ(got.count("RELATIV"), 0u) << "a relative reference is no range";
        EXPECT_EQ(got["XL__020___"], "0:2:2..0:2:2") << "a built-in name without a text of its own";
        EXPECT_EQ(got["DATABASE"], "0:0:0..0:3:9");
        EXPECT_EQ(got.count("SKJULT"), 0u) << "hidden";
        if (version == 5) {
            EXPECT_EQ(got["ANDRES"], "1:0:0..1:0:0") << "on the second sheet";
            EXPECT_EQ(got["EGET"], "1:3:3..1:3:3") << "a sheet's own name on its own sheet";
        }
    }
}

// A workbook that counts its dates from 1904: a number shown as a date
// is the same date here, other numbers stay as they are.
TEST_F(DressedWorkbook, DatesOfThe1904SystemAreTheSameDates) {
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        Records date1904 = Rec(0x0022, Body().U16(1));
        Records cells = biff::Number(version, 0, 0, 0, 16) + biff::Number(version, 1, 0, 5) +
                        Rec(0x027E, Body().U16(2).U16(0).U16(16).U32(36526u << 2 | 2));
        Records file;
        if (version == 5) {
            // Built-in format 14 is a date.
            Look plain;
            Records formats = biff::Font(5) + PlainXfs(5) + CellXf(5, plain, {0, false, 0x3F, 14});
            file = biff::Workbook5(date1904 + formats, {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 3, 1) + cells +
                                                                    biff::Eof()}});
        } else {
            Records formats = Rec(0x041E, Body().U16(0).Text8("General")) + Rec(0x041E, Body().U16(1).Text8("d-mmm-yy")) +
                              biff::Font(4) + PlainXfs(4) + CellXf(4, Look{}, {0, false, 0x3F, 1});
            file = biff::Bof(4, 0x10) + date1904 + formats + biff::Dimensions(4, 3, 1) + cells + biff::Eof();
        }
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("DATES.XLS", file);
        ASSERT_GE(n, 0);
        auto cells_ = wstest::Cells(n);
        EXPECT_EQ(cells_.at("0:0:0"), "N1462") << "1 January 1904";
        EXPECT_EQ(cells_.at("0:0:1"), "N5") << "not a date";
        EXPECT_EQ(cells_.at("0:0:2"), "N37988") << "an RK date";
        std::ifstream in(root / "DATES.LOG", std::ios::binary);
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("datoene er flyttet"), std::string::npos) << log;
    }
}

// Version 2 keeps its print area as a name of that text, and its other
// names as they are.
TEST_F(DressedWorkbook, Version2NamesGiveThePrintAreaAndRangeNames) {
    auto name2 = [](const std::string& text, const Records& def) {
        Body b;
        b.U8(0).U8(0).U8(0).U8(static_cast<unsigned>(text.size())).U8(static_cast<unsigned>(def.size()));
        for (char c : text) b.U8(static_cast<uint8_t>(c));
        b.Raw(def).U8(static_cast<unsigned>(def.size()));
        return Rec(0x0018, b);
    };
    Records area = Body().U8(0x25).U16(0).U16(4).U8(0).U8(2).b;
    Records file = biff::Bof(2, 0x10) + biff::Font(2) + name2("Print_Area", area) + name2("Tabell", area) +
                   biff::Dimensions(2, 5, 3) + biff::Number(2, 0, 0, 1) + biff::Eof();
    FileId n = Open("NAMES2.XLS", file);
    ASSERT_GE(n, 0);
    const FmtLayerRecord* layer = FmtLayerOfFile(n);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->printRanges[0], nullptr) << "the print area";
    RangeRect r = RangeRectFromRecord(*layer->printRanges[0]);
    EXPECT_EQ(r.endRow, 4);
    EXPECT_EQ(r.endColumn, 2);
    auto names = wstest::Names(n, false);
    EXPECT_EQ(names["TABELL"], "0:0:0..0:2:4");
}

// Version 2's column formats (COLUMNDEFAULT) and drawn objects, which
// the log names.
TEST_F(DressedWorkbook, Version2ColumnFormatsCoverTheirColumns) {
    // Columns B and C: B centred, C with a box around it.
    Records columns = Rec(0x0020, Body().U16(1).U16(3).U8(0x40).U8(0).U8(0x02).U8(0x40).U8(0).U8(0x78));
    Records file = biff::Bof(2, 0x10) + biff::Font(2) + biff::Dimensions(2, 4, 4) + columns +
                   biff::Number(2, 0, 0, 1) + biff::Number(2, 3, 3, 1) + biff::Eof();
    FileId n = Open("COLUMNS2.XLS", file);
    ASSERT_GE(n, 0);
    uint8_t record[14];
    StyleAt(n, 1, 2, record);
    EXPECT_EQ(Read(record).h, 3) << "B centred";
    StyleAt(n, 2, 3, record);
    Shown d = Read(record);
    for (int side = 0; side < 4; ++side) EXPECT_EQ(d.lines[side], 1) << side;
    StyleAt(n, 0, 2, record);
    EXPECT_EQ(Read(record).h, 0) << "A has no column format";
}

TEST_F(DressedWorkbook, DrawnObjectsTheProgramCannotHoldAreLogged) {
    Records obj = Rec(0x005D, Body().U32(1).U16(2).U16(1).Raw(Records(24, 0)));
    Records file = biff::Workbook5(biff::Font(5) + PlainXfs(5), {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 1) +
                                                                           biff::Number(5, 0, 0, 1) + obj + biff::Eof()}});
    FileId n = Open("OBJ.XLS", file);
    ASSERT_GE(n, 0);
    std::ifstream in(root / "OBJ.LOG", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Et tegnet objekt (type 2)"), std::string::npos) << log;
    EXPECT_EQ(wstest::Cells(n).at("0:0:0"), "N1");
}

// A workbook whose formulas read other files: the log names each file
// once.
TEST_F(DressedWorkbook, OtherFilesTheFormulasReadAreNamedInTheLog) {
    auto externSheet = [](const std::string& text) { return Rec(0x0017, Body().Text8(text)); };
    Records globals = biff::Font(5) + PlainXfs(5) + Rec(0x0016, Body().U16(3)) +
                      externSheet(std::string("\x01\x01" "C\x03" "DATA\x03[PRIS.XLS]Ark1", 23)) +
                      externSheet(std::string("\x01\x01" "C\x03" "DATA\x03[PRIS.XLS]Ark2", 23)) + externSheet("\x02");
    Records file = biff::Workbook5(globals, {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 1) +
                                                         biff::Number(5, 0, 0, 1) + biff::Eof()}});
    FileId n = Open("LINKS.XLS", file);
    ASSERT_GE(n, 0);
    std::ifstream in(root / "LINKS.LOG", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = log.find("Eksterne filer.");
    ASSERT_NE(at, std::string::npos) << log;
    size_t listed = log.find("  C:\\DATA\\PRIS.XLS\r\n", at);
    EXPECT_NE(listed, std::string::npos) << log;
    EXPECT_EQ(log.find("PRIS.XLS", listed + 20), std::string::npos) << "once a file" << log;
    EXPECT_NE(log.find("listen over eksterne filer.", at), std::string::npos) << log;
}

// A formula that reads a name of another file keeps the value the other
// program computed; the workbook opens (it was refused as damaged).
TEST_F(DressedWorkbook, AFormulaReadingANameOfAnotherFileKeepsItsValue) {
    Records nameX = Body().U8(0x39).U16(1).Raw(Records(8, 0)).U16(1).Raw(Records(12, 0)).b;
    Records formula = Rec(0x0006, Body().U16(0).U16(1).U16(15).F64(42).U16(0).U32(0)
                                      .U16(static_cast<unsigned>(nameX.size())).Raw(nameX));
    Records globals = biff::Font(5) + PlainXfs(5) + Rec(0x0016, Body().U16(1)) +
                      Rec(0x0017, Body().Text8(std::string("\x01" "C\x03" "DATA\x03[PRIS.XLS]Ark1", 22)));
    Records file = biff::Workbook5(globals, {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 2) +
                                                         biff::Number(5, 0, 0, 1) + formula + biff::Eof()}});
    FileId n = Open("NAMEX.XLS", file);
    ASSERT_GE(n, 0);
    EXPECT_EQ(wstest::Cells(n).at("0:0:0"), "N1");
    ASSERT_EQ(wstest::Cells(n).count("0:1:0"), 1u);
    EXPECT_NE(wstest::Cells(n).at("0:1:0").find("42"), std::string::npos) << wstest::Cells(n).at("0:1:0");
}

// The cells of an array formula whose records come after its ARRAY take
// their values from their own records, found through the sheet's INDEX
// and DBCELL when they can be trusted, else by reading the sheet.
TEST_F(DressedWorkbook, ArrayCellsFindTheirValuesThroughTheIndexOrWithoutIt) {
    auto formula = [](unsigned row, unsigned column, double v, const Records& tokens) {
        return Rec(0x0006, Body().U16(row).U16(column).U16(15).F64(v).U16(0).U32(0).U16(static_cast<unsigned>(tokens.size()))
                               .Raw(tokens));
    };
    auto part = [&](unsigned row, double v) { return formula(row, 1, v, Body().U8(0x01).U16(0).U16(1).b); };
    Records area = Body().U8(0x25).U16(0xC000).U16(0xC001).U8(0).U8(0).U8(0x1E).U16(2).U8(0x05).b;
    Records array = Rec(0x0221, Body().U16(0).U16(1).U8(1).U8(1).U16(0).U32(0).U16(static_cast<unsigned>(area.size()))
                                    .Raw(area));
    Records rows = Rec(0x0208, Body().U16(0).U16(0).U16(2).U16(255).U16(0).U16(0).U32(0x100)) +
                   Rec(0x0208, Body().U16(1).U16(0).U16(2).U16(255).U16(0).U16(0).U32(0x100));
    Records cells = biff::Number(5, 0, 0, 2) + biff::Number(5, 1, 0, 3) + part(0, 4) + array + part(1, 6);
    enum Kind { kTrusted, kPointingAmiss, kNone };
    for (Kind kind : {kTrusted, kPointingAmiss, kNone}) {
        SCOPED_TRACE(kind);
        // The sheet's records with the positions filled in once its place
        // in the stream is known.
        auto sheetOf = [&](uint32_t sheetAt) {
            Records head = biff::Bof(5, 0x10);
            Records dims = biff::Dimensions(5, 2, 2);
            uint32_t indexSize = 4 + 16;
            uint32_t rowsAt = sheetAt + static_cast<uint32_t>(head.size()) + (kind == kNone ? 0 : indexSize) +
                              static_cast<uint32_t>(dims.size());
            uint32_t dbcellAt = rowsAt + static_cast<uint32_t>(rows.size() + cells.size());
            uint32_t position = kind == kTrusted ? dbcellAt : rowsAt + 3;
            Records index = Rec(0x020B, Body().U32(0).U16(0).U16(2).U32(0).U32(position));
            Records dbcell = Rec(0x00D7, Body().U32(dbcellAt - rowsAt).U16(0));
            return head + (kind == kNone ? Records{} : index) + dims + rows + cells + dbcell + biff::Eof();
        };
        Records globals = biff::Font(5) + PlainXfs(5);
        Records first = biff::Workbook5(globals, {{"Matrise", sheetOf(0)}});
        uint32_t sheetAt = static_cast<uint32_t>(first.size() - sheetOf(0).size());
        ASSERT_EQ(WorksheetEraseAll(), 0);
        // Opened without the idle time that would recalculate the cells:
        // the values are the ones read.
        Write("INDEXED.XLS", biff::Workbook5(globals, {{"Matrise", sheetOf(sheetAt)}}));
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\INDEXED.XLS", nullptr, &n), 0);
        auto got = wstest::Cells(n);
        ASSERT_EQ(got.count("0:1:1"), 1u);
        EXPECT_NE(got.at("0:1:0").find("=4"), std::string::npos) << got.at("0:1:0");
        EXPECT_NE(got.at("0:1:1").find("=6"), std::string::npos) << got.at("0:1:1");
    }
}

}  // namespace

namespace {

// A formula of sheet "Salg" that reads cell A1 of the bundle's second
// sheet, "Satser", twice over: a 3-D token of the sheet alone, as bundles
// saved here carry it.
biff::Records SheetReferenceFormula(int version, double cached) {
    Records tokens = Body().U8(0x3A).U16(0xFFFF).Raw(Records(8, 0)).U16(1).U16(1).U16(0).U8(0).U8(0x1E).U16(2).U8(0x05).b;
    Body b;
    b.U16(0).U16(0).U16(15).F64(cached).U16(0);
    if (version == 5) b.U32(0);
    return Rec(version == 5 ? 0x0006 : 0x0406, b.U16(static_cast<unsigned>(tokens.size())).Raw(tokens));
}

}  // namespace

namespace {

TEST_F(DressedWorkbook, AReferenceToAnotherSheetOfABundleStaysAFormula) {
    Records externs = Rec(0x0016, Body().U16(1)) + Rec(0x0017, Body().Text8("\x03Satser"));
    Records salg = biff::Bof(4, 0x10) + biff::Dimensions(4, 1, 1) + externs + SheetReferenceFormula(4, 42) + biff::Eof();
    Records satser = biff::Bof(4, 0x10) + biff::Dimensions(4, 1, 1) + biff::Number(4, 0, 0, 21) + biff::Eof();
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = Open("BUNDLE.XLW", biff::Bundle4(biff::Font(4), {{"Salg", salg}, {"Satser", satser}}));
    ASSERT_GE(n, 0);
    auto cells = wstest::Cells(n);
    EXPECT_EQ(cells.at("0:0:0"), "F+$Satser:$A$1*2=42");
    EXPECT_EQ(cells.at("1:0:0"), "N21");
}

// A workbook saved here as a bundle opens here again with its formulas:
// references to the other sheets were read back as their values.
TEST_F(DressedWorkbook, ABundleSavedHereReopensWithItsReferencesToOtherSheets) {
    Records salg = biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 1) + SheetReferenceFormula(5, 42) + biff::Eof();
    Records satser = biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 1) + biff::Number(5, 0, 0, 21) + biff::Eof();
    Records globals = biff::Font(5) + PlainXfs(5);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = Open("KILDE.XLS", biff::Workbook5(globals, {{"Salg", salg}, {"Satser", satser}}));
    ASSERT_GE(n, 0);
    ASSERT_EQ(wstest::Cells(n).at("0:0:0"), "F+$Satser:$A$1*2=42");
    FileId back = SaveAndReopen("D:\\KOPI.XLW");
    ASSERT_GE(back, 0);
    auto cells = wstest::Cells(back);
    EXPECT_EQ(cells.at("0:0:0"), "F+$Satser:$A$1*2=42");
    EXPECT_EQ(cells.at("1:0:0"), "N21");
    // Still a formula: a new value on the other sheet reaches it.
    wstest::Enter(AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(back) + 1)), "5");
    RecalcIfNeeded(true);
    EXPECT_EQ(wstest::Cells(back).at("0:0:0"), "F+$Satser:$A$1*2=10");
}

}  // namespace

namespace {

// A cell format of another font (its index in the FONT records, which
// skip number 4 from version 5 on).
Records WithFont(Records xf, unsigned font) {
    xf[4] = static_cast<uint8_t>(font);
    return xf;
}

// Rows and columns without cell records show the file's default look as
// far as the program holds one: the font of cell format 15 is the file's
// default font, and its alignment the sheet's default label prefix, so
// that labels typed later line up as the file's do. Cells of a format of
// their own keep theirs.
TEST_F(DressedWorkbook, CellsWithoutRecordsShowTheFilesDefaultLook) {
    struct Case {
        const char* what;
        int version;
        uint8_t align;     // of cell format 15
        char prefix;       // the sheet's default label prefix
    };
    const Case cases[] = {
        {"centred, version 5", 5, 2, '^'},
        {"right-aligned, version 4", 4, 3, '"'},
        {"filled, version 3", 3, 4, '\\'},
        {"general, version 5", 5, 0, '\''},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Records formats = biff::Font(c.version, "Times New Roman", 240) + biff::Font(c.version, "Arial", 200);
        for (int i = 0; i < 15; ++i) formats += CellXf(c.version, Look{}, Kin{0, true});
        formats += CellXf(c.version, Aligned(c.align));
        formats += WithFont(CellXf(c.version, Aligned(1)), 1);
        Records cells = biff::Label(c.version, 0, 0, "Eget", 16) + biff::Number(c.version, 1, 1, 5, 15);
        Records sheet = biff::Bof(c.version, 0x10) + (c.version == 5 ? Records{} : formats) +
                        biff::Dimensions(c.version, 2, 2) + cells + biff::Eof();
        Records file = c.version == 5 ? biff::Workbook5(formats, {{"Ark", sheet}}) : sheet;
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("STANDARD.XLS", file);
        ASSERT_GE(n, 0);
        int s = FileFirstSheet(n);
        uint8_t record[14];
        FmtFontDesc font;
        StyleAt(n, 5, 20, record, &font);
        EXPECT_STREQ(font.face, "Times New Roman") << "a cell without a record";
        EXPECT_EQ(font.size, 12);
        StyleAt(n, 0, 0, record, &font);
        EXPECT_STREQ(font.face, "Arial") << "a cell of a font of its own";
        EXPECT_EQ(font.size, 10);
        EXPECT_EQ(SheetLabelPrefix(s), c.prefix);
        wstest::Enter(AddrMake(3, 4, static_cast<uint32_t>(s)), "Ny");
        EXPECT_EQ(wstest::Cells(n).at("0:3:4"), std::string("L") + c.prefix + "Ny");
        if (c.prefix == '^') {
            // A look at it: the typed label centred in the file's font.
            wstest::Enter(AddrMake(3, 6, static_cast<uint32_t>(s)), "1234");
            wstest::Settle();
            EXPECT_TRUE(HeadlessWritePng((::testing::TempDir() + "default_look.png").c_str()));
        }
    }
}

}  // namespace

namespace {

// External names are read in the form of their version, so that a formula
// naming one finds its definition (version 5's were not read at all, and
// such a workbook was refused as damaged): a name without a definition
// first, then one of cell A1 of the sheet itself, which a formula in B1
// names.
TEST_F(DressedWorkbook, ExternalNamesAreReadInTheFormOfTheirVersion) {
    const Records reference = Body().U8(0x24).U16(0).U8(0).b;
    struct Case {
        const char* what;
        int version;
        Records undefined, defined, tokens;
    };
    const Case cases[] = {
        {"version 2: no options, an empty definition", 2,
         Rec(0x0023, Body().Text8("Tom").U16(0)),
         Rec(0x0023, Body().Text8("Forste").U16(static_cast<unsigned>(reference.size())).Raw(reference)),
         Body().U8(0x1A).Raw(Records(4, 0)).U16(1).U8(0).U8(0x23).U16(2).Raw(Records(5, 0)).U8(0x1B).Raw(Records(3, 0)).b},
        {"version 3: option bit 1, no definition part", 3,
         Rec(0x0223, Body().U16(0x0002).Text8("Lenke")),
         Rec(0x0223, Body().U16(0).Text8("Forste").U16(static_cast<unsigned>(reference.size())).Raw(reference)),
         Body().U8(0x1A).Raw(Records(6, 0)).U16(1).Raw(Records(2, 0)).U8(0x23).U16(2).Raw(Records(8, 0)).U8(0x1B)
             .Raw(Records(4, 0)).b},
        {"version 5: cached values (bit 4), then a standard name", 5,
         Rec(0x0023, Body().U16(0x0010).U32(0).Text8("Verdier").U8(1).F64(3)),
         Rec(0x0023, Body().U16(0).U32(0).Text8("Forste").U16(static_cast<unsigned>(reference.size())).Raw(reference)),
         Body().U8(0x39).U16(1).Raw(Records(8, 0)).U16(2).Raw(Records(12, 0)).b},
        {"version 5: a DDE name (bits 1 and 4), then a standard name", 5,
         Rec(0x0023, Body().U16(0x0012).U32(0).Text8("Emne")),
         Rec(0x0023, Body().U16(0).U32(0).Text8("Forste").U16(static_cast<unsigned>(reference.size())).Raw(reference)),
         Body().U8(0x39).U16(1).Raw(Records(8, 0)).U16(2).Raw(Records(12, 0)).b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body f;
        f.U16(0).U16(1);
        if (c.version == 2) {
            f.U8(0).U8(0).U8(0).F64(7).U8(0).U8(static_cast<unsigned>(c.tokens.size()));
        } else {
            f.U16(15).F64(7).U16(0);
            if (c.version == 5) f.U32(0);
            f.U16(static_cast<unsigned>(c.tokens.size()));
        }
        Records formula = Rec(c.version == 2 ? 0x0006 : c.version == 5 ? 0x0006 : 0x0206, f.Raw(c.tokens));
        Records externs = Rec(0x0016, Body().U16(1)) + Rec(0x0017, Body().Text8("\x02")) + c.undefined + c.defined;
        Records cells = biff::Number(c.version, 0, 0, 7) + formula;
        Records file;
        if (c.version == 5) {
            file = biff::Workbook5(biff::Font(5) + PlainXfs(5) + externs,
                                   {{"Ark", biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 2) + cells + biff::Eof()}});
        } else {
            file = biff::Bof(c.version, 0x10) + biff::Dimensions(c.version, 1, 2) + externs + cells + biff::Eof();
        }
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("EKSTERN.XLS", file);
        ASSERT_GE(n, 0);
        EXPECT_EQ(wstest::Cells(n).at("0:1:0"), "F+$A$1=7");
    }
}

}  // namespace

namespace {

// A formula whose conversion needs the value of a cell on another sheet
// (the field of a database function counts from 1 there and from 0 here)
// finds that cell through that sheet's own INDEX, or by reading that
// sheet when its INDEX cannot be trusted or it has none, in a workbook
// and in a bundle.
TEST_F(DressedWorkbook, AFormulaFindsAValueOnAnotherSheetThroughThatSheetsIndex) {
    enum Index { kTrusted, kPointingAmiss, kNone };
    struct Case {
        const char* what;
        int version;
        Index index;
    };
    const Case cases[] = {
        {"version 5, its INDEX and DBCELL", 5, kTrusted},
        {"version 5, an INDEX pointing amiss", 5, kPointingAmiss},
        {"version 5, no INDEX", 5, kNone},
        {"a bundle, its INDEX counting from its BUNDLEHEADER", 4, kTrusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int v = c.version;
        Records tokens = Body().U8(0x25).U16(0).U16(2).U8(0).U8(1).U8(0x3A).U16(0xFFFF).Raw(Records(8, 0)).U16(1).U16(1)
                             .U16(0).U8(0).U8(0x25).U16(0).U16(1).U8(3).U8(3).U8(0x22).U8(3).U16(41).b;
        Body f;
        f.U16(0).U16(5).U16(15).F64(5).U16(0);
        if (v == 5) f.U32(0);
        Records formula = Rec(v == 5 ? 0x0006 : 0x0406, f.U16(static_cast<unsigned>(tokens.size())).Raw(tokens));
        Records ark = biff::Bof(v, 0x10) + biff::Dimensions(v, 3, 6) + biff::Label(v, 0, 0, "Navn") +
                      biff::Label(v, 0, 1, "Sum") + biff::Label(v, 1, 0, "a") + biff::Number(v, 1, 1, 5) +
                      biff::Label(v, 2, 0, "b") + biff::Number(v, 2, 1, 6) + biff::Label(v, 0, 3, "Navn") +
                      biff::Label(v, 1, 3, "a") + formula + biff::Eof();
        // The other sheet, its positions filled in once its place (and
        // the base its INDEX counts from) are known.
        auto felt = [&](uint32_t sheetAt, uint32_t base) {
            Records head = biff::Bof(v, 0x10);
            Records dims = biff::Dimensions(v, 1, 1);
            Records row = Rec(0x0208, Body().U16(0).U16(0).U16(1).U16(255).U16(0).U16(0).U32(0x100));
            Records number = biff::Number(v, 0, 0, 2);
            const uint32_t indexSize = 4 + 16;
            uint32_t rowsAt = sheetAt + static_cast<uint32_t>(head.size()) + (c.index == kNone ? 0 : indexSize) +
                              static_cast<uint32_t>(dims.size());
            uint32_t dbcellAt = rowsAt + static_cast<uint32_t>(row.size() + number.size());
            uint32_t position = c.index == kPointingAmiss ? rowsAt + 3 : v == 5 ? dbcellAt : rowsAt;
            Records index = Rec(v == 5 ? 0x020B : 0x040B, Body().U32(0).U16(0).U16(1).U32(0).U32(position - base));
            Records dbcell = v == 5 ? Rec(0x00D7, Body().U32(dbcellAt - rowsAt).U16(0)) : Records{};
            return head + (c.index == kNone ? Records{} : index) + dims + row + number + dbcell + biff::Eof();
        };
        Records file;
        if (v == 5) {
            Records globals = biff::Font(5) + PlainXfs(5);
            Records first = biff::Workbook5(globals, {{"Ark", ark}, {"Felt", felt(0, 0)}});
            uint32_t at = static_cast<uint32_t>(first.size() - felt(0, 0).size());
            file = biff::Workbook5(globals, {{"Ark", ark}, {"Felt", felt(at, 0)}});
        } else {
            Records first = biff::Bundle4(biff::Font(4), {{"Ark", ark}, {"Felt", felt(0, 0)}});
            uint32_t at = static_cast<uint32_t>(first.size() - 4 - felt(0, 0).size());
            uint32_t header = at - static_cast<uint32_t>(Rec(0x008F, Body().U32(0).Text8("Felt")).size());
            file = biff::Bundle4(biff::Font(4), {{"Ark", ark}, {"Felt", felt(at, header)}});
        }
        ASSERT_EQ(WorksheetEraseAll(), 0);
        Write("FELT.XLS", file);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\FELT.XLS", nullptr, &n), 0);
        auto cells = wstest::Cells(n);
        ASSERT_EQ(cells.count("0:5:0"), 1u);
        EXPECT_NE(cells.at("0:5:0").find("$Felt:$A$1-1"), std::string::npos) << cells.at("0:5:0");
        EXPECT_FALSE(std::filesystem::exists(root / "FELT.LOG")) << "no argument without its value";
    }
}

}  // namespace

namespace {

// The workspace of a bundle: the display switches it left off are off
// here too once the workbook is open, those on stay as they are; its text
// record is a loss the log names.
TEST_F(DressedWorkbook, ABundlesWorkspaceSwitchesTheDisplayAndItsTextIsLogged) {
    StatusBarShow(true, false);
    ASSERT_TRUE(StatusBarIsOn());
    Records workspace = biff::Font(4) + Rec(0x0046, Body().U16(1)) + Rec(0x0048, Body().U16(0)) +
                        Rec(0x00A3, Body().U8(0).U8(0).Text8("Budsjett"));
    Records sheet = biff::Bof(4, 0x10) + biff::Dimensions(4, 1, 1) + biff::Number(4, 0, 0, 1) + biff::Eof();
    FileId n = Open("ROM.XLW", biff::Bundle4(workspace, {{"Ark", sheet}}));
    ASSERT_GE(n, 0);
    EXPECT_FALSE(StatusBarIsOn()) << "the status bar was off";
    EXPECT_EQ(wstest::Cells(n).at("0:0:0"), "N1");
    std::ifstream in(root / "ROM.LOG", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("tekst Budsjett er ikke lest inn."), std::string::npos) << log;
    StatusBarShow(true, false);
}

}  // namespace

namespace {

// A date format of the form the country settings show the program's own
// international dates in arrives as that international date, whichever
// order of day, month and year the settings put them in; one with the
// month's name stays the day-month-year date.
TEST_F(DressedWorkbook, DatesInTheFormOfTheCountrySettingsAreTheProgramsInternationalDates) {
    struct Case {
        int form;            // the country settings' date form
        const char* format;
        uint32_t code;
    };
    const Case cases[] = {
        {0, "mm/dd/yy", 0x79}, {1, "dd/mm/yy", 0x79}, {2, "dd.mm.yy", 0x79}, {3, "yy-mm-dd", 0x79},
        {1, "dd/mm", 0x7A},    {2, "dd.mm", 0x7A},    {1, "dd-mmm-yy", 0x72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(IntlDateFormSet(c.form), 0);
        Records globals = biff::Font(5) + Rec(0x041E, Body().U16(164).Text8(c.format)) + PlainXfs(5) +
                          CellXf(5, Look{}, Kin{0, false, 0x3F, 164});
        Records sheet = biff::Bof(5, 0x10) + biff::Dimensions(5, 1, 1) + biff::Number(5, 0, 0, 34334, 16) + biff::Eof();
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open("DATO.XLS", biff::Workbook5(globals, {{"Ark", sheet}}));
        ASSERT_GE(n, 0);
        EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, FileFirstSheet(n))) & kAttrFormatMask, c.code);
    }
    IntlDateFormSet(0);
}

}  // namespace
