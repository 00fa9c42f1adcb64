// The clipboard: one per desktop. It holds a global memory handle per
// format in the order they were set (EnumClipboardFormats gives that
// order); a handle of 0 is a promise that the owner renders the format
// when it is asked for (WM_RENDERFORMAT). Emptying it tells the previous
// owner (WM_DESTROYCLIPBOARD); closing it after a change tells the first
// viewer of the chain (WM_DRAWCLIPBOARD), which passes it on.
//
// On an X display (xselection.h) it is also the display's clipboard: what
// the program puts here is offered to other programs when the clipboard is
// closed, and what another program copies replaces it, its formats known
// at once and their data fetched when asked for. Elsewhere it is kept in
// memory only.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/memory.h"
#include "platform/screen/screen.h"
#include "platform/user/controlkit.h"
#include "platform/user/internal.h"
#include "platform/user/testapi.h"
#include "platform/user/xselection.h"

namespace user {

namespace {

struct Clipboard {
    bool open = false;
    HWND openBy = 0;
    HWND owner = 0;
    HWND viewer = 0;
    bool changed = false;
    bool rendering = false;
    std::vector<std::pair<UINT, HANDLE>> formats;
    std::vector<std::string> names;  // registered formats from 0xC000
    // On an X display: the formats are another program's, fetched when
    // asked for (fromDesktop); which ones is read once after each change
    // (desktopKnown); a change waits to be taken in (desktopChanged).
    bool connected = false;
    bool fromDesktop = false;
    bool desktopKnown = false;
    bool desktopChanged = false;
};

Clipboard& CB() {
    static Clipboard c;
    return c;
}

void FreeData(UINT format, HANDLE h) {
    if (h == 0) {
        return;
    }
    // Bitmaps and palettes are GDI objects; the rest global memory.
    if (format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP ||
        (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST)) {
        return;
    }
    GlobalFree(h);
}

void DropAll() {
    Clipboard& c = CB();
    for (auto& f : c.formats) {
        FreeData(f.first, f.second);
    }
    c.formats.clear();
}

std::pair<UINT, HANDLE>* Find(UINT format) {
    for (auto& f : CB().formats) {
        if (f.first == format) {
            return &f;
        }
    }
    return nullptr;
}

HANDLE TextHandle(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    if (h == 0) {
        return 0;
    }
    char* p = static_cast<char*>(GlobalLock(h));
    if (p == nullptr) {
        GlobalFree(h);
        return 0;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

// The text a CF_TEXT handle holds, up to its NUL or its end.
std::string HandleText(HANDLE h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (p == nullptr) {
        return std::string();
    }
    DWORD n = GlobalSize(h);
    std::string s(p, strnlen(p, n));
    GlobalUnlock(h);
    return s;
}

void NotifyViewer() {
    Clipboard& c = CB();
    if (c.viewer != 0 && IsWindow(c.viewer) != 0) {
        SendMessage(c.viewer, WM_DRAWCLIPBOARD, 0, 0);
    }
}

HANDLE Render(UINT format);

// The text formats stand in for each other: text put as CF_TEXT (the
// Windows character set) can be had as CF_OEMTEXT (the DOS code page) and
// the other way round; the converted copy stays on the clipboard.
HANDLE RenderConverted(UINT format) {
    UINT other = format == CF_OEMTEXT ? CF_TEXT : CF_OEMTEXT;
    HANDLE source = Render(other);
    if (source == 0) {
        return 0;
    }
    std::string text = HandleText(source);
    std::string converted;
    bool ok = format == CF_OEMTEXT ? DosAnsiToOem(text.c_str(), &converted) : DosOemToAnsi(text.c_str(), &converted);
    HANDLE h = TextHandle(ok ? converted : text);
    if (h != 0) {
        CB().formats.emplace_back(format, h);
    }
    return h;
}

HANDLE Render(UINT format) {
    Clipboard& c = CB();
    auto* f = Find(format);
    if (f == nullptr) {
        if ((format == CF_TEXT && Find(CF_OEMTEXT) != nullptr) || (format == CF_OEMTEXT && Find(CF_TEXT) != nullptr)) {
            return RenderConverted(format);
        }
        return 0;
    }
    if (f->second == 0 && c.fromDesktop) {
        HANDLE h = XselFetch(format);
        f = Find(format);
        if (f == nullptr) {
            return 0;
        }
        if (h == 0) {
            // What does not come, or does not decode, is no longer offered.
            c.formats.erase(c.formats.begin() + (f - c.formats.data()));
            return 0;
        }
        f->second = h;
        return h;
    }
    if (f->second == 0 && c.owner != 0 && IsWindow(c.owner) != 0 && !c.rendering) {
        c.rendering = true;
        SendMessage(c.owner, WM_RENDERFORMAT, static_cast<WPARAM>(format), 0);
        c.rendering = false;
        f = Find(format);
    }
    return f != nullptr ? f->second : 0;
}

// A change of the display's clipboard is taken in between the program's
// uses of ours: never while it is open or a format is being rendered.
void ApplyDesktopChange() {
    Clipboard& c = CB();
    if (!c.desktopChanged || c.open || c.rendering) {
        return;
    }
    c.desktopChanged = false;
    HWND old = c.owner;
    DropAll();
    c.owner = 0;
    c.fromDesktop = true;
    c.desktopKnown = false;
    if (old != 0 && IsWindow(old) != 0) {
        SendMessage(old, WM_DESTROYCLIPBOARD, 0, 0);
    }
    NotifyViewer();
}

// What another program put on the display's clipboard becomes ours: its
// formats at once, their data when they are asked for.
void SyncFromDesktop() {
    Clipboard& c = CB();
    if (c.open || c.rendering || !XselActive()) {
        return;
    }
    if (!c.connected) {
        c.connected = true;
        if (c.formats.empty()) {
            c.fromDesktop = true;
            c.desktopKnown = false;
        }
    }
    // A copy another program made a moment ago is known before we answer.
    XselPump(true);
    ApplyDesktopChange();
    if (c.fromDesktop && !c.desktopKnown) {
        c.desktopKnown = true;
        std::vector<UINT> offered;
        XselOffered(&offered);
        DropAll();
        for (UINT f : offered) {
            c.formats.emplace_back(f, 0);
        }
    }
}

}  // namespace

std::vector<UINT> ClipboardFormatsHeld(bool renderedOnly) {
    std::vector<UINT> out;
    Clipboard& c = CB();
    if (c.fromDesktop) {
        return out;
    }
    for (const auto& f : c.formats) {
        if (!renderedOnly || f.second != 0) {
            out.push_back(f.first);
        }
    }
    return out;
}

HANDLE ClipboardDataFor(UINT format, bool mayRender) {
    Clipboard& c = CB();
    if (c.fromDesktop) {
        return 0;
    }
    if (mayRender) {
        return Render(format);
    }
    if (auto* f = Find(format)) {
        return f->second;
    }
    UINT other = format == CF_TEXT ? CF_OEMTEXT : format == CF_OEMTEXT ? CF_TEXT : 0;
    auto* o = other != 0 ? Find(other) : nullptr;
    return o != nullptr && o->second != 0 ? RenderConverted(format) : 0;
}

void ClipboardDesktopChanged() { CB().desktopChanged = true; }

int ClipboardFd() { return XselFd(); }

void ClipboardPumpNow() {
    if (XselConnected()) {
        XselPump();
        ApplyDesktopChange();
    }
}

bool ClipboardPutText(HWND owner, const std::string& text) {
    if (OpenClipboard(owner) == 0) {
        return false;
    }
    EmptyClipboard();
    HANDLE h = TextHandle(text);
    bool ok = h != 0 && SetClipboardData(CF_TEXT, h) != 0;
    CloseClipboard();
    return ok;
}

bool ClipboardGetText(HWND owner, std::string* text) {
    if (OpenClipboard(owner) == 0) {
        return false;
    }
    HANDLE h = GetClipboardData(CF_TEXT);
    bool ok = h != 0;
    if (ok) {
        *text = HandleText(h);
    }
    CloseClipboard();
    return ok;
}

}  // namespace user

using namespace user;

BOOL OpenClipboard(HWND hwnd) {
    SyncFromDesktop();
    Clipboard& c = CB();
    if (c.open) {
        return FALSE;
    }
    c.open = true;
    c.openBy = hwnd;
    c.changed = false;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = CB();
    if (!c.open) {
        return FALSE;
    }
    c.open = false;
    c.openBy = 0;
    if (c.changed) {
        c.changed = false;
        if (c.fromDesktop) {
            // Formats of another program that were never fetched go: the
            // clipboard is ours now.
            c.formats.erase(std::remove_if(c.formats.begin(), c.formats.end(),
                                           [](const std::pair<UINT, HANDLE>& f) { return f.second == 0; }),
                            c.formats.end());
            c.fromDesktop = false;
        }
        if (XselActive()) {
            XselPublish(!c.formats.empty());
            c.desktopChanged = false;  // what we put there is newer
        }
        NotifyViewer();
    }
    ApplyDesktopChange();
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = CB();
    if (!c.open) {
        return FALSE;
    }
    HWND old = c.owner;
    if (old != 0 && IsWindow(old) != 0) {
        SendMessage(old, WM_DESTROYCLIPBOARD, 0, 0);
    }
    DropAll();
    c.owner = c.openBy;
    c.fromDesktop = false;
    c.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& c = CB();
    if ((!c.open && !c.rendering) || format == 0) {
        return 0;
    }
    if (auto* f = Find(format)) {
        if (f->second != data) {
            FreeData(format, f->second);
        }
        f->second = data;
    } else {
        c.formats.emplace_back(format, data);
    }
    if (!c.rendering) {
        c.changed = true;
    }
    return data != 0 ? data : 1;
}

HANDLE GetClipboardData(UINT format) {
    if (!CB().open) {
        return 0;
    }
    return Render(format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
    SyncFromDesktop();
    if (format == CF_OEMTEXT || format == CF_TEXT) {
        return Find(CF_TEXT) != nullptr || Find(CF_OEMTEXT) != nullptr ? TRUE : FALSE;
    }
    return Find(format) != nullptr ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format) {
    Clipboard& c = CB();
    if (!c.open) {
        return 0;
    }
    if (format == 0) {
        return c.formats.empty() ? 0 : c.formats.front().first;
    }
    for (size_t i = 0; i + 1 < c.formats.size(); ++i) {
        if (c.formats[i].first == format) {
            return c.formats[i + 1].first;
        }
    }
    return 0;
}

int CountClipboardFormats() {
    SyncFromDesktop();
    return static_cast<int>(CB().formats.size());
}

UINT RegisterClipboardFormat(LPCSTR name) {
    if (name == nullptr || *name == 0) {
        return 0;
    }
    Clipboard& c = CB();
    for (size_t i = 0; i < c.names.size(); ++i) {
        if (NameEq(c.names[i], name)) {
            return static_cast<UINT>(0xC000 + i);
        }
    }
    if (c.names.size() >= 0x4000) {
        return 0;
    }
    c.names.emplace_back(name);
    return static_cast<UINT>(0xC000 + c.names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
    Clipboard& c = CB();
    if (buffer == nullptr || size <= 0 || format < 0xC000 || format - 0xC000u >= c.names.size()) {
        return 0;
    }
    const std::string& n = c.names[format - 0xC000u];
    int len = std::min<int>(static_cast<int>(n.size()), size - 1);
    std::memcpy(buffer, n.data(), static_cast<size_t>(len));
    buffer[len] = 0;
    return len;
}

HWND GetClipboardOwner() {
    HWND o = CB().owner;
    return o != 0 && IsWindow(o) != 0 ? o : 0;
}

HWND GetOpenClipboardWindow() { return CB().open ? CB().openBy : 0; }

HWND SetClipboardViewer(HWND hwnd) {
    Clipboard& c = CB();
    HWND prev = c.viewer;
    c.viewer = hwnd;
    if (hwnd != 0 && IsWindow(hwnd) != 0) {
        SendMessage(hwnd, WM_DRAWCLIPBOARD, 0, 0);
    }
    return prev;
}

HWND GetClipboardViewer() { return CB().viewer; }

BOOL ChangeClipboardChain(HWND remove, HWND next) {
    Clipboard& c = CB();
    HWND first = c.viewer;
    if (remove == first) {
        c.viewer = next;
    }
    if (first != 0 && IsWindow(first) != 0) {
        return static_cast<BOOL>(SendMessage(first, WM_CHANGECBCHAIN, remove, MAKELPARAM(next, 0)));
    }
    return FALSE;
}

BOOL UserClipboardHandOver() { return XselHandOver() ? TRUE : FALSE; }

void UserResetClipboard() {
    Clipboard& c = CB();
    XselDisconnect();
    DropAll();
    std::vector<std::string> names;  // registered numbers stay what they were
    names.swap(c.names);
    c = Clipboard{};
    c.names.swap(names);
}
