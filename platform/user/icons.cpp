// Cursors and icons: the standard shapes, the images of CURSOR and ICON
// resources decoded from their bytes, the current mouse pointer and
// DrawIcon.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"
#include "platform/user/testapi.h"

namespace user {

namespace {

// A cursor is either a standard shape (image null, idc used) or an image of its own (idc 0). Code
// that tells the two apart tests image, not idc.
struct CursorEntry {
    WORD idc = 0;                                    // standard shape, when no image
    std::shared_ptr<const ScreenCursorImage> image;  // a resource cursor
    HINSTANCE instance = 0;
    std::string name;                                // resource name ("#n" for numbers)
};

struct IconEntry {
    WORD idi = 0;                                  // standard icon, when no image
    std::shared_ptr<const UserIconImage> image;    // a resource icon
    HINSTANCE instance = 0;
    std::string name;
};

// A handle is the entry's index plus one, so 0 can mean no cursor or icon. Entries are only
// appended; erasing one would shift every later handle to another image.
std::vector<CursorEntry> g_cursors;
std::vector<IconEntry> g_icons;
HCURSOR g_cursor = 0;
// Display count of the pointer: it is hidden while this is below zero.
int g_cursorShow = 0;
bool g_clipped = false;
RECT g_clip{};

uint32_t Get16(const BYTE* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Makes the key under which a loaded image is found again. Numbers become "#n" and names are put
// in upper case, so "Hand" and "HAND" share one entry.
std::string NameKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    }
    std::string s = name;
    for (char& c : s) {
        c = static_cast<char>(Upper1252(static_cast<uint8_t>(c)));
    }
    return s;
}

// Copies a resource's bytes through LoadResource and LockResource.
bool ResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type, std::vector<BYTE>* out) {
    HRSRC res = FindResource(instance, name, type);
    if (res == 0) {
        return false;
    }
    DWORD size = SizeofResource(instance, res);
    HGLOBAL mem = LoadResource(instance, res);
    if (mem == 0) {
        return false;
    }
    const auto* p = static_cast<const BYTE*>(LockResource(mem));
    bool ok = p != nullptr;
    if (ok) {
        out->assign(p, p + size);
        UnlockResource(mem);
    }
    // Released whether or not the lock succeeded; out already holds its own copy of the bytes.
    FreeResource(mem);
    return ok;
}

// Picks the image of a group directory nearest to 32 x 32 (then the one
// with more colours); answers its image resource id, 0 when the directory
// is damaged or empty.
WORD PickImage(const std::vector<BYTE>& dir, bool cursor) {
    // The directory starts with three words: a reserved 0, the type (1 for icons, 2 for cursors)
    // and the number of entries.
    if (dir.size() < 6 || Get16(&dir[0]) != 0 || Get16(&dir[2]) != (cursor ? 2u : 1u)) {
        return 0;
    }
    uint32_t count = Get16(&dir[4]);
    // Each entry takes 14 bytes, so two images need 6 + 28 = 34 bytes. This check keeps the reads
    // in the loop below inside the buffer.
    if (count == 0 || 6 + static_cast<size_t>(count) * 14 > dir.size()) {
        return 0;
    }
    WORD best = 0;
    long bestScore = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const BYTE* e = &dir[6 + static_cast<size_t>(i) * 14];
        long width = 0;
        long height = 0;
        // Cursor entries store width and height as words, the height counting colour image and
        // mask together, hence the halving. Icon entries use single bytes, where 0 stands for 256.
        if (cursor) {
            width = Get16(e);
            height = Get16(e + 2) / 2;
        } else {
            width = e[0] == 0 ? 256 : e[0];
            height = e[1] == 0 ? 256 : e[1];
        }
        long bits = Get16(e + 6);
        WORD id = static_cast<WORD>(Get16(e + 12));
        // The lowest score wins. One pixel of size difference costs 64, more than the 32 that
        // colour depth can earn, so size decides first. A 32 x 32 image scores -4 with 4 bits and
        // -8 with 8 bits, while 33 x 32 with 32 bits scores 64 - 32 = 32 and loses to both.
        long score = (std::labs(width - 32) + std::labs(height - 32)) * 64 - std::min(bits, 32L);
        // An id of 0 is skipped because 0 is the answer for failure. Among equal scores the
        // earlier entry stays.
        if (id != 0 && (best == 0 || score < bestScore)) {
            best = id;
            bestScore = score;
        }
    }
    return best;
}

