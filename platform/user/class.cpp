// Window classes: registration and lookup (by name, case ignored, or by
// atom; the caller's own classes before global and system ones), class
// words and longs, and the tokens that stand for window procedures in a LONG
// (GWL_WNDPROC, GCL_WNDPROC), through which windows are subclassed and
// classes superclassed.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// One registry serves the whole process. Each class sits behind a unique_ptr, so the plain
// pointers that FindClass returns and that windows keep in cls stay good while the vector grows or
// other entries are erased.
struct ClassState {
    std::vector<std::unique_ptr<WndClass>> classes;
    // Holds the last atom given out, not the next one: it is raised before use, so the first class
    // gets 0xC000. Atoms of unregistered classes are not used again.
    ATOM nextAtom = 0xC000 - 1;
    // A token is a position in this list plus one, so entries must not be removed or reordered
    // while a token may still be held.
    std::vector<WNDPROC> procTokens;
};

ClassState& S() {
    static ClassState s;
    return s;
}


// The sign is tested before the cast, since a negative index would turn into a huge size_t. With 4
// extra bytes and size 2, index 2 fits and index 3 does not.
bool ExtraFits(const std::vector<uint8_t>& extra, int index, int size) {
    return index >= 0 && static_cast<size_t>(index) + static_cast<size_t>(size) <= extra.size();
}

}  // namespace

