// Temporary record files: the block, its disk file, reading, appending and
// the external sort.
#include "database/exec/temptable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "calc/engine/valstack.h"
#include "core/text/country.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"

namespace {

// Keeps a table's records in fixed-size blocks: one in memory, the others in an unlinked disk file
// created when a block must go to disk. In a block, record directories grow up from the start,
// values grow down from the trailer, and an end mark follows the last directory. A writer calls
// begin, appends, then seeks or ends, which writes the last block and reloads the first; next then
// walks the records. One memory block serves both writing and reading, so the two phases must not
// be mixed. The sort orders each block, then merges blocks in pairs between two files.
constexpr uint32_t S = kDbTempBlockUsed;
// The trailer holds the count of records in earlier blocks (4 bytes), the records here (2), the
// fields per record (2) and a run flag (1). Entries keep value offsets in 16 bits, so this offset
// must stay within that range.
constexpr uint32_t kTrailer = S - kDbTempTrailerBytes;

// Head of a list linked through `next`: DbTempFileNew pushes, DbTempFileRelease unlinks.
DbTempFile* g_files = nullptr;
int g_alive = 0;

uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is cast to unsigned before its shift, because as an int a byte of 128 or more would
// move into the sign bit.
uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Wr16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A number's ten bytes: the extended real as the value stack holds it.
void PutReal(uint8_t* p, long double v) {
    // Only the first ten bytes are stored, which holds the whole value where long double is the
    // x87 extended format; the rest is padding, zeroed again on reading.
    uint8_t raw[sizeof(long double)] = {};
    std::memcpy(raw, &v, sizeof v);
    std::memcpy(p, raw, 10);
}
long double GetReal(const uint8_t* p) {
    uint8_t raw[sizeof(long double)] = {};
    std::memcpy(raw, p, 10);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}

// ---- trailer ----
uint32_t RecordsBefore(const DbTempFile* f) { return Rd32(&f->block[kTrailer]); }
uint16_t RecordsHere(const DbTempFile* f) { return Rd16(&f->block[kTrailer + 4]); }
uint16_t FieldCount(const DbTempFile* f) { return Rd16(&f->block[kTrailer + 6]); }
void SetRecordsHere(DbTempFile* f, uint16_t n) { Wr16(&f->block[kTrailer + 4], n); }

// `before` and `fields` arrive by value, so callers can compute them from the very trailer that is
// overwritten here. The mark in the first slot makes the empty block read as ended at once.
void BlockEmpty(DbTempFile* f, uint32_t before, uint16_t fields) {
    Wr32(&f->block[kTrailer], before);
    Wr16(&f->block[kTrailer + 4], 0);
    Wr16(&f->block[kTrailer + 6], fields);
    f->block[kTrailer + 8] = kDbTempRunBlock;
    f->block[kDbTempEntryBytes - 1] = kDbTempEndKind;
    f->writeOffset = 0;
    f->readOffset = 0;
    // No value is stored yet, so the next one ends right below the trailer.
    f->lowestValue = kTrailer;
}

// The room check comes first, so that trailer bytes are not taken for an entry's kind. All bits of
// the end mark must be set; a kind sharing only some of them is still a record.
bool AtEnd(const DbTempFile* f, uint32_t offset) {
    if (offset + kDbTempEntryBytes > kTrailer) return true;
    uint8_t kind = f->block[offset + kDbTempEntryBytes - 1];
    return (kind & kDbTempEndKind) == kDbTempEndKind;
}

// ---- disk blocks ----
ErrCode WriteAt(DbTempFile* f, uint32_t index, const uint8_t* block) {
    // The disk file is made on the first write, so a table that fits in the memory block needs
    // none. Counting the block in blocksWritten is left to the caller.
    if (f->fd < 0) {
        ErrCode rc = DbTempFileCreate(f);
        if (rc != kErrOk) return rc;
    }
    // Widened before the multiplication, so that the byte position is not cut to 32 bits.
    const off_t at = static_cast<off_t>(index) * S;
    ssize_t n = pwrite(f->fd, block, S, at);
    return n == static_cast<ssize_t>(S) ? kErrOk : kErrDbTempFile;
}

// Reading at or past the end of the file gives kErrDbNoRecord, as does a file never created; a
// partial block is kErrDbTempFile.
ErrCode ReadAt(const DbTempFile* f, uint32_t index, uint8_t* block) {
    if (f->fd < 0) return kErrDbNoRecord;
    const off_t at = static_cast<off_t>(index) * S;
    ssize_t n = pread(f->fd, block, S, at);
    if (n == 0) return kErrDbNoRecord;
    return n == static_cast<ssize_t>(S) ? kErrOk : kErrDbTempFile;
}

// Writes the memory block as the next disk block, its records ending at
// `end`, and empties it for the records that follow. One append writes at
// most one block: a record that does not fit an emptied block is refused.
ErrCode FlushBlock(DbTempFile* f, uint32_t end, int* counter, uint8_t flag) {
    // The counter belongs to one append and is raised below, so a second flush in the same append
    // fails here.
    if (*counter != 0) return kErrFileCodeTooSmall;
    // The append may already have laid blank entries over the mark that stood at `end`, so it is
    // set again before writing.
    f->block[end + kDbTempEntryBytes - 1] = kDbTempEndKind;
    f->block[kTrailer + 8] = flag;
    ErrCode rc = WriteAt(f, f->blocksWritten, f->block.data());
    if (rc != kErrOk) return rc;
    ++f->blocksWritten;
    f->changed = false;
    ++*counter;
    // The next block continues the numbering: 40 records before and 12 here give 52 before.
    BlockEmpty(f, RecordsBefore(f) + RecordsHere(f), FieldCount(f));
    return kErrOk;
}

// The cast is unchecked: the cursor's first table must be a DbTempTable.
DbTempFile* FileOf(const Cursor* c) { return static_cast<DbTempTable*>(c->tables.front())->file; }

// The field's position in the record, for values of the table's fields.
int PositionOf(const Cursor* c, const DbFieldValue& v) {
    // Values bound to another table, or to no field, give -1, and the read and append loops skip
    // them.
    if (!v.field || v.field->table != c->tables.front()) return -1;
    return v.field->column;
}

// ---- class methods ----
ErrCode TempCreate(DbPool* pool, std::vector<TableObject*> tables, std::vector<DbFieldValue> values,
                   CriteriaNode* criteria, Cursor** out);

// Finds nothing by name; values reach these fields through their FieldEntry pointers and columns.
ErrCode TempFieldFind(TableObject*, uint32_t, const char*, FieldEntry**) { return kErrDbFieldNotFound; }

ErrCode TempFieldName(TableObject* t, int position, std::string* out) {
    // DbTempTableNew leaves the name empty when a value has no source field, and such a field is
    // reported as not found.
    if (position < 0 || static_cast<size_t>(position) >= t->fields.size() || t->fields[position]->name.empty())
        return kErrDbFieldNotFound;
    *out = t->fields[static_cast<size_t>(position)]->name;
    return kErrOk;
}

uint16_t TempCaps() { return kCapOrders | kCapGroups; }

// The field list is fixed by DbTempTableNew, so building one here is refused.
ErrCode TempFieldsBuild(TableObject*, const std::vector<TableObject*>&, std::vector<DbFieldValue>*, bool*) {
    return kErrDbNotSupported;
}

ErrCode TempOpen(Cursor*) { return kErrOk; }

// ---- cursor methods ----
ErrCode TempSeek(Cursor* c, int) {
    DbTempFile* f = FileOf(c);
    // With no block on disk, the memory block is the whole table and only the read offset has to
    // go back.
    if (f->blocksWritten > 0) {
        // `changed` is cleared once the block is written, so a repeated seek does not add it a
        // second time.
        if (c->inPass && f->changed) {
            // The block being written ends the file.
            f->block[f->writeOffset + kDbTempEntryBytes - 1] = kDbTempEndKind;
            f->block[kTrailer + 8] = kDbTempRunLast;
            ErrCode rc = WriteAt(f, f->blocksWritten, f->block.data());
            if (rc != kErrOk) return rc;
            ++f->blocksWritten;
            f->changed = false;
        }
        // This overwrites the memory block, so any unsaved records must be on disk by now.
        ErrCode rc = ReadAt(f, 0, f->block.data());
        if (rc != kErrOk) return rc;
        f->readBlock = 0;
    }
    f->readOffset = 0;
    c->inPass = false;
    return kErrOk;
}

// The pass counts as over even when the rewind fails; the seek's error is still returned.
ErrCode TempEnd(Cursor* c) {
    ErrCode rc = TempSeek(c, 0);
    c->inPass = false;
    return rc;
}

ErrCode TempNotSupported(Cursor*) { return kErrDbNotSupported; }
ErrCode TempNotSupported2(Cursor*, int) { return kErrDbNotSupported; }

// Fills the cursor's values from the next record that passes its program, loading disk blocks as
// needed. At the end it returns kErrDbNoRecord.
ErrCode TempNext(Cursor* c) {
    DbTempFile* f = FileOf(c);
    // A table of no fields holds no record to step over.
    if (f->directorySize == 0) return kErrDbNoRecord;
    for (;;) {
        if (AtEnd(f, f->readOffset)) {
            if (f->fd < 0 || f->blocksWritten == 0) return kErrDbNoRecord;
            // readBlock is the block now in memory, so with 3 blocks written, reading stops after
            // block 2.
            if (f->readBlock + 1 >= f->blocksWritten) return kErrDbNoRecord;
            ErrCode rc = ReadAt(f, f->readBlock + 1, f->block.data());
            if (rc != kErrOk) return rc;
            ++f->readBlock;
            f->readOffset = 0;
            f->changed = false;
            // A block without records is passed over rather than taken for the end of the table.
            if (AtEnd(f, 0)) continue;
        }
        const uint8_t* record = &f->block[f->readOffset];
        for (DbFieldValue& v : c->values) {
            int pos = PositionOf(c, v);
            // Values with flags above 3 are not stored in the record; the append skips them by the
            // same test, and the two must agree.
            if (pos < 0 || v.flags > 3) continue;
            const uint8_t* e = record + kDbTempEntryBytes * static_cast<uint32_t>(pos);
            v.format = Rd32(e);
            v.source = Rd32(e + 8);
            v.kind = e[12];
            v.owned.clear();
            // Cleared first, so a text with no stored bytes comes back as null and not as the
            // previous record's pointer.
            v.text = nullptr;
            const uint16_t length = Rd16(e + 4);
            const uint16_t at = Rd16(e + 6);
            if (v.kind == kDbNumber && length == 10) {
                v.number = GetReal(&f->block[at]);
            } else if ((v.kind == kDbLabel || v.kind == kDbString) && length > 0) {
                // Points into the block: a value kept past the next read
                // must be copied (DbFieldCopy).
                v.text = reinterpret_cast<const char*>(&f->block[at]);
            }
        }
        f->readOffset += f->directorySize;
        // The values are filled before the program runs, since it judges this record; when it
        // fails, the loop goes on to the next one.
        if (c->program.empty() || CriteriaProgramRun(c)) return kErrOk;
    }
}

// Lays out one record at writeOffset. If it does not fit, the block is flushed and the record is
// laid out again in the emptied block, so the loop runs at most twice.
ErrCode TempAppend(Cursor* c) {
    DbTempFile* f = FileOf(c);
    const uint16_t fields = FieldCount(f);
    if (fields == 0) return kErrDbNoFields;
    int counter = 0;
    f->changed = true;
    for (;;) {
        const uint32_t start = f->writeOffset;
        // Worked on as a copy: lowestValue and writeOffset change only once the whole record fits,
        // so a half-laid record leaves the block's bookkeeping as it was.
        uint32_t low = f->lowestValue;
        bool fits = true;
        // Entries of fields the values do not give are blank.
        for (uint16_t p = 0; p < fields; ++p) {
            uint8_t* e = &f->block[start + kDbTempEntryBytes * p];
            // Entry p and the slot after it must both end at or below the values, which leaves
            // room for the end mark behind the last entry.
            if (start + kDbTempEntryBytes * (p + 2u) > low) {
                fits = false;
                break;
            }
            std::memset(e, 0, kDbTempEntryBytes);
            Wr32(e + 8, kAddrNone);
            e[12] = kDbBlank;
        }
        for (const DbFieldValue& v : c->values) {
            if (!fits) break;
            int pos = PositionOf(c, v);
            if (pos < 0 || v.flags > 3) continue;
            // A text is stored with its terminating zero, so an empty string takes one byte and a
            // null text none; reading can thus tell them apart.
            uint32_t need = 0;
            if (v.kind == kDbNumber) need = 10;
            else if ((v.kind == kDbLabel || v.kind == kDbString) && v.text) need = static_cast<uint32_t>(std::strlen(v.text) + 1);
            // The directory and the next record's end mark must stay below
            // the values, with one entry kept free.
            const uint32_t dirEnd = start + f->directorySize + kDbTempEntryBytes;
            // `need > low` is tested first because the unsigned subtraction would wrap. With low
            // 500 and dirEnd 420, a value of 80 bytes fits and one of 81 does not.
            if (need > low || low - need < dirEnd) {
                fits = false;
                break;
            }
            uint8_t* e = &f->block[start + kDbTempEntryBytes * static_cast<uint32_t>(pos)];
            Wr32(e, v.format);
            Wr16(e + 4, static_cast<uint16_t>(need));
            Wr32(e + 8, v.source);
            e[12] = v.kind;
            if (need > 0) {
                low -= need;
                if (v.kind == kDbNumber) PutReal(&f->block[low], v.number);
                else std::memcpy(&f->block[low], v.text, need);
            }
            // The offset counts from the start of the block, not of the record, which lets the
            // sort move directories without touching values.
            Wr16(e + 6, static_cast<uint16_t>(need > 0 ? low : 0));
        }
        if (fits && start + f->directorySize + kDbTempEntryBytes > low) fits = false;
        if (fits) {
            f->lowestValue = low;
            f->writeOffset = start + f->directorySize;
            f->block[f->writeOffset + kDbTempEntryBytes - 1] = kDbTempEndKind;
            SetRecordsHere(f, static_cast<uint16_t>(RecordsHere(f) + 1));
            return kErrOk;
        }
        // A record that does not fit even an empty block.
        if (start == 0) return kErrFileCodeTooSmall;
        ErrCode rc = FlushBlock(f, start, &counter, kDbTempRunBlock);
        if (rc != kErrOk) return rc;
        // The flush cleared the flag, but the block is about to receive this record.
        f->changed = true;
    }
}

// inPass tells the seek and the sort that the memory block may hold records not yet on disk.
ErrCode TempBegin(Cursor* c) {
    DbTempFile* f = FileOf(c);
    c->inPass = true;
    BlockEmpty(f, 0, FieldCount(f));
    f->changed = false;
    return kErrOk;
}

ErrCode TempWriteMode(Cursor*, int) { return kErrOk; }

// The table and its file are not released here; TableRelease does that from the cleanup list.
void TempDestroy(Cursor* c) {
    c->program.clear();
    c->inPass = false;
    CursorRelease(c);
}

// The entries are matched by position, so their order must follow TabMethods. TempNext fills two
// slots.
const TabMethods kTempMethods = {
    TempEnd,   TempNotSupported, TempNotSupported, TempNext, TempAppend,    TempBegin,
    TempNotSupported, TempSeek,  TempNotSupported2, TempNext, TempWriteMode, TempDestroy,
};

ErrCode TempCreate(DbPool* pool, std::vector<TableObject*> tables, std::vector<DbFieldValue> values,
                   CriteriaNode* criteria, Cursor** out) {
    Cursor* c = pool->NewCursor();
    c->tables = std::move(tables);
    c->values = std::move(values);
    c->criteria = criteria;
    c->methods = &kTempMethods;
    c->record = 0;
    DbTempFile* f = FileOf(c);
    // The bytes from one record to the next, taken from the field count in the trailer;
    // DbTempTableNew must have set that first.
    f->directorySize = static_cast<uint16_t>(kDbTempEntryBytes * FieldCount(f));
    f->readOffset = 0;
    *out = c;
    return kErrOk;
}

// Registered by DbTempTableNew. The field entries go with the table, so values bound to them must
// not be used afterwards.
void TableRelease(void* p) {
    auto* t = static_cast<DbTempTable*>(p);
    DbTempFileRelease(t->file);
    delete t;
}

// ---- the sort ----

int KindRank(uint8_t kind) {
    switch (kind) {
        case kDbBlank: return 0;
        case kDbNumber: return 1;
        case kDbLabel:
        case kDbString: return 2;
        case kDbErr: return 3;
        default: return 4;
    }
}

int TextOrder(const char* x, const char* y) {
    const int c = g_calcModel.collate ? g_calcModel.collate(x, y, 0) : CtyCollate(0, x, y);
    // Reduced to -1, 0 or 1, so a descending key can negate the result without overflow.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The order of two stored values, read from their directory entries: the
// order DbValueOrder gives the field values they were made from.
int EntryOrder(const uint8_t* ba, const uint8_t* ea, const uint8_t* bb, const uint8_t* eb) {
    const int ra = KindRank(ea[12]), rb = KindRank(eb[12]);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) {
        const long double x = Rd16(ea + 4) == 10 ? GetReal(ba + Rd16(ea + 6)) : 0;
        const long double y = Rd16(eb + 4) == 10 ? GetReal(bb + Rd16(eb + 6)) : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Two blanks or two errors compare equal, so a key holding either twice is not distinct.
    if (ra != 2) return 0;
    const char* x = Rd16(ea + 4) ? reinterpret_cast<const char*>(ba + Rd16(ea + 6)) : "";
    const char* y = Rd16(eb + 4) ? reinterpret_cast<const char*>(bb + Rd16(eb + 6)) : "";
    return TextOrder(x, y);
}

struct RecordRef {
    const uint8_t* block;
    uint32_t offset;
};

// Also detects duplicates: `distinct` turns false when two records agree on every key. Sorting has
// to compare neighbours in the final order directly, so equal records cannot go unnoticed.
struct KeyCompare {
    const std::vector<DbSortKey>* keys;
    bool* distinct;

    int operator()(const RecordRef& a, const RecordRef& b) const {
        for (const DbSortKey& k : *keys) {
            const uint32_t at = kDbTempEntryBytes * k.position;
            int c = EntryOrder(a.block, a.block + a.offset + at, b.block, b.block + b.offset + at);
            // The first key that differs decides; later keys are not looked at.
            if (c != 0) return k.descending ? -c : c;
        }
        *distinct = false;
        return 0;
    }
};

// Sorts the directories of one block in place; the values stay put.
ErrCode SortBlock(uint8_t* block, uint16_t directorySize, const KeyCompare& cmp) {
    const uint16_t records = Rd16(block + kTrailer + 4);
    if (records < 2 || directorySize == 0) return kErrOk;
    // Holds directory offsets, not record numbers: with 32-byte directories, the order third,
    // first, second is 64, 0, 32.
    std::vector<uint32_t> index(records);
    for (uint16_t i = 0; i < records; ++i) index[i] = static_cast<uint32_t>(i) * directorySize;
    std::stable_sort(index.begin(), index.end(),
                     [&](uint32_t x, uint32_t y) { return cmp({block, x}, {block, y}) < 0; });
    // Copied only after sorting, because the comparison reads the block itself, and before the
    // loop below overwrites it.
    std::vector<uint8_t> copy(block, block + static_cast<size_t>(records) * directorySize);
    for (uint16_t i = 0; i < records; ++i)
        std::memcpy(block + static_cast<size_t>(i) * directorySize, copy.data() + index[i], directorySize);
    return kErrOk;
}

// Appends one record of a block to the output file's block.
ErrCode CopyRecord(DbTempFile* out, const uint8_t* block, uint32_t offset, uint16_t fields, uint32_t* outBlocks) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint32_t start = out->writeOffset, low = out->lowestValue;
        uint32_t need = 0;
        for (uint16_t p = 0; p < fields; ++p) need += Rd16(block + offset + kDbTempEntryBytes * p + 4);
        const uint32_t dir = static_cast<uint32_t>(kDbTempEntryBytes) * fields;
        // The same room rule as in the append: directory, one spare entry for the end mark, and
        // the values. A record that fitted an empty block there fits one here.
        if (start + dir + kDbTempEntryBytes + need <= low) {
            for (uint16_t p = 0; p < fields; ++p) {
                const uint8_t* e = block + offset + kDbTempEntryBytes * p;
                uint8_t* d = &out->block[start + kDbTempEntryBytes * p];
                std::memcpy(d, e, kDbTempEntryBytes);
                const uint16_t length = Rd16(e + 4);
                if (length > 0) {
                    low -= length;
                    std::memcpy(&out->block[low], block + Rd16(e + 6), length);
                    // The copied entry still has the offset from the source block, so it is
                    // pointed at the value's new place.
                    Wr16(d + 6, static_cast<uint16_t>(low));
                }
            }
            out->lowestValue = low;
            out->writeOffset = start + dir;
            out->block[out->writeOffset + kDbTempEntryBytes - 1] = kDbTempEndKind;
            SetRecordsHere(out, static_cast<uint16_t>(RecordsHere(out) + 1));
            return kErrOk;
        }
        if (start == 0) return kErrFileCodeTooSmall;
        out->block[start + kDbTempEntryBytes - 1] = kDbTempEndKind;
        out->block[kTrailer + 8] = kDbTempRunBlock;
        ErrCode rc = WriteAt(out, (*outBlocks)++, out->block.data());
        if (rc != kErrOk) return rc;
        BlockEmpty(out, RecordsBefore(out) + RecordsHere(out), fields);
    }
    return kErrFileCodeTooSmall;
}

