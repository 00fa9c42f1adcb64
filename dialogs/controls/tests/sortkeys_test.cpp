// The sort key list on a page of its partners: choosing a key with the
// mouse or the keys shows it in the fields, a key typed there is stored
// back, keys are added, inserted (the ones after it renumbered, keeping
// their payloads) and deleted, and the list knows when its new-key line is
// the current item.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/tests/page_fixture.h"

namespace {

using pagefixture::Control;
using pagefixture::LinkToControl;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// The values are positions in the vector Controls returns, not control ids, so the two orders must
// stay in step. Object, Item and LinkToControl all take these positions; kRange, for example, is 1
// while its control id is 102.
enum : uint16_t { kNumber, kRange, kUp, kDown, kKeys, kOk };

// The list's last initializer links it to its partners in a fixed order: number field, range
// field, ascending button, descending button. The remaining two link places stay 0.
std::vector<Control> Controls() {
    return {
        {kSlotEdit, 113, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 60, 8, 30, 12},
        {kSlotEdit, 102, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 60, 24, 80, 12},
        {kSlotCheckButton, 103, "Gimbutton", "St&igende", kChild | BS_RADIOBUTTON | WS_GROUP, 150, 8, 60, 10},
        {kSlotCheckButton, 104, "Gimbutton", "&Fallende", kChild | BS_RADIOBUTTON, 150, 22, 60, 10},
        {kSlotSortKeys, 110, "Gimlistbox", "",
         kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS, 8, 40, 200, 60, 0, 0x102,
         {LinkToControl(kNumber), LinkToControl(kRange), LinkToControl(kUp), LinkToControl(kDown), 0, 0}},
        {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 216, 8, 36, 14},
    };
}

// Each test starts with four items: three keys at indexes 0 to 2 and the new-key line at 3. The
// counts and indexes the tests expect rest on that.
struct SortKeys : pagefixture::Page {
    void SetUp() override {
        // The texts are loaded before the list is filled, since the new-key line takes its wording
        // from them.
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk) << "QZWTXT1.RI is built into the program directory";
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), kNumber, 260, 108));
        // Both direction buttons name kUp as the first of their group, and only that first one
        // holds the group's size.
        for (uint16_t i : {kUp, kDown}) DlgWr16(Object(i), kObjSiblings, pagefixture::ObjectAt(kUp));
        DlgWr8(Object(kUp), kObjSiblingCount, 2);
        for (const char* item : {"1\tA1..A5\tStigende", "2\tB1..B5\tFallende", "3\tC1\tStigende"}) {
            Add(item);
        }
        // Appended after the three keys, because the new-key line has to be the last item.
        ASSERT_EQ(Op(3), 0) << "the new-key line";
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    // The page goes first and the texts after it, the reverse of SetUp.
    void TearDown() override {
        pagefixture::Page::TearDown();
        ResTextFreeMain();
    }

    // Adds the string just as given: the number in it is neither checked nor adjusted, so a test
    // can fill the list with repeated nines or plant a key 255.
    void Add(const char* item) { DlgSend(Object(kKeys), 0, LB_ADDSTRING, 0, 0, pagefixture::FarText(item)); }
    // Operations work on the current item: 1 shows it in the fields, 2 stores the fields over it,
    // 4 inserts the fields as a new key before it, 5 deletes it. Operation 3 appends the new-key
    // line. The answer is 0 when done, 255 when the list is full, or kSortKeyBadRange for a range
    // text that names no range.
    int16_t Op(uint16_t op) { return DlgSend(Object(kKeys), 0, kSortKeyOperation, 0, op, 0); }
    int16_t Count() { return DlgSend(Object(kKeys), 0, LB_GETCOUNT, 0, 0, 0); }
    void Choose(int16_t i) { DlgSend(Object(kKeys), 0, LB_SETCURSEL, 0, static_cast<uint16_t>(i), 0); }
    // Hides the page fixture's own Item, which gives a control's window; calls that want the
    // window must spell out pagefixture::Page::Item. The buffer comes from MemAllocBlock because
    // the message needs a far address, and its text is copied out before the block is freed.
    std::string Item(int16_t i) {
        char* out = static_cast<char*>(MemAllocBlock(600));
        DlgSend(Object(kKeys), 0, LB_GETTEXT, 0, static_cast<uint16_t>(i), MemFarOf(out));
        std::string s = out;
        MemFreeBlock(out);
        return s;
    }
    std::string Field(uint16_t i) {
        char text[600] = {};
        GetWindowText(pagefixture::Page::Item(i), text, sizeof text);
        return text;
    }
    void Type(uint16_t i, const char* text) { DlgSend(Object(i), 0, 12, 0, 0, pagefixture::FarText(text)); }
    int On(uint16_t i) { return DlgSend(Object(i), 0, kDlgMsgGetValue, 0, 0, 0); }
    // Gives the first word of the key's payload, 1 for a changed key and 0 for one as loaded.
    // 0xFFFF means the item has no payload, as with the new-key line.
    uint16_t Changed(int16_t i) {
        uint8_t* payload = static_cast<uint8_t*>(MemAllocBlock(kSortKeyPayload));
        uint16_t changed = 0xFFFF;
        if (DlgSend(Object(kKeys), 0, kSortKeyPayloadGet, 0, static_cast<uint16_t>(i), MemFarOf(payload)) == 0) {
            std::memcpy(&changed, payload, 2);
        }
        MemFreeBlock(payload);
        return changed;
    }
    // Counts lines from the top of the list, so it hits the right item only while the list is not
    // scrolled. With a line height of 16, item 2 is clicked 2 + 32 + 8 = 42 pixels below the top
    // edge, in the middle of its line.
    void ClickItem(int16_t i) {
        RECT r = ScreenRect(pagefixture::Page::Item(kKeys));
        int line = static_cast<int>(SendMessage(pagefixture::Page::Item(kKeys), LB_GETITEMHEIGHT, 0, 0));
        Click(r.left + 20, r.top + 2 + line * i + line / 2);
    }
};

