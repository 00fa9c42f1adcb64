// Graph picture files and graphics metafiles played into a bitmap: shapes
// land where the file puts them, colours come out of the 16-colour
// reduction, values outside their tables stay inside them, and damaged
// files end quietly with what was drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/tests/access_fixture.h"
#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "platform/user/clipconvert.h"
#include "print/cgm.h"
#include "print/picfile.h"

namespace {

// The 0-1000 square is squeezed unevenly onto this canvas: 1000 units span 239 pixel steps across
// but only 159 down.
constexpr int kW = 240;
constexpr int kH = 160;
// What the reduced colours of a metafile show as.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kLightGrey = RGB(192, 192, 192);

// SetUp writes the sample files into the test's folder and binds the paint context to a memory
// bitmap. Cgm and Pic wipe that bitmap and play one file into it, after which the pixel readers
// and PaintAttrs tell what playback left.
class PicturePlayTest : public FilesTest {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp returns only from that function, so it is checked
        // here before root is used.
        ASSERT_NO_FATAL_FAILURE(FilesTest::SetUp());
        const std::string script = PICTURE_WRITER_SCRIPT;
        const std::string command = "python3 '" + script + "' '" + root.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(0);
        // The bitmap is made to suit the screen and not dc_: a new memory DC holds a one-bit
        // bitmap, and one compatible with that would lose the colours.
        bmp_ = CreateCompatibleBitmap(screen_, kW, kH);
        old_ = SelectObject(dc_, bmp_);
        ASSERT_EQ(PaintContextBind(dc_, 0), kErrOk);
        Paint().pageWidth = kW;
        Paint().pageHeight = kH;
        // Freeing first gives the test a new path buffer even if an earlier one still stands.
        DevicePathBufferFree();
        ASSERT_EQ(DevicePathBufferAlloc(), kErrOk);
        GfxDeviceScreen();
        GfxDeviceAux();
        CgmHooksSet(CgmHooks{});
        Clear();
    }
    void TearDown() override {
        CgmHooksSet(CgmHooks{});
        PaintContextRelease();
        // GDI does not delete a bitmap that is selected into a DC, so the former one goes back
        // before DeleteObject.
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
        DeleteDC(screen_);
        FilesTest::TearDown();
    }
    void Clear() {
        HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
        RECT r{0, 0, kW, kH};
        // A clip region left by the previous playback would keep FillRect from whitening the whole
        // canvas.
        SelectClipRgn(dc_, 0);
        FillRect(dc_, &r, b);
        DeleteObject(b);
        // The clip was just taken off the DC directly, so the paint context's record of the
        // applied rectangle is set to one that no drawing area has.
        Paint().applied = RECT{-1, -1, -1, -1};
        GfxDevice().reset();
        // Attributes go back to their defaults, so what a test reads from PaintAttrs after
        // playback was not left by the file before.
        PaintAttrs() = DrawAttrs{};
    }
    COLORREF At(int x, int y) const {
        // GetPixel returns CLR_INVALID for a point outside the clip region, so the clip comes off
        // before reading. Although const, this method therefore changes the DC and the paint
        // context.
        SelectClipRgn(dc_, 0);
        Paint().applied = RECT{-1, -1, -1, -1};
        return GetPixel(dc_, x, y);
    }
    // Where a point of the 0-1000 square lands on the canvas (y up).
    COLORREF AtVdc(int x, int y) const { return At(x * (kW - 1) / 1000, (1000 - y) * (kH - 1) / 1000); }
    // Counts the pixels that are not white; the right and bottom bounds are excluded, so
    // neighbouring areas share no pixel.
    int InkIn(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(x, y) != RGB(255, 255, 255) ? 1 : 0;
        return n;
    }
    int Ink() const { return InkIn(0, 0, kW, kH); }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> v;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) v.push_back(At(x, y));
        return v;
    }
    // The program's own 16 colours, which picture files name.
    static COLORREF Colour16(int index) { return PaintColorRgb(ColorIndex4ToPalette(index)); }
    // Wipes the canvas and plays a file from drive D:, where the files written to root are found.
    // The result is that of CgmPlay: 0 for a file that was played, even if damaged, and -3 for a
    // missing one.
    int Cgm(const char* name) {
        Clear();
        return CgmPlay((std::string("D:\\") + name).c_str(), kW, kH);
    }
    int Pic(const char* name) {
        Clear();
        return PicFilePlay((std::string("D:\\") + name).c_str(), kW, kH);
    }

    HDC screen_ = 0, dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
};

