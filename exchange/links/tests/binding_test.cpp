// Items of a user's sheet that another program shows: a bound range keeps
// following the cells when rows come in above it, hears once of several
// edits, and the change notices after other changes reach the items the
// table of kinds names.
#include <list>
#include <map>
#include <string>

#include "app/tests/session_steps.h"
#include "exchange/links/binding.h"
#include "platform/user/user.h"

namespace {

// The callbacks capture nothing, so they count their calls here, by linkId. The maps outlive a
// test, so a test calls Clear before what it counts. Reading an entry with [] adds it with 0, so a
// whole map can be compared only while no such read has come between.
std::map<uint16_t, int> g_updates;
std::map<uint16_t, int> g_removed;

struct BindingSession : SessionSteps {
    void TearDown() override {
        // The items are unbound while the session still stands and before the list frees them with
        // the fixture.
        for (LinkBinding& b : bindings_) LinkUnbind(&b);
        SessionSteps::TearDown();
    }
    // The fields are filled in before LinkBind, which works out the range from the item text. The
    // function returns a reference, so it can't use ASSERT: a refused binding is reported by its
    // item text and the test runs on with it.
    LinkBinding& Bind(uint16_t id, const std::string& item, uint16_t format = CF_TEXT, const std::string& name = "") {
        bindings_.emplace_back();
        LinkBinding& b = bindings_.back();
        b.linkId = id;
        b.file = FileCurrent();
        b.item = item;
        b.format = format;
        b.formatName = name;
        b.update = [](LinkBinding* x) { ++g_updates[x->linkId]; };
        b.remove = [](LinkBinding* x) { ++g_removed[x->linkId]; };
        EXPECT_EQ(LinkBind(&b), kErrOk) << item;
        return b;
    }
    static void Clear() {
        g_updates.clear();
        g_removed.clear();
    }
    // A list, as a later Bind must not move the earlier items: the tests keep references to them,
    // and TearDown unbinds them at the address they were bound at.
    std::list<LinkBinding> bindings_;
};

constexpr UINT kInsert = 560;   // Rediger > Sett inn

TEST_F(BindingSession, ABoundRangeFollowsARowInsertedAboveIt) {
    TypeRows({{"1", "2"}, {"3", "4"}}, "A3");
    LinkBinding& b = Bind(0x2A, "A3..B4");
    EXPECT_EQ(b.range.start, testsupport::CellAt("A3"));
    // One row comes in at A1, so the cells of A3..B4 now stand at A4..B5.
    Structure(kInsert, 'R', "A1");
    // The held range moved with its cells; the notice of moved names finds
    // the corners sent last changed and sends the item again, once.
    Clear();
    LinksNotifyChange(kLinkChangeMoved);
    EXPECT_EQ(g_updates[0x2A], 1);
    EXPECT_EQ(b.range.start, testsupport::CellAt("A4"));
    EXPECT_EQ(b.range.end, testsupport::CellAt("B5"));
    LinksNotifyChange(kLinkChangeMoved);
    EXPECT_EQ(g_updates[0x2A], 1) << "nothing moved since";
    // Values keep coming from the cells' new place.
    Clear();
    GoTo("A4");
    Entry("10");
    EXPECT_EQ(g_updates[0x2A], 1);
}

TEST_F(BindingSession, SeveralEditsSendEachBoundItemOnce) {
    TypeRows({{"1"}}, "A1");
    TypeRows({{"+A1"}, {"+A1*2"}, {"+A1*3"}}, "B1");
    Bind(1, "B1..B3");
    Bind(2, "B2");
    // Item 3 lies over empty cells that no formula fills; it must be missing from the map, not
    // merely count fewer calls.
    Bind(3, "D1..D9");
    Clear();
    // One entry changes three cells of the first item and one of the second.
    GoTo("A1");
    Entry("5");
    // A1 = 5 makes B1..B3 5, 10 and 15: three changed cells for item 1, yet one call.
    EXPECT_EQ(g_updates, (std::map<uint16_t, int>{{1, 1}, {2, 1}}));

    // With manual recalculation three entries reach the items at F9, once.
    Pick('E', 'B');
    ASSERT_NE(Page(), 0);
    HWND setup = Page();
    Alt('B');
    ASSERT_EQ(Text(Page()), "Omberegning");
    Choose('M');
    Press(VK_RETURN);
    // The second Return goes out only while the setup page is still up; otherwise the key would
    // reach the sheet.
    if (Page() == setup) Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Clear();
    // No item holds A1 itself, only formulas on it, so nothing they show changes until F9 brings
    // B1..B3 to 8, 16 and 24.
    for (const char* value : {"6", "7", "8"}) {
        GoTo("A1");
        Entry(value);
    }
    EXPECT_TRUE(g_updates.empty());
    Press(VK_F9);
    EXPECT_EQ(g_updates, (std::map<uint16_t, int>{{1, 1}, {2, 1}}));
}

TEST_F(BindingSession, EachKindOfChangeReachesTheItemsItNames) {
    TypeRows({{"1", "2"}}, "A1");
    NameRange("pris", "A1..B1");
    LinkBinding& text = Bind(1, "A1..A2");
    LinkBinding& picture = Bind(2, "C1..C2", CF_BITMAP);
    // The name was given as "pris"; the binding must find it in capitals too.
    LinkBinding& named = Bind(3, "PRIS", CF_TEXT);
    LinkBinding& chart = Bind(4, "E1..E2", CF_DIB);
    // The kind is set after binding; LinkAffected reads it when asked.
    chart.kind = kLinkItemChart;
    chart.chart = 7;
    LinkBinding& otherChart = Bind(5, "F1", 0, "TesraQzrGraph");
    otherChart.kind = kLinkItemChart;
    otherChart.chart = 8;
    LinkBinding& object = Bind(6, "A1..C1", CF_TEXT);
    object.ole = true;
    LinkBinding& unnamed = Bind(7, "A1", CF_DIB);
    unnamed.ole = true;
    unnamed.named = false;

    LinkChange none;
    LinkChange rangeA1;
    rangeA1.hasRange = true;
    rangeA1.range = RangeMake(testsupport::CellAt("A1"), testsupport::CellAt("C1"));
    LinkChange chart7;
    chart7.chart = 7;
    LinkChange allCharts;
    // -1 stands for every chart, so charts 7 and 8 are both reached.
    allCharts.chart = -1;
    LinkChange nameGone;
    // The change carries the node that the binding holds for its name, which is why item 3 alone
    // is reported as removed.
    nameGone.name = named.node;

    const LinkAffect S = kLinkSendAgain, N = kLinkUnaffected, R = kLinkRemoved;
    struct Case {
        const char* what;
        int kind;
        LinkChange change;
        // The verdicts stand in the order of the link ids 1 to 7. For the look of A1..C1, the
        // picture over C1..C2 is sent because it shares C1, while the text items over A1..A2 and
        // A1..B1 meet the range too and stay unaffected.
        LinkAffect text, picture, named, chart, otherChart, object, unnamed;
    } cases[] = {
        {"0: nothing moved; a chart is sent", kLinkChangeMoved, none, N, N, N, S, S, N, N},
        {"0: the name of an item goes", kLinkChangeMoved, nameGone, N, N, R, S, S, N, N},
        {"1: the look of A1..C1: no text loop", kLinkChangeRange, rangeA1, N, S, N, N, N, N, N},
        {"2: chart 7 changed", kLinkChangeChart, chart7, N, N, N, S, N, N, N},
        {"2: every chart changed", kLinkChangeChart, allCharts, N, N, N, S, S, N, N},
        {"3: chart 7 deleted", kLinkChangeChartGone, chart7, N, N, N, R, N, N, N},
        {"4: everything", kLinkChangeAll, none, S, S, S, S, S, S, N},
        {"5: every picture", kLinkChangePictures, none, N, S, N, S, S, N, N},
        {"5: pictures over A1..C1, no chart", kLinkChangePictures, rangeA1, N, S, N, N, N, N, N},
        {"6: every item but pictures", kLinkChangeNonPictures, none, S, N, S, N, N, S, N},
    };
    // LinkAffected only gives a verdict: an item judged removed in one row is still bound for the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinkAffected(&text, c.kind, c.change), c.text) << "text";
        EXPECT_EQ(LinkAffected(&picture, c.kind, c.change), c.picture) << "picture";
        EXPECT_EQ(LinkAffected(&named, c.kind, c.change), c.named) << "named";
        EXPECT_EQ(LinkAffected(&chart, c.kind, c.change), c.chart) << "chart";
        EXPECT_EQ(LinkAffected(&otherChart, c.kind, c.change), c.otherChart) << "other chart";
        EXPECT_EQ(LinkAffected(&object, c.kind, c.change), c.object) << "object";
        EXPECT_EQ(LinkAffected(&unnamed, c.kind, c.change), c.unnamed) << "unnamed object";
    }

