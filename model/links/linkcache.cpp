/*
 * Answers reads of cells in linked files, from the store while the linked file is open and
 * otherwise from private copies held in one process-wide cache. Formulas note the ranges they
 * need; this widens bounding boxes per sheet and raises load flags on the link, and LinkCacheLoad
 * later acts on those flags through the reader callbacks, which hand cells back through
 * LinkCellEnter. The load flags live in the link table, not in the entry, so the two must be kept
 * in step. Sheet numbers here count from 0 within the linked file and are shifted by the file's
 * first sheet whenever the store is involved. Freeing an entry also frees the data of its cells,
 * except in LinkCacheForget.
 */
#include "model/links/linkcache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/files/links.h"
#include "model/cells/store.h"

namespace {

// Boxes are kept as corners in the link's own numbering; an empty box has
// its start above its end.
struct Box {
    // The defaults are the empty box: first 0xFFFF lies above last 0. A single cell has equal
    // corners and is not empty.
    uint16_t firstColumn = 0xFFFF;
    uint16_t firstRow = 0xFFFF;
    uint16_t lastColumn = 0;
    uint16_t lastRow = 0;
    bool Empty() const { return firstColumn > lastColumn || firstRow > lastRow; }
    // Grows this box to the bounding box of both and tells whether it changed. The result may take
    // in cells nobody asked for: A1 widened by C3 gives A1..C3, nine cells. Callers use the answer
    // to decide whether a new read is due, so a box already covered must give false.
    bool Widen(const Box& b) {
        if (b.Empty()) return false;
        // An empty box is replaced whole, since its corners are not real positions to compare
        // against.
        if (Empty()) {
            *this = b;
            return true;
        }
        bool grew = false;
        if (b.firstColumn < firstColumn) { firstColumn = b.firstColumn; grew = true; }
        if (b.firstRow < firstRow) { firstRow = b.firstRow; grew = true; }
        if (b.lastColumn > lastColumn) { lastColumn = b.lastColumn; grew = true; }
        if (b.lastRow > lastRow) { lastRow = b.lastRow; grew = true; }
        return grew;
    }
    // An empty box lies inside anything, even another empty box. LinkCacheLoad relies on this to
    // skip sheets from which no cells were requested.
    bool Inside(const Box& outer) const {
        if (Empty()) return true;
        if (outer.Empty()) return false;
        return firstColumn >= outer.firstColumn && lastColumn <= outer.lastColumn && firstRow >= outer.firstRow &&
               lastRow <= outer.lastRow;
    }
};

// One entry of a cached link's sheet table.
struct SheetEntry {
    // The map's order is by column, then by row, because the column sits in the high half of the
    // key. The range walks depend on it.
    std::map<uint32_t, CellRef> cells;   // key: column << 16 | row
    std::string name;
    // Requested is what formulas want; loaded is what the last successful read covered, or empty.
    // A sheet needs reading when requested is not inside loaded.
    Box requested;
    Box loaded;
};

// Column 2, row 5 gives 0x00020005. The sheet is left out, as each sheet has its own map.
uint32_t Key(CellAddr a) { return (static_cast<uint32_t>(AddrColumn(a)) << 16) | AddrRow(a); }

}  // namespace

struct LinkCacheEntry {
    FileId link = -1;
    std::string path;   // the file the link named when the copy was made
    // Bounding box over the requests of the whole link, together with the sheet span below. It can
    // cover more than any one sheet's requested box. The span starts at 0xFF..0, so the first
    // request sets both ends.
    Box box;
    uint8_t boxFirstSheet = 0xFF;
    uint8_t boxLastSheet = 0;
    std::vector<std::unique_ptr<SheetEntry>> sheets;   // index = sheet of the link
    ErrCode result = kErrOk;
};

