// The clipboard on an X display of the test's own (Xvfb), met by another
// program (xclip): what the program copies is offered as the display's
// targets and rendered only when one is asked for, text another program
// copies comes in as the program's text, large data goes in pieces, a copy
// elsewhere empties ours, and a clipboard manager keeps what was rendered
// once the program is gone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipconvert.h"
#include "platform/user/tests/clipboard_manager.h"
#include "testsupport/private_x.h"

using namespace user;
using namespace testsupport;

namespace {

void Pump() { UserRunUntilIdle(); }

ToolRun XclipOut(const char* target, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return RunTool({"xclip", "-o", "-selection", "clipboard", "-t", target}, Pump, "", true, limit);
}

// xclip takes the clipboard once it has gone to the background: the copy
// is made when the owner has changed.
bool XclipIn(const std::string& data, const char* target = "UTF8_STRING") {
    const char* display = std::getenv("DISPLAY");
    unsigned long before = ClipboardOwnerNow(display);
    if (!RunTool({"xclip", "-i", "-selection", "clipboard", "-t", target}, Pump, data, false).ok) return false;
    for (int i = 0; i < 500; ++i) {
        unsigned long now = ClipboardOwnerNow(display);
        if (now != 0 && now != before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

HGLOBAL Block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

std::string BlockBytes(HANDLE h, bool toNul) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (p == nullptr) return "";
    size_t n = GlobalSize(h);
    std::string s(p, toNul ? strnlen(p, n) : n);
    GlobalUnlock(h);
    return s;
}

// The owner of a copy: renders its delayed formats when asked, and counts.
struct Owner {
    std::string text;       // code page 1252, "\r\n"
    std::string rich;
    std::vector<UINT> rendered;
    int destroyed = 0;
};
Owner* g_owner = nullptr;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_owner != nullptr && msg == WM_RENDERFORMAT) {
        UINT f = static_cast<UINT>(wParam);
        g_owner->rendered.push_back(f);
        if (f == CF_TEXT) SetClipboardData(CF_TEXT, Block(g_owner->text + '\0'));
        if (f == RegisterClipboardFormat("Rich Text Format")) SetClipboardData(f, Block(g_owner->rich + '\0'));
        return 0;
    }
    if (g_owner != nullptr && msg == WM_DESTROYCLIPBOARD) ++g_owner->destroyed;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class XClipboardTest : public UserTest {
protected:
    PrivateXServer x;
    Owner owner;
    HWND win = 0;
    UINT rich = 0;
    UINT cw3 = 0;

    void SetUp() override {
        UserTest::SetUp();
#ifndef CALCORA_HAVE_X11
        GTEST_SKIP() << "built without X";
#endif
        if (!HaveTool("xclip") || !HaveTool("Xvfb")) GTEST_SKIP() << "no xclip or Xvfb";
        if (!x.Start()) GTEST_SKIP() << "no Xvfb";
        setenv("DISPLAY", x.Display().c_str(), 1);
        setenv("CALCORA_CLIPBOARD", "x11", 1);
        UserResetClipboard();
        g_owner = &owner;
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "ClipOwner";
        wc.hInstance = 1;
        RegisterClass(&wc);
        win = CreateWindow("ClipOwner", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 1, nullptr);
        rich = RegisterClipboardFormat("Rich Text Format");
        cw3 = RegisterClipboardFormat("Cw3");
    }
    void TearDown() override {
        // The connection goes before its server does.
        UserResetClipboard();
        g_owner = nullptr;
        unsetenv("CALCORA_CLIPBOARD");
        unsetenv("DISPLAY");
        x.Stop();
        UserTest::TearDown();
    }
    // A copy of cells as the program makes it: text and rich text
    // delayed, a private format at once.
    void CopyCells(const std::string& text, const std::string& richText = "{\\rtf1 x}") {
        owner.text = text;
        owner.rich = richText;
        ASSERT_TRUE(OpenClipboard(win));
        EmptyClipboard();
        SetClipboardData(cw3, Block(std::string("\x01\x00\x02", 3)));
        SetClipboardData(rich, 0);
        SetClipboardData(CF_TEXT, 0);
        CloseClipboard();
        UserRunUntilIdle();
    }
    static std::string TextOnClipboard(UINT format = CF_TEXT) {
        std::string s;
        if (!OpenClipboard(0)) return "(busy)";
        HANDLE h = GetClipboardData(format);
        s = h != 0 ? BlockBytes(h, format == CF_TEXT) : "(none)";
        CloseClipboard();
        return s;
    }
};

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) nl = s.size();
        out.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

TEST_F(XClipboardTest, TargetsListTheFormatsDelayedOnesIncludedWithoutRenderingThem) {
    CopyCells("1\t2\r\n");
    ToolRun r = XclipOut("TARGETS");
    ASSERT_TRUE(r.ok) << r.out;
    std::vector<std::string> targets = Lines(r.out);
    for (const char* want : {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING",
                             "text/tab-separated-values", "text/rtf", "application/x-calcora-Cw3"}) {
        EXPECT_NE(std::find(targets.begin(), targets.end(), want), targets.end()) << want << " in " << r.out;
    }
    EXPECT_TRUE(owner.rendered.empty()) << "nothing is rendered for the list";
}

TEST_F(XClipboardTest, EachTextTargetGivesTheRenderedTextInItsForm) {
    // Cells with letters beyond ASCII, and the euro sign Latin-1 lacks.
    CopyCells("Navn\tBel\xF8p\r\n\xE6\xF8\xE5\t\x80 5\r\n");
    struct Case {
        const char* target;
        const char* want;
    };
    const Case cases[] = {
        {"UTF8_STRING", "Navn\tBel\xC3\xB8p\n\xC3\xA6\xC3\xB8\xC3\xA5\t\xE2\x82\xAC 5\n"},
        {"text/tab-separated-values", "Navn\tBel\xC3\xB8p\n\xC3\xA6\xC3\xB8\xC3\xA5\t\xE2\x82\xAC 5\n"},
        {"text/plain;charset=utf-8", "Navn\tBel\xC3\xB8p\n\xC3\xA6\xC3\xB8\xC3\xA5\t\xE2\x82\xAC 5\n"},
        {"STRING", "Navn\tBel\xF8p\n\xE6\xF8\xE5\t? 5\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = XclipOut(c.target);
        EXPECT_TRUE(r.ok) << c.target << ": " << r.err;
        EXPECT_EQ(r.out, c.want) << c.target;
    }
    EXPECT_EQ(owner.rendered, std::vector<UINT>{CF_TEXT}) << "rendered once, when first asked";
}

TEST_F(XClipboardTest, RichTextAndPrivateFormatsGoAsTheOwnerMadeThem) {
    CopyCells("a\r\n", "{\\rtf1\\ansi {\\b fet}\\par}");
    ToolRun r = XclipOut("text/rtf");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, "{\\rtf1\\ansi {\\b fet}\\par}");
    r = XclipOut("application/x-calcora-Cw3");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, std::string("\x01\x00\x02", 3));
    EXPECT_EQ(owner.rendered, std::vector<UINT>{rich});
}

