// Finding the columns of a text and placing its words under them.
#include "files/text/textcols.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/text/tmbcs.h"
#include "model/views/collayout.h"

namespace {

// Start and End both answer with this value past a group's last word. A missing word therefore
// lies to the right of the real ones, and the sweeps in LineGroupScore and LineGroupMerge use up
// the longer list without a special case.
constexpr int kNoWord = 32766;
// Stands in the previous field of a chunk's first group. MergeBest tests for it before using
// previous as an index.
constexpr uint16_t kNoGroup = 32766;
constexpr size_t kMaxWords = 2088960;
constexpr size_t kSpanMax = 1549;

int Start(const LineGroup& g, size_t i) { return i < g.words.size() ? g.words[i].start : kNoWord; }
int End(const LineGroup& g, size_t i) {
    return i < g.words.size() ? g.words[i].start + g.words[i].width - 1 : kNoWord;
}
int Kind(const LineGroup& g, size_t i) { return i < g.words.size() ? (g.words[i].flags & 0x30) >> 4 : 0; }
// The end is inclusive: a word with start 6 and width 2 ends at column 7, so the blank columns
// between two words are start - end - 1.
int WordEnd(const TextWord& w) { return w.start + w.width - 1; }
bool IsLabel(const TextWord& w) { return (w.flags & kWordLabel) != 0; }

// Counts are compared as well as positions. A freshly read line has a count of 1 on its words, so
// it equals a group whose words also still stand at 1. Two lines without words are equal.
bool SameWords(const std::vector<TextWord>& a, const std::vector<TextWord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].cls != b[i].cls || a[i].flags != b[i].flags || a[i].start != b[i].start ||
            a[i].width != b[i].width || a[i].count != b[i].count)
            return false;
    }
    return true;
}

int CharColumns(TmbcsCode c) { return c >= 0x8000 ? 2 : 1; }
bool IsBlankCode(TmbcsCode c) { return c == ' ' || TmbcsCharClass(c, kTmbcsBlank) != 0; }

// The next active group after k, or -1.
int NextActive(const std::vector<LineGroup>& groups, size_t k) {
    for (size_t i = k + 1; i < groups.size(); ++i) {
        if (groups[i].active) return static_cast<int>(i);
    }
    return -1;
}

// Merges the best pair when it scores enough, then finds the next best.
int MergeBest(std::vector<LineGroup>& groups, int* best, const ImportWeights& w) {
    // A group's score rates it against the next active group, so merging at p changes two scores:
    // that of p, which has a new follower, and that of the group before p, whose follower has
    // grown. The previous link has to be moved along for the same reason.
    int p = *best;
    bool merged = false;
    if (groups[static_cast<size_t>(p)].score >= w.bandBreak) {
        int q = NextActive(groups, static_cast<size_t>(p));
        if (q >= 0) {
            LineGroup& a = groups[static_cast<size_t>(p)];
            LineGroupMerge(a, groups[static_cast<size_t>(q)]);
            merged = true;
            int r = NextActive(groups, static_cast<size_t>(p));
            if (r >= 0) {
                groups[static_cast<size_t>(r)].previous = static_cast<uint16_t>(p);
                a.score = LineGroupScore(a, groups[static_cast<size_t>(r)], w);
            } else {
                // With no group left to follow there is nothing to compare, and 0 replaces the
                // score that belonged to the absorbed neighbour.
                a.score = 0;
            }
            if (a.previous != kNoGroup) {
                LineGroup& before = groups[a.previous];
                before.score = LineGroupScore(before, a, w);
            }
        }
    }
    // After a merge the search runs over the whole list; without one it stays below p.
    int bound = merged ? static_cast<int>(groups.size()) : p;
    int candidate = 0;
    // Group 0 can seed the search because a merge deactivates the later group of a pair, so group
    // 0 stays active.
    int score = groups[0].score;
    for (int k = 1; k <= bound - 2; ++k) {
        const LineGroup& g = groups[static_cast<size_t>(k)];
        if (g.active && !g.words.empty() && g.score >= score) {
            candidate = k;
            score = g.score;
            // A score of one and a half times bandBreak is taken at once without looking further;
            // with bandBreak at 500 that is 750. Below that, equal scores go to the later group
            // because of the >= above.
            if (score >= w.bandBreak + w.bandBreak / 2) break;
        }
    }
    *best = candidate;
    return candidate < bound ? score : 0;
}

