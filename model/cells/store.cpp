/*
 * Stores the cell words of up to 256 sheets in per-column blocks that hold arrays just for the
 * rows in use, and looks up, scans, navigates and compacts them. A lookup goes from sheet
 * directory to column record to block to word; a write creates what is missing on that path, and a
 * removal leaves zero words that compaction gives back later. Two separate records of change run
 * beside the words: bits per cell inside the directories, and a map of sheet boxes and row
 * bitmaps. Interrupted scans and compactions keep their resume points in the file's globals, so
 * successive slices continue one shared walk.
 */
#include "model/cells/store.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "calc/engine/eval.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/slice.h"

namespace store_detail {
uint32_t gGeneration = 0;
}

namespace {

// A block stands for 512 rows (row >> 9), so 16 of them span rows 0 to 8191. kMaxRow must stay
// inside that span, because CellRefSet checks nothing else before it indexes the blocks.
constexpr int kBlocks = 16;
// Set while the column owns at least one array; sliced compaction visits just these columns.
constexpr uint8_t kColHasBlocks = 1;
constexpr uint8_t kColHasChanged = 2;
// Set by CellRefRemove and cleared once the column is compacted; a full compaction run visits just
// these columns.
constexpr uint8_t kColFreed = 4;

// The stored part of one 512-row block. firstRow is a row of the sheet, not an offset in the
// block, and both it and rows stay multiples of 8. Without an array, words is null and rows is 0,
// so range tests on rows also cover the missing array.
struct Block {
    uint16_t firstRow = 0;
    uint16_t rows = 0;
    CellRef* words = nullptr;
};

struct ColumnRecord {
    // 0xFFFF means that the column holds no cell.
    uint16_t highestRow = 0xFFFF;
    // One past the last block in use, not the number of arrays: blocks below it may have none.
    uint8_t blockCount = 0;
    uint8_t flags = 0;
    Block blocks[kBlocks];
};

// Changed bytes of 8 columns: one byte per row, bit (column & 7).
using ChangedGroupRecord = std::vector<uint8_t>;

// Owns the columns of one sheet. cols grows in steps of 8, so that each entry of groups serves
// exactly 8 columns.
struct ColumnDirectory {
    std::vector<ColumnRecord> cols;
    std::vector<ChangedGroupRecord> groups;  // one per 8 columns
    // The arrays are freed here and not by Block, because growing cols copies the records, and a
    // freeing Block would release arrays that the copies still point to.
    ~ColumnDirectory() {
        for (auto& c : cols)
            for (auto& b : c.blocks) std::free(b.words);
    }
};

struct Store {
    std::unique_ptr<ColumnDirectory> sheets[256];
    // Bytes of all block arrays. Whoever allocates or frees an array must adjust it by the same
    // size.
    size_t blockBytes = 0;
    bool anyChanged = false;
    // The latest address given to ChangedBitSet; it answers a repeated test at once and keeps
    // direct repeats out of the log.
    CellAddr lastChanged = kAddrNone;
    // The addresses whose changed bits were set, in order, while few were:
    // recalculation finds the readers of a small change from them.
    CellAddr changedLog[kChangedLogMax];
    int changedLogCount = 0;  // -1 once more were set than it keeps
    uint8_t sheetChanged[32] = {};
    CellBox boxes[256];
    bool mapAny = false;
    // Resume point of an interrupted sliced scan.
    int scanSheet = -1;
    bool scanRowWise = false;
    uint32_t scanCol = 0;
    uint32_t scanRow = 0;
};

// A plain global: the lookups run for every cell operand and should not pay
// for a guarded local.
Store gStore;
inline Store& S() { return gStore; }

// Tests a word against a filter. Empty words match kFilterEmpty alone, and a filter without a case
// of its own accepts any stored cell.
inline bool Matches(CellRef ref, uint16_t filter) {
    if (filter == kFilterEmpty) return CellRefIsEmpty(ref);
    if (CellRefIsEmpty(ref)) return false;
    if (filter == kFilterFormulas) return CellRefType(ref) == kCellTypeFormula;
    if (filter == kFilterLabels) {
        uint8_t t = CellRefType(ref);
        return t == kCellTypeLabel || t == kCellTypeLabelAlt;
    }
    return true;
}

// Never creates anything: null means that the sheet has no directory or the column lies beyond it,
// which callers treat as an empty column.
ColumnRecord* ColumnRecordGet(int sheet, int col) {
    ColumnDirectory* d = S().sheets[sheet & 0xFF].get();
    if (!d || col >= static_cast<int>(d->cols.size())) return nullptr;
    return &d->cols[col];
}

// Finds or creates the column. Growing the directory can move its records, so column pointers
// taken earlier for this sheet are invalid afterwards.
ColumnRecord* ColumnRecordMake(int sheet, int col) {
    auto& slot = S().sheets[sheet & 0xFF];
    if (!slot) slot = std::make_unique<ColumnDirectory>();
    ColumnDirectory* d = slot.get();
    if (col >= static_cast<int>(d->cols.size())) {
        // Rounds up to whole groups of 8: column 10 gives 16 columns and 2 groups.
        size_t n = static_cast<size_t>(col | 7) + 1;
        d->cols.resize(n);
        d->groups.resize(n / 8);
    }
    return &d->cols[col];
}

CellRef WordAt(const ColumnRecord* c, uint32_t row) {
    uint32_t b = row >> 9;
    if (b >= c->blockCount) return 0;
    const Block& bl = c->blocks[b];
    // For a row above the block's first one the unsigned difference wraps to a huge number, so the
    // single test against rows rejects both sides: row 8 in a block starting at 16 fails just as
    // row 24 does when it has 8 rows.
    uint32_t i = row - bl.firstRow;
    return i < bl.rows ? bl.words[i] : 0;
}

// Searches upward from the old highest row for the next stored cell. The caller must have zeroed
// the removed word first, or the search stops where it began.
void LowerHighestRow(ColumnRecord* c) {
    for (int r = c->highestRow; r >= 0; --r) {
        if (!CellRefIsEmpty(WordAt(c, static_cast<uint32_t>(r)))) {
            c->highestRow = static_cast<uint16_t>(r);
            return;
        }
    }
    c->highestRow = 0xFFFF;
}

// Releases a block array of `size` bytes and takes it off the store's count.
void CellStoreFreeBlock(size_t size, CellRef* words) {
    S().blockBytes -= size;
    std::free(words);
}

// Frees the arrays that hold no cell. blockCount drops only when no array is left, because a
// block's index is fixed by its rows and blocks cannot move down to fill a gap.
void ReleaseEmptyBlocks(ColumnRecord* c) {
    bool any = false;
    for (int b = 0; b < c->blockCount; ++b) {
        Block& bl = c->blocks[b];
        if (!bl.words) continue;
        bool used = false;
        for (uint32_t i = 0; i < bl.rows && !used; ++i) used = !CellRefIsEmpty(bl.words[i]);
        if (!used) {
            CellStoreFreeBlock(bl.rows * sizeof(CellRef), bl.words);
            bl = Block{};
        } else {
            any = true;
        }
    }
    if (!any) {
        c->blockCount = 0;
        c->flags &= static_cast<uint8_t>(~(kColHasBlocks | kColFreed));
    }
}

}  // namespace

