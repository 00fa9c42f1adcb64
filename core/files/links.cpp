/*
 * Keeps a table of the other files that links refer to, one pool block per file, and converts a
 * link id to an open file's number or to the news that the file is closed or unavailable.
 * LinkFindOrAdd creates or shares an entry. LinkFindOpen then matches its path against the open
 * files, and the result goes into the entry's open number, status and flags. Work can be put off
 * by setting a flag, which LinkResolveId or LinkStatus acts on at the next use. Changes that must
 * be undoable are recorded before the entry or table is altered, and the Replay functions put them
 * back. Other modules hear of changes through gHooks.
 */
#include "core/files/links.h"

#include <cstring>
#include <string>

#include "core/app/hooks.h"
#include "core/files/access.h"
#include "core/files/wsversion.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "platform/dos/dos.h"

namespace {

// An entry is this fixed header followed by the path and its terminating zero, so the path begins
// at offset 24.
constexpr uint16_t kEntryHeader = 24;
constexpr uint16_t kGrowSlots = 8;
constexpr uint16_t kMaxSlots = 0x7FFC;   // ids stay clear of -1, -2 and -3

constexpr uint16_t kUndoLinkFree = 55;
constexpr uint16_t kUndoLinkTable = 56;
constexpr uint16_t kUndoLinkEntry = 57;
constexpr uint16_t kUndoLinkNew = 76;

// Offsets into the header. Date and time take three 16-bit words each (8 to 13 and 14 to 19), and
// the 32-bit size at 20 ends the header exactly at 24.
constexpr int kOffOpen = 0;
constexpr int kOffSheets = 2;
constexpr int kOffFlags = 4;
constexpr int kOffStatus = 6;
constexpr int kOffDate = 8;
constexpr int kOffTime = 14;
constexpr int kOffSize = 20;

// A slot's position gives its link id, so entries never move to another slot while in use. Address
// 0 marks a free slot, and count includes the free ones.
struct LinkTableState {
    uint8_t* slots = nullptr;   // u32 far address per slot
    uint16_t count = 0;
};
LinkTableState LinkTable;
// Every hook may be null and is tested before its call. Without identify no closed file passes as
// a worksheet, and without markUsed no entry is collected.
LinkHooks gHooks;

// Gives null both for an index past the table and for a free slot, so callers need a single test.
uint8_t* Entry(uint16_t index) {
    if (index >= LinkTable.count) {
        return nullptr;
    }
    return static_cast<uint8_t*>(MemNearOf(MemRd32(LinkTable.slots + 4 * index)));
}

void SetSlot(uint16_t index, uint8_t* entry) { MemWr32(LinkTable.slots + 4 * index, entry ? MemFarOf(entry) : 0); }

// The size is worked out from the path each time, and PoolFree needs it to equal the allocated
// size. The path of an existing entry must therefore not be changed in place. A 10-character path
// gives 24 + 10 + 1 = 35 bytes.
uint32_t EntrySize(const uint8_t* e) {
    return kEntryHeader + static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(e + kEntryHeader))) + 1;
}

const char* EntryPath(const uint8_t* e) { return reinterpret_cast<const char*>(e + kEntryHeader); }

void FreeEntry(uint8_t* e) {
    if (e) {
        PoolFree(e, EntrySize(e));
    }
}