TEST_F(XClipboardTest, PlainTextOfAnEditHasNoTableTarget) {
    ASSERT_TRUE(OpenClipboard(win));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(std::string("ord\0", 4)));
    CloseClipboard();
    ToolRun r = XclipOut("TARGETS");
    ASSERT_TRUE(r.ok);
    std::vector<std::string> targets = Lines(r.out);
    EXPECT_NE(std::find(targets.begin(), targets.end(), "UTF8_STRING"), targets.end());
    EXPECT_EQ(std::find(targets.begin(), targets.end(), "text/tab-separated-values"), targets.end());
}

TEST_F(XClipboardTest, AMillionCopiedCellsAreReadWhole) {
    std::string text;
    for (int row = 0; row < 1000; ++row) {
        for (int column = 0; column < 1000; ++column) {
            text += std::to_string(row * 1000 + column);
            text += column < 999 ? "\t" : "\r\n";
        }
    }
    CopyCells(text);
    ToolRun r = XclipOut("UTF8_STRING");
    EXPECT_TRUE(r.ok);
    std::string want = ClipTextToUtf8(text);
    EXPECT_EQ(r.out.size(), want.size());
    EXPECT_TRUE(r.out == want) << "the text came whole";

    // And back from another program, in pieces too.
    ASSERT_TRUE(XclipIn(r.out));
    EXPECT_TRUE(TextOnClipboard() == text) << "the text came back whole";
}