// Loads in two steps: the group resource named by the program lists the available images, and the
// id picked from it names the resource that holds the bits. Null when either is absent or does not
// decode.
std::shared_ptr<UserIconImage> LoadImageResource(HINSTANCE instance, LPCSTR name, bool cursor) {
    std::vector<BYTE> dir;
    if (!ResourceBytes(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, &dir)) {
        return nullptr;
    }
    WORD id = PickImage(dir, cursor);
    if (id == 0) {
        return nullptr;
    }
    std::vector<BYTE> bytes;
    if (!ResourceBytes(instance, MAKEINTRESOURCE(id), cursor ? RT_CURSOR : RT_ICON, &bytes)) {
        return nullptr;
    }
    auto image = std::make_shared<UserIconImage>();
    if (!UserDecodeIconBytes(bytes.data(), static_cast<DWORD>(bytes.size()), cursor, image.get())) {
        return nullptr;
    }
    return image;
}

// What the desktop can show of an image: inverted pixels become black.
std::shared_ptr<const ScreenCursorImage> PointerOf(const UserIconImage& img) {
    auto out = std::make_shared<ScreenCursorImage>();
    out->width = img.width;
    out->height = img.height;
    out->hotX = img.hotX;
    out->hotY = img.hotY;
    out->pixels.resize(img.pixels.size());
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        out->pixels[i] = img.invert[i] != 0 ? 0xFF000000u : img.pixels[i];
    }
    return out;
}

}  // namespace

// Sends the present state to the desktop, so it must run after each change of g_cursor or
// g_cursorShow. A negative show count wins over the chosen cursor. Handle 0, or one beyond the
// table, shows the arrow.
void ApplyCursor() {
    if (g_cursorShow < 0) {
        ScreenSetCursorShape(0);
        return;
    }
    if (g_cursor != 0 && g_cursor <= g_cursors.size()) {
        const CursorEntry& e = g_cursors[g_cursor - 1];
        if (e.image != nullptr) {
            ScreenSetCursorImage(*e.image);
        } else {
            ScreenSetCursorShape(e.idc);
        }
        return;
    }
    ScreenSetCursorShape(IDC_ARROW);
}

void SetCursorInternal(HCURSOR c) {
    g_cursor = c;
    ApplyCursor();
}

// Adds an entry on first use and finds it again later, so repeated requests for a shape give one
// handle and do not grow the table.
HCURSOR StandardCursor(WORD idc) {
    for (size_t i = 0; i < g_cursors.size(); ++i) {
        if (g_cursors[i].image == nullptr && g_cursors[i].idc == idc) {
            return static_cast<HCURSOR>(i + 1);
        }
    }
    g_cursors.push_back(CursorEntry{idc, nullptr, 0, {}});
    return static_cast<HCURSOR>(g_cursors.size());
}

HICON StandardIcon(WORD idi) {
    for (size_t i = 0; i < g_icons.size(); ++i) {
        if (g_icons[i].image == nullptr && g_icons[i].idi == idi) {
            return static_cast<HICON>(i + 1);
        }
    }
    g_icons.push_back(IconEntry{idi, nullptr, 0, {}});
    return static_cast<HICON>(g_icons.size());
}

// Resets only the current pointer, the show count and the confinement. Both tables stay, so
// handles given out earlier keep their images. The old g_clip is ignored while g_clipped is false.
void ResetCursorTable() {
    g_cursor = 0;
    g_cursorShow = 0;
    g_clipped = false;
}

}  // namespace user

using namespace user;

