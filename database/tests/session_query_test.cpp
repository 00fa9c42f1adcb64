// A user keeps a list of forty orders and a criteria range beside it, and
// works on the list through Verktøy > Database: Finn poster steps from one
// matching order to the next with the arrows, Home and End; Slett poster
// takes the matching orders out; Legg inn poster adds typed orders below
// the list; each change is taken back with Ctrl+Z.
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "database/crosstab/wizard.h"
#include "database/find/find.h"

namespace {

struct Order {
    std::string seller;
    std::string region;
    int amount;
};

std::vector<Order> Orders() {
    const char* sellers[] = {"Kari", "Ola", "Nils", "Siri", "Per"};
    const char* regions[] = {"Nord", "Vest", "Sor", "Ost"};
    std::vector<Order> v;
    for (int i = 0; i < 40; ++i) v.push_back({sellers[i % 5], regions[(i * 7) % 4], 50 + (i * 37) % 400});
    return v;
}

struct OrderList : SessionSteps {
    std::vector<Order> orders = Orders();

    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped()) return;
        GoTo("A1");
        for (const char* h : {"Selger", "Region", "Belop"}) Entry(h, VK_RIGHT);
        for (size_t r = 0; r < orders.size(); ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry(orders[r].seller, VK_RIGHT);
            Entry(orders[r].region, VK_RIGHT);
            Entry(std::to_string(orders[r].amount));
        }
        GoTo("F1");
        Entry("Region", VK_DOWN);
        Entry("Vest");
    }
    void TearDown() override {
        FindEnd(kFindEndFull);
        SessionSteps::TearDown();
    }
    // The sheet rows of the orders of a region.
    std::vector<int> RowsOf(const std::string& region) const {
        std::vector<int> rows;
        for (size_t i = 0; i < orders.size(); ++i)
            if (orders[i].region == region) rows.push_back(static_cast<int>(i) + 2);
        return rows;
    }
    static int PointerRow() { return static_cast<int>(AddrRow(CellPointerGet())) + 1; }
    // A Database page by its letter, its two fields filled.
    void DatabasePage(char item, const char* table, const char* second, const char* shot = nullptr) {
        PickNested('E', 'A', item);
        main.RunUntilIdle();
        ASSERT_NE(Page(), 0) << "the page opens";
        Type(table);
        Press(VK_TAB);
        Type(second);
        if (shot) Shot(shot);
        Press(VK_RETURN);
        main.RunUntilIdle();
        ASSERT_EQ(Page(), 0) << TakeError();
    }
};

TEST_F(OrderList, FindModeStepsThroughTheMatchingOrdersByKeys) {
    const std::vector<int> vest = RowsOf("Vest");
    ASSERT_GE(vest.size(), 3u);
    GoTo("B30");
    DatabasePage('P', "A1..C41", "F1..F2", "session_query_find_page.png");
    ASSERT_TRUE(FindModeActive());
    EXPECT_EQ(PointerRow(), vest[0]);
    EXPECT_TRUE(Pointer(("B" + std::to_string(vest[0])).c_str())) << "the pointer keeps its column";
    Press(VK_DOWN);
    EXPECT_EQ(PointerRow(), vest[1]);
    Press(VK_DOWN);
    EXPECT_EQ(PointerRow(), vest[2]);
    Press(VK_END);
    EXPECT_EQ(PointerRow(), vest.back());
    Shot("session_query_find_mode.png");
    Press(VK_HOME);
    EXPECT_EQ(PointerRow(), vest[0]);
    Press(VK_RIGHT);
    EXPECT_TRUE(Pointer(("C" + std::to_string(vest[0])).c_str()));
    // A page opened meanwhile takes its own keys.
    PickNested('E', 'A', 'P');
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0);
    Type("A1");
    EXPECT_EQ(Text(GetDlgItem(Page(), 101)), "A1");
    // The first Escape empties the field, the second closes the page.
    Press(VK_ESCAPE);
    EXPECT_EQ(Text(GetDlgItem(Page(), 101)), "");
    Press(VK_ESCAPE);
    main.RunUntilIdle();
    ASSERT_EQ(Page(), 0);
    EXPECT_TRUE(FindModeActive());
    // Up from the first order moves nowhere: find mode ends there.
    Press(VK_UP);
    EXPECT_FALSE(FindModeActive());
    EXPECT_EQ(PointerRow(), vest[0]);
    // Back in the sheet, the arrows move the pointer as ever.
    Press(VK_DOWN);
    EXPECT_EQ(PointerRow(), vest[0] + 1);
}

TEST_F(OrderList, FindModeEndsWhenTheUserGoesToAnotherFile) {
    DatabasePage('P', "A1..C41", "F1..F2");
    ASSERT_TRUE(FindModeActive());
    Pick('F', 'N');
    main.RunUntilIdle();
    if (Page() != 0) Press(VK_RETURN);
    main.RunUntilIdle();
    ASSERT_EQ(Page(), 0);
    Press(VK_DOWN);
    EXPECT_FALSE(FindModeActive());
    EXPECT_EQ(PointerRow(), 2) << "the key moves the pointer of the new file's sheet";
}

