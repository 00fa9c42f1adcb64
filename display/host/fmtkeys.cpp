/*
 * Carries the formatting module's keys along the program's key path. Before a raw read,
 * FmtKeyPathRead takes the front of the module's queue, else the single pending key in the host
 * state. A key that was read goes through FmtKeyPathFilter, which remaps it and may swap it for
 * one that starts or ends pointing, queueing the displaced key for a later read. The filters share
 * g_queue with the code that queues keys, and the pending key and pointing state with the rest of
 * the host layer through FmtHost().
 */
#include "display/host/fmtkeys.h"

#include <cstring>

#include "core/app/mainloop.h"
#include "display/host/calls.h"
#include "display/host/hoststate.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/views/windowview.h"

namespace {

// Indexed by classic code 0 to 31; the entry is the low byte of the internal code. Entry 11 is 18,
// so classic 11 becomes 0x1800 + 18 = 0x1812, which is kFmtKeyEnter.
constexpr uint8_t kControlKeys[32] = {0,  4,  5,  6,  7,  27, 3,  16, 24, 23, 22, 18, 17, 21, 29,  20,
                                      1,  25, 13, 11, 10, 8,  9,  26, 30, 31, 19, 0,  118, 14, 15, 121};

// keys[0] is the front and the first count entries are valid, so taking a key or pushing one at
// the front shifts the rest.
struct KeyQueue {
    uint16_t keys[kFmtKeyQueueMax] = {};
    uint16_t count = 0;
};
KeyQueue g_queue;

}  // namespace

uint16_t FmtKeyTranslate(uint16_t key) {
    // Tested before the table lookup, which would turn 27 into 0x1800.
    if (key == 27) return '/';
    if (key == 256) return 6276;
    if (key < 32) return static_cast<uint16_t>(0x1800 + kControlKeys[key]);
    return key;
}

int FmtKeyQueueCount() { return g_queue.count; }
uint16_t FmtKeyQueueAt(int index) { return index >= 0 && index < g_queue.count ? g_queue.keys[index] : 0; }
void FmtKeyQueueClear() { g_queue = KeyQueue{}; }

// The key is stored as given, without FmtKeyTranslate, so callers pass a code that is already
// internal or a plain character.
void FmtKeyQueuePushFront(uint16_t key) {
    if (g_queue.count >= kFmtKeyQueueMax) return;
    // Source and destination overlap, hence memmove; the count test above leaves room for the last
    // key to move up.
    std::memmove(g_queue.keys + 1, g_queue.keys, g_queue.count * sizeof g_queue.keys[0]);
    g_queue.keys[0] = key;
    ++g_queue.count;
    TaskRequestArg(kTaskPrompt);
}

uint16_t FmtKeyQueueAppend(uint16_t key) {
    if (g_queue.count >= kFmtKeyQueueMax) return 0;
    uint16_t k = FmtKeyTranslate(key);
    g_queue.keys[g_queue.count++] = k;
    TaskRequestArg(kTaskPrompt);
    return k;
}

// Index 3 with count 5 queues 0x1B06 and 0x1B05: the table's code, then the count, which has one
// byte and so a range of 0 to 255. FmtKeyTranslate leaves both codes as they are. Room for two is
// tested first, so that a code is not queued without its count.
void FmtKeyQueueRepeat(int keyIndex, int count) {
    if (keyIndex < 0 || keyIndex > 31) return;
    if (g_queue.count + 2 <= kFmtKeyQueueMax) {
        FmtKeyQueueAppend(static_cast<uint16_t>(0x1B00 + kControlKeys[keyIndex]));
        FmtKeyQueueAppend(static_cast<uint16_t>(0x1B00 + (count & 0xFF)));
    } else {
        FmtKeyQueueAppend(static_cast<uint16_t>(keyIndex));
    }
}