// Decodes a device-independent bitmap holding, in order, a header, a colour table, the colour rows
// and the one-bit mask rows; a cursor has its hot spot in four bytes before that. Every size is
// checked before a pixel is read, and *out is written only on success.
bool UserDecodeIconBytes(const BYTE* bytes, DWORD size, bool cursor, UserIconImage* out) {
    if (bytes == nullptr || out == nullptr) {
        return false;
    }
    size_t at = 0;
    int hotX = 0;
    int hotY = 0;
    if (cursor) {
        if (size < 4) {
            return false;
        }
        hotX = static_cast<int>(Get16(bytes));
        hotY = static_cast<int>(Get16(bytes + 2));
        at = 4;
    }
    const BYTE* p = bytes + at;
    size_t left = size - at;
    // 40 bytes is the size of a BITMAPINFOHEADER, whose fields are read at fixed offsets below.
    if (left < 40) {
        return false;
    }
    uint32_t headerSize = Get32(p);
    auto width = static_cast<int32_t>(Get32(p + 4));
    auto doubled = static_cast<int32_t>(Get32(p + 8));
    uint32_t planes = Get16(p + 12);
    uint32_t bits = Get16(p + 14);
    uint32_t compression = Get32(p + 16);
    uint32_t used = Get32(p + 32);
    // The height counts the colour image and the mask.
    if (headerSize < 40 || headerSize > left || width < 1 || width > 256 || doubled < 2 || doubled > 512 ||
        doubled % 2 != 0 || planes != 1 || compression != 0) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return false;
    }
    int height = doubled / 2;
    // Zero colours used means a full table, such as 16 entries for 4 bits. With 24 or 32 bits no
    // table is needed, but one may be present and must be stepped over to reach the pixels.
    uint32_t colours = bits <= 8 ? (used != 0 ? used : (1u << bits)) : used;
    if (colours > 256 || (bits <= 8 && colours > (1u << bits))) {
        return false;
    }
    size_t table = headerSize;
    size_t xorAt = table + static_cast<size_t>(colours) * 4;
    // Rows are padded to whole 32-bit units: 33 pixels at 4 bits are 132 bits, giving 5 units or
    // 20 bytes, and the mask row of the same width takes 8 bytes.
    size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t andAt = xorAt + xorStride * static_cast<size_t>(height);
    // The tests run in this order so that left - andAt is computed only when andAt fits; otherwise
    // the unsigned subtraction would wrap to a huge value and let the mask run past the end.
    if (xorAt > left || andAt > left || andStride * static_cast<size_t>(height) > left - andAt) {
        return false;
    }
    // Both values come from unsigned words, so only the upper bound needs testing.
    if (cursor && (hotX >= width || hotY >= height)) {
        return false;
    }
    UserIconImage img;
    img.width = width;
    img.height = height;
    img.hotX = hotX;
    img.hotY = hotY;
    // A pixel of 0 is fully transparent, so the loop writes only those that are opaque or
    // inverted.
    img.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    img.invert.assign(img.pixels.size(), 0);
    for (int y = 0; y < height; ++y) {
        // Rows are stored from the bottom up.
        const BYTE* xorRow = p + xorAt + xorStride * static_cast<size_t>(height - 1 - y);
        const BYTE* andRow = p + andAt + andStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            if (bits <= 8) {
                uint32_t index = 0;
                if (bits == 1) {
                    // The leftmost pixel is in the highest bit: for x = 10 the byte is 1 and the
                    // shift 5. With 4 bits the left pixel of a pair is likewise in the high half.
                    index = (xorRow[x / 8] >> (7 - x % 8)) & 1;
                } else if (bits == 4) {
                    index = (xorRow[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
                } else {
                    index = xorRow[x];
                }
                // An index beyond a shortened colour table is not looked up and leaves the pixel
                // black.
                if (index < colours) {
                    const BYTE* q = p + table + static_cast<size_t>(index) * 4;  // blue, green, red, 0
                    rgb = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
                }
            } else {
                // The step is 3 or 4 bytes. The fourth byte of a 32-bit pixel is not used; opacity
                // comes from the mask alone.
                const BYTE* q = xorRow + static_cast<size_t>(x) * (bits / 8);
                rgb = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
            }
            bool masked = ((andRow[x / 8] >> (7 - x % 8)) & 1) != 0;
            size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            // Mask clear gives an opaque pixel of the colour. Mask set with black leaves the
            // screen as it is, and mask set with another colour inverts it.
            if (!masked) {
                img.pixels[i] = 0xFF000000u | rgb;
            } else if (rgb != 0) {
                img.invert[i] = 1;  // the screen shows through inverted
            }
        }
    }
    *out = std::move(img);
    return true;
}

