// Libraries of fonts and page layouts, and the key prompt, in the running
// program: the user types a library's name at the module's prompt and its
// fonts come into the current layer, undoably.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/host/hoststate.h"
#include "display/host/prompts.h"
#include "display/layer/fmtmodule.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/win.h"

namespace {

// The record reader's stream writer, beside its tests.
const std::filesystem::path kStreamsScript = CLASSIC_STREAMS_SCRIPT;

// Loads and resets fonts and page layouts in a running workbook, with the keyboard played by
// headless key presses. Keys are pressed before the call that prompts, and the prompt then reads
// them. SetUp has a Python script write sample streams, and Library copies one into the book
// folder under the name a test will type. The tests note the current layer's values, load,
// compare, and mostly undo and compare again.
class FmtLibraryTest : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The single quotes keep a path with spaces together as one shell argument.
        std::string command = "python3 '" + kStreamsScript.string() + "' '" + (root / "streams").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        FmtSheetSelect(FileFirstSheet(FileNumberAt(0)));
    }
    // A stream of the writer as a library in the book folder.
    void Library(const char* stream, const char* name) {
        // The source always ends in .fmc, while the copy takes the extension the test asks for. A
        // failed copy throws, which fails the test.
        std::filesystem::copy_file(root / "streams" / (std::string(stream) + ".fmc"), root / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            // The cast matters because std::isalnum is undefined for a negative char.
            uint8_t c = static_cast<uint8_t>(*p);
            // A letter or digit is sent with its upper-case character as the key code, so 'f' goes
            // as 'F'; anything else shares one fixed code. The character itself travels unchanged
            // as the second argument.
            HeadlessPressKey(std::isalnum(c) ? static_cast<uint16_t>(std::toupper(c)) : 0xBE, c);
        }
        HeadlessPressKey(VK_RETURN, '\r');
    }
    static const FmtFontDesc* Font(int n) { return FmtFontEntryOf(FmtLayerCurrent(), n); }
};

TEST_F(FmtLibraryTest, AFontLibraryTypedWithoutItsExtensionChangesTheFontsUndoably) {
    if (IsSkipped() || HasFatalFailure()) return;
    Library("font_library", "FONTS.AF3");
    ASSERT_NE(Font(1), nullptr);
    // The old values are copied out, the face into a std::string, so they still hold for
    // comparison after the load and the undo.
    const int size = Font(1)->size;
    const uint8_t family = Font(1)->familyCode;
    const std::string face = Font(3)->face;
    ASSERT_NE(family, 1) << "the library must change the font";

    // Opens a new command, so that the undo below takes back the load.
    UndoBeginCommand();
    Type("FONTS");
    // The first argument picks fonts (1) or page layout (0); the second asks for a library by name
    // (1) or resets without a prompt (0).
    EXPECT_EQ(FmtFormatsLoad(1, 1), 0);
    wstest::Settle();
    EXPECT_EQ(Font(1)->familyCode, 1);
    EXPECT_EQ(Font(1)->size, 12);
    EXPECT_STREQ(Font(3)->face, "Garamond");

    ASSERT_EQ(UndoCommand(), kErrOk);
    wstest::Settle();
    EXPECT_EQ(Font(1)->familyCode, family);
    EXPECT_EQ(Font(1)->size, size);
    EXPECT_EQ(std::string(Font(3)->face), face);
}