// Key 3 is the case to watch: its item reads 3 but the number field shows 3 - 2 = 1. Item 0 comes
// last, so its values must replace those of another key.
TEST_F(SortKeys, ChoosingAKeyShowsItsNumberRangeAndDirection) {
    struct Case {
        int16_t item;
        const char* number;
        const char* range;
        uint16_t on;
    };
    // After the primary and secondary keys the extra keys count from 1.
    for (const Case& c : {Case{1, "2", "B1..B5", kDown}, Case{2, "1", "C1", kUp}, Case{0, "1", "A1..A5", kUp}}) {
        ClickItem(c.item);
        ASSERT_EQ(DlgSend(Object(kKeys), 0, LB_GETCURSEL, 0, 0, 0), c.item);
        // The fields are filled by this operation, and the queue is run dry before they are read.
        ASSERT_EQ(Op(1), 0);
        UserRunUntilIdle();
        EXPECT_EQ(Field(kNumber), c.number) << c.item;
        EXPECT_EQ(Field(kRange), c.range) << c.item;
        EXPECT_EQ(On(c.on), 1) << c.item;
        EXPECT_EQ(On(c.on == kUp ? kDown : kUp), 0) << c.item;
    }
    const char* tmp = std::getenv("TMPDIR");
    // Pending drawing is flushed first so that the picture shows the last key chosen.
    UserFlushScreen();
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/sort_keys.png").c_str());
}

// The operation answers 0 whether or not it stored anything, so only the item's text tells the two
// cases apart.
TEST_F(SortKeys, AKeyTypedInTheFieldsIsStoredUnlessTheListHasTheFocus) {
    Choose(1);
    Type(kRange, "D1..D9");
    // Both buttons are set explicitly, here and in the later tests, so that exactly one of the
    // pair is on.
    DlgSend(Object(kUp), 0, kDlgMsgSetValue, 0, 1, 0);
    DlgSend(Object(kDown), 0, kDlgMsgSetValue, 0, 0, 0);
    SetFocus(pagefixture::Page::Item(kKeys));
    ASSERT_EQ(Op(2), 0);
    EXPECT_EQ(Item(1), "2\tB1..B5\tFallende") << "the list has the focus";
    SetFocus(pagefixture::Page::Item(kRange));
    ASSERT_EQ(Op(2), 0);
    EXPECT_EQ(Item(1), "2\tD1..D9\tStigende");
    EXPECT_EQ(Changed(1), 1);
    // Storing replaces the item in place, so the three keys and the new-key line still make four.
    EXPECT_EQ(Count(), 4);
}