// Ends a run in the output: its last block flagged as such.
ErrCode EndRun(DbTempFile* out, uint32_t* outBlocks, uint16_t fields) {
    if (RecordsHere(out) == 0) {
        // The run's records are all in written blocks: flag the last one.
        if (*outBlocks == 0) return kErrOk;
        std::vector<uint8_t> last(kDbTempBlockBytes);
        ErrCode rc = ReadAt(out, *outBlocks - 1, last.data());
        if (rc != kErrOk) return rc;
        last[kTrailer + 8] = kDbTempRunLast;
        return WriteAt(out, *outBlocks - 1, last.data());
    }
    out->block[out->writeOffset + kDbTempEntryBytes - 1] = kDbTempEndKind;
    out->block[kTrailer + 8] = kDbTempRunLast;
    ErrCode rc = WriteAt(out, (*outBlocks)++, out->block.data());
    if (rc != kErrOk) return rc;
    BlockEmpty(out, RecordsBefore(out) + RecordsHere(out), fields);
    return kErrOk;
}

// A run being read block by block.
struct RunReader {
    const DbTempFile* file;
    uint32_t block, last;  // the run's blocks [block, last]
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kDbTempBlockBytes);
    uint32_t offset = 0;
    bool done = false;

    ErrCode Start() {
        ErrCode rc = ReadAt(file, block, buffer.data());
        offset = 0;
        if (rc != kErrOk) return rc;
        return Settle();
    }
    ErrCode Settle() {
        // A loop, not a single test, because the block just loaded may itself be empty.
        while (offset + kDbTempEntryBytes > kTrailer ||
               (buffer[offset + kDbTempEntryBytes - 1] & kDbTempEndKind) == kDbTempEndKind) {
            if (block >= last) {
                done = true;
                return kErrOk;
            }
            ++block;
            ErrCode rc = ReadAt(file, block, buffer.data());
            if (rc != kErrOk) return rc;
            offset = 0;
        }
        return kErrOk;
    }
};