TEST_F(PicturePlayTest, TheRedSquareComesOutTheSameThroughEveryPrecision) {
    for (const char* name : {"P08.CGM", "P16.CGM", "P24.CGM", "P32.CGM", "RFX16.CGM", "RFX32.CGM", "RFL32.CGM",
                             "RFL64.CGM"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Cgm(name), 0);
        EXPECT_EQ(CgmLastEnd(), 0);
        // AtVdc turns (300, 300) into pixel 300 * 239 / 1000 = 71 across and 700 * 159 / 1000 =
        // 111 down, because y grows upwards in the file and downwards on the canvas.
        EXPECT_EQ(AtVdc(300, 300), kRed) << "inside the square";
        EXPECT_EQ(AtVdc(600, 600), RGB(255, 255, 255)) << "outside it";
        EXPECT_EQ(AtVdc(150, 300), RGB(255, 255, 255));
    }
}

TEST_F(PicturePlayTest, APrecisionTheReaderDoesNotKnowEndsPlaybackBeforeWhatFollows) {
    for (const char* name : {"P12.CGM", "RFX08.CGM"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Cgm(name), 0);
        // CgmPlay still returns 0 here; only CgmLastEnd tells an early stop, with 2 for a
        // precision it cannot read and 0 for a complete run.
        EXPECT_EQ(CgmLastEnd(), 2);
        EXPECT_EQ(Ink(), 0);
    }
}

TEST_F(PicturePlayTest, AnElementSplitIntoOddPartitionsReadsAsOnePartition) {
    ASSERT_EQ(Cgm("LONG1.CGM"), 0);
    // The pixels are copied out because the next Cgm call wipes the canvas they came from.
    const std::vector<COLORREF> whole = Pixels();
    EXPECT_EQ(AtVdc(350, 400), kRed);
    ASSERT_EQ(Cgm("LONG2.CGM"), 0);
    EXPECT_EQ(Pixels(), whole);
}

TEST_F(PicturePlayTest, ColourTableEntriesAreMeasuredAgainstTheColourExtent) {
    ASSERT_EQ(Cgm("TABLE.CGM"), 0);
    // Pure blue, green and red of a 0-255 table reduce to 1, 10 and 4:
    // green is one of the hues that are dark unless bright enough.
    EXPECT_EQ(AtVdc(150, 150), kBlue);
    EXPECT_EQ(AtVdc(500, 150), kGreen);
    EXPECT_EQ(AtVdc(850, 150), kRed);
    EXPECT_EQ(AtVdc(500, 600), RGB(255, 255, 255));
}

TEST_F(PicturePlayTest, BundleIndexesChooseTheirEntryByANonNegativeRemainder) {
    // (interior, colour) of the fill bundles 0-4: hollow, solid 1, pattern
    // 2, hatch 3, hatch 3.
    const struct {
        const char* file;
        int entry;
    } cases[] = {{"BUND11.CGM", 1}, {"BUND13.CGM", 3}, {"BUND9.CGM", 4}, {"BUND4.CGM", 4}};
    // Taking the numbers in the file names as indexes, the remainder by five gives the entries: 11
    // gives 1, 13 gives 3, and both 9 and 4 give 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(Cgm(c.file), 0);
        // Only the solid entry is sure to colour the very centre; a hatch may leave that pixel
        // white, so the others are judged by their ink.
        if (c.entry == 1) {
            EXPECT_EQ(AtVdc(500, 500), kBlue);
        }
        // Hatches: some of the square in the bundle's colour, some not.
        const int ink = InkIn(kW * 25 / 100, kH * 25 / 100, kW * 75 / 100, kH * 75 / 100);
        EXPECT_GT(ink, 0);
        if (c.entry >= 3) {
            // Entries 3 and 4 share interior and colour, so the pattern left in PaintAttrs tells
            // them apart: 22 for entry 3 and 6 for entry 4.
            EXPECT_EQ(PaintAttrs().pattern, c.entry == 3 ? 22 : 6);
        }
    }
}