// An address without sheet, column or block reads as 0, the empty word, so callers need no check
// for existence.
CellRef CellRefGet(CellAddr a) {
    const ColumnDirectory* d = S().sheets[AddrSheet(a)].get();
    if (!d) return 0;
    uint32_t col = AddrColumn(a);
    if (col >= d->cols.size()) return 0;
    return WordAt(&d->cols[col], AddrRow(a));
}

// Stores a word and returns 0, or 1 when the row is out of range or memory ran out. The old word
// is overwritten without releasing its data, which stays the caller's task. Storing an empty word
// leaves highestRow alone; CellRefRemove is the call that lowers it.
int CellRefSet(CellAddr a, CellRef ref) {
    uint32_t row = AddrRow(a);
    if (row > kMaxRow) return 1;
    // Noted before anything can fail, so a store that runs out of memory also counts as a change.
    CellStoreNoteDataChanged();
    ColumnRecord* c = ColumnRecordMake(AddrSheet(a), AddrColumn(a));
    uint32_t b = row >> 9;
    Block& bl = c->blocks[b];
    if (row < bl.firstRow || row >= static_cast<uint32_t>(bl.firstRow) + bl.rows || !bl.words) {
        // The new extent joins the old rows and the new one in whole groups of 8. With rows 16 to
        // 23 stored, row 42 gives 16 to 47 and row 5 gives 0 to 23; the rows between become empty
        // words.
        uint32_t first, end;
        if (!bl.words || bl.rows == 0) {
            first = row & ~7u;
            end = first + 8;
        } else if (row < bl.firstRow) {
            first = row & ~7u;
            end = static_cast<uint32_t>(bl.firstRow) + bl.rows;
        } else {
            first = bl.firstRow;
            end = (row | 7u) + 1;
        }
        uint32_t n = end - first;
        auto* words = static_cast<CellRef*>(std::malloc(n * sizeof(CellRef)));
        // The old array has not been touched yet, so the block remains valid when this fails.
        if (!words) return 1;
        std::memset(words, 0, n * sizeof(CellRef));
        if (bl.words) {
            // Puts the old words at their new offset: an extent growing from row 16 down to row 0
            // moves them 16 words along.
            std::memcpy(words + (bl.firstRow - first), bl.words, bl.rows * sizeof(CellRef));
            CellStoreFreeBlock(bl.rows * sizeof(CellRef), bl.words);
        }
        bl.words = words;
        bl.firstRow = static_cast<uint16_t>(first);
        bl.rows = static_cast<uint16_t>(n);
        S().blockBytes += n * sizeof(CellRef);
        if (c->blockCount <= b) c->blockCount = static_cast<uint8_t>(b + 1);
        c->flags |= kColHasBlocks;
    }
    bl.words[row - bl.firstRow] = ref;
    // The test for 0xFFFF is needed because no row is greater than that mark, so an empty column
    // would otherwise never get a highest row.
    if (!CellRefIsEmpty(ref) && (c->highestRow == 0xFFFF || row > c->highestRow)) c->highestRow = static_cast<uint16_t>(row);
    return 0;
}

// Takes a word out and hands it back without freeing its data, so the caller becomes responsible
// for it. With note set, a column that became empty gives up its arrays at once and any other is
// counted for compaction; without it the zeroed word just stays in place.
CellRef CellRefRemove(CellAddr a, bool note) {
    ColumnRecord* c = ColumnRecordGet(AddrSheet(a), AddrColumn(a));
    if (!c) return 0;
    uint32_t row = AddrRow(a);
    uint32_t b = row >> 9;
    if (b >= c->blockCount) return 0;
    Block& bl = c->blocks[b];
    uint32_t i = row - bl.firstRow;
    if (i >= bl.rows) return 0;
    CellRef old = bl.words[i];
    bl.words[i] = 0;
    CellStoreNoteDataChanged();
    c->flags |= kColFreed;
    // Just the removal of the highest cell can change the mark, so other removals avoid the
    // search.
    if (row == c->highestRow) LowerHighestRow(c);
    if (note) {
        if (c->highestRow == 0xFFFF) ReleaseEmptyBlocks(c);
        else CellStoreNoteCompaction();
    }
    return old;
}

