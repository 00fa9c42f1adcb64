// Information @functions: keywords matched against the resource texts,
// the answers about a cell (through the fixture's cells and a stand-in for
// the display's state), the program keywords, and the event offered for
// a keyword that matches no table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calc/functions/info_hooks.h"
#include "calc/functions/tests/finance_engines.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"

namespace {

// Indices count from 0, but the @functions answer with one-based numbers: At(2, 4) is C5, reported
// as column 3 and row 5.
CellAddr At(int col, int row) { return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), 0); }

// The hook lambdas capture nothing, so what they answer has to live at file scope. A test may
// change it after SetUp and the next evaluation sees the new value.
CellAddr g_pointer = 0;
uint32_t g_attr = 0x80;  // the default word: protected

// The fixture supplies three of the information services and leaves the others unset, which
// several ERR cases depend on. A new hook in SetUp can therefore change the answers those cases
// expect.
class InformationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // the keywords are resource texts of the program directory
        if (ResTextLoadMain("QZWTXT1.RI") != kErrOk) GTEST_SKIP() << "QZWTXT1.RI is not built";
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        // Both globals outlive a test, so they are set again here;
        // UnknownKeywordsAreOfferedToTheListener moves the pointer.
        g_pointer = At(0, 0);
        g_attr = 0x80;
        // Clears every service first, so that only the three set below exist. The style keyword
        // "fet" and the keyword "radhoyde" give ERR because theirs are absent.
        g_fnInfoHooks = FnInfoHooks{};
        g_fnInfoHooks.cellPointer = [] { return g_pointer; };
        g_fnInfoHooks.attrWord = [](CellAddr) { return g_attr; };
        // The width depends on the column, so a wrong cell shows up in the answer: column C has
        // index 2 and gives 9 + 2 = 11.
        g_fnInfoHooks.columnWidth = [](CellAddr a) { return 9 + static_cast<int>(AddrColumn(a)); };
        cells.SetNumber(At(2, 4), 42);
        // The prefix is part of the stored label. The cases ask for it and for the text separately
        // and expect "^" and "mid".
        cells.SetLabel(At(3, 4), "^mid");
        cells.SetFormulaTag(At(4, 4), 0xC0);
        cells.SetFormulaText(At(5, 4), "text");
        cells.SetFormulaNumber(At(6, 4), 7);
        // Covers C5..D6 although only C5 is meant to answer, so the cases show that a range stands
        // for its first cell.
        number = cells.Node(At(2, 4), At(3, 5));
        label = cells.Node(At(3, 4), At(3, 4));
        formulaErr = cells.Node(At(4, 4), At(4, 4));
        formulaText = cells.Node(At(5, 4), At(5, 4));
        formulaNumber = cells.Node(At(6, 4), At(6, 4));
        // J10 is never stored, which makes this the node for the empty-cell answers.
        empty = cells.Node(At(9, 9), At(9, 9));
        cells.SetNumber(At(7, 4), 3.25);
        cells.SetSpecial(At(8, 4), kSpecialNa);
        real = cells.Node(At(7, 4), At(7, 4));
        na = cells.Node(At(8, 4), At(8, 4));
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so every step has to cope with a
    // setup that stopped early. Hooks, listener, stack and texts are shared by the whole program
    // and would otherwise reach the next test.
    void TearDown() override {
        g_fnInfoHooks = FnInfoHooks{};
        EventHooksReset();
        ValStackReset(0);
        ResTextFreeMain();
    }
    FakeCells& cells = FakeCells::Get();
    uint32_t number = 0, label = 0, formulaErr = 0, formulaText = 0, formulaNumber = 0, empty = 0, real = 0, na = 0;
};


// Builds the two-argument call, keyword first and range second. Opcode 79 takes the keyword alone
// and answers for the cell pointer instead.
Code Cell(const char* keyword, uint32_t node) { return Code().Str(keyword).Range(node).Fn(108, 2).End(); }

