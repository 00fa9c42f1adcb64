// Range justify on the running program breaks lines where the sheet's own
// font runs out of room, not at a count of characters: in a proportional
// font a line of narrow letters holds more than the column's characters, a
// line of wide letters fewer. Without the display (an empty query slot)
// the model counts characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/paint/textfit.h"
#include "core/files/openfiles.h"
#include "model/analysis/justify.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/views/viewquery.h"
#include "testsupport/sheet_fixture.h"

namespace {

class DisplayJustifyTest : public testsupport::SheetWindowTest {
protected:
    // No changed file is left for the tests after these to be asked about.
    void TearDown() override {
        for (int i = 0; i < FileCount(); ++i) FileClearModified(FileNumberAt(i));
        SheetWindowTest::TearDown();
    }
    static std::vector<std::string> Column(int rows) {
        std::vector<std::string> lines;
        for (int r = 0; r < rows; ++r) {
            const char* t = TextCellAt(AddrMake(0, r, 0));
            lines.push_back(t ? t : "");
        }
        return lines;
    }
};

TEST_F(DisplayJustifyTest, TheFontDecidesWhereALineBreaks) {
    const CellAddr a1 = AddrMake(0, 0, 0);
    // The premise: in the sheet's font fourteen narrow letters and blanks
    // take less room than the nine characters of a default column, and
    // nine wide ones more.
    uint16_t fit = 0;
    TextFitInWidth(a1, "iiii iiii iiii", 9, &fit);
    ASSERT_EQ(fit, 14) << "narrow letters fit beyond the character count";
    TextFitInWidth(a1, "WWWW WWWW", 9, &fit);
    ASSERT_LT(fit, 9) << "wide letters run out of room before it";

    const ModelViewQueries display = ModelViewQueriesGet();
    ASSERT_NE(display.textFitInWidth, nullptr) << "the display measures for the model";
    ModelViewQueries characters = display;
    characters.textFitInWidth = nullptr;

    struct Case {
        const char* name;
        bool measured;
        std::vector<const char*> labels;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"narrow, measured", true, {"iiii", "iiii", "iiii"}, {"iiii iiii iiii", "", ""}},
        {"narrow, counted", false, {"iiii", "iiii", "iiii"}, {"iiii iiii", "iiii", ""}},
        {"wide, measured", true, {"WWWW", "WWWW"}, {"WWWW", "WWWW"}},
        {"wide, counted", false, {"WWWW", "WWWW"}, {"WWWW WWWW", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int r = 0; r < 4; ++r) ASSERT_EQ(CellErase(AddrMake(0, r, 0)), kErrOk);
        for (size_t r = 0; r < c.labels.size(); ++r)
            ASSERT_EQ(CellStoreText(AddrMake(0, static_cast<int>(r), 0), c.labels[r], '\''), kErrOk);
        ModelViewQueriesSet(c.measured ? display : characters);
        // One row: the paragraph runs down the sheet as far as it goes.
        EXPECT_EQ(JustifyRange(RangeMake(a1, a1)), kErrOk);
        ModelViewQueriesSet(display);
        EXPECT_EQ(Column(static_cast<int>(c.lines.size())), c.lines);
    }
}

}  // namespace
