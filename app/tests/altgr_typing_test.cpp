// Typing on a Norwegian keyboard, where @ $ { } [ ] ~ and the euro sign lie
// on the AltGr level of their keys: they go into the entry as text, in a
// formula and a label alike, whether the desktop brings them with Right Alt
// held (Linux) or with Ctrl and Alt held (as Windows sees AltGr), and the
// Alt they use neither picks a menu nor opens the menu bar. Capitals that
// arrive as text without Shift (a compose sequence, an input method) stay
// capitals.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/tests/session10_steps.h"
#include "core/text/tmbcs.h"
#include "platform/screen/screen.h"
#include "testsupport/private_x.h"

namespace {

enum class AltGrForm { RightAlt, CtrlAlt };

// Letters beyond ASCII as the edit line and the cells keep them (a lead
// byte before each).
std::string Kept(const std::string& cp1252) {
    char internal[256] = {};
    TmbcsFromSet(kTmbcsSetWindows, cp1252.c_str(), internal, sizeof internal);
    return internal;
}

struct NorwegianKeys : SheetSteps {
    // The key of a character on the AltGr level of the Norwegian layout.
    static uint16_t AltGrKeyOf(char c) {
        switch (c) {
            case '@': return '2';
            case '$': return '4';
            case '{': return '7';
            case '[': return '8';
            case ']': return '9';
            case '}': return '0';
            case '~': return VK_OEM_6;
            case '\x80': return 'E';
            default: return 0;
        }
    }
    void AltGr(AltGrForm form, uint16_t vk, char c) {
        if (form == AltGrForm::RightAlt) {
            HeadlessPressAltGrKey(vk, static_cast<uint8_t>(c));
            main.RunUntilIdle();
            return;
        }
        main.KeyDown(VK_CONTROL);
        main.KeyDown(VK_MENU);
        main.PressKey(vk, static_cast<uint8_t>(c));
        main.KeyUp(VK_MENU);
        main.KeyUp(VK_CONTROL);
    }
    void TypeNorwegian(AltGrForm form, const std::string& text) {
        for (char c : text) {
            uint16_t vk = AltGrKeyOf(c);
            if (vk != 0) {
                AltGr(form, vk, c);
            } else {
                Type(std::string(1, c));
            }
        }
    }
};

TEST_F(NorwegianKeys, AltGrCharactersAreTypedIntoFormulasAndLabels) {
    struct Case {
        const char* cell;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"A4", "@SUM(A1..A3)", "F@SUM(A1..A3)=6"},
        {"B1", "+$A$1*2", "F+$A$1*2=2"},
        {"B2", "{LA B1,2}", "L'{LA B1,2}"},
        {"B3", "'[x]~\x80", "L'[x]~\x80"},
    };
    for (AltGrForm form : {AltGrForm::RightAlt, AltGrForm::CtrlAlt}) {
        SCOPED_TRACE(form == AltGrForm::RightAlt ? "right alt" : "ctrl+alt");
        GoTo("A1");
        Entry("1", VK_DOWN);
        Entry("2", VK_DOWN);
        Entry("3", VK_DOWN);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            GoTo(c.cell);
            TypeNorwegian(form, c.typed);
            EXPECT_EQ(Line(), Kept(c.typed)) << "the edit line shows what was typed";
            EXPECT_EQ(Page(), 0) << "no page or box opened";
            EXPECT_EQ(GetActiveWindow(), frame);
            if (std::string(c.cell) == "B2") Shot("altgr_typed.png");
            Press(VK_RETURN);
            EXPECT_EQ(At(c.cell), Kept(c.kept));
        }
        // The Alt of the last AltGr key came up without opening the menu
        // bar: the next letter is typed, not a menu's.
        GoTo("C1");
        Entry("ok");
        EXPECT_EQ(At("C1"), "L'ok");
    }
}

TEST_F(NorwegianKeys, CapitalsThatComeAsTextKeepTheirCase) {
    GoTo("A1");
    for (char c : std::string("\xC5\xC6\xD8 \xC9")) HeadlessPostChar(static_cast<uint8_t>(c));
    main.RunUntilIdle();
    EXPECT_EQ(Line(), Kept("\xC5\xC6\xD8 \xC9"));
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), Kept("L'\xC5\xC6\xD8 \xC9"));
    // A capital on a key pressed without Shift, as an input method gives it.
    GoTo("A2");
    for (char c : std::string("\xC5\xC9Q")) {
        main.PressKey(VK_OEM_6, static_cast<uint8_t>(c));
    }
    Press(VK_RETURN);
    EXPECT_EQ(At("A2"), Kept("L'\xC5\xC9Q"));
}

