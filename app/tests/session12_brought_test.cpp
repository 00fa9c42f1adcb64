// A workbook a user brings from another program: three sheets of monthly
// purchases and their totals, written record by record as that program
// would (labels with Norwegian letters in the DOS set, numbers packed and
// in ten bytes, formulas over cells, ranges, a range through the sheets, a
// name, a link to a price list, text results), with sheet names and a tab
// colour, a wide column, a hidden one, number formats and a protected
// sheet whose input cells are open. Opened with Fil > Åpne, it shows and computes what the test works
// out by hand; the user changes an input, is refused a protected cell,
// opens the linked price list and changes a price; saved with Fil > Lagre,
// the file holds, field by field, what the user now sees.
#include "app/tests/session12_steps.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "frame/editline/editline.h"
#include "frame/modes/status.h"
#include "model/views/collayout.h"

namespace {

using namespace s12;

constexpr uint8_t kDosSet = 102;   // æ 0x91 and å 0x86 in every DOS page
const std::string kBlaabaer = "Bl\x86" "b\x91r";
const std::string kSmaakaker = "Sm\x86kaker";

struct Goods {
    int quantity;
    long double price;
};
const Goods kJanuary[] = {{12, 49.9L}, {30, 24.5L}, {7, 18.75L}};
const Goods kFebruary[] = {{10, 52.5L}, {25, 24.5L}, {9, 19.9L}};
constexpr long double kDiscount = 0.2L;

long double Line(const Goods& g) { return g.quantity * g.price; }
long double MonthSum(const Goods (&m)[3]) { return Line(m[0]) + Line(m[1]) + Line(m[2]); }
long double Cents(long double v) { return std::round(v * 100) / 100; }

uint16_t PackedInteger(int n) { return static_cast<uint16_t>(n * 2); }

// One month's sheet: the goods, their lines, the month's sum; January also
// has the discount in a hidden column and the discounted sum.
void Month(fileqa::File& f, int sheet, const Goods (&m)[3]) {
    f.Rec(22, Data().Addr(0, 0, sheet).Text("'Vare"));
    f.Rec(22, Data().Addr(1, 0, sheet).Text("\"Antall"));
    f.Rec(22, Data().Addr(2, 0, sheet).Text("\"Pris"));
    f.Rec(22, Data().Addr(3, 0, sheet).Text("\"Sum"));
    const std::string names[] = {"'Kaffe", "'" + kBlaabaer, "'" + kSmaakaker};
    for (int i = 0; i < 3; ++i) {
        const int row = 1 + i;
        f.Rec(22, Data().Addr(0, row, sheet).Text(names[i]));
        f.Rec(24, Data().Addr(1, row, sheet).U16(PackedInteger(m[i].quantity)));
        f.Rec(23, Data().Addr(2, row, sheet).Real10(m[i].price));
        f.Rec(25, Formula(3, row, sheet, Line(m[i]), {Cell(kRelative, 1, row, sheet), Cell(kRelative, 2, row, sheet),
                                                       Op(kMul)}));
    }
    f.Rec(22, Data().Addr(0, 4, sheet).Text("'Sum"));
    f.Rec(25, Formula(3, 4, sheet, MonthSum(m), {Range(kRangeRelative, 3, 1, sheet, 3, 3, sheet), Fn(kSum, 1)}));
}

std::vector<uint8_t> Accounts() {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 8, 8, 3, kDosSet));
    // Column A of January 16 wide, F hidden; column A of the totals 12.
    f.Rec(7, Data().U8(0).U8(0).U16(0).U8(0).U8(16));
    f.Rec(8, Data().U8(0).U8(0).U16(0).U8(5));
    f.Rec(7, Data().U8(2).U8(0).U16(0).U8(0).U8(12));
    f.Rec(9, Data().U16(0).Field("SUMMER", 16).Addr(3, 1, 0).Addr(3, 3, 0));
    // The sheets have names on their tabs, the totals a coloured tab.
    f.Rec(27, Data().U16(14000).U16(0).Text("Januar"));
    f.Rec(27, Data().U16(14000).U16(1).Text("Februar"));
    f.Rec(27, Data().U16(14000).U16(2).Text("Totalt"));
    f.Rec(27, Data().U16(14001).U16(2).U8(4).Zeros(3));
    // January is protected but for its quantities and prices; its lines
    // and sums show two decimals with thousands separators, the discount
    // as a percent. The totals show two decimals too.
    f.Rec(19, SheetDefaults(0, 0xF1));
    for (int row = 1; row <= 3; ++row) {
        std::vector<std::pair<uint32_t, int>> runs = {{0xFF, 1}, {0x00, 1}, {0x42, 1}, {0xC2, 1}};
        if (row == 1) runs.insert(runs.end(), {{0xFF, 1}, {0xB0, 1}});
        f.Rec(19, AttrRow(0, row, runs));
    }
    f.Rec(19, AttrRow(0, 4, {{0xFF, 3}, {0xC2, 1}}));
    f.Rec(19, AttrRow(0, 6, {{0xFF, 3}, {0xC2, 1}}));
    for (int row = 0; row <= 3; ++row) f.Rec(19, AttrRow(2, row, {{0xFF, 1}, {0x42, 1}}));

    Month(f, 0, kJanuary);
    f.Rec(22, Data().Addr(4, 1, 0).Text("'Rabatt"));
    f.Rec(23, Data().Addr(5, 1, 0).Real10(kDiscount));
    f.Rec(22, Data().Addr(0, 6, 0).Text("'Netto"));
    // @ROUND(D5*(1-$F$2),2)
    f.Rec(25, Formula(3, 6, 0, Cents(MonthSum(kJanuary) * (1 - kDiscount)),
                      {Cell(kRelative, 3, 4), Data().U8(5).U16(PackedInteger(1)), Cell(0, 5, 1), Op(kSub), Op(4),
                       Op(kMul), Data().U8(5).U16(PackedInteger(2)), Op(kRound)}));
    Month(f, 1, kFebruary);

    const long double jan = MonthSum(kJanuary), feb = MonthSum(kFebruary);
    f.Rec(22, Data().Addr(0, 0, 2).Text("'Totalt"));
    f.Rec(25, Formula(1, 0, 2, jan + feb, {Cell(0, 3, 4, 0), Cell(0, 3, 4, 1), Op(kAdd)}));
    f.Rec(22, Data().Addr(0, 1, 2).Text("'Alle linjer"));
    f.Rec(25, Formula(1, 1, 2, jan + feb, {Range(kRangeAbsolute, 3, 1, 0, 3, 3, 1), Fn(kSum, 1)}));
    f.Rec(22, Data().Addr(0, 2, 2).Text("'Snitt januar"));
    f.Rec(25, Formula(1, 2, 2, jan / 3, {NameRef("SUMMER"), Fn(kAvg, 1)}));
    f.Rec(22, Data().Addr(0, 3, 2).Text("'Maks linje"));
    f.Rec(25, Formula(1, 3, 2, Line(kJanuary[1]),
                      {Range(kRangeAbsolute, 3, 1, 0, 3, 3, 0), Range(kRangeAbsolute, 3, 1, 1, 3, 3, 1), Fn(kMax, 2)}));
    f.Rec(22, Data().Addr(0, 4, 2).Text("'Vurdering"));
    f.Rec(25, TextFormula(1, 4, 2, {Cell(kRelative, 1, 0, 2), Data().U8(5).U16(PackedInteger(2000)), Op(kGreater),
                                    Str("stor"), Str("liten"), Op(kIf)}));
    f.Rec(26, Data().Addr(1, 4, 2).Text("stor"));
    f.Rec(22, Data().Addr(0, 5, 2).Text("'Merke"));
    f.Rec(25, TextFormula(1, 5, 2, {Cell(0, 0, 1, 0), Op(kUpper), Str(" "), Op(kConcat), Str("bl\x86"), Op(kConcat)}));
    f.Rec(26, Data().Addr(1, 5, 2).Text("KAFFE bl\x86"));
    f.Rec(22, Data().Addr(0, 6, 2).Text("'Listepris x2"));
    f.Rec(25, Formula(1, 6, 2, 2 * 49.9L, {NameRef("<<PRISER.CW3>>B1"), Data().U8(5).U16(PackedInteger(2)),
                                          Op(kMul)}));
    f.Rec(1);
    return f.bytes;
}

