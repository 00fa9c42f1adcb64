// The range-entry field points in the sheet: its select button starts at
// the range the field names (or at the cell pointer), the movement keys
// move the free corner and the text follows the range pointed at, '.' turns
// the corner, Escape puts back what the page proposed, and a typed key
// ends pointing and is typed. Escape while typing empties the field, then
// brings the proposal back. A field that takes a list of ranges points the
// range under the caret and starts the next one when a separator is typed.
// Leaving a field commits its text; the name key selects the range under
// the caret for the name handed back.
// The sheet here is a small stand-in that keeps a pointer, an anchor and
// the target the pointer returns to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/addr.h"
#include "dialogs/controls/tests/page_fixture.h"
#include "dialogs/hooks.h"
#include "frame/keys/keycodes.h"
#include "frame/modes/services.h"
#include "frame/point/editpoint.h"

namespace {

using pagefixture::Control;
using pagefixture::FarText;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// The stand-in sheet: columns A-Z, rows 1-99.
struct Cell {
    int column = 0, row = 0;
};
struct Sheet {
    Cell pointer, anchor, target;
    bool anchored = false, pointing = false;
    int ends = 0;
} g_sheet;

std::string CellText(Cell c) { return std::string(1, static_cast<char>('A' + c.column)) + std::to_string(c.row + 1); }

bool ParseCell(const char* text, Cell* out) {
    const char* colon = std::strchr(text, ':');
    if (colon != nullptr) text = colon + 1;
    if (*text < 'A' || *text > 'Z') return false;
    out->column = *text - 'A';
    out->row = std::atoi(text + 1) - 1;
    return out->row >= 0;
}

ErrCode FakeRangeParse(const char* text, RangeRecord* out) {
    Cell a, b;
    std::string s = text;
    size_t dots = s.find("..");
    if (!ParseCell(s.substr(0, dots).c_str(), &a)) return kErrBadRef;
    b = a;
    if (dots != std::string::npos && !ParseCell(s.substr(dots + 2).c_str(), &b)) return kErrBadRef;
    *out = RangeMake(AddrMake(static_cast<uint32_t>(a.column), static_cast<uint32_t>(a.row), 0),
                     AddrMake(static_cast<uint32_t>(b.column), static_cast<uint32_t>(b.row), 0));
    return kErrOk;
}

EditPointServices FakePointing() {
    EditPointServices s{};
    s.begin = [] {
        g_sheet.pointing = true;
        g_sheet.target = g_sheet.pointer;
        return 0;
    };
    s.keyMove = [](EditKey key) {
        switch (key) {
            case kKeyUp: if (g_sheet.pointer.row > 0) --g_sheet.pointer.row; return true;
            case kKeyDown: ++g_sheet.pointer.row; return true;
            case kKeyLeft: if (g_sheet.pointer.column > 0) --g_sheet.pointer.column; return true;
            case kKeyRight: ++g_sheet.pointer.column; return true;
            default: return false;
        }
    };
    s.anchorOrRotate = [] {
        if (g_sheet.anchored) {
            std::swap(g_sheet.anchor, g_sheet.pointer);
        } else {
            g_sheet.anchored = true;
            g_sheet.anchor = g_sheet.pointer;
        }
    };
    s.text = [](char* out, size_t size) {
        std::string t = g_sheet.anchored ? CellText(g_sheet.anchor) + ".." + CellText(g_sheet.pointer)
                                         : CellText(g_sheet.pointer);
        return static_cast<size_t>(std::snprintf(out, size, "%s", t.c_str()));
    };
    s.end = [] {
        g_sheet.pointing = g_sheet.anchored = false;
        g_sheet.pointer = g_sheet.target;
        ++g_sheet.ends;
    };
    return s;
}

// The page's proposal for the range field, read again through the binding.
DlgFar g_bound = 0;
const char* g_proposal = "";

struct RangeField : pagefixture::Page {
    enum : uint16_t { kRange, kOther, kOk };
    // Where the page's one binding entry lies in its definition.
    size_t bindingAt = 0;
    virtual uint32_t FieldBehaviour() { return 0; }
    void SetUp() override {
        static const HINSTANCE pictures = LoadLibrary("QZWHEAP.DLL");
        ASSERT_NE(pictures, 0);
        ASSERT_NO_FATAL_FAILURE(Load(
            {
                {kSlotRangeEdit, 31, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 8, 90, 12, 0x10,
                 FieldBehaviour()},
                {kSlotEdit, 32, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 26, 90, 12},
                {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 8, 40, 14},
            },
            kRange, 170, 50, [this](pagefixture::Bytes& d) {
                // One binding entry, naming the range field once it is known.
                bindingAt = d.b.size();
                for (uint16_t i = 0; i < 14; ++i) d.Add8(0);
                d.W(kPageRecordOffset + kPageBindingCount, 1);
                d.W(kPageRecordOffset + kPageBindings, static_cast<uint16_t>(bindingAt));
            }));
        DlgWr16(DlgAt(def, static_cast<uint16_t>(bindingAt)), 0, FarOffset(Object(kRange)));
        g_bound = Object(kRange);
        g_proposal = "";
        DlgHooks hooks{};
        hooks.listBindingRefill = [](uint32_t, uint8_t binding) {
            if (binding == 0) DlgSend(g_bound, 0, 12, 0, 0, FarText(g_proposal));
        };
        DlgHooksSet(hooks);
        ArgSeparatorSet(',');
        g_sheet = Sheet{};
        g_sheet.pointer = {3, 9};   // D10
        EditPointServicesSet(FakePointing());
        ModeServices m{};
        m.rangeParse = FakeRangeParse;
        m.gotoText = [](const char* text) {
            Cell c;
            if (!ParseCell(text, &c)) return kErrBadRef;
            g_sheet.pointer = c;
            return kErrOk;
        };
        ModeServicesSet(m);
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    void TearDown() override {
        EditPointServicesSet(EditPointServices{});
        ModeServicesSet(ModeServices{});
        pagefixture::Page::TearDown();
    }
    std::string Text() {
        char out[128] = {};
        DlgSend(Object(kRange), 0, 13, 0, 0, FarText(std::string(127, ' ').c_str()));
        GetWindowText(Item(kRange), out, sizeof out);
        return out;
    }
    void SetText(const char* text) {
        DlgSend(Object(kRange), 0, 12, 0, 0, FarText(text));
        DlgSend(Object(kRange), 0, kDlgMsgRefresh, 0, 0, 0);
    }
    void PressSelect() {
        RECT b = ScreenRect(GetDlgItem(dialog, 31 + 50));
        Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    // A key offered to the field as the toolkit offers it: 1 when taken.
    int16_t Key(uint32_t key) { return DlgSend(Object(kRange), 0, kDlgMsgNotify, 0, kDlgNotifyKeyOffered, key); }
    // A key as the page's loop hands it on: offered first, then, when the
    // field did not take it, to the edit.
    void Press(uint32_t key) {
        if (Key(key) == 0)
            DlgSend(Object(kRange), 0, kDlgMsgKeyUnhandled, 0, static_cast<uint16_t>(key & 0xFF), key);
    }
    void Type(const char* text) {
        for (; *text != 0; ++text) Press(static_cast<uint8_t>(*text));
    }
    void Caret(uint16_t at) { DlgSend(Object(kRange), 0, 1025, 0, 0, MAKELONG(at, at)); }
    // The page's focus comes to the field, and leaves it.
    void FocusIn() { DlgSend(Object(kRange), 0, kDlgMsgFocusGained, 0, 0, Object(kRange)); }
    void FocusOut() { DlgSend(Object(kRange), 0, kDlgMsgFocusLost, 0, 0, Object(kRange)); }
    uint16_t CaretNow() { return EditRecordOf(Object(kRange))->caret; }
};

struct PointCase {
    const char* text;                // the field's text before the button
    std::vector<uint32_t> keys;      // keys offered while pointing
    const char* shown;               // the field's text afterwards
};

TEST_F(RangeField, TheSelectButtonPointsFromTheFieldsRangeAndTheTextFollowsTheKeys) {
    const PointCase cases[] = {
        {"", {}, "D10..D10"},                                    // the cell pointer's cell
        {"", {kKeyDown, kKeyDown, kKeyRight}, "D10..E12"},       // the range grows from it
        {"B2..C3", {}, "B2..C3"},                                // the field's own range
        {"B2..C3", {kKeyDown}, "B2..C4"},                        // its far corner moves
        {"B2..C3", {'.', kKeyUp}, "C3..B1"},                     // the corner turned
        {"nonsense", {kKeyRight}, "D10..E10"},                   // unreadable: from the pointer
    };
    for (const PointCase& c : cases) {
        g_sheet = Sheet{};
        g_sheet.pointer = {3, 9};
        SetText(c.text);
        PressSelect();
        ASSERT_TRUE(RangeEditPointing(Object(kRange))) << c.text;
        for (uint32_t k : c.keys) EXPECT_EQ(Key(k), 1) << c.text << ": a pointing key is taken";
        EXPECT_EQ(Text(), c.shown) << c.text;
        // Enter keeps the range and goes on to the page's default button.
        EXPECT_EQ(Key(kKeyEnter), 0) << c.text;
        EXPECT_FALSE(RangeEditPointing(Object(kRange)));
        EXPECT_EQ(Text(), c.shown) << c.text;
        EXPECT_EQ(CellText(g_sheet.pointer), "D10") << c.text << ": the pointer went back";
    }
}

TEST_F(RangeField, EscapeWhilePointingPutsBackTheProposalAndATypedKeyEndsPointing) {
    g_proposal = "A5";
    SetText("B2");
    PressSelect();
    Key(kKeyDown);
    EXPECT_EQ(Text(), "B2..B3");
    EXPECT_EQ(Key(kKeyEscape), 1) << "Escape stays in the field and does not cancel the page";
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Text(), "A5") << "what the page proposed, not what was pointed";
    EXPECT_EQ(g_sheet.ends, 1);
    EXPECT_EQ(CellText(g_sheet.pointer), "D10");
    // The field still points: a movement key points from the proposal.
    EXPECT_EQ(Key(kKeyDown), 1);
    EXPECT_TRUE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Text(), "A5..A6");
    EXPECT_EQ(Key(kKeyEnter), 0);