TEST_F(XClipboardTest, TextAnotherProgramCopiedComesInAsTheProgramsText) {
    struct Case {
        const char* target;
        std::string given;
        std::string want;
    };
    const Case cases[] = {
        {"UTF8_STRING", "a\tb\n\xC3\xA6\xE2\x82\xAC\tx\n", "a\tb\r\n\xE6\x80\tx\r\n"},
        {"UTF8_STRING", "\xC5\x9D\t\xF0\x9F\x98\x80", "?\t?"},  // beyond the code page
        {"STRING", "\xE6\xF8\t\x85\n", "\xE6\xF8\t?\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_TRUE(XclipIn(c.given, c.target));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
        EXPECT_EQ(TextOnClipboard(), c.want);
    }
}

TEST_F(XClipboardTest, APrivateFormatOfAnotherProcessComesInByName) {
    ASSERT_TRUE(XclipIn(std::string("\x07\x00\x09", 3), "application/x-calcora-Cw3"));
    EXPECT_TRUE(IsClipboardFormatAvailable(cw3));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(TextOnClipboard(cw3), std::string("\x07\x00\x09", 3));
}

TEST_F(XClipboardTest, LosingTheSelectionEmptiesOurClipboardAndTellsItsOwnerAndViewer) {
    HWND viewer = Top();
    SetClipboardViewer(viewer);
    CopyCells("1\r\n");
    Log().clear();
    ASSERT_TRUE(XclipIn("fremmed"));
    UserRunUntilIdle();
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_EQ(Count(WM_DRAWCLIPBOARD, viewer), 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(cw3));
    EXPECT_FALSE(IsClipboardFormatAvailable(rich));
    EXPECT_EQ(TextOnClipboard(), "fremmed");
    ChangeClipboardChain(viewer, 0);
}

TEST_F(XClipboardTest, AnEmptiedClipboardIsEmptyForOtherProgramsToo) {
    CopyCells("1\r\n");
    ASSERT_TRUE(OpenClipboard(win));
    EmptyClipboard();
    CloseClipboard();
    UserRunUntilIdle();
    EXPECT_FALSE(XclipOut("UTF8_STRING").ok);
    EXPECT_EQ(owner.destroyed, 1) << "told once, by the emptying";
}

TEST_F(XClipboardTest, PicturesGoOutAndComeInAsPng) {
    // A 2 x 2 picture: red, green / blue, white (a bottom-up 24-bit DIB).
    std::string dib;
    auto le32 = [&dib](uint32_t v) {
        for (int i = 0; i < 4; ++i) dib.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le32(40);
    le32(2);
    le32(2);
    dib += std::string("\x01\x00\x18\x00", 4);
    le32(0);
    le32(16);  // the bits' size
    for (int i = 0; i < 4; ++i) le32(0);
    dib += std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8);  // bottom row: blue, white
    dib += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // top row: red, green
    ASSERT_TRUE(OpenClipboard(win));
    EmptyClipboard();
    SetClipboardData(CF_DIB, Block(dib));
    CloseClipboard();
    ToolRun r = XclipOut("image/png");
    ASSERT_TRUE(r.ok);
    std::string back;
    ASSERT_TRUE(ClipPngToDib(r.out, &back));
    EXPECT_EQ(back, dib) << "the same pixels, laid out alike";

    ASSERT_TRUE(XclipIn(r.out, "image/png"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(TextOnClipboard(CF_DIB), dib);

    // A bitmap object goes out alike: blue, red.
    HBITMAP bitmap = CreateBitmap(2, 1, 1, 24, "\xFF\x00\x00\x00\x00\xFF");
    ASSERT_TRUE(OpenClipboard(win));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    r = XclipOut("image/png");
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(ClipPngToDib(r.out, &back));
    EXPECT_EQ(back.substr(40), std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8));
    DeleteObject(bitmap);
}

// A BMP file of another program: a 2 x 1 picture with four-colour table,
// its bits placed past a gap after the table, as some writers place them.
std::string BmpFile(uint32_t headerSize, int32_t width, int32_t height, uint32_t bitsAt, uint32_t fileSize) {
    std::string f = "BM";
    auto le = [&f](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le(fileSize, 4);
    le(0, 4);
    le(bitsAt, 4);
    le(headerSize, 4);
    le(static_cast<uint32_t>(width), 4);
    le(static_cast<uint32_t>(height), 4);
    le(1, 2);
    le(8, 2);  // 8 bits a pixel
    le(0, 4);
    le(4, 4);  // the bits' size
    le(0, 4);
    le(0, 4);
    le(2, 4);  // two colours used
    le(0, 4);
    f += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // red, blue
    f.resize(std::max<size_t>(f.size(), bitsAt), '\x55');
    f += std::string("\x01\x00\x00\x00", 4);  // blue, red
    f.resize(fileSize, '\0');
    return f;
}

TEST(ClipBmp, ABmpFileBecomesAPackedBitmapOrNothing) {
    const std::string good = BmpFile(40, 2, 1, 14 + 40 + 8 + 6, 14 + 40 + 8 + 6 + 4);
    std::string dib;
    ASSERT_TRUE(ClipBmpToDib(good, &dib));
    EXPECT_EQ(dib.size(), 40u + 8 + 4) << "the gap before the bits is gone";
    EXPECT_EQ(dib.substr(48), std::string("\x01\x00\x00\x00", 4));
    std::string png, back;
    ASSERT_TRUE(ClipDibToPng(reinterpret_cast<const BYTE*>(dib.data()), dib.size(), &png));
    ASSERT_TRUE(ClipPngToDib(png, &back));
    EXPECT_EQ(back.substr(40, 6), std::string("\xFF\x00\x00\x00\x00\xFF", 6)) << "blue, red";

    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"not a BMP", "XX" + good.substr(2)},
        {"a header past the file", BmpFile(400, 2, 1, 62, 66)},
        {"bits before the colour table ends", BmpFile(40, 2, 1, 58, 66)},
        {"bits past the file", BmpFile(40, 2, 1, 70, 66)},
        {"no rows", BmpFile(40, 2, 0, 62, 66)},
        {"too wide", BmpFile(40, kDesktopPictureMaxSide + 1, 1, 62, 66)},
        {"too tall upside down", BmpFile(40, 2, -(kDesktopPictureMaxSide + 1), 62, 66)},
        {"bits cut short", BmpFile(40, 200, 200, 62, 66)},
        {"cut inside the header", good.substr(0, 30)},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_FALSE(ClipBmpToDib(c.file, &out)) << c.what;
    }
}

TEST_F(XClipboardTest, ABmpPictureOfAnotherProgramComesInWhenNoPngIsOffered) {
    ASSERT_TRUE(XclipIn(BmpFile(40, 2, 1, 14 + 40 + 8 + 6, 14 + 40 + 8 + 6 + 4), "image/bmp"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    const std::string dib = TextOnClipboard(CF_DIB);
    ASSERT_EQ(dib.size(), 52u) << dib;
    EXPECT_EQ(dib.substr(48), std::string("\x01\x00\x00\x00", 4));
}

TEST_F(XClipboardTest, DesktopDataBeyondTheLimitsOrBrokenGivesNoFormat) {
    // A picture that does not decode is offered, then no longer.
    ASSERT_TRUE(XclipIn("\x89PNG not a picture", "image/png"));
    EXPECT_EQ(TextOnClipboard(CF_DIB), "(none)");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    // A picture wider than the limit.
    HBITMAP wide = CreateBitmap(kDesktopPictureMaxSide + 1, 1, 1, 24, nullptr);
    std::string png;
    ASSERT_TRUE(ClipBitmapToPng(wide, &png));
    DeleteObject(wide);
    ASSERT_TRUE(XclipIn(png, "image/png"));
    EXPECT_TRUE(TextOnClipboard(CF_DIB) == "(none)");

    // Text over 64 MB.
    std::string huge(kDesktopDataMaxBytes + 16, 'x');
    ASSERT_TRUE(XclipIn(huge));
    EXPECT_TRUE(TextOnClipboard() == "(none)");
}

TEST_F(XClipboardTest, AServerThatGoesAwayLeavesTheClipboardInMemory) {
    CopyCells("1\r\n");
    x.Stop();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "what the program holds stays";
    ASSERT_TRUE(OpenClipboard(win));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(std::string("2\0", 2)));
    CloseClipboard();
    UserRunUntilIdle();
    EXPECT_EQ(TextOnClipboard(), "2");
}

// Another program started in a process of its own; it has run once it
// says so.
pid_t StartProcess(void (*run)(const char*, int), const std::string& display) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // It ends with the test, even one that crashed or gave up on it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        run(display.c_str(), ready[1]);
        _exit(0);
    }
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        return -1;
    }
    // A server too busy to let it in within a while fails the test here.
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, 20000) != 1 || read(ready[0], &c, 1) != 1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    close(ready[0]);
    return pid;
}