// When undo is not recording there is simply nothing to store, so that answer counts as success.
// Other errors pass through and must stop the change.
ErrCode Undoable(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

// Saves the slot index and a full copy of the entry. Call it before the first write to the header,
// since the copy is what ReplayEntry restores.
ErrCode RecordEntry(uint16_t index) {
    uint8_t* e = Entry(index);
    if (!e) {
        return kErrOk;
    }
    uint32_t size = EntrySize(e);
    // The undo record's size is a 16-bit value, so an entry that would not fit together with its
    // 2-byte index is refused before the cast could cut it short.
    if (size + 2 > 0xFFFF) {
        return kErrMemFull;
    }
    void* payload = nullptr;
    ErrCode r = UndoRecordRoom(&payload, static_cast<uint16_t>(size + 2), kUndoLinkEntry);
    if (r) {
        return Undoable(r);
    }
    MemWr16(payload, index);
    std::memcpy(static_cast<uint8_t*>(payload) + 2, e, size);
    return kErrOk;
}

void ReplayEntry(void* payload, uint16_t size) {
    if (size < 2 + kEntryHeader + 1) {
        return;
    }
    uint16_t index = MemRd16(payload);
    uint8_t* e = Entry(index);
    const uint8_t* rec = static_cast<const uint8_t*>(payload) + 2;
    // Same path, so the same size: only the header words differ.
    if (e && EntrySize(e) == static_cast<uint32_t>(size - 2)) {
        // Compared before the copy overwrites the old header. Only a different open number or
        // status means that readers of the link get other data; a new date, size or flag does not
        // call the hook.
        const bool moved = std::memcmp(e + kOffOpen, rec + kOffOpen, 2) != 0 ||
                           std::memcmp(e + kOffStatus, rec + kOffStatus, 2) != 0;
        std::memcpy(e, rec, kEntryHeader);
        // The link reads another file again (or the closed one): what reads
        // through it reads again.
        if (moved && gHooks.refChanged) {
            gHooks.refChanged(LinkIdOf(index));
        }
    }
}

// Puts a freed entry back by its recorded address. This works because LinkFree hands the block to
// UndoDeferFree instead of freeing it while the record refers to it.
void ReplayFree(void* payload, uint16_t size) {
    if (size < 6) {
        return;
    }
    uint16_t index = MemRd16(payload);
    if (index < LinkTable.count) {
        SetSlot(index, static_cast<uint8_t*>(MemNearOf(MemRd32(static_cast<uint8_t*>(payload) + 2))));
    }
}

// Takes back an addition: the entry is released and its slot becomes free again.
void ReplayNew(void* payload, uint16_t size) {
    if (size < 2) {
        return;
    }
    uint16_t index = MemRd16(payload);
    if (index < LinkTable.count) {
        FreeEntry(Entry(index));
        SetSlot(index, nullptr);
    }
}

// Brings back the slot array that LinkTableClear put aside. Whatever table has been built since is
// released first, entries before array, because the entries are reachable only through it.
void ReplayTable(void* payload, uint16_t size) {
    if (size < 6) {
        return;
    }
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        FreeEntry(Entry(i));
    }
    if (LinkTable.slots) {
        PoolFree(LinkTable.slots, 4u * LinkTable.count);
    }
    LinkTable.count = MemRd16(payload);
    LinkTable.slots = static_cast<uint8_t*>(MemNearOf(MemRd32(static_cast<uint8_t*>(payload) + 2)));
    if (!LinkTable.slots) {
        LinkTable.count = 0;
    }
}

// Adds eight empty slots at the end, so existing indexes and the ids made from them stay valid.
// The old array is released only after its addresses are copied, and a failed allocation leaves
// the table as it was.
ErrCode Grow() {
    if (LinkTable.count + kGrowSlots > kMaxSlots) {
        return kErrMemFull;
    }
    uint16_t n = static_cast<uint16_t>(LinkTable.count + kGrowSlots);
    auto* slots = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, 4u * n, kTagLink));
    if (!slots) {
        return kErrMemFull;
    }
    std::memset(slots, 0, 4u * n);
    if (LinkTable.slots) {
        std::memcpy(slots, LinkTable.slots, 4u * LinkTable.count);
        PoolFree(LinkTable.slots, 4u * LinkTable.count);
    }
    LinkTable.slots = slots;
    LinkTable.count = n;
    return kErrOk;
}

// Returns the lowest free slot, or -1 when the table is full or has no slots yet.
int FreeSlot() {
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        if (!Entry(i)) {
            return i;
        }
    }
    return -1;
}

// The key under which two spellings of one path meet: the completed path
// in the DOS layer's canonical spelling, upper-cased.
std::string CanonicalKey(const char* path) {
    std::string key = path;
    FileSpec s;
    // Text starting with '~' or text that does not parse is used as it stands. If only the DOS
    // lookup fails, the completed path serves as the key.
    if (path[0] != '~' && FileSpecParse(&s, path, FileDefaultDir(), FileWriteExt()) == kErrOk) {
        FileSpec full;
        FileSpecCopy(&full, &s);
        if (FileSpecComplete(&full) == kErrOk) {
            char dos[kFileSpecTextMax + 1];
            std::string canon;
            if (FileDosPath(&full, dos, sizeof dos) == 0 && DosCanonicalPath(dos, &canon) == 0) {
                key = canon;
            } else {
                key = full.text;
            }
        }
    }
    // Only the letters a to z are raised; other bytes stay. For example, "c:/data/x" becomes
    // "C:\DATA\X".
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c == '/') {
            c = '\\';
        }
    }
    return key;
}

