// A cost estimate for a garden shed kept by a user who reshapes it as the
// plans change: the line total typed once and spread with Rediger > Kopier
// ned, the shares of the total with an absolute reference, two discount
// levels with mixed references spread with Kopier ned and Kopier til høyre;
// the lines named and summed by their name; a line inserted in the middle
// and filled by copying the line above; the total cut to a place of its
// own while the shares read it; a column and then every line deleted, the
// formulas that read them showing ERR; labels and formulas replaced; the
// lines sorted by their totals. Every formula opened with F2 and entered
// again as shown keeps its meaning. Every value is worked out here from the
// numbers typed, and every step is taken back by Ctrl+Z to exactly the
// sheet before it.
#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/session23_steps.h"

namespace {

using namespace editsteps;

struct Line {
    const char* name;
    double quantity;
    double price;
};

const std::vector<Line> kLines = {
    {"Planker", 12, 89.5}, {"Skruer", 400, 0.75}, {"Maling", 3, 349}, {"Lim", 2, 59}, {"Pensler", 5, 39},
};
constexpr double kLow = 0.1;    // G9: the first discount level
constexpr double kHigh = 0.2;   // H9: the second

struct EstimateSession : EditingSession {
    // The lines from row 1 on, the total in D7, the levels in row 9.
    void TypeEstimate() {
        for (size_t i = 0; i < kLines.size(); ++i) {
            const std::string row = std::to_string(i + 1);
            GoTo("A" + row);
            Entry(kLines[i].name, VK_RIGHT);
            char text[32];
            std::snprintf(text, sizeof text, "%g", kLines[i].quantity);
            Entry(text, VK_RIGHT);
            std::snprintf(text, sizeof text, "%g", kLines[i].price);
            Entry(text);
        }
        GoTo("G9");
        Entry("0.1", VK_RIGHT);
        Entry("0.2");
        GoTo("D7");
        Entry("@SUM(D1..D5)");
    }
};

TEST_F(EstimateSession, AnEstimateReshapedStepByStepAndEachStepTakenBack) {
    TypeEstimate();
    const size_t n = kLines.size();
    double total = 0;
    for (const Line& l : kLines) total += l.quantity * l.price;

    // The line total typed once and spread down the lines.
    GoTo("D1");
    Entry("+B1*C1");
    ModelText before = ModelText::Now();
    Select("D1", 0, static_cast<int>(n) - 1);
    PickById('R', kCopyDown);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    for (size_t i = 0; i < n; ++i) {
        const std::string r = std::to_string(i + 1);
        EXPECT_EQ(Formula("D" + r), "+B" + r + "*C" + r);
        EXPECT_DOUBLE_EQ(Num("D" + r), kLines[i].quantity * kLines[i].price) << r;
    }
    EXPECT_DOUBLE_EQ(Num("D7"), total);
    UndoTo(before, "Kopier ned");
    EXPECT_EQ(At("D2"), "");
    Select("D1", 0, static_cast<int>(n) - 1);
    PickById('R', kCopyDown);

    // The shares of the total, the total fixed with $.
    GoTo("E1");
    Entry("+D1/$D$7");
    Select("E1", 0, static_cast<int>(n) - 1);
    PickById('R', kCopyDown);
    for (size_t i = 0; i < n; ++i) {
        const std::string r = std::to_string(i + 1);
        EXPECT_EQ(Formula("E" + r), "+D" + r + "/$D$7");
        EXPECT_DOUBLE_EQ(Num("E" + r), kLines[i].quantity * kLines[i].price / total) << r;
    }

    // Two discount levels: the line total's column and the level's row
    // fixed, spread down and then right.
    GoTo("G1");
    Entry("+$D1*G$9");
    Select("G1", 0, static_cast<int>(n) - 1);
    PickById('R', kCopyDown);
    before = ModelText::Now();
    Select("G1", 1, static_cast<int>(n) - 1);
    PickById('R', kCopyRight);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    for (size_t i = 0; i < n; ++i) {
        const std::string r = std::to_string(i + 1);
        const double line = kLines[i].quantity * kLines[i].price;
        EXPECT_EQ(Formula("G" + r), "+$D" + r + "*G$9");
        EXPECT_EQ(Formula("H" + r), "+$D" + r + "*H$9");
        EXPECT_DOUBLE_EQ(Num("G" + r), line * kLow) << r;
        EXPECT_DOUBLE_EQ(Num("H" + r), line * kHigh) << r;
    }
    UndoTo(before, "Kopier til høyre");
    Select("G1", 1, static_cast<int>(n) - 1);
    PickById('R', kCopyRight);
    Press(VK_HOME);
    Shot("session23_estimate_spread.png");

    // The lines named and summed by their name.
    NameRange("linjer", "d1..d5");
    GoTo("D8");
    Entry("@SUM(LINJER)");
    EXPECT_EQ(Formula("D8"), "@SUM(LINJER)");
    EXPECT_DOUBLE_EQ(Num("D8"), total);
    const ModelText spread = ModelText::Now();
    EditEveryFormula();

    // A line inserted in the middle: the name grows over it, the total
    // (which shows the name, since it sums the same cells) and the shares
    // take it in.
    StructureTried(kInsert, 'R', "A3");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(ModelText::Now().names.at("LINJER"), "0:3:0..0:3:5");
    EXPECT_EQ(Formula("D8"), "@SUM(LINJER)");
    EXPECT_EQ(Formula("D9"), "@SUM(LINJER)");
    EXPECT_EQ(Formula("E4"), "+D4/$D$8");
    EXPECT_EQ(Formula("H6"), "+$D6*H$10");
    EXPECT_EQ(At("A3"), "");
    EXPECT_DOUBLE_EQ(Num("E6"), 5 * 39 / total);
    UndoTo(spread, "the row insert");
    StructureTried(kInsert, 'R', "A3");

    // The new line typed and its formulas copied from the line above.
    const Line added = {"Sandpapir", 10, 12.5};
    GoTo("A3");
    Entry(added.name, VK_RIGHT);
    Entry("10", VK_RIGHT);
    Entry("12.5");
    before = ModelText::Now();
    Select("D2", 4, 0);
    Ctrl('C');
    GoTo("D3");
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    std::vector<Line> lines = kLines;
    lines.insert(lines.begin() + 2, added);
    total += added.quantity * added.price;
    EXPECT_EQ(Formula("D3"), "+B3*C3");
    EXPECT_EQ(Formula("E3"), "+D3/$D$8");
    EXPECT_EQ(At("F3"), "");
    EXPECT_EQ(Formula("G3"), "+$D3*G$10");
    EXPECT_EQ(Formula("H3"), "+$D3*H$10");
    EXPECT_DOUBLE_EQ(Num("D8"), total);
    EXPECT_DOUBLE_EQ(Num("D9"), total);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string r = std::to_string(i + 1);
        const double line = lines[i].quantity * lines[i].price;
        EXPECT_DOUBLE_EQ(Num("E" + r), line / total) << r;
        EXPECT_DOUBLE_EQ(Num("H" + r), line * kHigh) << r;
    }
    UndoTo(before, "the paste of the line");
    Select("D2", 4, 0);
    Ctrl('C');
    GoTo("D3");
    Ctrl('V');

