// The range-entry field points in the sheet: its select button starts at
// the range the field names (or at the cell pointer), the movement keys
// move the free corner and the text follows the range pointed at, '.' turns
// the corner, Escape gives back the text the field had, and a typed key
// ends pointing and is typed. The sheet here is a small stand-in that keeps
// a pointer, an anchor and the target the pointer returns to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

struct RangeField : pagefixture::Page {
    enum : uint16_t { kRange, kOther, kOk };
    void SetUp() override {
        static const HINSTANCE pictures = LoadLibrary("QZWHEAP.DLL");
        ASSERT_NE(pictures, 0);
        ASSERT_NO_FATAL_FAILURE(Load(
            {
                {kSlotRangeEdit, 31, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 8, 90, 12, 0x10},
                {kSlotEdit, 32, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 26, 90, 12},
                {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 8, 40, 14},
            },
            kRange, 170, 50));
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

TEST_F(RangeField, EscapeGivesBackTheTextAndATypedKeyEndsPointing) {
    SetText("B2");
    PressSelect();
    Key(kKeyDown);
    EXPECT_EQ(Text(), "B2..B3");
    EXPECT_EQ(Key(kKeyEscape), 1) << "Escape stays in the field and does not cancel the page";
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Text(), "B2");
    EXPECT_EQ(g_sheet.ends, 1);

    // Typing: the pointed range is selected, so the key replaces it.
    PressSelect();
    EXPECT_EQ(Key('x'), 0) << "a typed key goes on to the field";
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Key(kKeyDown), 0) << "while typing the arrows are the field's";
    EXPECT_EQ(CellText(g_sheet.pointer), "D10");

}

TEST_F(RangeField, WithoutTheSheetThePressOnlyBeeps) {
    EditPointServicesSet(EditPointServices{});
    SetText("B2");
    PressSelect();
    EXPECT_FALSE(RangeEditPointing(Object(kRange)));
    EXPECT_EQ(Text(), "B2");
}

}  // namespace
