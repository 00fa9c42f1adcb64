// The dialog value loader over a page with a binding table: each control
// shows the value of its key as its kind says; a key the property layer
// does not know leaves its control alone; a read-only entry is never
// written; a range proposed for the page's current control starts the
// page by stepping on. The values come from a paused macro's arguments,
// which answer every key that names an argument.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "commands/props/props.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "commands/props/values.h"
#include "display/props/props.h"
#include "display/props/setter.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/names/rangenames.h"
#include "dialogs/controls/tests/page_fixture.h"
#include "frame/keys/keycodes.h"

namespace {

using pagefixture::Control;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

enum : uint16_t { kText, kCheck, kRadioA, kRadioB, kRadioC, kMask, kList, kUnknown, kReadOnly, kRange, kList2, kCount };

std::vector<Control> Controls() {
    return {
        {kSlotEdit, 101, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 8, 80, 12},
        {kSlotCheckBox, 102, "Gimbutton", "&Sjekk", kChild | BS_CHECKBOX | WS_TABSTOP, 8, 24, 80, 10},
        {kSlotCheckButton, 103, "Gimbutton", "&A", kChild | BS_RADIOBUTTON | WS_GROUP, 8, 36, 40, 10},
        {kSlotCheckButton, 104, "Gimbutton", "&B", kChild | BS_RADIOBUTTON, 8, 48, 40, 10},
        {kSlotCheckButton, 105, "Gimbutton", "&C", kChild | BS_RADIOBUTTON, 8, 60, 40, 10},
        {kSlotCheckBox, 106, "Gimbutton", "&Maske", kChild | BS_CHECKBOX, 8, 72, 80, 10},
        {kSlotList, 107, "Gimlistbox", "", kChild | WS_BORDER | LBS_NOTIFY, 100, 8, 80, 50},
        {kSlotEdit, 108, "Davirid", "", kChild | WS_BORDER, 100, 60, 80, 12},
        {kSlotEdit, 109, "Davirid", "", kChild | WS_BORDER, 100, 74, 80, 12},
        {kSlotEdit, 110, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 100, 88, 80, 12},
        {kSlotList, 111, "Gimlistbox", "", kChild | WS_BORDER | LBS_NOTIFY, 190, 8, 60, 50},
    };
}

struct Binding {
    uint16_t control;
    uint8_t option;
    uint8_t type;
    uint16_t selector;
    uint16_t property;
};

// The macro's arguments: argument n's text, or a choice word.
std::map<int, std::string> g_args;

int ArgText(int n, char* buffer, size_t size) {
    auto it = g_args.find(n);
    if (it == g_args.end()) return 1;
    std::snprintf(buffer, size, "%s", it->second.c_str());
    return 0;
}
uint16_t Paused() { return 3999; }

struct Values : pagefixture::Page {
    // The fixture's page with the binding table after the objects.
    void LoadBound(const std::vector<Binding>& bindings, uint16_t focus) {
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), focus, 200, 110, [&](pagefixture::Bytes& d) {
            uint16_t table = static_cast<uint16_t>(d.b.size());
            for (const Binding& b : bindings) {
                d.Add16(pagefixture::ObjectAt(b.control));
                d.Add8(b.option);
                d.Add8(b.type);
                d.Add16(b.selector);
                d.Add16(b.property);
                d.Add16(0);
                d.Add32(0);
            }
            d.W(kPageRecordOffset + kPageBindingCount, static_cast<uint16_t>(bindings.size()));
            d.W(kPageRecordOffset + kPageBindings, table);
        }));
        PropHooks hooks;
        hooks.pausedCommand = Paused;
        hooks.pausedArgText = ArgText;
        PropSetHooks(hooks);
    }
    void TearDown() override {
        // The page closes: its lists go with it.
        if (page != 0) DlgValuesFree(page);
        PropSetHooks({});
        g_args.clear();
        RangeNamesReset();
        // The format bindings read styles, which give the file a style pool.
        StylePoolsReset();
        pagefixture::Page::TearDown();
    }
    // The list block entry n keeps while the page is open (far), 0 when none.
    uint32_t ListBlockOf(uint16_t n) const {
        return DlgRd32(DlgAt(page, static_cast<uint16_t>(DlgRd16(page, kPageBindings) + n * kBindingSize)), 10);
    }

    std::string TextOf(uint16_t i) {
        char* out = static_cast<char*>(MemAllocBlock(600));
        DlgSend(Object(i), 0, 13, 0, 0, MemFarOf(out));
        std::string s = out;
        MemFreeBlock(out);
        return s;
    }
    int ValueOf(uint16_t i) { return DlgSend(Object(i), 0, kDlgMsgGetValue, 0, 0, 0); }
    void SetTextOf(uint16_t i, const char* text) { DlgSend(Object(i), 0, 12, 0, 0, pagefixture::FarText(text)); }
};