// Compares parsed specs, not raw text, and passes over open files that have no path. Returns -1
// when none matches.
FileId OpenNumberOfSpec(const FileSpec* spec) {
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        const char* p = FileGetPath(n);
        FileSpec s;
        if (p && p[0] && FileSpecFromText(&s, p) == kErrOk && FileSpecEqual(&s, spec)) {
            return n;
        }
    }
    return -1;
}

// Sets kLinkChanged only when the value really differs, so storing the same status again does not
// make LinkStatus report a change.
void SetStatus(uint8_t* e, ErrCode status) {
    if (MemRd16(e + kOffStatus) != status) {
        MemWr16(e + kOffStatus, status);
        MemWr16(e + kOffFlags, static_cast<uint16_t>(MemRd16(e + kOffFlags) | kLinkChanged));
    }
}

}  // namespace

void LinkSetHooks(const LinkHooks& hooks) { gHooks = hooks; }

// Must run before any of these four record types is replayed, because undo finds the routines by
// type number.
void LinkTableInit() {
    UndoRegisterType(kUndoLinkFree, ReplayFree);
    UndoRegisterType(kUndoLinkTable, ReplayTable);
    UndoRegisterType(kUndoLinkEntry, ReplayEntry);
    UndoRegisterType(kUndoLinkNew, ReplayNew);
}

// Releases everything at once and writes no undo records, unlike LinkTableClear. The hooks stay
// set.
void LinkTableReset() {
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        FreeEntry(Entry(i));
    }
    if (LinkTable.slots) {
        PoolFree(LinkTable.slots, 4u * LinkTable.count);
    }
    LinkTable = LinkTableState{};
}

uint16_t LinkSlotCount() { return LinkTable.count; }
bool LinkSlotUsed(uint16_t index) { return Entry(index) != nullptr; }
// Answers -1 for a free slot as well as for an entry whose file is closed, which is stored as
// 0xFFFF.
FileId LinkEntryOpenFile(uint16_t index) {
    uint8_t* e = Entry(index);
    return e ? static_cast<FileId>(MemRd16(e + kOffOpen)) : -1;
}
uint16_t LinkEntrySheetCount(uint16_t index) {
    uint8_t* e = Entry(index);
    return e ? MemRd16(e + kOffSheets) : 0;
}
uint16_t LinkEntryFlags(uint16_t index) {
    uint8_t* e = Entry(index);
    return e ? MemRd16(e + kOffFlags) : 0;
}
ErrCode LinkEntryStatus(uint16_t index) {
    uint8_t* e = Entry(index);
    return e ? MemRd16(e + kOffStatus) : 0;
}
uint32_t LinkEntrySize(uint16_t index) {
    uint8_t* e = Entry(index);
    return e ? MemRd32(e + kOffSize) : 0;
}
void LinkEntryDate(uint16_t index, uint16_t date[3], uint16_t time[3]) {
    uint8_t* e = Entry(index);
    for (int i = 0; i < 3; ++i) {
        date[i] = e ? MemRd16(e + kOffDate + 2 * i) : 0;
        time[i] = e ? MemRd16(e + kOffTime + 2 * i) : 0;
    }
}