// With room in the queue, ScrollToKeys(-3, 1) queues 0x1B06 and 0x1B03 for the columns, then
// 0x1805 for the single row. A distance of 0 queues nothing.
void ScrollToKeys(int columns, int rows) {
    auto move = [](int distance, int back, int ahead) {
        if (distance == 0) return;
        int index = distance < 0 ? back : ahead;
        int n = distance < 0 ? -distance : distance;
        if (n == 1) {
            FmtKeyQueueAppend(static_cast<uint16_t>(index));
        } else {
            FmtKeyQueueRepeat(index, n);
        }
    };
    move(columns, 3, 4);
    move(rows, 1, 2);
}

int FmtKeyFilterQueue(FmtKeyRecord* out, int flag) {
    if (flag != 0 || g_queue.count == 0 || out == nullptr) return 0;
    out->key = g_queue.keys[0];
    out->high = 0;
    // Lowered before the move, so that the move covers just the keys that remain.
    --g_queue.count;
    std::memmove(g_queue.keys, g_queue.keys + 1, g_queue.count * sizeof g_queue.keys[0]);
    return 1;
}

int FmtKeyFilterPending(FmtKeyRecord* out, int flag) {
    FmtHostState& s = FmtHost();
    if (flag != 0 || s.pendingKey == 0 || out == nullptr) return 0;
    // The pending key is still a classic code, so it is translated here, while queued keys were
    // translated when appended. Clearing it below makes it come once.
    out->key = FmtKeyTranslate(s.pendingKey);
    out->high = 0;
    s.pendingKey = 0;
    return 1;
}

// Changes the record in place and answers 0 in every case, so the caller looks at the key itself:
// 0 there means it was swallowed.
int FmtKeyFilterRemap(FmtKeyRecord* record, int flag) {
    if (record == nullptr || record->high != 0) return 0;
    FmtHostState& s = FmtHost();
    if (record->key == kFmtKeyHelp && s.menuActive && s.helpTopic == -1) {
        // The running menu has no help of its own.
        BeepDefault();
        record->key = 0;
        return 0;
    }
    if (flag == 0) return 0;
    switch (record->key) {
        case 0x101:
            record->key = 0x11E;
            break;
        case 0x105:
            // One key becomes two: 0x11E is handed on now and the '0' waits at the front of the
            // queue.
            FmtKeyQueuePushFront('0');
            record->key = 0x11E;
            break;
        case 0x10E:
            record->key = 0x11F;
            break;
        default:
            break;
    }
    return 0;
}

namespace {

// Five ranges of four codes, both ends included; a code between them, such as 0x186D, does not
// count.
bool IsPointingKey(uint16_t k) {
    return (k >= 0x1869 && k <= 0x186C) || (k >= 0x186F && k <= 0x1872) || (k >= 0x1877 && k <= 0x187A) ||
           (k >= 0x187D && k <= 0x1880) || (k >= 0x1892 && k <= 0x1895);
}

int Ask(int (*query)()) { return query != nullptr ? query() : 0; }

}  // namespace