// Whether word `word` has a free column on each side against the other
// list's words before and after index `at`.
bool Fits(const TextWord& word, const std::vector<TextWord>& other, size_t at) {
    // A full blank column is required: a word ending at column 4 lets the next one start at 6, not
    // at 5.
    bool before = at == 0 || WordEnd(other[at - 1]) + 1 < word.start;
    bool after = at + 1 >= other.size() || WordEnd(word) + 1 < other[at + 1].start;
    return before && after;
}

// Joins neighbouring groups whose words interleave without touching, whatever their score. The two
// lists are walked side by side, and the pair is merged when the walk has counted the words of
// both. A group without words fits whatever its neighbour holds, so lines of blanks are absorbed
// here.
void MergeCompatible(std::vector<LineGroup>& groups) {
    // Adding 1 to the largest size_t wraps to 0, so the search begins with the first group.
    int a = NextActive(groups, static_cast<size_t>(-1));
    while (a >= 0) {
        int b = NextActive(groups, static_cast<size_t>(a));
        if (b < 0) return;
        LineGroup& ga = groups[static_cast<size_t>(a)];
        LineGroup& gb = groups[static_cast<size_t>(b)];
        size_t i = 0;
        size_t j = 0;
        size_t counted = 0;
        while (i < ga.words.size() || j < gb.words.size()) {
            bool fitsA = i < ga.words.size() && Fits(ga.words[i], gb.words, j);
            bool fitsB = j < gb.words.size() && Fits(gb.words[j], ga.words, i);
            if (!fitsA && !fitsB) break;
            if (fitsA) ++i, ++counted;
            if (fitsB) ++j, ++counted;
        }
        if (counted == ga.words.size() + gb.words.size()) {
            LineGroupMerge(ga, gb);
            continue;   // a again, with the group after b
        }
        a = b;
    }
}

// Bounds of the first words over the active groups, gathered by ChooseLayout and read by
// BuildLayout. firstEndMark is one past an end column, and 0 means that it has not been set.
struct LayoutMarks {
    int firstStartMin = 9999;
    int firstEndMark = 0;
};

// Joins words inside the active groups, then picks the group whose words best serve as the sheet's
// columns. The joining changes the groups themselves, and PlaceChunk later cuts the lines by those
// joined words. The result is -1 when no group has a word seen on more than one line.
int ChooseLayout(std::vector<LineGroup>& groups, LayoutMarks& marks) {
    int chosen = -1;
    long bestValue = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        LineGroup& g = groups[gi];
        if (!g.active || g.words.empty()) continue;
        std::vector<TextWord> out;
        size_t singles = 0;
        for (size_t k = 0; k < g.words.size(); ++k) {
            const TextWord& wd = g.words[k];
            if (out.empty()) {
                out.push_back(wd);
                continue;
            }
            TextWord& p = out.back();
            int gap = wd.start - WordEnd(p) - 1;
            // Two labels one blank apart are read as one phrase, or up to two blanks apart after a
            // period. A count above 1 means that the word was found on several lines, so it is
            // kept as a column of its own.
            bool join = IsLabel(wd) && IsLabel(p) && wd.count == 1 &&
                        (gap == 1 || (gap <= 2 && (p.flags & kWordEndsPeriod) != 0));
            if (!join) {
                bool last = k + 1 == g.words.size();
                // A number may also join the label before it, as in "Item 12   5.00", where "Item
                // 12" becomes one word: 12 stands one blank after the label and at least two
                // before the next word. A label ending in a colon keeps its number apart.
                bool nextSuits = last || (k + 1 < g.words.size() &&
                                          ((IsLabel(g.words[k + 1]) && g.words[k + 1].start - WordEnd(wd) - 1 == 1) ||
                                           g.words[k + 1].start - WordEnd(wd) - 1 >= 2));
                join = nextSuits && gap == 1 && IsLabel(p) && (p.flags & kWordEndsColon) == 0 && wd.count == 1;
            }
            // A label one column wide and seen once, such as a bullet, takes in the following word
            // however wide the gap is.
            if (!join) join = IsLabel(p) && (p.flags & kWordOneColumn) != 0 && p.count == 1;
            if (join) {
                int width = WordEnd(wd) - p.start + 1;
                if (width > 511) continue;
                p.width = static_cast<uint16_t>(width);
                p.count = std::max(p.count, wd.count);
                // The joined word is no longer one column wide, and it takes the period and colon
                // marks of its new end.
                p.flags = static_cast<uint8_t>((p.flags & ~kWordOneColumn) | (wd.flags & 0xC0));
            } else {
                out.push_back(wd);
                if (wd.flags & kWordOneColumn) ++singles;
            }
        }
        if (out.size() < g.words.size()) g.words = out;
        const TextWord& first = g.words[0];
        marks.firstStartMin = std::min<int>(marks.firstStartMin, first.start);
        // The mark moves right when it falls inside this group's first word. With a first word
        // over columns 0 to 4 the mark is 5; a later one over 3 to 9 contains 5 and moves it to
        // 10, while one starting at 12 leaves it alone.
        if (marks.firstEndMark == 0 || (marks.firstEndMark > first.start && marks.firstEndMark <= WordEnd(first)))
            marks.firstEndMark = WordEnd(first) + 1;
        uint16_t most = 0;
        for (const TextWord& wd : g.words) most = std::max(most, wd.count);
        if (g.words.size() > singles && most > 1) {
            // Many columns count for more than many lines, since the line count enters by its
            // logarithm. Three words seen on 4 lines give 3 + 1 = 4, and two words seen on 20
            // lines give 2 + 3 = 5. On a tie the earlier group stays chosen.
            long value = static_cast<long>(g.words.size() - singles) + std::lround(std::log(static_cast<double>(most)));
            if (chosen < 0 || value > bestValue) {
                chosen = static_cast<int>(gi);
                bestValue = value;
            }
        }
    }
    return chosen;
}