std::string Word(uint16_t w) { return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

TEST_F(Values, EachControlShowsItsKeysValueAsItsKindSays) {
    // Property words carry the macro argument that answers them.
    ASSERT_NO_FATAL_FAILURE(LoadBound(
        {
            {kText, 0x04, 0x02, kPropInfo, 0x1000 | 44},
            {kCheck, 0x01, 0x01, kPropState, 0x2000 | 1029},
            {kRadioA, 0x80, 0x01, kPropState, 0x3000 | 769},
            {kRadioB, 0x81, 0x01, kPropState, 0x3000 | 769},
            {kRadioC, 0x82, 0x01, kPropState, 0x3000 | 769},
            {kMask, 0x44, 0x01, kPropState, 0x4000 | 1031},
            {kReadOnly, 0x00, 0x00, kPropInfo, 0x5000 | 41},
        },
        kText));
    g_args = {{1, "Kvartalstall"}, {2, Word(1)}, {3, Word(2)}, {4, Word(0x0C)}, {5, "skrives ikke"}};
    uint16_t key = 99;
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(TextOf(kText), "Kvartalstall");
    EXPECT_EQ(ValueOf(kCheck), 1);
    // Only the button whose option is the value is on.
    EXPECT_EQ(ValueOf(kRadioA), 0);
    EXPECT_EQ(ValueOf(kRadioB), 0);
    EXPECT_EQ(ValueOf(kRadioC), 1);
    // Option 4 as a mask of the value 0x0C: on.
    EXPECT_EQ(ValueOf(kMask), 1);
    EXPECT_EQ(TextOf(kReadOnly), "");
}

TEST_F(Values, AnUnknownKeyLeavesItsControlAndTheNextEntryStillLoads) {
    ASSERT_NO_FATAL_FAILURE(LoadBound(
        {
            // A file property no handler serves, without a macro argument.
            {kUnknown, 0, 0x02, kPropFile, 1999},
            {kText, 0, 0x02, kPropInfo, 0x1000 | 44},
        },
        kText));
    SetTextOf(kUnknown, "som f\xF8r");
    g_args = {{1, "neste"}};
    uint16_t key = 0;
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    EXPECT_EQ(TextOf(kUnknown), "som f\xF8r");
    EXPECT_EQ(TextOf(kText), "neste");
}

TEST_F(Values, ARangeProposedForTheCurrentControlStepsOnOrEntersAsTheControlAsks) {
    struct Case {
        uint16_t focus;
        uint32_t behaviour;
        uint16_t key;
    };
    for (const Case& c : {Case{kRange, 0, kKeyTab}, Case{kRange, 1, kKeyEnter}, Case{kText, 0, 0}}) {
        // The primary sort key: none is kept, so the pointer's cell is
        // proposed.
        ASSERT_NO_FATAL_FAILURE(LoadBound({{kRange, 0, 0x02, kPropRange, 468}}, c.focus));
        PropSetHooks({});
        DlgWr32(Object(kRange), kObjBehaviour, c.behaviour);
        uint16_t key = 0;
        ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
        EXPECT_EQ(key, c.key) << c.focus << " " << c.behaviour;
        EXPECT_NE(TextOf(kRange), "");
        TearDown();
        res.clear();
    }
}

TEST_F(Values, AListKeyFillsTheListFromTheLayersList) {
    // The key names a macro argument, but a list is never answered by one:
    // its buffer is the list request.
    ASSERT_NO_FATAL_FAILURE(
        LoadBound({{kList, 0, 0x03, static_cast<uint16_t>(kPropObjectList | 15), 0x1000 | 1304}}, kList));
    g_args = {{1, "argumentet"}};
    uint16_t key = 0;
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    // The name-type choice: four texts.
    EXPECT_EQ(DlgSend(Object(kList), 0, LB_GETCOUNT, 0, 0, 0), 4);
    // Loaded again, the list holds the same four, not eight.
    ASSERT_EQ(DlgListRefill(Object(kList)), kErrOk);
    EXPECT_EQ(DlgSend(Object(kList), 0, LB_GETCOUNT, 0, 0, 0), 4);
}

TEST_F(Values, AListKeepsItsRequestWhileThePageIsOpenAndClosingFreesIt) {
    ASSERT_NO_FATAL_FAILURE(LoadBound({{kText, 0x04, 0x02, kPropInfo, 0x1000 | 44},
                                       {kList, 0, 0x03, static_cast<uint16_t>(kPropObjectList | 15), 1304}},
                                      kList));
    g_args = {{1, "tekst"}};
    uint16_t key = 0;
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    EXPECT_EQ(ListBlockOf(0), 0u) << "a text keeps no list";
    uint32_t block = ListBlockOf(1);
    ASSERT_NE(block, 0u);
    // Refilled, and the page opened again without closing: one block each
    // time, the earlier one freed (the sanitizer build sees a leak).
    ASSERT_EQ(DlgListRefill(Object(kList)), kErrOk);
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    EXPECT_NE(ListBlockOf(1), 0u);
    DlgValuesFree(page);
    EXPECT_EQ(ListBlockOf(1), 0u);
    DlgValuesFree(page);   // a second close finds nothing to free
    EXPECT_EQ(DlgSend(Object(kList), 0, LB_GETCOUNT, 0, 0, 0), 4) << "the control keeps its items";
}

TEST_F(Values, TheProgramsOwnValuesFillTheirControlsAndAbsentSourcesLeaveThem) {
    // String 16 of the program's library: a fixed text.
    static const uint8_t kStrings[] = {10, 'F', 'a', 's', 't', ' ', 't', 'e', 'k', 's', 't'};
    res.push_back({nullptr, 6, nullptr, 2, kStrings, sizeof kStrings});
    constexpr uint8_t kProgramText = 0x42, kProgramChoice = 0x41, kProgramList = 0x43;
    constexpr uint8_t kPrintingText = 0x82, kQueryText = 0xE2;
    ASSERT_NO_FATAL_FAILURE(LoadBound(
        {
            {kText, 0, kProgramText, 0, 16},
            {kRange, 8, kProgramText, 0, 0},              // the current error's message
            {kUnknown, 0, kProgramText, 1, 0},            // the recent-files count
            {kCheck, 0x01, kProgramChoice, 2, 0},         // the status bar shown
            {kList, 0, kProgramList, 0, 40},              // decimal places
            {kReadOnly, 0, kPrintingText, 0x5000, 12},    // a layer code with no answer
            {kRadioA, 0x80, kProgramChoice, 7, 0},        // nothing the program names
        },
        kText));
    ASSERT_EQ(IniLoad(nullptr), 0);
    IniPutString("FILES", "recfiles", "3");
    ErrSetCurrent(9768, nullptr);
    SetTextOf(kReadOnly, "som f\xF8r");
    DlgSend(Object(kCheck), 0, kDlgMsgSetValue, 0, 1, 0);
    DlgSend(Object(kRadioA), 0, kDlgMsgSetValue, 0, 1, 0);
    uint16_t key = 0;
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    EXPECT_EQ(TextOf(kText), "Fast tekst");
    EXPECT_EQ(TextOf(kRange), ErrMessageText());
    EXPECT_NE(TextOf(kRange), "");
    EXPECT_EQ(TextOf(kUnknown), "3");
    EXPECT_EQ(ValueOf(kCheck), 0) << "no status bar in this test";
    ASSERT_EQ(DlgSend(Object(kList), 0, LB_GETCOUNT, 0, 0, 0), 16);
    EXPECT_EQ(ListBlockOf(4), 0u) << "a fixed list keeps no request";
    EXPECT_EQ(TextOf(kReadOnly), "som f\xF8r");
    EXPECT_EQ(ValueOf(kRadioA), 1);

    // The query library's entries, likewise, until a macro waits on a
    // command's dialog: then the property layer answers for them.
    TearDown();
    res.clear();
    ASSERT_NO_FATAL_FAILURE(LoadBound({{kText, 0x04, kQueryText, kPropInfo, 0x1000 | 44}}, kText));
    SetTextOf(kText, "som f\xF8r");
    PropSetHooks({});
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    EXPECT_EQ(TextOf(kText), "som f\xF8r");
}

// A list's choice moving reads its item through the list's key: the
// request the page keeps names the item and holds its text, and the range
// names' list gives the name's range as the item's second text. A control
// without a property list, or an item past the list's end, is refused.
TEST_F(Values, AChoiceReadsItsItemThroughTheListsRequest) {
    constexpr uint16_t kNames = kPropObjectList | 0;
    ASSERT_NO_FATAL_FAILURE(LoadBound({{kList, 0, 0x03, kNames, 1281}, {kText, 0, 0x02, kPropInfo, 44}}, kList));
    PropSetHooks({});
    for (const char* name : {"ALFA", "BETA"}) ASSERT_EQ(RangeNameAssign(name, 0, 0, 0), kErrOk);
    ASSERT_EQ(DlgValuesLoad(page, nullptr), kErrOk);
    ASSERT_EQ(DlgSend(Object(kList), 0, LB_GETCOUNT, 0, 0, 0), 2);
    int beta = DlgListItemFind(Object(kList), "beta");
    ASSERT_GE(beta, 0);
    struct Case {
        uint16_t control;
        uint16_t item;
        uint32_t key;
        uint16_t status;
        int16_t answer;
        const char* text;
        const char* second;
    };
    const auto at = static_cast<uint16_t>(beta);
    const Case cases[] = {
        {kList, at, 0, 0, 0, "BETA", ""},
        {kList, at, 0, kPropListFormat, 0, "BETA", "A1"},
        {kList, at, static_cast<uint32_t>(1281) << 16 | kNames, kPropListFormat, 0, "BETA", "A1"},
        {kList, 2, 0, 0, -1, nullptr, nullptr},   // the list has two items
        {kText, 0, 0, 0, -1, nullptr, nullptr},   // a text keeps no list
    };
    for (const Case& c : cases) {
        PropListRequest* request = nullptr;
        uint16_t status = c.status;
        EXPECT_EQ(DlgListValueSet(Object(c.control), c.item, c.key, &request, &status), c.answer) << c.item;
        if (c.text == nullptr) continue;
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->item, c.item);
        EXPECT_STREQ(request->current, c.text);
        EXPECT_STREQ(request->second, c.second) << c.status;
        EXPECT_EQ(status, kPropStatusDelivered);
    }
    EXPECT_EQ(DlgListItemFind(Object(kList), "GAMMA"), -1);
    EXPECT_EQ(DlgListItemFind(Object(kText), "ALFA"), -1);
}

