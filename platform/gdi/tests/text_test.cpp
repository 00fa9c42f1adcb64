// Fonts, metrics, text output and DrawText. Glyph shapes depend on the
// installed fonts, so the checks count pixels in regions.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/tests/gdi_test_util.h"

namespace {

// Checks text measuring and drawing against each other: a test selects a font, takes sizes from
// Metrics and Width, then draws on the canvas and counts pixels inside and outside the box those
// sizes predict. Both helpers read whatever font and spacing dc_ holds at that moment, so they
// have to be called while the font under test is selected. Tests that create a font select the old
// one again before deleting theirs, since a font must not be deleted while a DC holds it.
class TextTest : public CanvasTest {
protected:
    // GetTextExtent packs the width into the low word and the height into the high one. Character
    // spacing set on the DC is part of the width.
    int Width(const char* s) { return LOWORD(GetTextExtent(dc_, s, static_cast<int>(std::strlen(s)))); }
    TEXTMETRIC Metrics() {
        TEXTMETRIC tm;
        EXPECT_TRUE(GetTextMetrics(dc_, &tm));
        return tm;
    }
};

TEST_F(TextTest, SystemFontLooksLikeTheVgaOne) {
    TEXTMETRIC tm = Metrics();
    EXPECT_GE(tm.tmHeight, 15);
    EXPECT_LE(tm.tmHeight, 18);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_GE(tm.tmAveCharWidth, 5);
    EXPECT_LE(tm.tmAveCharWidth, 10);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    // The flag's name is the reverse of its meaning: TMPF_FIXED_PITCH is set for a variable-pitch
    // font and clear for a fixed one.
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << "variable pitch";
    char face[LF_FACESIZE];
    EXPECT_EQ(GetTextFace(dc_, sizeof face, face), 6);
    EXPECT_STREQ(face, "System");
    // Four bytes hold three characters and the terminator, so the name is cut to "Sys" rather than
    // left unterminated.
    char tiny[4];
    GetTextFace(dc_, sizeof tiny, tiny);
    EXPECT_STREQ(tiny, "Sys");
}

TEST_F(TextTest, FontSizesFollowTheLogicalFont) {
    // Cell heights are given as ranges because the installed fonts decide the exact leading.
    struct Case {
        const char* face;
        int height;
        int minCell;
        int maxCell;
    };
    const Case cases[] = {
        {"Arial", -11, 12, 15},           // 8 points at 96 per inch
        {"Helv", -13, 14, 17},
        {"Times New Roman", -16, 17, 21},
        {"Courier New", 20, 18, 20},      // positive: the cell height
        {"Some Unknown Face", -11, 12, 16},
    };
    for (const Case& c : cases) {
        HFONT f = CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, c.face);
        ASSERT_NE(f, 0);
        HGDIOBJ old = SelectObject(dc_, f);
        TEXTMETRIC tm = Metrics();
        EXPECT_GE(tm.tmHeight, c.minCell) << c.face;
        EXPECT_LE(tm.tmHeight, c.maxCell) << c.face;
        // A negative height asks for the character height, which is the cell without its internal
        // leading: -11 must leave exactly 11, whatever the cell comes to. A positive height asks
        // for the cell itself, so Courier New at 20 is checked by its range alone.
        if (c.height < 0) {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height) << c.face;
        }
        EXPECT_EQ(HIWORD(GetTextExtent(dc_, "x", 1)), tm.tmHeight) << c.face;
        char face[LF_FACESIZE];
        GetTextFace(dc_, sizeof face, face);
        // The DC reports the name that was asked for, even for a face that another font stands in
        // for.
        EXPECT_STREQ(face, c.face);
        SelectObject(dc_, old);
        DeleteObject(f);
    }
}

TEST_F(TextTest, OldFaceNamesShareTheirSuccessorsFont) {
    // Compares fonts by the width of one long sentence: equal widths are taken as the same font,
    // different widths as different ones.
    auto widthIn = [&](const char* face) {
        HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(dc_, f);
        int w = Width("The quick brown fox jumps over the lazy dog");
        SelectObject(dc_, old);
        DeleteObject(f);
        return w;
    };
    EXPECT_EQ(widthIn("Helv"), widthIn("Arial"));
    EXPECT_EQ(widthIn("Tms Rmn"), widthIn("Times New Roman"));
    EXPECT_NE(widthIn("Times New Roman"), widthIn("Arial"));
    EXPECT_NE(widthIn("Courier New"), widthIn("Arial"));
    EXPECT_NE(widthIn("Nonexistent Face"), widthIn("Arial"));  // another family stands in
}

