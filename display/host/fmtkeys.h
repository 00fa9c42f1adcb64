// The formatting module's keys. The module reads its keys from a queue of
// its own (at most 32, appended at the end, taken from the front; every
// push asks the scheduler for the prompt task), which the key filters of the
// program's key path drain before the keyboard. Its classic key codes are
// translated into the program's internal codes on the way in.
#pragma once

#include <cstdint>

constexpr int kFmtKeyQueueMax = 32;
constexpr uint16_t kFmtKeyEnter = 0x1812;
constexpr uint16_t kFmtKeyHelp = 0x1816;
constexpr uint16_t kFmtKeyMenu = 0x1817;   // the menu key, as ':'
constexpr uint16_t kFmtKeyPointStart = 0x184D;
// The command the menu key sends the module: its main menu.
constexpr uint16_t kFmtInvokeMainMenu = 6;

// Classic key codes into internal ones: 27 '/', 256 6276, other codes
// below 32 through the module's control-key table, others unchanged.
uint16_t FmtKeyTranslate(uint16_t key);

// ---- the queue ----
int FmtKeyQueueCount();
uint16_t FmtKeyQueueAt(int index);   // 0 past the end
void FmtKeyQueueClear();
// Puts the key at the front (nothing when the queue is full).
void FmtKeyQueuePushFront(uint16_t key);
// Appends the translated key and answers it; 0 and nothing when full.
uint16_t FmtKeyQueueAppend(uint16_t key);
// A movement key (index 1-4: up, down, left, right) repeated count times:
// two queued codes when there is room for both, else the key alone.
void FmtKeyQueueRepeat(int keyIndex, int count);
// A scroll distance as queued movement keys: columns first, then rows.
void ScrollToKeys(int columns, int rows);

// ---- the filters of the key path ----
// A key record: the key and its high word. A filter that answers 1 has
// produced the key.
struct FmtKeyRecord {
    uint16_t key = 0;
    uint16_t high = 0;
};
int FmtKeyFilterQueue(FmtKeyRecord* out, int flag);
int FmtKeyFilterPending(FmtKeyRecord* out, int flag);
int FmtKeyFilterRemap(FmtKeyRecord* record, int flag);
// Pointing keys in the middle of an entry or a menu: the key is put back on
// the queue and a key that starts (or ends) the pointing is taken instead.
// The record receives the resulting key, its high word the sign.
void FmtKeyFilterPoint(FmtKeyRecord* record);
// ':' or the menu key (flag 0, high word 0) opens the module's main menu;
// 1 when it did.
int FmtKeyFilterMenu(const FmtKeyRecord* key, int flag);

// ---- in the program's key path ----
// Before a raw key read (and for the repeat count of a movement key): the
// front of the queue, else the pending key, into *slot; 1 when one came.
uint16_t FmtKeyPathRead(uint32_t* slot);
// A key just read, while the classic menus are enabled: the help key of a
// menu without help, the module's character remaps and the pointing keys
// typed into an entry or a menu (FmtKeyFilterRemap, FmtKeyFilterPoint).
void FmtKeyPathFilter(uint32_t* key);

// ---- the main menu ----
// Runs the classic main menu. 0.
int FmtMainMenuEntry();

// A key read for the panel: the reading flag is set meanwhile.
uint16_t PanelKeyRead(uint16_t (*read)());
// 1 when flag is 0 and a panel key is being read.
int FmtKeyReadingQuery(int flag);