    // Typing: the pointed range is selected, so the key replaces it.
    PressSelect();
    EXPECT_EQ(Key('x'), 0) << "a typed key goes on to the field";
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Key(kKeyDown), 0) << "while typing the arrows are the field's";
    EXPECT_EQ(CellText(g_sheet.pointer), "D10");
}

// Escape in a field that does not point: each step is the key's answer (1
// taken, 0 handed on to the page, which cancels) and the text after it.
struct EscapeCase {
    const char* given;      // text the page put in the field
    const char* typed;      // then typed by the user
    const char* proposal;   // what the page proposes when asked again
    std::vector<std::pair<int16_t, const char*>> steps;
};

TEST_F(RangeField, EscapeWhileTypingEmptiesTheFieldAndThenBringsBackThePagesProposal) {
    const EscapeCase cases[] = {
        {"B2", "", "A5", {{1, ""}, {1, "A5"}, {1, ""}}},     // the page's text: emptied, then proposed again
        {"", "b2", "A5", {{1, ""}, {0, ""}}},                // the user's own text: emptied, then the page goes
        {"B2", "", "", {{1, ""}, {0, ""}}},                  // nothing to propose: the page goes
        {"B2", "c", "A5", {{1, ""}, {0, ""}}},               // typed over the page's text: the user's
    };
    for (const EscapeCase& c : cases) {
        g_proposal = c.proposal;
        SetText(c.given);
        DlgSend(Object(kRange), 0, 1025, 0, 0, MAKELONG(0, 100));
        Type(c.typed);
        int step = 0;
        for (const auto& [taken, text] : c.steps) {
            EXPECT_EQ(Key(kKeyEscape), taken) << c.given << "/" << c.typed << " step " << step;
            EXPECT_EQ(Text(), text) << c.given << "/" << c.typed << " step " << step;
            ++step;
        }
        EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    }
}