    // The total cut to a place of its own: the shares that read it follow.
    before = ModelText::Now();
    GoTo("D8");
    Ctrl('X');
    GoTo("B12");
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("D8"), "");
    EXPECT_EQ(Formula("B12"), "@SUM(LINJER)");
    EXPECT_DOUBLE_EQ(Num("B12"), total);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string r = std::to_string(i + 1);
        EXPECT_EQ(Formula("E" + r), "+D" + r + "/$B$12");
        EXPECT_DOUBLE_EQ(Num("E" + r), lines[i].quantity * lines[i].price / total) << r;
    }
    UndoTo(before, "the cut and paste of the total");
    GoTo("D8");
    Ctrl('X');
    GoTo("B12");
    Ctrl('V');
    const ModelText moved = ModelText::Now();

    // The quantities' column deleted: every formula that read a quantity
    // shows ERR, and what read only prices keeps its value.
    StructureTried(kDelete, 'K', "B1");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B1"), "N89.5") << "the prices moved left";
    EXPECT_EQ(Formula("C1"), "+ERR*B1");
    EXPECT_EQ(Value("C1"), "ERR");
    EXPECT_EQ(Value("C9"), "ERR") << "the total of lines that are errors";
    EXPECT_EQ(At("B12"), "") << "the moved total went with its column";
    EXPECT_EQ(Formula("D1"), "+C1/ERR") << "a share of a total that is gone";
    EXPECT_EQ(Shown("C1"), "ERR");
    Press(VK_HOME);
    Shot("session23_estimate_no_quantities.png");
    UndoTo(moved, "the column delete");
    EXPECT_DOUBLE_EQ(Num("B12"), total);

    // Every line deleted: the name is left with nothing to stand for, and
    // the total that summed it shows ERR, as does the one typed by range.
    GoTo("A10");
    Entry("@SUM(D1..D6)");
    const ModelText withSecond = ModelText::Now();
    Press(VK_HOME);
    const std::vector<uint32_t> pixels = BlockPixels(5, 8);
    StructureTried(kDelete, 'R', "A1..A6");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("D1"), "") << "the second total moved up from D9";
    EXPECT_EQ(Value("D3"), "ERR") << At("D3");
    EXPECT_EQ(Value("B6"), "ERR") << At("B6");
    EXPECT_EQ(Value("A4"), "ERR") << At("A4");
    EXPECT_EQ(Shown("B6"), "ERR");
    for (const char* sum : {"D3", "B6", "A4"}) EXPECT_EQ(Formula(sum), "@SUM(ERR)") << sum;
    EXPECT_EQ(ModelText::Now().names.at("LINJER"), "undefined") << "the name is kept for a range to come";
    EXPECT_EQ(At("G4"), "N0.1") << "the levels moved up";
    Press(VK_HOME);
    Shot("session23_estimate_no_lines.png");
    UndoTo(withSecond, "the delete of every line");
    Press(VK_HOME);
    EXPECT_TRUE(BlockPixels(5, 8) == pixels) << "the screen after the undo shows the lines again";
    EXPECT_DOUBLE_EQ(Num("B12"), total);
    EXPECT_DOUBLE_EQ(Num("A10"), total);
    // A second Ctrl+Z has nothing left to take back in this program (there
    // is no redo): the sheet stays as it is.
    Ctrl('Z');
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(ModelText::Now(), withSecond) << "a second Ctrl+Z";

    // Find and replace: a label renamed, then the formulas of the second
    // level made to read the first.
    before = ModelText::Now();
    PickById('R', kReplace);
    ASSERT_NE(Page(), 0);
    Type("maling");
    Press(VK_TAB);
    Type("Beis");
    Alt('L');
    Alt('B');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A4"), "L'Beis");
    EXPECT_EQ(At("A1"), "L'Planker");
    UndoTo(before, "the label replaced");
    PickById('R', kReplace);
    ASSERT_NE(Page(), 0);
    Type("H$10");
    Press(VK_TAB);
    Type("G$10");
    Alt('L');
    Alt('B');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string r = std::to_string(i + 1);
        EXPECT_EQ(Formula("H" + r), "+$D" + r + "*G$10");
        EXPECT_DOUBLE_EQ(Num("H" + r), lines[i].quantity * lines[i].price * kLow) << r;
    }
    UndoTo(before, "the formulas replaced");

    // The lines sorted by their totals, largest first: each line keeps
    // its own quantity, price and total, and the shares still read the
    // total where it was moved.
    Pick('O', 'O');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Sorter");
    Alt('D');
    Type("A1..H6");
    Alt('O');
    Type("D1");
    Alt('F');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    std::vector<Line> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Line& a, const Line& b) { return a.quantity * a.price > b.quantity * b.price; });
    for (size_t i = 0; i < sorted.size(); ++i) {
        const std::string r = std::to_string(i + 1);
        const double line = sorted[i].quantity * sorted[i].price;
        EXPECT_EQ(At(("A" + r).c_str()), std::string("L'") + sorted[i].name) << r;
        EXPECT_EQ(Formula("D" + r), "+B" + r + "*C" + r);
        EXPECT_DOUBLE_EQ(Num("D" + r), line) << r;
        EXPECT_EQ(Formula("E" + r), "+D" + r + "/$B$12");
        EXPECT_DOUBLE_EQ(Num("E" + r), line / total) << r;
        EXPECT_DOUBLE_EQ(Num("G" + r), line * kLow) << r;
    }
    EXPECT_DOUBLE_EQ(Num("B12"), total);
    Press(VK_HOME);
    Shot("session23_estimate_sorted.png");
    UndoTo(before, "the sort");
}

}  // namespace
