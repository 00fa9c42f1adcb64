// What the user sees of owner-drawn lists and of the small windows an edit
// field carries: colour swatches and dimmed file prefixes painted from the
// list's own model with the choice highlighted, a spin button whose halves
// step the value within its limits, a drop-down list that opens from its
// field, takes a choice by mouse and closes again, and the select button of
// a range field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/controls/tests/page_fixture.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/runtime.h"
#include "platform/gdi/gdi.h"

namespace {

using pagefixture::Control;
using pagefixture::FarText;
using pagefixture::LinkToControl;
using pagefixture::Pixel;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

enum : uint16_t { kSpin, kField, kDrop, kColours, kNames, kFaces, kOk };

std::vector<Control> Controls() {
    return {
        // A spin field of 0..15 in steps of 1.
        {kSlotEdit, 21, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 8, 60, 12, 0, 0x400, {1, 0, 15}},
        // A field with a drop-down list: the list is control 23 and writes
        // its choice into the field.
        {kSlotEdit, 22, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 26, 80, 12, 0x2, 0x1000, {23}},
        {kSlotList, 23, "Gimlistbox", "", WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 8, 38, 80, 40, 0x2, 0x8,
         {0, LinkToControl(kField)}, kStateHidden},
        // Colour swatches: each item is its colour, no text.
        {kSlotList, 24, "Gimlistbox", "", kChild | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_TABSTOP, 100,
         8, 60, 50, uint32_t{kPaintColour} << 24},
        // Names, some with the file they come from in front.
        {kSlotList, 25, "Gimlistbox", "",
         kChild | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_TABSTOP, 100, 62, 120, 30,
         uint32_t{kPaintText} << 24},
        // Face names, each shown in its own face.
        {kSlotList, 26, "Gimlistbox", "",
         kChild | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_TABSTOP, 8, 62, 80, 30,
         uint32_t{kPaintFace} << 24},
        {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 180, 8, 40, 14},
    };
}

struct FieldWindows : pagefixture::Page {
    void SetUp() override {
        // The attached buttons' pictures come from the resource library.
        static const HINSTANCE pictures = LoadLibrary("QZWHEAP.DLL");
        ASSERT_NE(pictures, 0);
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), kSpin, 230, 100));
        for (COLORREF c : {kRed, kGreen, kBlue}) {
            DlgSend(Object(kColours), 0, LB_ADDSTRING, 0, 0, c);
        }
        for (const char* t : {"Courier New", "Times New Roman"}) {
            DlgSend(Object(kFaces), 0, LB_ADDSTRING, 0, 0, FarText(t));
        }
        for (const char* t : {"<<BUDSJETT.WK4>>SALG", "Courier New"}) {
            DlgSend(Object(kNames), 0, LB_ADDSTRING, 0, 0, FarText(t));
        }
        for (const char* t : {"Arial", "Courier", "Times"}) {
            DlgSend(Object(kDrop), 0, LB_ADDSTRING, 0, 0, FarText(t));
        }
        ASSERT_NO_FATAL_FAILURE(Show());
    }

    // Screen rectangle of item i of an owner-drawn list.
    RECT ItemRect(uint16_t list, int i) const {
        HWND w = Item(list);
        RECT r{};
        SendMessage(w, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ClientToScreen(w, &tl);
        ClientToScreen(w, &br);
        return RECT{tl.x, tl.y, br.x, br.y};
    }
    std::string Text(uint16_t edit) const {
        char buffer[64] = {};
        GetWindowText(Item(edit), buffer, sizeof buffer);
        return buffer;
    }
    static std::string Shot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
    }
};

TEST_F(FieldWindows, ColourListPaintsEachSwatchAndHighlightsTheChoice) {
    DlgSend(Object(kColours), 0, LB_SETCURSEL, 0, 1, 0);
    DlgSend(Object(kColours), 0, kDlgMsgRefresh, 0, 0, 0);
    UserRunUntilIdle();
    UserFlushScreen();
    HeadlessWritePng(Shot("owner_drawn_lists.png").c_str());
    uint32_t highlight = Pixel(GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        RECT r = ItemRect(kColours, i);
        int area = (r.right - r.left) * (r.bottom - r.top);
        EXPECT_GT(HeadlessCountPixels(r, Pixel(colours[i])), area / 3) << "swatch of item " << i;
        for (int other = 0; other < 3; ++other) {
            if (other != i) {
                EXPECT_EQ(HeadlessCountPixels(r, Pixel(colours[other])), 0) << i << " shows " << other;
            }
        }
        EXPECT_EQ(HeadlessCountPixels(r, highlight) > 0, i == 1) << "highlight round item " << i;
    }
    // The value lists answer with their values, not with texts.
    EXPECT_EQ(DlgSend(Object(kColours), 0, LB_FINDSTRING, 0, 0xFFFF, kBlue), 2);
    EXPECT_EQ(DlgSend(Object(kColours), 0, LB_GETTEXTLEN, 0, 0, 0), 4);
}