TEST_F(Values, AnEmptyListIsNotReadAndSaysSo) {
    // The range names: none in this test.
    ASSERT_NO_FATAL_FAILURE(LoadBound({{kList, 0, 0x03, kPropObjectList, 1281}}, kList));
    ASSERT_EQ(DlgValuesLoad(page, nullptr), kErrOk);
    PropListRequest* request = nullptr;
    uint16_t status = 0;
    EXPECT_EQ(DlgListValueSet(Object(kList), 0, 0, &request, &status), 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->count, 0);
    EXPECT_EQ(status, kPropListEmpty);
}

// A list whose object comes from another list's choice is emptied and
// loaded again when that choice moves with the linked form; the plain
// form leaves it as it is.
TEST_F(Values, TheLinkedFormReloadsTheListsThatTakeTheChoice) {
    constexpr uint16_t kNameTypes = kPropObjectList | 15;
    ASSERT_NO_FATAL_FAILURE(
        LoadBound({{kList, 0, 0x03, kNameTypes, 1304}, {kList2, 0, 0x03, kPropObjectList, 1308}}, kList));
    ASSERT_EQ(DlgValuesLoad(page, nullptr), kErrOk);
    for (uint16_t form : {uint16_t{0}, kListValueLinked}) {
        DlgSend(Object(kList2), 0, LB_RESETCONTENT, 0, 0, 0);
        DlgSend(Object(kList2), 0, LB_ADDSTRING, 0, 0, pagefixture::FarText("gammel"));
        uint16_t status = form;
        PropListRequest* request = nullptr;
        ASSERT_EQ(DlgListValueSet(Object(kList), 1, 0, &request, &status), 0);
        // No names in this test: reloaded, the linked list is empty.
        EXPECT_EQ(DlgSend(Object(kList2), 0, LB_GETCOUNT, 0, 0, 0), form == 0 ? 1 : 0) << form;
        EXPECT_EQ(DlgSend(Object(kList), 0, LB_GETCOUNT, 0, 0, 0), 4) << "the chosen list keeps its items";
    }
}

}  // namespace

