// Menus and accelerator tables from the bytes of MENU and ACCELERATORS
// resources, and accelerator translation.
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/resource.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// A cursor over little-endian bytes that never reads at or past size. The first failed read clears
// ok and nothing sets it again, so a caller may do several reads in a row and test ok once.
struct Reader {
    const BYTE* p;
    DWORD size;
    DWORD pos = 0;
    bool ok = true;

    WORD U16() {
        if (pos + 2 > size) {
            ok = false;
            return 0;
        }
        // The low byte comes first: 34 12 reads as 0x1234.
        WORD v = static_cast<WORD>(p[pos] | (p[pos + 1] << 8));
        pos += 2;
        return v;
    }
    // Stops at the zero byte and steps over it, so pos is left on the next field. Text that
    // reaches size without a zero byte clears ok, and the part returned must not be used.
    std::string Text() {
        std::string s;
        while (pos < size && p[pos] != 0) {
            s.push_back(static_cast<char>(p[pos++]));
        }
        if (pos >= size) {
            ok = false;
            return s;
        }
        ++pos;
        return s;
    }
};

// One level of menu items; false on bad bytes.
bool ParseLevel(Reader& r, HMENU menu, int depth) {
    // The top level is depth 0, so 17 nested levels are accepted. The limit bounds the recursion,
    // which the bytes alone would otherwise decide.
    if (depth > 16) {
        return false;
    }
    for (;;) {
        WORD flags = r.U16();
        if (!r.ok) {
            return false;
        }
        // MF_END marks the last item of its own level. It belongs to the resource format only, so
        // it is stripped from the flags passed to AppendMenu.
        bool last = (flags & MF_END) != 0;
        UINT itemFlags = flags & static_cast<WORD>(~MF_END);
        // A popup has no id word: its flags are followed by the text and then by all its items. A
        // plain item is flags, id, text.
        if ((flags & MF_POPUP) != 0) {
            std::string text = r.Text();
            if (!r.ok) {
                return false;
            }
            HMENU sub = CreatePopupMenu();
            if (sub == 0) {
                return false;
            }
            // The submenu is not linked to its parent until AppendMenu below, so a failure here
            // has to destroy it separately.
            if (!ParseLevel(r, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenu(menu, itemFlags | MF_POPUP, sub, text.c_str());
        } else {
            WORD id = r.U16();
            std::string text = r.Text();
            if (!r.ok) {
                return false;
            }
            // A separator is stored as an ordinary item with id 0, empty text and no flags.
            if (id == 0 && text.empty() && (itemFlags & ~MF_END) == 0) {
                AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenu(menu, itemFlags | MF_STRING, id, text.c_str());
            }
        }
        // Tested only after the item is added, since the last item is a real one. For a popup, its
        // whole sublevel has been read by then.
        if (last) {
            return true;
        }
    }
}

struct AccelTable {
    std::vector<ACCEL> entries;
};

// Owns the tables through raw pointers: whoever takes one out with Remove must delete it.
HandleTable<AccelTable>& Accels() {
    static HandleTable<AccelTable> t{0x0008, 0xFFF8, 8};
    return t;
}

// The bytes and size of a module's resource of a type, by name or number;
// null when there is none.
const uint8_t* NamedResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type, DWORD* size) {
    if (name == nullptr) {
        return nullptr;
    }
    HRSRC res = FindResource(instance, name, type);
    if (res == 0) {
        return nullptr;
    }
    return KrnResourceBytes(instance, res, size);
}

}  // namespace

// The handles are collected first and removed afterwards, so the table does not change while
// ForEach walks it.
void ResetAccels() {
    std::vector<HACCEL> all;
    Accels().ForEach([&](uint16_t h, AccelTable*) { all.push_back(h); });
    for (HACCEL h : all) {
        delete Accels().Remove(h);
    }
}

}  // namespace user

using namespace user;

// The bytes start with a version word, which must be 0, and a word counting further header bytes
// to skip before the items. Returns 0 on bad bytes, never a half-filled menu.
HMENU UserLoadMenuBytes(const BYTE* bytes, DWORD size) {
    if (bytes == nullptr) {
        return 0;
    }
    Reader r{bytes, size};
    WORD version = r.U16();
    WORD header = r.U16();
    // r.ok is tested first because it proves size is at least 4; only then can size - r.pos not
    // wrap. With size 10, a header count up to 6 passes.
    if (!r.ok || version != 0 || header > size - r.pos) {
        return 0;
    }
    r.pos += header;
    HMENU menu = CreateMenu();
    if (menu == 0) {
        return 0;
    }
    if (r.pos >= size) {
        return menu;  // a menu without items
    }
    if (!ParseLevel(r, menu, 0)) {
        DestroyMenu(menu);
        return 0;
    }
    return menu;
}