#ifdef CALCORA_HAVE_X11
TEST_F(XClipboardTest, AnOwnerThatNeverAnswersIsWaitedForAWhileOnly) {
    pid_t silent = StartProcess(RunSilentOwner, x.Display());
    ASSERT_GT(silent, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(TextOnClipboard(), "(none)");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "the wait ended";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "what did not come is no longer offered";
    kill(silent, SIGKILL);
    waitpid(silent, nullptr, 0);
}

// A process of the test's, stopped when the test ends however it ends.
struct Helper {
    pid_t pid;
    ~Helper() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST_F(XClipboardTest, TheClipboardManagerKeepsWhatWasRenderedAfterTheProgramIsGone) {
    EXPECT_FALSE(UserClipboardHandOver()) << "nothing is ours yet";
    Helper manager{StartProcess(RunClipboardManager, x.Display())};
    ASSERT_GT(manager.pid, 0) << "the clipboard manager was not let in to the display";

    CopyCells("Sum\t\xE6\xF8\xE5\r\n");
    // The program's end renders the text; the rich text is left as it was.
    ASSERT_TRUE(OpenClipboard(win));
    GetClipboardData(CF_TEXT);
    CloseClipboard();
    owner.rendered.clear();
    ASSERT_TRUE(UserClipboardHandOver()) << "the manager did not take the text in time";
    EXPECT_TRUE(owner.rendered.empty()) << "nothing is rendered at the hand-over";
    DestroyWindow(win);
    UserResetClipboard();  // the program's connection is gone

    // Once it kept the data the manager owns the clipboard.
    bool owned = false;
    for (int i = 0; i < 500 && !owned; ++i) {
        owned = ClipboardOwnerNow(x.Display().c_str()) != 0;
        if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(owned) << "the manager kept nothing and owns no clipboard";
    ToolRun r = XclipOut("UTF8_STRING", std::chrono::seconds(15));
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.out, "Sum\t\xC3\xA6\xC3\xB8\xC3\xA5\n");
    ToolRun targets = XclipOut("TARGETS", std::chrono::seconds(15));
    EXPECT_TRUE(targets.ok) << targets.err;
    EXPECT_EQ(targets.out.find("text/rtf"), std::string::npos) << "what was never rendered is not kept";
}

TEST_F(XClipboardTest, AProcessThatEndsHandsItsCopyOverByItself) {
    pid_t manager = StartProcess(RunClipboardManager, x.Display());
    ASSERT_GT(manager, 0);
    pid_t program = fork();
    if (program == 0) {
        // A process of its own, with a connection of its own, that copies
        // and ends.
        HWND own = CreateWindow("ClipOwner", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 1, nullptr);
        if (!OpenClipboard(own)) _exit(2);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, Block(std::string("ferdig\r\n\0", 9)));
        CloseClipboard();
        // Its windows go as a program's do before it ends (the one made
        // before the fork too, which this process holds a copy of); the
        // clipboard's data stay until the end hands them over.
        DestroyWindow(own);
        DestroyWindow(win);
        std::exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ToolRun r = XclipOut("UTF8_STRING");
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.out, "ferdig\n");
    kill(manager, SIGKILL);
    waitpid(manager, nullptr, 0);
}
#endif

}  // namespace
