/*
 * Finds what lies at the cursor in a line of formula or macro text, to choose a help topic, pick
 * out a reference or find a place to break the text. Begin resets the single scanning state and
 * decides the kind of text; Walk then records the token holding the cursor, and the callers read
 * it from S. Begin must therefore run before Walk, and a hook that called back into these routines
 * would overwrite the scan in progress. Hooks may be unset; each use has a fallback.
 */
#include "core/text/scanner.h"

#include <cstring>
#include <vector>

#include "core/app/restext.h"

namespace {

constexpr ResTextId kTextArgSeparators = 4869;

ScannerHooks g_hooks;
// Slot 0 is the topic for an unknown function; function number n has slot n + 1.
std::vector<uint16_t> g_topics;

// The one scanning state.
struct Scan {
    // Borrowed from the caller, not copied, so it is good only during the call that set it.
    const char* text = nullptr;
    int end = 0;            // the text's length
    int cursor = 0;
    bool formula = false;
    // The token that holds the cursor.
    enum Kind { kNone, kFunction, kMacro, kName, kString, kFile } kind = kNone;
    int tokenStart = 0;
    int tokenLength = 0;
    // File number given by a <<name>> directly before the token, or -1 for none.
    int file = -1;
} S;

// The c != 0 test is needed because strchr also matches the list's terminating NUL.
bool IsNameChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    if (c >= 0x80) return true;
    return std::strchr("_$:.!#&?\\", c) != nullptr && c != 0;
}

// The order matters: formula mode wins even for empty text, and a leading '.' means macro text
// before the startsFormula hook is asked. With no hooks, "12" is a formula and "{GOTO}" is macro
// text.
bool IsFormulaText(const char* text, int length) {
    if (g_hooks.formulaMode && g_hooks.formulaMode()) return true;
    if (length <= 0 || text[0] == '.') return false;
    if (g_hooks.startsFormula) return g_hooks.startsFormula(text[0]);
    return std::strchr("+-=@#(", text[0]) != nullptr || (text[0] >= '0' && text[0] <= '9');
}

void Begin(const char* text, int length, int cursor) {
    S = Scan{};
    S.text = text;
    // The end comes from the terminator, not from length, so the text must be NUL-terminated.
    // Callers pass their length as the cursor, and a token may run on past it.
    S.end = static_cast<int>(std::strlen(text));
    S.cursor = cursor < 0 ? 0 : (cursor > S.end ? S.end : cursor);
    S.formula = IsFormulaText(text, S.end);
    (void)length;
}

// Walks the text, stopping at the token that holds the cursor (its end at
// or past the cursor, its start before it).
void Walk() {
    const char* t = S.text;
    int i = 0;
    int file = -1;
    // Captures file by reference, so a token gets the value current when it is found. The callers'
    // "return found(...)" ends the walk.
    auto found = [&](Scan::Kind k, int start, int len) {
        S.kind = k;
        S.tokenStart = start;
        S.tokenLength = len;
        S.file = file;
    };
    char point = g_hooks.decimalPoint ? g_hooks.decimalPoint() : '.';
    while (i < S.end && i < S.cursor) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        int start = i;
        // A string is skipped whole in both kinds of text.
        if (c == '"') {
            ++i;
            while (i < S.end && t[i] != '"') ++i;
            // i is on the closing quote here, or at the end if there is none. In "ab" with its
            // quotes, cursor 3 is still inside the string and cursor 4 is past it.
            if (i >= S.cursor) return found(Scan::kString, start, i - start);
            ++i;
            continue;
        }
        if (S.formula) {
            if (c == '@') {
                ++i;
                while (i < S.end && IsNameChar(static_cast<unsigned char>(t[i])) && t[i] != '.') ++i;
                // The token leaves out the '@' and covers the whole name even when the cursor is
                // within it: in "@SUM(A1", cursor 2 gives start 1, length 3.
                if (i >= S.cursor) return found(Scan::kFunction, start + 1, i - start - 1);
                file = -1;
                continue;
            }
            if (c == '<' && i + 1 < S.end && t[i + 1] == '<') {
                const char* close = std::strstr(t + i + 2, ">>");
                int nameEnd = close ? static_cast<int>(close - t) : S.end;
                int after = close ? nameEnd + 2 : S.end;
                // Strictly greater, so a cursor right after ">>" is outside the file token. In
                // "<<F>>A1", cursor 4 is in it and cursor 5 is not; at cursor 7 the token is A1
                // with that file's number.
                if (after > S.cursor) return found(Scan::kFile, start, after - start);
                file = g_hooks.fileOfName ? g_hooks.fileOfName(t + i + 2, nameEnd - i - 2) : -1;
                i = after;
                continue;
            }
            // A decimal comma can continue a token but not start one, so "1,5" stays whole when
            // the point is ','.
            if (IsNameChar(c) || (c == static_cast<unsigned char>(point) && point == '.')) {
                while (i < S.end && (IsNameChar(static_cast<unsigned char>(t[i])) || t[i] == point)) ++i;
                if (i >= S.cursor) return found(Scan::kName, start, i - start);
                file = -1;
                continue;
            }
            file = -1;
            ++i;
            continue;
        }
        // Macro text.
        if (c == '{') {
            ++i;
            int nameStart = i;
            while (i < S.end && t[i] != ' ' && t[i] != '}') ++i;
            if (i >= S.cursor) return found(Scan::kMacro, nameStart, i - nameStart);
            int depth = 1;
            // Skips the arguments, counting nested braces so that an inner '{' is not taken for a
            // macro name. A cursor among the arguments ends the walk with kNone.
            while (i < S.end && depth > 0 && i < S.cursor) {
                if (t[i] == '{') ++depth;
                else if (t[i] == '}') --depth;
                ++i;
            }
            continue;
        }
        ++i;
    }
}

}  // namespace

