// The row walk against a model of it written apart, in Python: random rows
// of cells over random column widths (hidden columns among them), random
// segments, with and without the narrow-column view; every record the walk
// hands over must be the model's. Then the frame texts written around such
// output: row numbers, sheet prefixes, column-letter headings with the mark
// of columns shown for pointing, and the narrow view's cell-kind marks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "display/services/rowwalk.h"
#include "display/state/state.h"
#include "model/cells/entry.h"
#include "testsupport/sheet_fixture.h"

namespace {

// The walk as its description says it, for comparison.
constexpr const char* kModel = R"PY(
import sys

def walk(widths, cells, first, count, narrow):
    x = [0]
    for k in range(count):
        x.append(x[-1] + (2 if narrow else widths[first + k]))
    last = first + count - 1

    def hidden(c):
        if c < first:
            return widths[c] == 0
        k = c - first
        if k >= count:
            return True
        return x[k + 1] == x[k]

    def nearest(start, bound):
        step = 1 if bound >= start else -1
        c = start
        while True:
            if c in cells and not hidden(c):
                return c
            if c == bound:
                return None
            c += step

    def standard(c):
        if c != first:
            return nearest(c, last)
        if first == 0:
            return c
        found = nearest(c, 0)
        return c if found is None else found

    out = []
    current = first
    while True:
        e = standard(current)
        if e is None or e > last:
            break
        nxt = None
        if e != last and count != 1:
            nxt = nearest(first if e < first else e + 1, last)
        end = nxt if nxt is not None else last + 1
        if e >= first:
            offset = x[e - first]
            own = x[e - first + 1] - x[e - first]
            left = 0
        else:
            left = sum(widths[e:first])
            offset = 0
            own = widths[e]
        out.append((e, -1 if nxt is None else nxt, left, offset, x[end - first] - offset, own))
        if nxt is None or nxt <= e:
            break
        current = nxt
    return out

for line in open(sys.argv[1]):
    head, w, c = line.strip().split(';')
    first, count, narrow = map(int, head.split())
    widths = list(map(int, w.split()))
    cells = set(map(int, c.split())) if c.strip() else set()
    print(' '.join('%d,%d,%d,%d,%d,%d' % r for r in walk(widths, cells, first, count, narrow)))
)PY";

std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

class RowWalkModel : public testsupport::SheetWindowTest {};

// All rows are walked first and Python runs once over the collected input, so line i of the
// model's output must belong to row i of got. Each pass of the loop therefore adds exactly one
// entry and one input line, even where the walk hands nothing over.
TEST_F(RowWalkModel, EveryRecordOfTheWalkIsTheModelsOverRandomRows) {
    // With a fixed seed and plain % instead of a library distribution, the same rows come up on
    // each run, so a failing row number can be looked up again.
    std::mt19937 random(20261228);
    constexpr int kRows = 150;
    std::ostringstream input;
    std::vector<std::string> got;
    SheetView* view = SheetViewSelectActive();
    ASSERT_NE(view, nullptr);
    const SheetView saved = *view;
    for (int row = 0; row < kRows; ++row) {
        int widths[256];
        // About one column in five gets width 0, which hides it; the others are 1 to 20 wide.
        for (int& w : widths) w = random() % 5 == 0 ? 0 : 1 + static_cast<int>(random() % 20);
        std::vector<int> cells;
        for (int c = 0; c < 256; ++c) {
            if (random() % 4 != 0) continue;
            cells.push_back(c);
            ASSERT_EQ(CellEnterTyped(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(row), 0), "1"), 0);
        }
        // Every seventh row starts at column A, because the model treats that start apart: A is
        // handed over even when empty, while a later start looks left for a cell that may run in.
        const int first = row % 7 == 0 ? 0 : static_cast<int>(random() % 250);
        // The segment has to end by column 255: from first = 249 the count is 1 to 7.
        const int count = 1 + static_cast<int>(random() % std::min(40, 256 - first));
        const bool narrow = random() % 4 == 0;
        view = SheetViewSelectActive();
        for (int c = 0; c < 256; ++c) view->widths[c] = static_cast<uint8_t>(widths[c]);
        // Both outcomes write the flag, so a row never inherits the narrow view of the row before.
        // In that view the model counts 2 for each column of the segment, whatever its width, but
        // still uses the real widths left of it.
        uint32_t& flags = DisplayStateLive().viewFlags;
        flags = narrow ? (flags | kVfNarrowColumns) : (flags & ~kVfNarrowColumns);

        std::string records;
        // A lambda that captures nothing can be passed as a plain function, so the string travels
        // through the context pointer.
        struct Out {
            std::string* text;
        } out{&records};
        // The start cell carries its column in the high byte: column 3 becomes 0x0300.
        RowTextWalk(static_cast<uint16_t>(first << 8), row, count, RowNextCellStandard,
                    [](const RowCellSpan& s, void* context) -> int32_t {
                        std::string& t = *static_cast<Out*>(context)->text;
                        if (!t.empty()) t += ' ';
                        // The fields and separators must match the model's print exactly, as the
                        // two are compared as text. With columns 9 wide, a label in B, a number in
                        // E and a segment from D, the first record is 1,4,18,0,9,9.
                        t += std::to_string(AddrColumn(s.cell)) + ',' +
                             std::to_string(s.next == kAddrNone ? -1 : static_cast<int>(AddrColumn(s.next))) + ',' +
                             std::to_string(s.leftPart) + ',' + std::to_string(s.offset) + ',' +
                             std::to_string(s.span) + ',' + std::to_string(s.ownWidth);
                        return 1;
                    },
                    &out);
        got.push_back(records);
        input << first << ' ' << count << ' ' << (narrow ? 1 : 0) << ';';
        // All 256 widths are written, not just the segment's, since the model searches and adds up
        // columns left of it too.
        for (int c = 0; c < 256; ++c) input << (c != 0 ? " " : "") << widths[c];
        input << ';';
        for (size_t i = 0; i < cells.size(); ++i) input << (i != 0 ? " " : "") << cells[i];
        input << '\n';
    }
    DisplayStateLive().viewFlags &= ~kVfNarrowColumns;
    *SheetViewSelectActive() = saved;

    const std::string script = TempPath("rowwalk_model.py");
    const std::string rows = TempPath("rowwalk_rows.txt");
    // Each unnamed stream closes its file at the end of its statement, so both files are complete
    // before Python opens them.
    std::ofstream(script) << kModel;
    std::ofstream(rows) << input.str();
    FILE* p = popen(("python3 " + script + " " + rows).c_str(), "r");
    ASSERT_NE(p, nullptr) << "python3 runs the model";
    std::vector<std::string> want;
    // A row gives at most 40 short records, so a line fits whole; a line read in two pieces would
    // shift every later row.
    char line[1 << 14];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s = line;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        want.push_back(s);
    }
    ASSERT_EQ(pclose(p), 0) << "the model ran to its end";
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i;
}