// ---- compaction ----
namespace {

// Progress of the compaction that the slices share. column belongs to sheet and means nothing for
// another one; pending counts the notes since the last finished walk.
struct Compaction {
    uint32_t pending = 0;
    int sheet = 0;
    int column = 0;
    ErrCode lastError = kErrOk;
    void (*requestTask)(int task) = nullptr;
    int (*macroRunning)() = nullptr;
};
Compaction gCompact;

// Shrinks one block's array to the rows it still uses (whole groups of 8),
// or releases it when it holds no cell. false when memory ran out.
bool CompactBlock(Block& bl, bool shrink) {
    int first = -1, last = -1;
    for (uint32_t i = 0; i < bl.rows; ++i) {
        if (!CellRefIsEmpty(bl.words[i])) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
    }
    // Releasing needs no new memory, so a block without cells is given back even in a run that
    // does not shrink.
    if (first < 0) {
        CellStoreFreeBlock(bl.rows * sizeof(CellRef), bl.words);
        bl = Block{};
        return true;
    }
    if (!shrink) return true;
    uint32_t from = 0, to = bl.rows;
    // One call trims one end. With 64 rows used from 20 to 30, the first pass drops 16 rows in
    // front and keeps 48; in the next the cells sit at 4 to 14 and the tail is cut to 16 rows.
    if (first < 8) to = (static_cast<uint32_t>(last) | 7u) + 1;  // keep the front, drop the tail
    else from = static_cast<uint32_t>(first) & ~7u;              // drop whole groups in front
    if (to > bl.rows) to = bl.rows;
    if (from == 0 && to == bl.rows) return true;
    uint32_t n = to - from;
    auto* words = static_cast<CellRef*>(std::malloc(n * sizeof(CellRef)));
    // The block still has its old array and extent here, so a failed shrink loses no cell.
    if (!words) return false;
    std::memcpy(words, bl.words + from, n * sizeof(CellRef));
    CellStoreFreeBlock(bl.rows * sizeof(CellRef), bl.words);
    S().blockBytes += n * sizeof(CellRef);
    bl.words = words;
    // from is a multiple of 8, which keeps the block's first row aligned as CellRefSet expects.
    bl.firstRow = static_cast<uint16_t>(bl.firstRow + from);
    bl.rows = static_cast<uint16_t>(n);
    return true;
}

// One column: false when memory ran out.
bool CompactColumn(ColumnRecord* c, bool shrink) {
    for (int b = 0; b < c->blockCount; ++b) {
        Block& bl = c->blocks[b];
        if (bl.words && !CompactBlock(bl, shrink)) return false;
    }
    // Drop block descriptors past the last one holding an array.
    while (c->blockCount && !c->blocks[c->blockCount - 1].words) --c->blockCount;
    c->flags &= static_cast<uint8_t>(~kColFreed);
    if (!c->blockCount) c->flags &= static_cast<uint8_t>(~kColHasBlocks);
    return true;
}

// Walks the sheets from the saved place; sliced runs stop when the slice
// is over (1), full runs go to the end. 0 done, 1 more to do, 9218.
// Slices look at every column that holds arrays (any of them may shrink);
// full runs only at columns where cells were freed. *arraysLeft tells
// whether a column worked on still holds arrays.
int CompactWalk(bool sliced, bool* arraysLeft = nullptr) {
    Compaction& k = gCompact;
    const uint8_t wanted = sliced ? kColHasBlocks : kColFreed;
    for (int sheet = SheetNextInUse(k.sheet); sheet < 256; sheet = SheetNextInUse(sheet + 1)) {
        ColumnDirectory* d = S().sheets[sheet].get();
        // The saved column counts only for the saved sheet. If that sheet has gone since the last
        // slice, the next one in use starts at column 0.
        if (sheet != k.sheet) k.column = 0;
        k.sheet = sheet;
        for (; k.column < static_cast<int>(d->cols.size()); ++k.column) {
            ColumnRecord& c = d->cols[static_cast<size_t>(k.column)];
            if (!(c.flags & wanted)) continue;
            // The place is not advanced, so the next slice tries the same column again.
            if (!CompactColumn(&c, sliced)) return kErrMemFull;
            if (arraysLeft && c.blockCount) *arraysLeft = true;
            // Asked after a column is done, so each slice finishes at least one and the walk moves
            // on even when the deadline has already passed.
            if (sliced && SliceOver()) {
                // The loop's own step is skipped by the return; without this the next slice would
                // repeat the finished column.
                ++k.column;
                return 1;
            }
        }
    }
    k.sheet = 0;
    k.column = 0;
    // Back at zero, the next note counts as the first again and may request a task.
    k.pending = 0;
    return 0;
}

}  // namespace

// Both hooks may be null: then no task is requested, or no macro is taken to be running.
void CellStoreSetCompactionHooks(void (*requestTask)(int task), int (*macroRunning)()) {
    gCompact.requestTask = requestTask;
    gCompact.macroRunning = macroRunning;
}

// Counts a removal and requests work. Outside a macro just the first note asks for kTaskCompact,
// so three removals in a row lead to one request; during a macro each note asks for kTaskCellStore
// instead.
void CellStoreNoteCompaction() {
    Compaction& k = gCompact;
    bool first = k.pending++ == 0;
    if (!k.requestTask) return;
    if (k.macroRunning && k.macroRunning()) k.requestTask(kTaskCellStore);
    else if (first) k.requestTask(kTaskCompact);
}

// Runs one slice from the saved place and requests the task again while columns remain. When
// memory ran out it requests nothing, so another attempt has to come from elsewhere.
int CellStoreCompactSlice() {
    Compaction& k = gCompact;
    SliceBegin(kSliceMs);
    int r = CompactWalk(true);
    k.lastError = r == kErrMemFull ? kErrMemFull : kErrOk;
    if (r == 1 && k.requestTask) k.requestTask(kTaskCompact);
    return r;
}

int CellStoreCompactRun() {
    Compaction& k = gCompact;
    // A full run starts at the first sheet and thereby drops the place of an interrupted slice.
    k.sheet = 0;
    k.column = 0;
    bool arraysLeft = false;
    int r = CompactWalk(false, &arraysLeft);
    k.lastError = r == kErrMemFull ? kErrMemFull : kErrOk;
    // The full pass only releases; shrinking what is left is the idle task's.
    if (r == 0 && arraysLeft && k.requestTask) {
        // Set by hand because the finished walk has just zeroed it; a removal noted before the
        // task runs then does not request the task a second time.
        k.pending = 1;
        k.requestTask(kTaskCompact);
    }
    return r;
}

uint32_t CellStoreCompactionPending() { return gCompact.pending; }

FarAddr CellDataAlloc(uint8_t type, uint32_t size, int /*sheet*/) { return CellHeapAlloc(type, size); }

// Words without heap data are ignored. The size is worked out from the tag and the data, so it has
// to be read before the memory is given back.
void CellDataFree(CellRef ref) {
    if (!CellRefIsData(ref)) return;
    uint8_t* data = CellFarPtr(ref);
    CellHeapFree(ref, CellDataSize(CellHeapTag(ref), data));
}

// An upper bound for loops, not the last used column: a single cell in column 10 gives 15, because
// the directory grows by 8. -1 when the sheet has no directory.
int SheetHighestColumn(int sheet) {
    const ColumnDirectory* d = S().sheets[sheet & 0xFF].get();
    return d ? static_cast<int>(d->cols.size()) - 1 : -1;
}

// The first sheet at or after the given one that has a directory, even one whose cells were all
// removed; 256 when there is none.
int SheetNextInUse(int sheet) {
    for (int s = sheet < 0 ? 0 : sheet; s < 256; ++s)
        if (S().sheets[s]) return s;
    return 256;
}

int ColumnHighestRow(int sheet, int column) {
    const ColumnRecord* c = ColumnRecordGet(sheet, column);
    return (!c || c->highestRow == 0xFFFF) ? -1 : c->highestRow;
}

// Returns the highest used row of any column and stores the last used column, both -1 when empty.
// They are found separately, so the corner they form may be empty: cells at column 0, row 9 and
// column 2, row 3 give column 2, row 9.
int SheetUsedExtent(int sheet, int* column) {
    const ColumnDirectory* d = S().sheets[sheet & 0xFF].get();
    int best = -1, bestCol = -1;
    if (d) {
        for (size_t c = 0; c < d->cols.size(); ++c) {
            if (d->cols[c].highestRow == 0xFFFF) continue;
            bestCol = static_cast<int>(c);
            if (d->cols[c].highestRow > best) best = d->cols[c].highestRow;
        }
    }
    if (column) *column = bestCol;
    return best;
}