// A page whose trigger fills the field and that binds it to nothing (the
// sort page's data range): the second Escape gives back the text the page
// gave, and only a text the user typed lets the page go.
TEST_F(RangeField, AFieldThePageBindsToNothingGetsBackTheTextThePageGaveIt) {
    DlgWr16(DlgAt(def, static_cast<uint16_t>(bindingAt)), 0, 0);
    const EscapeCase cases[] = {
        {"A1..B4", "", "", {{1, ""}, {1, "A1..B4"}, {1, ""}, {1, "A1..B4"}}},
        {"A1..B4", "c3", "", {{1, ""}, {0, ""}}},
        {"", "b2", "", {{1, ""}, {0, ""}}},
    };
    for (const EscapeCase& c : cases) {
        SetText(c.given);
        DlgSend(Object(kRange), 0, 1025, 0, 0, MAKELONG(0, 100));
        Type(c.typed);
        int step = 0;
        for (const auto& [taken, text] : c.steps) {
            EXPECT_EQ(Key(kKeyEscape), taken) << c.given << "/" << c.typed << " step " << step;
            EXPECT_EQ(Text(), text) << c.given << "/" << c.typed << " step " << step;
            ++step;
        }
    }
}

TEST_F(RangeField, AFieldEmptiedOrProposedAgainPointsWithTheNextMovementKey) {
    // Proposed again by Escape: the proposal is where pointing starts.
    g_proposal = "A5";
    SetText("B2");
    Key(kKeyEscape);
    Key(kKeyEscape);
    ASSERT_EQ(Text(), "A5");
    EXPECT_EQ(Key(kKeyRight), 1);
    EXPECT_EQ(Text(), "A5..B5");
    Key(kKeyEnter);

    // Emptied by Delete: from the cell pointer.
    SetText("B2");
    DlgSend(Object(kRange), 0, 1025, 0, 0, MAKELONG(0, 2));
    Press(kKeyDelete);
    ASSERT_EQ(Text(), "");
    EXPECT_EQ(Key(kKeyDown), 1);
    EXPECT_EQ(Text(), "D10..D11");
    Key(kKeyEnter);

    // A typed text keeps the arrows for the caret.
    SetText("");
    Type("b2");
    EXPECT_EQ(Key(kKeyLeft), 0);
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
}