namespace {

constexpr size_t kGrowEntries = 4;

struct Cache {
    // Freed entries leave null slots that LinkCacheGet fills again, so every walk over this vector
    // has to test for null. The entries are held by pointer, so those handed out stay valid when
    // the vector grows.
    std::vector<std::unique_ptr<LinkCacheEntry>> entries;
    // The entry whose load last got as far as opening the file. It does not own the entry, so
    // LinkCacheFree clears it when that entry goes.
    LinkCacheEntry* last = nullptr;
    LinkCacheReader reader;
};
Cache gCache;

uint16_t LinkIndex(FileId link) { return LinkIndexOf(link); }

// The path the link names now ("" for a free slot).
std::string PathOfLink(FileId link) {
    char text[kFileSpecBytes] = {};
    if (!LinkIdIsLink(link) || !LinkSlotUsed(LinkIndex(link)) || !LinkPathText(LinkIndex(link), text, sizeof text))
        return std::string();
    return text;
}

// Frees the cell data before the map forgets the words that refer to it. Loaded becomes empty
// while requested is kept, so a later load knows what to read again.
void FreeSheetCells(SheetEntry* s) {
    for (auto& [k, ref] : s->cells) {
        CellDataFree(ref);
    }
    s->cells.clear();
    s->loaded = Box{};
}

Box BoxOf(CellAddr start, CellAddr end) {
    Box b;
    b.firstColumn = std::min(AddrColumn(start), AddrColumn(end));
    b.lastColumn = std::max(AddrColumn(start), AddrColumn(end));
    b.firstRow = std::min(AddrRow(start), AddrRow(end));
    b.lastRow = std::max(AddrRow(start), AddrRow(end));
    return b;
}

// Finds the file behind the link and opens it for reading. Whichever step fails, the caller sees
// kErrBadRef.
ErrCode OpenLinked(FileId link, FileHandle* h) {
    FileSpec spec;
    FileId open = -1;
    if (LinkFindOpen(LinkIndex(link), &open, &spec) || FileSpecIsEmpty(&spec)) {
        return kErrBadRef;
    }
    if (FileOpenRead(&spec, h, true)) {
        return kErrBadRef;
    }
    return kErrOk;
}

}  // namespace

void LinkCacheSetReader(const LinkCacheReader& reader) { gCache.reader = reader; }

// Finds the link's entry, or makes one when create is set; otherwise the answer is null. Even a
// plain lookup can free an entry, when the link's path has changed since the copy was made, so
// pointers from earlier calls may not survive it.
LinkCacheEntry* LinkCacheGet(FileId link, bool create, ErrCode* error) {
    if (error) {
        *error = kErrOk;
    }
    const std::string path = PathOfLink(link);
    for (auto& e : gCache.entries) {
        if (e && e->link == link) {
            // A link id freed and given to another file: the copy is of the
            // file the id named before, and goes.
            if (e->path != path) {
                // This empties the slot without moving the others. Leaving the loop then lets the
                // code below create a fresh entry, or answer null when create is not set.
                LinkCacheFree(e.get());
                break;
            }
            return e.get();
        }
    }
    if (!create) {
        return nullptr;
    }
    for (auto& e : gCache.entries) {
        if (!e) {
            e = std::make_unique<LinkCacheEntry>();
            e->link = link;
            e->path = path;
            return e.get();
        }
    }
    if (gCache.entries.size() == gCache.entries.capacity()) {
        gCache.entries.reserve(gCache.entries.size() + kGrowEntries);
    }
    gCache.entries.push_back(std::make_unique<LinkCacheEntry>());
    gCache.entries.back()->link = link;
    gCache.entries.back()->path = path;
    return gCache.entries.back().get();
}

