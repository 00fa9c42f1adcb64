// Named charts and the chart table.
#include "charts/model/names.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/addr.h"
#include "charts/model/assign.h"
#include "charts/model/journal.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "commands/macrocmds/common.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "display/classic/hooks.h"
#include "model/cells/refnode.h"
#include "model/names/nametable.h"
#include "model/names/rangenames.h"

namespace {

// The four event codes are what WithEvent passes to the hooks, one for each chart menu operation
// below.
constexpr uint16_t kEventDeleteAll = 585;
constexpr uint16_t kEventUseNamed = 600;
constexpr uint16_t kEventSaveAs = 601;
constexpr uint16_t kEventDeleteNamed = 602;
constexpr ResTextId kTextUniqueBase = 3391;
constexpr uint8_t kTagText = 2;
// The file prefix of chart names is that of references.
constexpr char kPrefixOpen[] = "<<";
constexpr char kPrefixClose[] = ">>";
constexpr int kIdLimit = 65536;
constexpr char kChartRefMark = '*';
constexpr int kChartSlotSelection = 59;

// One table serves every file: entries are found by name and file together. It stays null until
// the first insert, so readers test for null, and ChartTableRelease drops it once no open file has
// a chart left.
NameTable* g_table = nullptr;
// The file in which a chart name without a prefix is looked up, and the file that ChartIdAllocate,
// ChartFindByKey and ChartDelete work on. It must be set before those calls; NameFileScope puts it
// back where the change is only for the length of a call.
FileId g_nameFile = 0;
// Set only while ChartWorkingDelete runs, so that the charts of a locked file can go too;
// ChartFileLocked then answers 0 for any file.
bool g_lockTestOff = false;

// The undo log answers 9491 while it does not record: nothing to keep then.
ErrCode Journalled(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

// Only ASCII letters are folded. The end of text inside the prefix counts as no match, so nothing
// past the terminator is read.
bool StartsWithNoCase(const char* text, const char* with) {
    for (; *with != 0; ++text, ++with) {
        char a = *text;
        char b = *with;
        if (a >= 'a' && a <= 'z') {
            a = static_cast<char>(a - 'a' + 'A');
        }
        if (b >= 'a' && b <= 'z') {
            b = static_cast<char>(b - 'a' + 'A');
        }
        if (a == 0 || a != b) {
            return false;
        }
    }
    return true;
}

// The operations of the chart menu ask the event hooks first: 1 skips the
// operation (answer 0), another answer is the result.
template <typename Fn>
ErrCode WithEvent(uint16_t event, Fn fn) {
    // A skipped or refused operation returns from here, so the after hook sees only operations
    // that really ran.
    if (EventBeforeBit(event)) {
        uint16_t answer = EventNotify(event);
        if (answer == 1) {
            return kErrOk;
        }
        if (answer != 0) {
            return answer;
        }
    }
    ErrCode result = fn();
    // The after hook gets the result and its answer replaces it.
    return EventAfterBit(event) ? EventNotifyPost(event, result) : result;
}

// Takes the name file when declared and restores it on every way out, early error returns
// included.
struct NameFileScope {
    FileId saved = ChartNameFile();
    ~NameFileScope() { ChartNameFileSet(saved); }
};

// The first free key of the file's charts, and the key-0 charts' ids.
struct KeyMap {
    uint8_t used[kChartKeys] = {};
    uint32_t keyZero = 0;
    uint32_t nextId = 0;
    uint32_t windowStart = 0;
    uint8_t window[kChartKeys] = {};
};

// Notes one chart of the walk: a key from kChartFirstKey up marks its slot in used, a key of 0 is
// counted with its id. The answer 0 keeps the walk going to the last chart.
int MarkKey(uint8_t* chart, void* ctx) {
    auto* map = static_cast<KeyMap*>(ctx);
    uint8_t key = chart[kChartOffKind];
    if (key >= kChartFirstKey) {
        map->used[key - kChartFirstKey] = 1;
    } else if (key == 0) {
        ++map->keyZero;
        uint32_t id = MemRd16(chart + kChartOffId);
        // nextId ends one past the highest id, not at the first gap: ids 0 and 7 give 8.
        if (id + 1 > map->nextId) {
            map->nextId = id + 1;
        }
    }
    return 0;
}

int MarkWindow(uint8_t* chart, void* ctx) {
    auto* map = static_cast<KeyMap*>(ctx);
    if (chart[kChartOffKind] == 0) {
        uint32_t id = MemRd16(chart + kChartOffId);
        // Only ids of the present window are marked, so a small array serves the whole 16-bit
        // range, one walk for each window.
        if (id >= map->windowStart && id < map->windowStart + kChartKeys) {
            map->window[id - map->windowStart] = 1;
        }
    }
    return 0;
}

struct KeyFind {
    int key;
    int id;
    uint8_t* found;
};

int MatchKey(uint8_t* chart, void* ctx) {
    auto* f = static_cast<KeyFind*>(ctx);
    // A key other than 0 belongs to one chart of the file, so the id counts only among the key-0
    // charts.
    if (chart[kChartOffKind] == f->key && (f->key != 0 || MemRd16(chart + kChartOffId) == f->id)) {
        f->found = chart;
        return 1;
    }
    return 0;
}

// The name part must fit in the 16 bytes of a chart name.
ErrCode NameFits(const char* name) { return std::strlen(name) + 1 > kChartNameBytes ? kErrFileTooLong : kErrOk; }

// Blocks that hang off a record: pointer offset, count offset (0 for
// fixed-size blocks) and the bytes of one entry or of the block.
struct BlockField {
    uint32_t pointer;
    uint32_t count;
    uint32_t bytes;
};
// ChartPartsRelease, CopyBlock and the error paths of ChartDeepCopy all run over this table. A
// block pointer missing here would be neither freed nor copied, and two records would end up
// sharing one block. The texts and the legends are handled apart from it.
constexpr BlockField kBlocks[] = {
    {kChartOffSeriesList, kChartOffSeriesCount, kChartSeriesEntryBytes},
    {kChartOffTextFonts, 0, kChartTextFontsBytes},
    {kChartOffStyleBlock, 0, kChartStyleBlockBytes},
    {kChartOffKeyedValues, kChartOffKeyedValuesCount, kChartKeyedValueBytes},
    {kChartOffKeyedStyles, kChartOffKeyedStylesCount, kChartKeyedStyleBytes},
};

uint32_t BlockSize(const uint8_t* chart, const BlockField& b) {
    // The size comes from the count in the record, so it must be taken before that count is
    // cleared.
    return b.count != 0 ? MemRd16(chart + b.count) * b.bytes : b.bytes;
}

ErrCode CopyBlock(uint8_t* target, const uint8_t* source, const BlockField& b) {
    // The target began as a byte copy, so this pointer still leads to the source's block. It is
    // cleared before anything can fail, or both records would own the block.
    ChartPtrSet(target, b.pointer, nullptr);
    const uint8_t* from = ChartPtrGet(source, b.pointer);
    uint32_t size = BlockSize(source, b);
    if (from == nullptr || size == 0) {
        // A null pointer goes with a count of 0; a count left standing would send later loops
        // through a list that is not there.
        if (b.count != 0) {
            MemWr16(target + b.count, 0);
        }
        return kErrOk;
    }
    uint8_t* block = nullptr;
    if (ErrCode e = ChartBlockAlloc(size, &block)) {
        if (b.count != 0) {
            MemWr16(target + b.count, 0);
        }
        return e;
    }
    if (block == nullptr) {
        return kErrMemFull;
    }
    std::memcpy(block, from, size);
    ChartPtrSet(target, b.pointer, block);
    return kErrOk;
}

// The range of a source slot given to the same slot of the target.
ErrCode CopySlot(int slot, FileId sourceFile, FileId targetFile, uint8_t* target, const uint8_t* source) {
    uint32_t from = ChartRangeNode(slot, sourceFile, source);
    if (from == 0) {
        return kErrOk;
    }
    char name[kChartNameBytes];
    // The name is the target's own for this slot, so the target's key and id must already be in
    // place. It is copied out because further calls follow before it is used.
    std::memcpy(name, ChartRangeName(slot, target), sizeof name);
    // A range known only as external text is declared again from that text and gets no watch.
    if (const char* external = RangeNameExternalText(from)) {
        if (ErrCode e = RangeNameExternalNew(name, external, targetFile)) {
            return e;
        }
        return kErrOk;
    }
    RangeRecord r;
    // A name without a usable range is passed over and does not fail the copy.
    if (RangeNameRange(from, &r) != kErrOk) {
        return kErrOk;
    }
    if (ErrCode e = RangeNameHiddenAssign(name, r.start, r.end, targetFile)) {
        return e;
    }
    return ChartWatch(slot, target);
}

}  // namespace

FileId ChartNameFile() { return g_nameFile; }
void ChartNameFileSet(FileId file) { g_nameFile = file; }
void ChartNameFileReset() { g_nameFile = FileCurrent(); }
NameTable* ChartNameTable() { return g_table; }

void ChartNamesReset() {
    // Forgetting is no change a user could undo: the table goes at once.
    int16_t state = UndoState();
    // Undo is switched off only around the table's deletion, and the earlier state is put back
    // afterwards.
    UndoSetState(kUndoNotRecording);
    NameTableDelete(&g_table);
    UndoSetState(state);
    g_table = nullptr;
    g_nameFile = 0;
    g_lockTestOff = false;
}

// Splits a text into file and chart name. The file is written only when a prefix was resolved and
// the rest has passed, so callers load their default first and keep it on every error.
// "<<SALES>>PIE" gives the open file SALES and the name PIE. The name is zeroed to its full 16
// bytes, which lets callers copy it whole into an undo record.
ErrCode ChartNameParse(const char* text, FileId* file, char name[16]) {
    std::memset(name, 0, kChartNameBytes);
    if (text == nullptr) {
        text = "";
    }
    if (!StartsWithNoCase(text, kPrefixOpen)) {
        // The terminator counts, so 15 bytes is the longest name.
        if (ErrCode e = NameFits(text)) {
            return e;
        }
        std::strcpy(name, text);
        return kErrOk;
    }
    const size_t open = std::strlen(kPrefixOpen);
    const size_t close = std::strlen(kPrefixClose);
    const char* part = text + open;
    const char* p = part;
    for (;;) {
        // An opened bracket that never closes is a bad path, not a chart name that happens to
        // begin with the bracket.
        if (*p == 0) {
            return kErrFileBadPath;
        }
        if (StartsWithNoCase(p, kPrefixClose)) {
            // <<A>><<B>>: the second bracket names the file.
            if (StartsWithNoCase(p + close, kPrefixOpen)) {
                // With "<<A>><<B>>X" the part restarts at B, the second closing bracket is
                // followed by X and ends the loop, and X is left as the chart name.
                part = p + close + open;
                p = part;
                continue;
            }
            break;
        }
        // Steps by whole characters, so a later byte of a multi-byte character is not taken for a
        // bracket. A length of 0 or less still moves one byte, or the loop would not end.
        int n = TmbcsCharLenAt(p);
        p += n > 0 ? n : 1;
    }
    size_t partLength = static_cast<size_t>(p - part);
    // Leaves room for the terminator in filePart.
    if (partLength >= kChartFilePartMax) {
        return kErrFileBadPath;
    }
    char filePart[kChartFilePartMax];
    std::memcpy(filePart, part, partLength);
    filePart[partLength] = 0;
    FileSpec spec;
    if (ErrCode e = FileSpecParse(&spec, filePart, FileDefaultDir(), FileWriteExt())) {
        return e;
    }
    FileId found = -1;
    // Only a file that is already open can be named; nothing is opened here.
    if (!FileFindOpen(&spec, &found)) {
        return kErrFileBadPath;
    }
    const char* rest = p + close;
    if (ErrCode e = NameFits(rest)) {
        return e;
    }
    if (file != nullptr) {
        *file = found;
    }
    std::strcpy(name, rest);
    return kErrOk;
}

// Finds a chart by name, in the file of its prefix or else in the name file, which is left
// unchanged. A null out makes it a plain test of existence, and a table not yet made means the
// chart is absent.
ErrCode ChartNameLookup(const char* text, uint8_t** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    FileId file = g_nameFile;
    char name[kChartNameBytes];
    if (ErrCode e = ChartNameParse(text, &file, name)) {
        return e;
    }
    auto* chart = g_table != nullptr ? static_cast<uint8_t*>(NameTableFind(g_table, name, file)) : nullptr;
    if (chart == nullptr) {
        return kErrChartAbsent;
    }
    if (out != nullptr) {
        *out = chart;
    }
    return kErrOk;
}

// The given file is only the default: a prefix inside the text still wins.
ErrCode ChartNameLookupIn(FileId file, const char* text, uint8_t** out) {
    NameFileScope scope;
    ChartNameFileSet(file);
    return ChartNameLookup(text, out);
}

// Checks the form of a name, not whether the chart exists, and leaves the name file at the file
// the prefix named. The answer 2 means another file with an empty chart name, such as "<<B>>"
// while the name file is A. Since the name file has then moved to B, the same text asked again
// gives 0.
int ChartNameCheck(const char* text) {
    char name[kChartNameBytes];
    FileId file = g_nameFile;
    if (ErrCode e = ChartNameParse(text, &file, name)) {
        return e;
    }
    bool other = file != g_nameFile;
    g_nameFile = file;
    return other && name[0] == 0 ? 2 : 0;
}

ErrCode ChartNameExists(const char* text) {
    int check = ChartNameCheck(text);
    // In a glue command the form alone decides, and a missing chart is no error.
    if (check != 0 || InGlueCommand()) {
        return static_cast<ErrCode>(check);
    }
    return ChartNameLookup(text, nullptr);
}

ErrCode ChartRefFromName(uint32_t node, uint8_t** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    const char* text = node != 0 ? RangeNameText(node) : nullptr;
    if (text == nullptr || text[0] != kChartRefMark) {
        return kErrBadRef;
    }
    // The mark is stepped over, and the rest is looked up in the file that owns the name node,
    // whatever the name file is.
    return ChartNameLookupIn(RangeNameOwner(node), text + 1, out);
}

// Reads a reference such as "*PIE" and moves the cursor only on success, so after an error the
// caller can try the text as something else. A node passed in as non-zero is kept; only a zero one
// is declared.
ErrCode ChartRefParse(const char** cursor, uint32_t* node) {
    const char* p = *cursor;
    // A reference into an unknown file cannot name a chart.
    if (StartsWithNoCase(p, kPrefixOpen) && p[std::strlen(kPrefixOpen)] == '?') {
        return kErrBadRef;
    }
    if (*p != kChartRefMark) {
        return kErrBadRef;
    }
    const char separator = ArgSeparatorChar();
    const char* end = p + 1;
    // The name runs up to the argument separator or the end. With a comma as separator, "*PIE,5"
    // gives "*PIE" and the cursor stops on the comma.
    while (*end != 0 && *end != separator) {
        int n = TmbcsCharLenAt(end);
        end += n > 0 ? n : 1;
    }
    std::string text(p, end);
    // The mark is left out of the lookup but stays in the declared name, where ChartRefFromName
    // tests for it.
    if (ChartNameLookup(text.c_str() + 1, nullptr) != kErrOk) {
        return kErrChartAbsent;
    }
    if (*node == 0) {
        *node = RangeNameDeclare(text.c_str(), FileCurrent());
        if (*node == 0) {
            return kErrMemFull;
        }
    }
    *cursor = end;
    return kErrOk;
}

void ChartNameGet(const uint8_t* chart, char name[16]) {
    std::memset(name, 0, kChartNameBytes);
    if (chart == nullptr || chart[kChartOffKind] == kChartKindWorking || g_table == nullptr) {
        return;
    }
    // Only a record of the table has a name.
    struct Find {
        const uint8_t* chart;
        bool found;
    } find{chart, false};
    // The record is searched for by address, because NameEntryText may only be asked about data
    // that the table holds.
    NameTableWalkAll(
        g_table,
        [](int, int16_t, void* data, void* ctx) {
            auto* f = static_cast<Find*>(ctx);
            if (data == f->chart) {
                f->found = true;
                return 1;
            }
            return 0;
        },
        &find);
    if (find.found) {
        // Copies at most 15 bytes over the zeroed buffer, so the name is always terminated.
        std::strncpy(name, NameEntryText(chart), kChartNameBytes - 1);
    }
}

// Runs a routine over the named charts of one file. A non-zero answer stops the walk and becomes
// the result; 0 means it reached the end or there was no table.
int ChartNamedWalk(FileId file, int (*routine)(uint8_t* chart, void* ctx), void* ctx) {
    if (g_table == nullptr || routine == nullptr) {
        return 0;
    }
    struct Walk {
        int (*routine)(uint8_t*, void*);
        void* ctx;
        int answer;
    } walk{routine, ctx, 0};
    NameTableWalk(
        g_table, file,
        [](void* data, void* c) {
            auto* w = static_cast<Walk*>(c);
            w->answer = w->routine(static_cast<uint8_t*>(data), w->ctx);
            return w->answer != 0 ? 1 : 0;
        },
        &walk);
    return walk.answer;
}

// Gives a new chart of the name file its identity. While a key is free it takes the lowest one
// with id 0; after that charts share key 0 and are told apart by id. The name file must therefore
// be the file the chart is going into.
ErrCode ChartIdAllocate(uint8_t* key, uint16_t* id) {
    KeyMap map;
    ChartNamedWalk(g_nameFile, MarkKey, &map);
    for (int i = 0; i < kChartKeys; ++i) {
        if (map.used[i] == 0) {
            *key = static_cast<uint8_t>(i + kChartFirstKey);
            *id = 0;
            return kErrOk;
        }
    }
    *key = 0;
    if (map.keyZero >= kIdLimit - 1) {
        return kErrChartKeysFull;
    }
    // The usual case needs no search: one past the highest id is free. Only when id 65535 is in
    // use does nextId reach 65536 and the gaps have to be looked for.
    if (map.nextId < kIdLimit) {
        *id = static_cast<uint16_t>(map.nextId);
        return kErrOk;
    }
    for (map.windowStart = 0; map.windowStart < kIdLimit; map.windowStart += kChartKeys) {
        std::memset(map.window, 0, sizeof map.window);
        ChartNamedWalk(g_nameFile, MarkWindow, &map);
        // The second bound stops the last window at id 65535, since the window size need not
        // divide 65536.
        for (uint32_t i = 0; i < kChartKeys && map.windowStart + i < kIdLimit; ++i) {
            if (map.window[i] == 0) {
                *id = static_cast<uint16_t>(map.windowStart + i);
                return kErrOk;
            }
        }
    }
    return kErrChartKeysFull;
}

// The record is handed out zero-filled. Success is judged by the data pointer, so null means no
// memory.
ErrCode ChartTableInsert(NameTable** table, const char* name, uint16_t size, uint8_t** out, FileId file) {
    *out = nullptr;
    void* data = nullptr;
    NameTableInsert(table, name, file, size, &data);
    if (data == nullptr) {
        return kErrMemFull;
    }
    std::memset(data, 0, size);
    *out = static_cast<uint8_t*>(data);
    return kErrOk;
}

ErrCode ChartNameFindOrCreate(const char* name, uint8_t** out) {
    *out = nullptr;
    FileId file = g_nameFile;
    char text[kChartNameBytes];
    if (ErrCode e = ChartNameParse(name, &file, text)) {
        return e;
    }
    if (g_table != nullptr) {
        if (auto* chart = static_cast<uint8_t*>(NameTableFind(g_table, text, file))) {
            *out = chart;
            return kErrOk;
        }
    }
    // ChartIdAllocate works on the name file, so that is set to the chart's file for the rest of
    // the call.
    NameFileScope scope;
    ChartNameFileSet(file);
    uint8_t key = 0;
    uint16_t id = 0;
    if (ErrCode e = ChartIdAllocate(&key, &id)) {
        return e;
    }
    // 1 kind byte, 16 name bytes and 2 for the file make 19. It is journalled before the insert,
    // so undo knows of the chart from the moment it exists.
    uint8_t record[19] = {kChartUndoCreate};
    std::memcpy(record + 1, text, kChartNameBytes);
    MemWr16(record + 17, static_cast<uint16_t>(file));
    if (ErrCode e = Journalled(UndoRecordBytes(kUndoTypeChart, record, sizeof record))) {
        return e;
    }
    uint8_t* chart = nullptr;
    if (ErrCode e = ChartTableInsert(&g_table, text, kChartRecordBytes, &chart, file)) {
        // The insert failed, so the record just written would have undo remove a chart that was
        // never made. It exists only if the log was recording.
        if (UndoIsRecording()) {
            UndoDropNewest();
        }
        return e;
    }
    chart[kChartOffKind] = key;
    MemWr16(chart + kChartOffId, id);
    MemWr16(chart + kChartOffFileId, static_cast<uint16_t>(file));
    *out = chart;
    return kErrOk;
}

char* ChartUniqueName(char* buffer) {
    NameFileScope scope;
    ChartNameFileSet(FileCurrent());
    // The base and the number stay within the 15 characters of a name.
    char base[kChartNameBytes];
    ResTextCopy(kTextUniqueBase, base, kChartNameBytes - 5);
    char made[32];
    for (unsigned n = 1;; ++n) {
        // The number is held to five digits: a base of 10 characters and 99999 still make 15.
        std::snprintf(made, sizeof made, "%s%u", base, n % 100000u);
        std::memcpy(buffer, made, kChartNameBytes - 1);
        buffer[kChartNameBytes - 1] = 0;
        if (ChartNameLookup(buffer, nullptr) != kErrOk) {
            return buffer;
        }
    }
}

// Searches the name file only; the id is ignored unless the key is 0.
uint8_t* ChartFindByKey(int key, int id) {
    KeyFind find{key, id, nullptr};
    ChartNamedWalk(g_nameFile, MatchKey, &find);
    return find.found;
}

// Makes a chart from the selection; the two numbers are not used. A null or empty name is replaced
// by a made-up one.
ErrCode ChartCreateFromSelection(const char* name, int, int) {
    char text[kChartNameBytes];
    if (name == nullptr || name[0] == 0) {
        name = ChartUniqueName(text);
    } else if (ChartNameLookup(name, nullptr) == kErrOk) {
        return kErrChartNameUsed;
    }
    uint8_t* chart = nullptr;
    if (ErrCode e = ChartNameFindOrCreate(name, &chart)) {
        return e;
    }
    ChartRecordInit(chart);
    chart[kChartOffOptionBits] |= 0x62;
    // The chart's working range: the selection's first range or the cell
    // pointer.
    RangeRecord range = macrocmds::SelectionOrPointer();
    if (ErrCode e = ChartSlotDefine(kChartSlotSelection, chart, range.start, range.end)) {
        return e;
    }
    return ChartAssignFromRange(chart, range);
}

int ChartFileLocked(FileId file) { return !g_lockTestOff && FileIsLocked(file) ? 1 : 0; }

// Gives an array of far text pointers its own copies, in place; null entries stay null.
ErrCode ChartTextsDup(int count, uint8_t* array) {
    for (int i = 0; i < count; ++i) {
        const char* text = static_cast<const char*>(MemNearOf(MemRd32(array + 4 * i)));
        if (text == nullptr) {
            continue;
        }
        size_t n = std::strlen(text) + 1;
        char* copy = static_cast<char*>(PoolAlloc(kPoolGeneral, static_cast<uint32_t>(n), kTagText));
        if (copy == nullptr) {
            // Clears this entry and all after it, which still point at the source's texts. With 6
            // entries and a failure at index 2, entries 2 to 5 (16 bytes) become 0, while 0 and 1
            // keep their copies.
            std::memset(array + 4 * i, 0, 4 * static_cast<size_t>(count - i));
            return kErrMemFull;
        }
        std::memcpy(copy, text, n);
        MemWr32(array + 4 * i, MemFarOf(copy));
    }
    return kErrOk;
}

// Empties a chart of all it owns but leaves the record itself in place, for ChartDelete to remove
// or for a copy to fill. Order matters: the whole record is journalled before any pointer is
// cleared, and legends go before the series list that holds them.
ErrCode ChartPartsRelease(uint8_t* chart, FileId file) {
    if (chart == nullptr) {
        return kErrOk;
    }
    ChartUnwatchAll(chart);
    if (ErrCode e = Journalled(ChartJournalField(chart, 0, kChartRecordBytes))) {
        return e;
    }
    uint8_t* saved = ChartCurrent();
    // The range names are deleted with this chart as the current one; the earlier current chart
    // comes back on both ways out.
    ChartCurrentSet(chart);
    for (int slot = 0; slot < kChartWatchedSlots; ++slot) {
        uint32_t node = ChartRangeNode(slot, file, chart);
        if (node == 0) {
            continue;
        }
        if (ErrCode e = RangeNameDelete(node)) {
            ChartCurrentSet(saved);
            return e;
        }
    }
    ChartCurrentSet(saved);
    for (int i = 0; i < kChartTexts; ++i) {
        auto* text = reinterpret_cast<char*>(ChartPtrGet(chart, kChartOffTexts + 4 * i));
        if (text == nullptr) {
            continue;
        }
        // The free is deferred, not done at once, because the journalled record still holds this
        // pointer and undo would bring it back.
        if (ErrCode e = Journalled(UndoDeferFree(text, static_cast<uint32_t>(std::strlen(text) + 1)))) {
            return e;
        }
        ChartPtrSet(chart, kChartOffTexts + 4 * i, nullptr);
    }
    uint8_t* list = ChartPtrGet(chart, kChartOffSeriesList);
    for (int i = 0; list != nullptr && i < ChartSeriesCount(chart); ++i) {
        uint8_t* entry = list + kChartSeriesEntryBytes * i;
        auto* legend = static_cast<char*>(MemNearOf(MemRd32(entry + kSeriesOffLegend)));
        if (legend == nullptr) {
            continue;
        }
        // The entry lies in the series block, outside the record, so the record's journal does not
        // cover it and these 4 bytes need their own.
        if (ErrCode e = Journalled(ChartJournalBytes(entry + kSeriesOffLegend, 4))) {
            return e;
        }
        if (ErrCode e = Journalled(UndoDeferFree(legend, static_cast<uint32_t>(std::strlen(legend) + 1)))) {
            return e;
        }
        MemWr32(entry + kSeriesOffLegend, 0);
    }
    for (const BlockField& b : kBlocks) {
        if (uint8_t* block = ChartPtrGet(chart, b.pointer)) {
            // The size depends on the count, which is why the count is cleared only afterwards.
            if (ErrCode e = Journalled(UndoDeferFree(block, BlockSize(chart, b)))) {
                return e;
            }
        }
        ChartPtrSet(chart, b.pointer, nullptr);
        if (b.count != 0) {
            MemWr16(chart + b.count, 0);
        }
    }
    return kErrOk;
}

// The chart must belong to the name file: the lock test and the search for its range names both
// use that file.
ErrCode ChartDelete(uint8_t* chart) {
    if (chart == nullptr) {
        return kErrOk;
    }
    FileId file = g_nameFile;
    if (ChartFileLocked(file)) {
        return kErrFileSealed;
    }
    SheetBitSet(FileFirstSheet(file));
    if (ErrCode e = ChartPartsRelease(chart, file)) {
        return e;
    }
    // The current chart must not point at a removed record, so the current file's working chart
    // takes its place first.
    if (ChartCurrent() == chart) {
        ChartCurrentSet(ChartWorkingOf(FileCurrent()));
    }
    return Journalled(NameTableRemove(g_table, chart));
}

// Turns a byte copy into an independent chart. The target must already hold the source's record
// with its own key and id, as CopyKeepingIdentity leaves it; until this has run, its pointers are
// the source's.
ErrCode ChartDeepCopy(FileId sourceFile, FileId targetFile, uint8_t* target, const uint8_t* source) {
    // What belongs to the source alone: its watches and its blocks.
    std::memset(target + kChartOffWatchCount, 0, kChartKeptBytes - 2);
    if (ErrCode e = ChartTextsDup(kChartTexts, target + kChartOffTexts)) {
        // ChartTextsDup has cleaned up the text pointers, but the block pointers are still the
        // source's and must go too.
        for (const BlockField& b : kBlocks) {
            ChartPtrSet(target, b.pointer, nullptr);
            if (b.count != 0) {
                MemWr16(target + b.count, 0);
            }
        }
        return e;
    }
    ErrCode result = kErrOk;
    for (const BlockField& b : kBlocks) {
        // After a failure the loop goes on only to clear the remaining pointers, so that none of
        // the source's blocks stays in the target.
        if (result != kErrOk) {
            ChartPtrSet(target, b.pointer, nullptr);
            if (b.count != 0) {
                MemWr16(target + b.count, 0);
            }
            continue;
        }
        result = CopyBlock(target, source, b);
    }
    if (result != kErrOk) {
        return result;
    }
    // The series list was copied byte for byte, so its legends still point at the source's texts
    // until each is duplicated.
    uint8_t* list = ChartPtrGet(target, kChartOffSeriesList);
    for (int i = 0; list != nullptr && i < ChartSeriesCount(target); ++i) {
        if (ErrCode e = ChartTextsDup(1, list + kChartSeriesEntryBytes * i + kSeriesOffLegend)) {
            return e;
        }
    }
    for (int slot = 0; slot < kChartWatchedSlots; ++slot) {
        if (ErrCode e = CopySlot(slot, sourceFile, targetFile, target, source)) {
            return e;
        }
    }
    return kErrOk;
}

namespace {

// The current chart's record over another one, keeping that one's key and
// id; the caller has journalled the target whole.
void CopyKeepingIdentity(uint8_t* target, const uint8_t* source, FileId file) {
    // The key and id tell this chart from the others of its file, so they must survive the copy;
    // the file id is rewritten for the same reason.
    uint8_t key = target[kChartOffKind];
    uint8_t id[2] = {target[kChartOffId], target[kChartOffId + 1]};
    std::memcpy(target, source, kChartRecordBytes);
    target[kChartOffKind] = key;
    target[kChartOffId] = id[0];
    target[kChartOffId + 1] = id[1];
    MemWr16(target + kChartOffFileId, static_cast<uint16_t>(file));
}

}  // namespace

ErrCode ChartSaveAs(const char* name) {
    return WithEvent(kEventSaveAs, [name]() -> ErrCode {
        uint8_t* current = ChartCurrent();
        if (current == nullptr) {
            return kErrChartAbsent;
        }
        FileId file = g_nameFile;
        char text[kChartNameBytes];
        if (ErrCode e = ChartNameParse(name, &file, text)) {
            return e;
        }
        // The lookup below gets the text without its prefix, so the name file must already be the
        // right one. It is not put back afterwards.
        g_nameFile = file;
        if (ChartFileLocked(file)) {
            return kErrFileSealed;
        }
        uint8_t* existing = nullptr;
        // Saving a chart over itself must stop here, or the release below would empty the very
        // chart being copied.
        if (ChartNameLookup(text, &existing) == kErrOk && existing == current) {
            return kErrOk;
        }
        if (ErrCode e = Journalled(FileMarkModified(file))) {
            return e;
        }
        uint8_t* named = nullptr;
        if (ErrCode e = ChartNameFindOrCreate(text, &named)) {
            return e;
        }
        // A new chart passes through here as well: this call journals the record whole, as
        // CopyKeepingIdentity requires.
        if (ErrCode e = ChartPartsRelease(named, file)) {
            return e;
        }
        CopyKeepingIdentity(named, current, file);
        named[kChartOffGroupRange] = 0;
        return ChartDeepCopy(ChartFileOf(current), file, named, current);
    });
}

// The reverse of ChartSaveAs: the current chart gives up its parts and takes those of the named
// one, keeping its own key, id and file.
ErrCode ChartUseNamed(const char* name) {
    return WithEvent(kEventUseNamed, [name]() -> ErrCode {
        uint8_t* current = ChartCurrent();
        if (current == nullptr) {
            return kErrChartAbsent;
        }
        uint8_t* named = nullptr;
        if (ErrCode e = ChartNameLookup(name, &named)) {
            return e;
        }
        if (named == current) {
            return kErrOk;
        }
        FileId file = ChartFileOf(current);
        if (ErrCode e = ChartPartsRelease(current, file)) {
            return e;
        }
        CopyKeepingIdentity(current, named, file);
        ErrCode e = ChartDeepCopy(ChartFileOf(named), file, current, named);
        // Announced even when the deep copy failed, since the record has been overwritten by then.
        ChartChanged();
        return e;
    });
}

ErrCode ChartDeleteNamed(const char* name) {
    return WithEvent(kEventDeleteNamed, [name]() -> ErrCode {
        FileId file = g_nameFile;
        char text[kChartNameBytes];
        // The lookup below does not tell which file the name led to, so the name is parsed here as
        // well to learn it for ChartDelete.
        if (ErrCode e = ChartNameParse(name, &file, text)) {
            return e;
        }
        uint8_t* chart = nullptr;
        ErrCode e = ChartNameLookup(name, &chart);
        // In a glue command, deleting a chart that is not there counts as done.
        if (e == kErrChartAbsent && InGlueCommand()) {
            return kErrOk;
        }
        if (e != kErrOk) {
            return e;
        }
        NameFileScope scope;
        g_nameFile = file;
        return ChartDelete(chart);
    });
}

namespace {

int FirstChart(uint8_t* chart, void* ctx) {
    *static_cast<uint8_t**>(ctx) = chart;
    return 1;
}

ErrCode DeleteAllOf(FileId file) {
    NameFileScope scope;
    g_nameFile = file;
    // Each deletion removes an entry from the table, so the walk starts afresh for the first
    // remaining chart instead of going on. On an error the charts already deleted stay deleted.
    for (;;) {
        uint8_t* chart = nullptr;
        ChartNamedWalk(file, FirstChart, &chart);
        if (chart == nullptr) {
            return kErrOk;
        }
        if (ErrCode e = ChartDelete(chart)) {
            return e;
        }
    }
}

}  // namespace

// Deletes the charts of the name file only; the table goes afterwards only if no other open file
// has charts.
ErrCode ChartDeleteAll() {
    return WithEvent(kEventDeleteAll, []() -> ErrCode {
        if (ErrCode e = DeleteAllOf(g_nameFile)) {
            return e;
        }
        return ChartTableRelease(&g_table);
    });
}

// Appends the current file's named charts to the list without clearing it first.
ErrCode ChartNamesList(std::vector<RangeNameItem>* list) {
    ChartNamedWalk(
        FileCurrent(),
        [](uint8_t* chart, void* ctx) {
            RangeNameItem item;
            item.text = NameEntryText(chart);
            item.kind = kItemChart;
            item.file = ChartFileOf(chart);
            static_cast<std::vector<RangeNameItem>*>(ctx)->push_back(std::move(item));
            return 0;
        },
        list);
    return kErrOk;
}

// Deletes the table only when it is empty for every open file. A table still in use is kept and is
// no error, so callers may try this after any deletion.
ErrCode ChartTableRelease(NameTable** table) {
    if (table == nullptr || *table == nullptr) {
        return kErrOk;
    }
    for (int i = 0; i < FileCount(); ++i) {
        void* any = nullptr;
        NameTableWalk(
            *table, FileNumberAt(i),
            [](void* data, void* ctx) {
                *static_cast<void**>(ctx) = data;
                return 1;
            },
            &any);
        if (any != nullptr) {
            return kErrOk;
        }
    }
    NameTableDelete(table);
    *table = nullptr;
    return kErrOk;
}

// Removes a file's working chart together with all its named charts. There is no early return
// between setting the lock override and restoring it, so each step tests the error instead.
ErrCode ChartWorkingDelete(FileId file, bool detach) {
    uint8_t* working = ChartWorkingOf(file);
    if (working != nullptr && ChartCurrent() == working) {
        ChartCurrentSet(nullptr);
    }
    bool lockTest = g_lockTestOff;
    g_lockTestOff = true;
    ErrCode e = kErrOk;
    if (working != nullptr) {
        ChartUnwatchAll(working);
    }
    e = DeleteAllOf(file);
    // Deleting the current named chart made the working chart current.
    if (working != nullptr && ChartCurrent() == working) {
        ChartCurrentSet(nullptr);
    }
    if (e == kErrOk && working != nullptr) {
        // 1 kind byte, 2 for the file and 4 for the far address make 7. It is journalled before
        // the parts are released and before the record's own free is deferred.
        uint8_t record[7] = {kChartUndoWorkingDelete};
        MemWr16(record + 1, static_cast<uint16_t>(file));
        MemWr32(record + 3, MemFarOf(working));
        e = Journalled(UndoRecordBytes(kUndoTypeChart, record, sizeof record));
        if (e == kErrOk) {
            e = ChartPartsRelease(working, file);
        }
        if (e == kErrOk) {
            e = Journalled(UndoDeferFree(working, kChartRecordBytes));
        }
        // The file's long is cleared only when asked for and only after every earlier step has
        // succeeded.
        if (e == kErrOk && detach) {
            FileSetLong120(file, 0);
        }
    }
    g_lockTestOff = lockTest;
    if (e == kErrOk) {
        e = ChartTableRelease(&g_table);
    }
    return e;
}