// Display column where each sheet column begins in the text, and the width to give it. A width of
// 0 means that none has been decided. Index 0 is the column that PlaceChunk passes on as offset.
struct Columns {
    int starts[256] = {};
    uint16_t widths[256] = {};
};

uint8_t DefaultWidth(int sheet) {
    ColumnLayout v;
    if (ColumnLayoutOf(0, sheet, &v) && v.defaultWidth != nullptr) return *v.defaultWidth;
    return 9;
}

// Turns the chosen group's words into column starts and widths. Without a layout the starts follow
// column widths instead, either the current sheet's own or the default, and the widths stay 0 so
// that the sheet's columns are not changed by the layout itself.
void BuildLayout(const LineGroup* layout, const LayoutMarks& marks, const TextTarget& t, Columns& c) {
    int def = DefaultWidth(t.sheet);
    if (layout != nullptr && !layout->words.empty()) {
        const TextWord& first = layout->words[0];
        int col = 0;
        // When other groups' first words reach outside the layout's first word, column 0 is kept
        // free for them and the layout begins in column 1.
        if (first.start < marks.firstStartMin || WordEnd(first) + 1 > marks.firstEndMark) {
            c.starts[0] = 0;
            c.widths[0] = 0;
            col = 1;
        }
        for (size_t k = 0; k < layout->words.size() && col <= 255; ++k, ++col) {
            const TextWord& wd = layout->words[k];
            int width = wd.width + 1;
            // Wide label columns are narrowed by a fifth: a 29-column label asks for 30 and gets
            // 24. Numbers keep their full width.
            if (width > 25 && IsLabel(wd)) width -= width / 5;
            c.starts[col] = wd.start;
            c.widths[col] = static_cast<uint16_t>(width);
        }
        for (; col <= 255; ++col) {
            // Columns past the last word are spaced by the default width, so words to the right of
            // the layout still find a place.
            c.starts[col] = col == 0 ? 0 : c.starts[col - 1] + def;
            c.widths[col] = 0;
        }
        return;
    }
    ColumnLayout v;
    bool own = t.intoCurrent && ColumnLayoutOf(0, t.sheet, &v) && v.widths != nullptr;
    c.starts[0] = 0;
    for (int col = 1; col <= 255; ++col) {
        int before = own ? v.widths[col - 1] : def;
        c.starts[col] = c.starts[col - 1] + before;
    }
}