TEST_F(TextTest, FontWidthScalesTheAverageCharacter) {
    for (int width : {4, 8, 12}) {
        HFONT f = CreateFont(-12, width, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(dc_, f);
        TEXTMETRIC tm = Metrics();
        // The width passed to CreateFont stretches characters sideways only. The average may be
        // off by one pixel from rounding, but the character height must stay exactly 12.
        EXPECT_NEAR(tm.tmAveCharWidth, width, 1) << width;
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12) << width;
        SelectObject(dc_, old);
        DeleteObject(f);
    }
}

TEST_F(TextTest, ExtentsGrowWithTheText) {
    const char* s = "Regnskap for \xC5r 1994 \x96 \xF8konomi";  // code page 1252
    int prev = 0;
    // Measures each prefix from one byte upwards. The width has to grow strictly, so the spaces
    // and the bytes above 0x7F must each add at least one pixel too.
    for (int n = 1; n <= static_cast<int>(std::strlen(s)); ++n) {
        int w = LOWORD(GetTextExtent(dc_, s, n));
        EXPECT_GT(w, prev) << n;
        prev = w;
    }
    EXPECT_EQ(LOWORD(GetTextExtent(dc_, s, 0)), 0);
    SIZE sz;
    EXPECT_TRUE(GetTextExtentPoint(dc_, "abc", 3, &sz));
    EXPECT_EQ(sz.cx, Width("abc"));
    EXPECT_FALSE(GetTextExtentPoint(dc_, nullptr, 3, &sz));
    // Extra character spacing adds to each character.
    SetTextCharacterExtra(dc_, 2);
    // Three characters with 2 extra pixels each make 6, so the last character gets its spacing as
    // well.
    EXPECT_EQ(Width("abc"), sz.cx + 6);
    SetTextCharacterExtra(dc_, 0);

    // A fixed font: every character as wide as the next.
    SelectObject(dc_, GetStockObject(ANSI_FIXED_FONT));
    // The narrowest and widest letters only measure the same if the font is truly fixed.
    EXPECT_EQ(Width("iiii"), Width("WWWW"));
    int widths[3];
    EXPECT_TRUE(GetCharWidth(dc_, 'a', 'c', widths));
    EXPECT_EQ(widths[0], widths[2]);
    TEXTMETRIC tm = Metrics();
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
}

TEST_F(TextTest, TextOutDrawsInsideItsBox) {
    SetBkMode(dc_, TRANSPARENT);
    TextOut(dc_, 10, 20, "Hello", 5);
    int w = Width("Hello");
    TEXTMETRIC tm = Metrics();
    // TextOut takes the top left corner of the cell under the default alignment, so the box is the
    // text extent moved to (10, 20).
    RECT box{10, 20, 10 + w, 20 + tm.tmHeight};
    EXPECT_GT(CountColor(box, kBlack), 20);
    EXPECT_EQ(CountOutside(box), 0);

    // Opaque background: the whole cell takes the background colour.
    Clear(kWhite);
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, kBlue);
    SetTextColor(dc_, kRed);
    TextOut(dc_, 10, 20, "Hello", 5);
    // The two colours must add up to the whole cell, which leaves no room for blended edge pixels
    // or for gaps in the background.
    EXPECT_EQ(CountColor(box, kBlue) + CountColor(box, kRed), w * tm.tmHeight);
    EXPECT_GT(CountColor(box, kRed), 20);
    EXPECT_EQ(CountOutside(box), 0);

    // Right alignment ends the text at x.
    Clear(kWhite);
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_RIGHT);
    TextOut(dc_, 100, 20, "Hello", 5);
    EXPECT_EQ(CountOutside(RECT{100 - w, 20, 100, 20 + tm.tmHeight}), 0);
    SetTextAlign(dc_, TA_LEFT);
}

