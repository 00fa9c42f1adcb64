// Macro text handed over by the user interface runs as a macro: line by
// line to its empty end line, nested at most ten deep, its text freed at
// the end unless the caller keeps it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/textmacro.h"
#include "commands/macro/helpers.h"
#include "commands/tests/macro_fixture.h"
#include "core/app/restext.h"

namespace {

using macrotest::MacroTest;

// A block of zero-terminated lines and the empty end line, as the runs own
// them (freed with free()).
char* Lines(std::initializer_list<const char*> lines) {
    std::string all;
    for (const char* l : lines) {
        all += l;
        all.push_back(0);
    }
    all.push_back(0);
    char* block = static_cast<char*>(std::malloc(all.size()));
    std::memcpy(block, all.data(), all.size());
    return block;
}

int g_ends = 0;
int CountEnd(int) { return ++g_ends; }

TEST_F(MacroTest, ATextMacroRunsItsLinesToTheEmptyLine) {
    const char* cursor = nullptr;
    char* list = Lines({"{LA A1;1}", "{LA A2;2}"});
    cursor = list;
    EXPECT_STREQ(MacroTextListStep(0, &cursor), "{LA A1;1}");
    EXPECT_STREQ(MacroTextListStep(1, &cursor), "{LA A2;2}");
    EXPECT_EQ(MacroTextListStep(1, &cursor), nullptr);

    g_ends = 0;
    MacroRunText(list, 0, nullptr, CountEnd);
    EXPECT_EQ(MacroRunTextDepth(), 1);
    EXPECT_EQ(MacroStateFlags() & 0x000A, 0x000A) << "no single step or trace while it runs";
    MacroPlay();
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(Number(0, 1), 2);
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(MacroRunTextDepth(), 0);
    EXPECT_EQ(MacroStateFlags() & 0x000A, 0);
    EXPECT_EQ(g_macroState.running, 0);
}

TEST_F(MacroTest, AnEmptyTextEndsAtOnce) {
    g_ends = 0;
    MacroRunText(Lines({}), 1, nullptr, CountEnd);
    MacroPlay();
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(MacroRunTextDepth(), 0);
    EXPECT_EQ(GuiSheetGlueRun(nullptr), 0);
    MacroRunText(nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(MacroRunTextDepth(), 0);
}

TEST_F(MacroTest, TenTextMacrosNestAndRunInnermostFirst) {
    // Each run counts in B1 and writes its turn into its own row.
    for (int i = 0; i < kTextMacroDepth; ++i) {
        std::string line = "{LA B1;B1+1}{LA A" + std::to_string(i + 1) + ";B1}";
        MacroRunText(Lines({line.c_str()}), 1, nullptr, nullptr);
    }
    EXPECT_EQ(MacroRunTextDepth(), kTextMacroDepth);
    MacroPlay();
    for (int i = 0; i < kTextMacroDepth; ++i) EXPECT_EQ(Number(0, i), kTextMacroDepth - i) << "row " << i + 1;
    EXPECT_EQ(MacroRunTextDepth(), 0);
    EXPECT_EQ(MacroFrameDepth(), 0);
}

TEST_F(MacroTest, TheEleventhNestedTextMacroIsRefusedWithTheMacroError) {
    for (int i = 0; i < kTextMacroDepth; ++i) {
        std::string line = "{LA A" + std::to_string(i + 1) + ";" + std::to_string(i + 1) + "}";
        MacroRunText(Lines({line.c_str()}), 1, nullptr, nullptr);
    }
    EXPECT_EQ(MacroRunTextDepth(), kTextMacroDepth);
    char* eleventh = Lines({"{LA B1;11}"});
    MacroRunText(eleventh, 1, nullptr, nullptr);
    EXPECT_EQ(LastBoxText().find(ResTextById(kErrMacroNestedTooDeep)), 0u) << LastBoxText();
    std::free(eleventh);   // refused: still the caller's
    // The error ended the macro: every run was told its end and freed its text.
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(MacroRunTextDepth(), 0);
    EXPECT_EQ(MacroFrameDepth(), 0);
    MacroPlay();
    EXPECT_EQ(CellRefGet(At(1, 0)), 0u);
}

TEST_F(MacroTest, NestedRunsEachReadOnWhereTheyStopped) {
    MacroRunText(Lines({"{LA A1;1}", "{LA A3;A2+1}"}), 1, nullptr, nullptr);
    for (int i = 0; i < 50 && CellRefGet(At(0, 0)) == 0; ++i) MacroPlay(1);
    ASSERT_EQ(Number(0, 0), 1) << "the outer run's first line ran";
    MacroRunText(Lines({"{LA A2;2}"}), 1, nullptr, nullptr);
    MacroPlay();
    EXPECT_EQ(Number(0, 1), 2);
    EXPECT_EQ(Number(0, 2), 3) << "the outer run went on after the inner one";
    EXPECT_EQ(MacroRunTextDepth(), 0);
}

TEST_F(MacroTest, AKeptTextIsLeftToItsCaller) {
    char* text = Lines({"{LA C1;3}"});
    std::string before(text, 11);
    MacroRunTextKept(text);
    MacroPlay();
    EXPECT_EQ(Number(2, 0), 3);
    EXPECT_EQ(std::string(text, 11), before);
    std::free(text);
}

TEST_F(MacroTest, AGuiTextMacroRunsAndNamesItself) {
    GuiSheetGlueRun(Lines({"{LA D1;4}"}));
    EXPECT_EQ(GuiSheetGlueDepth(), 1);
    char name[40] = {};
    MacroInput().positionFormatter(name);
    EXPECT_STREQ(name, "GUI-sheet-glue");
    MacroPlay();
    EXPECT_EQ(Number(3, 0), 4);
    EXPECT_EQ(GuiSheetGlueDepth(), 0);
}

TEST_F(MacroTest, AnErrorInATextMacroNamesTheRun) {
    MacroRunText(Lines({"{LA}"}), 1, nullptr, nullptr);
    MacroPlay();
    EXPECT_NE(LastBoxText().find("GUI-User-glue"), std::string::npos) << LastBoxText();
    EXPECT_EQ(MacroRunTextDepth(), 0);
}

}  // namespace