// Records that a range is needed without reading anything. The corners may come in either order.
// Flags are set on the link, and LinkCacheLoad does the work later.
ErrCode LinkCacheAddRange(uint16_t flags, CellAddr start, CellAddr end, LinkCacheEntry* entry) {
    if (!entry) {
        return kErrMemFull;
    }
    uint8_t s0 = std::min(AddrSheet(start), AddrSheet(end));
    uint8_t s1 = std::max(AddrSheet(start), AddrSheet(end));
    bool tableGrew = false;
    while (entry->sheets.size() <= s1) {
        entry->sheets.push_back(std::make_unique<SheetEntry>());
        tableGrew = true;
    }
    Box b = BoxOf(start, end);
    bool grew = false;
    // The counter is wider than the sheet number: with s1 at 255 an 8-bit counter would wrap to 0
    // and never end.
    for (unsigned s = s0; s <= s1; ++s) {
        grew |= entry->sheets[s]->requested.Widen(b);
    }
    grew |= entry->box.Widen(b);
    if (s0 < entry->boxFirstSheet) {
        entry->boxFirstSheet = s0;
        grew = true;
    }
    if (s1 > entry->boxLastSheet) {
        entry->boxLastSheet = s1;
        grew = true;
    }
    uint16_t index = LinkIndex(entry->link);
    if (flags) {
        LinkSetFlags(index, flags);
    }
    // A range already covered raises no load flag, so repeated requests for the same cells cost no
    // further read of the file.
    if (grew || tableGrew) {
        LinkSetFlags(index, kLinkLoadCells);
    }
    // New sheet entries start without names, so names are due as well as cells.
    if (tableGrew) {
        LinkSetFlags(index, kLinkLoadNamesGrown);
    }
    return kErrOk;
}

ErrCode LinkCacheNoteRange(FileId link, CellAddr start, CellAddr end) {
    ErrCode e = kErrOk;
    LinkCacheEntry* entry = LinkCacheGet(link, true, &e);
    if (!entry) {
        return e ? e : kErrMemFull;
    }
    return LinkCacheAddRange(kLinkFlagsRange, start, end, entry);
}

// Asks for no cells. The flags set include kLinkLoadNames (0x0024 holds 0x0004), so the next load
// reads the names.
ErrCode LinkCacheNoteAll(FileId link) {
    ErrCode e = kErrOk;
    LinkCacheEntry* entry = LinkCacheGet(link, true, &e);
    if (!entry) {
        return e ? e : kErrMemFull;
    }
    LinkSetFlags(LinkIndex(link), kLinkFlagsFirstUse);
    return kErrOk;
}

// Notes the range and loads it at once. The entry is handed out before the load, so the caller has
// it even when the returned error says that reading failed.
ErrCode LinkCacheMake(FileId link, CellAddr start, CellAddr end, LinkCacheEntry** out) {
    *out = nullptr;
    ErrCode e = kErrOk;
    LinkCacheEntry* entry = LinkCacheGet(link, true, &e);
    if (!entry) {
        return e ? e : kErrMemFull;
    }
    e = LinkCacheAddRange(kLinkFlagsRange, start, end, entry);
    if (e) {
        return e;
    }
    *out = entry;
    return LinkCacheLoad(entry);
}

