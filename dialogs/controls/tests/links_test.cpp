// The link list of "Koplinger" on a page of its partners, the link layer a
// table of the test: the chosen link's properties go into the fields, an
// inactive link disables Deaktiver and sets the check the page's logic
// reads, a picture link hides the range, a link the layer cannot find
// answers 9561, and without a link layer the list has nothing to show.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/restext.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/tests/page_fixture.h"

namespace {

using pagefixture::Control;
using pagefixture::LinkToControl;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// These values are positions in the vector built by Controls(), and Object(i), Item(i) and
// LinkToControl(i) all rely on them. Reordering either side alone makes the tests address the
// wrong control.
enum : uint16_t { kList, kApp, kTopic, kItem, kFormat, kUpdate, kStatus, kRange, kDeactivate, kRangeLabel, kInactive,
                  kPicture };

// One row of the test's link table. read fills its answer from the four texts, while found only
// decides what find answers, so a link can be readable and still not be found.
struct Link {
    const char* name;
    const char* format;
    const char* status;
    const char* range;
    bool found;
};
std::vector<Link> g_links;

// The push order must follow the enum: the list is 0, the seven text fields are 1 to 7, then come
// the button, the range label and the two check boxes at 8 to 11.
std::vector<Control> Controls() {
    std::vector<Control> c = {
        {kSlotLinkList, 104, "Gimlistbox", "", kChild | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 8, 8, 80, 60, 0, 0,
         {LinkToControl(kApp), LinkToControl(kTopic), LinkToControl(kItem), LinkToControl(kFormat),
          LinkToControl(kUpdate), LinkToControl(kStatus), LinkToControl(kRange), LinkToControl(kDeactivate),
          LinkToControl(kRangeLabel), LinkToControl(kInactive), LinkToControl(kPicture),
          // The list reads seventeen partners; the page has no others.
          0, 0, 0, 0, 0, 0}},
    };
    // Fields kApp to kRange get the even ids 106 to 118, one row every 10 units. The range label's
    // id 117 falls between them without a clash, which matters because Item() looks windows up by
    // id.
    for (uint16_t i = 0; i < 7; ++i) {
        c.push_back({kSlotStatic, static_cast<uint16_t>(106 + 2 * i), "Viroduvir", "", kChild | SS_LEFT, 100,
                     static_cast<int16_t>(8 + 10 * i), 100, 8});
    }
    c.push_back({kSlotPushButton, 122, "Gimbutton", "&Deaktiver", kChild | BS_PUSHBUTTON, 210, 8, 50, 14});
    // The literal is split after \xE5 because d and e are hex digits too and would otherwise be
    // taken into the escape.
    c.push_back({kSlotStatic, 117, "Viroduvir", "Omr\xE5" "de:", kChild | SS_LEFT, 210, 30, 40, 8});
    // Both check boxes lack WS_VISIBLE, so they never show at first; the tests read their state
    // through Checked().
    c.push_back({kSlotCheckBox, 126, "Gimbutton", "", WS_CHILD | BS_AUTOCHECKBOX, 210, 40, 10, 10});
    c.push_back({kSlotCheckBox, 127, "Gimbutton", "", WS_CHILD | BS_AUTOCHECKBOX, 210, 52, 10, 10});
    return c;
}

struct LinkList : pagefixture::Page {
    void SetUp() override {
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), kList, 270, 90));
        const char* inactive = ResTextById(kLinkInactiveText);
        // The text is copied into a static string because g_links keeps only its c_str() pointer,
        // which must stay valid while the callbacks use the table.
        g_inactive = inactive != nullptr && *inactive != 0 ? inactive : "";
        g_links = {{"KURS", "TEXT", "Aktiv", "A:B2..A:C4", true},
                   {"BILDE", "METAFILEPICT", "Aktiv", "A:D1", true},
                   {"GAMMEL", "TEXT", g_inactive.c_str(), "A:E1", true},
                   {"BORTE", "TEXT", "Aktiv", "A:F1", false}};
        LinkServices s;
        // The index is the list position, and it matches the row in g_links because the names are
        // added in table order to a list without LBS_SORT. An index outside the table answers -1
        // and leaves out untouched.
        s.read = [](int16_t index, uint16_t, LinkInfo* out) -> int16_t {
            if (index < 0 || static_cast<size_t>(index) >= g_links.size()) return -1;
            const Link& k = g_links[static_cast<size_t>(index)];
            std::snprintf(out->name, sizeof out->name, "%s", k.name);
            std::snprintf(out->application, sizeof out->application, "Kursvisning");
            std::snprintf(out->topic, sizeof out->topic, "Oslo");
            std::snprintf(out->item, sizeof out->item, "NOK");
            std::snprintf(out->format, sizeof out->format, "%s", k.format);
            std::snprintf(out->update, sizeof out->update, "Automatisk");
            std::snprintf(out->status, sizeof out->status, "%s", k.status);
            std::snprintf(out->range, sizeof out->range, "%s", k.range);
            return 0;
        };
        // The lookup goes by name, not index. KURS gives 0, while BORTE is in the table but gives
        // kLinkNotFound, just as an unknown name does.
        s.find = [](const char* name) -> int16_t {
            for (const Link& k : g_links) {
                if (std::strcmp(k.name, name) == 0) return k.found ? 0 : kLinkNotFound;
            }
            return kLinkNotFound;
        };
        s.isPicture = [](const char* format) { return std::strcmp(format, "METAFILEPICT") == 0; };
        LinkServicesSet(s);
        // The names go in after Load, which sets up the memory pool that FarText allocates from
        // and creates the list object.
        for (const Link& k : g_links) DlgSend(Object(kList), 0, LB_ADDSTRING, 0, 0, pagefixture::FarText(k.name));
        for (uint16_t i = 0; i < controls.size(); ++i) DlgSend(Object(i), 0, kDlgMsgCreated2, 0, 0, 0);
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    // The link layer is emptied first and the resource texts are freed last, after the page has
    // sent its closing messages.
    void TearDown() override {
        LinkServicesSet(LinkServices{});
        pagefixture::Page::TearDown();
        ResTextFreeMain();
    }
    // The selection is set by message and the notice is then sent by hand, so its answer can be
    // returned. Pending messages run before the caller looks at the fields.
    int16_t Choose(int16_t i) {
        DlgSend(Object(kList), 0, LB_SETCURSEL, 0, static_cast<uint16_t>(i), 0);
        const int16_t r = DlgSend(Object(kList), 0, kDlgMsgNotify, 0, 7, 0);
        UserRunUntilIdle();
        return r;
    }
    // The buffer starts zeroed, so a control without text gives an empty string.
    std::string Shown(uint16_t i) {
        char text[300] = {};
        GetWindowText(Item(i), text, sizeof text);
        return text;
    }
    int16_t Checked(uint16_t i) { return DlgSend(Object(i), 0, kDlgMsgGetValue, 0, 0, 0); }
    static std::string g_inactive;
};
std::string LinkList::g_inactive;

