// Static texts and previews. A plain static shows its text (kept in the
// object's value block) and draws itself grayed when disabled; an
// owner-drawn static reads its partners and paints a sample of what they
// describe. The font sample keeps its face in a 33-byte field.
#include <cstdlib>
#include <cstring>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// Declared ahead because g_class takes the procedure's address while the procedure in turn uses
// g_class.
LRESULT StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shared by the window procedure, the class procedure and StateOf. The window long at
// g_class.extra + 4 holds the far address of a FontSample, or zero.
CtlWindowClass g_class{"Viroduvir", "static", 8, StaticWndProc, false, "ZovWysbygi"};

// State record of the font sample.
struct FontSample {
    char face[33];
    // Zero keeps the sample text from being drawn; only the background is painted then.
    uint16_t points;
    COLORREF colour;
    uint8_t attributes;   // bit 0 bold, 1 italic, 2 underline, 3 normal
    // Zero makes the next paint read the partners first; FontSampleRefresh sets it to 1.
    uint16_t initialised;
};

HWND ItemOf(DlgFar o) { return static_cast<HWND>(DlgRd16(o, kObjWindow)); }
// Only the low word of the behaviour counts. Bit 0 marks an owner-drawn static and the remaining
// bits choose what it draws, so the font sample is exactly 3: 3 & 1 is 1 and 3 & ~1 is 2.
uint16_t Kind(DlgFar o) { return static_cast<uint16_t>(DlgRd32(o, kObjBehaviour) & 0xFFFF); }
const char* TextOf(DlgFar o) {
    uint32_t v = DlgRd32(o, kObjValue);
    return v == 0 ? nullptr : static_cast<const char*>(FarPtr(v));
}
// The partner field holds the offset of a table of 16-bit offsets, so entry i lies at byte 2 * i:
// partner 2 is read at byte 4, partner 8 at byte 16. An object without a table yields 0, which
// callers take as "no partner".
DlgFar Partner(DlgFar o, uint16_t i) {
    uint16_t at = DlgRd16(o, kObjPartners);
    return at == 0 ? 0 : DlgAt(o, DlgRd16(DlgAt(o, at), static_cast<uint16_t>(2 * i)));
}
void* StateOf(HWND w) { return FarPtr(static_cast<uint32_t>(GetWindowLong(w, g_class.extra + 4))); }

// Bounded copy of a face name into the sample's 33-byte field.
void FaceSet(FontSample* s, const char* face) {
    size_t n = face != nullptr ? std::strlen(face) : 0;
    // Leaves room for the terminator: a face of 40 characters is cut to 32, and the zero goes into
    // index 32, the last byte of the field.
    if (n >= sizeof s->face) {
        n = sizeof s->face - 1;
    }
    std::memcpy(s->face, face != nullptr ? face : "", n);
    s->face[n] = 0;
}

// Reads partner 0 for the face, partner 2 for the size and partners 5 to 8 for the attributes. A
// missing face or size partner leaves that value of the record as it was, while the attributes are
// rebuilt from zero on every call.
void FontSampleRefresh(DlgFar o, FontSample* s) {
    char buffer[514] = {};
    DlgFar face = Partner(o, 0);
    if (face != 0) {
        char* b = static_cast<char*>(MemAllocBlock(514));
        if (b != nullptr) {
            DlgSend(face, 0, 2041, 0, 0, MemFarOf(b));
            // Ends the text inside the block whatever the partner wrote, so the conversion after
            // it finds a terminator.
            b[513] = 0;
            TmbcsToHost(b, buffer, 129);
            MemFreeBlock(b);
        }
        // If the block could not be had, buffer is still all zeros, so the face becomes empty and
        // the sample shows only its background.
        FaceSet(s, buffer);
    }
    DlgFar size = Partner(o, 2);
    if (size != 0) {
        char* b = static_cast<char*>(MemAllocBlock(514));
        if (b != nullptr) {
            DlgSend(size, 0, 2041, 0, 0, MemFarOf(b));
            b[513] = 0;
            // Text that does not begin with a number gives 0, which PaintFontSample treats as
            // nothing to draw.
            s->points = static_cast<uint16_t>(std::atoi(b));
            MemFreeBlock(b);
        }
    }
    uint8_t a = 0;
    // Bits in partner order, not in bit order: partner 5 is normal, 6 italic, 7 bold, 8 underline.
    // With partners 6 and 7 checked the result is 0x2 | 0x1 = 0x3, bold italic.
    const uint8_t bits[4] = {0x8, 0x2, 0x1, 0x4};
    for (uint16_t i = 0; i < 4; ++i) {
        DlgFar box = Partner(o, static_cast<uint16_t>(5 + i));
        if (box != 0 && DlgSend(box, 0, kDlgMsgGetValue, 0, 0, 0) == 1) {
            a |= bits[i];
        }
    }
    s->attributes = a;
    s->initialised = 1;
}

