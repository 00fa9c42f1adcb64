// Error reporting: the 24-deep stack, the current error, the box's text and
// help line, help topics, and reporting when the text cannot be kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/text/tests/text_driver.h"
#include "platform/user/user.h"

namespace {

// One call of the dialog hook, with the text copied because the caller's buffer need not outlive
// the call.
struct Shown {
    uint16_t dialog;
    std::string text;
    bool help;
};
std::vector<Shown> g_shown;
// Makes ShowDialog answer -1, the value for a dialog that could not be shown, which sends the
// caller to the plain box. SetUp turns it off again for each test.
bool g_dialogFails = false;
std::vector<std::string> g_plain;

int ShowDialog(uint16_t dialog, HWND, const char* text, bool hasHelp) {
    if (g_dialogFails) {
        return -1;
    }
    g_shown.push_back({dialog, text, hasHelp});
    return 1;
}

// SetUp does not clear these two lists, so a test that indexes them has to empty them first, as
// FatalBoxes does.
std::vector<std::string> g_captions;
std::vector<UINT> g_styles;

int PlainBox(HWND, const char* text, const char* caption, UINT style) {
    g_plain.push_back(text);
    // A null caption is legal here and is stored as a marker, since a std::string cannot be built
    // from null.
    g_captions.push_back(caption ? caption : "<none>");
    g_styles.push_back(style);
    return 1;
}

// Stands in for the library's string table: it returns the length written, or 0 for an id it does
// not know, which makes the caller look elsewhere for a text.
int LoadString(uint16_t id, char* buffer, int size) {
    if (id == 177) {
        return std::snprintf(buffer, static_cast<size_t>(size), "Ugyldig operasjon");
    }
    if (id == 300) {
        return std::snprintf(buffer, static_cast<size_t>(size), "Streng 300");
    }
    return 0;
}

class ErrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
        ErrHooks hooks;
        hooks.showDialog = ShowDialog;
        hooks.messageBox = PlainBox;
        hooks.loadString = LoadString;
        ErrSetHooks(hooks);
        ErrClear();
        g_shown.clear();
        g_plain.clear();
        g_dialogFails = false;
    }
    // The error is cleared while the hooks are still set; the empty hooks afterwards keep later
    // tests away from these lists.
    void TearDown() override {
        ErrClear();
        ErrSetHooks(ErrHooks{});
        ResTextFreeMain();
    }
};

// Thirty codes go in and 24 stay: 9300 to 9323. A full stack drops the newcomers instead of the
// oldest, so the first cause of a failure survives.
TEST_F(ErrTest, StackKeepsTheFirst24Codes) {
    for (int i = 0; i < 30; ++i) {
        ErrReport(9300 + i);
    }
    ASSERT_EQ(g_errStack.count, kErrStackDepth);
    EXPECT_EQ(g_errStack.codes[0], 9300);
    EXPECT_EQ(g_errStack.codes[23], 9323);
    ErrClear();
    EXPECT_EQ(g_errStack.count, 0);
}

TEST_F(ErrTest, NegativeCodesBecomeTheCurrentError) {
    struct Case {
        int code;
        uint16_t current;
    };
    const Case cases[] = {{-1, 9218}, {-18, 9546}, {-27, 9236}, {-30, 9323}};
    for (const Case& c : cases) {
        ErrClear();
        // Plants an older error with a heap text, so the null text checked below shows that the
        // report replaced it and did not merely find it empty.
        ErrSetCurrent(9999, static_cast<char*>(std::malloc(4)));
        ErrReport(c.code);
        EXPECT_EQ(g_errCurrent.code, c.current) << c.code;
        EXPECT_EQ(g_errCurrent.text, nullptr) << c.code;
        // The stack gets a marker in place of the code, which itself is kept in g_errCurrent.
        EXPECT_EQ(g_errStack.codes[g_errStack.count - 1], kErrMarker) << c.code;
    }
    // Another negative code is pushed as it is.
    ErrClear();
    ErrReport(-2);
    // Stack entries have 16 bits, so -2 is stored as 65534.
    EXPECT_EQ(g_errStack.codes[0], 0xFFFE);
    EXPECT_EQ(ErrHelpId(), 8740);
}

TEST_F(ErrTest, BoxTextAndHelpLine) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*report)();
        std::string text;
        bool help;
    };
    // 0xFFFF and -1 share their low 16 bits but are told apart: -1 turns into 9218 with its text,
    // while 65535 is pushed as it is and shown as a bare number without a help line.
    const Case cases[] = {
        {"memory full", [] { ErrReport(-1); }, "Ikke nok minne.", false},
        {"code with a text", [] { ErrSetCurrent(9343, nullptr); }, "Kan ikke laste ressursbiblioteket QZWHEAP.DLL.", true},
        {"current code 0 without text", [] { ErrSetCurrent(0, nullptr); }, "Ugyldig operasjon", true},
        {"library string", [] { ErrReport(300); }, "Streng 300", true},
        {"top entry 0xFFFF", [] { ErrReport(0xFFFF); }, "65535", false},
        {"code without a text is still shown", [] { ErrSetCurrent(12345, nullptr); }, "12345", true},
    };
    for (const Case& c : cases) {
        g_shown.clear();
        c.report();
        ErrShowBox();
        ASSERT_EQ(g_shown.size(), 1u) << c.what;
        EXPECT_EQ(g_shown[0].dialog, kErrBoxDialog) << c.what;
        EXPECT_EQ(g_shown[0].text, c.text) << c.what;
        EXPECT_EQ(g_shown[0].help, c.help) << c.what;
        EXPECT_EQ(g_errStack.count, 0) << c.what;   // the box clears the stack
    }
}

