// Reference text: file prefixes, parsing with its options, and going to a
// reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/files/filename.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Stands in for the cell pointer. It lives outside the fixture because the hook lambdas capture
// nothing.
CellAddr g_pointer = kAddrNone;
// Ranges received by the goto hook, in order of arrival.
std::vector<RangeRecord> g_went;

class RefText : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(FileSheetsInsert(0, 2), 0);  // sheets A..C
        // The pointer stands on the middle sheet, so a reference without a sheet that resolves to
        // B must have taken it from here and not from the first sheet.
        g_pointer = CellAt("B:C3");
        g_went.clear();
        RefBaseSetCellPointerHooks([] { return g_pointer; }, [](CellAddr a) { g_pointer = a; });
    }
    void TearDown() override {
        // The hooks are removed before the model goes, so none of them carries over into the next
        // test.
        RefSetGotoHook(nullptr);
        RefBaseSetCellPointerHooks(nullptr, nullptr);
        ModelReset();
    }
};

TEST_F(RefText, FilePrefixes) {
    struct Case {
        std::string text;
        int want;
        size_t consumed;
    };
    // The answers are 1 for no prefix, 0 for a named file, 2 for <<?>> and 3 for a prefix that is
    // refused. The cursor moves only for 0 and 2: <<BOOK.CW4>> takes 2 + 8 + 2 = 12 characters. A
    // refused prefix is left unread.
    const Case cases[] = {
        {"A1", 1, 0},
        {"<<?>>A1", 2, 5},
        {"<<*>>A1", 3, 0},
        {"<<BOOK.CW4>>A1", 0, 12},
        {"<<BOOK.CW4A1", 3, 0},       // no end of the prefix
        {"<<>>A1", 3, 0},
        {"<<" + std::string(157, 'X') + ">>A1", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text.c_str();
        FileSpec spec;
        EXPECT_EQ(RefParseFilePrefix(&p, &spec), c.want);
        EXPECT_EQ(static_cast<size_t>(p - c.text.c_str()), c.consumed);
    }
}

TEST_F(RefText, ParsingWithOptions) {
    struct Case {
        const char* text;
        uint16_t options;
        ErrCode want;
        const char* start;
        const char* end;
        const char* rest;  // what the cursor is left at
    };
    // The whole text must be a reference unless kRefParseTerminated is given; then A1+3 stops at
    // the plus sign and leaves the rest to the caller. Reversed corners are put in order unless
    // kRefParseAsWritten keeps them.
    const Case cases[] = {
        // Relative to the base's sheet (B).
        {"A1..B2", 0, 0, "B:A1", "B:B2", ""},
        {"C:A1", 0, 0, "C:A1", "C:A1", ""},
        {"B2..A1", 0, 0, "B:A1", "B:B2", ""},
        {"B2..A1", kRefParseAsWritten, 0, "B:B2", "B:A1", ""},
        {"A1+3", 0, kErrBadRef, nullptr, nullptr, "A1+3"},
        {"A1+3", kRefParseTerminated, 0, "B:A1", "B:A1", "+3"},
        {"SALES", 0, kErrBadRef, nullptr, nullptr, "SALES"},  // no such name
        {"<<*>>A1", 0, 9304, nullptr, nullptr, "<<*>>A1"},
        {"<<?>>A1", 0, kErrBadRef, nullptr, nullptr, "<<?>>A1"},
        {"", 0, kErrBadRef, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " options " + std::to_string(c.options));
        // Starts as a value that is not 0, so the 0 expected below must have been written by the
        // call, on failure too.
        FarAddr node = 1;
        RangeRecord r;
        const char* p = c.text;
        ASSERT_EQ(RefParseText(&node, &p, -1, &r, c.options), c.want);
        EXPECT_EQ(node, 0u);
        EXPECT_STREQ(p, c.rest);
        if (c.want == 0) {
            EXPECT_EQ(r.start, CellAt(c.start));
            EXPECT_EQ(r.end, CellAt(c.end));
        } else {
            // A failed parse also marks the record as holding no range.
            EXPECT_EQ(r.start, kAddrNone);
        }
    }
}

TEST_F(RefText, NameNodeOnRequest) {
    FarAddr node = 0;
    RangeRecord r;
    const char* p = "A1..A3";
    // With this option even plain corners come back as a node, where the parses above leave it 0.
    // The text names no sheet, so the range lands on B.
    ASSERT_EQ(RefParseText(&node, &p, 0, &r, kRefParseNameNode), 0);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(RefNodeKind(node), kNodeNameOfFile);
    EXPECT_EQ(RefNodeNotRange(node), 0);
    RangeRecord resolved;
    ASSERT_EQ(RefNodeToRange(node, &resolved), 0);
    EXPECT_EQ(resolved.start, CellAt("B:A1"));
    EXPECT_EQ(resolved.end, CellAt("B:A3"));
}

TEST_F(RefText, GotoMovesTheViewOrAnswersMinusOne) {
    struct Case {
        const char* text;
        int want;
        const char* pointer;  // the cell pointer afterwards
    };
    const Case cases[] = {
        {"E7", 0, "B:E7"},          // in the cell pointer's sheet
        {"A:B2..C4", 0, "A:B2"},
        {"not a reference", -1, "B:C3"},
        {"", -1, "B:C3"},
        {"<<*>>A1", -1, "B:C3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Put back for every row, so a text that fails can be seen to leave the pointer where it
        // was.
        g_pointer = CellAt("B:C3");
        EXPECT_EQ(GotoRefText(c.text), c.want);
        EXPECT_EQ(g_pointer, CellAt(c.pointer));
    }
    // With the display's view move installed, it gets the whole range.
    RefSetGotoHook([](const RangeRecord& r) { g_went.push_back(r); });
    g_pointer = CellAt("B:C3");
    EXPECT_EQ(GotoRefText("A1..B2"), 0);
    ASSERT_EQ(g_went.size(), 1u);
    EXPECT_EQ(g_went[0].start, CellAt("B:A1"));
    EXPECT_EQ(g_went[0].end, CellAt("B:B2"));
    EXPECT_EQ(g_pointer, CellAt("B:C3"));
}

TEST_F(RefText, TextIsRange) {
    struct Case {
        const char* text;
        bool want;
    };
    // Empty text counts as a range here, although RefParseText refuses it with kErrBadRef.
    const Case cases[] = {{"", true}, {"A1", true}, {"A1..B2", true}, {"A1+1", false}, {"SALES", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RefTextIsRange(c.text), c.want);
    }
}

}  // namespace
