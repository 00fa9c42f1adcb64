// Message boxes: a window of their own with their own modal loop, on every
// screen. On the headless desktop the loop runs out of input as a dialog's
// does (the test's idle hook, then the box ends with its Escape answer), and
// every box is recorded for the tests.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

// Draws into a 32 by 32 square whose top left corner is x, y. An icon value outside the four cases
// returns before the brush is made, so a box without an icon draws nothing and has nothing to
// free.
void DrawIconShape(HDC hdc, UINT icon, int x, int y) {
    COLORREF fill = RGB(255, 255, 255);
    const char* mark = nullptr;
    switch (icon) {
        case MB_ICONHAND: fill = RGB(255, 0, 0); mark = "STOP"; break;
        case MB_ICONQUESTION: fill = RGB(255, 255, 255); mark = "?"; break;
        case MB_ICONEXCLAMATION: fill = RGB(255, 255, 0); mark = "!"; break;
        case MB_ICONASTERISK: fill = RGB(255, 255, 255); mark = "i"; break;
        default: return;
    }
    HBRUSH b = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(hdc, b);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    if (icon == MB_ICONEXCLAMATION) {
        POINT tri[3] = {{x + 16, y}, {x + 31, y + 31}, {x, y + 31}};
        Polygon(hdc, tri, 3);
    } else {
        Ellipse(hdc, x, y, x + 32, y + 32);
    }
    // The old pen and brush go back first, because a brush must not be deleted while it is
    // selected into a device context.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(b);
    // The mark's rectangle starts 4 below the shape's, so its centre lies 2 pixels lower: at 34
    // instead of 32 when y is 16.
    RECT r{x, y + 4, x + 32, y + 32};
    DrawTextIn(hdc, mark, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               icon == MB_ICONHAND ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

namespace {

struct BoxButton {
    int id;
    const char* label;
    RECT rect;
};

// Lives on the stack of MessageBox and is shared with the window procedure through Boxes().
// Setting done ends the modal loop; an answer of 0 means that none was given.
struct BoxState {
    std::string text;
    UINT type = 0;
    std::vector<BoxButton> buttons;
    int focus = 0;
    int answer = 0;
    bool done = false;
    RECT textRect{};
};

std::map<HWND, BoxState*>& Boxes() {
    static std::map<HWND, BoxState*> m;
    return m;
}

// The buttons in the words of the user's system, which speaks Norwegian like
// the program: the ids and Enter and Escape stay as they are, and a button's
// underlined letter answers it. Texts are in the Windows character set.
constexpr const char* kLabelOk = "OK";
constexpr const char* kLabelCancel = "Avbryt";
constexpr const char* kLabelAbort = "&Avbryt";
// A hex escape takes in every hex digit that follows it. It ends after F8 here because v is none;
// a letter from a to f in that place would need the string split.
constexpr const char* kLabelRetry = "&Pr\xF8v igjen";
constexpr const char* kLabelIgnore = "&Ignorer";
constexpr const char* kLabelYes = "&Ja";
constexpr const char* kLabelNo = "&Nei";
// The caption of a box that is given none.
constexpr const char* kCaptionError = "Feil";

// The order is the order on screen from left to right, and focus is an index into it. The list is
// never empty, which the focus lookup and the modulo in MessageBoxProc rely on. The rectangles
// stay empty until MessageBox lays the buttons out.
std::vector<BoxButton> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, kLabelOk, {}}, {IDCANCEL, kLabelCancel, {}}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, kLabelAbort, {}}, {IDRETRY, kLabelRetry, {}}, {IDIGNORE, kLabelIgnore, {}}};
        case MB_YESNOCANCEL: return {{IDYES, kLabelYes, {}}, {IDNO, kLabelNo, {}}, {IDCANCEL, kLabelCancel, {}}};
        case MB_YESNO: return {{IDYES, kLabelYes, {}}, {IDNO, kLabelNo, {}}};
        case MB_RETRYCANCEL: return {{IDRETRY, kLabelRetry, {}}, {IDCANCEL, kLabelCancel, {}}};
        default: return {{IDOK, kLabelOk, {}}};
    }
}

// MB_DEFBUTTON2 is 0x100, so the shift gives index 1. A default past the last button, such as
// MB_DEFBUTTON3 with only Yes and No, falls back to index 0.
int DefaultIndex(UINT type, size_t count) {
    size_t i = (type & MB_DEFMASK) >> 8;
    return static_cast<int>(i < count ? i : 0);
}

// The answer of Escape: Cancel where there is one, OK for a lone OK.
int EscapeAnswer(const std::vector<BoxButton>& b) {
    for (const BoxButton& x : b) {
        if (x.id == IDCANCEL) {
            return IDCANCEL;
        }
    }
    // 0 means that Escape has no answer, as with Yes/No or Abort/Retry/Ignore; the window
    // procedure then leaves the box open.
    return b.size() == 1 ? b[0].id : 0;
}

