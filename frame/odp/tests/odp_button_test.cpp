// Bitmap buttons on the running program's desktop, pressed with the mouse:
// the faces picked from a face list by size, the split button's repeat,
// and where the focus goes after a click.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frame/odp/odpbutton.h"
#include "frame/panel/panel.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

// The owner: keeps what the button reports and hands owner-draw requests
// back to the button, as the control panel does.
std::vector<std::pair<WPARAM, LPARAM>> g_reports;

// Both hand-backs return the button's own answer, so the button paints and reports itself although
// Windows sends these messages to its parent.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // Reports are kept in order of arrival as (wParam, lParam), so a test can check the number
        // of notifications as well as the content of each.
        case kOdpNotify:
            g_reports.emplace_back(wParam, lParam);
            return 0;
        case WM_DRAWITEM:
            return SendMessage(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem, msg, wParam, lParam);
        case WM_COMMAND:
            // In this 16-bit layout of WM_COMMAND the low word of lParam is the control's window
            // handle and the high word its notification code; the message goes on unchanged, so
            // the button still finds both.
            return SendMessage(static_cast<HWND>(LOWORD(static_cast<uintptr_t>(lParam))), msg, wParam, lParam);
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// A test makes a button under owner_, drives it with screen-coordinate mouse input through Press,
// and then reads g_reports or the button's record. Simulated time moves only where a test calls
// Advance.
class OdpButtonTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        // The list is a global that outlives a test, so reports of the test before would spoil the
        // counts.
        g_reports.clear();
        HINSTANCE inst = static_cast<HINSTANCE>(GetWindowWord(area_, GWW_HINSTANCE));
        WNDCLASS wc{};
        // A window class stays registered after the test that made it, and registering the same
        // name again fails; so only the first test registers it.
        if (!GetClassInfo(inst, "OdpTestOwner", &wc)) {
            wc.lpfnWndProc = OwnerProc;
            wc.hInstance = inst;
            wc.lpszClassName = "OdpTestOwner";
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        // This runs for every test in the process, so a repeated call has to answer true as well.
        ASSERT_TRUE(OdpButtonRegister(inst));
        // The owner is 120 x 60 and the buttons sit at (10, 10) in it, which leaves room beside a
        // button for a release that is outside the button but still inside the owner.
        owner_ = CreateWindow("OdpTestOwner", nullptr, WS_CHILD | WS_VISIBLE, 200, 150, 120, 60,
                              GetParent(ControlPanelWindow()), 0, inst, nullptr);
        ASSERT_NE(owner_, 0);
        inst_ = inst;
    }
    void TearDown() override {
        // owner_ is still 0 when SetUp stopped early. Destroying the owner takes its child buttons
        // with it, which is why most tests leave theirs alone.
        if (owner_ != 0) DestroyWindow(owner_);
        SheetWindowTest::TearDown();
    }
    // Makes a square button whose faces have the size of its window. kOdpOwnerWindow is always
    // added, so reports reach OwnerProc; the id is what a click then carries in wParam. The checks
    // are EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    HWND Button(uint32_t flags, int size, uint16_t id = 77) {
        HWND b = CreateWindow(kOdpButtonClass, nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, size, size,
                              owner_, static_cast<HMENU>(id), inst_, nullptr);
        EXPECT_NE(b, 0);
        const uint16_t faces[2] = {242, 243};
        EXPECT_EQ(OdpButtonCreate(b, faces, 2, nullptr, owner_, flags | kOdpOwnerWindow, size, size, 0), kErrOk);
        Settle();
        return b;
    }
    static POINT OnScreen(HWND w, int x, int y) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    }
    // Settles after each edge, so a test can look at the button while it is still held. Tests that
    // want press and release queued together post them directly instead.
    static void Press(POINT p, bool down) {
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, down, p.x, p.y);
        Settle();
    }
    // Goes in steps of 10 ms and settles after each, because timer messages do not pile up: one
    // large jump could show a single repeat where several were due. A time that is no multiple of
    // 10 is rounded up, so 25 would advance 30.
    static void Advance(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            HeadlessAdvanceTime(10);
            Settle();
        }
    }
    // The face still belongs to the button. The old bitmap is selected back before the DC goes,
    // since a bitmap can be in only one memory DC at a time and must be free for the button to
    // paint with.
    static COLORREF FacePixel(HBITMAP face, int x, int y) {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, face);
        COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        return c;
    }
    HWND owner_ = 0;
    HINSTANCE inst_ = 0;
};