// Returns the id of the entry for this path, adding one if needed; on an error the id stays -1. A
// file that cannot be found still gets an entry, with the reason in its status, and the call
// succeeds.
ErrCode LinkFindOrAdd(FileId* id, const FileSpec* spec) {
    *id = -1;
    if (!spec || FileSpecIsEmpty(spec)) {
        return kErrFileBadPath;
    }
    // The same file under another spelling of its path shares the entry.
    std::string key;
    // The exact text is tried over the whole table first, because the canonical comparison below
    // has to parse and look up a path for each entry.
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        uint8_t* e = Entry(i);
        if (!e) {
            continue;
        }
        if (std::strcmp(EntryPath(e), spec->text) == 0) {
            *id = LinkIdOf(i);
            return kErrOk;
        }
    }
    key = CanonicalKey(spec->text);
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        uint8_t* e = Entry(i);
        if (e && CanonicalKey(EntryPath(e)) == key) {
            *id = LinkIdOf(i);
            return kErrOk;
        }
    }
    // Looks for room in order of cost: a free slot, then slots of entries no longer used, then a
    // larger table. The search is repeated after each step, as collecting may free several slots
    // or none.
    int slot = FreeSlot();
    if (slot < 0) {
        int freed = -1;
        ErrCode e = LinkCollectUnused(&freed, false);
        if (e) {
            return e;
        }
        slot = FreeSlot();
    }
    if (slot < 0) {
        ErrCode e = Grow();
        if (e) {
            return e;
        }
        slot = FreeSlot();
    }
    uint32_t size = kEntryHeader + static_cast<uint32_t>(std::strlen(spec->text)) + 1;
    auto* e = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, size, kTagLink));
    if (!e) {
        return kErrMemFull;
    }
    std::memset(e, 0, kEntryHeader);
    MemWr16(e + kOffOpen, 0xFFFF);
    std::memcpy(e + kEntryHeader, spec->text, size - kEntryHeader);
    uint8_t rec[2];
    MemWr16(rec, static_cast<uint16_t>(slot));
    // Recorded before the entry enters the table. If recording fails, only the new block has to be
    // released and the table is unchanged.
    ErrCode r = Undoable(UndoRecordBytes(kUndoLinkNew, rec, 2));
    if (r) {
        PoolFree(e, size);
        return r;
    }
    // The slot must be filled before LinkFindOpen, which reaches the path through the index.
    SetSlot(static_cast<uint16_t>(slot), e);
    FileId number = -1;
    FileSpec resolved;
    ErrCode found = LinkFindOpen(static_cast<uint16_t>(slot), &number, &resolved);
    // There are three outcomes: the file is open, it cannot be resolved, or it exists but is
    // closed. In the last case reading its header is put off until LinkResolveId meets
    // kLinkRefresh.
    if (number >= 0) {
        MemWr16(e + kOffOpen, static_cast<uint16_t>(number));
    } else if (found) {
        MemWr16(e + kOffStatus, found);
    } else {
        MemWr16(e + kOffFlags, kLinkRefresh);
    }
    *id = LinkIdOf(static_cast<uint16_t>(slot));
    return kErrOk;
}

// Turns the stored path into the spec of an actual file. An entry with an empty path succeeds with
// an empty spec, so callers must test for that; after an error the spec is empty too.
ErrCode LinkEntrySpec(uint16_t index, const char* defaultExt, const char* defaultDir, FileSpec* out) {
    FileSpecClear(out);
    uint8_t* e = Entry(index);
    if (!e) {
        return kErrFileNoFile;
    }
    const char* path = EntryPath(e);
    if (!path[0]) {
        return kErrOk;
    }
    if (TmbcsCompareNoCase(path, FileText(3353)) == 0 || std::strpbrk(path, "*?")) {
        return kErrFileNoFile;
    }
    FileSpec s;
    ErrCode r = FileSpecParse(&s, path, defaultDir, defaultExt);
    if (r) {
        return r;
    }
    // Such a name is returned as parsed, with no lookup on disk.
    if (s.text[0] == '~') {
        FileSpecCopy(out, &s);
        return kErrOk;
    }
    uint16_t le = FileTruePath(&s, out);
    // The first try may have failed because the default extension was added to a name that has
    // none, so the path is tried once more without it. If the second parse fails, the first error
    // stands.
    if (le && s.extLen && defaultExt && defaultExt[0]) {
        FileSpec bare;
        if (FileSpecParse(&bare, path, defaultDir, nullptr) == kErrOk) {
            le = FileTruePath(&bare, out);
        }
    }
    if (le) {
        FileSpecClear(out);
        return FileErrorToMessage(le);
    }
    return kErrOk;
}

// Success with number -1 means that the file was resolved but is not open, so callers need both
// the result and the number.
ErrCode LinkFindOpen(uint16_t index, FileId* number, FileSpec* spec) {
    *number = -1;
    ErrCode r = LinkEntrySpec(index, FileWriteExt(), FileDefaultDir(), spec);
    if (r) {
        return r;
    }
    if (!FileSpecIsEmpty(spec)) {
        *number = OpenNumberOfSpec(spec);
    }
    return kErrOk;
}

