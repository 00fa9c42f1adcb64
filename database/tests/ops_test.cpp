// Extract, Unique, Delete and the request Find over a small staff list:
// the settings or a request name the input, criteria and output ranges, and
// the records the operations leave are read back from the sheet.
#include <algorithm>
#include <string>
#include <vector>

#include <cstring>

#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "model/cells/refnode.h"
#include "core/files/openfiles.h"
#include "database/query/ops.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// Each test starts from the same seven-row table in A1..C7, with a criteria range in F1..F2 and
// output headings in H1..I1, all entered into a freshly started program. SetUp stores the three
// ranges as settings, so an operation called without arguments works on them. A test then changes
// cells, settings or a request, runs the operation and compares its return code with the cells it
// left. Expected values carry the prefix ValueAt adds, such as "s:" for text, and an empty cell
// reads as "".
struct QueryOps : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // typing below would run in a program that was not started.
        if (IsSkipped()) return;
        const std::vector<std::vector<std::string>> rows = {
            {"Navn", "Avdeling", "Lonn"},
            {"Kari", "Salg", "500"},
            {"Ola", "Lager", "300"},
            {"Nils", "Salg", "450"},
            {"Siri", "salg", "700"},
            {"Per", "Salg", "200"},
            {"Liv", "Lager", "650"},
        };
        PutRows(rows);
        // Criteria: Avdeling = Salg (letters as they are).
        Put("F1", "Avdeling");
        Put("F2", "Salg");
        // Output: the names and the pay.
        Put("H1", "Navn");
        Put("I1", "Lonn");
        std::vector<RangeRecord> inputs = {Range("A1..C7")};
        RangeRecord criteria = Range("F1..F2"), output = Range("H1..I8");
        ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    }

    // Rows are numbered as in the sheet and both ends are included: Column("H", 2, 6) gives five
    // values.
    std::vector<std::string> Column(const char* column, int from, int to) {
        std::vector<std::string> v;
        for (int r = from; r <= to; ++r) v.push_back(ValueAt((std::string(column) + std::to_string(r)).c_str()));
        return v;
    }
};

TEST_F(QueryOps, ExtractWritesTheMatchingRecordsAndEmptiesTheRest) {
    // Three records match and fill rows 2 to 4, so H6 lies below them but inside H1..I8 and has to
    // come back empty.
    Put("H6", "gammel");  // what an earlier extract left
    ASSERT_EQ(QueryExtract(), kErrOk);
    // Siri's "salg" does not equal "Salg", which leaves Kari, Nils and Per in table order.
    EXPECT_EQ(Column("H", 2, 6), (std::vector<std::string>{"s:Kari", "s:Nils", "s:Per", "", ""}));
    EXPECT_EQ(Column("I", 2, 4), (std::vector<std::string>{Num(500), Num(450), Num(200)}));
    EXPECT_EQ(QueryResultCount(), 3);
    EXPECT_EQ(FileGetWord78(FileCurrent()), kLastQueryExtract);
    // Repeat runs the extract again after the table changed.
    Put("B3", "Salg");
    // Row 3 is Ola's, so he now matches and lands between Kari and Nils.
    EXPECT_EQ(QueryRepeat(), kErrOk);
    EXPECT_EQ(Column("H", 2, 5), (std::vector<std::string>{"s:Kari", "s:Ola", "s:Nils", "s:Per"}));
}

TEST_F(QueryOps, UniqueWritesEachCombinationOnceWithLettersAsTheyAre) {
    // Uniqueness is judged on the output's fields, so Avdeling has to be the only heading. With
    // Navn there, all six records would differ.
    Put("H1", "Avdeling");
    Erase("I1..I8");
    Erase("F2..F2");  // a blank criteria row: every record
    ASSERT_EQ(QueryUnique(), kErrOk);
    // "salg" and "Salg" differ; each appears once, in order.
    std::vector<std::string> got = Column("H", 2, 5);
    EXPECT_EQ(got[3], "");
    std::vector<std::string> three(got.begin(), got.begin() + 3);
    // Sorting makes the comparison independent of the order on the sheet; in byte order "Salg"
    // comes before "salg".
    std::sort(three.begin(), three.end());
    EXPECT_EQ(three, (std::vector<std::string>{"s:Lager", "s:Salg", "s:salg"}));
    EXPECT_EQ(QueryResultCount(), 3);
}