TEST(OdpButtonHalfTest, TheDiagonalSplitsTheButtonIntoTwoHalves) {
    struct Case {
        int x, y;
        uint16_t half;
    };
    // With a split of 16 the sum x + y decides: (15, 0) gives 15 and is upper-left, (8, 8) and
    // (16, 0) give exactly 16 and belong to neither half, (9, 8) gives 17 and is lower-right.
    const Case cases[] = {{0, 0, 1}, {15, 0, 1}, {8, 8, 0}, {16, 0, 0}, {9, 8, 2}, {15, 15, 2}};
    for (const Case& c : cases) EXPECT_EQ(OdpButtonHalf(16, c.x, c.y), c.half) << c.x << "," << c.y;
}

TEST_F(OdpButtonTest, AFaceIsTheLargestEntryThatFitsCentredOnItsBackground) {
    struct Case {
        int size;
        bool face;
        COLORREF corner;
    };
    // The confirm list: 9 x 9 on white, 16 x 16 on silver.
    const Case cases[] = {{8, false, 0}, {9, true, RGB(255, 255, 255)}, {12, true, RGB(255, 255, 255)},
                          {16, true, RGB(0, 0, 0)}, {20, true, RGB(192, 192, 192)}};
    // At 8 nothing fits, which is an empty result and not an error. At 12 the 9 x 9 entry leaves a
    // margin, so the corner is its white background; at 16 the larger entry fills the face and the
    // corner is a pixel of the picture, black; at 20 that entry has 2 pixels of silver on each
    // side.
    for (const Case& c : cases) {
        // Starts as a failure value, so kErrOk proves that the call wrote it, even when no entry
        // fits.
        ErrCode e = 1;
        HBITMAP f = OdpFaceFromList(242, c.size, c.size, &e);
        EXPECT_EQ(e, kErrOk) << c.size;
        ASSERT_EQ(f != 0, c.face) << c.size;
        if (f == 0) continue;
        BITMAP info{};
        GetObject(f, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.size);
        EXPECT_EQ(FacePixel(f, 0, 0), c.corner) << c.size;
        // A face built directly by OdpFaceFromList belongs to the caller, unlike the faces in a
        // button's record.
        DeleteObject(f);
    }
    // Starts at 0 this time, so that the error seen below must come from the call.
    ErrCode e = 0;
    EXPECT_EQ(OdpFaceFromList(9999, 16, 16, &e), 0);
    EXPECT_NE(e, kErrOk) << "a missing list is no error";
}