// A private X server (Xvfb on a display number of its own) with the
// Norwegian layout, and keys pressed on it through the XTest extension, so
// that the real SDL desktop reads them as from a keyboard.
class NorwegianXServer {
public:
    ~NorwegianXServer() { Stop(); }
    void Stop() {
        if (x_ != nullptr) close_(x_);
        x_ = nullptr;
        server_.Stop();
    }
    // False when Xvfb cannot be started.
    bool Start() { return server_.Start("800x600x24"); }
    const std::string& Display() const { return server_.Display(); }

    // The layout set, and the X and XTest libraries at hand; the reason
    // when not.
    std::string UseNorwegianLayout() {
        // A server just started may still turn the first client away, for
        // longer while the machine is busy with other tests (up to 50 s).
        std::string cmd = "setxkbmap -display " + Display() + " no 2>&1";
        int tries = 0;
        std::string said;
        while (!RunQuiet(cmd, &said)) {
            // What the tool said the last time tells a busy server from a
            // broken one (the server compiles the layout into a temporary
            // file, which a full disk refuses).
            if (++tries == 250) return "setxkbmap failed: " + said;
            // A server that announced its number may still end before its
            // first client when many start at once: no use waiting for it.
            if (!server_.Running()) return "the server ended: " + said;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (x11 == nullptr || xtst == nullptr) return "libX11 or libXtst missing";
        open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
        sync_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
        keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11, "XKeysymToKeycode"));
        keysym_ = reinterpret_cast<unsigned long (*)(void*, unsigned char, int, int)>(
            dlsym(x11, "XkbKeycodeToKeysym"));
        remap_ = reinterpret_cast<int (*)(void*, int, int, unsigned long*, int)>(
            dlsym(x11, "XChangeKeyboardMapping"));
        fake_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
        if (open_ == nullptr || close_ == nullptr || sync_ == nullptr || keycode_ == nullptr ||
            keysym_ == nullptr || remap_ == nullptr || fake_ == nullptr) {
            return "an X function is missing";
        }
        x_ = open_(Display().c_str());
        if (x_ == nullptr) return "no connection to " + Display();
        if (keysym_(x_, keycode_(x_, '2'), 0, 2) != '@') return "the layout has no @ on AltGr+2";
        return "";
    }

    // A code-page-1252 character typed as the layout has it: its key, with
    // Shift and AltGr as its level needs.
    bool Type(char c) {
        unsigned long sym = static_cast<unsigned char>(c);
        if (sym == 0x80) sym = 0x20AC;  // the euro sign
        unsigned char key = keycode_(x_, sym);
        if (key == 0) return false;
        int level = 0;
        while (level < 4 && keysym_(x_, key, 0, level) != sym) ++level;
        if (level == 4) return false;
        unsigned shift = keycode_(x_, 0xFFE1);   // Shift_L
        unsigned altGr = keycode_(x_, 0xFE03);   // ISO_Level3_Shift
        if ((level & 1) != 0) Press(shift, true);
        if ((level & 2) != 0) Press(altGr, true);
        Press(key, true);
        Press(key, false);
        if ((level & 2) != 0) Press(altGr, false);
        if ((level & 1) != 0) Press(shift, false);
        return true;
    }
    // A character arriving on a key of its own without Shift, as an input
    // method or a compose sequence brings it: a spare key is given the
    // character and pressed.
    void Bring(char c) {
        unsigned long syms[2] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c)};
        if (syms[0] == 0x80) syms[0] = syms[1] = 0x20AC;
        remap_(x_, kSpareKey, 2, syms, 1);
        sync_(x_, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Press(kSpareKey, true);
        Press(kSpareKey, false);
    }
    void PressReturn() {
        unsigned key = keycode_(x_, 0xFF0D);
        Press(key, true);
        Press(key, false);
    }

private:
    static bool RunQuiet(const std::string& cmd, std::string* said) {
        said->clear();
        FILE* p = popen(cmd.c_str(), "r");
        if (p == nullptr) return false;
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr) {
            if (said->size() < 2000) *said += buf;
        }
        return pclose(p) == 0;
    }
    // Keys a few milliseconds apart, as fingers press them: SDL takes a
    // release and a press of one moment for the key held down.
    void Press(unsigned key, bool down) {
        fake_(x_, key, down ? 1 : 0, 0);
        sync_(x_, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }

    static constexpr int kSpareKey = 247;  // a key the layout leaves empty
    testsupport::PrivateXServer server_;
    void* x_ = nullptr;
    void* (*open_)(const char*) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*sync_)(void*, int) = nullptr;
    unsigned char (*keycode_)(void*, unsigned long) = nullptr;
    unsigned long (*keysym_)(void*, unsigned char, int, int) = nullptr;
    int (*remap_)(void*, int, int, unsigned long*, int) = nullptr;
    int (*fake_)(void*, unsigned, int, unsigned long) = nullptr;
};