TEST_F(QueryOps, DeleteRemovesTheMatchingRecordsAndClosesUp) {
    ASSERT_EQ(QueryDelete(), kErrOk);
    EXPECT_EQ(Column("A", 2, 7), (std::vector<std::string>{"s:Ola", "s:Siri", "s:Liv", "", "", ""}));
    // A bulk delete does not count.
    EXPECT_EQ(QueryResultCount(), -1);
    // This answer differs from the -1 that QueryRepeat gives after QueryReset.
    EXPECT_EQ(QueryRepeat(), 2);
}

TEST_F(QueryOps, OutputTooSmallStopsWithItsMessage) {
    // Two rows under the headings cannot hold the three matches.
    RangeRecord output = Range("H1..I3");
    // A null argument leaves that setting as it was, so the table and criteria from SetUp still
    // apply.
    ASSERT_EQ(QueryRangesSet(nullptr, nullptr, &output), kErrOk);
    EXPECT_EQ(QueryExtract(), kErrDbOutputFull);
    // The records that fitted stay written; only Per is missing.
    EXPECT_EQ(Column("H", 2, 3), (std::vector<std::string>{"s:Kari", "s:Nils"}));
}

TEST_F(QueryOps, BadReferencesAreRefusedBeforeAnyCellChanges) {
    struct Case {
        const char* name;
        const char* input;     // "" none
        const char* criteria;  // "" none
        const char* output;    // "" none
        // An empty second string erases the cell instead of typing into it. "NAVN" in C1 collides
        // with "Navn" in A1, because field names compare without regard to case, unlike the
        // criteria text.
        const char* typed[2];  // a cell and what to type first, or nulls
        ErrCode want;
    } cases[] = {
        {"output over the input", "A1..C7", "F1..F2", "C1..D8", {nullptr, nullptr}, kErrDbInputOutput},
        {"output over the criteria", "A1..C7", "F1..F2", "F1..G8", {nullptr, nullptr}, kErrDbCriteriaOutput},
        {"repeated field name", "A1..C7", "F1..F2", "H1..I8", {"C1", "NAVN"}, kErrDbFieldName},
        {"blank field name", "A1..C7", "F1..F2", "H1..I8", {"C1", ""}, kErrDbFieldName},
        {"input over two sheets", "A1..B:C7", "F1..F2", "H1..I8", {nullptr, nullptr}, kErrDbSeveralSheets},
        {"no input", "", "F1..F2", "H1..I8", {nullptr, nullptr}, kErrDbInput},
        {"no criteria", "A1..C7", "", "H1..I8", {nullptr, nullptr}, kErrDbCriteria},
        {"no output", "A1..C7", "F1..F2", "", {nullptr, nullptr}, kErrDbOutput},
        {"output row naming no field", "A1..C7", "F1..F2", "K1..K8", {nullptr, nullptr}, kErrDbNoFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null leaves a setting alone, so without the reset the "no criteria" and "no output"
        // cases would inherit the ranges of the case before.
        ASSERT_EQ(QueryReset(), kErrOk);
        std::vector<RangeRecord> inputs;
        if (*c.input) inputs.push_back(Range(c.input));
        RangeRecord criteria = *c.criteria ? Range(c.criteria) : RangeRecord{};
        RangeRecord output = *c.output ? Range(c.output) : RangeRecord{};
        // Even unusable ranges are accepted here; the refusal comes from QueryExtract.
        ASSERT_EQ(QueryRangesSet(&inputs, *c.criteria ? &criteria : nullptr, *c.output ? &output : nullptr), kErrOk);
        std::string before;
        if (c.typed[0]) {
            before = ValueAt(c.typed[0]);
            if (*c.typed[1]) Put(c.typed[0], c.typed[1]);
            else Erase((std::string(c.typed[0]) + ".." + c.typed[0]).c_str());
        }
        EXPECT_EQ(QueryExtract(), c.want);
        EXPECT_EQ(Column("H", 2, 3), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(ValueAt("A2"), "s:Kari");
        // Dropping the two-character prefix turns "s:Lonn" back into "Lonn". If the heading were
        // not restored, the later cases would fail on the field name.
        if (c.typed[0]) Put(c.typed[0], before.substr(2));
    }
}

TEST_F(QueryOps, RequestsNameTheirOwnRangesAndReportTheirCount) {
    QueryRequest request;
    request.hasInputs = true;
    request.inputs = {Range("A1..C7")};
    request.criteriaForm = kCriteriaRange;
    Put("F4", "Lonn");
    Put("F5", ">400");
    request.criteria = Range("F4..F5");
    request.hasOutput = true;
    request.output = Range("H1..I8");
    ASSERT_EQ(QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), &request), kErrOk);
    // Kari 500, Nils 450, Siri 700 and Liv 650 exceed 400. The stored criteria would have given 3,
    // so the request's own range was used.
    EXPECT_EQ(request.count, 4u);
    EXPECT_EQ(Column("H", 2, 5), (std::vector<std::string>{"s:Kari", "s:Nils", "s:Siri", "s:Liv"}));

    // Counting only leaves the output alone.
    Erase("H2..I8");
    request.countOnly = true;
    ASSERT_EQ(QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), &request), kErrOk);
    EXPECT_EQ(request.count, 4u);
    EXPECT_EQ(ValueAt("H2"), "");

    // A Find for a request answers the table and the first match.
    QueryRequest find = request;
    // The copy keeps the table, the criteria and countOnly; a Find needs no output range.
    find.hasOutput = false;
    ASSERT_EQ(QueryOperation(QueryOpWord(kQueryFindRequest, kLastQueryFind), &find), kErrOk);
    EXPECT_EQ(find.count, 1u);
    EXPECT_EQ(find.found.start, At("A1"));
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFindRequest, kLastQueryFind), nullptr), kErrDbNoRequest);
}