// The bytes of line between two display columns.
std::string SpanCopy(const char* line, int start, int width) {
    // Positions are display columns, not bytes, so the line is walked character by character, and
    // a double-width character counts as two. A line that ends early gives a shorter span, from
    // which WordPlace works out the alignment.
    const char* p = line;
    int col = 0;
    while (*p && col < start) {
        const char* q = p;
        col += CharColumns(TmbcsNextChar(q));
        p = q;
    }
    const char* from = p;
    while (*p && col < start + width) {
        const char* q = p;
        col += CharColumns(TmbcsNextChar(q));
        p = q;
    }
    size_t n = std::min(static_cast<size_t>(p - from), kSpanMax);
    return std::string(from, n);
}

// Stores the text under one word of the group in the sheet column that suits its position, then
// moves t.column past it so that the next word of the line cannot land on the same cell or to its
// left.
ErrCode WordPlace(int offset, const char* line, const TextWord& wd, Columns& c, TextTarget& t) {
    std::string span = SpanCopy(line, wd.start, wd.width);
    std::vector<char> buffer(span.begin(), span.end());
    buffer.push_back(0);
    int copied = static_cast<int>(span.size());
    char* trimmed = TextTrim(buffer.data());
    int trimmedLength = static_cast<int>(std::strlen(trimmed));
    if (trimmedLength == 0) return kErrOk;
    uint8_t flags = 0;
    // A span as long as the word means that the line reaches the word's right edge; a first
    // character other than a blank means that the text touches the left edge.
    if (copied == wd.width) flags |= kTextAlignRight;
    if (span[0] != ' ') flags |= kTextAlignLeft;
    // For text that runs to the end of the line this compares the blanks before it with the
    // columns missing after it. With width 10, a span of 8 and a text of 6 there are 2 on each
    // side, and 6 + 10 - 16 = 0 counts as centred.
    if (std::abs(trimmedLength + wd.width - 2 * copied) <= 1) flags |= kTextAlignCentre;
    bool rightCandidate = (flags & kTextAlignRight) != 0 && (flags & kTextAlignLeft) == 0;

    auto middle = [&](int e) { return e >= 255 ? c.starts[e] + 4 : (c.starts[e] + c.starts[e + 1] + 1) / 2; };
    int e = std::clamp(t.column - offset, 0, 255);
    int mid = middle(e);
    int centre = wd.start + (wd.width + 1) / 2;
    // Moves right while the next column starts at or before the word's centre and the word starts
    // in the right half of the present column. With starts 0, 12 and 24, a word at 15 of width 5
    // has its centre at 18 and stops in column 1. Text at the right edge with blanks before it
    // skips the second test, since its span may begin well to the left of its characters.
    while (e < 254) {
        if (c.starts[e + 1] > centre) break;
        if (wd.start < mid && !rightCandidate) break;
        ++e;
        mid = middle(e);
    }
    int column = e + offset;
    if (column > kMaxColumn) return kErrStylePoolFull;
    CellAddr cell = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(t.row), static_cast<uint32_t>(t.sheet));
    uint8_t cls = kTextClassLabel;
    if (ErrCode err = TextCellStore(trimmed, flags, cell, &cls, false)) return err;
    if (cls != kTextClassLabel) {
        int need = 0;
        // For these classes the low four bits are used as the number of decimals. Class 0x14 needs
        // 4 + 4 = 8, so a text of 6 bytes, which asks for 7, still gets a width of 8. Widths grow
        // here and do not shrink; labels leave them alone.
        if (cls >= 0x10 && cls <= 0x1F) {
            int decimals = cls & 0x0F;
            need = decimals > 2 ? decimals + 4 : 6;
        }
        if (c.widths[e] < trimmedLength + 1 || c.widths[e] < need)
            c.widths[e] = static_cast<uint16_t>(std::max(trimmedLength + 1, need));
    }
    t.column = column + 1;
    // The cell is already stored when this error is returned; it tells the caller that no column
    // is left for a further word.
    return t.column > kMaxColumn ? kErrStylePoolFull : kErrOk;
}