std::vector<uint8_t> PriceList() {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 2, 1, 1, kDosSet));
    f.Rec(22, Data().Addr(0, 0, 0).Text("'Kaffe"));
    f.Rec(23, Data().Addr(1, 0, 0).Real10(49.9L));
    f.Rec(1);
    return f.bytes;
}

struct BroughtWorkbook : BroughtFileSteps {
    // The numbers a sheet of the current file shows, next to the test's.
    void ExpectNumber(const char* cell, long double want) {
        EXPECT_NEAR(static_cast<double>(Number(cell)), static_cast<double>(want), 1e-9) << cell;
    }
    static int Width(int sheet, int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, FileFirstSheet(FileCurrent()) + sheet, &v) ? v.widths[column] : -1;
    }
};

TEST_F(BroughtWorkbook, ThreeSheetsFromElsewhereOpenComputeTakeEntriesAndSaveWhatIsShown) {
    Write("REGNSKAP.CW3", Accounts());
    Write("PRISER.CW3", PriceList());
    OpenTyped("regnskap.cw3");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(SheetCount(), 3);

    // What came in: labels in the program's letters, numbers, formulas as
    // the program writes them.
    EXPECT_EQ(At("A:A3"), "L'Bl\x01\x86" "b\x01\x91r");
    EXPECT_EQ(At("A:A4"), "L'Sm\x01\x86kaker");
    EXPECT_EQ(At("A:B1"), "L\"Antall");
    EXPECT_EQ(At("C:A4"), "L'Maks linje");
    EXPECT_EQ(At("A:B2"), "N12");
    EXPECT_EQ(At("A:C4"), "N18.75");
    const long double jan = MonthSum(kJanuary), feb = MonthSum(kFebruary);
    for (int i = 0; i < 3; ++i) {
        ExpectNumber(("A:D" + std::to_string(2 + i)).c_str(), Line(kJanuary[i]));
        ExpectNumber(("B:D" + std::to_string(2 + i)).c_str(), Line(kFebruary[i]));
    }
    ExpectNumber("A:D5", jan);
    ExpectNumber("B:D5", feb);
    ExpectNumber("A:D7", Cents(jan * (1 - kDiscount)));
    ExpectNumber("C:B1", jan + feb);
    ExpectNumber("C:B2", jan + feb);
    ExpectNumber("C:B3", jan / 3);
    ExpectNumber("C:B4", Line(kJanuary[1]));
    EXPECT_EQ(Value("C:B5"), "'stor");
    EXPECT_EQ(Value("C:B6"), "'KAFFE bl\x01\x86");
    ExpectNumber("C:B7", 2 * 49.9L);
    auto formula = [](const char* cell) {
        std::string s = At(cell);
        return s.substr(0, s.rfind('='));
    };
    // Sheets with names are read by their names.
    EXPECT_EQ(formula("C:B1"), "F+$Januar:$D$5+$Februar:$D$5");
    EXPECT_EQ(formula("C:B2"), "F@SUM($Januar:$D$2..$Februar:$D$4)");
    EXPECT_EQ(formula("C:B3"), "F@AVG(SUMMER)");
    EXPECT_EQ(formula("C:B7"), "F+<<PRISER.CW3>>A:B1..A:B1*2");
    EXPECT_EQ(wstest::Names(FileCurrent())["SUMMER"], "0:3:1..0:3:3");

    // What the screen shows: the formats, the wide and the hidden column.
    EXPECT_EQ(Shown("A:C2"), "49.90");
    EXPECT_EQ(Shown("A:D5"), "1,465.05");
    EXPECT_EQ(Shown("A:F2"), "20%");
    EXPECT_EQ(Shown("A:B2"), "12");
    EXPECT_EQ(Shown("C:B1"), "2,781.65");
    EXPECT_EQ(Width(0, 0), 16);
    EXPECT_EQ(Width(0, 5), 0) << "F is hidden";
    EXPECT_EQ(Width(2, 0), 12);
    Shot("s12_brought_january.png");

    // An open input takes a new quantity, and everything that reads it
    // follows.
    GoTo("A:B2");
    Entry("15");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const Goods changed[] = {{15, kJanuary[0].price}, kJanuary[1], kJanuary[2]};
    const long double jan2 = MonthSum(changed);
    ExpectNumber("A:D2", Line(changed[0]));
    ExpectNumber("A:D5", jan2);
    ExpectNumber("A:D7", Cents(jan2 * (1 - kDiscount)));
    ExpectNumber("C:B1", jan2 + feb);
    ExpectNumber("C:B2", jan2 + feb);
    ExpectNumber("C:B3", jan2 / 3);
    ExpectNumber("C:B4", Line(changed[0]));
    EXPECT_EQ(Shown("A:D2"), "748.50");

    // A protected line is refused with a box, and keeps its formula.
    GoTo("A:D2");
    Entry("1");
    Shot("s12_brought_protected.png");
    EXPECT_NE(TakeError(), "") << "a protected cell is told";
    if (EditLineActive()) Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(formula("A:D2"), "F+B2*C2");

    // The price list opened beside it: a new price reaches the link.
    OpenTyped("priser.cw3");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    GoTo("B1");
    Entry("55");
    SwitchTo("REGNSKAP.CW3");
    ExpectNumber("C:B7", 110);

    // Saved in its own family: the file holds what the user sees.
    Ctrl('S');
    if (Dialog() != 0) Press(VK_RETURN);   // a question to replace the file
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    auto recs = Records("REGNSKAP.CW3");
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs.front().type, 0);
    ASSERT_GE(recs.front().data.size(), 26u);
    EXPECT_EQ(U16At(recs.front().data, 0), 0x1000) << "the family it came in";
    EXPECT_EQ(recs.front().data[10], 2) << "the last sheet of the used area";
    EXPECT_EQ(recs.back().type, 1);
    auto cell = [&recs](uint16_t type, int column, int row, int sheet) -> std::vector<uint8_t> {
        Data a;
        a.Addr(column, row, sheet);
        for (const auto& r : recs)
            if (r.type == type && r.data.size() >= 4 && std::equal(a.b.begin(), a.b.end(), r.data.begin())) return r.data;
        return {};
    };
    EXPECT_EQ(cell(24, 1, 1, 0), Data().Addr(1, 1, 0).U16(PackedInteger(15)).b) << "the typed quantity";
    // Written in the program's own set, which the first record names.
    EXPECT_NE(recs.front().data[16], kDosSet);
    EXPECT_EQ(cell(22, 0, 2, 0), Data().Addr(0, 2, 0).Text("'Bl\x01\x86" "b\x01\x91r").b);
    auto d2 = cell(25, 3, 1, 0);
    ASSERT_GE(d2.size(), 14u);
    EXPECT_EQ(Real10At(d2, 4), Line(changed[0]));
    Data code;
    code.Bytes(Cell(kRelative, 1, 1).b).Bytes(Cell(kRelative, 2, 1).b).U8(kMul).U8(3);
    EXPECT_EQ(std::vector<uint8_t>(d2.begin() + 14, d2.end()), code.b);
    auto b1 = cell(25, 1, 0, 2);
    ASSERT_GE(b1.size(), 14u);
    EXPECT_EQ(Real10At(b1, 4), jan2 + feb);
    code = Data();
    code.Bytes(Cell(0, 3, 4, 0).b).Bytes(Cell(0, 3, 4, 1).b).U8(kAdd).U8(3);
    EXPECT_EQ(std::vector<uint8_t>(b1.begin() + 14, b1.end()), code.b);
    auto b7 = cell(25, 1, 6, 2);
    ASSERT_GE(b7.size(), 14u);
    EXPECT_EQ(Real10At(b7, 4), 110);
    std::string link(b7.begin() + 14, b7.end());
    EXPECT_NE(link.find("<<PRISER.CW3>>"), std::string::npos) << "the link keeps its file";
    EXPECT_EQ(cell(26, 1, 5, 2), Data().Addr(1, 5, 2).Text("KAFFE bl\x01\x86").b);
    bool name = false, wide = false, hidden = false, open = false, colour = false;
    std::vector<std::string> sheetNames(3);
    for (const auto& r : recs) {
        if (r.type == 27 && r.data.size() >= 5 && U16At(r.data, 0) == 14000 && U16At(r.data, 2) < 3) {
            sheetNames[U16At(r.data, 2)] = reinterpret_cast<const char*>(&r.data[4]);
        }
        if (r.type == 27 && r.data.size() == 8 && U16At(r.data, 0) == 14001) colour = U16At(r.data, 2) == 2 && r.data[4] == 4;
        if (r.type == 9 && r.data.size() >= 26 && std::string(reinterpret_cast<const char*>(&r.data[2])) == "SUMMER") {
            name = U32At(r.data, 18) == (1u | 3u << 24) && U32At(r.data, 22) == (3u | 3u << 24);
        }
        if (r.type == 7 && r.data.size() >= 6 && r.data[0] == 0 && r.data[1] == 0) {
            for (size_t i = 4; i + 1 < r.data.size(); i += 2) wide |= r.data[i] == 0 && r.data[i + 1] == 16;
        }
        if (r.type == 8 && r.data.size() >= 5 && r.data[0] == 0 && r.data[1] == 0) {
            for (size_t i = 4; i < r.data.size(); ++i) hidden |= r.data[i] == 5;
        }
        // January's second row: B open, C open with two decimals, D
        // protected with two decimals.
        if (r.type == 19 && r.data.size() >= 4 + 16 && r.data[0] == 0 && r.data[1] == 0 && U16At(r.data, 2) == 1) {
            std::vector<uint32_t> words;
            for (size_t i = 4; i + 4 <= r.data.size() && words.size() < 4;) {
                uint32_t w = U32At(r.data, i);
                i += 4;
                int count = 1;
                if (w & 0x80000000u) count = 1 + r.data[i++];
                for (int k = 0; k < count; ++k) words.push_back(w & 0x7FFFFFFFu);
            }
            open = words.size() >= 4 && (words[1] & 0xFF) == 0x00 && (words[2] & 0xFF) == 0x42 &&
                   (words[3] & 0xFF) == 0xC2;
        }
    }
    EXPECT_TRUE(name) << "SUMMER over D2..D4";
    EXPECT_TRUE(wide) << "column A 16 wide";
    EXPECT_TRUE(hidden) << "column F hidden";
    EXPECT_TRUE(open) << "the formats and protection of January's second row";
    EXPECT_EQ(sheetNames, (std::vector<std::string>{"Januar", "Februar", "Totalt"}));
    EXPECT_TRUE(colour) << "the totals' tab colour";
}

