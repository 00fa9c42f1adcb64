/*
 * Checks what the scanners answer for a text and a cursor offset, using small fake hooks in place
 * of the program's own. The fixture installs the hooks and a six-entry topic table before a test
 * and puts empty ones back afterwards, because the scanners hold both in shared state. The tests
 * walk tables of cases, and two of them change g_state midway to see how the command state alters
 * the answer. The hooks for formula mode, formula start and decimal point stay empty, so the
 * scanners' answers without them are tested too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text/scanner.h"

namespace {

// Two functions and one macro command are known; references are what a
// simple letters-then-digits reader takes.
int FunctionNumber(const char* name, int length) {
    std::string n(name, static_cast<size_t>(length));
    // Places map to the topic table at place + 1: SUM reads index 5, while PMT would need index 31
    // of a six-entry table.
    if (n == "SUM") return 4;
    if (n == "PMT") return 30;
    return -1;
}
uint16_t MacroTopic(const char* name, int length) {
    return std::string(name, static_cast<size_t>(length)) == "BEEP" ? 8123 : 0;
}
int g_state = 0;
// Returns the bytes covered, or 0 unless letters are followed by digits. "A1..C3" stops at 2, sees
// the two dots and runs on to 6; "A1.." gives 2, because something must follow the dots.
int ParseReference(const char* text, int length, int, uint8_t* range) {
    int i = 0;
    while (i < length && text[i] >= 'A' && text[i] <= 'Z') ++i;
    if (i == 0) return 0;
    int digits = i;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return 0;
    std::memset(range, 0, 10);
    if (i + 2 < length && text[i] == '.' && text[i + 1] == '.') {
        int j = i + 2;
        while (j < length && ((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= '0' && text[j] <= '9'))) ++j;
        return j;
    }
    return i;
}
int FileOfName(const char* name, int length) { return std::string(name, static_cast<size_t>(length)) == "B.WK" ? 1 : -1; }

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScannerHooks h;
        h.functionNumber = FunctionNumber;
        h.macroHelpTopic = MacroTopic;
        // The hook is a plain function pointer, so the lambda cannot capture and the state it
        // reads has to be a global.
        h.commandState = [] { return g_state; };
        h.parseReference = ParseReference;
        h.fileOfName = FileOfName;
        ScannerSetHooks(h);
        // Static storage keeps the table alive after SetUp returns, as the scanner is given a
        // pointer to it.
        static const uint16_t topics[] = {7908, 0, 0, 0, 0, 7555};   // SUM (4) at index 5
        ScannerSetHelpTopics(topics, 6);
        g_state = 0;
    }
    void TearDown() override {
        ScannerSetHooks(ScannerHooks{});
        ScannerSetHelpTopics(nullptr, 0);
    }
};

TEST_F(ScannerTest, HelpTopicOfTheTokenAtTheCursor) {
    struct Case {
        const char* text;
        int cursor;
        uint16_t topic;
    };
    const Case cases[] = {
        {"+@SUM(A1..A3)", 3, 7555},         // on the function's name
        {"+@SUM(A1..A3)", 5, 7555},         // at its end
        {"+@PMT(A1,B1,C1)", 4, 7908},       // beyond the table: its first entry
        {"+@FOO(1)", 3, 7908},
        {"+@SUM(A1..A3)", 8, kHelpFormulaText},
        {"+A1*2", 3, kHelpFormulaText},
        {"+\"@SUM\"&A1", 4, kHelpFormulaText},   // an at sign inside a string
        {"{BEEP 2}", 3, 8123},
        {"{BEEP 2}", 7, kHelpMacroText},
        {"plain words", 4, kHelpMacroText},
        {".5", 1, kHelpMacroText},           // a full stop does not start a formula
    };
    for (const Case& c : cases) EXPECT_EQ(HelpIdForToken(c.text, c.cursor, 0), c.topic) << c.text << " @" << c.cursor;
    // State 6 replaces the topic of plain text, but a function name under the cursor still wins.
    g_state = 6;
    EXPECT_EQ(HelpIdForToken("plain", 2, 0), kHelpCommandState6);
    EXPECT_EQ(HelpIdForToken("+@SUM(1)", 3, 0), 7555);
}

TEST_F(ScannerTest, ReferenceTokenBeforeTheCursor) {
    struct Case {
        const char* text;
        int cursor;
        int kind;
        int start, length, file;
    };
    const Case cases[] = {
        {"+A1+B2", 6, kRefTokenReference, 4, 2, -1},
        {"+@SUM(A1..C3", 12, kRefTokenReference, 6, 6, -1},
        {"+A1+B", 5, kRefTokenFixed, 4, 1, -1},          // no whole reference
        {"+A1+B2", 5, kRefTokenFixed, 4, 2, -1},         // the token runs past the cursor
        {"+A1+", 4, kRefTokenNone, 0, 0, -1},
        {"+@SU", 4, kRefTokenFunction, 0, 0, -1},
        {"+<<B.WK>>C4", 11, kRefTokenReference, 9, 2, 1},
        {"+\"A1", 4, kRefTokenFixed, 0, 0, -1},
        {"{BEEP", 5, kRefTokenMacro, 0, 0, -1},
    };
    // Place and file are compared for references alone. In "+<<B.WK>>C4" the reference starts at
    // 9, after the file part, and FileOfName supplies file 1.
    for (const Case& c : cases) {
        RefToken t;
        int kind = RefTokenAtCursor(c.text, c.cursor, &t);
        EXPECT_EQ(kind, c.kind) << c.text;
        if (kind == kRefTokenReference) {
            EXPECT_EQ(t.start, c.start) << c.text;
            EXPECT_EQ(t.length, c.length) << c.text;
            EXPECT_EQ(t.file, c.file) << c.text;
        }
    }
    // While a name is typed the scan ends before it.
    g_state = 6167;
    RefToken t;
    // The trailing name is left out even where it could be read as a reference, such as B2 in the
    // last row, so the scan ends at an operator or a parenthesis.
    EXPECT_EQ(RefTokenAtCursor("+A1+B2xy", 8, &t), kRefTokenNone);
    EXPECT_EQ(RefTokenAtCursor("+@SUM(xy", 8, &t), kRefTokenNone);
    EXPECT_EQ(RefTokenAtCursor("+A1*(B2", 7, &t), kRefTokenNone);
}

TEST_F(ScannerTest, BreakOffsets) {
    struct Case {
        const char* text;
        int length;
        int offset;
    };
    // An offset is where the next piece would begin: in "+A1,B2,C3" the last comma is at 6, so the
    // answer is 7.
    const Case cases[] = {
        {"+A1,B2,C3", 9, 7},
        {"+@SUM(A1,B2),C3", 15, 13},       // not inside the function's parentheses
        {"+\"a,b\"&C3", 9, 0},             // not inside a string
        {"{BEEP 2}{QUIT} x~y", 18, 17},    // macro text: after a tilde
        {"{LET A1,2}", 10, 0},             // not inside braces
        {"one two", 7, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(TextBreakOffset(c.text, c.length), c.offset) << c.text;
}

}  // namespace