// Places the lines of one chunk; 0 when its groups are used up, 1 at the
// end of the file, or an error.
ErrCode PlaceChunk(TextReader& reader, std::vector<LineGroup>& groups, Columns& c, TextTarget& t) {
    int offset = t.intoCurrent ? t.startColumn : 0;
    // Group 0 survives the merging, so it is a valid start whenever there are groups.
    int g = groups.empty() ? -1 : 0;
    int lineIndex = 0;
    while (g >= 0) {
        // Merging joins neighbours and adds up their line counts, so firstLine and lineCount of
        // the active groups cover the chunk without holes, and lineIndex moves through them in
        // step with the reader.
        while (g >= 0 && lineIndex >= groups[static_cast<size_t>(g)].firstLine + groups[static_cast<size_t>(g)].lineCount)
            g = NextActive(groups, static_cast<size_t>(g));
        if (g < 0) return kErrOk;
        ErrCode e = reader.Next(false);
        if (e) return e;
        if (reader.PageBreak()) return kErrOk;
        if (reader.Length() > 0) {
            const char* line = reader.Line();
            int columns = TextDisplayColumns(line);
            const std::vector<TextWord>& words = groups[static_cast<size_t>(g)].words;
            for (size_t k = 0; k < words.size(); ++k) {
                // The words are in order of position, so once one starts past the end of the line
                // the rest do too.
                if (words[k].start >= columns) break;
                e = WordPlace(offset, line, words[k], c, t);
                // Filling the last column of the sheet is no error when the group has no further
                // word to place.
                if (e == kErrStylePoolFull && k + 1 == words.size()) e = kErrOk;
                if (e) return e;
            }
        }
        t.column = t.startColumn;
        // An empty line also takes a row, which keeps the rows in step with the lines counted in
        // the first pass.
        ++t.row;
        ++lineIndex;
    }
    return kErrOk;
}

void ApplyWidths(const TextTarget& t, const Columns& c) {
    for (int i = 0; i <= 255 && t.startColumn + i <= kMaxColumn; ++i) {
        // A width of 0 ends the pass, which leaves the columns past the layout as they are.
        if (c.widths[i] == 0) break;
        if (c.widths[i] > kColWidthMax) continue;
        int column = t.startColumn + i;
        ColWidthSet(t.sheet, t.sheet, column, column, static_cast<uint8_t>(c.widths[i]));
    }
}

}  // namespace

ImportWeights TextImportWeightsLoad() {
    ImportWeights w;
    struct Key {
        const char* name;
        int16_t* field;
    };
    const Key keys[] = {
        {"BandBreak", &w.bandBreak},     {"WordCount", &w.wordCount},   {"OneSpace", &w.oneSpace},
        {"MultiSpace", &w.multiSpace},   {"LeftOrRight", &w.leftOrRight}, {"LeftAndRight", &w.leftAndRight},
        {"River", &w.river},             {"Bay", &w.bay},               {"Center", &w.center},
        {"Overlap", &w.overlap},         {"Island", &w.island},         {"LineCompare", &w.lineCompare},
    };
    // The value already in the field is passed as the default, so a key missing from the settings
    // leaves its weight unchanged.
    for (const Key& k : keys) *k.field = static_cast<int16_t>(IniGetInt("Text Import", k.name, *k.field));
    return w;
}