// The listener is a plain function without captures, so the test passes it its answer through this
// variable.
uint16_t g_refuse = 0;
uint16_t RefusingListener(EventHookCall*) { return g_refuse; }

TEST_F(QueryOps, ABeforeListenerRefusesOrAnswersInsteadOfTheOperation) {
    // Clearing the word first lets the check below show that an answered extract records no last
    // query.
    ASSERT_EQ(FileSetWord78(FileCurrent(), 0), kErrOk);
    EventHookProc previous = EventHookSet(RefusingListener);
    EventBitsOn(kEventQueryExtract, kEventBitBefore);
    // An answer of 1 makes the extract return success without running, while an error code is
    // handed back to the caller.
    g_refuse = 1;
    EXPECT_EQ(QueryExtract(), kErrOk);
    EXPECT_EQ(ValueAt("H2"), "");
    EXPECT_EQ(FileGetWord78(FileCurrent()), 0);
    g_refuse = kErrDbBusy;
    EXPECT_EQ(QueryExtract(), kErrDbBusy);
    EventBitsOff(kEventQueryExtract, kEventBitBefore);
    EventHookSet(previous);
    // g_refuse still holds kErrDbBusy, so success here shows that the listener is no longer asked.
    EXPECT_EQ(QueryExtract(), kErrOk);
    EXPECT_EQ(ValueAt("H2"), "s:Kari");
}

