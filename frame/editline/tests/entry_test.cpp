// Cell entry and the editing keys on a worksheet of our own: the rules that
// make a typed text a label, a number or a formula, and what each editing
// key does to the text and its cursor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "frame/editline/editkeys.h"

namespace {

// What a store left in a cell: 'L' label (prefix, text), 'N' number, 'F' formula.
struct Stored {
    // A value-initialised Stored has kind 0, which is none of the three letters, so a record made
    // by accident through g_cells[a] never passes for a real store.
    char kind = 0;
    char prefix = 0;
    std::string text;
    double number = 0;
    uint32_t format = 0;
};

// Stands in for the sheet. A key is present once something was written there, so count() is how
// the tests prove that nothing was stored.
std::map<CellAddr, Stored> g_cells;
std::map<CellAddr, uint8_t> g_formats;
CellAddr g_pointer = 0;
CellAddr g_protected = kAddrNone;
// The value Parse read last, and whether it still waits. Each successful parse has to be followed
// by parsedStore or parsedDrop, which clear g_pending.
double g_parsed = 0;
bool g_pending = false;

// A small parser: an optional sign, digits with a '.', then '%'.
int Parse(const char* text, int length, CellAddr, uint32_t* format, int* currency) {
    // strtod needs a terminated string, and the copy ends at length, so nothing after it is read.
    std::string t(text, static_cast<size_t>(length));
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    int used = static_cast<int>(end - t.c_str());
    // Nothing read leaves g_parsed and g_pending as they were, so there is no value to drop
    // afterwards.
    if (used == 0 || (std::strchr("+-", t[0]) != nullptr && used == 1)) return 0;
    *format = 0x7F;
    // "50%": strtod uses 2 characters and gives 50; the '%' makes that 0.5 with 3 used, the whole
    // text.
    if (used < length && t[static_cast<size_t>(used)] == '%') {
        v /= 100;
        ++used;
        *format = 0x30;
    }
    *currency = 0;
    g_parsed = v;
    g_pending = true;
    // The answer is how far the number reached, not whether the text was one: "456  " gives 3 of 5
    // and "45x" gives 2 of 3, and the caller judges the rest.
    return used;
}

// A formula is '+' or '@' followed by letters, digits and operators; a
// dangling operator stops the compiler there.
int Formula(CellAddr a, const char* text, int* errorPos) {
    size_t n = std::strlen(text);
    // "+A1*" ends in an operator and is refused at 4; "45x" lacks the leading '+' or '@' and is
    // refused at 3. The position is the text's length in both cases. The length test comes first
    // because strchr would also match the terminator of an empty text.
    if (n < 2 || std::strchr("+@", text[0]) == nullptr || std::strchr("+-*/(", text[n - 1]) != nullptr) {
        *errorPos = static_cast<int>(n);
        return -1;
    }
    g_cells[a] = Stored{'F', 0, text, 0, 0};
    return 0;
}

EditLineServices FakeServices() {
    // Services not set below, such as startsValue, stay empty. The edit line checks for that one
    // and falls back on its own list of first characters for the indicator.
    EditLineServices s{};
    s.pointerCell = [] { return g_pointer; };
    s.cellProtected = [](CellAddr a) -> ErrCode { return a == g_protected ? kErrProtectedCell : kErrOk; };
    s.cellFormat = [](CellAddr a) -> uint8_t {
        auto it = g_formats.find(a);
        // A cell with no entry in g_formats answers the same 0x71 as the sheet default, so a test
        // sets a format only where it matters.
        return it == g_formats.end() ? 0x71 : it->second;
    };
    s.sheetDefaultFormat = [](CellAddr) -> uint8_t { return 0x71; };
    // Compares three letters only, so "January" counts as a special word although Parse can read
    // nothing of it.
    s.specialWord = [](const char* t) { return std::strncmp(t, "Jan", 3) == 0; };
    s.parseValue = Parse;
    s.parsedDrop = [] { g_pending = false; };
    s.parsedStore = [](CellAddr a) -> ErrCode {
        g_cells[a] = Stored{'N', 0, "", g_parsed, 0x7F};
        g_pending = false;
        return kErrOk;
    };
    s.formatApply = [](CellAddr a, uint32_t format, int) -> ErrCode {
        // Changes the format alone and would create an empty record for a missing cell, so it has
        // to come after the store.
        g_cells[a].format = format;
        return kErrOk;
    };
    s.formulaStore = Formula;
    s.labelStore = [](CellAddr a, const char* text, char prefix) -> ErrCode {
        // Replaces the whole record and leaves format 0. The 0x7F the label cases expect can
        // therefore come only from a formatApply call after it.
        g_cells[a] = Stored{'L', prefix, text, 0, 0};
        return kErrOk;
    };
    s.labelPrefix = [](CellAddr) { return '"'; };
    s.cellText = [](CellAddr a, char* buffer, int size) {
        auto it = g_cells.find(a);
        if (it == g_cells.end()) return 0;
        // 1.5e95 is past this limit and reads as asterisks, text that could not be entered again
        // as a number.
        if (it->second.kind == 'N' && it->second.number > 1e90) return std::snprintf(buffer, static_cast<size_t>(size), "********");
        if (it->second.kind == 'L') return std::snprintf(buffer, static_cast<size_t>(size), "%c%s", it->second.prefix, it->second.text.c_str());
        return std::snprintf(buffer, static_cast<size_t>(size), "%g", it->second.number);
    };
    s.numberScientific = [](CellAddr a, char* buffer, int size) {
        // Sixteen significant digits: 1.5e95 becomes "1.500000000000000E+95".
        return std::snprintf(buffer, static_cast<size_t>(size), "%.15E", g_cells[a].number);
    };
    return s;
}

class EntryTest : public ::testing::Test {
protected:
    // The edit line's record is a global that outlives a test, so it is reset before each one as
    // well as after.
    void SetUp() override {
        g_cells.clear();
        g_formats.clear();
        g_pointer = 0;
        g_protected = kAddrNone;
        g_pending = false;
        EditLineServicesSet(FakeServices());
        EditLineReset();
    }
    void TearDown() override {
        // The line is reset while the fakes are still set; only then are they taken away, so no
        // later test reaches them.
        EditLineReset();
        EditLineServicesSet(EditLineServices{});
    }
};

TEST_F(EntryTest, TextsBecomeLabelsNumbersOrFormulasByTheirFirstCharacterAndTheParser) {
    struct Case {
        const char* text;
        char kind;
        char prefix;
        const char* stored;
        double number;
    };
    const Case cases[] = {
        {"'456", 'L', '\'', "456", 0},            // a prefix makes digits a label
        {"\"right", 'L', '"', "right", 0},
        {"^centred", 'L', '^', "centred", 0},
        {"\\-", 'L', '\\', "-", 0},
        {"plain words", 'L', '"', "plain words", 0},   // the cell's own prefix
        {"456  ", 'N', 0, "", 456},               // trailing blanks belong to the number
        {"-5", 'N', 0, "", -5},
        {"50%", 'N', 0, "", 0.5},
        {"+A1*2", 'F', 0, "+A1*2", 0},
        {"@SUM(A1..A3)", 'F', 0, "@SUM(A1..A3)", 0},
        {"January", 'L', '"', "January", 0},      // a special word not read whole
    };
    for (const Case& c : cases) {
        // All cases share cell 7, so without this an earlier store would satisfy the count below.
        g_cells.clear();
        EXPECT_EQ(EntryStore(7, c.text), 0) << c.text;
        EXPECT_EQ(EntryErrorTake(), kErrOk) << c.text;
        ASSERT_EQ(g_cells.count(7), 1u) << c.text;
        const Stored& s = g_cells[7];
        EXPECT_EQ(s.kind, c.kind) << c.text;
        if (c.kind == 'L') {
            EXPECT_EQ(s.prefix, c.prefix) << c.text;
            EXPECT_EQ(s.text, c.stored) << c.text;
            EXPECT_EQ(s.format, 0x7Fu) << c.text;
        } else if (c.kind == 'N') {
            EXPECT_DOUBLE_EQ(s.number, c.number) << c.text;
        } else {
            EXPECT_EQ(s.text, c.stored) << c.text;
        }
        // A text that parsed but ended as a label or formula must have had its value dropped.
        EXPECT_FALSE(g_pending) << c.text << ": a parsed value was left behind";
    }
}

TEST_F(EntryTest, ARefusedFormulaStoresNothingAndSaysWhereTheCompilerStopped) {
    // "45x" begins like a number, but Parse stops after 2 characters; the text then goes to the
    // formula compiler, whose refusal is the answer. The 45 already parsed must not stay pending.
    for (const char* text : {"+A1*", "45x", "@SUM("}) {
        g_cells.clear();
        EXPECT_EQ(EntryStore(3, text), -1) << text;
        EXPECT_EQ(EntryErrorPosition(), static_cast<int>(std::strlen(text))) << text;
        EXPECT_EQ(g_cells.count(3), 0u) << text;
        EXPECT_FALSE(g_pending) << text;
    }
}

TEST_F(EntryTest, TheCellsFormatAndProtectionDecideBeforeTheText) {
    g_formats[1] = 0x7D;   // label format: digits and prefixes are text as typed
    EXPECT_EQ(EntryStore(1, "456"), 0);
    EXPECT_EQ(g_cells[1].kind, 'L');
    EXPECT_EQ(g_cells[1].prefix, '"');
    EXPECT_EQ(g_cells[1].text, "456");
    g_formats[2] = 0x7E;   // automatic: a digit text that is no formula is a label
    EXPECT_EQ(EntryStore(2, "45x"), 0);
    EXPECT_EQ(g_cells[2].kind, 'L');
    EXPECT_EQ(g_cells[2].text, "45x");
    // A protected cell gives 0, not -1: -1 is kept for a text to be corrected, and the error is
    // fetched with EntryErrorTake. Accept relies on this, ending the entry for every result but
    // -1.
    g_protected = 4;
    EXPECT_EQ(EntryStore(4, "12"), 0);
    EXPECT_EQ(EntryErrorTake(), kErrProtectedCell);
    EXPECT_EQ(g_cells.count(4), 0u);
    EXPECT_EQ(EntryStore(5, ""), 0);
    EXPECT_EQ(g_cells.count(5), 0u);
}

// ---- the editing keys ---------------------------------------------------------

struct KeyCase {
    const char* name;
    const char* text;      // before, with '|' at the cursor
    uint16_t flags;
    EditKey key;
    const char* after;     // with '|' at the cursor
    // 0 when the key was used, kKeyRefused when it could do nothing, otherwise a key the caller
    // must act on. EditLineKey counts the first two as Used and switches on the rest.
    EditKey answer;
};

void Load(EditRecord& r, const char* marked, uint16_t flags) {
    EditRecordReset(r, kEditCapacityCell, flags);
    std::string t(marked);
    // The text must hold one '|': without it find returns npos and erase throws.
    size_t at = t.find('|');
    t.erase(at, 1);
    EditTextSet(r, t.c_str());
    // Set after EditTextSet, so the marked place holds whatever cursor that call leaves.
    r.cursor = static_cast<uint16_t>(at);
}

std::string Marked(const EditRecord& r) {
    // length counts the terminator, so an empty text has length 1 and the characters are length -
    // 1.
    std::string t(r.text, static_cast<size_t>(r.length - 1));
    return t.insert(r.cursor, "|");
}

TEST(EditKeysTest, EachKeyChangesTextAndCursorAsTheEditLineDoes) {
    // The two states differ only in kEditModeEditing, which decides whether arrows, Home and End
    // move in the text or finish the entry.
    constexpr uint16_t kFirst = kEditActive | kEditCellEntry;
    constexpr uint16_t kEditing = kEditActive | kEditCellEntry | kEditModeEditing;
    const KeyCase cases[] = {
        {"a character goes in at the cursor", "ab|d", kFirst, 'c', "abc|d", 0},
        {"Backspace takes the one before", "abc|", kFirst, kKeyBackspace, "ab|", 0},
        {"Backspace at the start is refused", "|abc", kEditing, kKeyBackspace, "|abc", kKeyRefused},
        {"Delete takes the one at the cursor", "a|bc", kEditing, kKeyDelete, "a|c", 0},
        {"Delete at the end is refused", "abc|", kEditing, kKeyDelete, "abc|", kKeyRefused},
        {"the last character of a first entry ends it", "a|", kFirst, kKeyBackspace, "|", kKeyEscape},
        {"in editing mode the text may empty", "a|", kEditing, kKeyBackspace, "|", 0},
        {"Home while editing", "abc|", kEditing, kKeyHome, "|abc", 0},
        {"End while editing", "|abc", kEditing, kKeyEnd, "abc|", 0},
        {"Left while editing", "ab|c", kEditing, kKeyLeft, "a|bc", 0},
        {"Right at the end is used and stays", "abc|", kEditing, kKeyRight, "abc|", 0},
        {"Ctrl+Left moves five", "abcdefgh|", kEditing, kKeyCtrlLeft, "abc|defgh", 0},
        {"Ctrl+Right stops at the end", "a|bc", kEditing, kKeyCtrlRight, "abc|", 0},
        {"an arrow finishes a first entry", "12|", kFirst, kKeyDown, "12|", kKeyDown},
        {"Home finishes a first entry too", "12|", kFirst, kKeyHome, "12|", kKeyHome},
        {"Enter goes to the caller", "12|", kEditing, kKeyEnter, "12|", kKeyEnter},
        {"Escape clears a text while editing", "ab|c", kEditing, kKeyEscape, "|", 0},
        {"Escape leaves an empty text", "|", kEditing, kKeyEscape, "|", kKeyEscape},
        {"Escape leaves a first entry", "ab|", kFirst, kKeyEscape, "ab|", kKeyEscape},
        {"F2 goes to the caller", "ab|", kFirst, kKeyEdit, "ab|", kKeyEdit},
    };
    for (const KeyCase& c : cases) {
        EditRecord r;
        Load(r, c.text, c.flags);
        // The overwrite mode is not part of the record, so Load does not reset it.
        EditOverwriteSet(false);
        EXPECT_EQ(EditApplyKey(r, c.key), c.answer) << c.name;
        EXPECT_EQ(Marked(r), c.after) << c.name;
        EXPECT_EQ(r.length, std::strlen(r.text) + 1) << c.name;
    }
}

TEST(EditKeysTest, OverwriteReplacesAndInsertTogglesIt) {
    EditRecord r;
    Load(r, "a|bc", kEditActive | kEditModeEditing);
    EditOverwriteSet(false);
    EXPECT_EQ(EditApplyKey(r, kKeyInsert), 0u);
    EXPECT_TRUE(EditOverwrite());
    // Overwriting puts X in place of b and steps past it: "a|bc" becomes "aX|c".
    EXPECT_EQ(EditApplyKey(r, 'X'), 0u);
    EXPECT_EQ(Marked(r), "aX|c");
    EXPECT_EQ(EditApplyKey(r, kKeyEnd), 0u);
    EXPECT_EQ(EditApplyKey(r, 'Y'), 0u);   // at the end overwrite appends
    EXPECT_EQ(Marked(r), "aXcY|");
    EditOverwriteSet(false);
}

TEST(EditKeysTest, AFullTextRefusesMoreCharacters) {
    EditRecord r;
    // Capacity includes the terminator, so 4 leaves room for three characters.
    EditRecordReset(r, 4, kEditActive);
    for (char c : std::string("abc")) EXPECT_EQ(EditApplyKey(r, static_cast<EditKey>(c)), 0u);
    EXPECT_EQ(EditApplyKey(r, 'd'), kKeyRefused);
    EXPECT_STREQ(r.text, "abc");
}

// ---- the edit line of the worksheet window ------------------------------------

void Type(const char* text) {
    // The cast through uint8_t keeps a char above 0x7F from being sign-extended into another key
    // code.
    for (const char* p = text; *p; ++p) EditLineKey(static_cast<uint8_t>(*p));
}

TEST_F(EntryTest, TypingEnterStoresAtThePointerAndAnArrowHandsItsKeyOn) {
    EXPECT_EQ(EditLineKey(kKeyDown), EditLineAnswer::NotMine);
    Type("12");
    EXPECT_TRUE(EditLineActive());
    EXPECT_EQ(EditLineIndicator(), kIndicatorValue);
    EXPECT_EQ(EditLineKey(kKeyEnter), EditLineAnswer::Used);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(g_cells[0].number, 12);

    g_pointer = 1;
    Type("x");
    EXPECT_EQ(EditLineIndicator(), kIndicatorLabel);
    // HandOn means the text is stored and the caller still has the key to move the pointer with.
    // The fake pointer does not move by itself, so the test sets g_pointer before each entry.
    EXPECT_EQ(EditLineKey(kKeyDown), EditLineAnswer::HandOn);
    EXPECT_EQ(g_cells[1].text, "x");

    g_pointer = 2;
    Type("ab");
    EXPECT_EQ(EditLineKey(kKeyEscape), EditLineAnswer::Used);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(g_cells.count(2), 0u);
}

TEST_F(EntryTest, ARefusedFormulaStaysInEditingModeWithTheCursorOnTheError) {
    Type("+A1*");
    EXPECT_EQ(EditLineKey(kKeyEnter), EditLineAnswer::Used);
    EXPECT_TRUE(EditLineActive());
    EXPECT_EQ(EditLineErrorShown(), -1);
    EXPECT_EQ(EditLineIndicator(), kIndicatorEdit);
    EXPECT_STREQ(EditLineRecord().text, "+A1*");
    // The fake compiler stops at 4, which lies inside the length of 5 that counts the terminator,
    // so Accept takes the position as it is.
    EXPECT_EQ(EditLineRecord().cursor, 4);
    // Editing mode: an arrow moves in the text instead of finishing.
    EXPECT_EQ(EditLineKey(kKeyLeft), EditLineAnswer::Used);
    EXPECT_EQ(EditLineRecord().cursor, 3);
    // Left put the cursor before the '*'; without End the 2 would give "+A12*", which is refused
    // again.
    EXPECT_EQ(EditLineKey(kKeyEnd), EditLineAnswer::Used);
    Type("2");
    EXPECT_EQ(EditLineKey(kKeyEnter), EditLineAnswer::Used);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(EditLineErrorShown(), 0);
    EXPECT_EQ(g_cells[0].text, "+A1*2");
}

TEST_F(EntryTest, F2EditsTheCellAndEscapeTwiceLeavesItAsItWas) {
    g_cells[0] = Stored{'L', '^', "centred", 0, 0};
    EXPECT_EQ(EditLineKey(kKeyEdit), EditLineAnswer::Used);
    // The prefix is part of the text offered, so entering it again would keep the alignment.
    EXPECT_STREQ(EditLineRecord().text, "^centred");
    EXPECT_EQ(EditLineIndicator(), kIndicatorEdit);
    EXPECT_EQ(EditLineKey(kKeyEscape), EditLineAnswer::Used);   // clears the text
    EXPECT_TRUE(EditLineActive());
    EXPECT_EQ(EditLineKey(kKeyEscape), EditLineAnswer::Used);   // leaves
    EXPECT_FALSE(EditLineActive());
    // Escape only empties the edit record; the cell is written on Accept alone.
    EXPECT_EQ(g_cells[0].text, "centred");
}

// A number whose General text is asterisks comes to the edit line in
// scientific form, so that F2 and Enter keep it a number.
TEST_F(EntryTest, F2ThenEnterKeepsAHugeNumberANumber) {
    g_cells[0] = Stored{'N', 0, "", 1.5e95, 0x7F};
    EXPECT_EQ(EditLineKey(kKeyEdit), EditLineAnswer::Used);
    EXPECT_EQ(EditLineRecord().text[0], '1');
    // The text still equals the one F2 offered, so Accept ends the entry without calling
    // EntryStore and the cell is not rewritten.
    EXPECT_EQ(EditLineKey(kKeyEnter), EditLineAnswer::Used);
    EXPECT_EQ(g_cells[0].kind, 'N');
    EXPECT_DOUBLE_EQ(g_cells[0].number, 1.5e95);
}

}  // namespace