TEST_F(SortKeys, InsertingRenumbersTheKeysAfterItAndDeletingTakesThemBack) {
    // Payloads as loaded from the sheet: unchanged.
    uint8_t* payload = static_cast<uint8_t*>(MemAllocBlock(kSortKeyPayload));
    // A first word of 0 means unchanged, so any 1 read after the insertion was put there by the
    // renumbering.
    std::memset(payload, 0, kSortKeyPayload);
    for (uint16_t i = 0; i < 3; ++i) DlgSend(Object(kKeys), 0, kSortKeyPayloadSet, 0, i, MemFarOf(payload));
    MemFreeBlock(payload);
    Choose(0);
    Type(kRange, "E1");
    // The new key takes number 1 and pushes the rest down one: A1..A5 goes from 1 to 2, C1 from 3
    // to 4, and the new-key line from 4 to 5.
    ASSERT_EQ(Op(4), 0);
    ASSERT_EQ(Count(), 5);
    EXPECT_EQ(Item(0), "1\tE1\tStigende");
    EXPECT_EQ(Item(1), "2\tA1..A5\tStigende");
    EXPECT_EQ(Item(2), "3\tB1..B5\tFallende");
    EXPECT_EQ(Item(3), "4\tC1\tStigende");
    char word[64] = {};
    // The resource text is in the program's own character set and must be converted before it can
    // be compared with the item's text.
    TmbcsToHost(ResTextById(kSortKeyNewLineText), word, sizeof word);
    EXPECT_EQ(Item(4), std::string("5\t") + word) << "the new-key line is renumbered too";
    // The keys after it keep their payloads and count as changed.
    for (int16_t i = 1; i <= 3; ++i) EXPECT_EQ(Changed(i), 1) << i;
    EXPECT_EQ(Changed(4), 0xFFFF) << "the new-key line has no payload";

    Choose(0);
    ASSERT_EQ(Op(5), 0);
    ASSERT_EQ(Count(), 4);
    EXPECT_EQ(Item(0), "1\tA1..A5\tStigende");
    EXPECT_EQ(Item(2), "3\tC1\tStigende");
    // A starts-with check: the new-key line is back at number 4, whatever its wording.
    EXPECT_EQ(Item(3).rfind("4\t", 0), 0u);
}

// The query's argument picks what it does: 0 asks whether the new-key line is current, 1 moves the
// selection. The second question therefore gets 1 only because the call between made item 3
// current.
TEST_F(SortKeys, TheListKnowsWhenItsNewKeyLineIsCurrentAndStopsAt255Keys) {
    Choose(1);
    EXPECT_EQ(DlgSend(Object(kKeys), 0, kSortKeyQuery, 0, 0, 0), 0);
    EXPECT_EQ(DlgSend(Object(kKeys), 0, kSortKeyQuery, 0, 1, 0), 0) << "selects the last item";
    EXPECT_EQ(DlgSend(Object(kKeys), 0, LB_GETCURSEL, 0, 0, 0), 3);
    EXPECT_EQ(DlgSend(Object(kKeys), 0, kSortKeyQuery, 0, 0, 0), 1);
    while (Count() < 255) Add("9\tZ1\tStigende");
    // At 255 items the operation answers 255 and adds nothing, which the unchanged count confirms.
    EXPECT_EQ(Op(3), 255);
    EXPECT_EQ(Count(), 255);
}

// The fixture's four items are filled up to 253 and key 255 makes 254, leaving room for exactly
// one insertion.
TEST_F(SortKeys, AFullListTakesNoInsertedKeyAndKeyNumbersCountOnPast255) {
    // 254 items, the last of them key 255.
    while (Count() < 253) Add("9\tZ1\tStigende");
    Add("255\tZ9\tStigende");
    ASSERT_EQ(Count(), 254);
    Choose(0);
    Type(kRange, "E1");
    ASSERT_EQ(Op(4), 0);
    ASSERT_EQ(Count(), 255);
    // The insertion moves this key from index 253 to 254 and its number from 255 to 256; a number
    // kept in 8 bits would wrap to 0.
    EXPECT_EQ(Item(254), "256\tZ9\tStigende") << "not 0: the numbers are 16-bit";
    Choose(0);
    Type(kRange, "F1");
    EXPECT_EQ(Op(4), 255) << "a full list says so";
    EXPECT_EQ(Count(), 255);
    EXPECT_EQ(Item(0), "1\tE1\tStigende");
}

