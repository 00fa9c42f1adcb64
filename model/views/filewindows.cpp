/*
 * Renumbers the sheets shown in window panes after sheets come or go, and finds the window of a
 * file. Both work through one static copy of the display's slots, and the shift waits until five
 * of them are filled; with isCurrent empty, no window is exempt. The shift has to follow the
 * change to the sheets, because it asks which file owns first now.
 */
#include "model/views/filewindows.h"

#include "core/files/openfiles.h"

namespace {
FileWindowHooks g_hooks;

bool Complete() {
    const FileWindowHooks& h = g_hooks;
    return h.count && h.file && h.paneCount && h.paneSheet && h.paneSheetSet;
}
}  // namespace

void FileWindowHooksSet(const FileWindowHooks& hooks) { g_hooks = hooks; }
const FileWindowHooks& FileWindowHooksGet() { return g_hooks; }

int WindowSlotOfFile(int file) {
    if (!g_hooks.count || !g_hooks.file || file < 0) return -1;
    for (int slot = 0; slot < g_hooks.count(); ++slot)
        if (g_hooks.file(slot) == file) return slot;
    return -1;
}

void WindowsShiftSheets(int first, int count, bool all) {
    if (!Complete() || count == 0 || first < 0) return;
    for (int slot = 0; slot < g_hooks.count(); ++slot) {
        const int file = g_hooks.file(slot);
        if (file < 0) continue;
        if (!all && g_hooks.isCurrent && g_hooks.isCurrent(slot)) continue;
        for (int pane = 0; pane < g_hooks.paneCount(slot) && pane < 3; ++pane) {
            int sheet = g_hooks.paneSheet(slot, pane);
            if (sheet < first) continue;
            // With first 3 and count -2, a pane on sheet 5 moves to 3; one on sheet 4 goes to 3,
            // or to 2 when sheet 3 now belongs to another file.
            if (count > 0) {
                sheet += count;
            } else if (sheet >= first - count) {
                sheet += count;
            } else {
                // Its sheet went: the one now at first, unless that
                // belongs to another file.
                sheet = FileOfSheet(first) == file || first == 0 ? first : first - 1;
            }
            if (sheet > 255) sheet = 255;
            g_hooks.paneSheetSet(slot, pane, sheet);
        }
    }
}
