// The recent-files list: the last five files opened or saved under a new
// name, kept in the configuration file (section FILES, keys LastOpen1 to
// LastOpen5, most recent first; recfiles says how many the File menu shows)
// and shown as numbered items at the end of the File popup. The list is
// read once, changed in memory, and written back when the items are taken
// off the menu with write set (at exit, or when the count changes).
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int kRecentFilesMax = 5;
constexpr uint16_t kRecentPathSize = 157;
// The command ids of the items while they are on the menu.
constexpr uint16_t kRecentFirstId = 0x6F00;

// Reads the list when it is not in memory yet and appends its items (with a
// separator before them) to the popup. 0, or -22 without a popup.
int RecentFilesLoad(HMENU filePopup);
// Puts a path at the top (moving it up when it is there already) and
// rebuilds the items. Nothing for an empty path or a list not loaded.
void RecentFileAdd(const char* path);
// Takes the items off the menu; with write the list goes back to the
// configuration file and leaves memory.
int RecentFilesMenuRemove(int write);
// Empties the list in the configuration file too.
void RecentFilesClear();
// The number of files shown (0-5) and its setting (answers what it stored).
int RecentFilesCount();
int RecentFilesCountSet(int n);
// 1 when the items are on the menu.
int RecentFilesShown();
// The path of the item with this command id; null when it is no recent item.
const char* RecentFileOfCommand(uint16_t id);
// Drops the list from memory without writing it (a new program start).
void RecentFilesForget();
// Puts the items back on the popup they were last on (-22 when none).
int RecentFilesReload();