// Storing and inserting are both tried with each text, since both read the range field. An unknown
// name, an empty field and a malformed range must all leave the item and the count alone.
TEST_F(SortKeys, AKeyRangeThatNamesNoRangeIsRefusedWith9323AndNothingIsStored) {
    Choose(1);
    struct Case {
        const char* text;
    };
    // The literal is split after the escape because d and e are hex digits and would otherwise be
    // read as part of it.
    for (const Case& c : {Case{"ikke et omr\xE5" "de"}, Case{""}, Case{"A1..,"}}) {
        Type(kRange, c.text);
        // With the focus in the list, operation 2 would store nothing and answer 0, and the
        // refusal would not show.
        SetFocus(pagefixture::Page::Item(kRange));
        EXPECT_EQ(Op(2), kSortKeyBadRange) << c.text;
        EXPECT_EQ(Item(1), "2\tB1..B5\tFallende") << c.text;
        EXPECT_EQ(Op(4), kSortKeyBadRange) << c.text;
        EXPECT_EQ(Count(), 4) << c.text;
    }
}

// The direction is the payload's second word, at byte 2, after the changed mark.
TEST_F(SortKeys, AStoredKeysPayloadSays1ForAscendingAnd0ForDescending) {
    for (uint16_t up : {1, 0}) {
        Choose(0);
        Type(kRange, "D1..D9");
        DlgSend(Object(kUp), 0, kDlgMsgSetValue, 0, up, 0);
        DlgSend(Object(kDown), 0, kDlgMsgSetValue, 0, static_cast<uint16_t>(1 - up), 0);
        SetFocus(pagefixture::Page::Item(kRange));
        ASSERT_EQ(Op(2), 0);
        uint8_t* payload = static_cast<uint8_t*>(MemAllocBlock(kSortKeyPayload));
        ASSERT_EQ(DlgSend(Object(kKeys), 0, kSortKeyPayloadGet, 0, 0, MemFarOf(payload)), 0);
        // The starting value is neither 0 nor 1, so a direction that was not read cannot pass for
        // either.
        uint16_t direction = 0xFFFF;
        std::memcpy(&direction, payload + 2, 2);
        MemFreeBlock(payload);
        EXPECT_EQ(direction, up);
    }
}

// The query sort: the field partner is a combo box of field names and the
// keys carry no payloads.
enum : uint16_t { kQHidden, kQField, kQUp, kQDown, kQKeys };

// The order matches the enum above. The second link leads to a combo box here instead of an edit
// field, and the word before the links is 0x202 where the other page has 0x102.
std::vector<Control> QueryControls() {
    return {
        {kSlotEdit, 101, "Davirid", "", kChild | WS_BORDER, 60, 8, 30, 12},
        {kSlotCombo, 102, "Ridirero", "", kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 60, 24, 100, 60},
        {kSlotCheckButton, 104, "Gimbutton", "St&igende", kChild | BS_RADIOBUTTON | WS_GROUP, 170, 8, 60, 10},
        {kSlotCheckButton, 105, "Gimbutton", "&Fallende", kChild | BS_RADIOBUTTON, 170, 22, 60, 10},
        {kSlotSortKeys, 110, "Gimlistbox", "",
         kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS, 8, 40, 200, 60, 0, 0x202,
         {LinkToControl(kQHidden), LinkToControl(kQField), LinkToControl(kQUp), LinkToControl(kQDown), 0, 0}},
    };
}