// SDL and the X libraries are built without frame pointers, so what they
// keep until the process ends reaches the leak checker with no stack to
// match its suppressions against. Under the checker the SDL sessions run in a
// process of their own that checks no leaks; the same keys are checked for
// leaks on the headless desktop.
bool LeaksUncheckable() {
#if defined(__SANITIZE_ADDRESS__)
    return std::getenv("CALCORA_SDL_UNCHECKED") == nullptr;
#else
    return false;
#endif
}

// The program on the real SDL desktop, shown on the private X server. The
// desktop is opened once per process: when an earlier test of this process
// opened it already, the test runs again in a process of its own.
struct SdlNorwegianKeys : SheetSteps {
    NorwegianXServer x;

    void SetUp() override {
        if (LeaksUncheckable()) {
            std::string options = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
            setenv("ASAN_OPTIONS", (options + ":detect_leaks=0").c_str(), 1);
            setenv("CALCORA_SDL_UNCHECKED", "1", 1);
            RunAlone();
            setenv("ASAN_OPTIONS", options.c_str(), 1);
            unsetenv("CALCORA_SDL_UNCHECKED");
            return;
        }
        if (ScreenIsOpen()) {
            RunAlone();
            return;
        }
        std::string why = "no Xvfb";
        for (int server = 0; server < 3 && !why.empty(); ++server) {
            if (!x.Start()) GTEST_SKIP() << "no Xvfb";
            why = x.UseNorwegianLayout();
            if (!why.empty()) x.Stop();
        }
        ASSERT_EQ(why, "");
        setenv("DISPLAY", x.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("CALCORA_SCREEN", "sdl", 1);
        SheetSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_STREQ(ScreenBackendName(), "sdl");
        // The window is mapped and has the keyboard before the first key.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        main.RunUntilIdle();
    }
    void TearDown() override {
        if (!ScreenIsOpen() || std::strcmp(ScreenBackendName(), "sdl") != 0) return;
        // Closing asks whether to save what was typed; the box waits for
        // the keyboard of the desktop: No.
        std::thread no([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            x.Type('n');
        });
        SheetSteps::TearDown();
        no.join();
        // The desktop goes before its X server; later tests of this
        // process get the headless one.
        ScreenClose();
        unsetenv("DISPLAY");
        setenv("CALCORA_SCREEN", "headless", 1);
    }
    void RunAlone() {
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
        pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", "altgr", filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_GT(child, 0);
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test in a process of its own failed";
        GTEST_SKIP() << "passed in a process of its own";
    }
    // Typed on the layout's keys, until the edit line shows it.
    void TypeOnKeys(const std::string& text) {
        for (char c : text) ASSERT_TRUE(x.Type(c)) << "no key for " << c;
        EXPECT_TRUE(main.RunUntil([&] { return Line() == Kept(text); }, 5000)) << "the edit line shows " << Line();
    }
    void Enter(const char* cell, const std::string& kept) {
        x.PressReturn();
        EXPECT_TRUE(main.RunUntil([&] { return At(cell) == Kept(kept); }, 5000)) << cell << " holds " << At(cell);
    }
};

TEST_F(SdlNorwegianKeys, AltGrKeysOfTheNorwegianLayoutTypeIntoCells) {
    struct Case {
        const char* cell;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"A1", "1", "N1"},
        {"A2", "2", "N2"},
        {"A3", "3", "N3"},
        {"A4", "@SUM(A1..A3)", "F@SUM(A1..A3)=6"},
        {"B1", "+$A$1*2", "F+$A$1*2=2"},
        {"B2", "{LA B1,2}", "L'{LA B1,2}"},
        {"B3", "'[x]\x80|\\", "L'[x]\x80|\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GoTo(c.cell);
        TypeOnKeys(c.typed);
        if (std::string(c.cell) == "B2") Shot("altgr_sdl_typed.png");
        EXPECT_EQ(Page(), 0) << "no page or box opened";
        Enter(c.cell, c.kept);
    }
    Shot("altgr_sdl_cells.png");
}

TEST_F(SdlNorwegianKeys, CapitalsBroughtWithoutShiftKeepTheirCase) {
    GoTo("A1");
    const std::string text = "\xC5\xC6\xD8 \xC9";
    std::string typed;
    for (char c : text) {
        if (c == ' ') {
            x.Type(c);
        } else {
            x.Bring(c);
        }
        // Each read before the spare key gets its next character.
        typed += c;
        ASSERT_TRUE(main.RunUntil([&] { return Line() == Kept(typed); }, 5000)) << "the edit line shows " << Line();
    }
    Enter("A1", "L'" + text);
}

}  // namespace