TEST_F(PicturePlayTest, ArcsThroughThreePointsAndEllipsesFillWhereTheyLie) {
    ASSERT_EQ(Cgm("ARC3.CGM"), 0);
    EXPECT_EQ(AtVdc(500, 650), kRed) << "inside the upper half";
    EXPECT_EQ(AtVdc(500, 350), RGB(255, 255, 255)) << "below the chord";
    EXPECT_EQ(AtVdc(900, 900), RGB(255, 255, 255));
    ASSERT_EQ(Cgm("ARCLINE.CGM"), 0);
    EXPECT_EQ(Ink(), 0) << "three collinear points draw nothing";
    ASSERT_EQ(Cgm("ELLIPSE.CGM"), 0);
    // This probe and the next both lie 300 units from (500, 500), one along each axis, so an
    // ellipse with its radii swapped would fail both.
    EXPECT_EQ(AtVdc(800, 500), kGreen) << "within the x radius";
    EXPECT_EQ(AtVdc(500, 800), RGB(255, 255, 255)) << "beyond the y radius";
    EXPECT_EQ(AtVdc(150, 150), kRed) << "the circle";
}

TEST_F(PicturePlayTest, APolygonSetFillsEachFigureAndNotTheGapBetweenThem) {
    ASSERT_EQ(Cgm("PSET.CGM"), 0);
    EXPECT_EQ(AtVdc(250, 250), kRed);
    EXPECT_EQ(AtVdc(750, 750), kRed);
    // The two figures lie on a diagonal. If their points were joined into one polygon, the
    // connecting edges would run through this gap.
    EXPECT_EQ(AtVdc(500, 500), RGB(255, 255, 255));
    EXPECT_EQ(AtVdc(250, 750), RGB(255, 255, 255));
}

TEST_F(PicturePlayTest, TextIsDrawnOnlyOnceItsFinalPartCame) {
    ASSERT_EQ(Cgm("TEXT0.CGM"), 0);
    EXPECT_EQ(Ink(), 0) << "a text that is not final";
    ASSERT_EQ(Cgm("TEXT1.CGM"), 0);
    EXPECT_GT(Ink(), 0) << "APPEND TEXT with the final flag draws both parts";
}

// Keeps the string of the latest text hook call. It is static and not cleared between files, so a
// playback that draws no text leaves the previous string standing.
struct Captured {
    static inline std::string text;
    static void Hook(uint32_t, char*, const char* t, int) { text = t; }
};

TEST_F(PicturePlayTest, TheTextBufferKeepsAtMost384Bytes) {
    CgmHooks hooks;
    hooks.text = Captured::Hook;
    CgmHooksSet(hooks);
    ASSERT_EQ(Cgm("TEXT600.CGM"), 0);
    // The first 300 bytes fit whole and leave 384 - 300 = 84 for the second part; the rest of that
    // part is dropped.
    EXPECT_EQ(Captured::text, std::string(300, 'x') + std::string(84, 'y'));
    CgmHooksSet(hooks);
    ASSERT_EQ(Cgm("TEXT500.CGM"), 0);
    EXPECT_EQ(Captured::text, std::string(384, 'z'));
    // Alignments and a text path past their tables draw as normal ones.
    ASSERT_EQ(Cgm("TEXTALGN.CGM"), 0);
    // The string differs from the one before, so this also proves that the hook was called for
    // this file.
    EXPECT_EQ(Captured::text, "Q");
}

TEST_F(PicturePlayTest, ABlackBackgroundSwapsBlackAndGrey) {
    ASSERT_EQ(Cgm("BLACK.CGM"), 0);
    EXPECT_EQ(AtVdc(700, 700), RGB(0, 0, 0)) << "the background";
    EXPECT_EQ(AtVdc(300, 300), kLightGrey) << "a black square shows grey";
}

TEST_F(PicturePlayTest, ExtentsOfTheFullRangeAndBeyondSixteenBitsScale) {
    ASSERT_EQ(Cgm("FULL.CGM"), 0);
    // Read as (0, 0)-(32767, 32767): the square covers the lower left half.
    EXPECT_EQ(AtVdc(250, 250), kRed);
    EXPECT_EQ(AtVdc(750, 750), RGB(255, 255, 255));
    ASSERT_EQ(Cgm("WIDE.CGM"), 0);
    EXPECT_EQ(AtVdc(300, 300), kRed);
    EXPECT_EQ(AtVdc(600, 600), RGB(255, 255, 255));
}

