// Global memory, the selector table and far addresses.
#include "platform/kernel/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// Hands out blocks of native memory, and native areas owned by callers, under 16-bit selectors,
// and turns selector:offset addresses back into pointers. Two parallel tables share one index:
// g_meta records what each selector belongs to, g_sel what it points at, and a change to a run's
// place or length has to update both. An allocation finds a free run, claims it in g_meta and then
// maps it in g_sel; releasing it clears both. The public calls that change the tables hold g_mu,
// while FarPtr reads g_sel without it.
constexpr int kEntries = 8192;     // selector indexes 1..8191
constexpr uint32_t kTile = 0x10000;

// Only a head carries the run's length, size and memory; a tile leads to it through Meta::head.
// Block and owned kinds are kept apart so that GlobalFree cannot take a run from AllocSelectorFor,
// nor FreeSelectorFor a global block.
enum Kind : uint8_t { kFree = 0, kBlockHead, kBlockTile, kOwnedHead, kOwnedTile };

// What FarPtr reads: the native base of a selector and the bytes reachable
// from it. Kept apart from the bookkeeping so the lookup touches one line.
struct SelEntry {
    uint8_t* base;
    // Counts to the end of the whole area rather than of this 64 KB tile, so it can exceed what a
    // 16-bit offset reaches.
    uint32_t size;
};

struct Meta {
    Kind kind;
    uint16_t head;      // index of the first selector of the run
    uint16_t tiles;     // run length (head only)
    uint16_t flags;     // allocation flags (blocks, head only)
    uint16_t locks;     // lock count (moveable blocks)
    // Set while the block has no memory, which includes one allocated with zero bytes; the bytes
    // field can then still hold the former size.
    bool discarded;
    uint32_t bytes;     // requested size (blocks) or limit (owned areas)
    uint8_t* mem;       // owned memory of a block
};

SelEntry g_sel[kEntries];
Meta g_meta[kEntries];
int g_cursor = 1;
std::recursive_mutex g_mu;

// Index 1 gives selector 0x000F and index 8191 gives 0xFFFF. Neighbours differ by 8, the step
// AHINCR gives to callers.
inline WORD SelOf(int idx) { return static_cast<WORD>((idx << 3) | 7); }

// Even an empty block takes one selector, so that its handle has an entry. 0x10000 bytes need one
// tile, 0x10001 need two.
uint16_t TilesFor(uint32_t bytes) {
    return static_cast<uint16_t>(bytes == 0 ? 1 : (bytes + kTile - 1) / kTile);
}

bool RunFree(int start, int n) {
    if (start < 1 || start + n > kEntries) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (g_meta[start + i].kind != kFree) {
            return false;
        }
    }
    return true;
}

// First free run of n selectors at or after the cursor (wrapping once), so
// freed selectors come back late. 0 when none.
int FindRun(int n) {
    // The first pass tries starts from the cursor to the end, the second those before it. A run
    // cannot wrap past the table's end, since its selectors must be consecutive.
    for (int pass = 0; pass < 2; ++pass) {
        int from = pass == 0 ? g_cursor : 1;
        int to = pass == 0 ? kEntries : g_cursor;
        for (int i = from; i + n <= kEntries && i < to; ++i) {
            if (RunFree(i, n)) {
                g_cursor = i + n >= kEntries ? 1 : i + n;
                return i;
            }
        }
    }
    return 0;
}

// As an example, 0x18000 bytes over two tiles give one entry of 0x18000 bytes at base and one of
// 0x8000 bytes at base + 0x10000.
void MapRun(int head, uint16_t tiles, uint8_t* base, uint32_t bytes) {
    for (int i = 0; i < tiles; ++i) {
        uint32_t off = static_cast<uint32_t>(i) * kTile;
        // Equality keeps the one-past-the-end address resolvable: two tiles over 0x10000 bytes
        // leave the second with size 0 but a valid base.
        if (base != nullptr && off <= bytes) {
            g_sel[head + i] = SelEntry{base + off, bytes - off};
        } else {
            g_sel[head + i] = SelEntry{nullptr, 0};
        }
    }
}

void ClaimRun(int head, uint16_t tiles, Kind headKind, Kind tileKind) {
    for (int i = 0; i < tiles; ++i) {
        g_meta[head + i] = Meta{};
        g_meta[head + i].kind = i == 0 ? headKind : tileKind;
        g_meta[head + i].head = static_cast<uint16_t>(head);
    }
    g_meta[head].tiles = tiles;
}

void ReleaseRun(int head, int from, int to) {
    for (int i = from; i < to; ++i) {
        g_meta[head + i] = Meta{};
        g_sel[head + i] = SelEntry{nullptr, 0};
    }
}

// Index of the block that handle or selector h names, or 0.
int BlockIndex(HGLOBAL h) {
    // A moveable block's handle ends in 6 and its selector in 7, and both shift down to the same
    // index. The selector of a later tile is refused here; GlobalHandle accepts those.
    int low = h & 7;
    if (low != 6 && low != 7) {
        return 0;
    }
    int idx = h >> 3;
    if (idx <= 0 || idx >= kEntries || g_meta[idx].kind != kBlockHead) {
        return 0;
    }
    return idx;
}