TEST_F(RangeField, WithoutTheSheetThePressOnlyBeeps) {
    EditPointServicesSet(EditPointServices{});
    SetText("B2");
    PressSelect();
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Text(), "B2");
}

struct CommitCase {
    const char* typed;
    const char* shown;   // the field's text once the focus left it
};

TEST_F(RangeField, LeavingTheFieldWritesBackWholeColumnsAndLeavesOtherTextsAsTyped) {
    const CommitCase cases[] = {
        {"C8192..C1", "C1..C8192"},   // whole columns, turned round
        {"C99..C1", "C99..C1"},       // not whole columns: as typed
        {"nonsense", "nonsense"},
        {"", ""},
    };
    for (const CommitCase& c : cases) {
        SetText("");
        FocusIn();
        Type(c.typed);
        FocusOut();
        EXPECT_EQ(Text(), c.shown) << c.typed;
        EXPECT_FALSE(RangeEditPointing(Object(kRange)));
        // Back in the field the arrows are the caret's again.
        FocusIn();
        EXPECT_EQ(Key(kKeyLeft), 0) << c.typed;
        FocusOut();
    }
}

TEST_F(RangeField, LeavingTheFieldWhilePointingKeepsThePointedRangeAndThePointerGoesBack) {
    SetText("B2");
    FocusIn();
    PressSelect();
    FocusIn();
    Key(kKeyDown);
    ASSERT_EQ(Text(), "B2..B3");
    FocusOut();
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Text(), "B2..B3");
    EXPECT_EQ(CellText(g_sheet.pointer), "D10");
    EXPECT_EQ(g_sheet.ends, 1);
}