// The three cases exclude each other and their order matters: a menu key that ends an entry, then
// a key that starts pointing, then a key that arrives while pointing is pending.
void FmtKeyFilterPoint(FmtKeyRecord* record) {
    if (record == nullptr || record->high != 0) return;
    FmtHostState& s = FmtHost();
    uint16_t key = record->key;
    int mode = FmtInputMode();
    uint8_t highByte = static_cast<uint8_t>(key >> 8);
    bool menuKey = key == '/' || key == kFmtKeyMenu || key == ':' || key == 0x1884 || highByte == 0x1B || highByte == 0x1C;
    if (menuKey && mode == 5 && (Ask(s.formatDisplayFlags) & 0x20)) {
        // The entry ends first; the key then opens its menu.
        FmtKeyQueuePushFront(key);
        key = kFmtKeyEnter;
    } else if (IsPointingKey(key) && s.pointPending == 0 && s.keyStartsPointing != nullptr &&
               s.keyStartsPointing(key) != 0) {
        if (mode == 1) {
            // Pushed in reverse: the Enter goes in first, so the pointing key comes out of the
            // queue before it.
            if (Ask(s.entryEditing)) FmtKeyQueuePushFront(kFmtKeyEnter);
            FmtKeyQueuePushFront(key);
            const WindowView* view = WindowViewCurrent();
            key = view != nullptr && view->current != nullptr ? kFmtKeyMenu : kFmtKeyPointStart;
        } else if (mode >= 4 && mode <= 6) {
            // With either view flag set the key passes unchanged, yet pointing still counts as
            // started below.
            if (!(DisplayStateLive().viewFlags & (0x800 | 0x1000))) {
                FmtKeyQueuePushFront(key);
                key = kFmtKeyPointStart;
            }
        }
        s.pointPending = 1;
    } else if (s.pointPending != 0) {
        if (key == kFmtKeyEnter) {
            s.pointPending = 0;
        } else if (key != kFmtKeyPointStart && key != kFmtKeyMenu) {
            // Another key ends the pointing: Enter is handed on in its place and the key itself
            // waits behind whatever is already queued.
            FmtKeyQueueAppend(key);
            key = kFmtKeyEnter;
            s.pointPending = 0;
        }
    }
    record->key = key;
    record->high = (key & 0x8000) ? 0xFFFF : 0;
}

int FmtKeyFilterMenu(const FmtKeyRecord* key, int flag) {
    if (key == nullptr) return 0;
    FmtHostState& s = FmtHost();
    // Kept before the tests, so that lastKey also records the keys that open no menu.
    s.lastKey = key->key;
    if (flag != 0 || key->high != 0 || (key->key != ':' && key->key != kFmtKeyMenu)) return 0;
    s.nestedPrompts = 0;
    using InvokeFn = uint16_t (*)(uint16_t);
    auto invoke = s.host != nullptr ? reinterpret_cast<InvokeFn>(s.host->slots[kSlotInvokeSix]) : nullptr;
    if (invoke != nullptr && s.addinId != 0) {
        invoke(s.addinId);
    } else {
        // Not registered as an add-in: the menu runs here directly.
        FmtMainMenuEntry();
    }
    return 1;
}

uint16_t FmtKeyPathRead(uint32_t* slot) {
    if (slot == nullptr) return 0;
    FmtKeyRecord record;
    // The pending key is tried only when the queue gave nothing, so it stays pending while queued
    // keys remain.
    if (FmtKeyFilterQueue(&record, 0) == 0 && FmtKeyFilterPending(&record, 0) == 0) return 0;
    *slot = record.key | (static_cast<uint32_t>(record.high) << 16);
    return 1;
}

void FmtKeyPathFilter(uint32_t* key) {
    if (key == nullptr || *key == 0 || FmtHost().menusEnabled == 0) return;
    FmtKeyRecord record{static_cast<uint16_t>(*key & 0xFFFF), static_cast<uint16_t>(*key >> 16)};
    if (record.high != 0) return;
    FmtKeyFilterRemap(&record, 1);
    // A key the remap cleared skips the pointing filter, and the caller gets 0 back.
    if (record.key != 0) FmtKeyFilterPoint(&record);
    *key = record.key | (static_cast<uint32_t>(record.high) << 16);
}

int FmtMainMenuEntry() {
    const FmtHostCalls& calls = FmtHostCallsGet();
    if (calls.classicMainMenuRun != nullptr) calls.classicMainMenuRun();
    return 0;
}

uint16_t PanelKeyRead(uint16_t (*read)()) {
    FmtHostState& s = FmtHost();
    s.keyReading = 1;
    uint16_t key = read != nullptr ? read() : 0;
    s.keyReading = 0;
    return key;
}

int FmtKeyReadingQuery(int flag) { return flag == 0 && FmtHost().keyReading ? 1 : 0; }