HGLOBAL HandleOf(int idx) {
    WORD sel = SelOf(idx);
    return (g_meta[idx].flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(sel - 1) : sel;
}

// The run stays claimed, so the handle remains valid and GlobalReAlloc can give it memory again.
// Until then its far addresses do not resolve.
void Discard(int idx) {
    Meta& m = g_meta[idx];
    std::free(m.mem);
    m.mem = nullptr;
    m.discarded = true;
    MapRun(idx, m.tiles, nullptr, 0);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    bool moveable = (flags & GMEM_MOVEABLE) != 0;
    if (bytes > GLOBAL_MAX_BYTES || (bytes == 0 && !moveable)) {
        return 0;
    }
    uint16_t tiles = TilesFor(bytes);
    int idx = FindRun(tiles);
    if (idx == 0) {
        return 0;
    }
    uint8_t* mem = nullptr;
    if (bytes > 0) {
        // The memory is zeroed whatever the flags say. The run is claimed only after this
        // succeeds, so a failure leaves no selector taken.
        mem = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (mem == nullptr) {
            return 0;
        }
    }
    ClaimRun(idx, tiles, kBlockHead, kBlockTile);
    Meta& m = g_meta[idx];
    // Only moveable blocks can be discardable.
    m.flags = static_cast<uint16_t>(flags & (GMEM_MOVEABLE | GMEM_SHARE | (moveable ? GMEM_DISCARDABLE : 0)));
    m.bytes = bytes;
    m.mem = mem;
    m.discarded = bytes == 0;
    MapRun(idx, tiles, mem, bytes);
    return HandleOf(idx);
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = BlockIndex(h);
    if (idx == 0) {
        return 0;
    }
    Meta* m = &g_meta[idx];
    bool moveable = (m->flags & GMEM_MOVEABLE) != 0;
    if (flags & GMEM_MODIFY) {
        if (moveable) {
            m->flags = static_cast<uint16_t>((m->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE));
        }
        return HandleOf(idx);
    }
    if (bytes == 0) {
        // Reallocating to nothing discards; only an unlocked moveable block can.
        if (!moveable || m->locks != 0) {
            return 0;
        }
        Discard(idx);
        return HandleOf(idx);
    }
    if (bytes > GLOBAL_MAX_BYTES) {
        return 0;
    }
    uint16_t tiles = TilesFor(bytes);
    int target = idx;
    // Growth prefers the selectors right behind the run, which keeps the handle. Otherwise the
    // block moves to a new run and the caller must go on with the returned handle.
    if (tiles > m->tiles && !RunFree(idx + m->tiles, tiles - m->tiles)) {
        target = FindRun(tiles);
        if (target == 0) {
            return 0;
        }
    }
    uint32_t old = m->discarded ? 0 : m->bytes;
    // The entries are still untouched here, so a failure leaves the old block usable. Success can
    // move the memory, after which pointers from an earlier GlobalLock are stale.
    uint8_t* mem = static_cast<uint8_t*>(std::realloc(m->mem, bytes));
    if (mem == nullptr) {
        return 0;
    }
    if (bytes > old) {
        std::memset(mem + old, 0, bytes - old);
    }
    // A copy is needed because ReleaseRun wipes the head entry that m points to.
    Meta saved = *m;
    if (target != idx) {
        ReleaseRun(idx, 0, saved.tiles);
        ClaimRun(target, tiles, kBlockHead, kBlockTile);
    } else if (tiles > saved.tiles) {
        for (int i = saved.tiles; i < tiles; ++i) {
            g_meta[idx + i] = Meta{};
            g_meta[idx + i].kind = kBlockTile;
            g_meta[idx + i].head = static_cast<uint16_t>(idx);
        }
    } else if (tiles < saved.tiles) {
        ReleaseRun(idx, tiles, saved.tiles);
    }
    m = &g_meta[target];
    m->kind = kBlockHead;
    m->head = static_cast<uint16_t>(target);
    m->tiles = tiles;
    m->flags = saved.flags;
    m->locks = saved.locks;
    m->bytes = bytes;
    m->mem = mem;
    m->discarded = false;
    MapRun(target, tiles, mem, bytes);
    return HandleOf(target);
}

HGLOBAL GlobalFree(HGLOBAL h) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = BlockIndex(h);
    if (idx == 0) {
        return h;
    }
    std::free(g_meta[idx].mem);
    ReleaseRun(idx, 0, g_meta[idx].tiles);
    return 0;
}

void* GlobalLock(HGLOBAL h) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = BlockIndex(h);
    // A discarded block answers null and its lock count stays as it is, so such a call needs no
    // matching GlobalUnlock.
    if (idx == 0 || g_meta[idx].mem == nullptr) {
        return nullptr;
    }
    Meta& m = g_meta[idx];
    if ((m.flags & GMEM_MOVEABLE) && m.locks < 0xFFFF) {
        ++m.locks;
    }
    return m.mem;
}