TEST_F(RangeField, WhileAMacroDrivesThePageLeavingTheFieldWritesNothingBack) {
    DlgHooks hooks = DlgHooksGet();
    hooks.macroActive = [] { return 1; };
    DlgHooksSet(hooks);
    SetText("");
    FocusIn();
    Type("C8192..C1");
    FocusOut();
    EXPECT_EQ(Text(), "C8192..C1");
}

TEST_F(RangeField, TheFieldsWordSaysWhichNamesPageItAsksFor) {
    const std::pair<uint16_t, int16_t> cases[] = {{0, 741}, {0x02, 746}, {0x04, 747}, {0x01, 741}};
    for (const auto& [word, page] : cases) {
        DlgWr16(Object(kRange), 48, word);
        EXPECT_EQ(DlgSend(Object(kRange), 0, kDlgMsgPageToShow, 0, 0, 0), page) << word;
    }
}

TEST_F(RangeField, WhilePointingTheNameKeyTakesThePointedRangeForTheName) {
    SetText("B2");
    PressSelect();
    Key(kKeyDown);
    ASSERT_EQ(Text(), "B2..B3");
    EXPECT_EQ(Key(kKeyName), 1);
    DlgSend(Object(kRange), 0, 2088, 0, 0, FarText("INNTEKT"));
    EXPECT_EQ(Text(), "INNTEKT");
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(CellText(g_sheet.pointer), "D10");
}

// A field that takes a list of ranges.
struct ListField : RangeField {
    uint32_t FieldBehaviour() override { return 0x02; }
};

struct ListCase {
    char separator;                  // the argument separator in force
    const char* text;
    uint16_t caret;
    std::vector<uint32_t> keys;      // kKeyPointRange stands for the select button
    const char* shown;
};

TEST_F(ListField, PointingWorksOnTheRangeUnderTheCaretAndASeparatorStartsTheNext) {
    const ListCase cases[] = {
        {',', "A1..B2", 6, {';'}, "A1..B2;D10..D10"},                     // the next range from the pointer
        {',', "A1..B2", 6, {',', kKeyDown, kKeyRight}, "A1..B2,D10..E11"},
        {',', "A1..B2,C3", 8, {kKeyPointRange, kKeyDown}, "A1..B2,C3..C4"},   // the others stay
        {',', "A1..B2,C3", 1, {kKeyPointRange, kKeyRight}, "A1..C2,C3"},
        {',', "A1..B2", 0, {kKeyPointRange, kKeyRight, ';'}, "A1..C2;D10..D10"},  // on from pointing
        {',', "A1..B2", 6, {';', kKeyDown, kKeyEscape}, "A1..B2"},         // a range just begun goes
        {',', "A1..B2,C3", 8, {kKeyPointRange, kKeyDown, kKeyEscape}, "A1..B2,C3"},  // gets back its text
        {',', "A1..B2", 2, {';'}, "A1;..B2"},                              // inside a range: just a character
        {'.', "A1..B2", 6, {'.'}, "A1..B2."},                              // '.' is the range operator's
        {'.', "A1..B2", 6, {';'}, "A1..B2;D10..D10"},
        {'.', "A1..B2.C3", 8, {kKeyPointRange, kKeyDown}, "A1..B2.C3..C4"},
    };
    for (const ListCase& c : cases) {
        std::string what = std::string(c.text) + " sep " + c.separator;
        ArgSeparatorSet(c.separator);
        g_sheet = Sheet{};
        g_sheet.pointer = {3, 9};
        SetText(c.text);
        Caret(c.caret);
        for (uint32_t k : c.keys) Press(k);
        EXPECT_EQ(Text(), c.shown) << what;
        // Enter ends pointing with the list as it stands.
        Key(kKeyEnter);
        EXPECT_FALSE(RangeEditPointing(Object(kRange))) << what;
        EXPECT_EQ(Text(), c.shown) << what;
        EXPECT_EQ(CellText(g_sheet.pointer), "D10") << what << ": the pointer went back";
    }
}