// The same cell can answer differently by keyword: the ERR formula has the type of a value, but
// its contents kind is a text of its own. NA as the keyword gives NA, while a number as the
// keyword, a value in place of the range and a range that does not resolve all give ERR.
TEST_F(InformationTest, CellKeywords) {
    // The expected words are read from the same resource texts by number, so a changed wording in
    // the resource does not break the cases.
    const std::string blank = ResTextById(2878), labelText = ResTextById(2877), value = ResTextById(2879);
    const WantCase cases[] = {
        {"column of the pointer on column A", Code().Str("kol").Fn(79, 1).End(), WantNumber(1)},
        {"row of the pointer on row 1", Code().Str("rad").Fn(79, 1).End(), WantNumber(1)},
        {"keywords ignore case", Code().Str("KOL").Fn(79, 1).End(), WantNumber(1)},
        {"column of a range's first cell", Cell("kol", number), WantNumber(3)},
        {"row of a range's first cell", Cell("rad", number), WantNumber(5)},
        {"sheet", Cell("ark", number), WantNumber(1)},
        {"contents", Cell("innhold", number), WantNumber(42)},
        {"contents of a label", Cell("innhold", label), WantText("mid")},
        {"address", Cell("adresse", number), WantText("$C$5")},
        {"coordinates", Cell("koord", number), WantText("$A:$C$5")},
        {"prefix of a label", Cell("prefiks", label), WantText("^")},
        {"prefix of a number", Cell("prefiks", number), WantText("")},
        {"protected by the default word", Cell("beskytt", number), WantNumber(1)},
        {"parentheses", Cell("parenteser", number), WantNumber(0)},
        {"width", Cell("bredde", number), WantNumber(11)},
        {"type of an empty cell", Cell("type", empty), WantText(blank)},
        {"type of a label", Cell("type", label), WantText(labelText)},
        {"type of a formula", Cell("type", formulaErr), WantText(value)},
        {"contents kind of an ERR formula", Cell("innholdstype", formulaErr), WantText(ResTextById(2880))},
        {"contents kind of a text formula", Cell("innholdstype", formulaText), WantText(labelText)},
        {"contents kind of a stored real", Cell("innholdstype", real), WantText(value)},
        {"contents kind of a stored NA", Cell("innholdstype", na), WantText(ResTextById(2881))},
        {"formula kind of a text formula", Cell("formeltype", formulaText), WantText(ResTextById(2882))},
        {"formula kind of a number formula", Cell("resultattype", formulaNumber), WantText(ResTextById(2883))},
        {"formula kind of an empty cell", Cell("formeltype", empty), WantText(blank)},
        {"file name of an untitled file", Cell("filnavn", number), WantText("")},
        {"file date of an untitled file", Cell("fildato", number), WantNumber(0)},
        {"a style keyword that is always 0", Cell("skygge", number), WantNumber(0)},
        {"a style keyword without its service", Cell("fet", number), kWantErr},
        {"a keyword that needs an absent service", Cell("radhoyde", number), kWantErr},
        {"an unknown keyword", Cell("nonsense", number), kWantErr},
        {"a keyword that is a number", Code().Int(3).Range(number).Fn(108, 2).End(), kWantErr},
        {"an NA keyword", Code().Fn(31, 0).Range(number).Fn(108, 2).End(), kWantNa},
        {"a range that is a value", Code().Str("kol").Int(3).Fn(108, 2).End(), kWantErr},
        {"a range that does not resolve", Code().Str("kol").Range(cells.BadNode()).Fn(108, 2).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
}

// Opcode 124 takes only a keyword and answers about the program, so no range node is needed.
TEST_F(InformationTest, ProgramKeywords) {
    // FileCount() is read while the table is built, so nothing may open or close a file before the
    // cases run.
    const WantCase cases[] = {
        {"release", Code().Str(ResTextById(6920)).Fn(124, 1).End(), WantText("5.01.00")},
        {"the keyword that answers ERR", Code().Str("beregning").Fn(124, 1).End(), kWantErr},
        {"a keyword that answers 0", Code().Str("sirkel").Fn(124, 1).End(), WantNumber(0)},
        {"open files", Code().Str("antallfiler").Fn(124, 1).End(), WantNumber(FileCount())},
        {"a keyword that needs an absent service", Code().Str("musepeker").Fn(124, 1).End(), kWantErr},
        {"an unknown keyword", Code().Str("nonsense").Fn(124, 1).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
    // the memory figures: free memory, and the pools' bytes held and used
    EvalResult free = EvalCode(Code().Str("minne").Fn(124, 1).End());
    // The figures depend on the running process, so only their relation is checked: the bytes held
    // may not be less than the bytes used.
    EvalResult held = EvalCode(Code().Str("minnetotalt").Fn(124, 1).End());
    EvalResult used = EvalCode(Code().Str("minnebrukt").Fn(124, 1).End());
    EXPECT_EQ(free.kind, kPopNumber);
    EXPECT_GT(free.value, 0);
    EXPECT_EQ(held.kind, kPopNumber);
    EXPECT_GE(held.value, used.value);
    // the engine's name differs between the engines by design
    NumEngineSelect(kNumEngineSoftware);
    // The keyword is evaluated once under each engine, and the engine must be selected before the
    // call. The processor engine stays selected when the test ends.
    EvalResult soft = EvalCode(Code().Str("tallmotor").Fn(124, 1).End());
    NumEngineSelect(kNumEngineProcessor);
    EvalResult hard = EvalCode(Code().Str("tallmotor").Fn(124, 1).End());
    EXPECT_EQ(soft.text, ResTextById(7587));
    EXPECT_EQ(hard.text, ResTextById(7585));
}

// A listener of the event of unknown keywords answers for the keyword it knows.
uint16_t Listener(EventHookCall* call) {
    // The cast holds only for events whose arguments are FnInfoEventArgs, so the listener may be
    // switched on for no other kind without a check of the event first.
    const auto* args = static_cast<const FnInfoEventArgs*>(call->args);
    // Returning 0 leaves the keyword unanswered, and the @function then gives ERR. Phase 0 is the
    // one in which an answer can still be given, matching the "before" bits the test turns on.
    if (call->record->phase != 0 || std::strcmp(args->keyword, "svar") != 0) return 0;
    // The pushed number becomes the result of the @function and the 1 returned below says that it
    // is there, so the two belong together. Row index 6 gives 106.
    ValPushLong(static_cast<int32_t>(AddrRow(args->cell)) + 100);
    return 1;
}

TEST_F(InformationTest, UnknownKeywordsAreOfferedToTheListener) {
    EventHookSet(Listener);
    // Cell keywords and program keywords raise separate events, and each needs its own bit before
    // the listener hears of it.
    EventBitsOn(kEventInfoCellKeyword, kEventBitBefore);
    EventBitsOn(kEventInfoProgramKeyword, kEventBitBefore);
    // Row index 6 differs from the 4 of the range's first cell. The expected 106 therefore proves
    // that the event carries the pointer's cell; the range's cell would give 104.
    g_pointer = At(0, 6);
    const WantCase cases[] = {
        {"cell keyword answered with the pointer's row", Cell("svar", number), WantNumber(106)},
        {"cell keyword not answered", Cell("annet", number), kWantErr},
        {"program keyword answered", Code().Str("svar").Fn(124, 1).End(), WantNumber(106)},
        {"program keyword not answered", Code().Str("annet").Fn(124, 1).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
}

}  // namespace