// Ids that are not links come back unchanged. For a link, the answer is the open file's number, -1
// for a closed file without an error, or kLinkKeepValues when the entry is gone or has an error
// status.
FileId LinkResolveId(FileId id) {
    if (id >= 0 || !LinkIdIsLink(id)) {
        return id;
    }
    uint16_t index = LinkIndexOf(id);
    uint8_t* e = Entry(index);
    if (!e) {
        return kLinkKeepValues;
    }
    // A pending refresh must come first, since it can change the status tested next.
    if (MemRd16(e + kOffFlags) & kLinkRefresh) {
        LinkRefreshEntry(index);
    }
    if (MemRd16(e + kOffStatus) != 0) {
        return kLinkKeepValues;
    }
    return static_cast<FileId>(MemRd16(e + kOffOpen));
}

bool LinkIdIsOpen(FileId id) {
    if (!LinkIdIsLink(id)) {
        return true;
    }
    return LinkEntryOpenFile(LinkIndexOf(id)) >= 0;
}

// A link is followed to its open file first. A closed file gives 0, which cannot be told from a
// real first sheet 0.
int LinkFirstSheet(FileId id) {
    FileId n = LinkIdIsLink(id) ? LinkEntryOpenFile(LinkIndexOf(id)) : id;
    return n >= 0 && FileIsOpenNumber(n) ? FileFirstSheet(n) : 0;
}
int LinkLastSheet(FileId id) {
    FileId n = LinkIdIsLink(id) ? LinkEntryOpenFile(LinkIndexOf(id)) : id;
    return n >= 0 && FileIsOpenNumber(n) ? FileLastSheetIndex(n) : 0;
}
int LinkSheetSpan(FileId id) {
    FileId n = LinkIdIsLink(id) ? LinkEntryOpenFile(LinkIndexOf(id)) : id;
    return n >= 0 && FileIsOpenNumber(n) ? FileSheetSpan(n) : 0;
}

int LinkPathText(uint16_t index, char* buffer, uint16_t size) {
    uint8_t* e = Entry(index);
    if (!buffer || size == 0) {
        return 0;
    }
    const char* p = e ? EntryPath(e) : "";
    size_t n = std::strlen(p);
    // Shortens the path to leave room for the terminator: with size 8, a 10-character path gives 7
    // characters and the result 7.
    if (n >= size) {
        n = size - 1u;
    }
    std::memcpy(buffer, p, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// Visits the entries tied to one open file, or all entries when openNumber is -1. A nonzero answer
// from the routine ends the walk and is returned.
int LinkForEach(LinkIdFn routine, void* context, FileId openNumber) {
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        uint8_t* e = Entry(i);
        if (e && (openNumber == -1 || static_cast<FileId>(MemRd16(e + kOffOpen)) == openNumber)) {
            int r = routine(LinkIdOf(i), context);
            if (r) {
                return r;
            }
        }
    }
    return 0;
}

void LinkForEachAll() {
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        if (Entry(i) && gHooks.refRefresh) {
            gHooks.refRefresh(LinkIdOf(i));
        }
    }
}

void LinkSetFlags(uint16_t index, uint16_t bits) {
    if (uint8_t* e = Entry(index)) {
        MemWr16(e + kOffFlags, static_cast<uint16_t>(MemRd16(e + kOffFlags) | bits));
    }
}

void LinkClearFlags(uint16_t index, uint16_t bits) {
    if (uint8_t* e = Entry(index)) {
        MemWr16(e + kOffFlags, static_cast<uint16_t>(MemRd16(e + kOffFlags) & ~bits));
    }
}

// Returns the flags word, not the error status. The pending check runs first because it may set
// kLinkChanged, which the second step then reports and clears in the same call.
uint16_t LinkStatus(uint16_t index) {
    uint8_t* e = Entry(index);
    if (!e) {
        return 0;
    }
    if (MemRd16(e + kOffFlags) & kLinkCheck) {
        LinkCheck(index);
        LinkClearFlags(index, kLinkCheck);
    }
    if (MemRd16(e + kOffFlags) & kLinkChanged) {
        if (gHooks.refChanged) {
            gHooks.refChanged(LinkIdOf(index));
        }
        LinkClearFlags(index, kLinkChanged);
    }
    return MemRd16(e + kOffFlags);
}

