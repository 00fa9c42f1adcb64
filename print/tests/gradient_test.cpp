// Graded fills and printer paths on the PostScript printer: the page
// rendered by Ghostscript runs from the first colour to the second; paths
// outside the clip end with nothing shown; the PDF printer leaves both to
// the paint context.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/system.h"
#include "platform/win.h"
#include "print/gradient.h"
#include "testsupport/shell_output.h"

namespace {

// Binary mode keeps the bytes as they are, which the raw pixels in Pixels need. A file that can't
// be opened gives an empty string, so it shows up as a failed expectation in the caller.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets an open PostScript document and a fresh PsCurrent() state. It sets the pattern or
// clip it needs, draws, then calls End(), which closes the document and returns its text. Pixels()
// hands the same file to Ghostscript, so it may only be called after End().
class PsPage : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = KrnWindowsDirHost() + "/GRADIENT.PS";
        dc_ = CreateDC("PS", "PostScript Printer", file_.c_str(), nullptr);
        ASSERT_NE(dc_, 0);
        ASSERT_GT(Escape(dc_, STARTDOC, 4, "Grad", nullptr), 0);
        PsContext& ps = PsCurrent();
        // The reset comes after STARTDOC and before the fields are set, so a test sees default
        // values except for those given here. Anything assigned earlier would be wiped, the device
        // context included.
        ps = PsContext{};
        ps.dc = dc_;
        ps.clip = RECT{0, 0, 2400, 3400};
        ps.fillColour = RGB(255, 0, 0);
        ps.fillBackground = RGB(0, 0, 255);
        ps.lineColour = RGB(0, 0, 0);
    }
    void TearDown() override {
        // PsCurrent() is shared by the tests, so the state is cleared to keep a deleted device
        // context out of the next one.
        PsCurrent() = PsContext{};
        // Still set only when the test ended before End(), by a skip or a fatal assertion.
        if (dc_ != 0) DeleteDC(dc_);
    }
    std::string End() {
        Escape(dc_, NEWFRAME, 0, nullptr, nullptr);
        EXPECT_EQ(Escape(dc_, ENDDOC, 0, nullptr, nullptr), 1);
        DeleteDC(dc_);
        // Zero tells TearDown that the context is already gone, so it isn't deleted twice.
        dc_ = 0;
        return ReadAll(file_);
    }
    // The page's pixel at (x, y) in device units (300 to the inch) as
    // Ghostscript renders it at 30 to the inch: "r g b".
    std::string Pixels(const std::vector<POINT>& at) {
        std::string png = file_ + ".png";
        // The ppmraw device writes a binary PPM whatever the file's extension. Error output is
        // joined to the normal output so that a failed run can be quoted in the test's message.
        std::string said = testsupport::ShellOutput("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r30 -sOutputFile='" +
                                                    png + "' '" + file_ + "' 2>&1");
        std::string ppm = ReadAll(png);
        // P6 header: magic, width, height, maximum, with comment lines.
        size_t pos = 0;
        int fields[3] = {};
        // Returns the next word of the header and leaves pos on the character just after it. The
        // loop starts over after a comment because blanks or another comment may follow.
        auto token = [&]() {
            for (;;) {
                while (pos < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
                if (pos < ppm.size() && ppm[pos] == '#') {
                    while (pos < ppm.size() && ppm[pos] != '\n') ++pos;
                    continue;
                }
                break;
            }
            size_t start = pos;
            while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
            return ppm.substr(start, pos - start);
        };
        // Without a rendered file the token is empty, and Ghostscript's own words are returned in
        // place of pixels.
        if (token() != "P6") return "no image: " + said;
        for (int& f : fields) f = std::atoi(token().c_str());
        const int w = fields[0];
        // Exactly one whitespace byte separates the maximum from the pixels. Skipping more would
        // be wrong, since a colour value can equal a whitespace character.
        const size_t data = pos + 1;
        std::string out;
        for (POINT p : at) {
            // Dividing by 10 goes from 300 to 30 dots an inch, and each pixel takes three bytes.
            // The point (320, 600) is column 32 of row 60, at data + (60 * w + 32) * 3.
            size_t i = data + (static_cast<size_t>(p.y / 10) * static_cast<size_t>(w) + static_cast<size_t>(p.x / 10)) * 3;
            // This drops the pixels gathered so far and has no semicolon, so a caller that splits
            // on semicolons finds no entries.
            if (i + 2 >= ppm.size()) return "outside";
            out += std::to_string(static_cast<uint8_t>(ppm[i])) + " " + std::to_string(static_cast<uint8_t>(ppm[i + 1])) +
                   " " + std::to_string(static_cast<uint8_t>(ppm[i + 2])) + ";";
        }
        return out;
    }
    std::string file_;
    HDC dc_ = 0;
};

