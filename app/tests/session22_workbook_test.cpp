// A small firm's workbook made from the menus: three named sheets (sales,
// costs, result), a named range, formulas across the sheets and one that
// reads a VAT rate from a closed price file, number formats,
// column widths, a hidden column and a hidden sheet, open input cells and
// a seal. Saved with Fil > Lagre som in the current family with and
// without its container part (the type picked in the dialog's list),
// closed, opened again from the recent files and from Fil > Åpne's list:
// every value, format, width, name and formula is what the user typed, and
// the test's own reader finds it field by field in the file.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/tests/session11_steps.h"
#include "app/tests/session12_steps.h"
#include "core/text/tmbcs.h"
#include "display/views.h"
#include "model/views/collayout.h"

namespace {

using s12::U16At;
using s12::U32At;

struct Goods {
    const char* name;   // as typed, in the program's set
    int quantity;
    long double price;
};
const Goods kGoods[] = {{"Mel", 8, 21.4L}, {"Sm\xF8r", 15, 54.9L}, {"Ost", 4, 119.5L}};
// The program keeps a Norwegian letter as two bytes, the first 1.
std::string Kept(const std::string& typed) {
    char internal[600];
    EXPECT_EQ(TmbcsFromHost(typed.c_str(), internal, sizeof internal), 1);
    return internal;
}
constexpr long double kRent = 450, kWages = 600.5L, kVat = 0.25L;

long double Sales() {
    long double s = 0;
    for (const Goods& g : kGoods) s += g.quantity * g.price;
    return s;
}

// The sheets of the workbook.
constexpr int kSalesSheet = 0, kCostSheet = 1, kResultSheet = 2;

struct Workbook : FileDialogSteps {
    // Fil > Lagre som by type, its options page answered: nothing is left up.
    void SaveAsType(const std::string& name, int type) {
        FileDialogSteps::SaveAsType(name, type);
        if (Dialog() != 0 && Caption(Dialog()) == "Fillagringsvalg") Alt('B');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    static int Width(int sheet, int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, FileFirstSheet(FileCurrent()) + sheet, &v) ? v.widths[column] : -1;
    }
    static std::string Formula(const char* cell) {
        std::string s = At(cell);
        return s.substr(0, s.rfind('='));
    }
    void ExpectNumber(const char* cell, long double want) {
        EXPECT_NEAR(static_cast<double>(Number(cell)), static_cast<double>(want), 1e-9) << cell;
    }

    void TypeWorkbook() {
        InsertSheetsAfter(2);
        ASSERT_EQ(SheetCount(), 3);
        TypeTabName(kSalesSheet, "Salg");
        TypeTabName(kCostSheet, "Kostnad");
        TypeTabName(kResultSheet, "Resultat");

        // The rows are typed on the sheet the pointer is on.
        GoTo("A:A1");
        TypeRows({{"'Vare", "\"Antall", "\"Pris", "\"Bel\xF8p"}}, "A:A1");
        for (int i = 0; i < 3; ++i) {
            const std::string row = std::to_string(2 + i);
            char price[32];
            std::snprintf(price, sizeof price, "%.2Lf", kGoods[i].price);
            TypeRows({{std::string("'") + kGoods[i].name, std::to_string(kGoods[i].quantity), price,
                       "+B" + row + "*C" + row}},
                     ("A:A" + row).c_str());
        }
        TypeRows({{"'Sum", "", "", "@SUM(D2..D4)", "'Kun for kontoret"}}, "A:A5");
        NameRange("SALG", "A:D2..A:D4");

        GoTo("B:A1");
        TypeRows({{"'Leie", "450"}, {"'L\xF8nn", "600.5"}, {"'Sum", "@SUM(B1..B2)"}}, "B:A1");

        GoTo("C:A1");
        TypeRows({{"'Salg", "@SUM(SALG)"},
                  {"'Kostnader", "+Kostnad:B3"},
                  {"'Resultat", "+B1-B2"},
                  {"'Moms", "+B3*<<PRISER.CW4>>MOMS"},
                  {"'Snitt vare", "@AVG(Salg:D2..Salg:D4)"}},
                 "C:A1");

        NumberFormat(2, -1, "2", "a:c2..a:d5");
        NumberFormat(4, -1, "2", "c:b1..c:b5");
        ColumnWidth(16, "A:A1");
        ColumnWidth(14, "C:A1");
        Hide("A:E1", false);
        // The sales' quantities and prices stay open to entries when the
        // file is sealed.
        PickById('S', 597);
        ASSERT_NE(Page(), 0);
        Type("a:b2..a:c4");
        ClickControl(102);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        GoTo("B:A1");
        Hide("B:A1", true);
        GoTo("A:A1");
        FileMenuPick('B');
        ASSERT_NE(Page(), 0);
        Type("hemmelig");
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }

    // What the user sees of the workbook, whichever way it came back.
    void ExpectWorkbook(const std::string& why) {
        SCOPED_TRACE(why);
        ASSERT_EQ(SheetCount(), 3);
        EXPECT_EQ(wstest::Sheets(FileCurrent())[0].substr(0, 4), "Salg");
        const long double sales = Sales(), costs = kRent + kWages;
        for (int i = 0; i < 3; ++i) {
            const std::string row = std::to_string(2 + i);
            EXPECT_EQ(At(("A:A" + row).c_str()), "L'" + Kept(kGoods[i].name));
            ExpectNumber(("A:D" + row).c_str(), kGoods[i].quantity * kGoods[i].price);
            EXPECT_EQ(Formula(("A:D" + row).c_str()), "F+B" + row + "*C" + row);
        }
        EXPECT_EQ(At("A:D1"), "L\"" + Kept("Bel\xF8p"));
        EXPECT_EQ(At("B:A2"), "L'" + Kept("L\xF8nn"));
        ExpectNumber("A:D5", sales);
        ExpectNumber("B:B3", costs);
        ExpectNumber("C:B1", sales);
        ExpectNumber("C:B2", costs);
        ExpectNumber("C:B3", sales - costs);
        ExpectNumber("C:B4", (sales - costs) * kVat);
        ExpectNumber("C:B5", sales / 3);
        EXPECT_EQ(Formula("C:B1"), "F@SUM(SALG)");
        EXPECT_EQ(Formula("C:B2"), "F+Kostnad:B3");
        EXPECT_EQ(Formula("C:B4"), "F+B3*<<PRISER.CW4>>MOMS");
        EXPECT_EQ(Formula("C:B5"), "F@AVG(SALG)") << "the name that covers the range exactly";
        EXPECT_EQ(wstest::Names(FileCurrent())["SALG"], "0:3:1..0:3:3");
        EXPECT_EQ(Shown("A:C3"), "54.90");
        EXPECT_EQ(Shown("A:D5"), "1472.70");
        EXPECT_EQ(Shown("C:B1"), "1,472.70");
        EXPECT_EQ(Shown("C:B4"), "105.55");
        EXPECT_EQ(Width(kSalesSheet, 0), 16);
        EXPECT_EQ(Width(kSalesSheet, 4), 0) << "E is hidden";
        EXPECT_EQ(Width(kResultSheet, 0), 14);
        EXPECT_TRUE(SheetLockedInView(FileFirstSheet(FileCurrent()) + kCostSheet)) << "the costs stay hidden";
        EXPECT_TRUE(FileIsLocked(FileCurrent())) << "the seal came back";
    }
    static std::string Shown(const char* cell) { return BroughtFileSteps::Shown(cell, 12); }