void Paint(HWND hwnd, BoxState* s, HDC hdc) {
    DrawIconShape(hdc, s->type & MB_ICONMASK, 16, 16);
    DrawTextIn(hdc, s->text.c_str(), s->textRect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, GetSysColor(COLOR_WINDOWTEXT));
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    for (size_t i = 0; i < s->buttons.size(); ++i) {
        RECT r = s->buttons[i].rect;
        FillRect(hdc, &r, face);
        FrameRect(hdc, &r, frame);
        // A second frame one pixel further in makes the border of the focused button two pixels
        // thick.
        if (static_cast<int>(i) == s->focus) {
            RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            FrameRect(hdc, &in, frame);
        }
        // The shadow fills the two rows above the bottom frame line: rows 21 and 22 of a button 24
        // high.
        RECT sh{r.left + 2, r.bottom - 3, r.right - 2, r.bottom - 1};
        FillRect(hdc, &sh, shadow);
        // Without DT_NOPREFIX, unlike the message text, so that & underlines the next letter
        // instead of being shown.
        DrawTextIn(hdc, s->buttons[i].label, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, GetSysColor(COLOR_BTNTEXT));
    }
    DeleteObject(frame);
    DeleteObject(face);
    DeleteObject(shadow);
    (void)hwnd;
}

// Only notes the answer. The window stays until the loop in MessageBox sees done and takes it
// down, so the window procedure can return normally.
void Answer(BoxState* s, int id) {
    s->answer = id;
    s->done = true;
}

}  // namespace