void PaintFontSample(HWND w, HDC dc, DlgFar o, FontSample* s) {
    // The partners are read at the first paint rather than at binding; later changes arrive
    // through message 2131.
    if (s->initialised == 0) {
        FontSampleRefresh(o, s);
    }
    RECT rc{};
    GetClientRect(w, &rc);
    HBRUSH back = DlgBrushGet() != 0 ? DlgBrushGet() : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    FillRect(dc, &rc, back);
    // Tested after the fill, so an incomplete choice still wipes the sample drawn before.
    if (s->face[0] == 0 || s->points == 0) {
        return;
    }
    bool normal = (s->attributes & 0x8) != 0;
    LOGFONT lf{};
    // A negative height asks GDI for the character height without internal leading. 12 points on a
    // 96 dpi device give 12 * 96 / 72 = 16, hence -16.
    lf.lfHeight = static_cast<int16_t>(-(s->points * GetDeviceCaps(dc, LOGPIXELSY) / 72));
    // The normal bit overrules the other three: 0x8 | 0x1 still gives weight 400.
    lf.lfWeight = !normal && (s->attributes & 0x1) != 0 ? 700 : 400;
    lf.lfItalic = !normal && (s->attributes & 0x2) != 0;
    lf.lfUnderline = !normal && (s->attributes & 0x4) != 0;
    size_t n = std::strlen(s->face);
    if (n >= sizeof lf.lfFaceName) {
        n = sizeof lf.lfFaceName - 1;
    }
    std::memcpy(lf.lfFaceName, s->face, n);
    lf.lfFaceName[n] = 0;
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = font != 0 ? SelectObject(dc, font) : 0;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, s->colour);
    DrawText(dc, s->face, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (old != 0) {
        // The old font goes back first, since a font must not be deleted while it is selected into
        // a device context.
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

// Takes the text from the window and draws at most 29 characters of it, the buffer being 30 bytes
// with its terminator.
void PaintGrayed(HWND w, HDC dc) {
    char text[30] = {};
    GetWindowText(w, text, sizeof text);
    char shown[30] = {};
    size_t k = 0;
    for (size_t i = 0; text[i] != 0; ++i) {
        if (text[i] == '&') {
            // TextOut knows no mnemonics, so the marks are removed here: a single & is dropped and
            // a double one leaves one. "&Save && exit" becomes "Save & exit".
            if (text[i + 1] != '&') {
                continue;
            }
            ++i;
        }
        shown[k++] = text[i];
    }
    // The font belongs to the parent, so it is only deselected afterwards, not deleted. Without
    // one the device context keeps its own.
    HFONT font = static_cast<HFONT>(SendMessage(GetParent(w), WM_GETFONT, 0, 0));
    HGDIOBJ old = font != 0 ? SelectObject(dc, font) : 0;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    TextOut(dc, 0, 0, shown, static_cast<int>(k));
    if (old != 0) {
        SelectObject(dc, old);
    }
}

LRESULT StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgFar o = CtlObjectOf(g_class, window);
    switch (message) {
        case kDlgMsgButtonObject:
            return static_cast<LRESULT>(o);
        case WM_NCHITTEST:
            // A plain system static can answer HTTRANSPARENT, which passes the mouse to the window
            // beneath; this answer keeps it here.
            return HTCLIENT;
        case WM_SETFOCUS:
            if (o != 0) {
                DlgSend(o, window, kDlgMsgNotify, 0, kDlgNotifyActivated, 0);
            }
            return 0;
        case WM_KILLFOCUS:
            return 0;
        case WM_DESTROY:
            if (void* s = StateOf(window)) {
                MemFreeBlock(s);
                // Clearing the slot keeps StateOf from handing out the freed record. The message
                // then still goes on to the base procedure.
                SetWindowLong(window, g_class.extra + 4, 0);
            }
            break;
        case WM_PAINT: {
            bool owner = o != 0 && (Kind(o) & 1) != 0;
            bool grayed = o != 0 && !owner && (DlgStateOf(o) & kStateDisabled) != 0;
            // A sample whose state could not be allocated fails this test and is left to the base
            // procedure, as are owner-drawn statics of other kinds.
            if (owner && (Kind(o) & ~1) == 2 && StateOf(window) != nullptr) {
                PAINTSTRUCT ps{};
                HDC dc = BeginPaint(window, &ps);
                PaintFontSample(window, dc, o, static_cast<FontSample*>(StateOf(window)));
                EndPaint(window, &ps);
                return 0;
            }
            if (grayed) {
                PAINTSTRUCT ps{};
                HDC dc = BeginPaint(window, &ps);
                PaintGrayed(window, dc);
                EndPaint(window, &ps);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return CtlCallBase(g_class, o, window, message, wParam, lParam);
}

// Replaces the text by a copy; on a failed copy the old text stays.
int16_t SetText(DlgFar o, const char* text) {
    size_t n = text != nullptr ? std::strlen(text) : 0;
    // The block size is a 16-bit number: without this bound a length of 65535 plus its terminator
    // would turn into a request for 0 bytes.
    if (n > 0xFFF0) {
        return kDlgErrMemory;
    }
    char* copy = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n + 1)));
    if (copy == nullptr) {
        ErrReport(kDlgErrMemory);
        return kDlgErrMemory;
    }
    std::memcpy(copy, text != nullptr ? text : "", n + 1);
    uint32_t old = DlgRd32(o, kObjValue);
    DlgWr32(o, kObjValue, MemFarOf(copy));
    // The old block is freed only after the copy is made and stored, so text may point into the
    // old value. For the same reason the window is given copy, not text.
    if (old != 0) {
        MemFreeBlock(FarPtr(old));
    }
    if (HWND w = ItemOf(o)) {
        SetWindowText(w, copy);
    }
    return 0;
}

}  // namespace

