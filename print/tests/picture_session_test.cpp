// A metafile and a picture file shown over a range: the graph branch of
// the classic formatting menu adds the graphic, and the sheet window draws
// the file's shapes in its colours where the graphic lies.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "app/tests/session_steps.h"
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/classicgraph.h"
#include "charts/drawlayer/chart/graphic.h"
#include "core/app/config.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "model/attrs/fonttable.h"
#include "print/graphics.h"

namespace {

// The test's answers to the prompts, taken from the front by the hooks. They outlive a test, so
// SetUp empties both and a leftover answer cannot serve the next test's first prompt.
std::deque<RangeRect> g_ranges;
std::deque<std::string> g_texts;

struct PictureSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        g_ranges.clear();
        g_texts.clear();
        GraphPromptHooks hooks;
        hooks.range = [](int, RangeRect* out) {
            // With nothing queued the hook returns -2 and leaves the output alone, since front()
            // on an empty deque is undefined.
            if (g_ranges.empty()) return -2;
            *out = g_ranges.front();
            g_ranges.pop_front();
            return 0;
        };
        hooks.text = [](int, const char*, char* out, int size) {
            if (g_texts.empty()) return -2;
            std::snprintf(out, static_cast<size_t>(size), "%s", g_texts.front().c_str());
            g_texts.pop_front();
            return 0;
        };
        // No test here picks an existing graphic, so this prompt hands back null and -2.
        hooks.graphic = [](int, int, FmtGraphic** out) {
            *out = nullptr;
            return -2;
        };
        hooks.message = [](int) {};
        GraphPromptHooksSet(hooks);
        FmtSheetSelect(0);
        // The writer script puts its files into the host folder behind the program's default
        // directory, so the tests can name them without a path.
        folder = CfgHostPath(FileDefaultDir());
        const std::string command = std::string("python3 '") + PICTURE_WRITER_SCRIPT + "' '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override {
        // The default hooks go in first. The Reset calls run before the base TearDown and the
        // Forget calls after it; keep them on their sides of that call.
        GraphPromptHooksSet(GraphPromptHooks{});
        ChartObjectFieldsReset();
        GraphicFieldsReset();
        SessionSteps::TearDown();
        ChartObjectFieldsForget();
        GraphicFieldsForget();
    }
    static RangeRect Cells(int c0, int r0, int c1, int r1) {
        RangeRect r;
        r.startColumn = static_cast<uint8_t>(c0);
        r.startRow = static_cast<uint16_t>(r0);
        r.endColumn = static_cast<uint8_t>(c1);
        r.endRow = static_cast<uint16_t>(r1);
        r.startSheet = r.endSheet = 0;
        return r;
    }
    // Counts exact matches inside the frame's window rectangle. The value holds red, green and
    // blue from the high byte down, so 0x0000FF is blue here, unlike in a COLORREF.
    int Ink(uint32_t rgb) const {
        RECT r;
        GetWindowRect(frame, &r);
        int n = 0;
        for (int y = r.top; y < r.bottom; y += 1)
            for (int x = r.left; x < r.right; x += 1) n += (main.Pixel(x, y) & 0xFFFFFF) == rgb ? 1 : 0;
        return n;
    }
    // Both answers must be queued before GraphicAddOfType asks for them. The idle run afterwards
    // lets the sheet window repaint before Ink reads pixels.
    void Add(int type, const char* file, const RangeRect& range) {
        g_texts.push_back(file);
        g_ranges.push_back(range);
        ASSERT_EQ(GraphicAddOfType(static_cast<uintptr_t>(type)), 0);
        main.RunUntilIdle();
    }
    std::string folder;
};

TEST_F(PictureSession, AMetafileOverARangeShowsItsShapesInTheirColours) {
    main.RunUntilIdle();
    // The window may already show these colours, so the counts are taken before the graphic comes
    // and only the growth is judged.
    const int blueBefore = Ink(0x0000FF), greenBefore = Ink(0x00FF00), yellowBefore = Ink(0xFFFF00);
    Add(kGraphicCgm, "SHOW.CGM", Cells(1, 2, 6, 16));
    main.WritePng(::testing::TempDir() + "cgm_over_range.png");
    if (const char* shots = std::getenv("CALCORA_SHOTS")) main.WritePng(std::string(shots) + "/cgm_over_range.png");
    EXPECT_GT(Ink(0x0000FF), blueBefore + 50) << "the blue square";
    EXPECT_GT(Ink(0x00FF00), greenBefore + 50) << "the green ellipse";
    EXPECT_GT(Ink(0xFFFF00), yellowBefore + 20) << "the yellow figures";
}

TEST_F(PictureSession, APictureFileOverARangeShowsItsFigure) {
    main.RunUntilIdle();
    const int before = Ink(0x0000FF);
    Add(kGraphicPic, "SHAPES.PIC", Cells(1, 2, 5, 12));
    if (const char* shots = std::getenv("CALCORA_SHOTS")) main.WritePng(std::string(shots) + "/pic_over_range.png");
    // The margin of 50 pixels keeps a few stray blue ones from passing as the square.
    EXPECT_GT(Ink(0x0000FF), before + 50) << "the picture's blue square";
}

}  // namespace
