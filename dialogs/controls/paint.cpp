// The item painter of owner-drawn lists and combos. The painter kind in the
// top byte of the list's flag word says what an item shows: a colour or a
// pattern swatch, a line of a style or width, a face name in its own face, or
// a plain text (a name with a file prefix "<<file>>" shows the prefix
// dimmed). Everything is read from the list's own model by the item's index,
// never from the platform list, so the picture follows the model.
#include <cstring>

#include "dialogs/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// The line height of the dialog font, measured once on the desktop.
int LineHeight() {
    static int height = 0;
    if (height == 0) {
        HDC dc = GetDC(0);
        TEXTMETRIC tm{};
        if (dc != 0 && GetTextMetrics(dc, &tm) && tm.tmHeight > 0) {
            height = tm.tmHeight;
        }
        if (dc != 0) {
            ReleaseDC(0, dc);
        }
        if (height == 0) {
            height = 16;
        }
    }
    return height;
}

void Fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void Swatch(HDC dc, RECT r, uint32_t value) {
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    InflateRect(&r, -1, -1);
    COLORREF colour = value & 0x00FFFFFF;
    uint8_t pattern = static_cast<uint8_t>(value >> 24);
    if (pattern == 0) {
        Fill(dc, r, colour);
        return;
    }
    // A pattern swatch: the hatch in the colour over white.
    Fill(dc, r, RGB(255, 255, 255));
    HBRUSH hatch = CreateHatchBrush(pattern - 1, colour);
    FillRect(dc, &r, hatch);
    DeleteObject(hatch);
}

void Line(HDC dc, const RECT& r, int style, int width, COLORREF c) {
    HPEN pen = CreatePen(style, width, c);
    HGDIOBJ old = SelectObject(dc, pen);
    int y = (r.top + r.bottom) / 2;
    MoveTo(dc, r.left + 4, y);
    LineTo(dc, r.right - 4, y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Text(HDC dc, const RECT& r, const char* text, COLORREF colour, COLORREF dim) {
    RECT at{r.left + 2, r.top, r.right, r.bottom};
    const char* name = text;
    if (std::strncmp(text, "<<", 2) == 0) {
        if (const char* end = std::strstr(text, ">>")) {
            name = end + 2;
            SetTextColor(dc, dim);
            int n = static_cast<int>(name - text);
            DrawText(dc, text, n, &at, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            at.left += LOWORD(GetTextExtent(dc, text, n));
        }
    }
    SetTextColor(dc, colour);
    DrawText(dc, name, -1, &at, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Face(HDC dc, const RECT& r, const char* face, COLORREF colour) {
    int height = r.bottom - r.top - 2;
    HFONT font = CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = font != 0 ? SelectObject(dc, font) : 0;
    Text(dc, r, face, colour, colour);
    if (font != 0) {
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

void FocusFrame(HDC dc, const RECT& r) {
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void Draw(DlgFar list, const DRAWITEMSTRUCT& d) {
    const DlgListRecord* r = ListRecordOf(list);
    if (r == nullptr || d.hDC == 0 || d.itemID >= r->count) {
        return;
    }
    if (d.itemAction == ODA_FOCUS) {
        FocusFrame(d.hDC, d.rcItem);
        return;
    }
    bool selected = (d.itemState & ODS_SELECTED) != 0;
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    Fill(d.hDC, d.rcItem, back);
    SetBkMode(d.hDC, TRANSPARENT);
    auto index = static_cast<uint16_t>(d.itemID);
    // A list of values shows the value; a list of texts keeps it as the
    // item's data.
    bool texts = (r->mode & 0x1) != 0;
    uint32_t value = texts ? DlgItemsGetData(r->items, index) : DlgItemsValue(r->items, index);
    const char* text = texts ? DlgItemsText(r->items, index) : nullptr;
    RECT inner{d.rcItem.left + 2, d.rcItem.top + 2, d.rcItem.right - 2, d.rcItem.bottom - 2};
    switch (static_cast<uint8_t>(DlgRd32(list, kObjFlagWord) >> 24)) {
        case kPaintColour:
            if (text != nullptr && *text != 0) {
                // A named colour: the swatch in front of its name.
                inner.right = inner.left + 3 * (inner.bottom - inner.top);
                Swatch(d.hDC, inner, value);
                Text(d.hDC, RECT{inner.right + 2, d.rcItem.top, d.rcItem.right, d.rcItem.bottom}, text, fore, fore);
            } else {
                Swatch(d.hDC, inner, value);
            }
            break;
        case kPaintLineStyle: case kPaintLineStyleAlt:
            Line(d.hDC, d.rcItem, static_cast<int>(value), 1, fore);
            break;
        case kPaintLineWidth:
            Line(d.hDC, d.rcItem, PS_SOLID, value == 0 ? 1 : static_cast<int>(value), fore);
            break;
        case kPaintUnderline:
            for (uint32_t i = 0; i < value && i < 2; ++i) {
                RECT at = d.rcItem;
                OffsetRect(&at, 0, static_cast<int>(3 * i));
                Line(d.hDC, at, PS_SOLID, 1, fore);
            }
            break;
        case kPaintFace:
            if (text != nullptr) {
                Face(d.hDC, d.rcItem, text, fore);
            }
            break;
        default:
            if (text != nullptr) {
                Text(d.hDC, d.rcItem, text, fore, selected ? fore : GetSysColor(COLOR_GRAYTEXT));
            }
            break;
    }
    if ((d.itemState & ODS_FOCUS) != 0) {
        FocusFrame(d.hDC, d.rcItem);
    }
}

}  // namespace

namespace {
// The height of the list set up last: a list measured before it is bound
// (while its dialog is being made) has no object to ask.
int g_current = 0;
}  // namespace

int OdItemHeight(uint8_t kind) { return kind == kPaintDirection ? 3 * LineHeight() : LineHeight(); }

void OdItemHeightChoose(uint8_t kind) { g_current = OdItemHeight(kind); }

int16_t OdItemPaint(DlgFar list, UINT message, LPARAM record) {
    if (record == 0) {
        return 0;
    }
    if (message == WM_MEASUREITEM) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(record);
        int height = g_current != 0 ? g_current : LineHeight();
        if (list != 0) {
            height = OdItemHeight(static_cast<uint8_t>(DlgRd32(list, kObjFlagWord) >> 24));
        }
        m->itemHeight = static_cast<UINT>(height);
        return 1;
    }
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(record);
    if (list != 0 && IsWindowVisible(d->hwndItem)) {
        Draw(list, *d);
    }
    return 1;
}