int16_t StaticClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    // Messages that concern the class as a whole are answered first and never reach the switch.
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    switch (message) {
        case 12:
            return SetText(o, static_cast<const char*>(FarPtr(l)));
        case 13: case 2041: case 2086: {
            const char* t = TextOf(o);
            char* out = static_cast<char*>(FarPtr(l));
            size_t n = t != nullptr ? std::strlen(t) : 0;
            // A null buffer asks for the length alone. The length returned leaves out the
            // terminator, though the terminator is copied.
            if (out != nullptr) {
                std::memcpy(out, t != nullptr ? t : "", n + 1);
            }
            return static_cast<int16_t>(n);
        }
        case 14: {
            const char* t = TextOf(o);
            return static_cast<int16_t>(t != nullptr ? std::strlen(t) : 0);
        }
        case 2080: {
            // The two words form one far address, w1 its high half. The record there holds a text
            // pointer at byte 6 and receives the size with terminator at byte 10, so "Arial"
            // writes 6.
            uint32_t pair = MAKELONG(w2, w1);
            const char* internal = static_cast<const char*>(FarPtr(DlgRd32(pair, 6)));
            size_t n = internal != nullptr ? std::strlen(internal) : 0;
            DlgWr16(pair, 10, static_cast<uint16_t>(n + 1));
            char* host = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n + 1)));
            if (host == nullptr) {
                return kDlgErrMemory;
            }
            TmbcsToHost(internal != nullptr ? internal : "", host, static_cast<uint16_t>(n + 1));
            int16_t r = SetText(o, host);
            // SetText keeps a copy of its own, so the converted text is freed whether or not that
            // succeeded.
            MemFreeBlock(host);
            return r;
        }
        case 2110: {
            // Here l is another object: message 14 gives its text length, which sizes the block
            // that message 13 then fills.
            int16_t n = DlgSend(l, 0, 14, 0, 0, 0);
            char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n > 0 ? n + 1 : 1)));
            if (b == nullptr) {
                return kDlgErrMemory;
            }
            DlgSend(l, 0, 13, 0, 0, MemFarOf(b));
            int16_t r = SetText(o, b);
            MemFreeBlock(b);
            return r;
        }
        case kDlgMsgBind: {
            HWND w = CtlBindWindow(g_class, o);
            if (w == 0) {
                ErrReport(kCtlNoObject);
                return kCtlNoObject;
            }
            if ((Kind(o) & 1) != 0 && (Kind(o) & ~1) == 2) {
                void* s = MemAllocBlock(sizeof(FontSample));
                // A failed allocation does not fail the binding; the window just paints without
                // the sample.
                if (s != nullptr) {
                    SetWindowLong(w, g_class.extra + 4, static_cast<LONG>(MemFarOf(s)));
                }
            }
            // Text set before the window existed is only in the value block, so it is handed over
            // now.
            if (const char* t = TextOf(o)) {
                SetWindowText(w, t);
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        case 2131:
            if (HWND w = ItemOf(o)) {
                if (auto* s = static_cast<FontSample*>(StateOf(w))) {
                    FontSampleRefresh(o, s);
                    // Refreshing changes only the record; the invalidation brings the repaint that
                    // shows it.
                    InvalidateRect(w, nullptr, TRUE);
                }
            }
            return 0;
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}