HMENU LoadMenuIndirect(const void* bytes) {
    // Without a size the bytes are trusted to hold a whole menu.
    return UserLoadMenuBytes(static_cast<const BYTE*>(bytes), 0xFFFF);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    DWORD size = 0;
    const uint8_t* bytes = NamedResourceBytes(instance, name, RT_MENU, &size);
    return bytes != nullptr ? UserLoadMenuBytes(bytes, size) : 0;
}

bool UserResourceExists(HINSTANCE instance, LPCSTR name, WORD type) {
    return FindResource(instance, name, MAKEINTRESOURCE(type)) != 0;
}

// The entries are copied, so the caller's array may go once this returns. A count outside 1 to
// 0x7FFF gives 0.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0 || count > 0x7FFF) {
        return 0;
    }
    auto* t = new AccelTable;
    t->entries.assign(entries, entries + count);
    HACCEL h = Accels().Add(t);
    if (h == 0) {
        delete t;
    }
    return h;
}

// The handle is taken out before the table is deleted, so it no longer leads to freed memory.
BOOL DestroyAcceleratorTable(HACCEL accel) {
    AccelTable* t = Accels().Remove(accel);
    if (t == nullptr) {
        return FALSE;
    }
    delete t;
    return TRUE;
}

// Each entry takes five bytes: flags, key word, command word, low bytes first. 81 70 00 2A 00
// gives fVirt 1, key 0x70, command 42, and its 0x80 bit ends the table.
HACCEL UserLoadAcceleratorBytes(const BYTE* bytes, DWORD size) {
    if (bytes == nullptr) {
        return 0;
    }
    std::vector<ACCEL> entries;
    DWORD pos = 0;
    for (;;) {
        if (pos + 5 > size) {
            return 0;  // no entry marked last
        }
        ACCEL a;
        a.fVirt = bytes[pos] & 0x7F;
        a.key = static_cast<WORD>(bytes[pos + 1] | (bytes[pos + 2] << 8));
        a.cmd = static_cast<WORD>(bytes[pos + 3] | (bytes[pos + 4] << 8));
        entries.push_back(a);
        bool last = (bytes[pos] & 0x80) != 0;
        pos += 5;
        if (last) {
            break;
        }
    }
    return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
    DWORD size = 0;
    const uint8_t* bytes = NamedResourceBytes(instance, name, RT_ACCELERATOR, &size);
    return bytes != nullptr ? UserLoadAcceleratorBytes(bytes, size) : 0;
}

// Returns 1 when an entry matched, even if a disabled menu item held the command back, and 0 when
// the message is still the caller's to handle. The first matching entry wins.
int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
    AccelTable* t = Accels().Get(accel);
    Window* w = W(hwnd);
    if (t == nullptr || w == nullptr || msg == nullptr) {
        return 0;
    }
    UINT m = msg->message;
    bool keyMsg = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool charMsg = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyMsg && !charMsg) {
        return 0;
    }
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    for (const ACCEL& a : t->entries) {
        bool virt = (a.fVirt & FVIRTKEY) != 0;
        if (virt) {
            if (!keyMsg || a.key != msg->wParam) {
                continue;
            }
            // All three modifiers must match exactly: an entry for Ctrl+S does not fire on
            // Ctrl+Shift+S.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt) {
                continue;
            }
        } else {
            if (!charMsg || a.key != (msg->wParam & 0xFF)) {
                continue;
            }
            // For a character, FALT chooses between WM_SYSCHAR and WM_CHAR. Shift and Ctrl are not
            // compared, since they have already shaped the character.
            if (((a.fVirt & FALT) != 0) != (m == WM_SYSCHAR)) {
                continue;
            }
        }
        // The application may update the menu first; a disabled or grayed
        // menu item swallows the key without a command.
        HMENU menu = (w->style & WS_CHILD) == 0 ? w->menu : 0;
        bool disabled = false;
        if (menu != 0 && (w->style & WS_MINIMIZE) == 0 && GetCapture() == 0) {
            if ((a.fVirt & FNOINVERT) == 0) {
                SendMessage(hwnd, WM_INITMENU, menu, 0);
            }
            // 0xFFFF means the menu has no such command. Without that test its set bits would read
            // as grayed and block the key.
            UINT state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
            disabled = state != 0xFFFF && (state & (MF_GRAYED | MF_DISABLED)) != 0;
        }
        // The window is looked up again because the WM_INITMENU handler may have destroyed it.
        if (!disabled && W(hwnd) != nullptr) {
            SendMessage(hwnd, WM_COMMAND, a.cmd, MAKELPARAM(0, 1));
        }
        return 1;
    }
    return 0;
}