// Copies date, time and size from disk into the entry. If the file cannot be resolved or queried,
// the old values stay.
void LinkStamp(uint16_t index) {
    uint8_t* e = Entry(index);
    if (!e) {
        return;
    }
    FileSpec s;
    FileInfo info{};
    FileId n;
    if (LinkFindOpen(index, &n, &s) != kErrOk || FileGetInfo(&s, &info) != 0) {
        return;
    }
    const uint16_t date[3] = {info.year, info.month, info.day};
    const uint16_t time[3] = {info.hour, info.minute, info.second};
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        // Each word is compared before it is overwritten. The size is stored without comparison,
        // so date and time alone decide whether the entry counts as changed.
        changed |= MemRd16(e + kOffDate + 2 * i) != date[i] || MemRd16(e + kOffTime + 2 * i) != time[i];
        MemWr16(e + kOffDate + 2 * i, date[i]);
        MemWr16(e + kOffTime + 2 * i, time[i]);
    }
    MemWr32(e + kOffSize, info.size);
    if (changed) {
        LinkSetFlags(index, kLinkChanged);
    }
}

// The lookup's outcome goes into the entry's status; the function itself always returns success.
ErrCode LinkCheck(uint16_t index) {
    uint8_t* e = Entry(index);
    if (!e) {
        return kErrOk;
    }
    FileSpec s;
    FileId n;
    ErrCode r = LinkFindOpen(index, &n, &s);
    if (!r) {
        LinkStamp(index);
    }
    SetStatus(e, r);
    return kErrOk;
}

// Reads the start of the file on disk to learn its sheet count. Problems end up in the status, not
// in the return value.
ErrCode LinkReadHeader(uint16_t index) {
    uint8_t* e = Entry(index);
    if (!e) {
        return kErrOk;
    }
    MemWr16(e + kOffSheets, 0);
    LinkStamp(index);
    FileSpec s;
    FileId n;
    ErrCode status = LinkFindOpen(index, &n, &s);
    if (!status) {
        FileHandle h;
        uint16_t le = FileOpenRead(&s, &h, true);
        if (le) {
            status = FileErrorToMessage(le);
        } else {
            uint8_t head[30] = {};
            uint32_t got = 0;
            FileReadDirect(&h, head, sizeof head, &got);
            FileCloseForce(&h);
            uint16_t version = 0;
            uint16_t sheets = 0;
            if (!gHooks.identify || !gHooks.identify(head, got, &version, &sheets)) {
                // An older version is accepted but its sheet count stays at the 0 set above; only
                // a current version stores the count.
                status = kErrLinkNotWorksheet;
            } else if (WsVersionIsOlder(version)) {
                status = kErrOk;
            } else if (WsVersionIsCurrent(version)) {
                MemWr16(e + kOffSheets, sheets);
            } else {
                status = kErrLinkNotWorksheet;
            }
        }
    }
    SetStatus(e, status);
    return kErrOk;
}

ErrCode LinkRefreshEntry(uint16_t index) {
    uint8_t* e = Entry(index);
    if (!e) {
        return kErrOk;
    }
    FileSpec s;
    FileId n;
    ErrCode r = LinkFindOpen(index, &n, &s);
    if (!r) {
        // The header is about to be overwritten, so it is saved first. If that fails, kLinkRefresh
        // stays set and the next use tries again.
        ErrCode u = RecordEntry(index);
        if (u) {
            return u;
        }
        LinkReadHeader(index);
    } else {
        SetStatus(e, r);
    }
    // Cleared after a failed lookup too, so a missing file is not searched for on every
    // LinkResolveId.
    LinkClearFlags(index, kLinkRefresh);
    return kErrOk;
}

// Ties the entry to an open file, or to none with number -1. Only mode 0 stores the number; any
// other mode just reports state 2 to the hook.
ErrCode LinkSetOpen(uint16_t index, FileId number, int mode, bool notify) {
    uint8_t* e = Entry(index);
    if (!e) {
        return kErrOk;
    }
    ErrCode u = RecordEntry(index);
    if (u) {
        return u;
    }
    FileId id = LinkIdOf(index);
    // Taken before any write, for comparison at the end. An entry going from -1 to file 3 with
    // status 0 changes from dead to alive, so chartLink is called once with false.
    bool wasDead = MemRd16(e + kOffStatus) != 0 || static_cast<FileId>(MemRd16(e + kOffOpen)) < 0;
    if (mode == 0) {
        // Called before the new number is stored, so the hook still finds the old file through the
        // link.
        if (notify && gHooks.refBefore) {
            gHooks.refBefore(id);
        }
        MemWr16(e + kOffOpen, static_cast<uint16_t>(number));
    }
    int state;
    if (mode != 0) {
        state = 2;
    } else if (number == -1) {
        state = 1;
        LinkSetFlags(index, kLinkRefresh);
    } else {
        state = 0;
        // Opening settles everything pending: refresh, check and change flags are dropped together
        // with the old error.
        MemWr16(e + kOffFlags, 0);
        MemWr16(e + kOffStatus, 0);
    }
    if (gHooks.refState) {
        gHooks.refState(id, state);
    }
    bool dead = MemRd16(e + kOffStatus) != 0 || static_cast<FileId>(MemRd16(e + kOffOpen)) < 0;
    if (gHooks.chartLink && dead != wasDead) {
        gHooks.chartLink(id, dead);
    }
    return kErrOk;
}