// Does the reading that the link's flags ask for: open, identify, names, then the boxes not yet
// covered. The first error stops the later steps and is kept as the entry's result.
ErrCode LinkCacheLoad(LinkCacheEntry* entry) {
    if (!entry) {
        return kErrMemFull;
    }
    uint16_t index = LinkIndex(entry->link);
    // A link that was found to hold no live file (not found, not a
    // worksheet) has nothing to read: its message is the result, until a
    // refresh of the link finds the file again.
    if (ErrCode status = LinkEntryStatus(index)) {
        // The load flags stay set on this path, so the reading is still due once the status
        // clears.
        entry->result = status;
        return status;
    }
    uint16_t flags = LinkEntryFlags(index);
    bool cells = (flags & kLinkLoadCells) != 0;
    bool names = (flags & (kLinkLoadNames | kLinkLoadNamesGrown)) != 0;
    // With nothing due, the outcome of the last load is repeated, so an earlier failure is
    // reported again without opening the file.
    if (!cells && !names) {
        return entry->result;
    }
    gCache.last = entry;
    FileHandle h;
    ErrCode result = OpenLinked(entry->link, &h);
    if (!result && gCache.reader.identify) {
        result = gCache.reader.identify(&h);
    }
    if (!result && names && gCache.reader.readNames) {
        result = gCache.reader.readNames(&h, entry->link);
        // The names read may ask for cells of their own.
        cells = cells || (LinkEntryFlags(index) & kLinkLoadCells) != 0;
    }
    if (!result && cells) {
        for (size_t s = 0; s < entry->sheets.size() && !result; ++s) {
            SheetEntry* sh = entry->sheets[s].get();
            // Only sheets whose request outgrew the loaded box are read. With A1..B3 loaded and
            // A1..C3 requested, the whole of A1..C3 is read again, and LinkCellEnter replaces the
            // cells already held.
            if (sh->requested.Inside(sh->loaded)) {
                continue;
            }
            const Box& r = sh->requested;
            CellAddr a = AddrMake(r.firstColumn, r.firstRow, static_cast<uint32_t>(s));
            CellAddr b = AddrMake(r.lastColumn, r.lastRow, static_cast<uint32_t>(s));
            if (gCache.reader.readBox) {
                result = gCache.reader.readBox(&h, entry, static_cast<uint8_t>(s), a, b);
            }
            // After a failed read loaded keeps its old value, so the sheet still counts as
            // uncovered at the next load.
            if (!result) {
                sh->loaded = sh->requested;
            }
        }
    }
    // Reached after errors too, so a handle opened above is closed even when identifying or
    // reading failed.
    if (!FileHandleIsClosed(h)) {
        FileCloseForce(&h);
    }
    // Cleared on failure as well, so a bad file is not opened again at each call. New requests,
    // LinkNamesLoad or a release set the flags anew.
    LinkClearFlags(index, names ? kLinkLoadDoneNames : kLinkLoadDone);
    entry->result = result;
    return result;
}

// Setting the flag first forces the names to be read even if they were loaded before. Cells still
// due are read in the same pass.
ErrCode LinkNamesLoad(FileId link) {
    LinkCacheEntry* entry = LinkCacheGet(link, true);
    if (!entry) {
        return kErrMemFull;
    }
    LinkSetFlags(LinkIndex(link), kLinkLoadNames);
    return LinkCacheLoad(entry);
}

CellRef LinkCellRefAt(const LinkCacheEntry* entry, CellAddr a) {
    if (!entry || AddrSheet(a) >= entry->sheets.size()) {
        return kCellRefEmpty;
    }
    const auto& cells = entry->sheets[AddrSheet(a)]->cells;
    auto it = cells.find(Key(a));
    return it == cells.end() ? kCellRefEmpty : it->second;
}

// Puts one cell into the copy, or removes it when ref is empty. The table grows to reach the
// sheet, but unlike LinkCacheAddRange this raises no load flags and leaves the boxes alone.
ErrCode LinkCellEnter(CellAddr a, LinkCacheEntry* entry, CellRef ref) {
    if (!entry) {
        return kErrMemFull;
    }
    while (entry->sheets.size() <= AddrSheet(a)) {
        entry->sheets.push_back(std::make_unique<SheetEntry>());
    }
    auto& cells = entry->sheets[AddrSheet(a)]->cells;
    auto it = cells.find(Key(a));
    if (it != cells.end()) {
        // The old word's data belongs to the cache and must be freed before the word is
        // overwritten or erased.
        CellDataFree(it->second);
        if (CellRefIsEmpty(ref)) {
            cells.erase(it);
            return kErrOk;
        }
        it->second = ref;
        return kErrOk;
    }
    if (!CellRefIsEmpty(ref)) {
        cells.emplace(Key(a), ref);
    }
    return kErrOk;
}

LinkCacheEntry* LinkCacheLastUsed() { return gCache.last; }

// Answers the first sheet and sets the last. An open file gives its place in the program-wide
// numbering; a cached one runs from 0 to its table size less one. Without an entry the last is -1,
// which makes the range empty.
int LinkSheetRange(FileId link, int* lastSheet) {
    FileId open = LinkEntryOpenFile(LinkIndex(link));
    if (open >= 0 && FileIsOpenNumber(open)) {
        *lastSheet = FileLastSheetIndex(open);
        return FileFirstSheet(open);
    }
    LinkCacheEntry* entry = LinkCacheGet(link, false);
    *lastSheet = entry ? static_cast<int>(entry->sheets.size()) - 1 : -1;
    return 0;
}