TEST_F(OdpButtonTest, AFramedButtonGetsASunkenAndARaisedFaceFromEachList) {
    HWND b = Button(kOdpFrame3d, 20);
    const OdpButtonRecord* r = OdpButtonGet(b);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->faces[0], 0);
    ASSERT_NE(r->faces[1], 0);
    // The outermost pixel is the frame line and the 3D edge begins at (1, 1). On a 20 pixel face
    // the opposite edge ends at (18, 18), where a raised face has its shadow.
    EXPECT_EQ(FacePixel(r->faces[0], 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(FacePixel(r->faces[0], 1, 1), GetSysColor(COLOR_BTNSHADOW)) << "the pressed face is not sunken";
    EXPECT_EQ(FacePixel(r->faces[1], 1, 1), RGB(255, 255, 255)) << "the released face is not raised";
    EXPECT_EQ(FacePixel(r->faces[1], 18, 18), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(OdpButtonTest, ASplitButtonHeldOnItsLowerHalfRepeatsDownUntilReleased) {
    HWND b = Button(kOdpSplit, 16);
    // 12 + 12 = 24 lies beyond the split of 16, so this is the lower-right half.
    POINT p = OnScreen(b, 12, 12);
    Press(p, true);
    ASSERT_EQ(g_reports.size(), 1u) << "no report at once";
    EXPECT_EQ(g_reports[0].first, 2u);
    EXPECT_EQ(g_reports[0].second, kOdpKeyDown);
    // Counted from the press, this reaches 290 ms, just short of the first repeat. The next 20 ms
    // pass 300 for the second report, and 200 more reach 510, taking in the repeats at 400 and
    // 500: four in all.
    Advance(290);
    EXPECT_EQ(g_reports.size(), 1u) << "repeated before 300 ms";
    Advance(20);
    EXPECT_EQ(g_reports.size(), 2u);
    Advance(200);
    EXPECT_EQ(g_reports.size(), 4u) << "no repeat every 100 ms";
    Press(p, false);
    // Time for three more repeats at the 100 ms pace, had the release not ended them.
    Advance(300);
    EXPECT_EQ(g_reports.size(), 4u) << "repeats after the release";
    POINT up = OnScreen(b, 2, 3);
    // Press and release are both queued before anything settles: even so short a press has to give
    // its one report. The point (2, 3) sums to 5, the upper-left half.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, up.x, up.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, up.x, up.y);
    Settle();
    ASSERT_EQ(g_reports.size(), 5u);
    EXPECT_EQ(g_reports[4].first, 1u);
    EXPECT_EQ(g_reports[4].second, kOdpKeyUp);
}

TEST_F(OdpButtonTest, AClickReportsTheIdAndAPressReleasedOutsideReportsNothing) {
    HWND b = Button(kOdpTwoFace | kOdpFocusReturn, 16, 91);
    HWND before = GetFocus();
    POINT in = OnScreen(b, 8, 8);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, in.x, in.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, in.x, in.y);
    Settle();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].first, 91u);
    EXPECT_EQ(GetFocus(), before) << "the focus stayed on the button";

    // x = 40 is past the 16 pixel button but still within the owner window.
    POINT out = OnScreen(b, 40, 8);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, in.x, in.y);
    // The move comes before the release, so the pointer has left the button while the mouse button
    // is still down.
    HeadlessPostMouseMove(out.x, out.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, out.x, out.y);
    Settle();
    EXPECT_EQ(g_reports.size(), 1u) << "released outside, yet reported";
    EXPECT_EQ(GetFocus(), before) << "the focus did not go back";
}

