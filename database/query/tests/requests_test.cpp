// The request kinds of the query operations that callers drive with a
// request of their own: Extract and Unique with criteria texts, the value
// list and the first match of a field reported as texts, and Extract with a
// field-name header over a one-cell output.
#include <string>
#include <vector>

#include "core/addin/host.h"
#include "database/query/ops.h"
#include "platform/kernel/memory.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

struct Requests : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const std::vector<std::vector<std::string>> rows = {
            {"Navn", "Avdeling", "Lonn"}, {"Kari", "Salg", "500"}, {"Ola", "Lager", "300"},
            {"Nils", "Salg", "450"},      {"Siri", "salg", "700"}, {"Per", "Salg", "200"},
            {"Liv", "Lager", "650"},      {"Eva", "'12", "@ERR"},
        };
        PutRows(rows);
    }
    QueryRequest Request(const char* output = nullptr) {
        QueryRequest q;
        q.hasInputs = true;
        q.inputs = {Range("A1..C8")};
        if (output) {
            q.hasOutput = true;
            q.output = Range(output);
        }
        q.criteriaForm = kCriteriaTexts;
        return q;
    }
    // The texts a request reports, and a callback that stops after `stop`.
    std::vector<std::string> reported;
    std::vector<uint16_t> kinds;
    void Collect(QueryRequest* q, size_t stop = 1000) {
        q->texts.context = 77;
        q->texts.record = [this, stop](uint32_t context, uint16_t code, uint16_t kind, const char* text, uint8_t,
                                       uint16_t* more) -> uint16_t {
            EXPECT_EQ(context, 77u);
            EXPECT_EQ(code, 0);
            reported.push_back(text);
            kinds.push_back(kind);
            if (reported.size() >= stop) *more = 0;
            return 0;
        };
    }
};

TEST_F(Requests, AFieldsValueListGoesToTheCallbackOnceEachInOrder) {
    QueryRequest q = Request();
    q.field = "Avdeling";
    Collect(&q);
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFieldTexts, 0), &q), kErrOk);
    // A text that reads as a number is quoted, so that it stays a text.
    EXPECT_EQ(reported, (std::vector<std::string>{"\"12\"", "Lager", "salg", "Salg"}));
    EXPECT_EQ(kinds, (std::vector<uint16_t>(4, 3)));
}

TEST_F(Requests, TheCallbackStopsTheListAndTheFirstMatchReportsOneRecord) {
    QueryRequest q = Request();
    q.field = "Navn";
    Collect(&q, 2);
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFieldTexts, 0), &q), kErrDbOutputFull);
    EXPECT_EQ(reported.size(), 2u);

    reported.clear();
    kinds.clear();
    QueryRequest first = Request();
    first.field = "Lonn";
    Collect(&first);
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFieldTextFirst, 0), &first), kErrDbOutputFull);
    EXPECT_EQ(reported, (std::vector<std::string>{"500"}));
    EXPECT_EQ(kinds, (std::vector<uint16_t>{4}));

    // A name no field bears: the value list refuses it, the first match
    // takes it as a formula over the records.
    reported.clear();
    QueryRequest unknown = Request();
    unknown.field = "Alder";
    Collect(&unknown);
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFieldTexts, 0), &unknown), kErrDbNotAllowed);
    QueryRequest formula = Request();
    formula.field = "+C2*2";
    Collect(&formula);
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFieldTextFirst, 0), &formula), kErrDbOutputFull);
    EXPECT_EQ(reported, (std::vector<std::string>{"1000"}));
}

TEST_F(Requests, ErrAndNaAreReportedByTheirNames) {
    QueryRequest q = Request();
    q.field = "Lonn";
    Collect(&q);
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFieldTexts, 0), &q), kErrOk);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), "@ERR");
}

TEST_F(Requests, ExtractAndUniqueWithoutCriteriaTextsTakeEveryRecord) {
    Put("H1", "Avdeling");
    QueryRequest q = Request("H1..H20");
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryExtractTexts, kLastQueryExtract), &q), kErrOk);
    EXPECT_EQ(q.count, 7u);
    EXPECT_EQ(ValueAt("H8"), "s:12");
    QueryRequest u = Request("H1..H20");
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryUniqueTexts, kLastQueryUnique), &u), kErrOk);
    EXPECT_EQ(u.count, 4u);
    EXPECT_EQ(ValueAt("H6"), "");
}

TEST_F(Requests, ExtractWithAHeaderWidensAOneCellOutputAndNamesTheFields) {
    Put("I1", "gammel");
    QueryRequest q = Request("H1");
    q.criteriaForm = kCriteriaNative;
    q.native = "Lonn > 400";
    // A sheet table cannot read a driver's condition: the header is all.
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryExtractHeader, 0), &q), kErrOk);
    EXPECT_EQ(ValueAt("H1"), "s:Navn");
    EXPECT_EQ(ValueAt("I1"), "s:Avdeling");
    EXPECT_EQ(ValueAt("J1"), "s:Lonn");
    // Without an output there is nothing to write to.
    QueryRequest none = Request();
    none.criteriaForm = kCriteriaNative;
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryExtractHeader, 0), &none), kErrDbOutput);
    // At the sheet's last columns the header stops at the last one.
    QueryRequest edge = Request("IU1");
    edge.criteriaForm = kCriteriaNative;
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryExtractHeader, 0), &edge), kErrOk);
    EXPECT_EQ(ValueAt("IU1"), "s:Navn");
    EXPECT_EQ(ValueAt("IV1"), "s:Avdeling");
}

}  // namespace

