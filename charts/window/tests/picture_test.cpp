// Saved chart pictures open in readers that share nothing with the
// program (Python's standard library): a hand-written list with a red
// frame, a black line and a title is recorded and written as PIC, PNG
// and SVG, and each reader finds the frame's colour where it belongs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "charts/builder/elements.h"
#include "charts/render/dlist.h"
#include "charts/render/dlshapes.h"
#include "charts/render/geometry.h"
#include "charts/window/picture.h"
#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/paint/paintctx.h"
#include "testsupport/memory_fixture.h"

namespace {

// Builds a small display list in the program's own memory and follows it through recording,
// writing and reading back. The fixture sets up the shared device and element state and a list
// head. WriteChart appends its elements to that list, and ChartPictureRecord turns it into
// primitives that ChartPictureWrite stores in a file. Read then runs a Python script on the file
// and returns its report as text, which the tests search for sizes, colours and figures.
class SavedPicture : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside StartMemory only leaves that function; the wrapper makes SetUp
        // stop too.
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        // TearDown does not release the path buffer itself, so whatever an earlier test left is
        // freed before a new one is allocated.
        DevicePathBufferFree();
        ASSERT_EQ(DevicePathBufferAlloc(), kErrOk);
        ChartDeviceRoutinesInstall();
        // The writer and the element table are shared by the whole program, so both are cleared
        // before the new head is hung in.
        ChartDlW() = ChartDlWriter{};
        ChartElementsReset();
        head_ = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ASSERT_NE(head_, nullptr);
        ChartElements().head = head_;
    }
    void TearDown() override {
        // The list lives in the memory that EndMemory takes down, so it is freed first.
        ChartDlFreeAll(head_);
        DeviceChartRoutinesSet(nullptr, nullptr);
        testsupport::EndMemory();
    }
    static void Begin(uint16_t code) { ASSERT_NE(ChartElementBegin(code, 6, ChartEstimateInput{}), nullptr); }
    // A red frame over the left half, a black line across the top and a
    // title.
    void WriteChart() {
        Begin(2);
        ChartDlStyle frame;
        frame.lineColour = kPaletteBlack;
        frame.fillBack = kPaletteRed;
        frame.fillFore = kPaletteRed;
        frame.fillPattern = kPatternSolid;
        ChartDlPutStyle(kDlFlagsVisible, frame);
        // Chart space runs from 0 to 65535 each way with y up, so this box covers the left half at
        // full height.
        ChartDlPutBox(kDlRect5, 0, 0, 32767, 65535, kDlFlagsVisible);
        Begin(93);
        ChartDlPutByte(kDlLineColour, kDlFlagsVisible, kPaletteBlack);
        // With y up, 60000 of 65536 is about 92% of the height, some 8 pixels below the top of a
        // 100-pixel picture.
        ChartDlPutBox(kDlLine, 0, 60000, 65535, 60000, kDlFlagsVisible);
        Begin(244);
        ChartDlTextAttrs flat{3, 0x15, 0};
        ChartDlPutText(&flat, kDlFlagsVisible, 48000, 30000, "Salg", 4);
    }
    static std::string Read(const std::string& path) {
        if (std::system("python3 -c 0 >/dev/null 2>&1") != 0) return "no python";
        // Error output is merged into the pipe, so a failing script's message ends up in the
        // returned text and the test's output.
        std::string command = "python3 " CHART_WINDOW_TESTS_DIR "/picture_reader.py " + path + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return "no pipe";
        std::string out;
        char line[4096];
        while (fgets(line, sizeof line, pipe) != nullptr) out += line;
        return pclose(pipe) == 0 ? out : "failed: " + out;
    }
    static std::string Path(const char* name) {
        return (std::filesystem::path(::testing::TempDir()) / name).string();
    }
    uint8_t* head_ = nullptr;
};