struct StepCase {
    char separator;
    const char* text;
    uint16_t caret;
    uint32_t key;
    uint16_t to;
};

TEST_F(ListField, CtrlArrowsStepFromRangeToRange) {
    const StepCase cases[] = {
        {',', "A1..B2,C3", 1, 0x1890, 7},        // Ctrl+Right: to the next range
        {'.', "A1..B2.C3", 1, 0x1890, 7},        // over "..", which is no separator
        {',', "A1..B2,C3", 7, 0x1890, 9},        // from the last: to the end
        {',', "A1..B2;C3,D4", 8, 0x1891, 7},     // Ctrl+Left: to the start of this range
        {',', "A1..B2;C3,D4", 7, 0x1891, 0},     // from a start: to the one before
    };
    for (const StepCase& c : cases) {
        ArgSeparatorSet(c.separator);
        SetText(c.text);
        Caret(c.caret);
        EXPECT_EQ(Key(c.key), 1) << c.text;
        EXPECT_EQ(CaretNow(), c.to) << c.text << " from " << c.caret;
        EXPECT_EQ(Text(), c.text);
    }
    // With Shift the selection stretches over the range stepped across.
    ArgSeparatorSet(',');
    SetText("A1..B2,C3");
    Caret(0);
    Key(0x1892);
    EXPECT_EQ(EditRecordOf(Object(kRange))->anchor, 0);
    EXPECT_EQ(CaretNow(), 7);
}

// The name key selects the range under the caret (the page of names it
// asks for does not come up without a program); the name handed back
// takes that range's place, the others stay.
TEST_F(ListField, TheNameKeySelectsTheRangeUnderTheCaretAndTheNameHandedBackReplacesIt) {
    struct NameCase {
        const char* text;
        uint16_t caret;
        const char* after;
    };
    const NameCase cases[] = {
        {"A1..B2,C3,D4", 8, "A1..B2,INNTEKT,D4"},
        {"A1..B2,C3,D4", 0, "INNTEKT,C3,D4"},
        {"A1..B2,C3,D4", 12, "A1..B2,C3,INNTEKT"},
        {"", 0, "INNTEKT"},
    };
    for (const NameCase& c : cases) {
        SetText(c.text);
        Caret(c.caret);
        EXPECT_EQ(Key(kKeyName), 1) << c.text;
        DlgSend(Object(kRange), 0, 2088, 0, 0, FarText("INNTEKT"));
        EXPECT_EQ(Text(), c.after) << c.text << " at " << c.caret;
    }
}

TEST_F(ListField, LeavingTheFieldCommitsOnlyTheRangeUnderTheCaret) {
    SetText("");
    FocusIn();
    Type("B2..A1,C8192..C1");
    FocusOut();
    EXPECT_EQ(Text(), "B2..A1,C1..C8192");
}