TEST_F(LinkList, TheChosenLinksPropertiesGoIntoTheFields) {
    EXPECT_EQ(Choose(0), 0);
    EXPECT_EQ(Shown(kApp), "Kursvisning");
    EXPECT_EQ(Shown(kTopic), "Oslo");
    EXPECT_EQ(Shown(kItem), "NOK");
    EXPECT_EQ(Shown(kStatus), "Aktiv");
    EXPECT_EQ(Shown(kRange), "A:B2..A:C4");
    EXPECT_TRUE(IsWindowVisible(Item(kRangeLabel)));
    EXPECT_EQ(Checked(kPicture), 0);
    EXPECT_TRUE(IsWindowEnabled(Item(kDeactivate)));
}

// Row 1 has the range A:D1, yet the field must stay empty because its format counts as a picture.
// Going on to rows 2 and 0 checks that the label and the button come back, not just that they go
// away.
TEST_F(LinkList, APictureLinkHidesTheRangeAndAnInactiveOneDisablesDeaktiver) {
    Choose(1);
    EXPECT_EQ(Shown(kRange), "");
    EXPECT_FALSE(IsWindowVisible(Item(kRangeLabel)));
    EXPECT_EQ(Checked(kPicture), 1);
    // Without the resource text, row 2 would carry an empty status and the checks below would not
    // test the inactive word.
    ASSERT_FALSE(g_inactive.empty()) << "the inactive status word is a resource text";
    Choose(2);
    EXPECT_FALSE(IsWindowEnabled(Item(kDeactivate)));
    EXPECT_EQ(Checked(kInactive), 1);
    EXPECT_TRUE(IsWindowVisible(Item(kRangeLabel)));
    Choose(0);
    EXPECT_TRUE(IsWindowEnabled(Item(kDeactivate)));
    EXPECT_EQ(Checked(kInactive), 0);
}

// Row 3 can be read but not found, so the fields are filled even though the choice answers with
// the error.
TEST_F(LinkList, ALinkTheLayerCannotFindAnswers9561) {
    EXPECT_EQ(Choose(3), kLinkNotFound);
    EXPECT_EQ(Shown(kApp), "Kursvisning") << "the fields keep what they were given";
}

TEST_F(LinkList, WithoutALinkLayerTheListShowsNothing) {
    // The list still holds the four names from SetUp, so item 0 is a real choice; only the source
    // of its properties is gone.
    LinkServicesSet(LinkServices{});
    EXPECT_EQ(Choose(0), 0);
    EXPECT_EQ(Shown(kApp), "");
}

}  // namespace