// Splits a line into words with their display columns. Blanks end a word, except inside a number
// that TextValueScan accepts as a whole. A number must be followed by a blank or the line's end;
// otherwise the text is a label, so "1 234x" gives the two words "1" and "234x".
std::vector<TextWord> TextLineTokenise(const char* line) {
    std::vector<TextWord> words;
    int col = 0;
    bool inWord = false;
    TextWord cur;
    TmbcsCode last = 0;
    const char* p = line;
    auto close = [&](bool byBlank, bool wideBlank) {
        cur.width = static_cast<uint16_t>(col - cur.start);
        // The last word of a line has no blank after it and gets none of these marks, even when it
        // is one column wide or ends in a period.
        if (byBlank) {
            if (cur.width == 1) cur.flags |= kWordOneColumn;
            if (last == '.' || wideBlank) {
                cur.flags |= kWordEndsPeriod;
            } else if (last == ':') {
                cur.flags |= kWordEndsColon;
            }
        }
        words.push_back(cur);
        inWord = false;
    };
    while (*p) {
        const char* q = p;
        TmbcsCode code = TmbcsNextChar(q);
        int span = CharColumns(code);
        if (IsBlankCode(code)) {
            if (inWord) close(true, span == 2);
            col += span;
            p = q;
            continue;
        }
        if (inWord) {
            col += span;
            last = code;
            p = q;
            continue;
        }
        cur = TextWord{};
        cur.count = 1;
        cur.start = static_cast<uint16_t>(col);
        // The three low bits start set, and LineGroupMerge clears those on which the merged lines
        // disagree.
        cur.flags = 7;
        inWord = true;
        // The number scanner reads from here on: a number may hold blanks
        // (the thousands separator of the country settings), and it is a
        // number word only when a blank or the line's end follows it.
        uint8_t cls = kTextClassLabel;
        int used = TextValueScan(false, &cls, p);
        if (cls == kTextClassNotNumber) cls = kTextClassLabel;
        const char* numberEnd = used > 0 ? p + used : p;
        const char* after = numberEnd;
        bool ended = *numberEnd == 0 || IsBlankCode(TmbcsNextChar(after));
        if (cls != kTextClassLabel && used > 0 && ended) {
            cur.cls = cls;
            const char* r = p;
            while (r < numberEnd) {
                // Blanks inside the number are passed over here, so they count towards the word's
                // width and do not close it.
                last = TmbcsNextChar(r);
                col += CharColumns(last);
            }
            p = numberEnd;
        } else {
            cur.cls = kTextClassLabel;
            cur.flags |= kWordLabel;
            col += span;
            last = code;
            p = q;
        }
    }
    if (inWord) close(false, false);
    return words;
}

// Rates how well two neighbouring groups share the same columns; a higher score makes MergeBest
// join them sooner. The loop compares the words from left to right, and an evaluation of both
// lines' overall extent is added at the end. Two groups without words get 999.
int16_t LineGroupScore(const LineGroup& x, const LineGroup& y, const ImportWeights& w) {
    size_t n = x.words.size();
    size_t m = y.words.size();
    if (n + m == 0) return 999;
    size_t i = 0;
    size_t j = 0;
    long sum = 0;
    do {
        int xs = Start(x, i), xe = End(x, i), ys = Start(y, j), ye = End(y, j);
        int xn = Start(x, i + 1), yn = Start(y, j + 1);
        // Above 0 when at least one free column lies between the two words, which makes the one
        // ending first an island. Otherwise they touch or overlap, and containment is weighted
        // differently from partial overlap.
        int gap = std::max(xs, ys) - std::min(xe, ye) - 1;
        bool space = false;
        bool endsEqual = false;
        bool nextEqual = false;
        int h = 0;
        int s = 0;
        int c = 0;
        int k = 0;
        if (gap > 0) {
            k = w.island;
            space = true;
            nextEqual = std::min(xn, yn) == std::max(xs, ys);
            h = ye < xe ? Kind(x, i + 1) : Kind(y, j + 1);
            s = gap;
        } else {
            // Blank columns between the later of the two ends and the earlier of the next starts,
            // that is, a gutter common to both lines.
            int room = std::min(xn, yn) - std::max(xe, ye) - 1;
            bool contains = (ys <= xs && ye >= xe) || (ys >= xs && ye <= xe);
            k = contains ? w.center : w.overlap;
            if (room > 0) {
                space = true;
                endsEqual = xe == ye;
                nextEqual = xn == yn;
                h = ye < xe ? Kind(x, i + 1) : Kind(y, j + 1);
                s = room;
            } else {
                h = xe < ye ? Kind(x, i + 1) : Kind(y, j + 1);
                c = xe < ye ? x.words[i].count : (j < m ? y.words[j].count : 0);
                s = std::min(xn, yn) - std::min(xe, ye) - 1;
            }
        }
        int l = 0;
        if (space && endsEqual && nextEqual) {
            l = w.leftAndRight;
        } else if (space && (endsEqual || nextEqual)) {
            l = w.leftOrRight;
        } else if (space) {
            l = w.river;
        } else if (h != 0) {
            l = w.bay;
        } else {
            // Without a common gutter the weight grows with the number of lines behind the word
            // that ends first, up to ten.
            l = w.bay * std::min(c, 10);
        }
        int factor = s >= 2 ? w.multiSpace : (h == 2 ? 1 : w.oneSpace);
        long add = static_cast<long>(factor) * (k + l);
        sum += add;
        // Equal ends use up a word from both lists in one step, so the amount counts twice. That
        // makes the division by n + m below an average per word.
        if (xe == ye) sum += add;
        bool advanceI = i <= n && xe <= ye;
        bool advanceJ = j <= m && ye <= xe;
        if (advanceI) ++i;
        if (advanceJ) ++j;
    } while (i < n || j < m);
    double term = 2.0;
    if (n > 0 && m > 0) {
        int xs0 = x.words[0].start, ys0 = y.words[0].start;
        int xz = WordEnd(x.words[n - 1]), yz = WordEnd(y.words[m - 1]);
        double f = 0.0;
        if (xs0 == ys0 && xz == yz) {
            f = 5.0;
        } else if (xs0 == ys0 || xz == yz) {
            f = 4.0;
        } else if ((xs0 < ys0 && xz > yz) || (ys0 < xs0 && yz > xz)) {
            f = 3.0;
        } else if (std::min(xz, yz) >= std::max(xs0, ys0)) {
            f = 1.0;
        }
        // The shared extent is set against the two lengths together. Two lines that both run from
        // column 0 to 9 give 5 * 9 / 20 = 2.25; lines that do not overlap have f = 0 and give 0.
        term = f * (std::min(xz, yz) - std::max(xs0, ys0)) / ((xz - xs0 + 1) + (yz - ys0 + 1));
    }
    long total = static_cast<long>(term * w.lineCompare + 0.5) + static_cast<long>(w.wordCount) * static_cast<long>(n + m) +
                 5 * (sum / static_cast<long>(n + m)) + 100;
    return static_cast<int16_t>(std::clamp<long>(total, -32768, 32767));
}