ErrCode LinkSheetNameSet(LinkCacheEntry* entry, uint8_t sheet, const char* name) {
    if (!entry) {
        return kErrMemFull;
    }
    while (entry->sheets.size() <= sheet) {
        entry->sheets.push_back(std::make_unique<SheetEntry>());
    }
    entry->sheets[sheet]->name = name ? name : "";
    return kErrOk;
}

// The pointer refers to the entry's own string, so it holds until that name is set again or the
// entry is freed.
const char* LinkSheetName(uint8_t sheet, FileId link) {
    LinkCacheEntry* entry = LinkCacheGet(link, false);
    if (!entry) {
        return nullptr;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sheet < entry->sheets.size() && !entry->sheets[sheet]->name.empty()) {
            return entry->sheets[sheet]->name.c_str();
        }
        if (attempt == 0) {
            LinkNamesLoad(link);   // one reload of the link's names
        }
    }
    return nullptr;
}

// Compares names exactly, case included. If the first search fails, the names are read again and
// searched once more; an error in that reading shows only as -1.
int LinkSheetByName(const char* name, FileId link) {
    LinkCacheEntry* entry = LinkCacheGet(link, false);
    if (!entry || !name) {
        return -1;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (size_t s = 0; s < entry->sheets.size(); ++s) {
            if (entry->sheets[s]->name == name) {
                return static_cast<int>(s);
            }
        }
        if (attempt == 0) {
            LinkNamesLoad(link);
        }
    }
    return -1;
}

// Frees the link's cells. With full set the entry goes too; otherwise its requested boxes and
// names stay, and the flag makes the next load fetch the cells again.
void LinkCacheRelease(FileId link, bool full) {
    for (auto& e : gCache.entries) {
        if (!e || e->link != link) {
            continue;
        }
        for (auto& s : e->sheets) {
            FreeSheetCells(s.get());
        }
        if (full) {
            LinkCacheFree(e.get());
        } else {
            LinkSetFlags(LinkIndex(link), kLinkLoadCells);
        }
        return;
    }
}

// Looks the pointer up by comparing before using it, so null, or an entry no longer in the cache,
// has no cells freed through it.
void LinkCacheFree(LinkCacheEntry* entry) {
    for (auto& e : gCache.entries) {
        if (e.get() == entry) {
            for (auto& s : e->sheets) {
                FreeSheetCells(s.get());
            }
            if (gCache.last == entry) {
                gCache.last = nullptr;
            }
            e.reset();
            return;
        }
    }
}

void LinkCacheFreeAll() {
    for (auto& e : gCache.entries) {
        if (e) {
            LinkCacheFree(e.get());
        }
    }
    gCache.entries.clear();
    gCache.last = nullptr;
}

void LinkCacheForget() {
    gCache.entries.clear();
    gCache.last = nullptr;
}

// Tests for -1 alone, whereas the read functions take a number of 0 or more that is also in use as
// an open file.
bool LinkIdValid(FileId link) { return LinkEntryOpenFile(LinkIndex(link)) != -1; }

// For a file open as sheets 3 to 5 the span is 3, so link sheets 0..2 become 3..5, while sheet 3
// of the link is refused. Both corners are checked before either is written, so a refused range is
// left as it was.
int LinkRangeRebase(CellAddr* start, CellAddr* end, FileId link) {
    int last = 0;
    int first = LinkSheetRange(link, &last);
    int span = last - first + 1;
    uint8_t s0 = AddrSheet(*start);
    uint8_t s1 = AddrSheet(*end);
    if (span <= 0 || s0 >= span || s1 >= span || first + s1 > kMaxSheet) {
        return 0;
    }
    *start = (*start & 0xFF00FFFFu) | (static_cast<uint32_t>(first + s0) << 16);
    *end = (*end & 0xFF00FFFFu) | (static_cast<uint32_t>(first + s1) << 16);
    return 1;
}

