/*
 * Keeps one pool of style records per file, so that cells can refer to a shared record by a 16-bit
 * index: page number in the high byte, slot in the low byte. A pool is made the first time a file
 * needs it, and adding a record returns the index of an equal one if there is one. Additions,
 * overwrites and the removal of a pool are recorded for undo before they happen.
 * StylePoolUndoRegister ties those records to the replay and release functions here, so it has to
 * run before any of them is replayed.
 */
#include "model/attrs/stylepool.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <new>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"

namespace {

// A page starts with one status byte per slot, followed by the records. Status 0 means free;
// otherwise the low seven bits are the record's hash and bit 7 is the used mark.
constexpr size_t kPageBytes = kStyleSlots + kStyleSlots * kStyleRecordSize;

std::map<int, StylePool*> g_pools;

uint8_t* NewPage() {
    uint8_t* p = new (std::nothrow) uint8_t[kPageBytes];
    if (p) std::memset(p, 0, kPageBytes);
    return p;
}

uint8_t* Record(uint8_t* page, int slot) { return page + kStyleSlots + slot * kStyleRecordSize; }

ErrCode Undo(const void* payload, uint16_t n) {
    ErrCode e = UndoRecordBytes(kUndoStyleRecord, payload, n);
    // When undo is not recording, the change still goes ahead; only real failures stop it.
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// Undo payloads: kind byte, pool pointer, index u16, [old hash byte, old
// 14 bytes]. The old hash byte tells whether the slot was free.
struct StyleUndo {
    uint8_t kind;
    StylePool* pool;
    uint16_t index;
    uint8_t oldHash;
    uint8_t old[kStyleRecordSize];
};
// An addition needs no old contents, so its payload ends before oldHash.
constexpr uint16_t kStyleUndoShort = offsetof(StyleUndo, oldHash);

void ReplayRecord(void* payload, uint16_t size) {
    if (size < kStyleUndoShort) return;
    // Zeroed first, because a short payload fills only the leading fields.
    StyleUndo u{};
    std::memcpy(&u, payload, size < sizeof u ? size : sizeof u);
    if (u.pool == nullptr) return;
    int page = u.index >> 8, slot = u.index & 0xFF;
    if (page >= kStylePages || u.pool->pages[page] == nullptr) return;
    // Kind 1 undoes an addition by freeing the slot; kind 0 puts the old record back.
    if (u.kind == 1) {
        u.pool->pages[page][slot] = 0;
        std::memset(Record(u.pool->pages[page], slot), 0, kStyleRecordSize);
    } else {
        std::memcpy(Record(u.pool->pages[page], slot), u.old, kStyleRecordSize);
        // A slot that was free before the store is free again.
        u.pool->pages[page][slot] = u.oldHash == 0 ? 0 : StyleRecordHash(u.old);
    }
}

struct PoolUndo {
    int file;
    StylePool* pool;
};
void ReplayRemoved(void* payload, uint16_t size) {
    if (size < sizeof(PoolUndo)) return;
    PoolUndo u;
    std::memcpy(&u, payload, sizeof u);
    // Works because the removed pool was kept in memory; its pointer simply returns to the table.
    g_pools[u.file] = u.pool;
}
void ReleasePool(void* data, uint16_t size) {
    if (size < sizeof(StylePool*)) return;
    StylePool* p = nullptr;
    std::memcpy(&p, data, sizeof p);
    StylePoolFree(p);
}
constexpr int16_t kReleasePool = -44;

}  // namespace

uint8_t StyleRecordHash(const uint8_t* r) {
    unsigned sum = 0;
    for (int i = 0; i < kStyleRecordSize; ++i) sum += r[i];
    sum &= 0x7F;
    // The hash must not be 0, which marks a free slot. A byte sum of 128 masks to 0 and becomes 1
    // or 127, depending on the low nibble of byte 1; the all-zero record gets 127.
    if (sum == 0) sum = (r[1] & 0x0F) ? 1 : 127;
    return static_cast<uint8_t>(sum);
}

StylePool* StylePoolNew() {
    StylePool* p = new (std::nothrow) StylePool;
    if (!p) return nullptr;
    p->pages[0] = NewPage();
    if (!p->pages[0]) {
        delete p;
        return nullptr;
    }
    // The all-zero record in slots 0..16.
    uint8_t zero[kStyleRecordSize] = {};
    // Marks slots 0 to 16 as taken, so that they do not count as free.
    for (int s = 0; s <= kStyleReserved; ++s) p->pages[0][s] = StyleRecordHash(zero);
    return p;
}

void StylePoolFree(StylePool* pool) {
    if (!pool) return;
    for (uint8_t*& page : pool->pages) delete[] page;
    delete pool;
}

uint8_t* StyleRecordPtr(StylePool* pool, uint16_t index) {
    if (!pool) return nullptr;
    int page = index >> 8;
    if (page >= kStylePages || !pool->pages[page]) return nullptr;
    return Record(pool->pages[page], index & 0xFF);
}

bool StylePoolFind(StylePool* pool, const uint8_t* record, uint16_t* index) {
    if (!pool) return false;
    uint8_t h = StyleRecordHash(record);
    for (int p = 0; p < kStylePages; ++p) {
        uint8_t* page = pool->pages[p];
        if (!page) continue;
        for (int s = 0; s < kStyleSlots; ++s) {
            // Slots 1 to 16 belong to named styles. Returning one for an equal record would turn a
            // plain cell into a named one.
            if (s >= 1 && s <= kStyleReserved) continue;
            // The mask hides the used mark. A free slot gives 0, which no hash equals.
            if ((page[s] & 0x7F) != h) continue;
            if (std::memcmp(Record(page, s), record, kStyleRecordSize) == 0) {
                *index = static_cast<uint16_t>(p << 8 | s);
                return true;
            }
        }
    }
    return false;
}

// Takes the first free slot above the reserved ones on the existing pages. Only when there is none
// is a new page made, starting at its slot 0, so the first record on page 1 gets index 256.
ErrCode StylePoolAdd(StylePool* pool, const uint8_t* record, uint16_t* index) {
    if (!pool) return kErrMemFull;
    if (StylePoolFind(pool, record, index)) return kErrOk;
    int page = -1, slot = -1;
    for (int p = 0; p < kStylePages && page < 0; ++p) {
        if (!pool->pages[p]) continue;
        for (int s = kStyleReserved + 1; s < kStyleSlots; ++s) {
            if (pool->pages[p][s] == 0) {
                page = p;
                slot = s;
                break;
            }
        }
    }
    if (page < 0) {
        for (int p = 0; p < kStylePages; ++p) {
            if (pool->pages[p]) continue;
            pool->pages[p] = NewPage();
            if (!pool->pages[p]) return kErrMemFull;
            page = p;
            slot = 0;
            break;
        }
        if (page < 0) return kErrStylePoolFull;
    }
    uint16_t idx = static_cast<uint16_t>(page << 8 | slot);
    StyleUndo u{1, pool, idx, 0, {}};
    // Recorded before the slot is written, so a failure here leaves the slot free and the index
    // unset.
    if (ErrCode e = Undo(&u, kStyleUndoShort)) return e;
    std::memcpy(Record(pool->pages[page], slot), record, kStyleRecordSize);
    pool->pages[page][slot] = StyleRecordHash(record);
    *index = idx;
    return kErrOk;
}

// Overwrites the record in place, so every cell using this index changes with it. The old status
// byte and record are saved first; a status of 0 makes undo free the slot again.
ErrCode StyleRecordStore(StylePool* pool, uint16_t index, const uint8_t* record) {
    if (!pool) return kErrMemFull;
    int page = index >> 8, slot = index & 0xFF;
    if (page >= kStylePages) return kErrStylePoolFull;
    if (!pool->pages[page]) {
        pool->pages[page] = NewPage();
        if (!pool->pages[page]) return kErrMemFull;
    }
    StyleUndo u{0, pool, index, pool->pages[page][slot], {}};
    std::memcpy(u.old, Record(pool->pages[page], slot), kStyleRecordSize);
    if (ErrCode e = Undo(&u, sizeof u)) return e;
    std::memcpy(Record(pool->pages[page], slot), record, kStyleRecordSize);
    pool->pages[page][slot] = StyleRecordHash(record);
    return kErrOk;
}

bool StyleSlotInUse(StylePool* pool, uint16_t index) {
    int page = index >> 8;
    if (!pool || page >= kStylePages || !pool->pages[page]) return false;
    return pool->pages[page][index & 0xFF] != 0;
}

void StylePoolMarkUsed(StylePool* pool, uint16_t index) {
    // Free slots are left alone, since bit 7 on a status of 0 would make them look occupied.
    if (StyleSlotInUse(pool, index)) pool->pages[index >> 8][index & 0xFF] |= 0x80;
}

bool StylePoolIsMarked(StylePool* pool, uint16_t index) {
    return StyleSlotInUse(pool, index) && (pool->pages[index >> 8][index & 0xFF] & 0x80);
}

void StylePoolClearMarks(StylePool* pool) {
    if (!pool) return;
    for (uint8_t* page : pool->pages)
        if (page)
            for (int s = 0; s < kStyleSlots; ++s) page[s] &= 0x7F;
}

// Creates the pool on demand, so null means that memory ran out and not that the file has no
// styles.
StylePool* FileStylePool(int file) {
    auto it = g_pools.find(file);
    if (it != g_pools.end() && it->second) return it->second;
    if (StylePoolAttach(file) != kErrOk) return nullptr;
    return g_pools[file];
}

StylePool* SheetStylePool(int sheet) { return FileStylePool(FileOfSheet(sheet)); }

ErrCode StylePoolAttach(int file) {
    auto it = g_pools.find(file);
    if (it != g_pools.end() && it->second) return kErrOk;
    StylePool* p = StylePoolNew();
    if (!p) return kErrMemFull;
    g_pools[file] = p;
    return kErrOk;
}

ErrCode StylePoolRemove(int file) {
    auto it = g_pools.find(file);
    if (it == g_pools.end() || !it->second) return kErrOk;
    PoolUndo u{file, it->second};
    ErrCode e = UndoRecordBytes(kUndoStylePoolRemoved, &u, sizeof u);
    if (e != kErrOk && e != kErrUndoNotRecording) return e;
    StylePool* p = it->second;
    g_pools.erase(it);
    // The pool is not freed at once but handed over for later release, because undo may still need
    // to put it back.
    return UndoDeferRelease(sizeof p, kReleasePool, &p);
}

// Frees the pools directly, without an undo record; record pointers obtained earlier are invalid
// afterwards.
void StylePoolsReset() {
    for (auto& kv : g_pools) StylePoolFree(kv.second);
    g_pools.clear();
}

void StylePoolUndoRegister() {
    UndoRegisterType(kUndoStyleRecord, ReplayRecord);
    UndoRegisterType(kUndoStylePoolRemoved, ReplayRemoved);
    UndoRegisterRelease(kReleasePool, ReleasePool);
}
