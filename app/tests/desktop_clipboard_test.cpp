// Cells copied in the program reach another program on the X display, and
// text another program copied is pasted as cells: a user types a small
// table, selects it and presses Ctrl+C, and the text tool reads the
// tab-separated lines; the tool copies lines with tabs, and Ctrl+V puts
// them into cells.
#include <cstdlib>
#include <string>

#include "app/tests/session10_steps.h"
#include "core/text/tmbcs.h"
#include "display/objects/objects.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipconvert.h"
#include "testsupport/private_x.h"

namespace {

using testsupport::PrivateXServer;
using testsupport::RunTool;
using testsupport::ToolRun;

// Letters beyond ASCII as the cells keep them (a lead byte before each).
std::string Kept(const std::string& cp1252) {
    char internal[256] = {};
    TmbcsFromSet(kTmbcsSetWindows, cp1252.c_str(), internal, sizeof internal);
    return internal;
}

struct DesktopClipboard : SheetSteps {
    PrivateXServer x;

    void SetUp() override {
        if (!testsupport::HaveTool("xclip") || !testsupport::HaveTool("Xvfb")) GTEST_SKIP() << "no xclip or Xvfb";
        if (!x.Start()) GTEST_SKIP() << "no Xvfb";
        setenv("DISPLAY", x.Display().c_str(), 1);
        setenv("CALCORA_CLIPBOARD", "x11", 1);
        UserResetClipboard();
        SheetSteps::SetUp();
    }
    void TearDown() override {
        SheetSteps::TearDown();
        // The program's connection goes before its server does.
        UserResetClipboard();
        unsetenv("CALCORA_CLIPBOARD");
        unsetenv("DISPLAY");
        x.Stop();
    }
    // The tool runs while the program goes on answering the display.
    ToolRun Xclip(const std::vector<std::string>& args, const std::string& input = "", bool readOutput = true) {
        std::vector<std::string> all{"xclip", "-selection", "clipboard"};
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all, [this] { main.RunUntilIdle(); }, input, readOutput);
    }
    // The text on the program's clipboard, as a paste reads it.
    static std::string ClipboardText() {
        std::string s;
        if (!OpenClipboard(0)) return s;
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(h))) s = p;
            GlobalUnlock(h);
        }
        CloseClipboard();
        return s;
    }
    // Letters beyond the keyboard's, as the desktop brings them.
    void TypeLetters(const std::string& cp1252) {
        for (char c : cp1252) HeadlessPostChar(static_cast<uint8_t>(c));
        main.RunUntilIdle();
    }
};

TEST_F(DesktopClipboard, CopiedCellsAreReadAsTabSeparatedLinesAndCopiedLinesArePastedAsCells) {
    GoTo("A1");
    Entry("Vare", VK_RIGHT);
    Entry("Antall", VK_DOWN);
    Entry("12", VK_LEFT);
    TypeLetters("\xE6\xF8\xE5");
    Press(VK_RETURN);
    GoTo("A1");
    Shift(VK_RIGHT);
    Shift(VK_DOWN);
    Ctrl('C');

    ToolRun targets = Xclip({"-o", "-t", "TARGETS"});
    ASSERT_TRUE(targets.ok);
    EXPECT_NE(targets.out.find("text/tab-separated-values"), std::string::npos) << targets.out;
    ToolRun tsv = Xclip({"-o", "-t", "text/tab-separated-values"});
    ASSERT_TRUE(tsv.ok);
    EXPECT_EQ(tsv.out, "Vare\tAntall\n\xC3\xA6\xC3\xB8\xC3\xA5\t12\n");
    EXPECT_EQ(Xclip({"-o", "-t", "UTF8_STRING"}).out, tsv.out);

    // Lines another program copied: tabs part the fields.
    ASSERT_TRUE(Xclip({"-i", "-t", "UTF8_STRING"}, "7\t8\n\xC3\xB8l\t9\n", false).ok);
    // The tool has the clipboard once it runs in the background.
    ASSERT_TRUE(main.RunUntil([] { return ClipboardText() == "7\t8\r\n\xF8l\t9\r\n"; }, 5000)) << ClipboardText();
    GoTo("D1");
    Ctrl('V');
    main.RunUntilIdle();
    EXPECT_EQ(At("D1"), "N7");
    EXPECT_EQ(At("E1"), "N8");
    EXPECT_EQ(At("E2"), "N9");
    EXPECT_EQ(At("D2"), Kept("L'\xF8l"));
}

// A picture another program copied as PNG is pasted by Ctrl+V as a picture
// on the sheet, and a copied range is read by the tool as a PNG of it.
TEST_F(DesktopClipboard, APngOfAnotherProgramPastesAsAPictureAndACopiedRangeReadsAsPng) {
    // 40 x 20 pixels: red on the left half, blue on the right.
    HBITMAP bitmap = CreateBitmap(40, 20, 1, 24, nullptr);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT left{0, 0, 20, 20}, right{20, 0, 40, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(red);
    DeleteObject(blue);
    std::string png;
    ASSERT_TRUE(user::ClipBitmapToPng(bitmap, &png));
    DeleteObject(bitmap);

    ASSERT_TRUE(Xclip({"-i", "-t", "image/png"}, png, false).ok);
    ASSERT_TRUE(main.RunUntil([] { return IsClipboardFormatAvailable(CF_DIB) != 0; }, 5000));
    GoTo("B2");
    Ctrl('V');
    main.RunUntilIdle();
    const SheetObjectHeader* objects = SheetObjectList(0);
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(objects->first, nullptr) << "a picture object on the sheet";
    EXPECT_EQ(At("B2"), "") << "no cell took the picture";
    Shot("desktop_picture_paste.png");

    GoTo("A5");
    Entry("12", VK_RIGHT);
    Entry("34");
    GoTo("A5");
    Shift(VK_RIGHT);
    Ctrl('C');
    ToolRun targets = Xclip({"-o", "-t", "TARGETS"});
    ASSERT_TRUE(targets.ok);
    EXPECT_NE(targets.out.find("image/png"), std::string::npos) << targets.out;
    ToolRun picture = Xclip({"-o", "-t", "image/png"});
    ASSERT_TRUE(picture.ok);
    std::string dib;
    ASSERT_TRUE(user::ClipPngToDib(picture.out, &dib)) << picture.out.size();
    const auto* head = reinterpret_cast<const uint8_t*>(dib.data());
    EXPECT_GT(head[4] | head[5] << 8, 20) << "as wide as two columns";
}

}  // namespace