CellRef LinkCellRead(FileId link, CellAddr a) {
    FileId open = LinkEntryOpenFile(LinkIndex(link));
    if (open >= 0 && FileIsOpenNumber(open)) {
        int first = FileFirstSheet(open);
        int last = FileLastSheetIndex(open);
        // The sum is tested against the file's last sheet, since a sheet beyond it would read a
        // cell of whatever lies there in the store.
        if (first < 0 || first + AddrSheet(a) > last) {
            return kCellRefEmpty;
        }
        return CellRefGet((a & 0xFF00FFFFu) | (static_cast<uint32_t>(first + AddrSheet(a)) << 16));
    }
    return LinkCellRefAt(LinkCacheGet(link, false), a);
}

namespace {

// The store's cells of an open linked file, handed on with the addresses
// of the link's numbering.
struct OpenWalk {
    int (*fn)(void* ctx, CellAddr a, CellRef ref);
    void* ctx;
    uint32_t firstSheet;
};

// Turns the store's sheet number back into the link's: with the file starting at sheet 3, a cell
// found on sheet 4 is reported on sheet 1.
int OpenWalkCell(void* ctx, CellAddr a, CellRef ref) {
    const OpenWalk& w = *static_cast<OpenWalk*>(ctx);
    const uint32_t sheet = AddrSheet(a) - w.firstSheet;
    return w.fn(w.ctx, (a & 0xFF00FFFFu) | (sheet << 16), ref);
}

}  // namespace

int LinkForEachStored(FileId link, CellAddr start, CellAddr end, int (*fn)(void* ctx, CellAddr a, CellRef ref),
                      void* ctx) {
    if (start == kAddrNone || end == kAddrNone) {
        return 0;
    }
    const unsigned s0 = AddrSheet(start), s1 = AddrSheet(end);
    const unsigned c0 = AddrColumn(start), c1 = AddrColumn(end);
    const unsigned r0 = AddrRow(start), r1 = AddrRow(end);
    if (s0 > s1 || c0 > c1 || r0 > r1) {
        return 0;
    }
    FileId open = LinkEntryOpenFile(LinkIndex(link));
    if (open >= 0 && FileIsOpenNumber(open)) {
        const int first = FileFirstSheet(open);
        const int last = FileLastSheetIndex(open);
        if (first < 0 || first + static_cast<int>(s0) > last) {
            return 0;
        }
        // Sheets past the file's last hold nothing of it.
        const unsigned lastOwn = static_cast<unsigned>(last - first);
        OpenWalk w{fn, ctx, static_cast<uint32_t>(first)};
        // The end sheet is cut to the file's last: a range over sheets 0..9 of a three-sheet file
        // starting at 3 walks store sheets 3..5.
        return RangeForEachStored(AddrMake(c0, r0, first + s0), AddrMake(c1, r1, first + std::min(s1, lastOwn)),
                                  kFilterStored, OpenWalkCell, &w);
    }
    const LinkCacheEntry* entry = LinkCacheGet(link, false);
    if (!entry) {
        return 0;
    }
    // The callback must not erase the cell it is given, as the walk steps on from that map
    // position afterwards.
    for (unsigned s = s0; s <= s1 && s < entry->sheets.size(); ++s) {
        const auto& cells = entry->sheets[s]->cells;
        // Keys run column by column and down each column: one search per
        // column, then the stored cells of its stretch in order.
        for (auto it = cells.lower_bound(Key(AddrMake(c0, r0, s))); it != cells.end();) {
            const unsigned column = it->first >> 16, row = it->first & 0xFFFF;
            if (column > c1) {
                break;
            }
            // The search landed in a later column above the range's top row, so it starts again at
            // that row. For rows 5..10, a hit at column 2, row 1 moves on to column 2, row 5.
            if (row < r0) {
                it = cells.lower_bound(Key(AddrMake(column, r0, s)));
                continue;
            }
            if (row > r1) {
                // 0xFF is the last column, so there is no next one to search from.
                if (column == 0xFF) {
                    break;
                }
                it = cells.lower_bound(Key(AddrMake(column + 1, r0, s)));
                continue;
            }
            if (int answer = fn(ctx, AddrMake(column, row, s), it->second)) {
                return answer;
            }
            ++it;
        }
    }
    return 0;
}