TEST_F(TextTest, ExtTextOutOpaqueClippedAndSpaced) {
    RECT r{5, 5, 60, 30};
    SetBkColor(dc_, kBlue);
    SetBkMode(dc_, TRANSPARENT);
    // No text: the rectangle filled with the background colour.
    ExtTextOut(dc_, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    // ETO_OPAQUE fills the rectangle even though the background mode is TRANSPARENT: 60 - 5 by 30
    // - 5 pixels.
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlue), 55 * 25);

    Clear(kWhite);
    RECT clip{10, 10, 20, 40};
    // The text starts at x = 0, left of the clip, and runs on past its right edge, so both sides
    // have to be cut.
    ExtTextOut(dc_, 0, 10, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr);
    EXPECT_EQ(CountOutside(clip), 0);
    EXPECT_GT(CountNot(clip, kWhite), 0);

    // Given spacing places each character.
    Clear(kWhite);
    // The distances replace the font's own advances, so the letters start at 0, 30 and 60. An "I"
    // fits in the first 15 pixels of its slot, and the other 15 must stay blank.
    const int dx[3] = {30, 30, 30};
    ExtTextOut(dc_, 0, 10, 0, nullptr, "III", 3, dx);
    TEXTMETRIC tm = Metrics();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(CountNot(RECT{i * 30, 10, i * 30 + 15, 10 + tm.tmHeight}, kWhite), 0) << i;
        EXPECT_EQ(CountNot(RECT{i * 30 + 15, 10, i * 30 + 30, 10 + tm.tmHeight}, kWhite), 0) << i;
    }
}

