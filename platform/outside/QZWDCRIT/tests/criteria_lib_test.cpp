// The criteria library through its ordinals: texts parsed into grids and
// written back, quotes and keywords inside values, and the nodes of a
// criteria object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/outside/QZWDCRIT/criteria_api.h"

namespace {

// Each test loads QZWDCRIT.DLL afresh and reaches its functions by ordinal. Text is parsed into a
// grid, where conditions joined by AND share a row and OR starts the next one. The grid is then
// either listed cell by cell or loaded into a criteria object, which can be walked, edited and
// written back as text. Grid and object are released separately, the object first, and both before
// TearDown unloads the library.
class CriteriaLib : public testing::Test {
protected:
    HINSTANCE lib = 0;
    template <typename T>
    T Fn(uint16_t ordinal) {
        // MAKEINTRESOURCE carries the ordinal in place of a name. The cast is unchecked, so T has
        // to be the function type that belongs to that ordinal.
        return reinterpret_cast<T>(GetProcAddress(lib, MAKEINTRESOURCE(ordinal)));
    }
    void SetUp() override {
        lib = LoadLibrary("QZWDCRIT.DLL");
        // LoadLibrary reports failure in the Windows 3.x manner, as an error code below 32, so a
        // test for null would miss it.
        ASSERT_GE(lib, 32);
    }
    void TearDown() override { FreeLibrary(lib); }