    // A text object shows a new look only once its format changed; a moved
    // object is bound again instead of sent.
    object.formatChanged = true;
    EXPECT_EQ(LinkAffected(&object, kLinkChangeRange, rangeA1), kLinkSendAgain);
    // Items 1 and 6 both move down a row. The plain text item follows its cells to A2..A3; the
    // object goes back to A1..C1, which its text still names.
    Structure(kInsert, 'R', "A1");
    EXPECT_EQ(LinkAffected(&object, kLinkChangeMoved, none), kLinkMarkRebind);
    Clear();
    LinksNotifyChange(kLinkChangeMoved);
    EXPECT_EQ(object.range.start, testsupport::CellAt("A1")) << "bound again to what its text names";
    EXPECT_EQ(g_updates[1], 1) << "the moved text item is sent again";
    EXPECT_EQ(g_updates[6], 0);
    EXPECT_EQ(LinkAffected(&object, kLinkChangeMoved, none), kLinkUnaffected);
}

TEST_F(BindingSession, AnItemOfTheOneSheetFormatIsRefusedOverSeveralSheets) {
    LinkBinding one;
    one.file = FileCurrent();
    one.item = "A1";
    one.formatName = "cw1";
    EXPECT_EQ(LinkBind(&one), kErrOk);
    // TearDown unbinds only what is in bindings_, so this local item has to be unbound here,
    // before it is copied and goes out of scope.
    LinkUnbind(&one);
    InsertSheetsAfter(1);
    LinkBinding two = one;
    // The item text is still the single cell A1; the inserted sheets alone turn the same binding
    // from accepted to refused.
    EXPECT_EQ(LinkBind(&two), kErrClipFormatUnknown);
    LinkBinding bad;
    bad.file = FileCurrent();
    bad.item = "ikke et navn";
    EXPECT_NE(LinkBind(&bad), kErrOk);
}

}  // namespace
