/*
 * Splits lines of text into typed fields under the guidance of a format line, whose columns stand
 * for the same columns of the data. ParseBuildFormatLine makes such a line from a sample,
 * ParseCheckFormatLine accepts or refuses its symbols, and ParseDataLine applies it to one data
 * line. All three share the field letters of ParseFieldLetter, so a line is built and read with
 * the same alphabet.
 */
#include "calc/analysis/parseline.h"

#include <cstring>

#include "core/app/restext.h"

namespace {

constexpr ResTextId kTextFirstLetter = 1625;   // value, label, date, time, skip
const char kFallbackLetters[5] = {'V', 'L', 'D', 'T', 'S'};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The kind of a format-line symbol; kParseWiden for ">", -1 for others.
int KindOfSymbol(char c) {
    c = Upper(c);
    if (c == '>') return kParseWiden;
    for (int k = 0; k < 5; ++k)
        if (c == ParseFieldLetter(static_cast<ParseFieldKind>(k))) return k;
    return -1;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

char ParseFieldLetter(ParseFieldKind kind) {
    // Each letter is looked up once and then kept for the life of the process; 0 means not looked
    // up yet. The text ids follow the order of the field kinds.
    static char letters[5] = {0, 0, 0, 0, 0};
    if (kind > kParseSkip) return '>';
    if (letters[kind] == 0) {
        const char* t = ResTextById(static_cast<ResTextId>(kTextFirstLetter + kind));
        letters[kind] = t != nullptr && *t ? Upper(t[0]) : kFallbackLetters[kind];
    }
    return letters[kind];
}

bool ParseIsFormatLine(char prefix, const char* text) {
    if (prefix != '|') return false;
    if (text[0] == '|') return false;
    return !(text[0] == ':' && text[1] == ':');
}

ErrCode ParseCheckFormatLine(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p != '*' && KindOfSymbol(*p) < 0) return kErrParseBadFormatLine;
    return kErrOk;
}

// For each field, L is the column of its symbol, F the end of its run of ">" and E the start of
// the next symbol or the format's end. A word may run past F into the "*" columns but is cut at E
// when another field follows: V>L> splits 1234 into 12 and 34.
void ParseDataLine(const char* format, const char* data, std::vector<ParsedField>* out) {
    const int flen = static_cast<int>(std::strlen(format));
    const int dlen = static_cast<int>(std::strlen(data));
    int cursor = 0;   // in the data line
    int fpos = 0;     // in the format line: where the next field's symbols start
    ParseFieldKind lastKind = kParseLabel;
    for (;;) {
        int fp = fpos;
        while (fp < flen && format[fp] == '*') ++fp;
        if (fp >= flen) break;
        const int L = fp;
        int kind = KindOfSymbol(format[L]);
        int F = L + 1;
        while (F < flen && format[F] == '>') ++F;
        int E = F;
        while (E < flen && format[E] == '*') ++E;
        const bool hasNext = E < flen;
        fpos = E;
        const ParseFieldKind k = static_cast<ParseFieldKind>(kind < 0 ? kParseLabel : kind);
        lastKind = k == kParseWiden ? kParseLabel : k;
        if (k == kParseSkip) {
            // Only the symbol's own columns are passed over; text under the "*" after them is
            // still open to the next field.
            cursor = F;
            continue;
        }
        const bool label = k == kParseLabel || k == kParseWiden;
        int p = cursor;
        while (p < dlen && data[p] == ' ') ++p;
        if (p >= dlen) return;   // nothing but blanks left: the line is finished
        // Text that begins left of the symbol is taken from its first character; text that begins
        // right of it keeps its leading blanks.
        const int S = L < p ? L : p;
        int end;
        bool finished = false;
        auto wordEnd = [&](int from) {
            while (from < dlen && data[from] != ' ') ++from;
            return from;
        };
        if (p >= F) {
            // The data starts beyond this field, so an empty field is stored and the later ones
            // keep their places.
            end = F;
        } else if (k == kParseLabel && hasNext && KindOfSymbol(format[E]) == kParseSkip) {
            end = E;
        } else {
            int firstEnd = wordEnd(p);
            int W = firstEnd;
            // A word that starts inside the fixed span is taken whole.
            while (W < F) {
                int q = W;
                while (q < dlen && data[q] == ' ') ++q;
                if (q >= dlen || q >= F) break;
                W = wordEnd(q);
            }
            if (firstEnd <= L) {
                // The first word ends before the field even begins, so the data does not follow
                // the format and the whole rest becomes one field.
                end = dlen;
                finished = true;
            } else if (W >= E && hasNext) {
                end = E;
            } else if (label && !hasNext) {
                end = dlen;
                finished = true;
            } else if (label) {
                // Further words join the label as long as they end before E. With L>>****V> and
                // "An Li 12" the label is "An Li"; 12 would reach column 7, where V stands, and is
                // left for it.
                end = W;
                for (;;) {
                    int q = end;
                    while (q < dlen && data[q] == ' ') ++q;
                    if (q >= dlen) break;
                    int after = wordEnd(q);
                    if (after >= E) break;
                    end = after;
                }
            } else {
                end = W;
            }
        }
        if (end > dlen) end = dlen;
        std::string text = S < end ? std::string(data + S, data + end) : std::string();
        out->push_back(ParsedField{k == kParseWiden ? kParseLabel : k, TrimRight(text)});
        cursor = end;
        if (finished) return;
    }
    // The rest of the line, when it holds more than blanks.
    int p = cursor;
    while (p < dlen && data[p] == ' ') ++p;
    if (p >= dlen) return;
    // A word that ran past the format's end hands its kind to the rest: V> on "12345 678" gives
    // two values.
    ParseFieldKind k = cursor > flen ? lastKind : kParseLabel;
    out->push_back(ParsedField{k, TrimRight(std::string(data + cursor))});
}

std::string ParseBuildFormatLine(const char* sample, ParseFieldKind (*classify)(const std::string& token)) {
    std::string line;
    const char* p = sample;
    while (*p == ' ') {
        line += '*';
        ++p;
    }
    while (*p) {
        const char* start = p;
        while (*p && *p != ' ') ++p;
        std::string token(start, p);
        // One symbol per character keeps the columns aligned: with the fallback letters, a label
        // and a value in "Ann  42" give L>>**V>.
        line += ParseFieldLetter(classify(token));
        line.append(token.size() - 1, '>');
        while (*p == ' ') {
            line += '*';
            ++p;
        }
    }
    return line;
}