void SheetClear(int sheet) {
    auto& slot = S().sheets[sheet & 0xFF];
    if (!slot) return;
    CellStoreNoteDataChanged();
    for (auto& c : slot->cols) {
        for (int b = 0; b < c.blockCount; ++b) {
            Block& bl = c.blocks[b];
            // The directory's destructor frees arrays but knows nothing of cell data, so each word
            // is released before the directory goes.
            for (uint32_t i = 0; i < bl.rows; ++i) CellDataRelease(bl.words[i]);
            // The destructor does not adjust the count either. A block without an array has 0 rows
            // and takes off nothing.
            S().blockBytes -= bl.rows * sizeof(CellRef);
        }
    }
    slot.reset();
    EvalResultCacheClear();  // the cached result may belong to a cell of this sheet
}

// Empties the store as a whole. Unlike SheetClear it does not release cells one by one, and leaves
// their data to CellHeapReset. The compaction hooks and the row limit of the changed map survive.
void CellStoreReset() {
    Store& s = S();
    CellStoreNoteDataChanged();
    for (auto& sh : s.sheets) sh.reset();
    s.blockBytes = 0;
    s.anyChanged = false;
    s.lastChanged = kAddrNone;
    s.changedLogCount = 0;
    std::memset(s.sheetChanged, 0, sizeof s.sheetChanged);
    ChangedMapClear();
    s.scanSheet = -1;
    gCompact.pending = 0;
    gCompact.sheet = 0;
    gCompact.column = 0;
    gCompact.lastError = kErrOk;
    CellHeapReset();
}

size_t CellStoreDirectoryBytes() {
    size_t n = S().blockBytes;
    for (auto& sh : S().sheets) {
        if (!sh) continue;
        n += sizeof(ColumnDirectory) + sh->cols.size() * sizeof(ColumnRecord);
        for (auto& g : sh->groups) n += g.capacity();
    }
    return n;
}

// ---- changed bits ----

void ChangedBitSet(CellAddr a) {
    Store& s = S();
    // A recalculation sets one bit per changed formula: the column is
    // nearly always there already.
    ColumnDirectory* d = s.sheets[AddrSheet(a)].get();
    ColumnRecord* c;
    if (d && AddrColumn(a) < d->cols.size()) {
        c = &d->cols[AddrColumn(a)];
    } else {
        c = ColumnRecordMake(AddrSheet(a), AddrColumn(a));
        // Fetched again, because the call above may have just created the directory and d would
        // still be null.
        d = s.sheets[AddrSheet(a)].get();
    }
    auto& g = d->groups[AddrColumn(a) >> 3];
    uint32_t row = AddrRow(a) & 0x1FFF;
    if (g.size() <= row) g.resize((row | 7u) + 1, 0);
    g[row] |= static_cast<uint8_t>(1u << (AddrColumn(a) & 7));
    c->flags |= kColHasChanged;
    // Compared with the previous address, so lastChanged must be updated after this. Only direct
    // repeats are dropped; an address marked again later can be in the log twice.
    if (s.changedLogCount >= 0 && a != s.lastChanged) {
        if (s.changedLogCount < kChangedLogMax) s.changedLog[s.changedLogCount++] = a;
        else s.changedLogCount = -1;
    }
    s.anyChanged = true;
    s.lastChanged = a;
}

// A result of -1 means that the list is incomplete and the bits themselves must be searched. The
// array belongs to the store and is overwritten by later marks.
int ChangedBitsLogged(const CellAddr** addrs) {
    *addrs = S().changedLog;
    return S().changedLogCount;
}

// Tests from cheap to costly: nothing set at all, the latest mark, the column's flag, then the
// bit. A row past the group's end was never marked.
bool ChangedBitTest(CellAddr a) {
    if (!S().anyChanged) return false;
    if (a == S().lastChanged) return true;
    const ColumnRecord* c = ColumnRecordGet(AddrSheet(a), AddrColumn(a));
    if (!c || !(c->flags & kColHasChanged)) return false;
    const auto& g = S().sheets[AddrSheet(a)]->groups[AddrColumn(a) >> 3];
    uint32_t row = AddrRow(a);
    return row < g.size() && (g[row] & (1u << (AddrColumn(a) & 7)));
}

// True at the first changed cell in the box between the two corners; start must not lie after end
// in sheet, column or row.
bool ChangedRangeTest(CellAddr start, CellAddr end) {
    if (!S().anyChanged) return false;
    for (uint32_t s = AddrSheet(start); s <= AddrSheet(end); ++s) {
        const ColumnDirectory* d = S().sheets[s].get();
        if (!d) continue;
        uint32_t lastCol = AddrColumn(end);
        if (lastCol >= d->cols.size()) lastCol = static_cast<uint32_t>(d->cols.size()) - 1;
        for (uint32_t c = AddrColumn(start); c <= lastCol && c < d->cols.size(); ++c) {
            if (!(d->cols[c].flags & kColHasChanged)) continue;
            const auto& g = d->groups[c >> 3];
            uint8_t bit = static_cast<uint8_t>(1u << (c & 7));
            uint32_t r1 = AddrRow(end);
            // With an empty group this wraps to 0xFFFFFFFF, and the loop's second condition then
            // ends it before a byte is read.
            if (r1 >= g.size()) r1 = static_cast<uint32_t>(g.size()) - 1;
            for (uint32_t r = AddrRow(start); r <= r1 && r < g.size(); ++r)
                if (g[r] & bit) return true;
        }
    }
    return false;
}

namespace {
void ClearDirectoryBits(ColumnDirectory* d) {
    for (auto& c : d->cols) c.flags &= static_cast<uint8_t>(~kColHasChanged);
    // Swapping with an empty vector gives the memory back, where clear() would keep its capacity.
    for (auto& g : d->groups) ChangedGroupRecord().swap(g);  // released until needed again
}
}  // namespace

// Clears one sheet. anyChanged and the log are left alone because they cover all sheets, so the
// log may still name cells whose bits are now clear.
void ChangedBitsClear(int sheet) {
    Store& s = S();
    if (ColumnDirectory* d = s.sheets[sheet & 0xFF].get()) ClearDirectoryBits(d);
    if (s.lastChanged != kAddrNone && static_cast<int>(AddrSheet(s.lastChanged)) == (sheet & 0xFF))
        s.lastChanged = kAddrNone;
}

void ChangedBitsClearAll() {
    Store& s = S();
    s.changedLogCount = 0;
    if (!s.anyChanged) return;
    for (auto& sh : s.sheets)
        if (sh) ClearDirectoryBits(sh.get());
    s.anyChanged = false;
    s.lastChanged = kAddrNone;
}

bool ChangedBitsAnySet() { return S().anyChanged; }

