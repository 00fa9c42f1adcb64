// The cell-format property codes over random selections, against a model in
// Python that works each answer out from the cells' records alone; and the
// edge cases of the codes that a table of random cells seldom meets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/props/props.h"
#include "display/nav/moves.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "testsupport/sheet_fixture.h"

namespace {

// Column comes before row, so At(1, 1) and At(1, 2) are two cells one above the other. The casts
// to unsigned mean a negative argument would turn into a huge index, so pass only values from zero
// up.
CellAddr At(int column, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// The script runs through the shell with the seed as its only argument, and all it prints comes
// back as one string. The exit status is dropped: a pipe that can't be opened and a script that
// prints nothing both give an empty string, which the caller has to test for.
std::string ModelCase(int seed) {
    std::string cmd = std::string("python3 ") + CALCORA_SOURCE_DIR "/display/props/tests/propmodel.py " +
                      std::to_string(seed);
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The helpers act on state the tests share with the window: the cells of the sheet, the pointer
// and the selection list. Those that use ASSERT must return void, and a failure there leaves only
// the helper, so the calling test runs on.
class CellProps : public testsupport::SheetWindowTest {
protected:
    static int Ask(uint16_t code, int16_t* value) {
        // The fill makes an answer that was never written read as 0xAAAA and not as a believable
        // 0. The value is put together low byte first and handed back even when the call fails,
        // which lets a test check what a refused code leaves behind.
        uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        int r = FmtPropertyAccess(FmtCellRequest(code), out, sizeof out, kFmtTargetCells);
        *value = static_cast<int16_t>(out[0] | out[1] << 8);
        return r;
    }
    static void SetCell(CellAddr at, const uint8_t style[14]) {
        uint8_t keepNone[14] = {};
        ASSERT_EQ(RangeSetStyle(RangeMake(at, at), style, keepNone), kErrOk);
    }
    static int AddFont(int size, int escapement, int orientation, int colourFlags, int style, int colour,
                       const char* face) {
        FmtFontDesc d;
        d.size = static_cast<int16_t>(size);
        d.escapement = static_cast<int16_t>(escapement);
        d.orientationCode = static_cast<uint8_t>(orientation);
        d.colourFlags = static_cast<uint8_t>(colourFlags);
        d.styleFlags = static_cast<uint8_t>(style);
        d.textColour = static_cast<uint8_t>(colour);
        std::snprintf(d.face, sizeof d.face, "%s", face);
        return FmtFontFind(&d, 0);
    }
    // Replaces the whole selection. An empty list leaves nothing selected, and the codes then
    // answer for the pointer's cell.
    static void Select(const std::vector<RangeRecord>& ranges) {
        SelListClear();
        for (const RangeRecord& r : ranges) ASSERT_EQ(SelListAppend(r), 1);
    }
};

TEST_F(CellProps, EveryCodeAnswersAsTheModelOverRandomSelections) {
    // The model works with these two defaults as fixed numbers, so a change to them must stop the
    // test here before it shows up as many wrong answers.
    ASSERT_EQ(StyleDefaultsGet().textColour, 255) << "the model's default text colour";
    ASSERT_EQ(StyleDefaultsGet().backgroundColour, 15) << "the model's default background";
    FmtSheetSelect(0);
    for (int seed = 1; seed <= 40; ++seed) {
        std::string text = ModelCase(seed);
        ASSERT_FALSE(text.empty()) << "python3 gave no case";
        std::istringstream in(text);
        std::string line;
        // Maps the model's font numbers to the slots the font table really gave. A font line has
        // to come before the cells that use it, as looking up an unknown number would quietly
        // yield slot 0.
        std::map<int, int> slotOf;
        std::vector<RangeRecord> ranges;
        CellAddr pointer = At(0, 0);
        struct Expect {
            int code;
            std::string value;
        };
        // Expectations are only collected while reading and are checked once the cells, the
        // pointer and the ranges of the case are all in place.
        std::vector<Expect> expects;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            std::string kind;
            l >> kind;
            if (kind == "font") {
                int id, size, esc, orient, flags, style, colour;
                std::string face;
                l >> id >> size >> esc >> orient >> flags >> style >> colour;
                // The face is the rest of the line, so a name with spaces stays whole.
                std::getline(l >> std::ws, face);
                int slot = AddFont(size, esc, orient, flags, style, colour, face.c_str());
                ASSERT_GE(slot, 32);
                slotOf[id] = slot;
            } else if (kind == "cell") {
                int c, r, id, u;
                l >> c >> r >> id >> u;
                uint8_t b[14] = {};
                // The slot fills the bits below 13 and u goes in from bit 13 up. Slot 40 with u =
                // 1 gives 40 + 8192 = 0x2028, stored as 0x28 and then 0x20.
                int word = slotOf[id] | u << 13;
                b[0] = static_cast<uint8_t>(word);
                b[1] = static_cast<uint8_t>(word >> 8);
                for (int i = 2; i < 14; ++i) {
                    // Read as an int first, because extracting straight into a uint8_t would take
                    // one character and not a number.
                    int v;
                    l >> v;
                    b[i] = static_cast<uint8_t>(v);
                }
                SetCell(At(c, r), b);
            } else if (kind == "pointer") {
                int c, r;
                l >> c >> r;
                pointer = At(c, r);
            } else if (kind == "range") {
                int c0, r0, c1, r1;
                l >> c0 >> r0 >> c1 >> r1;
                ranges.push_back(RangeMake(At(c0, r0), At(c1, r1)));
            } else if (kind == "expect") {
                Expect e;
                l >> e.code;
                std::getline(l >> std::ws, e.value);
                expects.push_back(e);
            }
        }
        PointerSetKeepWindow(pointer);
        Select(ranges);
        for (const Expect& e : expects) {
            // Code 65 answers with text, which doesn't fit the four-byte buffer of Ask.
            if (e.code == 65) {
                char face[64];
                // An x still in first place shows that nothing was written, and the zero at the
                // end keeps the string reads below inside the buffer.
                std::memset(face, 'x', sizeof face);
                face[63] = 0;
                ASSERT_EQ(FmtPropertyAccess(FmtCellRequest(65), face, sizeof face, kFmtTargetCells), kErrOk);
                if (e.value == "nothing") EXPECT_EQ(face[0], 'x') << "seed " << seed << ": mixed faces write nothing";
                else EXPECT_EQ("face " + std::string(face), e.value) << "seed " << seed;
                continue;
            }
            int16_t v = 0;
            ASSERT_EQ(Ask(static_cast<uint16_t>(e.code), &v), kErrOk) << e.code;
            // Compared as unsigned words, so an answer of -1 matches 65535 from the model.
            EXPECT_EQ(static_cast<uint16_t>(v), std::stoi(e.value)) << "seed " << seed << " code " << e.code;
        }
        // Only the selection is cleared between seeds; nothing in the loop removes the cells or
        // fonts already set.
        SelListClear();
    }
}

// The two fonts differ in nothing but the colour, 3 against 9, so face and size are still common
// to both cells while 805 reports the mix as -1.
TEST_F(CellProps, EqualFontsOfDifferentColoursAnswerFaceAndSizeButAMixedColour) {
    int red = AddFont(14, 0, 0, 1, 0, 3, "Arial");
    int blue = AddFont(14, 0, 0, 1, 0, 9, "Arial");
    uint8_t b[14] = {};
    // Only the low byte of the font word is filled, which holds as long as the slot is below 256.
    b[0] = static_cast<uint8_t>(red);
    SetCell(At(1, 1), b);
    b[0] = static_cast<uint8_t>(blue);
    SetCell(At(1, 2), b);
    Select({RangeMake(At(1, 1), At(1, 2))});
    char face[32] = {};
    ASSERT_EQ(FmtPropertyAccess(FmtCellRequest(65), face, sizeof face, kFmtTargetCells), kErrOk);
    EXPECT_STREQ(face, "Arial");
    int16_t v = 0;
    ASSERT_EQ(Ask(529, &v), kErrOk);
    EXPECT_EQ(v, 14);
    ASSERT_EQ(Ask(805, &v), kErrOk);
    EXPECT_EQ(v, -1);
}

TEST_F(CellProps, CodesOutsideTheTableAndBuffersTooSmall) {
    for (uint16_t code : {860, 882, 892, 100}) {
        int16_t v = 7;
        // Ask starts from 0xAA bytes, so the 0 expected next proves that a refused code still
        // clears its answer. The starting 7 plays no part.
        EXPECT_EQ(Ask(code, &v), kErrFontNotSet) << code;
        EXPECT_EQ(v, 0) << code;
    }
    // A word answer needs two bytes; the byte after the buffer stays.
    uint8_t one[2] = {0x55, 0x55};
    EXPECT_EQ(FmtPropertyAccess(FmtCellRequest(529), one, 1, kFmtTargetCells), kErrFontNotSet);
    EXPECT_EQ(one[0], 0x55);
    EXPECT_EQ(one[1], 0x55);
    // A face is cut to the buffer and terminated.
    int slot = AddFont(10, 0, 0, 0, 0, 0, "Times New Roman");
    uint8_t b[14] = {};
    b[0] = static_cast<uint8_t>(slot);
    SetCell(At(0, 0), b);
    PointerSetKeepWindow(At(0, 0));
    char face[6];
    std::memset(face, 'x', sizeof face);
    char guard = 'g';
    (void)guard;
    // A size of 5 leaves room for four letters and the terminator, and the sixth byte shows that
    // nothing goes past it.
    ASSERT_EQ(FmtPropertyAccess(FmtCellRequest(65), face, 5, kFmtTargetCells), kErrOk);
    EXPECT_STREQ(face, "Time");
    EXPECT_EQ(face[5], 'x');
}

TEST_F(CellProps, ACustomAngleOfZeroAndASingleCellsFrameFlag) {
    // 4 << 5 is 128, which puts the 4 in the top three bits of the orientation byte, with an
    // escapement of 0. Code 530 answers 45 for this, while CellTextAngleGet gives 4 or 0 depending
    // on its second argument.
    int slot = AddFont(10, 0, 4 << 5, 0, 0, 0, "Arial");
    uint8_t b[14] = {};
    b[0] = static_cast<uint8_t>(slot);
    SetCell(At(2, 2), b);
    PointerSetKeepWindow(At(2, 2));
    int16_t v = 0;
    ASSERT_EQ(Ask(530, &v), kErrOk);
    EXPECT_EQ(v, 45);
    ASSERT_EQ(Ask(855, &v), kErrOk);
    EXPECT_EQ(v, 2) << "a single cell without selection";
    EXPECT_EQ(CellTextAngleGet(At(2, 2), 1), 4);
    EXPECT_EQ(CellTextAngleGet(At(2, 2), 0), 0);
}

TEST_F(CellProps, TheNegativeBitOfACellOnTheSheetsDefaultFormatIsTheDefaults) {
    // The flag is set on the sheet's default alone. Row 3 follows that default and answers 1, row
    // 4 has its own format and answers 0.
    ASSERT_EQ(SheetDefaultSet(0, kAttrNegative, kAttrNegative), kErrOk);
    ASSERT_EQ(CellAttrSet(At(3, 3), kAttrInitial), kErrOk);   // the sheet's default format
    ASSERT_EQ(CellAttrSet(At(3, 4), 0x82), kErrOk);           // a format of its own
    const struct {
        int row;
        int16_t answer;
    } cases[] = {{3, 1}, {4, 0}};
    for (const auto& c : cases) {
        PointerSetKeepWindow(At(3, c.row));
        int16_t v = -5;
        ASSERT_EQ(Ask(849, &v), kErrOk);
        EXPECT_EQ(v, c.answer) << c.row;
    }
    // Over both rows the answers 1 and 0 disagree, and 849 reports that as 2, not as the -1 that
    // 805 uses.
    Select({RangeMake(At(3, 3), At(3, 4))});
    int16_t v = 0;
    ASSERT_EQ(Ask(849, &v), kErrOk);
    EXPECT_EQ(v, 2) << "mixed";
}

TEST_F(CellProps, DrawnObjectCodesAnswerNotApplicableWithoutADrawingLayer) {
    // Each code has its own value for "not applicable", -1 or 2, and returns it with kErrOk. Code
    // 892 is among them although it fails when asked of cells.
    const struct {
        uint16_t code;
        int16_t refused;
    } cases[] = {{529, -1}, {801, 2}, {806, 2}, {856, -1}, {867, 2}, {868, -1}, {892, -1}};
    for (const auto& c : cases) {
        // Ask is tied to the cell target, so the answer is put together here. Starting from zeros,
        // neither -1 nor 2 can come from an untouched buffer.
        uint8_t out[2] = {};
        ASSERT_EQ(FmtPropertyAccess(FmtCellRequest(c.code), out, sizeof out, kFmtTargetObjects), kErrOk);
        EXPECT_EQ(static_cast<int16_t>(out[0] | out[1] << 8), c.refused) << c.code;
    }
    uint8_t out[2] = {};
    // 850 has no such value for objects and is refused with an error.
    EXPECT_EQ(FmtPropertyAccess(FmtCellRequest(850), out, sizeof out, kFmtTargetObjects), kErrFontNotSet);
}

}  // namespace