BOOL GlobalUnlock(HGLOBAL h) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = BlockIndex(h);
    if (idx == 0) {
        return FALSE;
    }
    Meta& m = g_meta[idx];
    if (m.locks > 0) {
        --m.locks;
    }
    // TRUE means that locks remain, not that the call succeeded; the last unlock answers FALSE.
    return m.locks != 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL h) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = BlockIndex(h);
    if (idx == 0 || g_meta[idx].discarded) {
        return 0;
    }
    return g_meta[idx].bytes;
}

UINT GlobalFlags(HGLOBAL h) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = BlockIndex(h);
    if (idx == 0) {
        return 0;
    }
    const Meta& m = g_meta[idx];
    // The count is capped to fit GMEM_LOCKCOUNT, so 300 locks read as 255.
    UINT f = static_cast<UINT>(std::min<uint16_t>(m.locks, GMEM_LOCKCOUNT));
    f |= m.flags & (GMEM_DISCARDABLE | GMEM_SHARE);
    if (m.discarded) {
        f |= GMEM_DISCARDED;
    }
    return f;
}

HGLOBAL GlobalDiscard(HGLOBAL h) {
    return GlobalReAlloc(h, 0, GMEM_MOVEABLE);
}

DWORD GlobalHandle(WORD selector) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if ((selector & 7) != 7 && (selector & 7) != 6) {
        return 0;
    }
    int idx = selector >> 3;
    if (idx <= 0 || idx >= kEntries) {
        return 0;
    }
    if (g_meta[idx].kind == kBlockTile) {
        idx = g_meta[idx].head;
    }
    if (g_meta[idx].kind != kBlockHead) {
        return 0;
    }
    return MAKELONG(HandleOf(idx), SelOf(idx));
}

DWORD GetFreeSpace(UINT) {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    uint64_t avail = pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
    // Old code keeps these figures in signed longs: stay well inside them.
    const uint64_t cap = 0x3FFF0000;
    const uint64_t floor = 0x01000000;
    return static_cast<DWORD>(std::clamp<uint64_t>(avail, floor, cap));
}

DWORD GlobalCompact(DWORD) {
    {
        std::lock_guard<std::recursive_mutex> lock(g_mu);
        for (int i = 1; i < kEntries; ++i) {
            Meta& m = g_meta[i];
            // Every unlocked discardable block goes, whatever amount the caller asked for.
            if (m.kind == kBlockHead && (m.flags & GMEM_DISCARDABLE) && m.locks == 0 && !m.discarded) {
                Discard(i);
            }
        }
    }
    return GetFreeSpace(0);
}

WORD GlobalSelector(HGLOBAL h) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = BlockIndex(h);
    return idx == 0 ? 0 : SelOf(idx);
}

FARADDR GlobalLockFar(HGLOBAL h) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    // The nested call takes g_mu again, which works because the mutex is recursive.
    if (GlobalLock(h) == nullptr) {
        return 0;
    }
    return MakeFar(SelOf(BlockIndex(h)), 0);
}

void* FarPtr(FARADDR far) {
    WORD sel = FarSelector(far);
    if ((sel & 7) != 7) {
        return nullptr;
    }
    // Shifting a 16-bit selector gives at most 8191, so the index needs no range check. Entry 0 is
    // never mapped, because runs start at 1, and so resolves to null.
    const SelEntry& e = g_sel[sel >> 3];
    WORD off = FarOffset(far);
    if (e.base == nullptr || off > e.size) {
        return nullptr;
    }
    return e.base + off;
}

WORD AllocSelectorFor(void* base, DWORD limit) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (base == nullptr) {
        return 0;
    }
    uint16_t tiles = TilesFor(limit);
    int idx = FindRun(tiles);
    if (idx == 0) {
        return 0;
    }
    ClaimRun(idx, tiles, kOwnedHead, kOwnedTile);
    g_meta[idx].bytes = limit;
    MapRun(idx, tiles, static_cast<uint8_t*>(base), limit);
    return SelOf(idx);
}

BOOL SetSelectorFor(WORD selector, void* base, DWORD limit) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = selector >> 3;
    if ((selector & 7) != 7 || idx <= 0 || idx >= kEntries || g_meta[idx].kind != kOwnedHead || base == nullptr) {
        return FALSE;
    }
    if (TilesFor(limit) > g_meta[idx].tiles) {
        return FALSE;
    }
    g_meta[idx].bytes = limit;
    // The run keeps its length when the area shrinks. Tiles beyond the new limit stop resolving
    // but stay reserved, so the area can grow back later.
    MapRun(idx, g_meta[idx].tiles, static_cast<uint8_t*>(base), limit);
    return TRUE;
}

void FreeSelectorFor(WORD selector) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    int idx = selector >> 3;
    if ((selector & 7) != 7 || idx <= 0 || idx >= kEntries || g_meta[idx].kind != kOwnedHead) {
        return;
    }
    // Only the selectors are given up; the memory at base stays with the caller.
    ReleaseRun(idx, 0, g_meta[idx].tiles);
}