TEST_F(QueryOps, ResetForgetsTheRangesAndTheLastQuery) {
    ASSERT_EQ(QueryExtract(), kErrOk);
    ASSERT_EQ(QueryReset(), kErrOk);
    std::vector<RangeRecord> inputs;
    RangeRecord r;
    EXPECT_FALSE(QueryInputsGet(&inputs));
    EXPECT_FALSE(QueryCriteriaGet(&r));
    EXPECT_FALSE(QueryOutputGet(&r));
    EXPECT_EQ(QueryRepeat(), -1);
    // All three ranges are gone, and the missing input is the one reported.
    EXPECT_EQ(QueryExtract(), kErrDbInput);
}

TEST(QueryRanges, OverlapIsSharedCells) {
    // Columns, rows and sheets count from zero, so r(0, 0, 2, 6) is A1..C7 on the first sheet.
    auto r = [](int c1, int r1, int c2, int r2, int s = 0) {
        RangeRecord x;
        x.start = AddrMake(c1, r1, s);
        x.end = AddrMake(c2, r2, s);
        return x;
    };
    EXPECT_EQ(QueryRangesOverlap(r(0, 0, 2, 6), r(2, 6, 4, 9)), 1);   // one corner cell
    EXPECT_EQ(QueryRangesOverlap(r(0, 0, 2, 6), r(3, 0, 4, 9)), 0);   // side by side
    EXPECT_EQ(QueryRangesOverlap(r(0, 0, 2, 6), r(0, 7, 2, 9)), 0);   // below
    EXPECT_EQ(QueryRangesOverlap(r(0, 0, 2, 6), r(0, 0, 2, 6, 1)), 0);  // another sheet
    EXPECT_EQ(QueryRangesOverlap(r(2, 6, 0, 0), r(1, 1, 1, 1)), 1);   // corners in any order
}

}  // namespace

namespace {

// An add-in's request block in pooled memory, with reference nodes for its
// ranges, handed to service 577 as its words.
TEST_F(QueryOps, AnAddinsRequestBlockRunsAndReceivesItsCount) {
    auto* block = static_cast<uint8_t*>(PoolAlloc(kPoolZero, kQueryRequestBytes + 8, 2));
    // One input reference followed by a zero entry.
    auto* list = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 8, 2));
    ASSERT_TRUE(block && list);
    std::memset(block, 0, kQueryRequestBytes);
    const FarAddr input = RefNodeForRange(Range("A1..C7"), 0);
    const FarAddr output = RefNodeForRange(Range("H1..I8"), 0);
    MemWr32(list, input);
    MemWr32(list + 4, 0);
    MemWr32(block + 0, MemFarOf(list));
    MemWr32(block + 4, output);
    // The criteria come from the stored F1..F2, hence the count of 3 read back from the block
    // below.
    block[8] = kCriteriaFromSetting;
    const uint32_t op = QueryOpWord(kQueryExtract, kLastQueryExtract);
    const uint32_t far = MemFarOf(block);
    // Each 32-bit value is passed as two words, low half first.
    const uint16_t words[4] = {static_cast<uint16_t>(op), static_cast<uint16_t>(op >> 16),
                               static_cast<uint16_t>(far), static_cast<uint16_t>(far >> 16)};
    EXPECT_EQ(HostDispatch(577, 4, words), kErrOk);
    EXPECT_EQ(MemRd16(block + 29), 3);
    EXPECT_EQ(ValueAt("H4"), "s:Per");
    // A block whose output node is no reference is refused untouched.
    Erase("H2..I8");
    MemWr32(block + 4, 0x12340000);
    // The words hold the block's address, not its contents, so the same call sees the changed
    // output field.
    EXPECT_EQ(HostDispatch(577, 4, words), kErrDbOutput);
    EXPECT_EQ(ValueAt("H2"), "");
    // The nodes still belong to the test after the calls. The output node is freed through its
    // variable, since the block's copy was overwritten.
    RefNodeFree(input);
    RefNodeFree(output);
    PoolFree(list, 8);
    PoolFree(block, kQueryRequestBytes + 8);
}

}  // namespace