// An older-family file with goods and their prices with VAT, opened from the
// command line: its labels in the DOS set, integers and doubles, formulas
// with relative and absolute references written the family's way, a name,
// a wide and a hidden column, and a protected sheet whose prices are open.
// The user changes a price, is refused a formula cell, then saves in both
// families, each also with a password; the test reads every file back.
std::vector<uint8_t> OlderGoods() {
    auto head = [](uint8_t format, int column, int row) {
        return Data().U8(format).U16(static_cast<uint16_t>(column)).U16(static_cast<uint16_t>(row));
    };
    auto formula = [&head](int column, int row, double value, const std::vector<Data>& tokens) {
        Data code;
        for (const Data& t : tokens) code.Bytes(t.b);
        code.U8(3);
        return head(0x82, column, row).Double(value).U16(static_cast<uint16_t>(code.b.size())).Bytes(code.b);
    };
    fileqa::File f;
    f.Rec(0, Data().U16(0x406));
    f.Rec(6, Data().U16(0).U16(0).U16(3).U16(5));
    f.Rec(8, Data().U16(0).U8(14));                       // column A 14 wide
    Data hidden;
    hidden.U8(0x08).Zeros(31);                            // column D hidden
    f.Rec(100, hidden);
    f.Rec(36, Data().U8(0xFF));                           // the sheet is protected
    f.Rec(71, Data().Field("PRISER", 16).U16(1).U16(1).U16(1).U16(3).U8(1));
    f.Rec(15, head(0xFF, 0, 0).Text("'Vare"));
    f.Rec(15, head(0xFF, 1, 0).Text("\"Pris"));
    f.Rec(15, head(0xFF, 2, 0).Text("\"Med mva"));
    f.Rec(15, head(0xFF, 0, 1).Text("'" + kBlaabaer));
    f.Rec(14, head(0x02, 1, 1).Double(24.5));
    f.Rec(15, head(0xFF, 0, 2).Text("'Kaffe"));
    f.Rec(13, head(0x02, 1, 2).U16(50));
    f.Rec(15, head(0xFF, 0, 3).Text("'S\x86pe"));
    f.Rec(14, head(0x02, 1, 3).Double(12.75));
    f.Rec(15, head(0xFF, 3, 1).Text("'intern"));
    const double prices[] = {24.5, 50, 12.75};
    for (int i = 0; i < 3; ++i) {
        // +B2*1.25: the column one to the left, the same row.
        f.Rec(16, formula(2, 1 + i, prices[i] * 1.25,
                          {Data().U8(1).U16(0x80FF).U16(0x8000), Data().U8(0).Double(1.25), Data().U8(11)}));
    }
    f.Rec(15, head(0xFF, 0, 4).Text("'Sum"));
    const double sum = (prices[0] + prices[1] + prices[2]) * 1.25;
    f.Rec(16, formula(2, 4, sum, {Data().U8(2).U16(2).U16(1).U16(2).U16(3), Data().U8(80).U8(1)}));
    f.Rec(16, formula(2, 5, std::bit_cast<double>(uint64_t{0x7FF8000000000000}),
                      {Data().U8(1).U16(0x8000).U16(0x9FFF), Data().U8(5).U16(100), Data().U8(19),
                       Data().U8(6).Text("dyrt"), Data().U8(6).Text("billig"), Data().U8(59)}));
    f.Rec(51, head(0x82, 2, 5).Text("dyrt"));
    f.Rec(1);
    return f.bytes;
}

