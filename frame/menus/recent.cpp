// The recent-files list and its items on the File popup.
#include "frame/menus/recent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/text/tmbcs.h"
#include "platform/win.h"

namespace {

// Keeps up to five recent paths in g_recent and mirrors them as items on a popup. RecentFilesLoad
// reads the keys if needed and appends the items. RecentFileAdd reorders the entries in memory,
// then takes the items off and loads them again. RecentFilesMenuRemove ends the cycle: with write
// set it stores the entries and marks the list unloaded, so the next load reads the keys afresh.
// The setting recfiles is read from the configuration at each use rather than kept here.
constexpr const char* kSection = "FILES";

// The entries have no gaps: the first empty one ends the list. The fields from popup on record
// what was really put on the menu, so that removal undoes just that.
struct RecentList {
    bool loaded = false;
    char entries[kRecentFilesMax][kRecentPathSize] = {};
    HMENU popup = 0;
    bool shown = false;
    int itemCount = 0;   // items appended (without the separator)
    bool separator = false;
};
RecentList g_recent;
// The popup the items were last put on, kept for a reload.
HMENU g_lastPopup = 0;

void ReadList() {
    for (int i = 0; i < kRecentFilesMax; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "LastOpen%d", i + 1);
        IniGetString(kSection, key, "", g_recent.entries[i], kRecentPathSize);
        if (g_recent.entries[i][0] == 0) {
            // An empty key ends the list even when later keys hold paths. The rest is blanked
            // because entries may still hold text from an earlier load.
            for (int j = i; j < kRecentFilesMax; ++j) g_recent.entries[j][0] = 0;
            break;
        }
    }
    g_recent.loaded = true;
}

const char* BaseNameOf(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

// Whether another of the first count entries has the same file name in
// another folder: the items then show their paths, or two would read
// alike.
bool NameShared(int i, int count) {
    // Only entries that can be shown count, so a namesake beyond the limit does not force whole
    // paths.
    for (int j = 0; j < count && g_recent.entries[j][0] != 0; ++j) {
        if (j != i && TmbcsCompareNoCase(BaseNameOf(g_recent.entries[j]), BaseNameOf(g_recent.entries[i])) == 0) {
            return true;
        }
    }
    return false;
}

// "&1 NAME.CW4": the path in upper case and in the Windows set, its file
// name alone (the whole path when wanted), every "&" doubled so that it
// forms no mnemonic.
std::string ItemText(int i, const char* path, bool wholePath) {
    // The case change works on a copy; the stored path keeps its own spelling.
    char upper[kRecentPathSize] = {};
    std::snprintf(upper, sizeof upper, "%s", path);
    TmbcsConvertCase(upper, kTmbcsUpperMode, sizeof upper);
    char host[kRecentPathSize] = {};
    TmbcsToHost(upper, host, sizeof host);
    std::string shown;
    for (const char* c = wholePath ? host : BaseNameOf(host); *c != 0; ++c) {
        shown += *c;
        if (*c == '&') shown += '&';
    }
    char text[200];
    std::snprintf(text, sizeof text, "&%d %s", i + 1, shown.c_str());
    return text;
}

}  // namespace

int RecentFilesCount() {
    // Not set: one more than is kept, which the cap below writes back as 5.
    char text[16] = {};
    IniGetString(kSection, "recfiles", "6", text, sizeof text);
    // Text without digits gives 0, so no items show. "-1" wraps to a huge unsigned value and is
    // capped like any count above 5.
    unsigned long n = std::strtoul(text, nullptr, 10);
    if (n > kRecentFilesMax) {
        // A larger count in the file is capped and the cap written back.
        IniPutString(kSection, "recfiles", "5");
        n = kRecentFilesMax;
    }
    return static_cast<int>(n);
}

int RecentFilesCountSet(int n) {
    if (n < 0) n = 0;
    if (n > kRecentFilesMax) n = kRecentFilesMax;
    char text[8];
    std::snprintf(text, sizeof text, "%d", n);
    IniPutString(kSection, "recfiles", text);
    return n;
}

int RecentFilesShown() { return g_recent.shown ? 1 : 0; }

