// The crosstab's checks of a database range typed by the user, and the
// texts the composed program carries: names between quotes with their
// quotes doubled, a range one sheet further on when it lies after the
// current sheet, the letters of the new sheet.
#include <string>
#include <vector>

#include "database/crosstab/crosstab.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

struct Crosstab : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const std::vector<std::vector<std::string>> rows = {
            {"Region", "'Selger", "Belop", "Antall"},
            {"Nord", "Kari", "100", "2"},
            {"Vest", "Ola", "250", "1"},
        };
        PutRows(rows);
    }
};

TEST_F(Crosstab, ARangeNeedsThreeNamedColumnsAndARecord) {
    Put("G1", "A");
    Put("H1", "B");
    Put("J1", "+A2");
    Put("K1", "C");
    Put("L1", "D");
    struct Case {
        const char* text;
        ErrCode rc;
    };
    const Case cases[] = {
        {"A1..D3", kErrOk},  {"D3..A1", kErrOk}, {"A1..B3", 9360}, {"A1..D1", 9360},
        {"G1..I3", 9360},    // the third column has no name
        {"J1..L3", 11318},   // a formula where a name belongs
        {"A1..\"D3", 9312},  {"", 9297},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RangeRecord r;
        EXPECT_EQ(CrosstabValidateRange(c.text, &r), c.rc);
        if (c.rc == kErrOk) {
            EXPECT_EQ(r.start, At("A1"));
            EXPECT_EQ(r.end, At("D3"));
        }
    }
}

TEST_F(Crosstab, FieldNamesLoseTheirLabelPrefix) {
    EXPECT_EQ(CrosstabFieldNames(Range("A1..D3")), (std::vector<std::string>{"Region", "Selger", "Belop", "Antall"}));
}

TEST_F(Crosstab, ComposedTextsQuoteNamesAndFollowTheNewSheet) {
    EXPECT_EQ(CrosstabQuoted("Pris \"netto\""), "\"Pris \"\"netto\"\"\"");
    EXPECT_EQ(CrosstabLabel("\"Sitat"), "'\"Sitat");
    EXPECT_EQ(CrosstabLabel("Region"), "Region");
    EXPECT_EQ(CrosstabWorkSheet(0), "B");
    EXPECT_EQ(CrosstabWorkSheet(25), "AA");
    const RangeRecord here = Range("A1..D3");
    EXPECT_EQ(CrosstabQuoteRange(here, 0).find("B:"), std::string::npos) << CrosstabQuoteRange(here, 0);
    const RangeRecord later = RangeMake(AddrMake(0, 0, 1), AddrMake(3, 2, 1));
    EXPECT_NE(CrosstabQuoteRange(later, 0).find("C:A1"), std::string::npos) << CrosstabQuoteRange(later, 0);
}

TEST_F(Crosstab, ABuildWithoutItsHeadingFieldsIsRefused) {
    EXPECT_EQ(CrosstabBuild("A1..D3", "", "Selger", "Belop", kCrosstabSum), 9297);
    EXPECT_EQ(CrosstabBuild("", "Region", "Selger", "Belop", kCrosstabSum), 9297);
}

}  // namespace