// Turns the links to open file n into links to a closed file, keeping its sheet count and disk
// data. Call it while n is still in the open-files list, from which its path and sheet span are
// read. An error part way leaves earlier entries already detached.
ErrCode LinkDetachFile(FileId n) {
    FileSpec path;
    FileInfo info{};
    bool known = false;
    const char* p = FileGetPath(n);
    if (p && p[0] && FileSpecFromText(&path, p) == kErrOk && FileGetInfo(&path, &info) == 0) {
        known = true;
    }
    uint16_t sheets = static_cast<uint16_t>(FileSheetSpan(n));
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        uint8_t* e = Entry(i);
        if (!e || static_cast<FileId>(MemRd16(e + kOffOpen)) != n) {
            continue;
        }
        ErrCode u = RecordEntry(i);
        if (u) {
            return u;
        }
        const uint16_t date[3] = {info.year, info.month, info.day};
        const uint16_t time[3] = {info.hour, info.minute, info.second};
        for (int k = 0; k < 3; ++k) {
            MemWr16(e + kOffDate + 2 * k, known ? date[k] : 0);
            MemWr16(e + kOffTime + 2 * k, known ? time[k] : 0);
        }
        MemWr32(e + kOffSize, known ? info.size : 0);
        MemWr16(e + kOffSheets, sheets);
        MemWr16(e + kOffOpen, 0xFFFF);
        // A file that is not on disk, or is empty there, has nothing to link to once it is closed.
        if (!known || info.size == 0) {
            SetStatus(e, kErrFileNoFile);
        }
    }
    return kErrOk;
}

// Looks up again the entries tied to file n, for instance after its path changed, and moves those
// that no longer match. Flag 2 skips the lookup and sets n anew, which clears flags and status;
// flag 1 lets refBefore be called.
ErrCode LinkRematchFile(FileId n, uint16_t flags) {
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        uint8_t* e = Entry(i);
        if (!e || static_cast<FileId>(MemRd16(e + kOffOpen)) != n) {
            continue;
        }
        FileId number = n;
        ErrCode status = kErrOk;
        if (!(flags & 2)) {
            FileSpec s;
            status = LinkFindOpen(i, &number, &s);
            if (number == n) {
                continue;
            }
        }
        ErrCode r = LinkSetOpen(i, number, 0, (flags & 1) != 0);
        if (r) {
            return r;
        }
        if (number < 0 && status) {
            SetStatus(e, status);
        }
    }
    return kErrOk;
}

ErrCode LinkRefreshFile(FileId n) { return LinkRematchFile(n, 1); }

// Compares every entry with the current open files and calls LinkSetOpen only where the number
// differs, so unchanged links cause no undo record or hook call.
ErrCode LinkUpdateOpenState() {
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        uint8_t* e = Entry(i);
        if (!e) {
            continue;
        }
        FileId number = -1;
        FileSpec s;
        ErrCode status = LinkFindOpen(i, &number, &s);
        if (number != static_cast<FileId>(MemRd16(e + kOffOpen))) {
            ErrCode r = LinkSetOpen(i, number, 0, true);
            if (r) {
                return r;
            }
        }
        if (number < 0 && status) {
            SetStatus(e, status);
        }
    }
    return kErrOk;
}