// One bit per sheet, kept apart from the cell bits: sheet 10 is bit 2 of byte 1. Marking a cell
// does not set it.
void SheetChangedBitSet(int sheet) { S().sheetChanged[(sheet >> 3) & 31] |= static_cast<uint8_t>(1u << (sheet & 7)); }
bool SheetChangedBitTest(int sheet) { return S().sheetChanged[(sheet >> 3) & 31] & (1u << (sheet & 7)); }
void SheetChangedBitsClear() { std::memset(S().sheetChanged, 0, sizeof S().sheetChanged); }

// ---- changed-cell map ----

namespace {
// Widens a box to cover another. An empty box, known by firstColumn 0xFFFF, has to take the new
// bounds whole, since its own would spoil the comparisons. The result may also cover cells that
// nobody marked.
void BoxWiden(CellBox* b, uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    if (b->firstColumn == 0xFFFF) {
        *b = CellBox{c0, r0, c1, r1};
        return;
    }
    if (c0 < b->firstColumn) b->firstColumn = c0;
    if (r0 < b->firstRow) b->firstRow = r0;
    if (c1 > b->lastColumn) b->lastColumn = c1;
    if (r1 > b->lastRow) b->lastRow = r1;
}

// Row entries of the rows the display shows: a bitmap of 256 columns per
// (row, sheet). A mark on a row without an entry lands in the sentinel
// (all ones, so it changes nothing) and is known by the sheet's box only.
struct RowEntry {
    uint16_t row;
    uint8_t sheet;
    uint8_t bits[32];
};
struct ChangedCellMap {
    std::vector<RowEntry> entries;
    // The number of rows allowed, kept by hand because the vector's own capacity may differ;
    // ChangedMapAddRows stops at it.
    size_t capacity = 0;
    uint8_t sentinel[32];
    uint8_t zero[32] = {};
    ChangedCellMap() { std::memset(sentinel, 0xFF, sizeof sentinel); }
};
ChangedCellMap gRows;

// The pointer is good until entries are added, shifted or reset.
RowEntry* EntryOf(uint32_t row, uint32_t sheet) {
    for (RowEntry& e : gRows.entries)
        if (e.row == row && e.sheet == sheet) return &e;
    return nullptr;
}

uint8_t* BitsOf(uint32_t row, uint32_t sheet) {
    RowEntry* e = EntryOf(row, sheet);
    return e ? e->bits : gRows.sentinel;
}

inline void BitSet(uint8_t* bits, uint32_t c) { bits[c >> 3] |= static_cast<uint8_t>(1u << (c & 7)); }
inline bool BitGet(const uint8_t* bits, uint32_t c) { return (bits[c >> 3] >> (c & 7)) & 1; }

}  // namespace

// The limit only grows: asking for 20 rows after 50 leaves it at 50. The entries are dropped in
// any case, so the rows have to be added again.
ErrCode ChangedMapSize(int rows) {
    if (rows < 0) rows = 0;
    if (static_cast<size_t>(rows) > gRows.capacity) {
        gRows.capacity = static_cast<size_t>(rows);
        gRows.entries.reserve(gRows.capacity);
    }
    ChangedMapReset();
    return kErrOk;
}

void ChangedMapReset() {
    gRows.entries.clear();
    std::memset(gRows.sentinel, 0xFF, sizeof gRows.sentinel);
}

// Adds the rows not yet present until the limit or the last row is reached, and the rest is left
// out silently. A new entry starts with no bits, so rows should be added before their cells are
// marked.
void ChangedMapAddRows(int row, int sheet, int count) {
    for (int r = row; r < row + count && r <= static_cast<int>(kMaxRow) && r >= 0; ++r) {
        if (EntryOf(static_cast<uint32_t>(r), static_cast<uint32_t>(sheet & 0xFF))) continue;
        if (gRows.entries.size() >= gRows.capacity) return;
        RowEntry e{static_cast<uint16_t>(r), static_cast<uint8_t>(sheet), {}};
        gRows.entries.push_back(e);
    }
}

// Widens the sheet's box in every case, and sets a bit only when the row has an entry.
void CellMarkChanged(CellAddr a) {
    BoxWiden(&S().boxes[AddrSheet(a)], AddrColumn(a), AddrRow(a), AddrColumn(a), AddrRow(a));
    if (!gRows.entries.empty()) {
        if (RowEntry* e = EntryOf(AddrRow(a), AddrSheet(a))) BitSet(e->bits, AddrColumn(a));
    }
    S().mapAny = true;
}

// Takes corners in order, start first. The box is widened on each sheet of the range, and the bits
// are set in those entries whose row and sheet fall inside it.
void ChangedMapMarkRange(CellAddr start, CellAddr end) {
    for (uint32_t s = AddrSheet(start); s <= AddrSheet(end); ++s)
        BoxWiden(&S().boxes[s], AddrColumn(start), AddrRow(start), AddrColumn(end), AddrRow(end));
    for (RowEntry& e : gRows.entries) {
        if (e.row < AddrRow(start) || e.row > AddrRow(end) || e.sheet < AddrSheet(start) || e.sheet > AddrSheet(end))
            continue;
        for (uint32_t c = AddrColumn(start); c <= AddrColumn(end); ++c) BitSet(e.bits, c);
    }
    S().mapAny = true;
}

// Without exact, a row outside the rows of the sheet's box gives all zeros. Otherwise the row's
// own bits are returned, or all ones when it has no entry. So after a mark at column 3 of a row
// without an entry, ChangedMapTest is true for column 7 of that row too.
const uint8_t* ChangedMapRowBits(CellAddr a, bool exact) {
    if (!exact) {
        const CellBox& b = S().boxes[AddrSheet(a)];
        if (b.firstColumn == 0xFFFF || AddrRow(a) < b.firstRow || AddrRow(a) > b.lastRow) return gRows.zero;
    }
    return BitsOf(AddrRow(a), AddrSheet(a));
}

bool ChangedMapTest(CellAddr a) { return BitGet(ChangedMapRowBits(a, false), AddrColumn(a)); }