// Merges the runs of `in` two at a time into `out`; the runs are given by
// their first blocks. Returns the runs of the output.
ErrCode MergePass(const DbTempFile* in, const std::vector<uint32_t>& runs, uint32_t inBlocks, DbTempFile* out,
                  uint16_t fields, uint16_t directorySize, const KeyCompare& cmp, std::vector<uint32_t>* outRuns,
                  uint32_t* outBlocks) {
    outRuns->clear();
    *outBlocks = 0;
    BlockEmpty(out, 0, fields);
    // With runs starting at 0, 2 and 4 in 5 blocks, blocks 0-1 merge with 2-3, and block 4 has no
    // partner and is copied through.
    for (size_t r = 0; r < runs.size(); r += 2) {
        outRuns->push_back(*outBlocks);
        const uint32_t aEnd = (r + 1 < runs.size() ? runs[r + 1] : inBlocks) - 1;
        RunReader a{in, runs[r], aEnd};
        ErrCode rc = a.Start();
        if (rc != kErrOk) return rc;
        RunReader b{in, 0, 0};
        if (r + 1 < runs.size()) {
            b.block = runs[r + 1];
            b.last = (r + 2 < runs.size() ? runs[r + 2] : inBlocks) - 1;
            if ((rc = b.Start()) != kErrOk) return rc;
        } else {
            // Marked done without being started, so the loop below takes from `a` alone.
            b.done = true;
        }
        while (!a.done || !b.done) {
            RunReader* take = nullptr;
            if (a.done) take = &b;
            else if (b.done) take = &a;
            // Equal keys: the earlier run's record first.
            else take = cmp({b.buffer.data(), b.offset}, {a.buffer.data(), a.offset}) < 0 ? &b : &a;
            if ((rc = CopyRecord(out, take->buffer.data(), take->offset, fields, outBlocks)) != kErrOk) return rc;
            take->offset += directorySize;
            // Steps to the next record, or the next block, before the following comparison reads
            // this reader.
            if ((rc = take->Settle()) != kErrOk) return rc;
        }
        if ((rc = EndRun(out, outBlocks, fields)) != kErrOk) return rc;
    }
    return kErrOk;
}