    // "row/column field op form:value" for every condition of a parsed text.
    std::vector<std::string> Cells(CritGrid* g, uint16_t rows, uint16_t columns) {
        std::vector<std::string> out;
        for (uint16_t r = 0; r < rows; ++r)
            for (uint16_t c = 0; c < columns; ++c) {
                uint16_t kind = 0;
                EXPECT_EQ(Fn<CritCellKindFn>(kCritOrdCellKind)(g, r, c, &kind), 0);
                // Rows may differ in length. "Region = North OR Region = South and Qty <= 3" needs
                // two columns for its second row, so position 0/1 holds no condition and is passed
                // over.
                if (kind != kCritCellCondition) continue;
                CritCell cell;
                EXPECT_EQ(Fn<CritCellReadFn>(kCritOrdCellRead)(g, r, c, &cell), 0);
                // Field and value are taken by their lengths, the operator up to its terminator.
                // All three are copied before the cell is ended, so the list doesn't depend on the
                // cell's pointers afterwards.
                out.push_back(std::to_string(r) + "/" + std::to_string(c) + " " +
                              std::string(cell.field, cell.fieldLength) + " " + cell.op + " " +
                              std::to_string(cell.valueForm) + ":" + std::string(cell.value, cell.valueLength));
                Fn<CritCellEndFn>(kCritOrdCellEnd)(g, r, c, &cell);
            }
        return out;
    }
    // The text written back from a parsed text through a criteria object.
    std::string Rewrite(const char* text, uint16_t flag = 0, uint16_t size = 512, uint16_t* status = nullptr) {
        CritGrid* g = nullptr;
        uint16_t rows = 0, columns = 0;
        // A refused text gives "!parse", which matches no expected text, and leaves status
        // untouched.
        if (Fn<CritParseFn>(kCritOrdParse)(text, &g, &columns, &rows, kCritRecords, nullptr) != 0) return "!parse";
        CritObject* o = nullptr;
        EXPECT_EQ(Fn<CritObjectNewFn>(kCritOrdObjectNew)(nullptr, &o), 0);
        EXPECT_EQ(Fn<CritObjectGridFn>(kCritOrdLoad)(o, g), 0);
        // The filler shows what the library really wrote: an empty result needs a terminator
        // stored at the first byte, and an unterminated one would come back with trailing x's.
        std::string out(size, 'x');
        uint16_t rc = Fn<CritWriteFn>(kCritOrdWrite)(o, flag, out.data(), size);
        if (status) *status = rc;
        out.resize(std::strlen(out.c_str()));
        Fn<CritObjectFreeFn>(kCritOrdObjectFree)(o);
        Fn<CritGridFreeFn>(kCritOrdGridFree)(&g);
        return out;
    }
};

TEST_F(CriteriaLib, TextsParseIntoRowsOfConditions) {
    // Expected cells follow the format of Cells. Plain words and numbers have form 3, formulas
    // starting with + or @ form 2. "+Amount>5" stays one formula with empty field and operator,
    // hence the three spaces in a row before "2:". Inside quotes a doubled quote stands for one
    // and OR is ordinary text.
    struct Case {
        const char* text;
        std::vector<std::string> cells;
    } cases[] = {
        {"", {}},
        {"Region = North", {"0/0 Region = 3:North"}},
        {"Region = \"North\" AND Amount > 100", {"0/0 Region = 3:North", "0/1 Amount > 3:100"}},
        {"Region = North OR Region = South and Qty <= 3",
         {"0/0 Region = 3:North", "1/0 Region = 3:South", "1/1 Qty <= 3:3"}},
        {"Name = \"say \"\"hi\"\" now\"", {"0/0 Name = 3:say \"hi\" now"}},
        {"Name = \"a OR b\"", {"0/0 Name = 3:a OR b"}},
        {"Name = \"x\"\" OR Name <> \"\"y\"", {"0/0 Name = 3:x\" OR Name <> \"y"}},
        {"Name = an*", {"0/0 Name = 3:an*"}},
        {"Name != bob", {"0/0 Name <> 3:bob"}},
        {"\"Unit price\" >= -2.5", {"0/0 Unit price >= 3:-2.5"}},
        {"Amount > +Qty*2", {"0/0 Amount > 2:+Qty*2"}},
        {"When < @DATE(99,1,1) AND Qty > 1", {"0/0 When < 2:@DATE(99,1,1)", "0/1 Qty > 3:1"}},
        {"Name = \"\"", {"0/0 Name = 3:"}},
        {"Name =", {"0/0 Name = 3:"}},
        {"+Amount>5", {"0/0   2:+Amount>5"}},
    };
    for (const Case& c : cases) {
        CritGrid* g = nullptr;
        // The counts start at 9 so that even the empty text has to set them; left alone, they
        // would send Cells over 81 positions.
        uint16_t rows = 9, columns = 9;
        ASSERT_EQ(Fn<CritParseFn>(kCritOrdParse)(c.text, &g, &columns, &rows, kCritRecords, nullptr), 0) << c.text;
        EXPECT_EQ(Cells(g, rows, columns), c.cells) << c.text;
        Fn<CritGridFreeFn>(kCritOrdGridFree)(&g);
        EXPECT_EQ(g, nullptr);
    }
}

TEST_F(CriteriaLib, TextsThatAreNotCriteriaAreRefused) {
    // A missing value is no error ("Name =" parses as an empty one), but a dangling AND, a missing
    // field, an unclosed quote or parenthesis, and text after a closing quote are.
    for (const char* text : {"Name = \"open", "< x", "Name = x AND", "Name = (a", "Name = \"a\" b", "Name => 3",
                             "Amount > )"}) {
        // Starting from a non-null pointer proves that a failed parse clears it. The pointer is
        // never followed or freed.
        CritGrid* g = reinterpret_cast<CritGrid*>(1);
        uint16_t rows = 0, columns = 0;
        EXPECT_EQ(Fn<CritParseFn>(kCritOrdParse)(text, &g, &columns, &rows, kCritRecords, nullptr), kCritSyntax)
            << text;
        EXPECT_EQ(g, nullptr) << text;
    }
}

TEST_F(CriteriaLib, WrittenTextsParseBackToTheSameConditions) {
    // Writing normalises the text: keywords in capitals, single spaces around operators, quotes
    // around text values but not around numbers or formulas.
    struct Case {
        const char* text;
        const char* written;
        uint16_t flag;
    } cases[] = {
        {"", "", 0},
        {"Region = North", "Region = \"North\"", 0},
        {"Region=North OR Amount>=100 and Qty<>3", "Region = \"North\" OR Amount >= 100 AND Qty <> 3", 0},
        {"Qty <> 3", "Qty != 3", kCritWriteNotEqualBang},
        {"Name = \"say \"\"hi\"\"\"", "Name = \"say \"\"hi\"\"\"", 0},
        {"Name = \"x\"\" OR Name = \"\"y\"", "Name = \"x\"\" OR Name = \"\"y\"", 0},
        {"\"Unit price\" > 2", "\"Unit price\" > 2", 0},
        {"Amount > +Qty*2", "Amount > +Qty*2", 0},
        {"Name = \"\"", "Name = \"\"", 0},
    };
    for (const Case& c : cases) {
        // Parsing turns != into <>, so the second pass needs the same flag to produce != again.
        std::string once = Rewrite(c.text, c.flag);
        EXPECT_EQ(once, c.written) << c.text;
        // Writing what was written changes nothing.
        EXPECT_EQ(Rewrite(once.c_str(), c.flag), once) << c.text;
    }
}

TEST_F(CriteriaLib, AWrittenTextThatDoesNotFitIsAnErrorAndLeavesNothing) {
    uint16_t status = 0;
    // The written text has 16 characters: 6 for Region, 3 for the spaced operator and 7 for the
    // quoted North. With its terminator it fits 17 bytes exactly; at 16 the result is empty, not
    // cut.
    EXPECT_EQ(Rewrite("Region = North", 0, 17, &status), "Region = \"North\"");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Rewrite("Region = North", 0, 16, &status), "");
    EXPECT_EQ(status, kCritTooLong);
}

