// A price list kept by a shop owner who works on it through the day: the
// prices named and summed, averaged and counted by their name; a new line
// added below and the name stretched over it from Område > Navn, which
// every formula that read the old range follows; the list moved two rows
// down over itself to make room for headings and the prices with VAT
// copied one row down over themselves; the prices pasted as values alone
// into a new file for a customer; and one command after an undo, where
// Ctrl+Z takes back the newest only. Every value is worked out here, and
// the screen shows what the model holds.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/tests/session23_steps.h"

namespace {

using namespace editsteps;

struct Good {
    const char* name;
    double price;
};

const std::vector<Good> kGoods = {{"Brød", 32.5}, {"Melk", 19.9}, {"Ost", 89}, {"Egg", 42}, {"Smør", 54.5}};
constexpr double kVat = 1.25;

struct PriceListSession : EditingSession {
    static std::string Row(size_t i) { return std::to_string(i + 1); }
    // The goods from A1 down, their prices in B and the price with VAT in C.
    void TypeGoods(const std::vector<Good>& goods, size_t from) {
        for (size_t i = from; i < goods.size(); ++i) {
            GoTo("A" + Row(i));
            Entry(Latin1(goods[i].name), VK_RIGHT);
            char text[32];
            std::snprintf(text, sizeof text, "%g", goods[i].price);
            Entry(text, VK_RIGHT);
            Entry("+B" + Row(i) + "*1.25");
        }
    }
    // A name written in this file's UTF-8 as the program's own letters.
    static std::string Latin1(const std::string& utf8) {
        std::string out;
        for (size_t i = 0; i < utf8.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c == 0xC3 && i + 1 < utf8.size()) {
                out += static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40);
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    }
    static double Sum(const std::vector<Good>& goods) {
        double s = 0;
        for (const Good& g : goods) s += g.price;
        return s;
    }
};

TEST_F(PriceListSession, APriceListNamedStretchedMovedAndCopiedOverItself) {
    std::vector<Good> goods = kGoods;
    TypeGoods(goods, 0);
    NameRange("priser", "b1..b5");
    GoTo("E1");
    Entry("@SUM(PRISER)", VK_DOWN);
    Entry("@AVG(PRISER)", VK_DOWN);
    Entry("@COUNT(PRISER)", VK_DOWN);
    Entry("@SUM(B1..B5)");
    EXPECT_EQ(Formula("E4"), "@SUM(PRISER)") << "the range the name stands for is shown as the name";
    EXPECT_DOUBLE_EQ(Num("E1"), Sum(goods));
    EXPECT_DOUBLE_EQ(Num("E2"), Sum(goods) / 5);
    EXPECT_DOUBLE_EQ(Num("E3"), 5);
    for (size_t i = 0; i < goods.size(); ++i) EXPECT_DOUBLE_EQ(Num("C" + Row(i)), goods[i].price * kVat) << i;

    // A sixth line, and the name stretched over it from Område > Navn: every
    // formula that read the old range follows the name.
    goods.push_back({"Kaffe", 64.9});
    TypeGoods(goods, 5);
    const ModelText sixLines = ModelText::Now();
    NameRange("priser", "b1..b6");
    EXPECT_EQ(ModelText::Now().names.at("PRISER"), "0:1:0..0:1:5");
    for (const char* cell : {"E1", "E4"}) EXPECT_EQ(Formula(cell), "@SUM(PRISER)") << cell;
    EXPECT_DOUBLE_EQ(Num("E1"), Sum(goods));
    EXPECT_DOUBLE_EQ(Num("E4"), Sum(goods));
    EXPECT_DOUBLE_EQ(Num("E2"), Sum(goods) / 6);
    EXPECT_DOUBLE_EQ(Num("E3"), 6);
    UndoTo(sixLines, "the name stretched");
    EXPECT_DOUBLE_EQ(Num("E1"), Sum(goods) - 64.9);
    NameRange("priser", "b1..b6");

    // The list moved two rows down over itself, to make room for headings:
    // the name, the formulas in it and those that read it follow.
    const ModelText stretched = ModelText::Now();
    Select("A1", 2, 5);
    Ctrl('X');
    GoTo("A3");
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "");
    EXPECT_EQ(At("B2"), "");
    for (size_t i = 0; i < goods.size(); ++i) {
        const std::string r = std::to_string(i + 3);
        EXPECT_EQ(At(("A" + r).c_str()), stretched.cells.at("0:0:" + std::to_string(i))) << "the good's name";
        EXPECT_EQ(Formula("C" + r), "+B" + r + "*1.25");
        EXPECT_DOUBLE_EQ(Num("C" + r), goods[i].price * kVat) << r;
    }
    EXPECT_EQ(ModelText::Now().names.at("PRISER"), "0:1:2..0:1:7");
    EXPECT_EQ(Formula("E1"), "@SUM(PRISER)");
    EXPECT_DOUBLE_EQ(Num("E1"), Sum(goods));
    EXPECT_DOUBLE_EQ(Num("E2"), Sum(goods) / 6);
    UndoTo(stretched, "the move over itself");