    // The file read record by record, each field compared with what the
    // user typed.
    static void ExpectFileHoldsWorkbook(const std::string& bytes) {
        std::vector<fileqa::Record> recs = fileqa::Split(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_FALSE(recs.empty());
        ASSERT_EQ(recs.front().type, 0);
        ASSERT_GE(recs.front().data.size(), 26u);
        EXPECT_EQ(U16At(recs.front().data, 0), 0x1000) << "the family without its container part";
        EXPECT_EQ(recs.front().data[10], 2) << "three sheets";
        EXPECT_EQ(recs.back().type, 1) << "nothing follows the end record";

        std::map<uint32_t, fileqa::Record> cells;
        std::map<int, std::string> tabs;
        std::map<std::pair<int, int>, int> widths;
        std::vector<std::pair<int, int>> hidden;
        std::map<std::pair<int, int>, std::vector<uint32_t>> formats;
        std::string seal, names;
        for (const fileqa::Record& r : recs) {
            const std::vector<uint8_t>& d = r.data;
            if (r.type >= 20 && r.type <= 25 && d.size() >= 4) cells[U32At(d, 0)] = r;
            if (r.type == 27 && d.size() > 4 && U16At(d, 0) == 14000) {
                tabs[U16At(d, 2)] = std::string(reinterpret_cast<const char*>(&d[4]));
            }
            // Widths: sheet, then pairs of column and width.
            if (r.type == 7 && d.size() >= 6) {
                for (size_t i = 4; i + 1 < d.size(); i += 2) widths[{d[0], d[i]}] = d[i + 1];
            }
            if (r.type == 8 && d.size() >= 5) {
                for (size_t i = 4; i < d.size(); ++i) hidden.push_back({d[0], d[i]});
            }
            if (r.type == 9 && d.size() >= 26 && U16At(d, 0) == 0) {
                char line[64];
                const uint32_t a = U32At(d, 18), b = U32At(d, 22);
                std::snprintf(line, sizeof line, "%s %u:%u:%u..%u:%u:%u;", reinterpret_cast<const char*>(&d[2]),
                              a >> 16 & 0xFF, a >> 24, a & 0xFFFF, b >> 16 & 0xFF, b >> 24, b & 0xFFFF);
                names += line;
            }
            if (r.type == 13 && d.size() >= 16) seal = std::string(reinterpret_cast<const char*>(d.data()), 16);
            // A row of attribute words written out one by one.
            if (r.type == 19 && d.size() >= 8 && d[1] == 0) {
                std::vector<uint32_t>& words = formats[{d[0], U16At(d, 2)}];
                for (size_t i = 4; i + 4 <= d.size();) {
                    const uint32_t w = U32At(d, i);
                    i += 4;
                    const int count = (w & 0x80000000u) && i < d.size() ? 1 + d[i++] : 1;
                    for (int k = 0; k < count; ++k) words.push_back(w & 0xFF);
                }
            }
        }
        auto cell = [&cells](int column, int row, int sheet) -> const fileqa::Record& {
            static const fileqa::Record none{0xFFFF, {}};
            auto it = cells.find(static_cast<uint32_t>(row) | static_cast<uint32_t>(sheet) << 16 |
                                 static_cast<uint32_t>(column) << 24);
            return it != cells.end() ? it->second : none;
        };
        auto label = [&cell](int column, int row, int sheet) {
            const fileqa::Record& r = cell(column, row, sheet);
            return r.type == 22 ? std::string(reinterpret_cast<const char*>(&r.data[4])) : "(type " + std::to_string(r.type) + ")";
        };
        auto number = [&cell](int column, int row, int sheet) -> long double {
            const fileqa::Record& r = cell(column, row, sheet);
            if (r.type == 23 && r.data.size() == 14) return s12::Real10At(r.data, 4);
            if (r.type == 24 && r.data.size() == 6) return s12::Unpacked(U16At(r.data, 4));
            if (r.type == 25 && r.data.size() >= 14) return s12::Real10At(r.data, 4);
            ADD_FAILURE() << "no number at " << column << ":" << row << ":" << sheet << ", type " << r.type;
            return 0;
        };
        auto code = [&cell](int column, int row, int sheet) {
            const fileqa::Record& r = cell(column, row, sheet);
            return r.type == 25 && r.data.size() > 14 ? std::vector<uint8_t>(r.data.begin() + 14, r.data.end())
                                                      : std::vector<uint8_t>{};
        };
        auto near = [](long double got, long double want) { return std::fabs(got - want) < 1e-9L; };

        EXPECT_EQ(tabs, (std::map<int, std::string>{{0, "Salg"}, {1, "Kostnad"}, {2, "Resultat"}}));
        EXPECT_EQ(label(3, 0, kSalesSheet), "\"" + Kept("Bel\xF8p"));
        EXPECT_EQ(label(4, 4, kSalesSheet), "'Kun for kontoret");
        EXPECT_EQ(label(0, 1, kCostSheet), "'" + Kept("L\xF8nn"));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kGoods[i].name);
            EXPECT_EQ(label(0, 1 + i, kSalesSheet), "'" + Kept(kGoods[i].name));
            EXPECT_TRUE(near(number(1, 1 + i, kSalesSheet), kGoods[i].quantity));
            EXPECT_TRUE(near(number(2, 1 + i, kSalesSheet), kGoods[i].price));
            EXPECT_TRUE(near(number(3, 1 + i, kSalesSheet), kGoods[i].quantity * kGoods[i].price));
            // +Bn*Cn: two references relative in every part, multiplied.
            fileqa::Data want;
            want.Bytes(s12::Cell(s12::kRelative, 1, 1 + i).b).Bytes(s12::Cell(s12::kRelative, 2, 1 + i).b);
            want.U8(s12::kMul).U8(3);
            EXPECT_EQ(code(3, 1 + i, kSalesSheet), want.b);
        }
        EXPECT_TRUE(near(number(1, 0, kCostSheet), kRent));
        EXPECT_TRUE(near(number(1, 1, kCostSheet), kWages));
        const long double result = Sales() - kRent - kWages;
        EXPECT_TRUE(near(number(1, 0, kResultSheet), Sales()));
        EXPECT_TRUE(near(number(1, 2, kResultSheet), result));
        EXPECT_TRUE(near(number(1, 3, kResultSheet), result * kVat));
        // +Kostnad:B3 is the costs' sheet's cell, relative to the result's.
        fileqa::Data costs;
        costs.Bytes(s12::Cell(s12::kRelative, 1, 2, kCostSheet).b).U8(3);
        EXPECT_EQ(code(1, 1, kResultSheet), costs.b);
        // The VAT rate is read through the price file's name.
        const std::vector<uint8_t> vat = code(1, 3, kResultSheet);
        EXPECT_NE(std::string(vat.begin(), vat.end()).find("<<PRISER.CW4>>MOMS"), std::string::npos);