TEST_F(PicturePlayTest, LineAndEdgeTypesPastTheirTablesTakeTheirFallbackStyles) {
    ASSERT_EQ(Cgm("LTYPE9.CGM"), 0);
    // The style is read from the attributes that playback left behind, which works because Clear
    // runs before a file and not after it.
    EXPECT_EQ(PaintAttrs().lineStyle, 1) << "line type 9 draws as line type 0";
    ASSERT_EQ(Cgm("ETYPE7.CGM"), 0);
    EXPECT_EQ(PaintAttrs().lineStyle, 7) << "edge type 7 has style 7";
}

TEST_F(PicturePlayTest, SixteenBitColourComponentsStayPositive) {
    ASSERT_EQ(Cgm("C16.CGM"), 0);
    // A component above 32767 turns negative if held in a signed 16-bit value, 40000 becoming
    // -25536, and would then no longer reduce to a bright red.
    EXPECT_EQ(AtVdc(300, 300), kRed);
}

TEST_F(PicturePlayTest, AShowcaseOfShapesColoursAndTextLooksAsDrawn) {
    ASSERT_EQ(Cgm("SHOW.CGM"), 0);
    EXPECT_EQ(AtVdc(175, 175), kBlue);
    EXPECT_EQ(AtVdc(600, 200), kGreen);
    EXPECT_EQ(AtVdc(300, 650), kRed);
    EXPECT_EQ(AtVdc(600, 550), RGB(255, 255, 0));
    // Glyph shapes are not compared; any ink in the left half between rows 88 and 107 counts as
    // the text.
    EXPECT_GT(InkIn(0, kH * 55 / 100, kW / 2, kH * 68 / 100), 0) << "the text";
    // The bitmap is taken out of the DC while it is converted, as GDI requires for reading a
    // bitmap's bits. It is selected again below, so that TearDown finds the state it expects.
    SelectObject(dc_, old_);
    std::string png;
    ASSERT_TRUE(user::ClipBitmapToPng(bmp_, &png));
    old_ = SelectObject(dc_, bmp_);
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "cgm_showcase.png";
    std::ofstream(file, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    if (const char* shots = std::getenv("CALCORA_SHOTS")) {
        // With an error code passed in, a folder or copy that fails neither throws nor fails the
        // test; the extra picture is just not there.
        std::error_code ec;
        std::filesystem::create_directories(shots, ec);
        std::filesystem::copy_file(file, std::filesystem::path(shots) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// With an extent of 0 to 100 a component is its own percentage. Red 15 still reduces to 0 while
// red 40 gives 4, and yellow gives 8 at 50 but 6 at 60, so brightness matters as well as hue.
TEST(CgmColourTest, DirectColoursReduceToSixteen) {
    const uint32_t lo[3] = {0, 0, 0}, hi[3] = {100, 100, 100};
    const struct {
        uint32_t r, g, b;
        int expected;
    } cases[] = {
        {10, 10, 10, 0}, {90, 90, 90, 15}, {50, 50, 50, 7}, {15, 0, 0, 0},    {100, 0, 0, 4},
        {0, 100, 0, 10}, {0, 0, 100, 1},   {40, 0, 0, 4},   {100, 100, 0, 6}, {60, 60, 0, 6},
        {50, 50, 0, 8},  {0, 50, 50, 1},   {100, 0, 100, 13}, {20, 100, 100, 3},
    };
    for (const auto& c : cases) {
        const uint32_t rgb[3] = {c.r, c.g, c.b};
        EXPECT_EQ(CgmColourToIndex(rgb, lo, hi), c.expected) << c.r << "," << c.g << "," << c.b;
    }
    const uint32_t wide[3] = {65535, 65535, 65535};
    const uint32_t red16[3] = {40000, 0, 0};
    // 40000 * 100 / 65535 is 61.04, cut to 61; that is red enough for index 4 on the next line.
    EXPECT_EQ(CgmPercent(40000, 0, 65535), 61);
    EXPECT_EQ(CgmColourToIndex(red16, lo, wide), 4);
    // An extent whose ends are equal has no width to divide by, and the result is then 32767.
    EXPECT_EQ(CgmPercent(5, 5, 5), 32767);
}

TEST_F(PicturePlayTest, DamagedMetafilesEndQuietly) {
    for (const char* name : {"CUT00.CGM", "CUT01.CGM", "CUT02.CGM", "CUT03.CGM", "CUT05.CGM", "CUT09.CGM",
                             "CUT17.CGM", "CUT30.CGM", "CUT57.CGM", "HUGE.CGM", "NOISE.CGM", "NOTCGM.CGM",
                             "ODD.CGM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Cgm(name), 0);
    }
    // Played again because CgmLastEnd and the canvas describe only the latest file, which after
    // the loop is another one. End code 1 goes with a file that is no metafile.
    EXPECT_EQ(Cgm("NOTCGM.CGM"), 0);
    EXPECT_EQ(CgmLastEnd(), 1);
    EXPECT_EQ(Ink(), 0);
    EXPECT_EQ(Cgm("MISSING.CGM"), -3);
}

// ---- graph picture files ----

TEST_F(PicturePlayTest, APictureFillsItsFiguresInTheColourGiven) {
    ASSERT_EQ(Pic("SHAPES.PIC"), 0);
    // Picture files name the program's own colours, so the expected value comes from its palette
    // and not from the constants for metafiles.
    EXPECT_EQ(AtVdc(300, 300), Colour16(4));
    EXPECT_EQ(AtVdc(600, 600), RGB(255, 255, 255));
    EXPECT_GT(InkIn(0, 0, kW, kH * 15 / 100), 0) << "the line along the top";
    ASSERT_EQ(Pic("WHITE.PIC"), 0);
    // 0x1F is 31, and its low four bits are 15.
    EXPECT_EQ(AtVdc(300, 300), Colour16(15)) << "colour 0x1F is colour 15";
}

TEST_F(PicturePlayTest, PictureTextKindsAboveElevenDrawNothingAndDirectionsTurnModuloFour) {
    ASSERT_EQ(Pic("KIND01.PIC"), 0);
    EXPECT_GT(Ink(), 0);
    for (const char* name : {"KIND12.PIC", "KIND15.PIC"}) {
        ASSERT_EQ(Pic(name), 0);
        EXPECT_EQ(Ink(), 0) << name;
    }
    ASSERT_EQ(Pic("DIR1.PIC"), 0);
    const std::vector<COLORREF> quarter = Pixels();
    EXPECT_GT(Ink(), 0);
    ASSERT_EQ(Pic("DIR5.PIC"), 0);
    // 5 modulo 4 is 1, so both files must give the same canvas pixel for pixel.
    EXPECT_EQ(Pixels(), quarter);
    ASSERT_EQ(Pic("ODDTEXT.PIC"), 0);
    EXPECT_GT(Ink(), 0) << "a text at an odd nibble still reads its text";
}

TEST_F(PicturePlayTest, FilesThatAreNoPictureAreRefusedAndDamagedOnesEndQuietly) {
    // Unlike CgmPlay, which returns 0 for a file of another kind, PicFilePlay refuses one with -3,
    // the result a missing file gives too.
    EXPECT_EQ(Pic("BADMAGIC.PIC"), -3);
    EXPECT_EQ(Ink(), 0);
    EXPECT_EQ(Pic("EMPTY.PIC"), -3);
    EXPECT_EQ(Pic("NOFILE.PIC"), -3);
    for (const char* name : {"PCUT03.PIC", "PCUT06.PIC", "PCUT09.PIC", "PCUT14.PIC", "PCUT17.PIC", "PCUT20.PIC",
                             "PCUT40.PIC", "PNOISE.PIC", "LONGTEXT.PIC", "PINDEX.PIC"}) {
        SCOPED_TRACE(name);
        const int r = Pic(name);
        // Depending on where the damage lies, the file is either refused or played up to that
        // point. Both are right; what counts is that playback returns.
        EXPECT_TRUE(r == 0 || r == -3) << r;
    }
}

}  // namespace