// Sweeps both lists from left to right and unites words that overlap or touch. With 0 to 4 and 12
// to 15 in a, and 3 to 8 in b, the result is 0 to 8 and 12 to 15. Since firstLine of a is kept and
// the line counts are added, b must be the next active group after a.
void LineGroupMerge(LineGroup& a, LineGroup& b) {
    std::vector<TextWord> out;
    static const TextWord kNone{};
    size_t i = 0;
    size_t j = 0;
    bool open = false;
    TextWord cur;
    while (i < a.words.size() || j < b.words.size()) {
        const TextWord& wa = i < a.words.size() ? a.words[i] : kNone;
        const TextWord& wb = j < b.words.size() ? b.words[j] : kNone;
        int as = Start(a, i), ae = End(a, i), bs = Start(b, j), be = End(b, j);
        if (!open) {
            cur = TextWord{};
            cur.start = static_cast<uint16_t>(std::min(as, bs));
            uint8_t kind = 0;
            // A word standing free of the other list keeps its own count and class. For words that
            // meet, the counts are added, and class and kind keep just the bits they have in
            // common.
            if (ae + 1 < bs) {
                kind = wa.flags & 0x30;
                cur.count = wa.count;
                cur.cls = wa.cls;
            } else if (be + 1 < as) {
                kind = wb.flags & 0x30;
                cur.count = wb.count;
                cur.cls = wb.cls;
            } else {
                kind = wa.flags & wb.flags & 0x30;
                cur.count = static_cast<uint16_t>(wa.count + wb.count);
                cur.cls = wa.cls & wb.cls;
            }
            uint8_t lined = 0;
            if (as == bs) lined |= kWordLinedStart;
            if (ae == be) lined |= kWordLinedEnd;
            if ((bs <= as && be >= ae) || (bs >= as && be <= ae)) lined |= kWordContains;
            cur.flags = static_cast<uint8_t>((lined & wa.flags & wb.flags & 7) | kind | ((wa.flags | wb.flags) & 0xC0));
            open = true;
        }
        // The word stays open until a free column follows the earlier end or both ends coincide,
        // so a chain of overlapping words becomes a single one.
        if (ae + 1 < bs || be + 1 < as || ae == be) {
            cur.width = static_cast<uint16_t>(std::min(ae, be) - cur.start + 1);
            out.push_back(cur);
            open = false;
        }
        bool advanceA = be >= ae;
        bool advanceB = be <= ae;
        if (advanceA) ++i;
        if (advanceB) ++j;
    }
    a.words = std::move(out);
    a.lineCount = static_cast<uint16_t>(a.lineCount + b.lineCount);
    // The words of b are left in place, so an index to an absorbed group still leads to its own
    // layout.
    b.active = false;
}