TEST_F(ErrTest, SystemErrorAndMissingDialogUseThePlainBox) {
    // This code goes to the plain box even though the dialog hook would work at this point.
    ErrSetCurrent(9469, nullptr);
    ErrShowBox();
    EXPECT_TRUE(g_shown.empty());
    ASSERT_EQ(g_plain.size(), 1u);
    g_dialogFails = true;
    // With a null text and length 0 the message comes from the text file by its code, and the
    // failing dialog then hands it to the plain box.
    ErrReportText(9218, nullptr, 0);
    ASSERT_EQ(g_plain.size(), 2u);
    EXPECT_EQ(g_plain[1], "Ikke nok minne.");
}

TEST_F(ErrTest, ReportTextCopiesAndAttaches) {
    const char text[] = "the file ABC.CW4 is locked, and more";
    // The length cuts the text without needing a terminator there: the first 15 characters end
    // after "CW".
    EXPECT_EQ(ErrReportText(9300, text, 15), 1);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "the file ABC.CW");

    // Code 2 attaches its text to the current error.
    ErrSetCurrent(9237, nullptr);
    g_dialogFails = false;
    g_shown.clear();
    // Keep the current error alive across the report: the box clears it, so
    // look at it from the box hook.
    static uint16_t seenCode;
    // Works on a copy of the current hooks, so replacing one leaves the others as SetUp made them.
    ErrHooks hooks = ErrGetHooks();
    hooks.showDialog = [](uint16_t, HWND, const char* t, bool) {
        seenCode = g_errCurrent.code;
        g_shown.push_back({0, t, true});
        return 1;
    };
    ErrSetHooks(hooks);
    ErrReportText(2, "extra", 5);
    // Code 2 did not become the current error itself; 9237 stayed current and merely received the
    // new text.
    EXPECT_EQ(seenCode, 9237);
    EXPECT_EQ(g_shown.back().text, "extra");
}

TEST_F(ErrTest, HelpTopics) {
    struct Case {
        int code;
        uint16_t topic;
    };
    const Case cases[] = {{9217, 8227}, {9218, 8581}, {9222, 8241}, {9343, 8472}, {9469, 8584},
                          {11265, 8770}, {9300, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrHelpOfCode(c.code), c.topic) << c.code;
    }
    // Codes outside the runs go to the add-in manager.
    static std::vector<uint16_t> asked;
    ErrHooks hooks = ErrGetHooks();
    hooks.addinHelp = [](uint16_t code) -> uint16_t {
        asked.push_back(code);
        return 0;
    };
    ErrSetHooks(hooks);
    // 9300 is the counter-example: it has no topic either, yet it is not passed on, so four of the
    // five codes arrive.
    for (int code : {9470, 9471, 9644, 11371, 9300}) {
        ErrHelpOfCode(code);
    }
    EXPECT_EQ(asked, (std::vector<uint16_t>{9470, 9471, 9644, 11371}));

    EXPECT_EQ(ErrHelpId(), kErrDefaultHelp);
    ErrSetCurrent(9218, nullptr);
    EXPECT_EQ(ErrHelpId(), 8581);
    ErrClear();
    ErrReportWithHelp(9300, nullptr, 0, 0);   // shown and cleared; the help id was 7990
    ErrSetCurrent(9300, nullptr);
    // 9300 has no topic of its own, so the 8000 read back can only come from the id stored with
    // the error.
    g_errCurrent.helpId = 8000;
    EXPECT_EQ(ErrHelpId(), 8000);
    ErrClear();
    struct Top {
        int code;
        uint16_t help;
    };
    // These look at what a single report leaves behind. The add-in hook set above is still in
    // place and answers 0, so it adds no topic to the results.
    const Top tops[] = {{-29, 8731}, {-28, 8730}, {-20, 8740}, {-18, kErrDefaultHelp}, {4600, kErrDefaultHelp},
                        {300, kErrDefaultHelp}};
    for (const Top& t : tops) {
        ErrClear();
        ErrReport(t.code);
        EXPECT_EQ(ErrHelpId(), t.help) << t.code;
    }
}

TEST_F(ErrTest, FatalBoxes) {
    g_captions.clear();
    g_styles.clear();
    TestCountryDriver driver;   // the box converts to the Windows set
    ASSERT_TRUE(driver.attached());
    ErrFatalBox(9222, "COUNTRY");
    ErrFatalBoxText(nullptr, "Cannot load QzrR5.INI file");
    // Frees the texts early on purpose. TearDown calls this again, so it has to bear a call with
    // nothing loaded.
    ResTextFreeMain();
    ErrFatalBox(9343, nullptr);   // no texts loaded: the code is still shown
    ASSERT_EQ(g_plain.size(), 3u);
    // The literal is split after \xF8 because the following "d" is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(g_plain[0], "Kan ikke laste et n\xF8" "dvendig programbibliotek.");
    EXPECT_EQ(g_captions[0], "COUNTRY");
    EXPECT_EQ(g_plain[1], "Cannot load QzrR5.INI file");
    EXPECT_EQ(g_captions[1], "<none>");
    EXPECT_EQ(g_plain[2], "9343");
    // Masked, so other style bits may be set without failing the test.
    for (UINT style : g_styles) {
        EXPECT_EQ(style & MB_ICONSTOP, MB_ICONSTOP);
    }
}

}  // namespace