TEST_F(FieldWindows, NameListDimsTheFilePrefixAndShowsTheName) {
    UserFlushScreen();
    uint32_t dim = Pixel(GetSysColor(COLOR_GRAYTEXT));
    uint32_t ink = Pixel(GetSysColor(COLOR_WINDOWTEXT));
    RECT prefixed = ItemRect(kNames, 0);
    RECT plain = ItemRect(kNames, 1);
    EXPECT_GT(HeadlessCountPixels(prefixed, dim), 10) << "the prefix is drawn dimmed";
    EXPECT_GT(HeadlessCountPixels(prefixed, ink), 10) << "the name in the text colour";
    EXPECT_EQ(HeadlessCountPixels(plain, dim), 0) << "a name without a prefix has nothing dimmed";
    EXPECT_GT(HeadlessCountPixels(plain, ink), 10);
    // The model keeps the whole text.
    uint32_t text = FarText("                              ");
    DlgSend(Object(kNames), 0, LB_GETTEXT, 0, 0, text);
    EXPECT_STREQ(static_cast<const char*>(FarPtr(text)), "<<BUDSJETT.WK4>>SALG");
}

// The columns of a rectangle that hold a pixel of the colour.
std::vector<bool> InkColumns(const RECT& r, uint32_t colour) {
    std::vector<bool> ink;
    for (int x = r.left; x < r.right; ++x) {
        ink.push_back(HeadlessCountPixels(RECT{x, r.top, x + 1, r.bottom}, colour) > 0);
    }
    return ink;
}

TEST_F(FieldWindows, FaceListShowsEachNameInItsOwnFace) {
    UserFlushScreen();
    uint32_t ink = Pixel(GetSysColor(COLOR_WINDOWTEXT));
    RECT inFace = ItemRect(kFaces, 0);
    RECT plain = ItemRect(kNames, 1);
    plain.right = plain.left + (inFace.right - inFace.left);
    EXPECT_GT(HeadlessCountPixels(inFace, ink), 10);
    EXPECT_NE(InkColumns(inFace, ink), InkColumns(plain, ink)) << "the same name drawn in another face";
    RECT other = ItemRect(kFaces, 1);
    EXPECT_GT(HeadlessCountPixels(other, ink), 10);
}