// Works in chunks, one to a sheet, each ended by a form feed, a full sheet or the end of the file.
// The first pass groups the lines by their words, after which groups are merged and a layout is
// chosen. The second pass goes back to the chunk's start and places the text. Both passes must
// count lines alike, because groups refer to lines by their index in the chunk.
ErrCode TextImportColumns(TextReader& reader, TextTarget& t) {
    ImportWeights w = TextImportWeightsLoad();
    for (;;) {
        std::vector<LineGroup> groups;
        size_t wordsInAll = 0;
        int startRow = t.row;
        int row = t.row;
        uint16_t lineIndex = 0;
        TextReader::Mark chunkStart = reader.Here();
        TextReader::Mark nextChunk;
        bool atEnd = false;
        for (;;) {
            ErrCode e = reader.Next(false);
            // A result of 1 is the end of the file, not a failure; the lines collected so far are
            // still placed.
            if (e == 1) {
                atEnd = true;
                break;
            }
            if (e) return e;
            if (reader.PageBreak()) {
                if (groups.empty()) {
                    // A form feed before the chunk's first line: the chunk
                    // starts on the next sheet.
                    if ((e = TextImportNextSheet(t))) return e;
                    startRow = row = t.row;
                    chunkStart = reader.Here();
                    continue;
                }
                nextChunk = reader.Here();
                break;
            }
            if (groups.empty()) {
                chunkStart = reader.LineStartMark();
                LineGroup g;
                g.previous = kNoGroup;
                g.lineCount = 1;
                g.words = TextLineTokenise(reader.Line());
                wordsInAll += g.words.size();
                groups.push_back(std::move(g));
            } else if (reader.Length() == 0) {
                // An empty line belongs to the group above it, so it does not separate two blocks
                // that would otherwise be merged.
                ++groups.back().lineCount;
            } else {
                LineGroup g;
                g.firstLine = lineIndex;
                g.lineCount = 1;
                g.words = TextLineTokenise(reader.Line());
                LineGroup& last = groups.back();
                if (SameWords(g.words, last.words)) {
                    ++last.lineCount;
                    for (TextWord& wd : last.words) ++wd.count;
                } else {
                    g.previous = static_cast<uint16_t>(groups.size() - 1);
                    wordsInAll += g.words.size();
                    if (wordsInAll > kMaxWords) return kErrMemFull;
                    groups.push_back(std::move(g));
                }
            }
            ++lineIndex;
            // The sheet is full: the chunk ends here, and the remaining lines go on the next sheet
            // from nextChunk.
            if (++row > kMaxRow) {
                nextChunk = reader.Here();
                break;
            }
        }
        if (!groups.empty()) {
            for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i].score = LineGroupScore(groups[i], groups[i + 1], w);
            int best = 0;
            int bestScore = 0;
            for (size_t i = 0; i + 2 < groups.size(); ++i) {
                if (groups[i].score >= bestScore) {
                    best = static_cast<int>(i);
                    bestScore = groups[i].score;
                }
            }
            while (MergeBest(groups, &best, w) >= w.bandBreak) {
            }
            MergeCompatible(groups);
            LayoutMarks marks;
            int chosen = ChooseLayout(groups, marks);
            // Joined words may leave room that was not there before, so the merging is tried once
            // more. The chosen group may itself be absorbed now, but its words remain readable for
            // BuildLayout.
            MergeCompatible(groups);
            Columns c;
            BuildLayout(chosen >= 0 ? &groups[static_cast<size_t>(chosen)] : nullptr, marks, t, c);
            if (ErrCode e = reader.Seek(chunkStart)) return e;
            t.row = startRow;
            t.column = t.startColumn;
            ErrCode e = PlaceChunk(reader, groups, c, t);
            // The second pass meets the end of the file as well when this is the last chunk, so 1
            // is accepted here.
            if (e != kErrOk && e != 1) return e;
            ApplyWidths(t, c);
        }
        if (atEnd) return kErrOk;
        if (ErrCode e = TextImportNextSheet(t)) return e;
        // Placing the chunk has moved the reader, so it is set to the position noted when the
        // first pass stopped.
        if (ErrCode e = reader.Seek(nextChunk)) return e;
    }
}