// Empties a file's disk file: a new one in its place.
ErrCode FileRenew(DbTempFile* f) {
    if (f->fd >= 0) {
        close(f->fd);
        f->fd = -1;
    }
    f->blocksWritten = 0;
    return DbTempFileCreate(f);
}

}  // namespace

const TableClass kDbTempTableClass = {
    TempCreate, TempFieldFind, TempFieldName, TempCaps, TempFieldsBuild, TempOpen, &kTempMethods,
};

bool DbTableIsTemp(const TableObject* t) { return t && t->cls == &kDbTempTableClass; }

DbCleanupList::~DbCleanupList() { DbCleanupRun(this); }

void DbCleanupAdd(DbCleanupList* list, void (*routine)(void*), void* argument) {
    list->entries.push_back({routine, argument});
}

// Drops the routine but not the entry; DbCleanupRun then skips it, and freeing the argument is up
// to the caller.
void DbCleanupForget(DbCleanupList* list, void* argument) {
    for (auto& e : list->entries)
        if (e.second == argument) e.first = nullptr;
}

// Runs the newest entry first. Each entry is removed before its routine is called, so a routine
// may itself change the list.
void DbCleanupRun(DbCleanupList* list) {
    while (!list->entries.empty()) {
        auto e = list->entries.back();
        list->entries.pop_back();
        if (e.first) e.first(e.second);
    }
}