// Follows rows inserted (delta > 0) or deleted (delta < 0) at `row`. With delta -2 at row 10, the
// entry of row 12 moves to 10 and that of row 10 is dropped.
void ChangedMapShiftRows(int firstSheet, int lastSheet, int row, int delta) {
    auto inSheets = [&](int s) { return s >= firstSheet && s <= lastSheet; };
    std::vector<RowEntry> kept;
    for (RowEntry& e : gRows.entries) {
        if (inSheets(e.sheet) && e.row >= row) {
            int moved = e.row + delta;
            if (moved < row || moved > static_cast<int>(kMaxRow)) continue;  // fell off
            e.row = static_cast<uint16_t>(moved);
        }
        kept.push_back(e);
    }
    gRows.entries.swap(kept);
    for (int s = firstSheet < 0 ? 0 : firstSheet; s <= lastSheet && s < 256; ++s) {
        CellBox& b = S().boxes[s];
        if (b.firstColumn == 0xFFFF) {
            // Spans rows 0 to kMaxRow, so ChangedMapRowBits no longer answers zero for this sheet
            // and goes to the row entries.
            b = CellBox{0, 0, 0, static_cast<uint16_t>(kMaxRow)};
            continue;
        }
        // Edges are held at the limits instead of being dropped: with delta -2 at row 10, an edge
        // at 11 would become 9 and is set to 10.
        auto move = [&](uint16_t r) {
            if (r < row) return r;
            int m = r + delta;
            if (m < row) m = row;
            if (m > static_cast<int>(kMaxRow)) m = static_cast<int>(kMaxRow);
            return static_cast<uint16_t>(m);
        };
        b.firstRow = move(b.firstRow);
        b.lastRow = move(b.lastRow);
    }
    S().mapAny = true;
}

void ChangedMapShiftColumns(int firstSheet, int lastSheet, int column, int delta) {
    for (RowEntry& e : gRows.entries) {
        if (e.sheet < firstSheet || e.sheet > lastSheet) continue;
        uint8_t old[32];
        // The bits are rewritten in place, so the sources are read from a copy.
        std::memcpy(old, e.bits, 32);
        for (int c = column; c < 256; ++c) {
            // With delta 2 at column 4, column 6 takes the bit of 4 while 4 and 5 have no source.
            // With delta -2, column 4 takes that of 6 while 254 and 255 have none.
            int from = c - delta;
            // Columns with nothing to come from (shifted in) count as changed.
            bool bit = from < column || from > 255 ? true : BitGet(old, static_cast<uint32_t>(from));
            if (bit) BitSet(e.bits, static_cast<uint32_t>(c));
            else e.bits[c >> 3] &= static_cast<uint8_t>(~(1u << (c & 7)));
        }
    }
    for (int s = firstSheet < 0 ? 0 : firstSheet; s <= lastSheet && s < 256; ++s) {
        CellBox& b = S().boxes[s];
        if (b.firstColumn == 0xFFFF) continue;
        auto move = [&](uint16_t c) {
            if (c < column) return c;
            int m = c + delta;
            if (m < column) m = column;
            if (m > 255) m = 255;
            return static_cast<uint16_t>(m);
        };
        b.firstColumn = move(b.firstColumn);
        b.lastColumn = move(b.lastColumn);
    }
    S().mapAny = true;
}

// Steps through the entries in the order they were added. Start with a cursor of 0; a return of 0
// means the end and leaves row and sheet as they were. A shift or reset in between makes the
// cursor meaningless.
int ChangedMapNextRow(int* cursor, int* row, int* sheet) {
    if (*cursor < 0) *cursor = 0;
    if (static_cast<size_t>(*cursor) >= gRows.entries.size()) return 0;
    const RowEntry& e = gRows.entries[static_cast<size_t>((*cursor)++)];
    *row = e.row;
    *sheet = e.sheet;
    return 1;
}

// The search includes the given column, so pass the last hit plus 1 to go on. The bitmap must have
// 32 bytes; -1 means that no bit follows.
int BitmapFindNext(const uint8_t* bitmap, int column) {
    for (int c = column < 0 ? 0 : column; c < 256; ++c)
        if (BitGet(bitmap, static_cast<uint32_t>(c))) return c;
    return -1;
}

int BitmapFindPrev(const uint8_t* bitmap, int column) {
    for (int c = column > 255 ? 255 : column; c >= 0; --c)
        if (BitGet(bitmap, static_cast<uint32_t>(c))) return c;
    return -1;
}

CellBox ChangedMapBox(int sheet) { return S().boxes[sheet & 0xFF]; }
bool ChangedMapAny() { return S().mapAny; }
// Forgets the marks as well as the entries. ChangedMapReset alone keeps the boxes, so rows inside
// them then count as changed in all columns.
void ChangedMapClear() {
    for (auto& b : S().boxes) b = CellBox{};
    S().mapAny = false;
    ChangedMapReset();
}

// ---- scans ----

namespace {
// The first index at or after `index` of a block array whose word matches
// the filter; -1 when none.
int CellScanNext(uint16_t filter, const CellRef* words, uint32_t index, uint32_t count) {
    for (; index < count; ++index)
        if (Matches(words[index], filter)) return static_cast<int>(index);
    return -1;
}
}  // namespace

// Finds the first match at or below the address, the address itself included, and moves it there.
// On 0 the address is unchanged.
int ColumnNextCell(CellAddr* a, uint16_t filter) {
    uint32_t row = AddrRow(*a);
    const ColumnRecord* c = ColumnRecordGet(AddrSheet(*a), AddrColumn(*a));
    if (filter == kFilterEmpty) {
        for (uint32_t r = row; r <= kMaxRow; ++r) {
            // A missing column is empty throughout, so its starting row already matches.
            if (!c || CellRefIsEmpty(WordAt(c, r))) {
                *a = (*a & 0xFFFF0000u) | r;
                return 1;
            }
        }
        return 0;
    }
    if (!c || c->highestRow == 0xFFFF) return 0;
    for (uint32_t b = row >> 9; b < c->blockCount; ++b) {
        const Block& bl = c->blocks[b];
        if (!bl.words) continue;
        // A block that begins below the wanted row is searched from its start, and one starting at
        // 16 is entered at index 4 for row 20. A row past its end gives an index beyond the count
        // and finds nothing.
        int i = CellScanNext(filter, bl.words, row > bl.firstRow ? row - bl.firstRow : 0, bl.rows);
        if (i >= 0) {
            *a = (*a & 0xFFFF0000u) | (bl.firstRow + static_cast<uint32_t>(i));
            return 1;
        }
    }
    return 0;
}

// Goes up row by row, the given row included. A missing column gives empty words, which match just
// kFilterEmpty.
int ColumnPrevCell(CellAddr* a, uint16_t filter) {
    const ColumnRecord* c = ColumnRecordGet(AddrSheet(*a), AddrColumn(*a));
    for (int r = AddrRow(*a); r >= 0; --r) {
        CellRef w = c ? WordAt(c, static_cast<uint32_t>(r)) : 0;
        if (Matches(w, filter)) {
            *a = (*a & 0xFFFF0000u) | static_cast<uint32_t>(r);
            return 1;
        }
    }
    return 0;
}