        EXPECT_EQ(names, "SALG 0:3:1..0:3:3;");
        EXPECT_EQ(widths[std::make_pair(kSalesSheet, 0)], 16);
        EXPECT_EQ(widths[std::make_pair(kResultSheet, 0)], 14);
        EXPECT_EQ(hidden, (std::vector<std::pair<int, int>>{{kSalesSheet, 4}})) << "column E of the sales";
        EXPECT_EQ(seal.substr(0, 8), "hemmelig") << "the seal";
        // The second row of the sales: A protected, B open, C open with two
        // decimals, D protected with two decimals; the result's column B
        // protected with two decimals and thousands separators.
        const std::vector<uint32_t>& second = formats[std::make_pair(kSalesSheet, 1)];
        ASSERT_GE(second.size(), 4u);
        EXPECT_EQ(std::vector<uint32_t>(second.begin(), second.begin() + 4), (std::vector<uint32_t>{0xFF, 0x7F, 0x02, 0x82}));
        const std::vector<uint32_t>& first = formats[std::make_pair(kResultSheet, 0)];
        ASSERT_GE(first.size(), 2u);
        EXPECT_EQ(first[1], 0xC2u);
    }
};

TEST_F(Workbook, SavedInTheCurrentFamilyBothWaysClosedAndOpenedAgainKeepsWhatWasTyped) {
    // The price file first, saved and closed: the workbook is the one
    // file open.
    ASSERT_NO_FATAL_FAILURE(SavePriceFile());
    TypeWorkbook();
    ExpectWorkbook("as typed");
    Shot("s22_workbook_typed.png");

    SaveAsType("regnskap", 0);
    EXPECT_EQ(Title(), "REGNSKAP.CW4");
    SaveAsType("regnskap", 1);
    EXPECT_EQ(Title(), "REGNSKAP.CW3");
    ASSERT_TRUE(std::filesystem::exists(root / "REGNSKAP.CW4")) << Listing();
    ASSERT_TRUE(std::filesystem::exists(root / "REGNSKAP.CW3")) << Listing();
    // The older family keeps neither three sheets nor a seal: one box, and
    // nothing of it on disk.
    FileMenuPick('M');
    ASSERT_NE(Dialog(), 0);
    Alt('T');
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Alt('N');
    Type("regnskap");
    Press(VK_RETURN);
    EXPECT_NE(ErrorBoxText().find("Filen kan ikke lagres i det eldre formatet"), std::string::npos) << ErrorBoxText();
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Listing().find("REGNSKAP.CW1"), std::string::npos) << Listing();
    EXPECT_EQ(Listing().find("$"), std::string::npos) << Listing();
    EXPECT_EQ(Title(), "REGNSKAP.CW3");

    ExpectFileHoldsWorkbook(Bytes("REGNSKAP.CW3"));

    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    PickRecent("REGNSKAP.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ExpectWorkbook("from the recent files");
    Shot("s22_workbook_recent.png");
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    ASSERT_TRUE(ClickItem(dlg, 1120, "regnskap.cw3", 2)) << testing::PrintToString(Items(dlg, 1120));
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ExpectWorkbook("from Fil > Åpne");

    // Sealed as it was: an open quantity takes an entry, a line's formula
    // refuses one.
    GoTo("A:B3");
    Entry("16");
    EXPECT_EQ(TakeError(), "");
    ExpectNumber("A:D3", 16 * kGoods[1].price);
    ExpectNumber("C:B1", Sales() + kGoods[1].price);
    GoTo("A:D3");
    Entry("1");
    EXPECT_NE(TakeError(), "") << "a protected cell of a sealed file is told";
    if (EditLineActive()) Press(VK_ESCAPE);
    EXPECT_EQ(Formula("A:D3"), "F+B3*C3");
}