// Each painter kind drawn from an item's value into a 60 x 16 bitmap: what
// one column through the middle and the middle row show.
TEST_F(FieldWindows, EachPainterKindDrawsWhatItsItemValueSays) {
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t value;
        int columnInk;   // ink pixels in column 30 (-1: not checked)
        bool rowBroken;  // the middle row has gaps between x 8 and 52
    };
    const Case cases[] = {
        {"a solid line", kPaintLineStyle, PS_SOLID, 1, false},
        {"a dotted line", kPaintLineStyle, PS_DOT, -1, true},
        {"a line 3 wide", kPaintLineWidth, 3, 3, false},
        {"a double underline", kPaintUnderline, 2, 2, false},
    };
    DlgFar list = Object(kColours);
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    for (const Case& c : cases) {
        DlgSend(list, 0, LB_RESETCONTENT, 0, 0, 0);
        DlgSend(list, 0, LB_ADDSTRING, 0, 0, c.value);
        DlgWr32(list, kObjFlagWord, uint32_t{c.kind} << 24);
        DRAWITEMSTRUCT d;
        d.CtlType = ODT_LISTBOX;
        d.itemID = 0;
        d.itemAction = ODA_DRAWENTIRE;
        d.hwndItem = Item(kColours);
        d.hDC = dc;
        d.rcItem = RECT{0, 0, 60, 16};
        EXPECT_EQ(OdItemPaint(list, WM_DRAWITEM, reinterpret_cast<LPARAM>(&d)), 1);
        if (c.columnInk >= 0) {
            int n = 0;
            for (int y = 0; y < 16; ++y) n += GetPixel(dc, 30, y) == ink ? 1 : 0;
            EXPECT_EQ(n, c.columnInk) << c.what;
        }
        bool gap = false;
        for (int x = 8; x < 52; ++x) gap = gap || GetPixel(dc, x, 8) != ink;
        EXPECT_EQ(gap, c.rowBroken) << c.what;
    }
    // A pattern swatch: the hatch in its colour over white.
    DlgSend(list, 0, LB_RESETCONTENT, 0, 0, 0);
    DlgSend(list, 0, LB_ADDSTRING, 0, 0, kBlue | (uint32_t{HS_CROSS + 1} << 24));
    DlgWr32(list, kObjFlagWord, uint32_t{kPaintColour} << 24);
    DRAWITEMSTRUCT d;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = Item(kColours);
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 60, 16};
    OdItemPaint(list, WM_DRAWITEM, reinterpret_cast<LPARAM>(&d));
    int blue = 0, white = 0;
    for (int y = 4; y < 12; ++y) {
        for (int x = 4; x < 56; ++x) {
            blue += GetPixel(dc, x, y) == kBlue ? 1 : 0;
            white += GetPixel(dc, x, y) == RGB(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_GT(white, 100);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(0, screen);
}

TEST_F(FieldWindows, SpinButtonSitsBesideItsFieldAndStepsWithinTheLimits) {
    HWND spin = GetDlgItem(dialog, 21 + 50);
    ASSERT_NE(spin, 0) << "the spin button has the field's id + 50";
    EXPECT_TRUE(IsWindowVisible(spin));
    RECT field = ScreenRect(Item(kSpin));
    RECT button = ScreenRect(spin);
    // At the field's right end, as high as the field (a pixel more each
    // way with the raised dialog look).
    EXPECT_GE(button.left, field.right);
    EXPECT_LE(button.left, field.right + 1);
    EXPECT_GE(button.bottom - button.top, field.bottom - field.top);
    EXPECT_LE(button.bottom - button.top, field.bottom - field.top + 2);
    EXPECT_EQ(button.right - button.left, button.bottom - button.top) << "square";
    UserFlushScreen();
    EXPECT_GT(HeadlessCountPixels(button, 0x000000), 8) << "arrows and frame are drawn";

    int x = (button.left + button.right) / 2;
    int up = button.top + 2, down = button.bottom - 3;
    struct Step {
        int y;
        const char* before;
        const char* after;
    };
    const Step steps[] = {
        {up, "", "1"},       // an empty field counts as 0
        {up, "14", "15"},
        {up, "15", "15"},    // at the maximum: refused, the text stays
        {down, "0", "0"},    // at the minimum
        {down, "40", "15"},  // beyond the range: back to the limit
        {down, "-3", "0"},
        {up, "7x", "7x"},    // not a number
    };
    for (const Step& s : steps) {
        DlgSend(Object(kSpin), 0, 12, 0, 0, FarText(s.before));
        DlgSend(Object(kSpin), 0, kDlgMsgRefresh, 0, 0, 0);
        Click(x, s.y);
        EXPECT_EQ(Text(kSpin), s.after) << (s.y == up ? "up" : "down") << " from '" << s.before << "'";
    }
    EXPECT_NE(GetFocus(), spin) << "the button never takes the focus";
}

TEST_F(FieldWindows, SpinKeysAndHiddenButtonsFollowTheField) {
    DlgSend(Object(kSpin), 0, 12, 0, 0, FarText("3"));
    DlgSend(Object(kSpin), 0, kDlgMsgKeyUnhandled, 0, 0, 0x1804);  // Up
    DlgSend(Object(kSpin), 0, kDlgMsgKeyUnhandled, 0, 0, 0x1804);
    DlgSend(Object(kSpin), 0, kDlgMsgKeyUnhandled, 0, 0, 0x1805);  // Down
    EXPECT_EQ(Text(kSpin), "4");

    HWND spin = GetDlgItem(dialog, 71);
    int width = ScreenRect(Item(kSpin)).right - ScreenRect(Item(kSpin)).left;
    DlgSend(Object(kSpin), 0, 2146, 0, 0, 0);  // hide the buttons
    EXPECT_FALSE(IsWindowVisible(spin));
    EXPECT_GT(ScreenRect(Item(kSpin)).right - ScreenRect(Item(kSpin)).left, width) << "the field takes the room back";
    DlgSend(Object(kSpin), 0, 2146, 0, 1, 0);
    EXPECT_TRUE(IsWindowVisible(spin));
    EXPECT_EQ(ScreenRect(Item(kSpin)).right - ScreenRect(Item(kSpin)).left, width);
}

TEST_F(FieldWindows, DropDownOpensFromItsFieldTakesAChoiceAndCloses) {
    HWND list = Item(kDrop);
    HWND button = GetDlgItem(dialog, kEditDropButtonId);
    ASSERT_NE(button, 0);
    EXPECT_FALSE(IsWindowVisible(list)) << "closed at first";

    // Alt+Down in the field opens it, with the field's text chosen.
    DlgSend(Object(kField), 0, 12, 0, 0, FarText("Courier"));
    DlgSend(Object(kField), 0, kDlgMsgKeyUnhandled, 0, 0, 0x1C28);
    UserRunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(DlgSend(Object(kDrop), 0, LB_GETCURSEL, 0, 0, 0), 1);
    // Alt+Up in the list closes it and gives the field the focus again.
    DlgSend(Object(kDrop), 0, kDlgMsgKeyUnhandled, 0, 0, 0x1C26);
    UserRunUntilIdle();
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(GetFocus(), Item(kField));

    // The button opens it; a click on an item writes it into the field.
    RECT b = ScreenRect(button);
    Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    ASSERT_TRUE(IsWindowVisible(list));
    UserFlushScreen();
    HeadlessWritePng(Shot("drop_down_open.png").c_str());
    RECT third{};
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    POINT at{(third.left + third.right) / 2, (third.top + third.bottom) / 2};
    ClientToScreen(list, &at);
    Click(at.x, at.y);
    EXPECT_EQ(Text(kField), "Times");
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(GetFocus(), Item(kField));
}

// A range field with a select button (flag word 0x10) beside a plain one.
std::vector<uint32_t> g_keysToSheet;

struct RangeFieldWindows : pagefixture::Page {
    enum : uint16_t { kRange, kPlain, kOk };
    void SetUp() override {
        static const HINSTANCE pictures = LoadLibrary("QZWHEAP.DLL");
        ASSERT_NE(pictures, 0);
        ASSERT_NO_FATAL_FAILURE(Load(
            {
                {kSlotNameEdit, 31, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 8, 90, 12, 0x10},
                {kSlotNameEdit, 32, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 26, 90, 12},
                {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 8, 40, 14},
            },
            kPlain, 170, 50));
        g_keysToSheet.clear();
        DlgHooks hooks{};
        hooks.keyToPending = [](uint32_t key) { g_keysToSheet.push_back(key); };
        DlgHooksSet(hooks);
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    void TearDown() override {
        DlgHooksSet(DlgHooks{});
        pagefixture::Page::TearDown();
    }
};

TEST_F(RangeFieldWindows, TheSelectButtonSelectsTheWholeRangeAndPointsInTheSheet) {
    HWND button = GetDlgItem(dialog, 31 + 50);
    ASSERT_NE(button, 0) << "the select button has the field's id + 50";
    EXPECT_EQ(GetDlgItem(dialog, 32 + 50), 0) << "a field without the flag has none";
    EXPECT_TRUE(IsWindowVisible(button));
    RECT field = ScreenRect(Item(kRange));
    RECT b = ScreenRect(button);
    EXPECT_GE(b.left, field.right - 1) << "at the field's right end";
    EXPECT_LE(b.top, field.top);

    DlgSend(Object(kRange), 0, 12, 0, 0, FarText("A1..C5"));
    DlgSend(Object(kRange), 0, kDlgMsgRefresh, 0, 0, 0);
    SendMessage(Item(kRange), EM_SETSEL, 0, MAKELONG(2, 2));
    ReadyStateSet(0);
    Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    DWORD sel = static_cast<DWORD>(SendMessage(Item(kRange), EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(sel), 0);
    EXPECT_EQ(HIWORD(sel), 6) << "the whole text is selected";
    ASSERT_EQ(g_keysToSheet.size(), 1u);
    EXPECT_EQ(g_keysToSheet[0], 0x1896u) << "the sheet is asked to point";
    EXPECT_EQ(DlgRt().readyState, 1);
    UserFlushScreen();
    const char* tmp = std::getenv("TMPDIR");
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/range_select_button.png").c_str());
}

}  // namespace