namespace {
// Calls fn for the stored cells of block b of a column from `startRow` on.
// The column is re-read for every cell: a callback may grow the block.
int BlockScanCells(int sheet, uint32_t c, uint32_t b, uint32_t startRow, uint16_t flags, CellScanFn fn, void* ctx) {
    Store& st = S();
    for (uint32_t r = startRow; r < ((b + 1) << 9); ++r) {
        ColumnDirectory* d = st.sheets[sheet & 0xFF].get();
        if (!d || c >= d->cols.size()) break;
        const ColumnRecord& colRec = d->cols[c];
        if (b >= colRec.blockCount) break;
        const Block& bl = colRec.blocks[b];
        if (!bl.words) break;
        // Jumps over the rows that have no storage in front of the array.
        if (r < bl.firstRow) r = bl.firstRow;
        if (r >= static_cast<uint32_t>(bl.firstRow) + bl.rows) break;
        CellRef w = bl.words[r - bl.firstRow];
        if (CellRefIsEmpty(w)) continue;
        if ((flags & kScanFormulasOnly) && CellRefType(w) != kCellTypeFormula) continue;
        // Any result but 0 ends the whole scan and is passed up to the caller.
        int res = fn(ctx, AddrMake(c, r, static_cast<uint32_t>(sheet)), w);
        if (res) return res;
    }
    return 0;
}

// Column-wise walk: columns in order, blocks in order, rows in order.
int ColumnScanBlocks(int sheet, uint32_t col0, uint32_t row0, uint16_t flags, CellScanFn fn, void* ctx) {
    Store& st = S();
    const bool sliced = flags & kScanSliced;
    bool progressed = false;  // every slice walks at least one block
    for (uint32_t c = col0;; ++c) {
        ColumnDirectory* d = st.sheets[sheet & 0xFF].get();
        if (!d || c >= d->cols.size()) break;
        // The starting row applies to the first column alone; later columns begin at block 0.
        for (uint32_t b = (c == col0 ? row0 >> 9 : 0);; ++b) {
            d = st.sheets[sheet & 0xFF].get();
            if (!d || c >= d->cols.size() || b >= d->cols[c].blockCount) break;
            uint32_t startRow = (c == col0 && b == (row0 >> 9)) ? row0 : (b << 9);
            // The first block is walked without asking, so a scan resumed again and again still
            // reaches the end when each slice is over at once.
            if (sliced && progressed && SliceOver()) {
                st.scanSheet = sheet;
                st.scanRowWise = false;
                st.scanCol = c;
                st.scanRow = startRow;
                return 1;
            }
            progressed = true;
            if (int res = BlockScanCells(sheet, c, b, startRow, flags, fn, ctx)) return res;
        }
    }
    return 0;
}

// Row-wise walk: rows in order and, within a row, columns from the first.
int SheetScanRowWise(int sheet, uint32_t row0, uint16_t flags, CellScanFn fn, void* ctx) {
    Store& st = S();
    const bool sliced = flags & kScanSliced;
    int maxCol = -1;
    // The extent is taken once, so cells that a callback stores beyond it are not visited in this
    // call.
    int maxRow = SheetUsedExtent(sheet, &maxCol);
    for (uint32_t r = row0; static_cast<int>(r) <= maxRow; ++r) {
        // The slice is asked only between rows, and never before the first. A resumed scan can
        // therefore begin at column 0 without repeating a cell.
        if (sliced && r != row0 && SliceOver()) {
            st.scanSheet = sheet;
            st.scanRowWise = true;
            st.scanCol = 0;
            st.scanRow = r;
            return 1;
        }
        for (uint32_t c = 0; static_cast<int>(c) <= maxCol; ++c) {
            const ColumnRecord* colRec = ColumnRecordGet(sheet, static_cast<int>(c));
            // Columns that end above this row are passed over without a look at their blocks.
            if (!colRec || colRec->highestRow == 0xFFFF || r > colRec->highestRow) continue;
            CellRef w = WordAt(colRec, r);
            if (CellRefIsEmpty(w)) continue;
            if ((flags & kScanFormulasOnly) && CellRefType(w) != kCellTypeFormula) continue;
            int res = fn(ctx, AddrMake(c, r, static_cast<uint32_t>(sheet)), w);
            if (res) return res;
        }
    }
    return 0;
}
}  // namespace

// Walks the stored cells of a sheet and returns 0 at the end, 1 when the slice ran out, or what
// the callback returned. A callback should keep 1 for itself out of use, as it reads like an
// interrupted slice. For sliced scans the caller starts the slice with SliceBegin.
int SheetScanCells(int sheet, bool rowWise, uint16_t flags, CellScanFn fn, void* ctx) {
    Store& st = S();
    uint32_t col0 = 0, row0 = 0;
    // A saved place serves only the same sheet and direction; in any other case the scan starts at
    // the top.
    if ((flags & kScanResume) && st.scanSheet == sheet && st.scanRowWise == rowWise) {
        col0 = st.scanCol;
        row0 = st.scanRow;
    }
    // Used up before the walk, so just an interruption in this call leaves a new place to resume
    // from.
    st.scanSheet = -1;
    return rowWise ? SheetScanRowWise(sheet, row0, flags, fn, ctx) : ColumnScanBlocks(sheet, col0, row0, flags, fn, ctx);
}

int RangeForEachStored(CellAddr start, CellAddr end, uint16_t filter, CellScanFn fn, void* ctx) {
    for (uint32_t s = AddrSheet(start); s <= AddrSheet(end); ++s) {
        if (!S().sheets[s]) continue;
        for (uint32_t c = AddrColumn(start); c <= AddrColumn(end); ++c) {
            CellAddr a = AddrMake(c, AddrRow(start), s);
            // A filter for empty cells is turned into one for stored cells, because this walk
            // reports nothing else.
            while (AddrRow(a) <= AddrRow(end) && ColumnNextCell(&a, filter == kFilterEmpty ? kFilterStored : filter)) {
                // The search knows no lower limit, so it may have found a cell below the range.
                if (AddrRow(a) > AddrRow(end)) break;
                int res = fn(ctx, a, CellRefGet(a));
                if (res) return res;
                if (AddrRow(a) == kMaxRow) break;
                // The row is the low part of the address, so adding 1 goes one row down. The check
                // before it stops at the last row.
                a += 1;
            }
        }
    }
    return 0;
}