TEST_F(CriteriaLib, GridsFilledCellByCellWriteAsTheirText) {
    CritGrid* g = nullptr;
    ASSERT_EQ(Fn<CritGridNewFn>(kCritOrdGridNew)(kCritRecords, &g, 0x00020001u), 0);
    // Column comes before row here, the reverse of the calls that read a cell.
    auto put = [&](uint16_t column, uint16_t row, const char* field, const char* op, const char* value) {
        CritCell c;
        c.type = 1;
        // Copying three bytes pads with zeros, so operators of one or two characters end up
        // terminated.
        std::strncpy(c.op, op, 3);
        // Every value is passed as text, yet 3 is written bare and North in quotes, so the form
        // alone doesn't decide the quoting.
        c.valueForm = kCritText;
        c.value = value;
        c.valueLength = static_cast<uint16_t>(std::strlen(value));
        c.field = field;
        c.fieldLength = static_cast<uint16_t>(std::strlen(field));
        return Fn<CritCellPutFn>(kCritOrdCellPut)(g, column, row, &c);
    };
    ASSERT_EQ(put(0, 0, "Region", "=", "North"), 0);
    ASSERT_EQ(put(1, 0, "Qty", ">", "3"), 0);
    ASSERT_EQ(put(0, 1, "Name", "=", "a\"b"), 0);
    // Rows count from 0, so an index equal to kCritMaxRows is already out of range. The refused
    // cell leaves no trace in the text written below.
    EXPECT_EQ(put(0, kCritMaxRows, "Name", "=", "x"), kCritTooLong);
    CritObject* o = nullptr;
    ASSERT_EQ(Fn<CritObjectNewFn>(kCritOrdObjectNew)(nullptr, &o), 0);
    ASSERT_EQ(Fn<CritObjectGridFn>(kCritOrdLoad)(o, g), 0);
    char text[512];
    ASSERT_EQ(Fn<CritWriteFn>(kCritOrdWrite)(o, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "Region = \"North\" AND Qty > 3 OR Name = \"a\"\"b\"");
    Fn<CritObjectFreeFn>(kCritOrdObjectFree)(o);
    Fn<CritGridFreeFn>(kCritOrdGridFree)(&g);
}

TEST_F(CriteriaLib, NodesAreReadIntoBoundedBuffersAndRewritten) {
    CritGrid* g = nullptr;
    uint16_t rows = 0, columns = 0;
    ASSERT_EQ(Fn<CritParseFn>(kCritOrdParse)("Name = \"abcdef\" OR Qty < 4", &g, &columns, &rows, kCritRecords,
                                             nullptr),
              0);
    CritObject* o = nullptr;
    ASSERT_EQ(Fn<CritObjectNewFn>(kCritOrdObjectNew)(nullptr, &o), 0);
    ASSERT_EQ(Fn<CritObjectGridFn>(kCritOrdLoad)(o, g), 0);
    CritNode* first = nullptr;
    // A null node asks for the first one; passing a node asks for the one after it.
    ASSERT_EQ(Fn<CritNextNodeFn>(kCritOrdNextNode)(o, nullptr, &first), 0);
    ASSERT_NE(first, nullptr);
    // Four bytes hold three characters and the terminator, so "abcdef" is read as "abc".
    char field[16], op[4], value[4];
    CritCondition rec;
    // A value longer than the buffer is cut and reported.
    EXPECT_EQ(Fn<CritNodeReadFn>(kCritOrdNodeRead)(first, field, sizeof field, op, value, sizeof value, &rec,
                                                   kCritConditionSize),
              kCritTooLong);
    EXPECT_STREQ(field, "Name");
    EXPECT_STREQ(value, "abc");
    EXPECT_EQ(rec.rightKind, kCritText);
    // The null field name keeps Name, while operator and value are replaced. The record filled by
    // the read above is handed back, and the node still serves as the starting point for the next
    // step.
    EXPECT_EQ(Fn<CritNodeWriteFn>(kCritOrdNodeRewrite)(first, nullptr, "<>", "zz", &rec, kCritConditionSize), 0);
    CritNode* second = nullptr;
    ASSERT_EQ(Fn<CritNextNodeFn>(kCritOrdNextNode)(o, first, &second), 0);
    // Non-null at first, so the end of the walk must be reported by storing null.
    CritNode* end = reinterpret_cast<CritNode*>(1);
    ASSERT_EQ(Fn<CritNextNodeFn>(kCritOrdNextNode)(o, second, &end), 0);
    EXPECT_EQ(end, nullptr);
    char text[512];
    ASSERT_EQ(Fn<CritWriteFn>(kCritOrdWrite)(o, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "Name <> \"zz\" OR Qty < 4");
    // Deleting the row's first condition leaves the next row whole.
    ASSERT_EQ(Fn<CritNodeFn>(kCritOrdNodeDelete)(first), 0);
    ASSERT_EQ(Fn<CritWriteFn>(kCritOrdWrite)(o, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "Qty < 4");
    Fn<CritObjectFreeFn>(kCritOrdObjectFree)(o);
    Fn<CritGridFreeFn>(kCritOrdGridFree)(&g);
}

}  // namespace