int DbTempFilesAlive() { return g_alive; }

// The block is zeroed, so its field count is 0 and appends are refused until BlockEmpty sets one.
DbTempFile* DbTempFileNew() {
    auto* f = new DbTempFile;
    f->block.assign(kDbTempBlockBytes, 0);
    f->next = g_files;
    g_files = f;
    ++g_alive;
    return f;
}

// Replaces `fd` without closing it, so an open file must be closed first, as FileRenew does.
ErrCode DbTempFileCreate(DbTempFile* f) {
    const char* dir = std::getenv("TMPDIR");
    std::string spec = std::string(dir && *dir ? dir : "/tmp") + "/DBFXXXXXX";
    // mkstemp makes the file 0600; it is unlinked at once, so the open
    // handle is all that is left of it.
    int fd = mkstemp(spec.data());
    if (fd < 0) return kErrDbTempFile;
    unlink(spec.c_str());
    f->fd = fd;
    return kErrOk;
}

// Accepts null. Closing the handle also frees the disk space, since the file no longer has a name.
void DbTempFileRelease(DbTempFile* f) {
    if (!f) return;
    for (DbTempFile** p = &g_files; *p; p = &(*p)->next) {
        if (*p == f) {
            *p = f->next;
            break;
        }
    }
    if (f->fd >= 0) close(f->fd);
    --g_alive;
    delete f;
}