// The page's logic hands arguments in and out through text pairs: {far
// Windows text, u16 size/length, far internal text, u16 size/length}.
struct PairBuffers {
    char* host = static_cast<char*>(MemAllocBlock(64));
    char* internal = static_cast<char*>(MemAllocBlock(64));
    uint8_t* pair = static_cast<uint8_t*>(MemAllocBlock(kTextPairSize));
    PairBuffers(uint16_t hostSize, uint16_t internalSize) {
        std::memset(host, 'x', 64);
        std::memset(internal, 'x', 64);
        DlgWr32(MemFarOf(pair), 0, MemFarOf(host));
        DlgWr16(MemFarOf(pair), 4, hostSize);
        DlgWr32(MemFarOf(pair), 6, MemFarOf(internal));
        DlgWr16(MemFarOf(pair), 10, internalSize);
    }
    ~PairBuffers() {
        MemFreeBlock(host);
        MemFreeBlock(internal);
        MemFreeBlock(pair);
    }
    uint32_t Far() const { return MemFarOf(pair); }
    uint16_t HostLength() const { return DlgRd16(Far(), 4); }
};

TEST_F(ListField, TheArgumentUnderTheCaretIsGivenOutCutToTheCallersBuffers) {
    const struct {
        const char* text;
        uint16_t caret;
        uint16_t size;
        const char* given;
    } cases[] = {
        {"A1..B2,C3..D9", 9, 64, "C3..D9"},   // the second argument
        {"A1..B2,C3..D9", 2, 64, "A1..B2"},   // the first
        {"A1..B2,C3..D9", 9, 4, "C3."},       // cut to the buffer less one
        {"", 0, 64, ""},                      // an empty selection gives empty texts
    };
    for (const auto& c : cases) {
        SetText(c.text);
        Caret(c.caret);
        PairBuffers b(c.size, c.size);
        EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditGiveArgument, 0, 0, b.Far()), 0);
        EXPECT_STREQ(b.host, c.given) << c.text << " at " << c.caret;
        EXPECT_STREQ(b.internal, c.given) << c.text << " at " << c.caret;
        EXPECT_EQ(b.HostLength(), std::strlen(c.given));
        EXPECT_EQ(b.host[63], 'x') << "nothing past the buffer";
    }
}

TEST_F(ListField, AnArgumentReplacedTakesThePlaceOfTheOneUnderTheCaret) {
    SetText("A1..B2,C3..D9");
    Caret(9);
    PairBuffers out(64, 64);
    DlgSend(Object(kRange), 0, kRangeEditGiveArgument, 0, 0, out.Far());
    char* name = static_cast<char*>(MemAllocBlock(16));
    std::strcpy(name, "KOSTNAD");
    uint8_t* pair = static_cast<uint8_t*>(MemAllocBlock(kTextPairSize));
    std::memset(pair, 0, kTextPairSize);
    DlgWr32(MemFarOf(pair), 0, MemFarOf(name));
    EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditReplaceArgument, 0, 0, MemFarOf(pair)), 0);
    EXPECT_EQ(Text(), "A1..B2,KOSTNAD");
    const DlgEditRecord* r = EditRecordOf(Object(kRange));
    EXPECT_EQ(r->anchor, 7) << "the anchor at the argument's start";
    EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditReplaceArgument, 0, 0, 0), 0) << "no pair: nothing";
    EXPECT_EQ(Text(), "A1..B2,KOSTNAD");
    MemFreeBlock(pair);
    MemFreeBlock(name);
}

TEST_F(ListField, PointingFromTheEndOfAListTypesASeparatorFirst) {
    SetText("A1..B2");
    EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditPointFrom, 0, 1, 0), 1);
    EXPECT_EQ(Text(), "A1..B2;D10..D10") << "the next range from the pointer";
    EXPECT_TRUE(RangeEditPointing(Object(kRange)));
}

TEST_F(RangeField, TheFileOfTheRangeIsAnsweredOnlyForATextThatNamesOne) {
    uint8_t* file = static_cast<uint8_t*>(MemAllocBlock(2));
    file[0] = file[1] = 0x77;
    SetText("B2..C3");
    EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditFileOfRange, 0, 0, MemFarOf(file)), 1);
    EXPECT_EQ(file[0] | file[1] << 8, 0);
    file[0] = file[1] = 0x77;
    SetText("ikke noe");
    EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditFileOfRange, 0, 0, MemFarOf(file)), 0);
    EXPECT_EQ(file[0], 0x77) << "nothing written";
    MemFreeBlock(file);
}