TEST_F(SavedPicture, EveryKindOpensInAnIndependentReader) {
    if (std::system("python3 -c 0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    WriteChart();
    ChartPictureRecording rec;
    ASSERT_EQ(ChartPictureRecord(ChartDlFarOf(head_), 200, 100, &rec), kErrOk);
    ASSERT_FALSE(rec.prims.empty());

    const std::string red = "FF0000";
    const COLORREF r = PaintColorRgb(kPaletteRed);
    // The readers' reports are searched for FF0000, which holds only while the palette's red is
    // pure red.
    ASSERT_EQ(r, RGB(255, 0, 0));

    const std::string png = Path("chart.png");
    ASSERT_EQ(ChartPictureWrite(rec, png, ChartPictureKindOf(png)), kErrOk);
    std::string out = Read(png);
    EXPECT_NE(out.find("size 200 100\n"), std::string::npos) << out;
    // The frame fills the left half: about 100 x 100 red pixels.
    size_t at = out.find("colour " + red + " ");
    ASSERT_NE(at, std::string::npos) << out;
    // "colour FF0000 " is 14 characters, so the pixel count starts there; stoi stops at the first
    // character after the digits.
    const int redPixels = std::stoi(out.substr(at + 14));
    // The ideal is 100 x 100 = 10000; the black outline and the line crossing the frame take some
    // pixels away, hence a range.
    EXPECT_GT(redPixels, 9000);
    EXPECT_LT(redPixels, 10500);
    // The black line across the top, 200 pixels long.
    at = out.find("colour 000000 ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GE(std::stoi(out.substr(at + 14)), 200) << out;

    // The upper-case extension also checks that case is ignored: otherwise the name would fall
    // through to PIC.
    const std::string svg = Path("chart.SVG");
    ASSERT_EQ(ChartPictureWrite(rec, svg, ChartPictureKindOf(svg)), kErrOk);
    out = Read(svg);
    EXPECT_NE(out.find("size 200 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("fill " + red + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("glyphs 0\n"), std::string::npos) << "the title's glyphs are drawn: " << out;

    const std::string pic = Path("chart.pic");
    ASSERT_EQ(ChartPictureKindOf(pic), ChartPictureKind::kPic);
    ASSERT_EQ(ChartPictureWrite(rec, pic, ChartPictureKind::kPic), kErrOk);
    out = Read(pic);
    EXPECT_NE(out.find("size 200 100\n"), std::string::npos) << out;
    // The frame as one figure, its corners y up, in the picture colour
    // nearest to red.
    std::istringstream lines(out);
    std::string line, figure;
    while (std::getline(lines, line)) {
        // In a picture 100 pixels high with y up, the top left corner is 0,99; the leading space
        // keeps an x such as 10 from matching.
        if (line.rfind("figure ", 0) == 0 && line.find(" 0,99") != std::string::npos) figure = line;
    }
    ASSERT_NE(figure, "") << out;
    EXPECT_NE(figure.find(" 0,0"), std::string::npos) << figure;
    // The palette index follows the 7 characters of "figure ". Only the dominance of red is
    // checked, since PIC stores a nearest colour.
    const COLORREF frameColour = PaintColorRgb(std::stoi(figure.substr(7)));
    EXPECT_GT(GetRValue(frameColour), GetGValue(frameColour)) << figure;
    EXPECT_GT(GetRValue(frameColour), GetBValue(frameColour)) << figure;
    EXPECT_NE(out.find(" Salg\n"), std::string::npos) << out;
    EXPECT_NE(out.find("line "), std::string::npos) << out;
}

TEST_F(SavedPicture, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    WriteChart();
    ChartPictureRecording rec;
    // Recording must succeed here, so that the error below can come only from writing into the
    // missing folder.
    ASSERT_EQ(ChartPictureRecord(ChartDlFarOf(head_), 50, 50, &rec), kErrOk);
    const std::string path = Path("no-such-folder/chart.png");
    EXPECT_EQ(ChartPictureWrite(rec, path, ChartPictureKind::kPng), kErrContainerWrite);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