// Makes one field for each value, in the given order. The table belongs to `owner`, which frees it
// when its cleanup runs.
DbTempTable* DbTempTableNew(const std::vector<DbFieldValue>& fields, DbCleanupList* owner) {
    auto* t = new DbTempTable;
    t->cls = &kDbTempTableClass;
    t->file = DbTempFileNew();
    for (size_t i = 0; i < fields.size(); ++i) {
        auto e = std::make_unique<FieldEntry>();
        e->table = t;
        if (fields[i].field) e->name = fields[i].field->name;
        e->id = FieldIdNext();
        e->flags = fields[i].flags;
        // The column is the field's slot in every record directory, which PositionOf relies on.
        e->column = static_cast<uint16_t>(i);
        t->fields.push_back(std::move(e));
    }
    BlockEmpty(t->file, 0, static_cast<uint16_t>(fields.size()));
    t->file->directorySize = static_cast<uint16_t>(kDbTempEntryBytes * fields.size());
    DbCleanupAdd(owner, TableRelease, t);
    return t;
}

ErrCode DbTempCursorOpen(DbPool* pool, DbTempTable* table, std::vector<DbFieldValue> values, CriteriaNode* criteria,
                         Cursor** out) {
    return CursorOpen(pool, {table}, std::move(values), criteria, out);
}

