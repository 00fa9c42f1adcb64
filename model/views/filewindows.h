// The windows that show the open files, as the model keeps them in step
// with the sheets: each window shows one file and each of its panes one
// sheet of it. When sheets come and go, every other window's panes keep
// showing the sheet they showed under its new number; a pane whose sheet
// went shows the sheet that took its place. The display keeps the windows
// and answers through one table of slots (an empty slot: no windows).
#pragma once

#include <cstdint>

struct FileWindowHooks {
    int (*count)() = nullptr;                           // window slots, free ones among them
    int (*file)(int slot) = nullptr;                    // the file a slot shows; -1 for a free slot
    bool (*isCurrent)(int slot) = nullptr;              // the current (active) window
    int (*paneCount)(int slot) = nullptr;               // panes 1..3
    int (*paneSheet)(int slot, int pane) = nullptr;
    void (*paneSheetSet)(int slot, int pane, int sheet) = nullptr;
};
void FileWindowHooksSet(const FileWindowHooks& hooks);
const FileWindowHooks& FileWindowHooksGet();

// The slot of the window that shows a file; -1 when none does.
int WindowSlotOfFile(int file);
// count sheets were inserted at first (count < 0: -count removed from
// first on): every window but the current one (every window with all)
// moves each pane at or past first so that it shows the same sheet. A pane
// on a removed sheet shows the sheet that follows them, or the one before
// them when its file has none left there.
void WindowsShiftSheets(int first, int count, bool all);