ErrCode LinkRefreshAll() {
    constexpr uint16_t kEventRefresh = 8;
    if (EventBeforeBit(kEventRefresh)) {
        // The answer 1 ends the refresh as a success, any other nonzero answer is returned as the
        // error, and 0 lets it go on.
        uint16_t a = EventNotify(kEventRefresh);
        if (a == 1) {
            return kErrOk;
        }
        if (a) {
            return a;
        }
    }
    ErrCode result = kErrOk;
    for (uint16_t i = 0; i < LinkTable.count && !result; ++i) {
        uint8_t* e = Entry(i);
        if (!e || static_cast<FileId>(MemRd16(e + kOffOpen)) >= 0) {
            continue;
        }
        FileSpec s;
        FileId n;
        ErrCode status = LinkFindOpen(i, &n, &s);
        // This saves the entry for undo before LinkReadHeader overwrites it. It also sets
        // kLinkRefresh, which is cleared below once the header is read but stays set when the file
        // was not found.
        result = LinkSetOpen(i, -1, 0, true);
        if (!result) {
            if (status) {
                SetStatus(e, status);
            } else {
                LinkReadHeader(i);
                LinkClearFlags(i, kLinkRefresh);
            }
        }
    }
    // Redrawing and the closing event also follow an error in the loop, as earlier entries may
    // have changed by then. The event's answer replaces the result.
    if (gHooks.redrawViews) {
        gHooks.redrawViews();
    }
    if (EventAfterBit(kEventRefresh)) {
        result = EventNotifyPost(kEventRefresh, result);
    }
    return result;
}

// Empties the slot. With undo recording, the block is kept for ReplayFree; otherwise it is
// released at once. If recording fails for another reason, the entry stays in place.
ErrCode LinkFree(uint16_t index, bool undoable) {
    uint8_t* e = Entry(index);
    if (!e) {
        return kErrOk;
    }
    if (undoable) {
        uint8_t rec[6];
        MemWr16(rec, index);
        MemWr32(rec + 2, MemFarOf(e));
        ErrCode r = UndoRecordBytes(kUndoLinkFree, rec, 6);
        if (r == kErrOk) {
            SetSlot(index, nullptr);
            return Undoable(UndoDeferFree(e, EntrySize(e)));
        }
        if (r != kErrUndoNotRecording) {
            return r;
        }
    }
    SetSlot(index, nullptr);
    FreeEntry(e);
    return kErrOk;
}

// The entries are recorded first and the slot array last. Replayed in reverse, the array is back
// before ReplayFree needs its slots.
ErrCode LinkTableClear() {
    for (uint16_t i = 0; i < LinkTable.count; ++i) {
        ErrCode r = LinkFree(i, true);
        if (r) {
            return r;
        }
    }
    if (!LinkTable.slots) {
        return kErrOk;
    }
    uint8_t rec[6];
    MemWr16(rec, LinkTable.count);
    MemWr32(rec + 2, MemFarOf(LinkTable.slots));
    ErrCode r = UndoRecordBytes(kUndoLinkTable, rec, 6);
    if (r == kErrOk) {
        UndoDeferFree(LinkTable.slots, 4u * LinkTable.count);
    } else if (r == kErrUndoNotRecording) {
        PoolFree(LinkTable.slots, 4u * LinkTable.count);
    } else {
        return r;
    }
    LinkTable = LinkTableState{};
    return kErrOk;
}

// Frees the entries that markUsed leaves unmarked and sets slot to the last one freed, or -1. With
// rewrite, the marks only go to the rewriteUnused hook and nothing is freed here.
ErrCode LinkCollectUnused(int* slot, bool rewrite) {
    *slot = -1;
    if (LinkTable.count == 0 || !gHooks.markUsed) {
        return kErrOk;
    }
    auto* marks = static_cast<uint8_t*>(MemAlloc(LinkTable.count));
    if (!marks) {
        return kErrMemFull;
    }
    // Marks start at zero, one byte per slot, so the hook has to mark every entry still in use or
    // it will be freed.
    std::memset(marks, 0, LinkTable.count);
    gHooks.markUsed(marks, LinkTable.count);
    ErrCode result = kErrOk;
    if (rewrite) {
        if (gHooks.rewriteUnused) {
            gHooks.rewriteUnused(marks, LinkTable.count);
        }
    } else {
        for (uint16_t i = 0; i < LinkTable.count && !result; ++i) {
            if (Entry(i) && !marks[i]) {
                result = LinkFree(i, true);
                if (!result) {
                    *slot = i;
                }
            }
        }
    }
    MemFree(marks, LinkTable.count);
    return result;
}