// Sorts by the table's keys and leaves the cursor at the first record. Equal records keep their
// order, and distinctKeys tells whether there were none.
ErrCode DbTempSort(Cursor* c) {
    auto* t = static_cast<DbTempTable*>(c->tables.front());
    DbTempFile* f = t->file;
    if (t->keys.empty()) return kErrOk;
    bool distinct = true;
    KeyCompare cmp{&t->keys, &distinct};
    // Read now and passed along, because the second file's own trailer and directorySize are not
    // set up.
    const uint16_t fields = FieldCount(f);
    const uint16_t dirSize = f->directorySize;
    if (f->blocksWritten == 0) {
        ErrCode rc = SortBlock(f->block.data(), dirSize, cmp);
        f->distinctKeys = distinct;
        f->readOffset = 0;
        c->inPass = false;
        return rc;
    }
    // The block in memory ends the file; then every block becomes a sorted
    // run of its own in a second file.
    DbCleanupList cleanup;
    DbTempFile* second = DbTempFileNew();
    DbCleanupAdd(&cleanup, [](void* p) { DbTempFileRelease(static_cast<DbTempFile*>(p)); }, second);
    ErrCode rc = kErrOk;
    // Outside a writing pass, the memory block is only a copy of a block already on disk and must
    // not be added again.
    if (c->inPass && RecordsHere(f) > 0) {
        f->block[f->writeOffset + kDbTempEntryBytes - 1] = kDbTempEndKind;
        f->block[kTrailer + 8] = kDbTempRunLast;
        rc = WriteAt(f, f->blocksWritten, f->block.data());
        if (rc != kErrOk) return rc;
        ++f->blocksWritten;
    }
    c->inPass = false;
    if ((rc = DbTempFileCreate(second)) != kErrOk) return rc;
    std::vector<uint8_t> buffer(kDbTempBlockBytes);
    std::vector<uint32_t> runs;
    for (uint32_t b = 0; b < f->blocksWritten; ++b) {
        if ((rc = ReadAt(f, b, buffer.data())) != kErrOk) return rc;
        if ((rc = SortBlock(buffer.data(), dirSize, cmp)) != kErrOk) return rc;
        buffer[kTrailer + 8] = kDbTempRunLast;
        if ((rc = WriteAt(second, b, buffer.data())) != kErrOk) return rc;
        runs.push_back(b);
    }
    // WriteAt does not count blocks, and the first merge takes the end of its last run from this
    // number.
    second->blocksWritten = f->blocksWritten;
    DbTempFile* in = second;
    DbTempFile* out = f;
    // Each pass halves the runs, rounding up: 5 blocks go 5, 3, 2, 1 in three passes, and the
    // files swap roles after each.
    while (runs.size() > 1) {
        // On the first pass this drops the table's unsorted blocks, which by now are all in the
        // second file.
        if ((rc = FileRenew(out)) != kErrOk) return rc;
        std::vector<uint32_t> next;
        uint32_t written = 0;
        rc = MergePass(in, runs, in->blocksWritten, out, fields, dirSize, cmp, &next, &written);
        if (rc != kErrOk) return rc;
        out->blocksWritten = written;
        runs.swap(next);
        std::swap(in, out);
    }
    // The sorted records end in `in`; the table's own file takes them.
    if (in != f) {
        // Needed after an even number of passes, none included. The handles are exchanged, so the
        // cleanup closes the file no longer wanted.
        std::swap(f->fd, second->fd);
        std::swap(f->blocksWritten, second->blocksWritten);
    }
    f->distinctKeys = distinct;
    f->changed = false;
    // The memory block still holds old or merge data, and TempNext expects block 0 there.
    if ((rc = ReadAt(f, 0, f->block.data())) != kErrOk) return rc;
    f->readBlock = 0;
    f->readOffset = 0;
    return kErrOk;
}

// Gives the same order as EntryOrder, so code comparing field values agrees with the sorted files;
// a null text counts as empty in both.
int DbValueOrder(const DbFieldValue& a, const DbFieldValue& b) {
    const int ra = KindRank(a.kind), rb = KindRank(b.kind);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (ra != 2) return 0;
    // The collation the value comparison of mode 0 uses, called directly:
    // a sort makes many comparisons.
    return TextOrder(a.text ? a.text : "", b.text ? b.text : "");
}