// atoi stops at the first space, so "255 0 10" gives 255; Blue takes what follows the last space,
// here 10.
int Red(const std::string& pixel) { return std::atoi(pixel.c_str()); }
int Blue(const std::string& pixel) { return std::atoi(pixel.substr(pixel.rfind(' ') + 1).c_str()); }

TEST_F(PsPage, AGradientFillRunsFromTheFirstColourToTheSecond) {
    // The rendering needs Ghostscript; the shell's command -v fails when it isn't on the path.
    if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript is not installed";
    PsCurrent().fillPattern = kGradientVertical;
    // The rectangle covers x from 300 to 1500 and y from 300 to 900. The colour changes along x,
    // which is why the samples below share y = 600.
    EXPECT_EQ(PsGradientRect(POINT{300, 300}, SIZE{1200, 600}), 1);
    std::string ps = End();
    EXPECT_NE(ps.find("/TQZR 30 dict def TQZR begin"), std::string::npos);
    // The size comes first, then the origin.
    EXPECT_NE(ps.find("1200 600 300 300 L_FV"), std::string::npos);
    // Just inside the left edge, halfway, just inside the right edge, and 200 units beyond it
    // where the paper must stay white.
    std::string px = Pixels({{320, 600}, {900, 600}, {1480, 600}, {1700, 600}});
    std::vector<std::string> at;
    for (size_t from = 0, to; (to = px.find(';', from)) != std::string::npos; from = to + 1) at.push_back(px.substr(from, to - from));
    ASSERT_EQ(at.size(), 4u) << px << " " << file_;
    const std::string &left = at[0], &middle = at[1], &last = at[2], &outside = at[3];
    EXPECT_GT(Red(left), 200) << px;
    EXPECT_LT(Blue(left), 60) << px;
    EXPECT_LT(Red(last), 60) << px;
    EXPECT_GT(Blue(last), 200) << px;
    // Halfway, red and blue should each be near 128; the loose limits allow for the steps and
    // rounding of the rendering.
    EXPECT_GT(Red(middle), 60) << px;
    EXPECT_GT(Blue(middle), 60) << px;
    EXPECT_EQ(outside, "255 255 255") << px;
}

TEST_F(PsPage, ReversedAndHorizontalPatternsAndPolygonsOutsideTheClip) {
    PsCurrent().fillPattern = kGradientHorizontalReversed;
    PsCurrent().clip = RECT{0, 0, 1000, 1000};
    // Wholly outside: nothing is sent.
    const POINT outside[3] = {{1200, 1200}, {1500, 1200}, {1300, 1500}};
    // Class 0 means that no part lies in the clip, and class 1 below that the polygon crosses its
    // edge.
    EXPECT_EQ(PolygonClipClass(outside, 3), 0);
    EXPECT_EQ(PsGradientFill(outside, 3, RECT{1200, 1200, 1500, 1500}), 0);
    // Only the corner at (800, 800) lies inside the 1000 by 1000 clip.
    const POINT across[3] = {{800, 800}, {1500, 800}, {900, 1500}};
    EXPECT_EQ(PolygonClipClass(across, 3), 1);
    EXPECT_EQ(PsGradientFill(across, 3, RECT{800, 800, 1500, 1500}), 1);
    std::string ps = End();
    EXPECT_EQ(ps.find("1200 1200 Lm"), std::string::npos);
    // Pattern 63 starts from the background colour, blue.
    EXPECT_NE(ps.find("/L_r 0 255 div def /L_g 0 255 div def /L_b 255 255 div def"), std::string::npos);
    // 700 is 1500 - 800, the full extent of the box passed in. The clip at 1000 doesn't shorten
    // the gradient, so the visible part keeps its right colours.
    EXPECT_NE(ps.find("700 700 800 800 L_FH"), std::string::npos);
    // Partly inside: clipped to the paint rectangle first.
    EXPECT_NE(ps.find("1000 0 Ll"), std::string::npos);
}