class FrameTexts : public testsupport::SheetWindowTest {};

TEST_F(FrameTexts, RowNumbersAndSheetPrefixesAnswerTheirLengths) {
    char text[16];
    EXPECT_EQ(RowNumberText(8191, text), 4);
    EXPECT_STREQ(text, "8192");
    EXPECT_EQ(RowNumberText(0, text), 1);
    EXPECT_STREQ(text, "1");
    // The answer is one less than the length of the text: " A:" has three characters and answers
    // 2. Sheet 26 is the first with two letters.
    const struct {
        int sheet;
        const char* text;
        int answer;
    } cases[] = {{0, " A:", 2}, {25, " Z:", 2}, {26, " AA:", 3}, {27, " AB:", 3}, {255, " IV:", 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(SheetPrefixText(c.sheet, text), c.answer) << c.sheet;
        EXPECT_STREQ(text, c.text) << c.sheet;
    }
}

TEST_F(FrameTexts, AHeadingMarksAColumnShownForPointingWithAStar) {
    SheetView* v = SheetViewSelectActive();
    ASSERT_NE(v, nullptr);
    const SheetView saved = *v;
    // A, B (hidden, shown for pointing) and C, each 9 wide.
    v->widths[0] = v->widths[1] = v->widths[2] = 9;
    // B is as wide as its neighbours, so its width cannot be what brings the star.
    v->savedWidths[1] = 0xFF;
    uint32_t& flags = DisplayStateLive().viewFlags;
    const uint32_t before = flags;
    flags |= kVfPointShowHidden;
    flags &= ~kVfPointHideHidden;
    char line[40];
    EXPECT_EQ(ColumnLettersLine(0, 0, 3, line, 27), 27);
    // Each letter has four blanks before it in its nine places. The star takes the blank after B
    // and does not shift the letter.
    EXPECT_EQ(std::string(line, 27), "    A        B*       C    ");
    // Not pointing: no mark.
    flags &= ~kVfPointShowHidden;
    ColumnLettersLine(0, 0, 3, line, 27);
    EXPECT_EQ(std::string(line, 27), "    A        B        C    ");
    // A hidden column takes no room; letters past the end are left out.
    v->widths[1] = 0;
    // The answer is the full width of A and C, 18, though only 12 characters are asked for. C's
    // letter would stand at place 13 and is dropped.
    EXPECT_EQ(ColumnLettersLine(0, 0, 3, line, 12), 18);
    EXPECT_EQ(std::string(line, 12), "    A       ");
    // A length of 0 answers 0, not the 18 the columns would take.
    EXPECT_EQ(ColumnLettersLine(0, 0, 3, line, 0), 0);
    // Narrow view: two characters a column.
    flags |= kVfNarrowColumns;
    // The hidden B gets no room here either, hence 4 and not 6. The rest of the line is blanked up
    // to the length given, also at place 4, where an earlier call put its A.
    EXPECT_EQ(ColumnLettersLine(0, 0, 3, line, 6), 4);
    EXPECT_EQ(std::string(line, 6), "A C   ");
    flags = before;
    *SheetViewSelectActive() = saved;
}

TEST_F(FrameTexts, TheNarrowViewMarksEachCellByItsKind) {
    ASSERT_EQ(CellEnterTyped(AddrMake(0, 0, 0), "tekst"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 0, 0), "12"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(2, 0, 0), "+B1*2"), 0);
    // The last case is the label of A again, now with a part left of the segment: such a cell gets
    // a blank instead of its mark.
    const struct {
        int column;
        uint16_t leftPart;
        char mark;
    } cases[] = {{0, 0, '"'}, {1, 0, '#'}, {2, 0, '+'}, {3, 0, ' '}, {0, 9, ' '}};
    for (const auto& c : cases) {
        RowCellSpan span;
        span.cell = AddrMake(static_cast<uint32_t>(c.column), 0, 0);
        span.leftPart = c.leftPart;
        // Filled with x beforehand, so the closing zero checked below can only come from the call.
        char mark[2] = {'x', 'x'};
        NarrowViewMark(mark, span);
        EXPECT_EQ(mark[0], c.mark) << c.column;
        EXPECT_EQ(mark[1], 0) << c.column;
    }
    uint32_t& flags = DisplayStateLive().viewFlags;
    const uint32_t before = flags;
    flags |= kVfNarrowColumns;
    EXPECT_EQ(NarrowViewQuery(), 1);
    flags &= ~kVfNarrowColumns;
    EXPECT_EQ(NarrowViewQuery(), 0);
    flags = before;
}

}  // namespace