// Lengths are compared first, then each byte after folding by Upper1252. A null name matches
// nothing.
bool NameEq(const std::string& a, LPCSTR b) {
    if (b == nullptr) {
        return false;
    }
    size_t n = std::strlen(b);
    if (n != a.size()) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (Upper1252(static_cast<uint8_t>(a[i])) != Upper1252(static_cast<uint8_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The result belongs to the registry and dies when the class is unregistered or reset. An atom is
// matched without regard to instance or to the order of preference used for names.
WndClass* FindClass(LPCSTR name, HINSTANCE instance, bool anyInstance) {
    if (name == nullptr) {
        return nullptr;
    }
    ClassState& s = S();
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& c : s.classes) {
            if (c->atom == atom) {
                return c.get();
            }
        }
        return nullptr;
    }
    // The caller's own classes first, then global and system classes.
    for (auto& c : s.classes) {
        // With anyInstance set, the private class registered earliest under that name wins,
        // whoever registered it.
        if (!c->system && (c->style & CS_GLOBALCLASS) == 0 && NameEq(c->name, name) &&
            (anyInstance || c->instance == instance)) {
            return c.get();
        }
    }
    for (auto& c : s.classes) {
        if ((c->system || (c->style & CS_GLOBALCLASS) != 0) && NameEq(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

// Little-endian values of `size` bytes in the extra bytes of a class or a
// window: 0 is read and nothing written where they do not lie wholly inside.
uint32_t ReadExtra(const std::vector<uint8_t>& extra, int index, int size) {
    // Goes from the highest byte down, so bytes 34 12 (hex) read with size 2 give 0x1234.
    uint32_t v = 0;
    if (ExtraFits(extra, index, size)) {
        for (int i = size - 1; i >= 0; --i) {
            v = (v << 8) | extra[static_cast<size_t>(index + i)];
        }
    }
    return v;
}

// All or nothing: where the value would cross the end, no byte is changed and the caller learns it
// from false.
bool WriteExtra(std::vector<uint8_t>& extra, int index, int size, uint32_t value) {
    if (!ExtraFits(extra, index, size)) {
        return false;
    }
    for (int i = 0; i < size; ++i) {
        extra[static_cast<size_t>(index + i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    return true;
}

}  // namespace user

using namespace user;

// Asking again for the same procedure gives the same token. The first one becomes 0x7F000001; null
// becomes 0, which WndProcFromToken turns back into null.
LONG WndProcToken(WNDPROC proc) {
    if (proc == nullptr) {
        return 0;
    }
    auto& t = S().procTokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == proc) {
            return static_cast<LONG>(0x7F000000u | static_cast<uint32_t>(i + 1));
        }
    }
    t.push_back(proc);
    return static_cast<LONG>(0x7F000000u | static_cast<uint32_t>(t.size()));
}

// The top byte marks a token and the low 24 bits carry the position plus one. 0x7F000000 and
// positions not yet given out yield null instead of an index outside the list.
WNDPROC WndProcFromToken(LONG token) {
    uint32_t v = static_cast<uint32_t>(token);
    if ((v & 0xFF000000u) != 0x7F000000u) {
        return nullptr;
    }
    size_t i = v & 0x00FFFFFFu;
    auto& t = S().procTokens;
    return (i >= 1 && i <= t.size()) ? t[i - 1] : nullptr;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (proc == nullptr) {
        return 0;
    }
    return proc(hwnd, msg, wParam, lParam);
}

// A number that is not a known token becomes a null procedure, for which the overload above
// returns 0.
LRESULT CallWindowProc(LONG procToken, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(WndProcFromToken(procToken), hwnd, msg, wParam, lParam);
}

WNDPROC GetWindowProc(HWND hwnd) {
    Window* w = W(hwnd);
    return w != nullptr ? w->proc : nullptr;
}

// Subclasses this one window; the class keeps its procedure. The old one is returned so that the
// new procedure can pass messages on to it. Null is refused and leaves the window as it was.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
    Window* w = W(hwnd);
    if (w == nullptr || proc == nullptr) {
        return nullptr;
    }
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

// Gives the procedure of the class as it is now, even when the window itself has been subclassed.
WNDPROC GetClassProc(HWND hwnd) {
    Window* w = W(hwnd);
    return (w != nullptr && w->cls != nullptr) ? w->cls->proc : nullptr;
}

// ---- classes ----

namespace user {
// Returns 0 for whatever it refuses. The class name must be a real string because it is copied
// into the record and compared as text; both extra sizes must lie between 0 and 1024.
ATOM RegisterClassInternal(const WNDCLASS* wc, bool system) {
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
        wc->lpfnWndProc == nullptr || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 1024 ||
        wc->cbWndExtra > 1024) {
        return 0;
    }
    ClassState& s = S();
    for (auto& c : s.classes) {
        // A name clashes with a global class or with one of the same instance. A system class
        // blocks just another system registration, so a program may register its own class under
        // that name, and FindClass then prefers the private one.
        if (NameEq(c->name, wc->lpszClassName) &&
            (c->system || (c->style & CS_GLOBALCLASS) != 0 || c->instance == wc->hInstance)) {
            if (!c->system || system) {
                return 0;  // already registered
            }
        }
    }
    auto c = std::make_unique<WndClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->brush = wc->hbrBackground;
    if (wc->lpszMenuName != nullptr) {
        // A menu is kept either as a number or as a copy of its name, so the caller's string need
        // not outlive this call.
        if (IS_INTRESOURCE(wc->lpszMenuName)) {
            c->menuId = static_cast<WORD>(reinterpret_cast<uintptr_t>(wc->lpszMenuName));
        } else {
            c->menuName = wc->lpszMenuName;
        }
    }
    c->system = system;
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    // 0xFFFF is the last atom; one more step would wrap the 16-bit counter to 0, which means
    // failure here.
    if (s.nextAtom == 0xFFFF) {
        return 0;
    }
    c->atom = ++s.nextAtom;
    // Read before the move, after which c is empty.
    ATOM atom = c->atom;
    s.classes.push_back(std::move(c));
    return atom;
}
}  // namespace user

ATOM RegisterClass(const WNDCLASS* wc) {
    EnsureDesktop();
    return RegisterClassInternal(wc, false);
}

// A class with windows is kept, since they still point to it through cls. System classes cannot be
// removed here.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    ClassState& s = S();
    WndClass* c = FindClass(className, instance, false);
    if (c == nullptr || c->system || c->windows > 0) {
        return FALSE;
    }
    // The class's DC goes first, because the erase destroys the record that holds its handle.
    if (c->classDC != 0) {
        GdiDeleteSurfaceDC(c->classDC);
    }
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        if (it->get() == c) {
            s.classes.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// Instance 0 searches the private classes of every instance. The strings handed back point into
// the class record, so they hold good no longer than the class stays registered.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* wc) {
    EnsureDesktop();
    WndClass* c = FindClass(className, instance, instance == 0);
    if (c == nullptr || wc == nullptr) {
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->brush;
    // A numbered menu goes back in its integer form, a named one as text, and a class without a
    // menu as null.
    wc->lpszMenuName = c->menuId != 0 ? MAKEINTRESOURCE(c->menuId) : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

// Cuts the name to fit and always ends it with a NUL: "Button" with size 5 gives "Butt" and
// returns 4.
int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    Window* w = W(hwnd);
    if (w == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    int n = static_cast<int>(std::min<size_t>(w->cls->name.size(), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, w->cls->name.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// The named indexes are negative and go to fields; other values are byte offsets into the class's
// extra bytes, where one that does not fit reads as 0.
WORD GetClassWord(HWND hwnd, int index) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    WndClass* c = w->cls;
    switch (index) {
        case GCW_HBRBACKGROUND: return c->brush;
        case GCW_HCURSOR: return c->cursor;
        case GCW_HICON: return c->icon;
        case GCW_HMODULE: return c->instance;
        case GCW_CBWNDEXTRA: return static_cast<WORD>(c->wndExtra);
        case GCW_CBCLSEXTRA: return static_cast<WORD>(c->clsExtra);
        case GCW_STYLE: return c->style;
        case GCW_ATOM: return c->atom;
        default: break;
    }
    return static_cast<WORD>(ReadExtra(c->extra, index, 2));
}

// The record is shared, so a change is seen through every window of the class. The extra sizes and
// the atom have no case here: their negative indexes fail in WriteExtra and give 0.
WORD SetClassWord(HWND hwnd, int index, WORD value) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    WndClass* c = w->cls;
    WORD old = GetClassWord(hwnd, index);
    switch (index) {
        case GCW_HBRBACKGROUND: c->brush = value; return old;
        case GCW_HCURSOR: c->cursor = value; return old;
        case GCW_HICON: c->icon = value; return old;
        case GCW_STYLE: c->style = value; return old;
        case GCW_HMODULE: c->instance = value; return old;
        default: break;
    }
    return WriteExtra(c->extra, index, 2, value) ? old : 0;
}

LONG GetClassLong(HWND hwnd, int index) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    WndClass* c = w->cls;
    if (index == GCL_WNDPROC) {
        // A LONG cannot be relied on to hold a procedure's address, so a token stands in for it.
        return WndProcToken(c->proc);
    }
    if (index == GCL_MENUNAME) {
        return c->menuId;
    }
    return static_cast<LONG>(ReadExtra(c->extra, index, 4));
}

// Returns the former value, or 0 if nothing was changed. A new class procedure does not reach
// windows that exist, as each has its own proc field.
LONG SetClassLong(HWND hwnd, int index, LONG value) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    WndClass* c = w->cls;
    LONG old = GetClassLong(hwnd, index);
    if (index == GCL_WNDPROC) {
        // Only numbers given out by WndProcToken are taken; with others the class keeps its
        // procedure.
        WNDPROC p = WndProcFromToken(value);
        if (p == nullptr) {
            return 0;
        }
        c->proc = p;
        return old;
    }
    return WriteExtra(c->extra, index, 4, static_cast<uint32_t>(value)) ? old : 0;
}

namespace user {
// Drops the program's classes that have no windows left. System classes and those in use stay, and
// neither the atom counter nor the procedure tokens start over, so tokens already given out keep
// their meaning.
void ResetClasses() {
    ClassState& s = S();
    for (auto it = s.classes.begin(); it != s.classes.end();) {
        if (!(*it)->system && (*it)->windows == 0) {
            if ((*it)->classDC != 0) {
                GdiDeleteSurfaceDC((*it)->classDC);
            }
            it = s.classes.erase(it);
        } else {
            ++it;
        }
    }
}

// Looks across all instances, private classes before global and system ones.
WndClass* FindClassForMenu(LPCSTR name) { return FindClass(name, 0, true); }
}  // namespace user