TEST_F(RangeField, TheStateMessagesMakeTheFieldPointOrTypeWithoutShowing) {
    SetText("B2");
    EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditPointFrom, 0, 0, 0), 0);
    EXPECT_EQ(DlgSend(Object(kRange), 0, kDlgMsgMouseOutside, 0, 1, 0), 1) << "pointing";
    EXPECT_EQ(g_sheet.ends, 0);
    DlgSend(Object(kRange), 0, kRangeEditStateSet, 0, 0, 0);
    EXPECT_EQ(DlgSend(Object(kRange), 0, kDlgMsgMouseOutside, 0, 1, 0), 0) << "typing";
    EXPECT_EQ(Key(kKeyDown), 0) << "typing: the arrow is the caret's";
    DlgSend(Object(kRange), 0, kRangeEditStateSet, 0, 1, 0);
    EXPECT_EQ(Key(kKeyDown), 1) << "pointing: the arrow points in the sheet";
    EXPECT_TRUE(RangeEditPointing(Object(kRange)));
}

TEST_F(RangeField, FocusArrivingSelectsTheTextAndARangeLeavesTheFieldPointing) {
    SetText("C1..C8192");
    Caret(2);
    EXPECT_EQ(DlgSend(Object(kRange), 0, kRangeEditFocusArrived, 0, 0, 0), 0);
    EXPECT_EQ(Text(), "C1..C8192");
    const DlgEditRecord* r = EditRecordOf(Object(kRange));
    EXPECT_EQ(r->anchor, 0);
    EXPECT_EQ(r->caret, r->hostLength);
    EXPECT_EQ(Key(kKeyRight), 1) << "the next movement key points";
    FocusOut();
    SetText("nonsense");
    DlgSend(Object(kRange), 0, kRangeEditFocusArrived, 0, 0, 0);
    EXPECT_EQ(Key(kKeyRight), 0) << "no range: the arrow stays the caret's";
}

}  // namespace

namespace {

std::vector<int> g_drawPointing;

TEST_F(RangeField, SelectAndCommitTakesThePropertysTextForTheWholeField) {
    RangeEditServices s;
    s.propertyText = [](uint32_t code, char* out, uint16_t size) -> int16_t {
        if (code != 0x31000182) return -1;
        std::snprintf(out, size, "B2..C3");
        return 0;
    };
    RangeEditServicesSet(s);
    SetText("Q9");
    DlgSend(Object(kRange), 0, kRangeEditSelectCommit, 0, 0, 0x31000182);
    EXPECT_EQ(Text(), "B2..C3");
    // A property that does not read leaves the text, still committed.
    DlgSend(Object(kRange), 0, kRangeEditSelectCommit, 0, 0, 0x31000183);
    EXPECT_EQ(Text(), "B2..C3");
    RangeEditServicesSet(RangeEditServices{});
}

TEST_F(RangeField, TheFocusArrivingStartsTheDrawLayersPointingAndLeavingEndsIt) {
    g_drawPointing.clear();
    RangeEditServices s;
    s.drawLayerPoint = [](int begin) {
        g_drawPointing.push_back(begin);
        return 0;
    };
    RangeEditServicesSet(s);
    FocusIn();
    DlgSend(Object(kRange), 0, kRangeEditFocusArrived, 0, 0, 0);
    DlgSend(Object(kRange), 0, kRangeEditFocusArrived, 0, 0, 0);
    FocusOut();
    EXPECT_EQ(g_drawPointing, (std::vector<int>{1, 0})) << "begun once, ended once";
    RangeEditServicesSet(RangeEditServices{});
}

}  // namespace