int RecentFilesLoad(HMENU filePopup) {
    if (filePopup == 0) return -22;
    if (!g_recent.loaded) ReadList();
    // Items from an earlier load go first, or they would stand twice. Write is 0 so that the list
    // stays in memory.
    if (g_recent.shown) RecentFilesMenuRemove(0);
    g_recent.popup = filePopup;
    g_lastPopup = filePopup;
    int count = RecentFilesCount();
    for (int i = 0; i < count && g_recent.entries[i][0] != 0; ++i) {
        if (i == 0) {
            int n = GetMenuItemCount(filePopup);
            // No separator is added to an empty popup or behind one that already ends in a
            // separator. This runs only for a first entry, so an empty list or a count of 0 adds
            // nothing.
            g_recent.separator = n > 0 && (GetMenuState(filePopup, n - 1, MF_BYPOSITION) & MF_SEPARATOR) == 0;
            if (g_recent.separator && !AppendMenu(filePopup, MF_SEPARATOR, 0, nullptr)) return -22;
            // Set before the first item is appended, so that a failure there still takes the
            // separator off again.
            g_recent.shown = true;
        }
        std::string text = ItemText(i, g_recent.entries[i], NameShared(i, count));
        if (!AppendMenu(filePopup, MF_STRING, kRecentFirstId + i, text.c_str())) {
            RecentFilesMenuRemove(1);
            return -22;
        }
        g_recent.itemCount = i + 1;
    }
    return 0;
}

int RecentFilesMenuRemove(int write) {
    if (g_recent.shown && g_recent.popup != 0) {
        for (int i = 0; i < g_recent.itemCount; ++i) {
            DeleteMenu(g_recent.popup, kRecentFirstId + i, MF_BYCOMMAND);
        }
        if (g_recent.separator) {
            // The separator has no id of its own and is found by place. Once the items are deleted
            // it is the popup's last, provided nothing else was appended behind them.
            int n = GetMenuItemCount(g_recent.popup);
            if (n > 0) DeleteMenu(g_recent.popup, n - 1, MF_BYPOSITION);
        }
    }
    g_recent.shown = false;
    g_recent.itemCount = 0;
    g_recent.separator = false;
    if (write != 0 && g_recent.loaded) {
        int n = 0;
        for (int i = 0; i < kRecentFilesMax; ++i) {
            if (g_recent.entries[i][0] == 0) continue;
            char key[24];
            std::snprintf(key, sizeof key, "LastOpen%d", ++n);
            IniPutString(kSection, key, g_recent.entries[i]);
        }
        g_recent.loaded = false;
        g_recent.popup = 0;
    }
    return 0;
}

void RecentFilesClear() {
    int count = RecentFilesCount();
    // The removal writes the list, so it must come before the blanking; afterwards it would put
    // the paths back.
    RecentFilesMenuRemove(1);
    for (int i = 0; i < count; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "LastOpen%d", i + 1);
        IniPutString(kSection, key, "");
    }
}

void RecentFileAdd(const char* path) {
    if (path == nullptr || *path == 0 || !g_recent.loaded) return;
    int count = RecentFilesCount();
    int found = -1;
    for (int i = 0; i < kRecentFilesMax && g_recent.entries[i][0] != 0; ++i) {
        if (TmbcsCompareNoCase(g_recent.entries[i], path) == 0) {
            found = i;
            break;
        }
    }
    if (found == 0) return;
    // The slot to be overwritten. A path found at 2 moves entries 1 and 0 down one and leaves 3
    // and 4 alone. A new path with a count of 5 gives 4, so the fifth entry falls off.
    int last = found > 0 ? found : (count < kRecentFilesMax - 1 ? count : kRecentFilesMax - 1);
    for (int i = last; i > 0; --i) {
        std::memcpy(g_recent.entries[i], g_recent.entries[i - 1], kRecentPathSize);
    }
    std::snprintf(g_recent.entries[0], kRecentPathSize, "%s", path);
    HMENU popup = g_recent.popup;
    RecentFilesMenuRemove(0);
    if (popup != 0) RecentFilesLoad(popup);
}

const char* RecentFileOfCommand(uint16_t id) {
    // The bound is the number of items really appended. The pointer given back leads into the list
    // itself, so it holds good only until the next add or load changes the entries.
    if (!g_recent.shown || id < kRecentFirstId || id >= kRecentFirstId + g_recent.itemCount) return nullptr;
    return g_recent.entries[id - kRecentFirstId];
}

void RecentFilesForget() {
    // The menu is not touched: items still on a popup stay there.
    g_recent = RecentList{};
    g_lastPopup = 0;
}

// g_lastPopup outlives a removal with write, which clears the list's own popup. The menu may have
// been destroyed since, hence IsMenu.
int RecentFilesReload() { return g_lastPopup != 0 && IsMenu(g_lastPopup) ? RecentFilesLoad(g_lastPopup) : -22; }
