// Files dropped from the Linux file manager: one drop handle for the paths
// of one drop, delivered as WM_DROPFILES to the window under the pointer
// that accepts files.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/system.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

struct DropRecord {
    std::vector<std::string> names;  // DOS paths in the Windows set
    POINT pt{};                      // client coordinates of the target
    bool inClient = false;
};

// Drops a program never finishes are kept only up to this many.
constexpr size_t kDropsKept = 64;
std::map<HDROP, DropRecord> g_drops;
HDROP g_nextDrop = 0;

// A Linux path as the program reads it: its DOS form through the drive
// mapping, or, when it has none, the path itself in the Windows set with
// "?" for each character the set lacks (such a name opens nothing, and says
// so by its own name).
std::string DosNameOf(const std::string& host) {
    std::string dos;
    if (KrnHostToDos(host.c_str(), &dos)) {
        return dos;
    }
    std::string out;
    const char* p = host.c_str();
    while (*p != 0) {
        const char* before = p;
        uint8_t ch = ScreenUtf8ToCp1252(&p);
        if (p == before) {
            ++p;  // never stand still on a broken byte
        }
        out += ch == 0 ? '?' : ch == '/' ? '\\' : static_cast<char>(ch);
    }
    return out;
}

HDROP NewDrop(DropRecord record) {
    while (g_drops.size() >= kDropsKept) {
        g_drops.erase(g_drops.begin());
    }
    do {
        g_nextDrop = static_cast<HDROP>(g_nextDrop + 1);
    } while (g_nextDrop == 0 || g_drops.count(g_nextDrop) != 0);
    g_drops[g_nextDrop] = std::move(record);
    return g_nextDrop;
}

}  // namespace

void DropInput(const ScreenEvent& e) {
    std::vector<std::string> paths;
    if (!ScreenTakeDrop(e.drop, &paths) || paths.empty()) {
        return;
    }
    POINT pt{e.x, e.y};
    HWND target = WindowFromPoint(pt);
    while (target != 0) {
        Window* w = W(target);
        if (w == nullptr) {
            return;
        }
        if (w->acceptFiles) {
            break;
        }
        target = IsTopLevel(w) ? 0 : w->parent;
    }
    // No window takes files there, or the one that does waits for a dialog
    // to end: the drop falls on nothing.
    if (target == 0 || !IsWindowEnabled(target)) {
        return;
    }
    DropRecord record;
    record.names.reserve(paths.size());
    for (const std::string& p : paths) {
        record.names.push_back(DosNameOf(p));
    }
    Window* w = W(target);
    record.inClient = PtInRect(&w->client, pt) != 0;
    record.pt = POINT{pt.x - w->client.left, pt.y - w->client.top};
    PostMessage(target, WM_DROPFILES, NewDrop(std::move(record)), 0);
}

void ResetDrops() {
    g_drops.clear();
    g_nextDrop = 0;
}

}  // namespace user

using namespace user;

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    auto it = g_drops.find(drop);
    if (it == g_drops.end()) {
        return 0;
    }
    const std::vector<std::string>& names = it->second.names;
    if (index == 0xFFFF) {
        return static_cast<UINT>(std::min<size_t>(names.size(), 0xFFFE));
    }
    if (index >= names.size()) {
        return 0;
    }
    const std::string& name = names[index];
    if (buffer == nullptr) {
        return static_cast<UINT>(std::min<size_t>(name.size(), 0xFFFE));
    }
    if (size == 0) {
        return 0;
    }
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* pt) {
    auto it = g_drops.find(drop);
    if (it == g_drops.end()) {
        return FALSE;
    }
    if (pt != nullptr) {
        *pt = it->second.pt;
    }
    return it->second.inClient ? TRUE : FALSE;
}

void DragFinish(HDROP drop) { g_drops.erase(drop); }