// Without an instance only the numbered standard shapes listed here are known. With one, the
// resource is looked up among those already loaded before it is decoded.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) {
        return 0;
    }
    if (instance == 0) {
        if (!IS_INTRESOURCE(name)) {
            return 0;
        }
        WORD idc = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
        switch (idc) {
            case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW: case IDC_SIZE:
            case IDC_ICON: case IDC_SIZENWSE: case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS:
                return StandardCursor(idc);
            default:
                return 0;
        }
    }
    // The same resource gives the same cursor.
    std::string key = NameKey(name);
    for (size_t i = 0; i < g_cursors.size(); ++i) {
        if (g_cursors[i].image != nullptr && g_cursors[i].instance == instance && g_cursors[i].name == key) {
            return static_cast<HCURSOR>(i + 1);
        }
    }
    // A failure leaves no entry, so the next call for the same name tries the resource again.
    std::shared_ptr<UserIconImage> image = LoadImageResource(instance, name, true);
    if (image == nullptr) {
        return 0;
    }
    // Only the pointer form is kept; the decoded image with its invert flags is dropped on return.
    g_cursors.push_back(CursorEntry{0, PointerOf(*image), instance, key});
    return static_cast<HCURSOR>(g_cursors.size());
}

// Works as LoadCursor does, but keeps the decoded image itself, since DrawIcon needs the invert
// flags to invert what lies beneath.
HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) {
        return 0;
    }
    if (instance == 0) {
        if (!IS_INTRESOURCE(name)) {
            return 0;
        }
        WORD idi = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
        if (idi < IDI_APPLICATION || idi > IDI_ASTERISK) {
            return 0;
        }
        return StandardIcon(idi);
    }
    std::string key = NameKey(name);
    for (size_t i = 0; i < g_icons.size(); ++i) {
        if (g_icons[i].image != nullptr && g_icons[i].instance == instance && g_icons[i].name == key) {
            return static_cast<HICON>(i + 1);
        }
    }
    std::shared_ptr<UserIconImage> image = LoadImageResource(instance, name, false);
    if (image == nullptr) {
        return 0;
    }
    g_icons.push_back(IconEntry{0, image, instance, key});
    return static_cast<HICON>(g_icons.size());
}

// The handle is stored unchecked and answered by the next call as the old one; ApplyCursor deals
// with values outside the table.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = g_cursor;
    SetCursorInternal(cursor);
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

int ShowCursor(BOOL show) {
    // Calls must balance: from 0, two hides give -2, and one show then gives -1, which still hides
    // the pointer.
    g_cursorShow += show != 0 ? 1 : -1;
    ApplyCursor();
    return g_cursorShow;
}

void GetCursorPos(POINT* pt) {
    if (pt != nullptr) {
        *pt = ScreenMousePos();
        // The desktop's pointer cannot be held, so a confined one is
        // reported at the nearest point of its rectangle.
        if (g_clipped) {
            // The right and bottom edges lie outside the rectangle, so with right = 100 the
            // largest x reported is 99. The inner max keeps the upper bound from falling below the
            // lower for an empty rectangle, which std::clamp does not allow.
            pt->x = std::clamp(pt->x, g_clip.left, std::max(g_clip.left, g_clip.right - 1));
            pt->y = std::clamp(pt->y, g_clip.top, std::max(g_clip.top, g_clip.bottom - 1));
        }
    }
}

// Null ends the confinement. The rectangle is copied, so the caller's need not outlive the call.
void ClipCursor(const RECT* rect) {
    g_clipped = rect != nullptr;
    if (rect != nullptr) {
        g_clip = *rect;
    }
}

void GetClipCursor(RECT* rect) {
    if (rect != nullptr) {
        *rect = g_clipped ? g_clip : RECT{0, 0, ScreenWidth(), ScreenHeight()};
    }
}