TEST_F(OrderList, DeleteTakesTheMatchingOrdersOutAndUndoBringsThemBack) {
    const std::vector<int> vest = RowsOf("Vest");
    DatabasePage('E', "A1..C41", "F1..F2");
    const int kept = 40 - static_cast<int>(vest.size());
    int row = 2;
    for (const Order& o : orders) {
        if (o.region == "Vest") continue;
        ASSERT_EQ(Value(("A" + std::to_string(row)).c_str()), "L'" + o.seller) << row;
        ++row;
    }
    EXPECT_EQ(At(("A" + std::to_string(kept + 2)).c_str()), "");
    Ctrl('Z');
    main.RunUntilIdle();
    for (size_t i = 0; i < orders.size(); ++i)
        EXPECT_EQ(Value(("B" + std::to_string(i + 2)).c_str()), "L'" + orders[i].region) << i;
}

TEST_F(OrderList, AppendAddsTheTypedOrdersBelowTheListAndUndoTakesThemAway) {
    GoTo("H1");
    Entry("Belop", VK_RIGHT);
    Entry("Selger");
    GoTo("H2");
    Entry("910", VK_RIGHT);
    Entry("Eva");
    GoTo("H4");
    Entry("120", VK_RIGHT);
    Entry("Tor");
    DatabasePage('I', "A1..C41", "H1..I4");
    EXPECT_EQ(Value("A42"), "L'Eva");
    EXPECT_EQ(Number("C42"), 910);
    EXPECT_EQ(Value("A43"), "L'Tor");
    EXPECT_EQ(At("B42"), "");
    EXPECT_EQ(At("A44"), "");
    Ctrl('Z');
    main.RunUntilIdle();
    EXPECT_EQ(At("A42"), "");
    EXPECT_EQ(At("A43"), "");
}

TEST_F(OrderList, TheCrosstabAssistantTakesTheRangeTheHeadingsAndTheSummary) {
    // A range of two columns is refused and the first page stays.
    PickNested('E', 'A', 'K');
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0);
    Type("A1..B41");
    Press(VK_RETURN);
    main.RunUntilIdle();
    EXPECT_NE(TakeError().find("minst tre feltnavn"), std::string::npos);
    ASSERT_NE(Page(), 0) << "the range page stays";
    Alt('D');
    Press(VK_END);
    Press(VK_BACK, 10);
    Type("A1..C41");
    Press(VK_RETURN);
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0) << "the headings page follows";
    EXPECT_EQ(Text(Page()), "Krysstabell, overskriftsvalg");
    Shot("session_query_crosstab_headings.png");
    // Rows by seller (the first field), columns by region (the second).
    Press(VK_RETURN);
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0) << "the data page follows";
    EXPECT_EQ(Text(Page()), "Krysstabell, datavalg");
    Shot("session_query_crosstab_data.png");
    // Tilbake goes to the headings again, and on.
    Alt('T');
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0);
    EXPECT_EQ(Text(Page()), "Krysstabell, overskriftsvalg");
    Press(VK_RETURN);
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0);
    EXPECT_EQ(Text(Page()), "Krysstabell, datavalg");
    Press(VK_RETURN);
    main.RunUntilIdle();
    const CrosstabChoices chosen = CrosstabWizardChoices();
    EXPECT_EQ(chosen.range, "A1..C41");
    EXPECT_EQ(chosen.row, "Selger");
    EXPECT_EQ(chosen.column, "Region");
    EXPECT_EQ(chosen.data, "Belop");
    EXPECT_EQ(chosen.kind, 0);
    // The table is built on a sheet of its own.
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Page(), 0);
}

TEST_F(OrderList, TheAssistantRefusesAHeadingFieldWhoseNameBeginsWithAQuote) {
    GoTo("B1");
    Entry("'\"Sitat");
    PickNested('E', 'A', 'K');
    main.RunUntilIdle();
    ASSERT_NE(Page(), 0);
    Type("A1..C41");
    Press(VK_RETURN);
    main.RunUntilIdle();
    ASSERT_EQ(Text(Page()), "Krysstabell, overskriftsvalg");
    Press(VK_DOWN);  // rows by the quoted name
    Press(VK_RETURN);
    main.RunUntilIdle();
    EXPECT_NE(TakeError(), "");
    ASSERT_NE(Page(), 0);
    EXPECT_EQ(Text(Page()), "Krysstabell, overskriftsvalg") << "the page stays";
    EXPECT_EQ(CrosstabWizardChoices().row, "");
    Press(VK_ESCAPE);
    main.RunUntilIdle();
}

}  // namespace