TEST_F(TextTest, DrawTextCalcRectAndWrap) {
    TEXTMETRIC tm = Metrics();
    RECT r{0, 0, 0, 0};
    // A length of -1 means the text runs to its terminator. DT_CALCRECT draws nothing; it sets the
    // rectangle's right and bottom instead.
    int h = DrawText(dc_, "Hello world", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, tm.tmHeight);
    EXPECT_EQ(r.right, Width("Hello world"));
    EXPECT_EQ(r.bottom, tm.tmHeight);

    // Wrapping: every line fits; more lines than one.
    const char* text = "Dette er en lang tekst som m\xE5 brytes over flere linjer i vinduet";
    RECT w{0, 0, 100, 0};
    // This height is used again below to build the box the same text is drawn in, so that box must
    // be as wide as this one, 100 pixels, for the lines to break alike.
    h = DrawText(dc_, text, -1, &w, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(h, 2 * tm.tmHeight);
    EXPECT_EQ(h % tm.tmHeight, 0);
    EXPECT_LE(w.right, 100);
    EXPECT_EQ(w.bottom, h);

    // A word wider than the rectangle stays whole on a line of its own; the
    // calculated rectangle widens to hold it.
    RECT narrow{0, 0, 30, 0};
    DrawText(dc_, "Sammenslutningen av", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    // The space at which the line breaks is not counted in the width.
    EXPECT_EQ(narrow.right, Width("Sammenslutningen"));
    EXPECT_EQ(narrow.bottom, 2 * tm.tmHeight);

    // Line ends break lines unless single-line is asked.
    RECT two{0, 0, 200, 0};
    // The pair \r\n is one break, not two: three lines here would mean that each character was
    // counted.
    EXPECT_EQ(DrawText(dc_, "a\r\nb", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(DrawText(dc_, "a\nb", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);

    // Drawing the wrapped text stays inside the rectangle.
    RECT box{10, 10, 110, 10 + h};
    DrawText(dc_, text, -1, &box, DT_WORDBREAK);
    EXPECT_EQ(CountOutside(box), 0);
    // Ink in the bottom line shows that drawing broke the text into as many lines as the
    // calculation did.
    EXPECT_GT(CountNot(RECT{10, 10 + h - tm.tmHeight, 110, 10 + h}, kWhite), 0) << "last line drawn";
}

TEST_F(TextTest, DrawTextAlignsHorizontallyAndVertically) {
    SetBkMode(dc_, TRANSPARENT);
    TEXTMETRIC tm = Metrics();
    int w = Width("Midt");
    struct Case {
        UINT fmt;
        RECT expect;
    };
    RECT r{0, 0, kW, 60};
    // Each expected box is the text's extent placed by the flags. The centred ones halve the free
    // space with integer division, so an odd pixel goes to the right or below.
    const Case cases[] = {
        {DT_LEFT | DT_SINGLELINE, {0, 0, w, tm.tmHeight}},
        {DT_RIGHT | DT_SINGLELINE, {kW - w, 0, kW, tm.tmHeight}},
        {DT_CENTER | DT_SINGLELINE, {(kW - w) / 2, 0, (kW - w) / 2 + w, tm.tmHeight}},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE,
         {(kW - w) / 2, (60 - tm.tmHeight) / 2, (kW - w) / 2 + w, (60 - tm.tmHeight) / 2 + tm.tmHeight}},
        {DT_BOTTOM | DT_SINGLELINE, {0, 60 - tm.tmHeight, w, 60}},
    };
    for (const Case& c : cases) {
        Clear(kWhite);
        RECT rc = r;
        DrawText(dc_, "Midt", -1, &rc, c.fmt);
        // The two checks work together: nothing outside the box shows the placement, and ink
        // inside it shows that something was drawn at all.
        EXPECT_EQ(CountOutside(c.expect), 0) << c.fmt;
        EXPECT_GT(CountNot(c.expect, kWhite), 10) << c.fmt;
    }
}

TEST_F(TextTest, DrawTextPrefixesAndTabs) {
    TEXTMETRIC tm = Metrics();
    RECT r{0, 0, 0, 0};
    DrawText(dc_, "&Fil", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, Width("Fil"));
    r = RECT{};
    DrawText(dc_, "A&&B", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    // A doubled ampersand stands for one literal ampersand and underlines nothing.
    EXPECT_EQ(r.right, Width("A&B"));
    r = RECT{};
    DrawText(dc_, "&Fil", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.right, Width("&Fil"));

    // The prefixed character is underlined: ink below the baseline.
    SetBkMode(dc_, TRANSPARENT);
    // The rows from the ascent down to the cell's bottom lie below the baseline. The plain text is
    // drawn first so that any ink it leaves there is not mistaken for the underline.
    RECT below{0, tm.tmAscent, kW, tm.tmHeight};
    RECT d{0, 0, kW, kH};
    DrawText(dc_, "Fil", -1, &d, DT_SINGLELINE);
    int plain = CountNot(below, kWhite);
    Clear(kWhite);
    DrawText(dc_, "&Fil", -1, &d, DT_SINGLELINE);
    EXPECT_GT(CountNot(below, kWhite), plain);

    // Tabs reach the next stop of eight average characters.
    r = RECT{};
    DrawText(dc_, "a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    // The "b" starts at the stop, not after the width of "a" plus a tab, so the width of "a" does
    // not appear in the sum.
    EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + Width("b"));
    // With DT_TABSTOP the high byte is the stop size (and no other flags).
    Clear(kWhite);
    RECT line{0, 0, kW, kH};
    // 4 << 8 is 0x400, the same bit as DT_CALCRECT. With DT_TABSTOP it has to be read as a stop
    // size of 4, or nothing would be drawn and the last check would fail.
    DrawText(dc_, "a\tb", -1, &line, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    int stop = 4 * tm.tmAveCharWidth;
    // The gap from the end of "a" to the stop must be blank, and "b" must begin right at the stop.
    EXPECT_EQ(CountNot(RECT{Width("a") + 1, 0, stop, tm.tmHeight}, kWhite), 0);
    EXPECT_GT(CountNot(RECT{stop, 0, stop + Width("b"), tm.tmHeight}, kWhite), 0);
}

TEST(InformationDCTest, MeasuresButDoesNotDraw) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    TEXTMETRIC tm;
    EXPECT_TRUE(GetTextMetrics(ic, &tm));
    EXPECT_GT(LOWORD(GetTextExtent(ic, "abc", 3)), 0);
    // An information context answers questions about fonts but has no surface, so output reports
    // failure while measuring with DT_CALCRECT still works.
    EXPECT_FALSE(TextOut(ic, 0, 0, "abc", 3));
    RECT r{0, 0, 0, 0};
    EXPECT_EQ(DrawText(ic, "abc", 3, &r, DT_CALCRECT), tm.tmHeight);
    DeleteDC(ic);
}

// The outline metrics say where a font's own underline lies: a font made
// with the underline draws it on exactly those rows, so text drawn without
// it can be underlined by hand in the same place.
TEST_F(TextTest, OutlineMetricsPlaceTheFontsOwnUnderline) {
    for (int height : {-12, -16, -32}) {
        HFONT plain = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        // The same font as the plain one but for the underline argument, so any row of ink the
        // dashes leave below the baseline comes from the underline.
        HFONT lined = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(dc_, plain);
        OUTLINETEXTMETRIC otm;
        // The size passed in tells the function how much it may write; 0 means it filled in
        // nothing.
        EXPECT_EQ(GetOutlineTextMetrics(dc_, 4, &otm), 0) << "a record too small is refused";
        ASSERT_EQ(GetOutlineTextMetrics(dc_, sizeof otm, &otm), sizeof otm);
        EXPECT_EQ(otm.otmTextMetrics.tmHeight, Metrics().tmHeight);
        EXPECT_GE(otm.otmsUnderscoreSize, 1);
        EXPECT_LT(otm.otmsUnderscorePosition, 0) << "below the baseline";
        EXPECT_GT(otm.otmsStrikeoutPosition, 0) << "above the baseline";
        const int base = 50;
        // With TA_BASELINE the y passed to TextOut is the baseline, so rows can be compared
        // directly with the metrics.
        SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
        // "-" has no ink below the baseline: only the line is there.
        SelectObject(dc_, lined);
        Clear(kWhite);
        TextOut(dc_, 10, base, "--", 2);
        for (int y = base + 1; y < kH; ++y) {
            // Font positions grow upwards and rows grow downwards, hence the subtraction. A
            // position of -2 with a size of 1 on baseline 50 gives row 52 and no other.
            bool line = y >= base - otm.otmsUnderscorePosition &&
                        y < base - otm.otmsUnderscorePosition + otm.otmsUnderscoreSize;
            EXPECT_EQ(CountNot(RECT{0, static_cast<int16_t>(y), kW, static_cast<int16_t>(y + 1)}, kWhite) > 0, line)
                << "height " << height << ", row " << y - base << " below the baseline";
        }
        SelectObject(dc_, old);
        DeleteObject(plain);
        DeleteObject(lined);
    }
}

// A font's escapement turns its text counter-clockwise about the point it
// is drawn at: a quarter turn runs the text upwards from the point, half a
// turn leftwards upside down, three quarters downwards.
TEST_F(TextTest, EscapementTurnsTheTextAboutItsPoint) {
    struct Case {
        // In tenths of a degree, so 900 is a quarter turn. The last case adds a full 3600 and must
        // land in the same place as 900.
        int escapement;
        RECT where;   // the ink lies inside; the point is (60, 40)
        bool wide;    // wider than tall
    };
    const Case cases[] = {
        {0, RECT{60, 20, kW, 46}, true},
        {900, RECT{34, 0, 66, 41}, false},
        {1800, RECT{0, 34, 61, kH}, true},
        {2700, RECT{54, 39, 86, kH}, false},
        {3600 + 900, RECT{34, 0, 66, 41}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        HFONT f = CreateFont(-16, 0, c.escapement, c.escapement, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(dc_, f);
        // Baseline and left alignment make (60, 40) the start of the baseline, the point the text
        // turns about.
        SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
        Clear(kWhite);
        TextOut(dc_, 60, 40, "HHHH", 4);
        // Starts inside out, so the first inked pixel sets all four sides. Right and bottom are
        // kept one past the last pixel, as in other rectangles.
        RECT ink{kW, kH, 0, 0};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (GetPixel(dc_, x, y) != kWhite) {
                    ink.left = std::min<int>(ink.left, x), ink.top = std::min<int>(ink.top, y);
                    ink.right = std::max<int>(ink.right, x + 1), ink.bottom = std::max<int>(ink.bottom, y + 1);
                }
        // Without ink the check on the outside would pass for an empty canvas, so this has to come
        // first.
        ASSERT_LT(ink.left, ink.right) << "something is drawn";
        EXPECT_EQ(CountOutside(c.where), 0) << ink.left << "," << ink.top << " " << ink.right << "," << ink.bottom;
        // The rectangles alone would also accept unturned text that happened to fit; comparing
        // width with height shows which way the line runs.
        EXPECT_EQ(ink.right - ink.left > ink.bottom - ink.top, c.wide);
        SelectObject(dc_, old);
        DeleteObject(f);
    }
}

}  // namespace