TEST_F(BroughtWorkbook, AnOlderFileFromTheCommandLineThenSavedInBothFamiliesWithAndWithoutAPassword) {
    Write("GAMLE.CW1", OlderGoods());
    StartAgain("D:\\GAMLE.CW1");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_NE(std::string(FileGetPath(FileCurrent())).find("GAMLE.CW1"), std::string::npos);
    long double prices[] = {24.5L, 50, 12.75L};
    auto check = [&prices, this] {
        long double sum = 0;
        for (int i = 0; i < 3; ++i) {
            ExpectNumber(("A:C" + std::to_string(2 + i)).c_str(), prices[i] * 1.25L);
            sum += prices[i] * 1.25L;
        }
        ExpectNumber("A:C5", sum);
        EXPECT_EQ(Value("A:C6"), sum > 100 ? "'dyrt" : "'billig");
    };
    check();
    EXPECT_EQ(At("A:A2"), "L'Bl\x01\x86" "b\x01\x91r");
    EXPECT_EQ(At("A:A4"), "L'S\x01\x86pe");
    EXPECT_EQ(At("A:C2").substr(0, At("A:C2").rfind('=')), "F+B2*1.25");
    EXPECT_EQ(At("A:C5").substr(0, At("A:C5").rfind('=')), "F@SUM($C$2..$C$4)");
    EXPECT_EQ(wstest::Names(FileCurrent())["PRISER"], "0:1:1..0:1:3");
    EXPECT_EQ(Width(0, 0), 14);
    EXPECT_EQ(Width(0, 3), 0) << "D is hidden";
    EXPECT_EQ(Shown("A:B2"), "24.50");
    EXPECT_EQ(Shown("A:C3"), "62.50");
    Shot("s12_older_from_command_line.png");

    // A price is open, a computed price is not.
    GoTo("A:B3");
    Entry("60");
    EXPECT_EQ(TakeError(), "");
    prices[1] = 60;
    check();
    GoTo("A:C3");
    Entry("1");
    EXPECT_NE(TakeError(), "") << "a protected cell is told";
    if (EditLineActive()) Press(VK_ESCAPE);
    check();

    // Lagre som, the type picked from its list (1 the current family
    // without a container, 2 the older family), and a password when given.
    auto saveAs = [this](const std::string& name, int type, const char* password) {
        FileMenuPick('M');
        HWND dlg = Dialog();
        ASSERT_NE(dlg, 0);
        Alt('T');
        Press(VK_DOWN, type);
        Alt('N');
        Type(name);
        // The box shows whether the file has a password already.
        if (password != nullptr && IsDlgButtonChecked(dlg, 118) == 0) Alt('P');
        Press(VK_RETURN);
        if (password != nullptr) {
            ASSERT_EQ(Caption(Dialog()), "Angi passord");
            Type(password);
            Press(VK_TAB);
            Type(password);
            Press(VK_RETURN);
        }
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    };

    // The older family, field by field.
    saveAs("eldre", 2, nullptr);
    auto recs = Records("ELDRE.CW1");
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs.front().data, (std::vector<uint8_t>{0x06, 0x04}));
    std::map<std::string, fileqa::Record> cells;
    bool name = false, wide = false, hidden = false, protectedSheet = false;
    for (const auto& r : recs) {
        if (r.type >= 13 && r.type <= 16 && r.data.size() >= 5) {
            cells[std::string(1, static_cast<char>('A' + U16At(r.data, 1))) + std::to_string(U16At(r.data, 3) + 1)] = r;
        }
        if (r.type == 71 && r.data.size() >= 25) {
            name |= std::string(reinterpret_cast<const char*>(r.data.data())) == "PRISER" && U16At(r.data, 16) == 1 &&
                    U16At(r.data, 18) == 1 && U16At(r.data, 20) == 1 && U16At(r.data, 22) == 3;
        }
        if (r.type == 8 && r.data.size() >= 3) wide |= U16At(r.data, 0) == 0 && r.data[2] == 14;
        if (r.type == 100 && r.data.size() == 32) hidden = r.data[0] == 0x08;
        if (r.type == 36 && r.data.size() == 1) protectedSheet = r.data[0] == 0xFF;
    }
    EXPECT_TRUE(name && wide && hidden && protectedSheet) << name << wide << hidden << protectedSheet;
    ASSERT_EQ(cells.count("B3"), 1u);
    EXPECT_EQ(cells["B3"].type, 13);
    EXPECT_EQ(cells["B3"].data, Data().U8(0x02).U16(1).U16(2).U16(60).b) << "an open price, fixed with two decimals";
    double d = 0;
    ASSERT_EQ(cells["B2"].type, 14);
    std::memcpy(&d, &cells["B2"].data[5], 8);
    EXPECT_EQ(d, 24.5);
    EXPECT_EQ(cells["A2"].data, Data().U8(0xFF).U16(0).U16(1).Text("'" + kBlaabaer).b) << "DOS letters again";
    ASSERT_EQ(cells["C3"].type, 16);
    ASSERT_GE(cells["C3"].data.size(), 15u);
    EXPECT_EQ(cells["C3"].data[0], 0x82) << "a protected formula";
    std::memcpy(&d, &cells["C3"].data[5], 8);
    EXPECT_EQ(d, 75);
    Data code;
    code.U8(1).U16(0x80FF).U16(0x8000).U8(0).Double(1.25).U8(11).U8(3);
    EXPECT_EQ(std::vector<uint8_t>(cells["C3"].data.begin() + 15, cells["C3"].data.end()), code.b);

    // The current family without a container.
    saveAs("nyere", 1, nullptr);
    recs = Records("NYERE.CW3");
    ASSERT_FALSE(recs.empty());
    ASSERT_GE(recs.front().data.size(), 2u);
    EXPECT_EQ(U16At(recs.front().data, 0), 0x1000);
    std::map<std::string, fileqa::Record> current;
    for (const auto& r : recs) {
        if (r.type >= 20 && r.type <= 25 && r.data.size() >= 4) {
            const uint32_t a = U32At(r.data, 0);
            current[std::string(1, static_cast<char>('A' + (a >> 24))) + std::to_string((a & 0x1FFF) + 1)] = r;
        }
    }
    auto number = [&current](const char* at) -> long double {
        const fileqa::Record& r = current[at];
        if (r.type == 23 && r.data.size() == 14) return Real10At(r.data, 4);
        if (r.type == 24 && r.data.size() == 6) return Unpacked(U16At(r.data, 4));
        ADD_FAILURE() << at << " is no number record: " << r.type;
        return 0;
    };
    EXPECT_EQ(number("B2"), 24.5L);
    EXPECT_EQ(number("B3"), 60);
    EXPECT_EQ(number("B4"), 12.75L);
    ASSERT_EQ(current["C3"].type, 25);
    const auto& c3 = current["C3"].data;
    EXPECT_EQ(Real10At(c3, 4), 75);
    std::vector<uint8_t> c3code(c3.begin() + 14, c3.end());
    // +B3*1.25: the reference relative in every part, the constant in
    // either number form.
    std::vector<uint8_t> ref = Cell(kRelative, 1, 2).b;
    ASSERT_GE(c3code.size(), ref.size() + 3);
    EXPECT_EQ(std::vector<uint8_t>(c3code.begin(), c3code.begin() + static_cast<long>(ref.size())), ref);
    std::vector<uint8_t> rest(c3code.begin() + static_cast<long>(ref.size()), c3code.end());
    long double constant = rest[0] == 5 && rest.size() == 5 ? Unpacked(U16At(rest, 1))
                           : rest[0] == 0 && rest.size() == 13 ? Real10At(rest, 1)
                                                               : -1;
    EXPECT_EQ(constant, 1.25L);
    EXPECT_EQ(std::vector<uint8_t>(rest.end() - 2, rest.end()), (std::vector<uint8_t>{kMul, 3}));

    // With a password, in each family: the password record follows the
    // first record, and no text of the sheet is left readable.
    saveAs("laast", 1, "hemmelig");
    saveAs("laast", 2, "hemmelig");
    for (const char* file : {"LAAST.CW3", "LAAST.CW1"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> bytes = Bytes(file);
        recs = fileqa::Split(bytes);
        ASSERT_GE(recs.size(), 3u);
        EXPECT_EQ(recs[1].type, std::string(file).back() == '3' ? 2 : 75);
        std::string all(bytes.begin(), bytes.end());
        for (const char* secret : {"Kaffe", "Vare", "PRISER", "dyrt", "hemmelig"}) {
            EXPECT_EQ(all.find(secret), std::string::npos) << secret << " stands in the file in clear";
        }
    }
    // The file in hand is the last one saved; it opens again with its
    // password and shows what was saved.
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("laast.cw1");
    ASSERT_EQ(Caption(Dialog()).empty(), false);
    Type("hemmelig");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    check();
}

// A workbook of all 256 sheets a program may hold, made with Rediger > Sett
// inn and saved: started again with it on the command line, the fresh
// untitled file gives way to it and every sheet comes back.
TEST_F(BroughtWorkbook, AWorkbookOfEverySheetOpensAgainFromTheCommandLine) {
    Entry("'f\xF8rste");
    InsertSheetsAfter(255);
    ASSERT_EQ(SheetCount(), 256);
    GoTo("IV:A1");
    Entry("256");
    SaveAs("alle");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    StartAgain("D:\\ALLE.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(SheetCount(), 256);
    EXPECT_EQ(Here("0:0:0"), "L'f\x01\x9Brste");
    EXPECT_EQ(Here("255:0:0"), "N256");
}

}  // namespace
