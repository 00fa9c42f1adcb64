// A price list in kroner kept by a user whose Windows writes negative
// money in parentheses: goods with Norwegian letters and their prices,
// refunds typed as negatives, the prices given the currency format. The
// digits of a price and of its refund line up in the column; the column
// narrowed until the prices turn to asterisks, then widened again by
// dragging its border with the mouse; saved, closed and opened again, the
// list looks as it did.
#include "app/tests/session_steps.h"

#include <set>

#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "model/numbers/intl.h"
#include "model/views/collayout.h"

namespace {

struct PriceList : SessionSteps {
    // The user's Windows shows negative money in parentheses.
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        minusBefore = IntlBlockCur.negative == 1;
        ASSERT_EQ(IntlNegativeStyleSet(1), kErrOk);
    }
    void TearDown() override {
        SessionSteps::TearDown();
        IntlNegativeStyleSet(minusBefore ? 0 : 1);
    }
    bool minusBefore = true;
    static PaneLayout Layout() {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        return l;
    }
    static int Width(int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, 0, &v) && v.widths != nullptr ? v.widths[column] : -1;
    }
    // What a cell of column B shows for the column's width in characters.
    static std::string Shown(const char* cell) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell), Width(1), kAlignRight, &t)
                   ? std::string(t.text, static_cast<size_t>(t.length))
                   : "";
    }
    // The pixels of a cell's inside on the screen that differ from its
    // ground (the colour most of them have), as points relative to the
    // cell's top left corner.
    std::set<std::pair<int, int>> Ink(const char* cell) {
        CellAddr a = testsupport::CellAt(cell);
        RECT r{};
        EXPECT_TRUE(PaneCellRect(Layout(), AddrColumn(a), AddrRow(a), &r)) << cell;
        POINT o{r.left, r.top};
        ClientToScreen(WindowCurrent()->children->area, &o);
        UserFlushScreen();
        const int w = r.right - r.left, h = r.bottom - r.top;
        std::map<uint32_t, int> count;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) ++count[main.Pixel(o.x + x, o.y + y)];
        uint32_t ground = 0;
        int most = -1;
        for (const auto& [colour, n] : count)
            if (n > most) ground = colour, most = n;
        std::set<std::pair<int, int>> ink;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                if (main.Pixel(o.x + x, o.y + y) != ground) ink.insert({x, y});
        return ink;
    }
    // Where the right border of a column meets the column-letter band.
    static POINT ColumnBorder(int column) {
        PaneLayout l = Layout();
        int x = 0;
        for (size_t i = 0; i < l.columns.size(); ++i)
            if (l.columns[i] == column) x = l.colX[i] + l.colWidth[i];
        EXPECT_GT(x, 0) << column;
        POINT p{x, l.cells.top - l.frameHeight / 2};
        ClientToScreen(WindowCurrent()->children->area, &p);
        return p;
    }
    void Park() {
        Press(VK_HOME);
        Press(VK_DOWN, 9);
    }
};

TEST_F(PriceList, RefundsInParenthesesLineUpNarrowWidenAndComeBack) {
    struct Good {
        const char* name;
        const char* price;
    };
    const Good goods[] = {
        {"Br\xF8" "d", "12"},            // a price
        {"Retur br\xF8" "d", "-12"},     // its refund: the same digits
        {"S\xE6" "tre", "1234.5"},
        {"R\xE5" "vare", "-89.9"},
        {"Bl\xE5" "b\xE6r", "0.75"},
    };
    Entry("Vare", VK_RIGHT);
    Entry("Pris");
    int row = 2;
    for (const Good& g : goods) {
        GoTo("A" + std::to_string(row));
        Entry(g.name, VK_RIGHT);
        Entry(g.price);
        ++row;
    }
    // Valuta (Norge), two decimals, negatives in parentheses.
    Pick('S', 'N');
    ASSERT_NE(Page(), 0);
    Press(VK_HOME);
    Press(VK_DOWN, 1);
    Alt('V');
    Press(VK_HOME);
    Press(VK_DOWN, 27);
    Alt('D');
    Press(VK_BACK);
    Type("2");
    Alt('O');
    Type("b2..b6");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ColumnWidth(14, "b1");

    // A refund reads as its price in parentheses; a price has none.
    for (const char* cell : {"B2", "B4", "B6"}) {
        EXPECT_EQ(Shown(cell).find_first_of("()"), std::string::npos) << cell << " " << Shown(cell);
        EXPECT_NE(Shown(cell).find("kr"), std::string::npos) << cell << " " << Shown(cell);
    }
    EXPECT_EQ(Shown("B3"), "(" + Shown("B2") + ")");
    ASSERT_GT(Shown("B5").size(), 2u);
    EXPECT_EQ(Shown("B5").front(), '(');
    EXPECT_EQ(Shown("B5").back(), ')');

    // On the screen every pixel of the price is drawn in the refund's cell
    // at the same place: the price keeps room for the parenthesis the
    // refund closes with, so their digits line up.
    Park();
    Shot("session8_pricelist_wide.png");
    const std::set<std::pair<int, int>> price = Ink("B2"), refund = Ink("B3");
    ASSERT_FALSE(price.empty());
    size_t astray = 0;
    for (const auto& p : price) astray += refund.count(p) == 0 ? 1 : 0;
    EXPECT_EQ(astray, 0u) << "pixels of kr12.00 that the refund's digits do not share";
    EXPECT_GT(refund.size(), price.size()) << "the parentheses";

    // Narrowed with Stil > Kolonnebredde, the column shows asterisks where
    // a price no longer fits, never a cut number.
    ColumnWidth(5, "b1");
    ASSERT_EQ(Width(1), 5);
    Park();
    Shot("session8_pricelist_narrow.png");
    for (const char* cell : {"B3", "B4", "B5"}) {
        std::string s = Shown(cell);
        ASSERT_FALSE(s.empty()) << cell;
        EXPECT_EQ(s.find_first_not_of('*'), std::string::npos) << cell << " " << s;
    }
    EXPECT_EQ(At("B4"), "N1234.5") << "a narrow column changes no value";

    // Widened by its border with the mouse, in steps, the prices come back.
    POINT border = ColumnBorder(1);
    Move(border);
    Button(border, true);
    for (int dx = 20; dx <= 100; dx += 20) Move(POINT{border.x + dx, border.y});
    Button(POINT{border.x + 100, border.y}, false);
    EXPECT_GE(Width(1), 12) << "the border followed the mouse";
    EXPECT_EQ(Shown("B4").find('*'), std::string::npos) << Shown("B4");
    EXPECT_EQ(Shown("B3"), "(" + Shown("B2") + ")");
    EXPECT_EQ(At("B2"), "N12") << "a drag on the border changes no cell";
    const int widened = Width(1);
    Park();
    Shot("session8_pricelist_widened.png");
    const ModelText before = ModelText::Now();
    const std::vector<uint32_t> pixels = BlockPixels(2, 6);

    SaveCloseAndOpen("priser");
    if (HasFatalFailure()) return;
    Park();
    Shot("session8_pricelist_reopened.png");
    EXPECT_EQ(ModelText::Now(), before);
    EXPECT_EQ(Width(1), widened);
    const std::vector<uint32_t> back = BlockPixels(2, 6);
    ASSERT_EQ(back.size(), pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < back.size(); ++i) differ += back[i] != pixels[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "the list on the screen after the file came back";
}

}  // namespace