// Messages that arrive while the window is being created or destroyed find no state in Boxes() and
// get the default handling.
LRESULT MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = Boxes().find(hwnd);
    BoxState* s = it != Boxes().end() ? it->second : nullptr;
    if (s == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc != 0) {
                Paint(hwnd, s, hdc);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_RETURN:
                case VK_SPACE:
                    Answer(s, s->buttons[s->focus].id);
                    return 0;
                case VK_ESCAPE: {
                    int a = EscapeAnswer(s->buttons);
                    if (a != 0) {
                        Answer(s, a);
                    }
                    return 0;
                }
                case VK_TAB:
                case VK_RIGHT:
                case VK_LEFT: {
                    int n = static_cast<int>(s->buttons.size());
                    int step = (wParam == VK_LEFT || (GetKeyState(VK_SHIFT) & 0x8000) != 0) ? -1 : 1;
                    // Adding n keeps the sum from going negative: with three buttons, a step back
                    // from 0 gives (0 - 1 + 3) % 3 = 2.
                    s->focus = (s->focus + step + n) % n;
                    InvalidateRect(hwnd, nullptr, TRUE);
                    return 0;
                }
                default:
                    return 0;
            }
        case WM_CHAR:
        case WM_SYSCHAR: {
            uint8_t up = Upper1252(static_cast<uint8_t>(wParam));
            for (const BoxButton& b : s->buttons) {
                if (MnemonicOf(b.label) == up) {
                    Answer(s, b.id);
                    break;
                }
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            // The cast to 16 signed bits keeps negative coordinates: 0xFFFF is -1, not 65535.
            int x = static_cast<int16_t>(LOWORD(lParam));
            int y = static_cast<int16_t>(HIWORD(lParam));
            for (const BoxButton& b : s->buttons) {
                if (Contains(b.rect, x, y)) {
                    Answer(s, b.id);
                    break;
                }
            }
            return 0;
        }
        case WM_CLOSE: {
            // Closing counts as Escape. It does not reach DefWindowProc, which would destroy the
            // window here instead of after the loop.
            int a = EscapeAnswer(s->buttons);
            if (a != 0) {
                Answer(s, a);
            }
            return 0;
        }
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace user

using namespace user;

// Measures the text, lays out the buttons, then runs a modal loop until MessageBoxProc sets an
// answer, the window is gone or WM_QUIT arrives. Returns the id of the answering button, or 0 if
// the window could not be created.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::vector<BoxButton> buttons = ButtonsOf(type);
    int def = DefaultIndex(type, buttons.size());
    const char* cap = caption != nullptr ? caption : kCaptionError;
    BoxState s;
    s.text = text != nullptr ? text : "";
    s.type = type;
    s.buttons = buttons;
    s.focus = def;
    // Size: the text wrapped to at most two thirds of the desktop.
    HDC measure = CreateCompatibleDC(0);
    // A desktop 640 wide gives 426; one narrower than 300 still gets 200.
    RECT tr{0, 0, std::max(ScreenWidth() * 2 / 3, 200), 0};
    // Only measures, setting tr to the size needed. The wrapping flags must match those in Paint,
    // or the text would break differently from the room made for it.
    DrawText(measure, s.text.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // Buttons are as wide as the widest label needs, and never narrower than 72.
    int buttonW = 72;
    for (const BoxButton& b : buttons) {
        RECT lr{0, 0, 0, 0};
        DrawText(measure, b.label, -1, &lr, DT_CALCRECT | DT_SINGLELINE);
        buttonW = std::max(buttonW, static_cast<int>(lr.right - lr.left) + 16);
    }
    DeleteDC(measure);
    // The icon's 32 pixels and a gap of 16 before the text.
    int iconSpace = (type & MB_ICONMASK) != 0 ? 48 : 0;
    int buttonH = 24;
    int gap = 12;
    // Two buttons of 72 take 2 * 72 + 12 = 156, so the client area is at least 188 wide.
    int buttonsW = static_cast<int>(buttons.size()) * buttonW + (static_cast<int>(buttons.size()) - 1) * gap;
    int clientW = std::max(16 + iconSpace + (tr.right - tr.left) + 16, buttonsW + 32);
    int textH = std::max(tr.bottom - tr.top, iconSpace > 0 ? 32 : 0);
    int clientH = 16 + textH + 16 + buttonH + 12;
    // Beside an icon, short text is centred on its height: a text 16 high moves down by (32 - 16)
    // / 2 = 8 and starts at 24. Without an icon the factor 0 keeps it at 16.
    s.textRect = RECT{16 + iconSpace, 16 + std::max(0, (32 - (tr.bottom - tr.top)) / 2) * (iconSpace > 0 ? 1 : 0),
                      16 + iconSpace + (tr.right - tr.left), 16 + textH};
    int bx = (clientW - buttonsW) / 2;
    int by = 16 + textH + 16;
    for (BoxButton& b : s.buttons) {
        b.rect = RECT{bx, by, bx + buttonW, by + buttonH};
        bx += buttonW + gap;
    }
    RECT wr{0, 0, clientW, clientH};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
    AdjustWindowRectEx(&wr, style, FALSE, WS_EX_DLGMODALFRAME);
    int ww = wr.right - wr.left;
    int wh = wr.bottom - wr.top;
    HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME, "#MessageBox", cap, style, (ScreenWidth() - ww) / 2,
                              (ScreenHeight() - wh) / 2, ww, wh, owner, 0, 0, nullptr);
    if (box == 0) {
        return 0;
    }
    // Must come before ShowWindow, so that the first paint finds the state.
    Boxes()[box] = &s;
    // The owner (every window, for a system-modal box) waits for the answer.
    std::vector<HWND> disabled;
    std::vector<HWND> tops = TopLevelWindows();
    for (HWND h : tops) {
        bool all = (type & (MB_SYSTEMMODAL | MB_TASKMODAL)) != 0;
        // Only windows that are enabled now are noted. One that was already disabled, say by an
        // outer modal loop, must stay so when this box ends.
        if (h != box && (all || h == TopLevelOf(owner)) && IsWindowEnabled(h) != 0) {
            EnableWindow(h, FALSE);
            disabled.push_back(h);
        }
    }
    HWND prevActive = GetActiveWindow();
    const bool recorded = ScreenIsHeadless();
    const size_t record = recorded ? RecordMessageBox(cap, s.text.c_str(), type) : 0;
    ShowWindow(box, SW_SHOW);
    SetFocus(box);
    bool idleSent = false;
    uint32_t idleWaited = 0;
    MSG m;
    while (!s.done && IsWindow(box) != 0) {
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE) == 0) {
            // The first empty look at the queue calls the hook, which may itself give input, so
            // the queue is read again before any waiting. Only a second empty look in a row waits.
            // Without a hook idleWaited is not reset, and the waits add up.
            if (!idleSent) {
                idleSent = true;
                if (CallModalIdleHook(box)) idleWaited = 0;
            } else if (WaitForModalInput(&idleWaited)) {
                idleSent = false;
            } else {
                // Nobody answers: as if Escape was pressed, and a box that
                // has no Escape answer ends as cancelled.
                int a = EscapeAnswer(s.buttons);
                Answer(&s, a != 0 ? a : IDCANCEL);
            }
            continue;
        }
        idleSent = false;
        if (m.message == WM_QUIT) {
            // Posted again so that the caller's own message loop gets to see the quit as well.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (CallMsgFilterHooks(&m, MSGF_MESSAGEBOX)) {
            continue;
        }
        // Keys typed anywhere belong to the box while it is up.
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
            m.hwnd = box;
        }
        // The key's window was changed before this, so the character message made from it goes to
        // the box too and can match an underlined letter.
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // Before the box is destroyed, since a disabled owner could not take over the activation and
    // another window might come to the front.
    for (HWND h : disabled) {
        EnableWindow(h, TRUE);
    }
    // The entry points at a local variable, so it must be gone before this function returns.
    Boxes().erase(box);
    DestroyWindow(box);
    // The window that was active before may have been destroyed while the box was up.
    if (IsWindow(prevActive) != 0) {
        SetActiveWindow(prevActive);
    }
    // After a quit, or when the box was destroyed without an answer, the default button counts:
    // IDNO for Yes/No with MB_DEFBUTTON2.
    int answer = s.answer != 0 ? s.answer : buttons[def].id;
    if (recorded) {
        RecordMessageBoxAnswer(record, answer);
    }
    return answer;
}