    // The prices with VAT copied one row down over themselves: each copy
    // reads its own row, the one below the list reads an empty price.
    Select("C1", 0, 5);
    Ctrl('C');
    GoTo("C2");
    Ctrl('V');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Formula("C1"), "+B1*1.25");
    for (size_t i = 1; i <= goods.size(); ++i) {
        const std::string r = std::to_string(i + 1);
        EXPECT_EQ(Formula("C" + r), "+B" + r + "*1.25");
        EXPECT_DOUBLE_EQ(Num("C" + r), i < goods.size() ? goods[i].price * kVat : 0) << r;
    }
    // Taken back, and a second Ctrl+Z has nothing older to take: the name
    // stays stretched.
    UndoTo(stretched, "the copy over itself");
    UndoTo(stretched, "the second Ctrl+Z");

    // Moved again, with headings typed above; the screen shows the list.
    Select("A1", 2, 5);
    Ctrl('X');
    GoTo("A3");
    Ctrl('V');
    GoTo("A1");
    Entry("Vare", VK_RIGHT);
    Entry("\"Pris", VK_RIGHT);
    Entry("\"Med mva");
    Press(VK_HOME);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", 64.9 * kVat);
    EXPECT_EQ(Shown("C8"), shown);
    Shot("session23_pricelist_moved.png");

    // The prices with VAT pasted as values alone into a new file for a
    // customer: numbers that stay when a price changes.
    Select("C3", 0, 5);
    Ctrl('C');
    const FileId list = FileCurrent();
    NewFile();
    ASSERT_NE(FileCurrent(), list);
    GoTo("A1");
    ASSERT_NO_FATAL_FAILURE(PasteOnly('V'));
    std::map<std::string, std::string> values = wstest::Cells(FileCurrent());
    ASSERT_EQ(values.size(), goods.size());
    for (size_t i = 0; i < goods.size(); ++i) {
        const std::string at = "0:0:" + std::to_string(i);
        ASSERT_EQ(values[at].substr(0, 1), "N") << values[at];
        EXPECT_DOUBLE_EQ(std::strtod(values[at].c_str() + 1, nullptr), goods[i].price * kVat) << i;
    }
    Ctrl(VK_F6);
    ASSERT_EQ(FileCurrent(), list);
    GoTo("B3");
    Entry("40");
    EXPECT_DOUBLE_EQ(Num("C3"), 40 * kVat);
    EXPECT_EQ(values["0:0:0"], wstest::Cells(FileNumberAt(1))["0:0:0"]) << "the customer's copy keeps its number";
}

// Cheese names replaced in the list's labels and a factor in its formula:
// one match at a time from the top, then every match of each cell at once;
// a label whose prefix is replaced away keeps a label's prefix; a formula
// whose replaced text reads another cell takes that cell's value. Each
// replacement is taken back whole by Ctrl+Z.
TEST_F(PriceListSession, CheeseNamesAndAFactorReplacedOneAtATimeAndAll) {
    Entry("Ost og ost og OST", VK_DOWN);
    Entry("^ost", VK_DOWN);
    Entry("+B1*2", VK_DOWN);
    Entry("\"Geitost");
    GoTo("B1");
    Entry("4");
    GoTo("C1");
    auto replace = [this](const std::string& find, const std::string& with, bool all) {
        PickById('R', kReplace);
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Finn og bytt ut");
        Type(find);
        Press(VK_TAB);
        Type(with);
        if (all) Alt('L');
        Alt('B');
        EXPECT_EQ(TakeError(), "") << find;
    };

    ModelText before = ModelText::Now();
    replace("ost", "brie", false);
    EXPECT_EQ(At("A1"), "L'brie og ost og OST") << "the first match from the top";
    EXPECT_TRUE(Pointer("A1"));
    EXPECT_EQ(At("A2"), "L^ost");
    UndoTo(before, "one replacement");

    replace("ost", "brie", true);
    EXPECT_EQ(At("A1"), "L'brie og brie og brie") << "every match of the cell, whatever its case";
    EXPECT_EQ(At("A2"), "L^brie") << "the centring kept";
    EXPECT_EQ(At("A4"), "L\"Geitbrie");
    EXPECT_EQ(At("A3"), "F+B1*2=8");
    before = ModelText::Now();

    replace("^brie", "1", true);
    EXPECT_EQ(At("A2"), "L'1") << "still a label, though it reads as a number";
    UndoTo(before, "the prefix replaced away");

    replace("*2", "*B1", true);
    EXPECT_EQ(At("A3"), "F+B1*B1=16");
    Press(VK_HOME);
    Shot("session23_cheeses.png");
    UndoTo(before, "the factor replaced by a cell");
}

}  // namespace