// The row of from is used as given for the first search, so from should lie inside the range.
// Later columns and sheets start at the range's top row.
CellAddr LinkCellNextStored(const LinkCacheEntry* entry, CellAddr from, CellAddr start, CellAddr end) {
    if (!entry || from == kAddrNone || start == kAddrNone || end == kAddrNone) {
        return kAddrNone;
    }
    const unsigned c0 = AddrColumn(start), c1 = AddrColumn(end);
    const unsigned r0 = AddrRow(start), r1 = AddrRow(end);
    unsigned column = AddrColumn(from), row = AddrRow(from);
    // Moving to the next sheet goes back to the range's first column and top row; from counts on
    // its own sheet alone.
    for (unsigned s = AddrSheet(from); s <= AddrSheet(end) && s < entry->sheets.size(); ++s, column = c0, row = r0) {
        const auto& cells = entry->sheets[s]->cells;
        while (column <= c1) {
            auto it = cells.lower_bound(Key(AddrMake(column, row, s)));
            if (it == cells.end()) {
                break;
            }
            const unsigned c = it->first >> 16, r = it->first & 0xFFFF;
            if (c > c1) {
                break;
            }
            if (c == column) {
                if (r <= r1) {
                    return AddrMake(c, r, s);
                }
                ++column;   // past this column's stretch
            } else {
                column = c;   // the next column that holds cells, from its stretch's top
            }
            // Searching again is needed after a jump, because the cell that showed the new column
            // may lie above the top row.
            row = r0;
        }
    }
    return kAddrNone;
}

FileId LinkCacheLinkId(const LinkCacheEntry* entry) { return entry ? entry->link : -1; }

void LinkCacheBox(const LinkCacheEntry* entry, CellAddr* start, CellAddr* end) {
    if (!entry || entry->box.Empty()) {
        *start = kAddrNone;
        *end = kAddrNone;
        return;
    }
    *start = AddrMake(entry->box.firstColumn, entry->box.firstRow, entry->boxFirstSheet);
    *end = AddrMake(entry->box.lastColumn, entry->box.lastRow, entry->boxLastSheet);
}

// Gives the requested box in rs and re and the loaded box in ls and le, each pair kAddrNone when
// that box is empty or the sheet is not in the table.
void LinkCacheSheetBoxes(const LinkCacheEntry* entry, uint8_t sheet, CellAddr* rs, CellAddr* re, CellAddr* ls,
                         CellAddr* le) {
    *rs = *re = *ls = *le = kAddrNone;
    if (!entry || sheet >= entry->sheets.size()) {
        return;
    }
    const SheetEntry* s = entry->sheets[sheet].get();
    if (!s->requested.Empty()) {
        *rs = AddrMake(s->requested.firstColumn, s->requested.firstRow, sheet);
        *re = AddrMake(s->requested.lastColumn, s->requested.lastRow, sheet);
    }
    if (!s->loaded.Empty()) {
        *ls = AddrMake(s->loaded.firstColumn, s->loaded.firstRow, sheet);
        *le = AddrMake(s->loaded.lastColumn, s->loaded.lastRow, sheet);
    }
}

int LinkCacheHighestSheet(const LinkCacheEntry* entry) {
    return entry ? static_cast<int>(entry->sheets.size()) - 1 : -1;
}

ErrCode LinkCacheResult(const LinkCacheEntry* entry) { return entry ? entry->result : kErrOk; }

int LinkCacheEntryCount() {
    int n = 0;
    for (auto& e : gCache.entries) {
        if (e) ++n;
    }
    return n;
}