TEST_F(FmtLibraryTest, ALibraryThatCannotBeReadIsReportedAndACancelledPromptLoadsNothing) {
    if (IsSkipped() || HasFatalFailure()) return;
    Library("first_is_cells", "CELLS.AF3");
    const int size = Font(1)->size;
    struct Case {
        const char* typed;   // null: Escape
        int result;
    } cases[] = {
        {"CELLS", 1},     // no library: 9619
        {"MISSING", 1},   // no such file: 9619 too
        {nullptr, -2},
    };
    // The error box is answered as soon as it is up, and its text kept.
    static std::string shown;
    // The lambda captures nothing, which is why the text it keeps is static. Ending the dialog
    // lets the load return, as no user is there to answer the box.
    UserModalIdleHook before = UserSetModalIdleHook([](HWND dlg) {
        shown = ErrMessageText();
        EndDialog(dlg, IDOK);
    });
    for (const Case& c : cases) {
        // Emptied for each case, or the Escape case would still see the message of the one before
        // it.
        shown.clear();
        if (c.typed != nullptr) {
            Type(c.typed);
        } else {
            HeadlessPressKey(VK_ESCAPE, 27);
        }
        EXPECT_EQ(FmtFormatsLoad(1, 1), c.result) << (c.typed ? c.typed : "Escape");
        wstest::Settle();
        EXPECT_EQ(Font(1)->size, size);
        // Compares two truths, so it checks both ways: the message must appear when the result is
        // 1 and must be absent after Escape.
        EXPECT_EQ(shown.find("Biblioteksfilen kan ikke leses") != std::string::npos, c.result == 1)
            << (c.typed ? c.typed : "Escape") << ": " << shown;
    }
    // The hook stays set beyond this test, so the earlier one is put back.
    UserSetModalIdleHook(before);
}

TEST_F(FmtLibraryTest, ResettingTheFontsUndoesALoadedLibraryAndIsItselfUndone) {
    if (IsSkipped() || HasFatalFailure()) return;
    const int size = Font(1)->size;
    const uint8_t family = Font(1)->familyCode;
    Library("font_library", "FONTS.AF3");
    Type("FONTS");
    ASSERT_EQ(FmtFormatsLoad(1, 1), 0);
    wstest::Settle();
    ASSERT_EQ(Font(1)->familyCode, 1);

    // The reset gets a command of its own after the load. The undo therefore returns to the
    // library's fonts, family 1 and Garamond, and not to the fonts before the load.
    UndoBeginCommand();
    EXPECT_EQ(FmtFormatsLoad(1, 0), 0);
    EXPECT_EQ(Font(1)->familyCode, family);
    EXPECT_EQ(Font(1)->size, size);
    ASSERT_EQ(UndoCommand(), kErrOk);
    wstest::Settle();
    EXPECT_EQ(Font(1)->familyCode, 1);
    EXPECT_STREQ(Font(3)->face, "Garamond");
}

TEST_F(FmtLibraryTest, APageLayoutLibraryChangesTheLayersLayoutUndoably) {
    if (IsSkipped() || HasFatalFailure()) return;
    Library("page_layout_a4", "LAYOUT.AL3");
    // Reads the 16-bit width afresh from the current layer at each call, so the same lambda serves
    // before the load, after it and after the undo.
    auto width = [] { return MemRd16(FmtLayerCurrent()->page.bytes + FmtPage::kPageWidth); };
    const uint16_t before = width();
    ASSERT_NE(before, 6929);
    UndoBeginCommand();
    Type("LAYOUT");
    EXPECT_EQ(FmtFormatsLoad(0, 1), 0);
    wstest::Settle();
    EXPECT_EQ(width(), 6929);
    ASSERT_EQ(UndoCommand(), kErrOk);
    wstest::Settle();
    EXPECT_EQ(width(), before);
}

TEST_F(FmtLibraryTest, TheKeyPromptAnswersTheKeyTypedAndEscapeAsCancelled) {
    if (IsSkipped() || HasFatalFailure()) return;
    HeadlessPressKey('Q', 'q');
    EXPECT_EQ(FmtPromptKey(), 'q');
    EXPECT_EQ(FmtHost().keyCancelled, 0);
    wstest::Settle();
    HeadlessPressKey(VK_ESCAPE, 27);
    // The answer is left unchecked here: cancelling is told by keyCancelled, which the typed key
    // above left at 0.
    FmtPromptKey();
    EXPECT_EQ(FmtHost().keyCancelled, 1);
}

}  // namespace