// The result sheet's figures handed on with values only, by a macro the
// user types and runs from Verktøy > Makro > Utfør: into the older family,
// which keeps one sheet, the formulas that read the other sheets arrive as
// their numbers; the workbook itself stays as it was.
TEST_F(Workbook, TheResultExtractedWithValuesOnlyIntoTheOlderFamilyArrivesAsNumbers) {
    InsertSheetsAfter(1);
    GoTo("A:A1");
    TypeRows({{"'Salg", "1472.7"}, {"'Kostnader", "1050.5"}});
    GoTo("B:A1");
    TypeRows({{"'Resultat", "+A:B1-A:B2"}, {"'Moms", "+B1*0.25"}, {"'Etter moms", "+B1-B2"}});
    GoTo("B:A10");
    Entry("'{FIL-TREKK-UT \"D:\\TALL.CW1\";\"Calcora\";;\"Erstatt\";B:A1..B:B3;\"VERDIER\"}");
    NameRange("UT", "B:A10");
    GoTo("B:A1");
    ASSERT_EQ(Title(), "Uten navn");
    const ModelText before = ModelText::Now();

    PickNested('E', 'M', 'U');
    ASSERT_NE(Page(), 0);
    Type("ut");
    Press(VK_RETURN);
    Settle();
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "Uten navn") << "the workbook keeps its own name";
    EXPECT_EQ(ModelText::Now(), before);

    const long double result = 1472.7L - 1050.5L;
    const std::string bytes = Bytes("TALL.CW1");
    std::vector<fileqa::Record> recs = fileqa::Split(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs.front().data, (std::vector<uint8_t>{0x06, 0x04})) << "the older family";
    std::map<std::string, fileqa::Record> cells;
    for (const fileqa::Record& r : recs) {
        if (r.type >= 13 && r.type <= 16 && r.data.size() >= 5) {
            cells[std::string(1, static_cast<char>('A' + U16At(r.data, 1))) + std::to_string(U16At(r.data, 3) + 1)] = r;
        }
    }
    auto number = [&cells](const char* at) -> double {
        const fileqa::Record& r = cells[at];
        double d = 0;
        if (r.type == 14 && r.data.size() == 13) std::memcpy(&d, &r.data[5], 8);
        else if (r.type == 13 && r.data.size() == 7) d = static_cast<int16_t>(U16At(r.data, 5));
        else ADD_FAILURE() << at << " is no number record: " << r.type;
        return d;
    };
    EXPECT_EQ(cells.size(), 6u) << "the range alone, counted from its first cell";
    EXPECT_EQ(cells["A1"].type, 15);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cells["A3"].data[5])), "'Etter moms");
    EXPECT_NEAR(number("B1"), static_cast<double>(result), 1e-9);
    EXPECT_NEAR(number("B2"), static_cast<double>(result * 0.25L), 1e-9);
    EXPECT_NEAR(number("B3"), static_cast<double>(result * 0.75L), 1e-9);

    OpenTyped("tall.cw1");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "TALL.CW1");
    const std::map<std::string, std::string> cellsNow = Current();
    EXPECT_EQ(cellsNow.size(), 6u);
    for (const char* key : {"0:1:0", "0:1:1", "0:1:2"}) {
        const std::string v = Here(key);
        EXPECT_TRUE(!v.empty() && v[0] == 'N') << key << " holds " << v << ": a value, not a formula";
    }
    EXPECT_NEAR(static_cast<double>(HereNumber("0:1:2")), static_cast<double>(result * 0.75L), 1e-9);
}

}  // namespace