// The fields are added in the order Kunde 0, Dato 1, Sum 2, the indexes by which the combo is set.
// No new-key line is appended, so the list holds just its two keys.
struct QuerySortKeys : pagefixture::Page {
    void SetUp() override {
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk) << "QZWTXT1.RI is built into the program directory";
        ASSERT_NO_FATAL_FAILURE(Load(QueryControls(), kQField, 260, 108));
        for (const char* field : {"Kunde", "Dato", "Sum"}) {
            DlgSend(Object(kQField), 0, CB_ADDSTRING, 0, 0, pagefixture::FarText(field));
        }
        for (const char* item : {"1\tDato\tFallende", "2\tKunde\tStigende"}) {
            DlgSend(Object(kQKeys), 0, LB_ADDSTRING, 0, 0, pagefixture::FarText(item));
        }
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    void TearDown() override {
        pagefixture::Page::TearDown();
        ResTextFreeMain();
    }
    int16_t Op(uint16_t op) { return DlgSend(Object(kQKeys), 0, kSortKeyOperation, 0, op, 0); }
    std::string Item(int16_t i) {
        char* out = static_cast<char*>(MemAllocBlock(600));
        DlgSend(Object(kQKeys), 0, LB_GETTEXT, 0, static_cast<uint16_t>(i), MemFarOf(out));
        std::string s = out;
        MemFreeBlock(out);
        return s;
    }
    std::string FieldShown() {
        HWND combo = pagefixture::Page::Item(kQField);
        const auto at = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
        char text[64] = {};
        // With nothing chosen the index is negative, no text is fetched and the result is an empty
        // string.
        if (at >= 0) SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }
};

TEST_F(QuerySortKeys, AKeysFieldIsChosenInTheComboAndStoredBackFromIt) {
    DlgSend(Object(kQKeys), 0, LB_SETCURSEL, 0, 0, 0);
    ASSERT_EQ(Op(1), 0);
    UserRunUntilIdle();
    EXPECT_EQ(FieldShown(), "Dato");
    EXPECT_EQ(DlgSend(Object(kQDown), 0, kDlgMsgGetValue, 0, 0, 0), 1);

    // Sum, ascending, stored over the first key.
    DlgSend(Object(kQField), 0, CB_SETCURSEL, 0, 2, 0);
    DlgSend(Object(kQUp), 0, kDlgMsgSetValue, 0, 1, 0);
    DlgSend(Object(kQDown), 0, kDlgMsgSetValue, 0, 0, 0);
    // The focus must be outside the list, or the store would leave the key as it was.
    SetFocus(pagefixture::Page::Item(kQField));
    ASSERT_EQ(Op(2), 0);
    EXPECT_EQ(Item(0), "1\tSum\tStigende");
    uint8_t* payload = static_cast<uint8_t*>(MemAllocBlock(kSortKeyPayload));
    // A nonzero answer is how the list says that the key carries no payload.
    EXPECT_NE(DlgSend(Object(kQKeys), 0, kSortKeyPayloadGet, 0, 0, MemFarOf(payload)), 0) << "no payload";
    MemFreeBlock(payload);
    UserRunUntilIdle();
    const char* tmp = std::getenv("TMPDIR");
    UserFlushScreen();
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/sort_keys_query.png").c_str());
}

}  // namespace

namespace {

// The service below captures nothing, so the test hands it the key number through this variable,
// set anew before each query.
int32_t g_pausedKey = -1;

// With a macro paused on the sort key command, the query that otherwise selects the last item
// selects the key the macro names, counted from 0.
TEST_F(SortKeys, AMacroPausedOnTheSortKeyCommandMakesItsKeyCurrent) {
    SortKeyServices s;
    s.pausedCommand = [] { return kSortKeyCommand; };
    s.propertyNumber = [](uint16_t property, uint16_t category, int32_t* value) -> int16_t {
        // Any other property or category is answered with a failure, so the list gets a number
        // only if it asks for exactly this pair.
        if (property != kSortKeyPausedProperty || category != kSortKeyPausedCategory) return -1;
        *value = g_pausedKey;
        return 0;
    };
    SortKeyServicesSet(s);
    struct Case {
        int32_t named;
        int16_t current;
    } cases[] = {{1, 1}, {0, 0}, {3, 3}, {4, 3}, {-1, 3}};   // beyond the list: the new-key line
    for (const Case& c : cases) {
        g_pausedKey = c.named;
        // No case expects item 2, so a query that left the selection alone would fail every one of
        // them.
        Choose(2);
        DlgSend(Object(kKeys), 0, kSortKeyQuery, 0, 1, 0);
        EXPECT_EQ(DlgSend(Object(kKeys), 0, LB_GETCURSEL, 0, 0, 0), c.current) << c.named;
    }
    // The services outlive the test, so the defaults are put back for the tests that follow; the
    // checks above are EXPECTs, which do not return early and skip this.
    SortKeyServicesSet(SortKeyServices{});
}

}  // namespace