TEST_F(PsPage, PathsBecomePostScriptPathsAndOnesOutsideTheClipShowNothing) {
    PsCurrent().clip = RECT{0, 0, 1000, 1000};
    PathBegin();
    PathMoveTo(POINT{2000, 2000});
    PathLineTo(POINT{2500, 2000});
    PathLineTo(POINT{2500, 2500});
    PathFinish(4);
    // Render mode 0 is how a path outside the clip is reported as showing nothing; the visible
    // outline below gives 2.
    EXPECT_EQ(PathLastEnd().renderMode, 0);
    EXPECT_EQ(PathState(), 0);
    // Inside: an outline; a Bézier switches the polygon mode once and
    // puts it back at the end of the path.
    PathBegin();
    PathMoveTo(POINT{100, 100});
    PathLineTo(POINT{400, 100});
    const POINT curve[3] = {{500, 200}, {500, 300}, {400, 400}};
    PathBezier(curve);
    // The second curve is drawn with the polygon mode already switched.
    PathBezier(curve);
    PathFinish(4);
    EXPECT_EQ(PathLastEnd().renderMode, 2);
    EXPECT_EQ(PathLastEnd().penStyle, 0);
    std::string ps = End();
    EXPECT_NE(ps.find("100 100 moveto 400 100 lineto 500 200 500 300 400 400 curveto"), std::string::npos) << ps;
    EXPECT_NE(ps.find("setlinewidth stroke"), std::string::npos);
    if (std::system("command -v gs >/dev/null 2>&1") == 0) {
        // The nullpage device draws nothing, so this checks only that the file runs. Comparing the
        // whole output demands both a zero exit code and no messages.
        EXPECT_EQ(testsupport::ShellOutput("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + file_ + "' 2>&1; echo rc=$?"),
                  "rc=0\n");
    }
}

TEST(PrinterPaths, OnlyThePostScriptPrinterAnswersThePathEscapes) {
    // Each driver is paired with the answer expected for every path escape.
    const char* drivers[][2] = {{"PS", "1"}, {"PDF", "0"}};
    for (const auto& d : drivers) {
        HDC ic = CreateIC(d[0], "Skriver", "SPOOL:", nullptr);
        ASSERT_NE(ic, 0);
        for (int escape : {kEscBeginPath, kEscClipToPath, kEscEndPath, kEscSetPolyMode}) {
            // The query takes the escape number as a 16-bit word, low byte first.
            uint8_t in[2] = {static_cast<uint8_t>(escape & 0xFF), static_cast<uint8_t>(escape >> 8)};
            EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(in), nullptr), std::atoi(d[1]))
                << d[0] << " " << escape;
        }
        EXPECT_EQ(PathEscapesSupported(ic), d[1][0] == '1');
        DeleteDC(ic);
    }
}

// Most fields get different values, so a field packed at the wrong offset is noticed. Colours are
// stored low byte first: 0x00112233 puts 0x33 at byte 10, and the background colour fills bytes 22
// to 25, the last of the 26.
TEST(PrinterPaths, TheEndPathInformationIsTheDriversTwentySixBytes) {
    PathInfo in;
    in.renderMode = 2;
    in.bkMode = 2;
    in.penStyle = 5;
    in.penColour = 0x00112233;
    in.brushStyle = 0;
    in.brushColour = 0x00445566;
    in.brushHatch = 3;
    in.bkColour = 0x00778899;
    uint8_t bytes[kPathInfoBytes];
    PathInfoPack(in, bytes);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[3], 2);
    EXPECT_EQ(bytes[10], 0x33);
    EXPECT_EQ(bytes[25], 0x00);
    EXPECT_EQ(bytes[22], 0x99);
    PathInfo out;
    // One byte short is refused.
    EXPECT_FALSE(PathInfoUnpack(bytes, 25, &out));
    ASSERT_TRUE(PathInfoUnpack(bytes, kPathInfoBytes, &out));
    EXPECT_EQ(out.brushColour, in.brushColour);
    EXPECT_EQ(out.brushHatch, 3);
    EXPECT_EQ(out.bkColour, in.bkColour);
}

}  // namespace