void ScannerSetHooks(const ScannerHooks& hooks) { g_hooks = hooks; }

void ScannerSetHelpTopics(const uint16_t* table, int count) {
    g_topics.assign(table, table + (count > 0 ? count : 0));
}

uint16_t HelpIdForToken(const char* text, int length, uint8_t mode) {
    (void)mode;
    Begin(text, length, length);
    Walk();
    if (S.kind == Scan::kFunction) {
        int number = g_hooks.functionNumber ? g_hooks.functionNumber(text + S.tokenStart, S.tokenLength) : -1;
        // An unknown function (-1) maps to slot 0, and number 4 to slot 5. A number beyond the
        // table also falls back to slot 0.
        size_t index = number >= 0 ? static_cast<size_t>(number) + 1 : 0;
        if (index < g_topics.size()) return g_topics[index];
        return g_topics.empty() ? kHelpUnknownFunction : g_topics[0];
    }
    if (S.kind == Scan::kMacro && g_hooks.macroHelpTopic) {
        uint16_t topic = g_hooks.macroHelpTopic(text + S.tokenStart, S.tokenLength);
        // Topic 0 means the macro has none of its own, so the general topics below apply.
        if (topic) return topic;
    }
    if (g_hooks.commandState && g_hooks.commandState() == 6) return kHelpCommandState6;
    return S.formula ? kHelpFormulaText : kHelpMacroText;
}

// Returns the offset just after the last usable separator before the cursor, or 0 if there is
// none. "@SUM(A1,B2),C3" with length 14 gives 12: the first comma is inside the function's
// parentheses, the second is not.
int TextBreakOffset(const char* text, int length) {
    Begin(text, length, length);
    const char* seps = ResTextById(kTextArgSeparators);
    if (seps == nullptr || *seps == 0) seps = ",;";
    int best = 0;
    bool quote = false;
    std::vector<bool> parens;   // true: an @function's parentheses
    int braces = 0;
    // Set by '@' and kept through the name, so the '(' that follows at once is marked as a
    // function's; any other character clears it.
    bool afterFunctionName = false;
    for (int i = 0; i < S.end && i < S.cursor; ++i) {
        char c = text[i];
        if (c == '"') {
            quote = !quote;
            continue;
        }
        if (quote) continue;
        if (S.formula) {
            if (c == '@') {
                afterFunctionName = true;
                continue;
            }
            if (c == '(') {
                parens.push_back(afterFunctionName);
                afterFunctionName = false;
                continue;
            }
            if (!IsNameChar(static_cast<unsigned char>(c))) afterFunctionName = false;
            if (c == ')') {
                if (!parens.empty()) parens.pop_back();
                continue;
            }
            bool inFunction = false;
            // Checks every open level, so plain parentheses nested in a function's still count as
            // inside it.
            for (bool f : parens) inFunction = inFunction || f;
            // Requiring i + 1 < S.cursor ignores a separator right at the cursor, so a break
            // always leaves some text after it.
            if (!inFunction && (c == ',' || std::strchr(seps, c) != nullptr) && i + 1 < S.cursor) best = i + 1;
        } else {
            if (c == '{') ++braces;
            else if (c == '}' && braces > 0) --braces;
            else if (braces == 0 && (c == ' ' || c == '~') && i + 1 < S.cursor) best = i + 1;
        }
    }
    return best;
}

int RefTokenAtCursor(const char* text, int offset, RefToken* token) {
    int cursor = offset;
    // While a name is being typed in command state 6167 the reference
    // wanted is the one before the name.
    if (g_hooks.commandState && g_hooks.commandState() == 6167)
        while (cursor > 0 && IsNameChar(static_cast<unsigned char>(text[cursor - 1]))) --cursor;
    Begin(text, cursor, cursor);
    if (cursor == 0) return kRefTokenNone;
    Walk();
    switch (S.kind) {
        case Scan::kNone: return kRefTokenNone;
        case Scan::kFunction: return kRefTokenFunction;
        case Scan::kMacro: return kRefTokenMacro;
        case Scan::kName: break;
        default: return kRefTokenFixed;
    }
    // Only a name ending exactly at the cursor can be a reference: in "A1+B22", offset 5 gives
    // kRefTokenFixed, while offset 6 goes on to the parser.
    if (S.tokenStart + S.tokenLength != cursor) return kRefTokenFixed;
    RefToken t;
    t.start = S.tokenStart;
    t.length = S.tokenLength;
    t.file = S.file;
    int used = g_hooks.parseReference ? g_hooks.parseReference(text + t.start, t.length, t.file, t.range) : 0;
    // Filled even when the parser then rejects the name; the earlier returns leave *token
    // untouched.
    if (token) *token = t;
    // The parser must use up the whole token. Without a hook, used is 0 and no name matches, since
    // names have at least one character.
    return used == t.length ? kRefTokenReference : kRefTokenFixed;
}