// Builds a pointer from two one-bit masks whose rows run from the top down, unlike those of a
// resource.
HCURSOR CreateCursor(HINSTANCE instance, int hotX, int hotY, int width, int height, const void* andBits,
                     const void* xorBits) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || andBits == nullptr || xorBits == nullptr ||
        hotX < 0 || hotY < 0 || hotX >= width || hotY >= height) {
        return 0;
    }
    const auto* a = static_cast<const BYTE*>(andBits);
    const auto* x = static_cast<const BYTE*>(xorBits);
    // Rows here are padded to 16 bits, not 32: a width of 16 takes 2 bytes a row, where a
    // resource's mask takes 4.
    size_t rowBytes = static_cast<size_t>((width + 15) / 16) * 2;
    auto img = std::make_shared<ScreenCursorImage>();
    img->width = width;
    img->height = height;
    img->hotX = hotX;
    img->hotY = hotY;
    img->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            size_t at = static_cast<size_t>(row) * rowBytes + static_cast<size_t>(col / 8);
            int bit = 7 - col % 8;
            bool andSet = ((a[at] >> bit) & 1) != 0;
            bool xorSet = ((x[at] >> bit) & 1) != 0;
            uint32_t px = 0;  // the screen shows through
            if (!andSet) {
                px = xorSet ? 0xFFFFFFFFu : 0xFF000000u;
            } else if (xorSet) {
                px = 0xFF000000u;  // inverted: shown black, as resource cursors are
            }
            img->pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)] = px;
        }
    }
    // The lower-case name cannot equal a key from NameKey, which is upper case, so LoadCursor does
    // not answer a created cursor for a resource. Each call adds a new entry.
    g_cursors.push_back(CursorEntry{0, img, instance, "*created"});
    return static_cast<HCURSOR>(g_cursors.size());
}

// Nothing is released: several LoadCursor or LoadIcon calls may share one handle, and taking an
// entry out would renumber the rest.
BOOL DestroyCursor(HCURSOR) { return TRUE; }
BOOL DestroyIcon(HICON) { return TRUE; }

// Standard icons are drawn as shapes, resource icons pixel by pixel at their own size. FALSE only
// for a handle outside the table.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    if (icon == 0 || icon > g_icons.size()) {
        return FALSE;
    }
    const IconEntry& e = g_icons[icon - 1];
    if (e.image == nullptr) {
        UINT shape = 0;
        switch (e.idi) {
            case IDI_HAND: shape = MB_ICONHAND; break;
            case IDI_QUESTION: shape = MB_ICONQUESTION; break;
            case IDI_EXCLAMATION: shape = MB_ICONEXCLAMATION; break;
            case IDI_ASTERISK: shape = MB_ICONASTERISK; break;
            default: break;
        }
        if (shape != 0) {
            DrawIconShape(hdc, shape, x, y);
            return TRUE;
        }
        // The application icon: a small window.
        RECT r{x + 2, y + 4, x + 30, y + 28};
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        HBRUSH bar = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
        FillRect(hdc, &r, face);
        RECT title{r.left, r.top, r.right, r.top + 6};
        FillRect(hdc, &title, bar);
        // The frame comes last so that its lines lie over the edges of both the face and the title
        // bar.
        FrameRect(hdc, &r, frame);
        DeleteObject(face);
        DeleteObject(frame);
        DeleteObject(bar);
        return TRUE;
    }
    // A copy: drawing may run a message that loads another icon.
    std::shared_ptr<const UserIconImage> img = e.image;
    for (int row = 0; row < img->height; ++row) {
        int col = 0;
        while (col < img->width) {
            size_t i = static_cast<size_t>(row) * static_cast<size_t>(img->width) + static_cast<size_t>(col);
            uint32_t px = img->pixels[i];
            bool inv = img->invert[i] != 0;
            // Runs of one colour (or of inverted pixels) go in one stroke.
            int end = col + 1;
            while (end < img->width) {
                size_t j = i + static_cast<size_t>(end - col);
                if (img->pixels[j] != px || (img->invert[j] != 0) != inv) {
                    break;
                }
                ++end;
            }
            // One pixel high, with end as the exclusive right edge: a run of columns 3 to 5 has
            // end = 6.
            RECT r{x + col, y + row, x + end, y + row + 1};
            if (inv) {
                InvertRect(hdc, &r);
            } else if ((px & 0xFF000000u) != 0) {
                // The pixel holds red in bits 16 to 23 and blue in the lowest byte, while a
                // COLORREF has them the other way round, so the parts are taken out one by one.
                // Transparent runs reach neither branch and draw nothing.
                HBRUSH b = CreateSolidBrush(RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF));
                FillRect(hdc, &r, b);
                DeleteObject(b);
            }
            col = end;
        }
    }
    return TRUE;
}