namespace {

TEST_F(Values, FormatLayerBindingsShowTheLayersValues) {
    FmtSheetSelect(0);
    ASSERT_NE(FmtLayerCurrent(), nullptr);
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(129), "Budsjett 2027"), kErrOk);
    const uint8_t kind = 3;   // print range kind 3 reads as the third button
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(821), &kind), kErrOk);
    constexpr uint8_t kFormatText = 0x80 | 0x02, kFormatChoice = 0x80 | 0x01;
    ASSERT_NO_FATAL_FAILURE(LoadBound(
        {
            {kText, 0x00, kFormatText, 0x5000, 129},
            {kRadioA, 0x80, kFormatChoice, 0x5000, 821},
            {kRadioB, 0x81, kFormatChoice, 0x5000, 821},
            {kRadioC, 0x82, kFormatChoice, 0x5000, 821},
            {kRange, 0x00, kFormatText, 0x4A00, 529},
        },
        kText));
    uint16_t key = 0;
    ASSERT_EQ(DlgValuesLoad(page, &key), kErrOk);
    EXPECT_EQ(TextOf(kText), "Budsjett 2027");
    EXPECT_EQ(ValueOf(kRadioA), 0);
    EXPECT_EQ(ValueOf(kRadioB), 0);
    EXPECT_EQ(ValueOf(kRadioC), 1);
    char size[8] = {};
    std::snprintf(size, sizeof size, "%d", FmtFontEntry(0)->size);
    EXPECT_EQ(TextOf(kRange), size) << "the cell pointer's point size";
}

}  // namespace