namespace {

TEST_F(Requests, ADatabaseFunctionInACriteriaFormulaLeavesTheQuerysOwnPassOpen) {
    // Each record is tested against an @DAVG whose pass runs inside the
    // Extract's: it closes what it opened and nothing of the Extract's.
    Put("E1", "Avdeling");
    Put("E2", "Salg");
    Put("F1", "Over");
    Put("F2", "+C2>@DAVG(A1..C7,\"Lonn\",E1..E2)");
    Put("H1", "Navn");
    std::vector<RangeRecord> inputs = {Range("A1..C7")};
    RangeRecord criteria = Range("F1..F2"), output = Range("H1..H10");
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    ASSERT_EQ(QueryExtract(), kErrOk);
    // The mean pay in Salg is 383.33: Kari, Nils, Siri and Liv earn more.
    EXPECT_EQ(ValueAt("H2"), "s:Kari");
    EXPECT_EQ(ValueAt("H3"), "s:Nils");
    EXPECT_EQ(ValueAt("H4"), "s:Siri");
    EXPECT_EQ(ValueAt("H5"), "s:Liv");
    EXPECT_EQ(ValueAt("H6"), "");
    EXPECT_EQ(QueryResultCount(), 4);
}

}  // namespace

namespace {

TEST_F(Requests, AnAddinsRequestCountStopsAtItsWidthWhileTheResultCountKeepsItAll) {
    // Two tables of 300 records and no condition between them: their
    // product is 90,000 records, more than the request's 16-bit count holds.
    for (int r = 0; r <= 300; ++r) {
        PutAt(10, r, r == 0 ? "A" : std::to_string(r));
        PutAt(12, r, r == 0 ? "B" : std::to_string(r));
    }
    Put("O1", "A");
    Put("P1", "B");
    std::vector<RangeRecord> inputs = {Range("K1..K301"), Range("M1..M301")};
    RangeRecord output = Range("O1..P10");
    ASSERT_EQ(QueryRangesSet(&inputs, nullptr, &output), kErrOk);
    HGLOBAL h = GlobalAlloc(GHND, kQueryRequestBytes);
    const uint32_t far = GlobalLockFar(h);
    auto* block = static_cast<uint8_t*>(FarPtr(far));
    block[8] = kCriteriaTexts;
    block[31] = 1;  // count only
    const uint32_t op = QueryOpWord(kQueryExtractTexts, kLastQueryExtract);
    const uint16_t words[4] = {static_cast<uint16_t>(op), static_cast<uint16_t>(op >> 16), static_cast<uint16_t>(far),
                               static_cast<uint16_t>(far >> 16)};
    EXPECT_EQ(HostDispatch(577, 4, words), 0u);
    EXPECT_EQ(block[29] | block[30] << 8, 0xFFFF);
    EXPECT_EQ(QueryResultCount(), 90000);
    // Nothing was written: the request only counted.
    EXPECT_EQ(ValueAt("O2"), "");
    GlobalUnlock(h);
    GlobalFree(h);
}

}  // namespace

namespace {

TEST_F(Requests, FindAndDeleteWithCriteriaTextsTakeTheTableTheyAreGiven) {
    QueryRequest find = Request();
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFindTexts, kLastQueryFind), &find), kErrOk);
    EXPECT_EQ(find.count, 1u);
    EXPECT_EQ(find.found.start, At("A1"));
    EXPECT_EQ(find.found.end, At("C8"));
    // A find request needs its request.
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryFindTexts, kLastQueryFind), nullptr), kErrDbNoRequest);
    // No texts: every record goes.
    QueryRequest del = Request();
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryDeleteTexts, kLastQueryDelete), &del), kErrOk);
    EXPECT_EQ(ValueAt("A2"), "");
    EXPECT_EQ(ValueAt("A1"), "s:Navn");
    // A delete takes one table only.
    QueryRequest two = Request();
    two.inputs.push_back(Range("E1..E3"));
    Put("E1", "Navn");
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryDeleteTexts, kLastQueryDelete), &two), kErrDbOneInput);
}

}  // namespace

namespace {

TEST_F(Requests, AnExtractRequestWithAnAggregateColumnCountsTheGroupsItWrites) {
    Put("H1", "Avdeling");
    Put("I1", "@SUM(C2)");
    QueryRequest q = Request("H1..I20");
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryExtractTexts, kLastQueryExtract), &q), kErrOk);
    EXPECT_EQ(q.count, 4u);
    EXPECT_EQ(QueryResultCount(), 4);
    // Lager: 300 + 650.
    EXPECT_EQ(ValueAt("H3"), "s:Lager");
    EXPECT_EQ(ValueAt("I3"), Num(950));
}

}  // namespace