TEST_F(OdpButtonTest, AFourFaceToggleSwapsItsFacePairsWhenItsValueChanges) {
    HWND b = CreateWindow(kOdpButtonClass, nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 16, 16, owner_,
                          static_cast<HMENU>(93), inst_, nullptr);
    // Without kOdpFrame3d each list gives one face, so four lists are needed to fill both pairs.
    const uint16_t faces[4] = {242, 243, 254, 255};
    ASSERT_EQ(OdpButtonCreate(b, faces, 4, nullptr, owner_, kOdpOwnerWindow, 16, 16, 0), kErrOk);
    const OdpButtonRecord* r = OdpButtonGet(b);
    ASSERT_NE(r, nullptr);
    // Copies of the handles are taken because the swap rewrites the record's own array, which r
    // keeps pointing at.
    const HBITMAP first = r->faces[0];
    const HBITMAP second = r->faces[2];
    auto value = [&] {
        // 9 is neither of the two values, so a button that answers without writing the value is
        // noticed.
        uint16_t v = 9;
        EXPECT_EQ(SendMessage(b, kOdpGetValue, 0, reinterpret_cast<LPARAM>(&v)), 1);
        return v;
    };
    EXPECT_EQ(value(), 1) << "a new toggle reads as checked";
    SendMessage(b, kOdpSetValue, 1, 0);  // the value it has: nothing changes
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(r->faces[0], first);
    // 0 is the checked state; going to it exchanges the pairs, so the handle from slot 2 now
    // stands in slot 0 and the other way round.
    SendMessage(b, kOdpSetValue, 0, 0);
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(r->faces[0], second);
    EXPECT_EQ(r->faces[2], first);
    // A checked toggle reports no click.
    POINT c = OnScreen(b, 8, 8);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, c.x, c.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, c.x, c.y);
    Settle();
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(OdpButtonTest, APressedTwoFaceButtonShowsItsPressedFace) {
    HWND b = Button(kOdpTwoFace, 16);
    POINT c = OnScreen(b, 1, 1);
    // The pixel is read from the screen, not from the record, so this covers the whole way of
    // painting through the parent's WM_DRAWITEM.
    uint32_t released = HeadlessPixel(c.x, c.y);
    Press(c, true);
    uint32_t pressed = HeadlessPixel(c.x, c.y);
    Press(c, false);
    // The released face has a white edge at its top left, the pressed one a shadow.
    EXPECT_EQ(released & 0xFFFFFF, 0xFFFFFFu);
    // The mask drops the top byte. White and this grey have equal red, green and blue parts, so
    // the order of the colour bytes does not matter.
    EXPECT_EQ(pressed & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(HeadlessPixel(c.x, c.y) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace

namespace {

struct ToolkitReport {
    uint32_t object;
    HWND window;
    uint16_t message;
    uint16_t w1;
    uint16_t w2;
};
std::vector<ToolkitReport> g_toolkitReports;

// Stands in for the toolkit's slot: w1 and w2 carry what a window owner would get in wParam and
// lParam. The last argument is not recorded.
int16_t RecordToolkitSend(uint32_t object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t) {
    g_toolkitReports.push_back({object, window, message, w1, w2});
    return 1;
}

TEST_F(OdpButtonTest, AButtonOwnedByAToolkitObjectReportsToTheObject) {
    // The hooks are shared by the whole program, so the set found here is put back at the end.
    OdpToolkitHooks saved = OdpToolkitHooksGet();
    OdpToolkitHooks hooks;
    hooks.send = RecordToolkitSend;
    OdpToolkitHooksSet(hooks);
    g_toolkitReports.clear();
    struct Case {
        uint32_t flags;
        POINT at;          // where it is pressed, in the button
        uint16_t w1;       // the id, or the half
        uint16_t w2;       // the key of a half
    };
    // The two-face button reports its control id and no key; the split ones report the half and
    // its key, with 12 + 12 = 24 above the split of 16 and 2 + 3 = 5 below it.
    const Case cases[] = {
        {kOdpTwoFace | kOdpNoToolkitFocus, {8, 8}, 93, 0},
        {kOdpSplit | kOdpNoToolkitFocus, {12, 12}, 2, kOdpKeyDown},
        {kOdpSplit | kOdpNoToolkitFocus, {2, 3}, 1, kOdpKeyUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w1);
        g_toolkitReports.clear();
        HWND b = CreateWindow(kOdpButtonClass, nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 16, 16, owner_,
                              static_cast<HMENU>(93), inst_, nullptr);
        ASSERT_NE(b, 0);
        const uint16_t faces[2] = {242, 243};
        // No owner window is given and kOdpOwnerWindow is not set, so the object set on the next
        // line is the only place a report can go; it has to be set before the press.
        ASSERT_EQ(OdpButtonCreate(b, faces, 2, nullptr, 0, c.flags | kOdpToolkitOwned, 16, 16, 0), kErrOk);
        OdpButtonSetToolkitOwner(b, 0x00120000);
        Settle();
        POINT p = OnScreen(b, c.at.x, c.at.y);
        Press(p, true);
        Press(p, false);
        // No simulated time is advanced by the test between press and release, so a split button
        // gives only its immediate report.
        ASSERT_EQ(g_toolkitReports.size(), 1u);
        const ToolkitReport& r = g_toolkitReports[0];
        EXPECT_EQ(r.object, 0x00120000u);
        // The window passed along is the button itself, not its parent.
        EXPECT_EQ(r.window, b);
        EXPECT_EQ(r.message, kOdpNotify);
        EXPECT_EQ(r.w1, c.w1);
        EXPECT_EQ(r.w2, c.w2);
        EXPECT_TRUE(g_reports.empty()) << "the parent window was told as well";
        // The next case puts its button at the same place, so this one must be gone before the
        // mouse is used again.
        DestroyWindow(b);
    }
    OdpToolkitHooksSet(saved);
}

TEST_F(OdpButtonTest, AGrayedButtonReportsNothingAndNeverKeepsTheFocus) {
    HWND b = Button(kOdpTwoFace | kOdpFocusReturn, 16, 92);
    // Windows gives a disabled child no mouse input; the press goes to its parent instead, and
    // that must not move the focus either.
    EnableWindow(b, FALSE);
    Settle();
    HWND before = GetFocus();
    POINT in = OnScreen(b, 8, 8);
    Press(in, true);
    Press(in, false);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(GetFocus(), before);
}

// The buttons a dialog field carries: a spin button whose three pictures are
// its upper half pressed, neither and its lower half pressed, and a
// drop-down button whose two pictures each get a sunken and a raised face.
class AttachedButtonTest : public OdpButtonTest {
protected:
    HWND Attached(const std::vector<uint16_t>& bitmaps, uint32_t flags, int size, uint16_t id) {
        HWND b = CreateWindow(kOdpButtonClass, nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 0, 0, owner_,
                              static_cast<HMENU>(id), inst_, nullptr);
        EXPECT_NE(b, 0);
        // Attached while its window is still 0 x 0, which must succeed; the usable faces come only
        // with the size change that follows.
        EXPECT_EQ(OdpButtonAttach(b, bitmaps.data(), static_cast<uint16_t>(bitmaps.size()), owner_,
                                  flags | kOdpOwnerWindow, 0, 0),
                  kErrOk);
        // Laid out at the field's height, as the field does it.
        SetWindowPos(b, HWND_TOP, 10, 10, size, size, SWP_NOACTIVATE);
        Settle();
        return b;
    }
    // The grey of a pressed half in the shown face, counted in one triangle.
    static int GreyIn(HWND b, bool upper) {
        RECT r{};
        GetWindowRect(b, &r);
        int n = 0, w = r.right - r.left;
        // One length serves for both directions, so the button must be square. Two pixels are left
        // out on each side to keep the outline from being counted.
        for (int y = 2; y < w - 2; ++y) {
            for (int x = 2; x < w - 2; ++x) {
                // A band round the diagonal belongs to neither triangle. For a width of 21 the
                // upper one takes sums up to 17 and the lower one sums from 23, so 18 to 22 are
                // skipped and the dividing line cannot count as shading.
                bool inUpper = x + y < w - 3, inLower = x + y > w + 1;
                if ((upper ? inUpper : inLower) && HeadlessPixel(r.left + x, r.top + y) == 0x808080) ++n;
            }
        }
        return n;
    }
};

TEST_F(AttachedButtonTest, ASpinButtonShowsThePressedHalfAndReportsItsKey) {
    HWND b = Attached({265, 267, 269}, kOdpSplit, 21, 71);
    const OdpButtonRecord* r = OdpButtonGet(b);
    ASSERT_NE(r, nullptr);
    // Without kOdpFrame3d each bitmap gives one face, so the count is 3; slot 1 is the face at
    // rest, between the two pressed halves.
    EXPECT_EQ(r->faceCount, 3);
    for (int i = 0; i < 3; ++i) ASSERT_NE(r->faces[i], 0) << "face " << i << " built at the laid-out size";
    // The attach call was given 0, so this width can only have come from laying the window out.
    EXPECT_EQ(r->width, 21);
    EXPECT_EQ(FacePixel(r->faces[1], 0, 0), GetSysColor(COLOR_WINDOWFRAME)) << "outlined";
    UserFlushScreen();
    EXPECT_EQ(GreyIn(b, true) + GreyIn(b, false), 0) << "neither half pressed";

    // With a width of 21, (4, 4) sums to 8 and is in the upper half, (16, 16) sums to 32 and is in
    // the lower.
    const struct {
        POINT at;
        bool upper;
        LPARAM key;
    } presses[] = {{{4, 4}, true, kOdpKeyUp}, {{16, 16}, false, kOdpKeyDown}};
    for (const auto& p : presses) {
        g_reports.clear();
        Press(OnScreen(b, p.at.x, p.at.y), true);
        UserFlushScreen();
        // A lower bound rather than an exact count, so the test does not hang on the precise shape
        // of the picture.
        EXPECT_GT(GreyIn(b, p.upper), 20) << "the pressed half is shaded";
        EXPECT_EQ(GreyIn(b, !p.upper), 0) << "the other half is not";
        Press(OnScreen(b, p.at.x, p.at.y), false);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].second, p.key);
        UserFlushScreen();
        EXPECT_EQ(GreyIn(b, true) + GreyIn(b, false), 0) << "released";
    }
    // Writes a picture of the screen only when the variable names a directory; no check depends on
    // it.
    if (const char* dir = std::getenv("CALCORA_SCREENSHOTS")) {
        HeadlessWritePng((std::string(dir) + "/odp_spin.png").c_str());
    }
}

TEST_F(AttachedButtonTest, ADropDownButtonHasTwoPairsOfFramedFacesAndReportsItsId) {
    HWND b = Attached({292, 294}, kOdpTwoFace | kOdpFrame3d, 20, 292);
    const OdpButtonRecord* r = OdpButtonGet(b);
    ASSERT_NE(r, nullptr);
    // Two bitmaps with kOdpFrame3d give 2 x 2 faces, sunken before raised in each pair.
    EXPECT_EQ(r->faceCount, 4);
    for (int i = 0; i < 4; ++i) ASSERT_NE(r->faces[i], 0) << "face " << i;
    EXPECT_EQ(FacePixel(r->faces[0], 1, 1), GetSysColor(COLOR_BTNSHADOW)) << "sunken";
    EXPECT_EQ(FacePixel(r->faces[1], 1, 1), RGB(255, 255, 255)) << "raised";
    g_reports.clear();
    POINT mid = OnScreen(b, 10, 10);
    Press(mid, true);
    Press(mid, false);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].first, 292u) << "the drop-down button's id";

    // A field laid out again at another height gets faces of that size.
    SetWindowPos(b, HWND_TOP, 10, 10, 26, 26, SWP_NOACTIVATE);
    Settle();
    BITMAP info{};
    // The handle is read from the record again, because the new size replaces the faces while the
    // record stays where it is.
    GetObject(r->faces[0], sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 26);
}

TEST_F(AttachedButtonTest, AMissingPictureIsAnErrorAndLeavesNoFace) {
    HWND b = CreateWindow(kOdpButtonClass, nullptr, WS_CHILD | BS_OWNERDRAW, 10, 10, 16, 16, owner_,
                          static_cast<HMENU>(78), inst_, nullptr);
    const uint16_t missing[1] = {9999};
    EXPECT_NE(OdpButtonAttach(b, missing, 1, owner_, kOdpOwnerWindow, 16, 16), kErrOk);
    // A failed attach still leaves the button with a record, whose empty face slot is what can be
    // checked.
    const OdpButtonRecord* r = OdpButtonGet(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->faces[0], 0);
    // Without kOdpFrame3d five bitmaps would need five faces, one more than the record's array
    // holds, so the call must refuse them.
    const uint16_t five[5] = {265, 267, 269, 292, 294};
    EXPECT_NE(OdpButtonAttach(b, five, 5, owner_, kOdpOwnerWindow, 16, 16), kErrOk) << "four faces at most";
    DestroyWindow(b);
}

}  // namespace