// Hands the callback whole stretches of a block array, empty words included, and skips rows
// without storage. With rows 16 to 47 stored, a range of rows 20 to 99 gives one call of 28 words
// from row 20. The words are the store's own, so the callback must not store or remove cells here,
// which could free them.
int RangeForEachRun(CellAddr start, CellAddr end, CellRunFn fn, void* ctx) {
    const uint32_t row0 = AddrRow(start), row1 = AddrRow(end);
    for (uint32_t s = AddrSheet(start); s <= AddrSheet(end); ++s) {
        const ColumnDirectory* d = S().sheets[s].get();
        if (!d) continue;
        for (uint32_t c = AddrColumn(start); c <= AddrColumn(end) && c < d->cols.size(); ++c) {
            const ColumnRecord& col = d->cols[c];
            for (uint32_t b = row0 >> 9; b < col.blockCount && (b << 9) <= row1; ++b) {
                const Block& bl = col.blocks[b];
                if (!bl.words || bl.rows == 0) continue;
                uint32_t first = bl.firstRow > row0 ? bl.firstRow : row0;
                uint32_t last = static_cast<uint32_t>(bl.firstRow) + bl.rows - 1;
                if (last > row1) last = row1;
                if (first > last) continue;
                int res = fn(ctx, AddrMake(c, first, s), bl.words + (first - bl.firstRow), last - first + 1);
                if (res) return res;
            }
        }
    }
    return 0;
}

// The corner of the used area, with row and column found separately; an empty area gives row 0,
// column 0. Mode 10 takes in all sheets of the file, yet the result stays on the sheet of the
// given address.
CellAddr ActiveAreaEnd(CellAddr a, int mode, bool formatted) {
    int sheet = AddrSheet(a), first = sheet, last = sheet;
    if (mode == 10) {
        FileId f = FileOfSheet(sheet);
        // Set again after a failed call, which might have altered them.
        if (f < 0 || !FileSheetRange(f, &first, &last)) first = last = sheet;
    }
    int maxRow = -1, maxCol = -1;
    for (int s = first; s <= last; ++s) {
        int col = -1;
        int row = SheetUsedExtent(s, &col);
        if (row > maxRow) maxRow = row;
        if (col > maxCol) maxCol = col;
    }
    if (formatted) {
        int row = SheetLastAttrRow(first, last), col = SheetsWidestRun(first, last);
        if (row > maxRow) maxRow = row;
        if (col > maxCol) maxCol = col;
    }
    if (maxRow < 0) maxRow = 0;
    if (maxCol < 0) maxCol = 0;
    return AddrMake(static_cast<uint32_t>(maxCol), static_cast<uint32_t>(maxRow), static_cast<uint32_t>(sheet));
}

// Moves to the end of a run of cells, or else to the next filled cell or the edge. With rows 2, 3,
// 4 and 9 filled, going down leads from 2 to 4, from 4 to 9 and from 9 to the last row. An unknown
// direction returns the address unchanged.
CellAddr CellEndNavigate(CellAddr a, int direction) {
    int dc = 0, dr = 0, ds = 0;
    switch (direction) {
    case 1: dc = -1; break;
    case 2: dr = 1; break;
    case 3: dc = 1; break;
    case 4: dr = -1; break;
    case 6: ds = -1; break;
    case 8: ds = 1; break;
    case 0:
    case 10: return ActiveAreaEnd(a, direction, false);
    default: return a;
    }
    int col = AddrColumn(a), row = AddrRow(a), sheet = AddrSheet(a);
    int firstSheet = 0, lastSheet = 255;
    FileId f = FileOfSheet(sheet);
    // Movement between sheets stays within the file; a sheet that belongs to none may reach all
    // 256.
    if (f >= 0) FileSheetRange(f, &firstSheet, &lastSheet);
    auto inside = [&](int c, int r, int s) {
        return c >= 0 && c <= kMaxColumn && r >= 0 && r <= kMaxRow && s >= firstSheet && s <= lastSheet;
    };
    auto filled = [&](int c, int r, int s) {
        return !CellRefIsEmpty(CellRefGet(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(r), static_cast<uint32_t>(s))));
    };
    // inside comes before filled, since a coordinate of -1 would turn into a huge unsigned number
    // when the address is built.
    bool run = filled(col, row, sheet) && inside(col + dc, row + dr, sheet + ds) && filled(col + dc, row + dr, sheet + ds);
    if (run) {
        while (inside(col + dc, row + dr, sheet + ds) && filled(col + dc, row + dr, sheet + ds)) {
            col += dc;
            row += dr;
            sheet += ds;
        }
        return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    }
    while (inside(col + dc, row + dr, sheet + ds)) {
        col += dc;
        row += dr;
        sheet += ds;
        // Without a filled cell the loop ends at the edge, and the edge cell is the result.
        if (filled(col, row, sheet)) break;
    }
    return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// ---- cell words ----

uint8_t* CellRefData(CellRef r) { return CellRefIsData(r) ? CellFarPtr(r) : nullptr; }

// Empty, immediate and compact words carry their type in themselves, so they must be sorted out
// before the heap is asked for a tag.
uint8_t CellRefType(CellRef r) {
    if (CellRefIsEmpty(r)) return 0;
    if (CellRefIsImmediate(r)) return kCellTypeImmediate;
    if (CellRefIsCompact(r)) return kCellTypeNumber;
    return CellHeapTag(r);
}

uint8_t CellRefTypeData(CellRef r, uint8_t** data) {
    if (!CellRefIsData(r)) {
        if (data) *data = nullptr;
        return CellRefType(r);
    }
    if (data) *data = CellFarPtr(r);
    return CellHeapTag(r);
}

// Groups the stored types into the kinds that callers tell apart; an empty word has type 0 and
// ends up as blank.
uint8_t CellKind(CellRef r) {
    uint8_t* data = nullptr;
    switch (CellRefTypeData(r, &data)) {
    case kCellTypeLabel: case kCellTypeLabelAlt: return kCellLabel;
    case kCellTypeNumber: case kCellTypeNumberAlt: case kCellTypeImmediate: return kCellNumber;
    case kCellTypeFormula: return kCellFormula;
    // The first two bytes of the data, low byte first, tell the NA value from the errors.
    case kCellTypeSpecial: return (data[0] | (data[1] << 8)) == kSpecialNa ? kCellNa : kCellErr;
    default: return kCellBlank;
    }
}

// The size of a cell's heap data, worked out from the data itself, as CellDataFree needs it. A
// label counts its closing zero, so "abc" takes 4 bytes; unknown types give 0.
uint32_t CellDataSize(uint8_t type, const uint8_t* data) {
    switch (type) {
    case kCellTypeLabel: case kCellTypeLabelAlt: return static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(data))) + 1;
    case kCellTypeFormula:
        // Only the low 12 bits are the length: bytes 0x34 and 0x12 form 0x1234, which leaves
        // 0x234, or 564, plus the fixed part of the record.
        return static_cast<uint32_t>((data[kFormulaLengthOffset] | (data[kFormulaLengthOffset + 1] << 8)) & 0x0FFF) +
               kFormulaRecordBytes;
    case kCellTypeNumber: case kCellTypeNumberAlt: return 10;
    case kCellTypeSpecial: return 2;
    default: return 0;
    }
}
