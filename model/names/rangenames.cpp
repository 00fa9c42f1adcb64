#include "model/names/rangenames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/files/filename.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "base/bytecode.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/links/linkcache.h"
#include "model/names/nametable.h"
#include "model/recalc/recalc.h"
#include "model/structure/structchange.h"

namespace {

constexpr uint8_t kNameTextTag = 20;
constexpr uint16_t kUndoNameCreated = 24;
constexpr uint16_t kUndoNameChanged = 25;
constexpr uint16_t kUndoNameNote = 27;
// The structure layer's record of a node's bytes (its replay copies them
// back): a 0 tag, the node's far address, its bytes.
constexpr uint16_t kUndoNodeBytes = 28;
constexpr uint8_t kNodeBytesTag = 0;
constexpr uint32_t kNodeRecordBytes = 12;  // kind, flags, corners, file id
// A name node that only this layer makes: while it lives, the nodes the
// table points at are the pools' own (the pools are reset with the model).
constexpr uint16_t kSentinelMark = 0xA5C3;
// The existed byte of a name's state record: the name stood for the name of
// its text in the open file recorded in place of the range.
constexpr uint8_t kStateStandsFor = 2;

// Caller data of a table entry.
struct Entry {
    FarAddr node;
    char* note;       // malloc'd copy, null when none
    char* reference;  // an external name's reference text (malloc'd), else null
    FarAddr* parts;   // a collection's range nodes (malloc'd), else null
    uint16_t partCount;
};

void FreeTexts(Entry* e) {
    std::free(e->note);
    e->note = nullptr;
    std::free(e->reference);
    e->reference = nullptr;
    std::free(e->parts);
    e->parts = nullptr;
    e->partCount = 0;
}

// Gives a collection's range nodes back (the pools live).
void FreeParts(Entry* e) {
    for (uint16_t i = 0; i < e->partCount; ++i) RefNodeFree(e->parts[i]);
    std::free(e->parts);
    e->parts = nullptr;
    e->partCount = 0;
}

struct State {
    NameTable* table = nullptr;
    FarAddr sentinel = 0;
    std::vector<FarAddr> index;  // kind-3 names
    bool unsorted = false;
    // Names that closed linked files give (kind 7): a linked range that one
    // of them covers exactly is that name, within its own link only.
    std::vector<FarAddr> linkedIndex;
    bool linkedUnsorted = false;
    // The file each link id named when its names were made.
    std::map<int16_t, std::string> linkPaths;
};

State& S() {
    static State s;
    return s;
}

bool Recorded(ErrCode e) { return e == kErrOk || e == kErrUndoNotRecording; }

void FreeEntries() {
    State& s = S();
    if (!s.table) return;
    NameTableWalkAll(s.table, [](int, int16_t, void* data, void*) {
        FreeTexts(static_cast<Entry*>(data));
        return 0;
    }, nullptr);
    NameTableUndoRemovals(false);
    NameTableDelete(&s.table);
    NameTableUndoRemovals(true);
    s.table = nullptr;
    s.index.clear();
    s.unsorted = false;
    s.linkedIndex.clear();
    s.linkedUnsorted = false;
    s.linkPaths.clear();
}

bool SentinelAlive() {
    State& s = S();
    if (!s.sentinel || !RefNodeIsNameNode(s.sentinel)) return false;
    const uint8_t* d = CellFarPtr(s.sentinel);
    return (d[0] & 0x0F) == kNodeNeverResolves && MemRd16(d + 10) == kSentinelMark;
}

// The table as of the pools that live now: when the model was reset under
// it, the entries point at nodes that are gone, so they are forgotten.
NameTable* Table() {
    State& s = S();
    if (s.table && !SentinelAlive()) FreeEntries();
    if (!s.table) s.sentinel = 0;
    return s.table;
}

ErrCode EnsureSentinel() {
    State& s = S();
    if (SentinelAlive()) return kErrOk;
    FarAddr n = RefNodeAlloc(kNodeNeverResolves);
    if (!n) return kErrMemFull;
    MemWr16(CellFarPtr(n) + 10, kSentinelMark);
    s.sentinel = n;
    return kErrOk;
}

Entry* EntryOf(FarAddr node) {
    NameTable* t = Table();
    const char* text = RefNodeName(node);
    if (!t || !text) return nullptr;
    return static_cast<Entry*>(NameTableFind(t, text, RangeNameOwner(node)));
}

uint8_t KindOf(FarAddr node) { return node ? static_cast<uint8_t>(CellFarPtr(node)[0] & 0x0F) : 0; }

void SetKind(FarAddr node, uint8_t kind) {
    uint8_t* d = CellFarPtr(node);
    d[0] = static_cast<uint8_t>((d[0] & 0xF0) | (kind & 0x0F));
}

// The range a name's target holds (no re-basing: names of open files); a
// name standing for another name holds none of its own.
bool TargetRangeOf(FarAddr node, RangeRecord* r) {
    FarAddr t = RefNodeTarget(node);
    if (!t || (KindOf(t) != kNodePlain && KindOf(t) != kNodeFormulaRange)) return false;
    const uint8_t* d = CellFarPtr(t);
    r->kind = kRangeKindPlain;
    r->flags = d[1];
    r->start = MemRd32(d + 2);
    r->end = MemRd32(d + 6);
    return r->start != kAddrNone;
}

// Whether a name's target is another name (a name standing for one of
// another file) rather than the range node it owns.
bool TargetIsName(FarAddr node) {
    FarAddr t = RefNodeTarget(node);
    return t && KindOf(t) != kNodePlain && KindOf(t) != kNodeFormulaRange;
}

void SetTargetRange(FarAddr node, const RangeRecord& r) {
    if (TargetIsName(node)) RefNodeSetTarget(node, 0);
    FarAddr t = RefNodeTarget(node);
    if (!t) {
        t = RefNodeAlloc(kNodePlain);
        if (!t) return;
        RefNodeSetTarget(node, t);
    }
    uint8_t* d = CellFarPtr(t);
    d[1] = r.flags;
    MemWr32(d + 2, r.start);
    MemWr32(d + 6, r.end);
    MemWr16(d + 10, static_cast<uint16_t>(RangeNameOwner(node)));
}

void DropTarget(FarAddr node) {
    if (TargetIsName(node)) RefNodeSetTarget(node, 0);
    if (FarAddr t = RefNodeTarget(node)) RefNodeRelease(t);
    RefNodeSetTarget(node, 0);
}

// ---- the range-to-name index ----

bool Single(const RangeRecord& r) { return r.start == r.end; }

// Single cells first; then by start, end (as unsigned addresses) and name.
int Compare(const RangeRecord& a, const RangeRecord& b) {
    if (Single(a) != Single(b)) return Single(a) ? -1 : 1;
    if (a.start != b.start) return a.start < b.start ? -1 : 1;
    if (a.end != b.end) return a.end < b.end ? -1 : 1;
    return 0;
}

RangeRecord IndexRange(FarAddr node) {
    RangeRecord r;
    TargetRangeOf(node, &r);
    return r;
}

bool RangeLess(FarAddr x, FarAddr y) {
    int c = Compare(IndexRange(x), IndexRange(y));
    if (c) return c < 0;
    return TmbcsCompare(RefNodeName(x), RefNodeName(y)) < 0;
}

// Whether an entry of the first index stands for a range now. A structure
// change that deletes a name's range makes it undefined behind the name
// layer's back, and its undo gives the range back the same way: such an
// entry stays in the index, after every defined one, until its node is no
// name any more.
bool Indexed(FarAddr n) { return RefNodeIsNameNode(n) && KindOf(n) == kNodeName; }

bool IndexLess(FarAddr x, FarAddr y) {
    const bool ix = Indexed(x), iy = Indexed(y);
    if (ix != iy) return ix;
    return ix ? RangeLess(x, y) : x < y;
}

void IndexPurgeAndSort() {
    State& s = S();
    s.index.erase(std::remove_if(s.index.begin(), s.index.end(),
                                 [](FarAddr n) { return !RefNodeIsNameNode(n); }),
                  s.index.end());
    // Structure changes move names' ranges in place, behind the index's
    // back; one pass tells whether the order still holds.
    if (!s.unsorted && std::is_sorted(s.index.begin(), s.index.end(), IndexLess)) return;
    std::stable_sort(s.index.begin(), s.index.end(), IndexLess);
    s.unsorted = false;
}

void IndexAdd(FarAddr node) {
    State& s = S();
    if (std::find(s.index.begin(), s.index.end(), node) == s.index.end()) s.index.push_back(node);
    s.unsorted = true;
}

void IndexRemove(FarAddr node) {
    State& s = S();
    s.index.erase(std::remove(s.index.begin(), s.index.end(), node), s.index.end());
    s.linkedIndex.erase(std::remove(s.linkedIndex.begin(), s.linkedIndex.end(), node), s.linkedIndex.end());
}

// The linked names' index is kept the same way: entries whose name is no
// longer a linked name are squeezed out before a lookup, and the order is
// restored only when it was lost.
void LinkedIndexAdd(FarAddr node) {
    State& s = S();
    if (std::find(s.linkedIndex.begin(), s.linkedIndex.end(), node) == s.linkedIndex.end())
        s.linkedIndex.push_back(node);
    s.linkedUnsorted = true;
}

void LinkedIndexPurgeAndSort() {
    State& s = S();
    s.linkedIndex.erase(std::remove_if(s.linkedIndex.begin(), s.linkedIndex.end(),
                                       [](FarAddr n) { return !RefNodeIsNameNode(n) || KindOf(n) != kNodeLinkedName; }),
                        s.linkedIndex.end());
    if (!s.linkedUnsorted && std::is_sorted(s.linkedIndex.begin(), s.linkedIndex.end(), RangeLess)) return;
    std::stable_sort(s.linkedIndex.begin(), s.linkedIndex.end(), RangeLess);
    s.linkedUnsorted = false;
}

// ---- undo ----

// Records a node's bytes so that its range or reference comes back.
ErrCode RecordNodeBytes(FarAddr node) {
    uint8_t payload[5 + kNodeRecordBytes];
    payload[0] = kNodeBytesTag;
    MemWr32(payload + 1, node);
    std::memcpy(payload + 5, CellFarPtr(node), kNodeRecordBytes);
    return UndoRecordBytes(kUndoNodeBytes, payload, sizeof payload);
}

// A name's state: owner, kind, existed, range, text, and an external
// name's reference text behind it.
std::string CollectionText(const Entry* e);
void StandInsFollow(const char* text, int16_t file);
void StandInsChanged(FarAddr name);
void NameDependantsChanged(FarAddr name);

ErrCode RecordNameState(const char* text, int16_t owner, FarAddr node) {
    const Entry* entry = node ? EntryOf(node) : nullptr;
    const char* reference = entry && entry->reference ? entry->reference : nullptr;
    // A collection comes back from the text of its ranges.
    std::string list = entry && entry->partCount ? CollectionText(entry) : std::string();
    if (!list.empty()) reference = list.c_str();
    size_t extra = reference ? std::strlen(reference) + 1 : 0;
    std::vector<uint8_t> p(13 + std::strlen(text) + 1 + extra);
    MemWr16(p.data(), static_cast<uint16_t>(owner));
    RangeRecord r;
    bool has = node && TargetRangeOf(node, &r);
    p[2] = node ? KindOf(node) : 0;
    p[3] = has ? r.flags : 0;
    MemWr32(p.data() + 4, has ? r.start : kAddrNone);
    MemWr32(p.data() + 8, has ? r.end : kAddrNone);
    p[12] = node ? 1 : 0;
    // A linked file's name standing for the open file's name of its text
    // keeps which file that was (the range is the open file's to keep).
    if (node && KindOf(node) == kNodeDoubleRef && TargetIsName(node)) {
        p[12] = kStateStandsFor;
        MemWr16(p.data() + 4, static_cast<uint16_t>(RangeNameOwner(RefNodeTarget(node))));
    }
    std::memcpy(p.data() + 13, text, std::strlen(text) + 1);
    if (reference) std::memcpy(p.data() + 13 + std::strlen(text) + 1, reference, extra);
    return UndoRecordBytes(kUndoNameChanged, p.data(), static_cast<uint16_t>(p.size()));
}

ErrCode RecordCreated(const char* text, int16_t owner) {
    std::vector<uint8_t> p(2 + std::strlen(text) + 1);
    MemWr16(p.data(), static_cast<uint16_t>(owner));
    std::memcpy(p.data() + 2, text, std::strlen(text) + 1);
    return UndoRecordBytes(kUndoNameCreated, p.data(), static_cast<uint16_t>(p.size()));
}

// ---- making and removing entries ----

FarAddr NewNode(uint8_t kind, const char* keyText, int16_t owner) {
    FarAddr node = RefNodeAlloc(kind);
    if (!node) return 0;
    size_t n = std::strlen(keyText) + 1;
    FarAddr text = CellHeapAlloc(kNameTextTag, static_cast<uint32_t>(n));
    if (!text) {
        RefNodeRelease(node);
        return 0;
    }
    std::memcpy(CellFarPtr(text), keyText, n);
    RefNodeSetHeader(node, text, owner);
    return node;
}

void FreeNode(FarAddr node) {
    DropTarget(node);
    const char* text = RefNodeName(node);
    if (text) {
        size_t n = std::strlen(text) + 1;
        uint8_t* d = CellFarPtr(node);
        FarAddr textFar = MemRd32(d - 6);
        CellHeapFree(textFar, static_cast<uint32_t>(n));
    }
    RefNodeRelease(node);
}

struct RefsTo {
    FarAddr name;
    bool any = false;
};

// Whether some formula's kind-5 node, or a linked file's name standing for
// it (kind 12), still points at the name.
bool Referenced(FarAddr name) {
    RefsTo c{name};
    RefNodeWalkAll(kWalkSkipRanges, [](void* ctx, FarAddr node, uint8_t kind, int, int) {
        RefsTo* x = static_cast<RefsTo*>(ctx);
        if (kind == kNodeNameRef && RefNodeTarget(node) == x->name) {
            x->any = true;
            return 1;
        }
        return 0;
    }, &c);
    if (!c.any && S().table) {
        NameTableWalkAll(S().table, [](int, int16_t, void* data, void* ctx) {
            RefsTo* x = static_cast<RefsTo*>(ctx);
            FarAddr n = static_cast<Entry*>(data)->node;
            if (n && KindOf(n) == kNodeDoubleRef && RefNodeTarget(n) == x->name) {
                x->any = true;
                return 1;
            }
            return 0;
        }, &c);
    }
    return c.any;
}

// A linked file's name standing for a name of the open file (kind 12 with a
// name node as its target, unlike an external name, which keeps a text).
bool StandsForName(FarAddr node) { return KindOf(node) == kNodeDoubleRef && TargetIsName(node); }

// Takes a name out of the table. A name that formulas still point at stays
// as an undefined name.
void RemoveEntry(FarAddr node) {
    IndexRemove(node);
    if (Entry* e = EntryOf(node)) FreeParts(e);
    if (Referenced(node)) {
        DropTarget(node);
        SetKind(node, kNodeUndefinedName);
        StandInsChanged(node);
        if (Entry* e = EntryOf(node)) {
            std::free(e->reference);
            e->reference = nullptr;
        }
        return;
    }
    NameTable* t = Table();
    Entry* e = EntryOf(node);
    if (t && e) {
        FreeTexts(e);
        NameTableUndoRemovals(false);
        NameTableRemove(t, e);
        NameTableUndoRemovals(true);
    }
    FreeNode(node);
}

// Inserts a name with a new node of a kind; 0 when out of memory.
FarAddr Insert(const char* text, int16_t owner, uint8_t kind) {
    State& s = S();
    Table();
    if (EnsureSentinel()) return 0;
    void* data = nullptr;
    int created = NameTableInsert(&s.table, text, owner, sizeof(Entry), &data);
    if (!data) return 0;
    Entry* e = static_cast<Entry*>(data);
    if (created == 0 && e->node) return e->node;
    e->node = 0;
    e->note = nullptr;
    e->reference = nullptr;
    e->parts = nullptr;
    e->partCount = 0;
    FarAddr node = NewNode(kind, NameEntryText(data), owner);
    if (!node) {
        NameTableUndoRemovals(false);
        NameTableRemove(s.table, data);
        NameTableUndoRemovals(true);
        return 0;
    }
    e->node = node;
    return node;
}

bool ValidText(const char* text) { return text && *text; }

void RequestRecalc(FarAddr node) { RefNodeChanged(node); }

// References of a file to a range become references to a name (undefine).
struct ToNameCtx {
    int16_t owner;
    RangeRecord range;
    FarAddr name;
    ErrCode error = kErrOk;
};

// Whether a range node is one of a collection's ranges (they stay ranges).
bool IsCollectionPart(FarAddr node) {
    if (!S().table) return false;
    return NameTableWalkAll(S().table, [](int, int16_t, void* data, void* ctx) {
        const Entry* e = static_cast<Entry*>(data);
        for (uint16_t i = 0; i < e->partCount; ++i)
            if (e->parts[i] == *static_cast<FarAddr*>(ctx)) return 1;
        return 0;
    }, &node) != 0;
}

int RefToName(void* ctx, FarAddr node, uint8_t kind, int, int) {
    ToNameCtx* c = static_cast<ToNameCtx*>(ctx);
    if (kind != kNodeFormulaRange) return 0;
    uint8_t* d = CellFarPtr(node);
    // Shared nodes stand for every formula with that absolute range; they
    // stay ranges.
    if (d[0] & kNodeGlobal) return 0;
    if (static_cast<int16_t>(MemRd16(d + 10)) != c->owner) return 0;
    RangeRecord r;
    r.start = MemRd32(d + 2);
    r.end = MemRd32(d + 6);
    if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    if (r.start != c->range.start || r.end != c->range.end) return 0;
    if (IsCollectionPart(node)) return 0;
    ErrCode e = RecordNodeBytes(node);
    if (!Recorded(e)) {
        c->error = e;
        return 1;
    }
    // A range without relative parts was the name written with "$".
    const bool absolute = (d[1] & 0x3F) == 0;
    d[0] = static_cast<uint8_t>((d[0] & 0xF0) | kNodeNameRef);
    RefNodeSetTarget(node, c->name);
    d[kNameRefMarkByte] = absolute ? kNameRefAbsolute : 0;
    RefNodeChanged(node);
    return 0;
}

// References to an undefined name become ranges; on a redefinition the
// references equal to the old range take the new one.
struct ToRangeCtx {
    FarAddr name;
    int16_t owner;
    RangeRecord range;
    bool redefinition = false;
    RangeRecord old;
    ErrCode error = kErrOk;
};

int RefToRange(void* ctx, FarAddr node, uint8_t kind, int, int) {
    ToRangeCtx* c = static_cast<ToRangeCtx*>(ctx);
    uint8_t* d = CellFarPtr(node);
    if (kind == kNodeNameRef) {
        if (RefNodeTarget(node) != c->name) return 0;
    } else if (kind == kNodeFormulaRange && c->redefinition) {
        if (d[0] & kNodeGlobal) return 0;
        if (static_cast<int16_t>(MemRd16(d + 10)) != c->owner) return 0;
        if (MemRd32(d + 2) != c->old.start || MemRd32(d + 6) != c->old.end) return 0;
    } else {
        return 0;
    }
    ErrCode e = RecordNodeBytes(node);
    if (!Recorded(e)) {
        c->error = e;
        return 1;
    }
    int16_t file = kind == kNodeNameRef ? static_cast<int16_t>(MemRd16(d + 10)) : c->owner;
    const bool absolute = FormulaNameRefIsAbsolute(node);
    d[0] = static_cast<uint8_t>((d[0] & 0xF0) | kNodeFormulaRange | kNodeChanged);
    if (kind == kNodeNameRef)
        d[1] = absolute ? static_cast<uint8_t>(kRangeForm | kRangeInOrder) : 0xFF;
    MemWr32(d + 2, c->range.start);
    MemWr32(d + 6, c->range.end);
    MemWr16(d + 10, static_cast<uint16_t>(file));
    RefNodeChanged(node);
    return 0;
}

// Whether a formula operand is a shared node of the file holding the range.
bool SharedNodeOf(FarAddr node, int16_t owner, const RangeRecord& range) {
    const uint8_t* d = node ? CellFarPtr(node) : nullptr;
    if (!d || (d[0] & 0x0F) != kNodeFormulaRange || !(d[0] & kNodeGlobal)) return false;
    if (static_cast<int16_t>(MemRd16(d + 10)) != owner) return false;
    RangeRecord r;
    r.start = MemRd32(d + 2);
    r.end = MemRd32(d + 6);
    if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    return r.start == range.start && r.end == range.end;
}

// A name written with "$" is an absolute range, whose node every formula
// that names the range so shares: on a redefinition each formula of the
// file that holds the old range gets a node of the new one, the formula
// kept for undo first.
ErrCode SharedRefsFollow(int16_t owner, const RangeRecord& old, const RangeRecord& now) {
    int first = -1, last = -1;
    if (owner < 0 || !FileSheetRange(owner, &first, &last)) return kErrOk;
    struct Found {
        int16_t owner;
        RangeRecord old;
        std::vector<CellAddr> cells;
    } found{owner, old, {}};
    RangeForEachStored(AddrMake(0, 0, static_cast<uint32_t>(first)),
                       AddrMake(kMaxColumn, kMaxRow, static_cast<uint32_t>(last)), kFilterFormulas,
                       [](void* ctx, CellAddr a, CellRef) {
                           Found& f = *static_cast<Found*>(ctx);
                           size_t length = 0;
                           const uint8_t* code = FormulaCodeAt(a, &length);
                           const uint8_t* end = code ? code + length : nullptr;
                           for (const uint8_t* p = code; p && p + 5 <= end && *p != kOpEnd; p = FormulaTokenEnd(p, end)) {
                               if (*p == kOpRange && SharedNodeOf(CodeGetU32(p + 1), f.owner, f.old)) {
                                   f.cells.push_back(a);
                                   break;
                               }
                           }
                           return 0;
                       },
                       &found);
    for (CellAddr a : found.cells) {
        if (ErrCode e = UndoSaveRangeBegin(RangeMake(a, a), kRangeUndoSave)) return e;
        auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(FormulaRecordAt(a)));
        uint8_t* code = rec->code;
        const uint8_t* end = code + rec->CodeLength();
        ErrCode err = kErrOk;
        for (uint8_t* p = code; p && p + 5 <= end && *p != kOpEnd; p = const_cast<uint8_t*>(FormulaTokenEnd(p, end))) {
            const FarAddr node = CodeGetU32(p + 1);
            if (*p != kOpRange || !SharedNodeOf(node, owner, old)) continue;
            RangeRecord r = now;
            r.flags = CellFarPtr(node)[1];
            const FarAddr repl = RefNodeForRange(r, owner);
            if (!repl) {
                err = kErrMemFull;
                break;
            }
            CodePutU32(p + 1, repl);
            RefNodeFree(node);
            RefNodeChanged(repl);
        }
        UndoSaveRangeEnd();
        if (err) return err;
    }
    return kErrOk;
}

ErrCode DefineIn(FarAddr node, const RangeRecord& r, bool wasDefined, const RangeRecord& old) {
    ToRangeCtx c;
    c.name = node;
    c.owner = RangeNameOwner(node);
    c.range = r;
    c.redefinition = wasDefined;
    c.old = old;
    SetTargetRange(node, r);
    if (!RefNodeTarget(node)) return kErrMemFull;
    SetKind(node, kNodeName);
    IndexAdd(node);
    RefNodeWalkAll(0, RefToRange, &c);
    if (!c.error && wasDefined) c.error = SharedRefsFollow(c.owner, old, r);
    RequestRecalc(node);
    return c.error;
}

size_t NameLength(const char* p) {
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && !CharIsRefTerminator(p[n])) ++n;
    return n;
}

// Characters no name is made of: they belong to references and strings.
bool NameCharsValid(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c == ':' || c == '.' || c == '"' || c == '@' || c == '$' || c == '!' || c == '\'' || c == ',') return false;
    }
    if (n == 0 || (p[0] >= '0' && p[0] <= '9')) return false;
    // Letters then digits read as a cell, even past the sheet's edge.
    std::string t(p, n);
    return !AddrTextIsCell(t.c_str());
}

}  // namespace

const char* RangeNameText(FarAddr name) { return RefNodeName(name); }

int16_t RangeNameOwner(FarAddr name) {
    if (!RefNodeIsNameNode(name)) return -1;
    return static_cast<int16_t>(MemRd16(CellFarPtr(name) - 2));
}

uint8_t RangeNameKind(FarAddr name) { return KindOf(name); }

ErrCode RangeNameRange(FarAddr name, RangeRecord* out) {
    if (!name || KindOf(name) == kNodeUndefinedName) return kErrBadRef;
    return RefNodeToRange(name, out);
}

FarAddr RangeNameFind(const char* text, int16_t owner) {
    NameTable* t = Table();
    if (!t || !ValidText(text)) return 0;
    const Entry* e = static_cast<const Entry*>(NameTableFind(t, text, owner));
    return e ? e->node : 0;
}

bool RangeNameLookup(const char* text, int16_t owner, FarAddr* out) {
    FarAddr n = RangeNameFind(text, owner);
    if (!n || KindOf(n) == kNodeUndefinedName) return false;
    if (out) *out = n;
    return true;
}

bool RangeNameFindAnyFile(const char* text, FarAddr* out) {
    NameTable* t = Table();
    if (!t || !ValidText(text)) return false;
    FarAddr found = 0;
    for (void* d = NameTableFirst(t, text, false); d; d = NameEntryNext(d)) {
        if (NameNodeFileId(d) < 0) continue;
        FarAddr n = static_cast<Entry*>(d)->node;
        uint8_t k = KindOf(n);
        if (k == kNodeUndefinedName || k == kNodeNameOfName || k == kNodeLinkedName) continue;
        if (found) return false;
        found = n;
    }
    if (!found) return false;
    if (out) *out = found;
    return true;
}

FarAddr RangeNameDeclare(const char* text, int16_t owner) {
    if (!ValidText(text) || std::strlen(text) > kRangeNameMax) return 0;
    if (FarAddr n = RangeNameFind(text, owner)) return n;
    if (!Recorded(RecordCreated(text, owner))) return 0;
    FarAddr n = Insert(text, owner, kNodeUndefinedName);
    if (!n && UndoIsRecording()) UndoDropNewest();
    return n;
}

ErrCode RangeNameAssign(const char* text, CellAddr start, CellAddr end, uint8_t flags, FarAddr* out) {
    if (out) *out = 0;
    if (!text || !*text) return kErrOk;
    // A longer name would share its key with every name that begins alike.
    if (std::strlen(text) > kRangeNameMax) return kErrFileTooLong;
    RangeRecord r = RangeMake(start, end);
    RangeOrderCorners(&r);
    r.flags = static_cast<uint8_t>(0xBF | ((flags & kAssignRangeForm) ? kRangeForm : 0));
    int16_t owner = FileOfSheet(AddrSheet(r.start));
    FarAddr node = RangeNameFind(text, owner);
    RangeRecord old;
    bool wasDefined = node && KindOf(node) == kNodeName && TargetRangeOf(node, &old);
    if (wasDefined && !(flags & kAssignRedefine)) wasDefined = false;
    ErrCode e = node ? RecordNameState(text, owner, node) : RecordCreated(text, owner);
    if (!Recorded(e)) return e;
    if (!node) {
        node = Insert(text, owner, kNodeName);
        if (!node) {
            if (UndoIsRecording()) UndoDropNewest();
            return kErrMemFull;
        }
    }
    if (KindOf(node) == kNodeName && TargetRangeOf(node, &old)) S().unsorted = true;
    e = DefineIn(node, r, wasDefined, old);
    if (e) return e;
    // A formula names a single cell's name by a cell reference: when the
    // name moves from one cell to another, those references follow it too.
    if (wasDefined && old.start == old.end && r.start == r.end && old.start != r.start) {
        if ((e = CellRefRetarget(old.start, r.start))) return e;
    }
    StandInsFollow(RangeNameText(node), owner);
    if (out) *out = node;
    return kErrOk;
}

ErrCode RangeNameHiddenAssign(const char* text, CellAddr start, CellAddr end, int16_t owner, FarAddr* out) {
    if (out) *out = 0;
    if (!ValidText(text)) return kErrBadRef;
    if (std::strlen(text) > kRangeNameMax) return kErrFileTooLong;
    FarAddr node = RangeNameFind(text, owner);
    // The text belongs to a name the user sees; a hidden one would take it.
    if (node && KindOf(node) != kNodeNameOther) return kErrBadRef;
    RangeRecord r = RangeMake(start, end);
    RangeOrderCorners(&r);
    r.flags = 0xBF;
    ErrCode e = node ? RecordNameState(text, owner, node) : RecordCreated(text, owner);
    if (!Recorded(e)) return e;
    bool made = !node;
    if (made) node = Insert(text, owner, kNodeNameOther);
    if (node) SetTargetRange(node, r);
    if (!node || !RefNodeTarget(node)) {
        if (made && node) RemoveEntry(node);
        if (UndoIsRecording()) UndoDropNewest();
        return kErrMemFull;
    }
    SetKind(node, kNodeNameOther);
    RequestRecalc(node);
    if (out) *out = node;
    return kErrOk;
}

ErrCode RangeNameExternalNew(const char* text, const char* reference, int16_t owner, FarAddr* out) {
    if (out) *out = 0;
    if (!ValidText(text) || !ValidText(reference)) return kErrBadRef;
    if (std::strlen(text) > kRangeNameMax) return kErrFileTooLong;
    FarAddr node = RangeNameFind(text, owner);
    if (node && KindOf(node) != kNodeDoubleRef) return kErrBadRef;
    char* copy = strdup(reference);
    if (!copy) return kErrMemFull;
    ErrCode e = node ? RecordNameState(text, owner, node) : RecordCreated(text, owner);
    if (!Recorded(e)) {
        std::free(copy);
        return e;
    }
    if (!node) node = Insert(text, owner, kNodeDoubleRef);
    Entry* entry = node ? EntryOf(node) : nullptr;
    if (!entry) {
        std::free(copy);
        if (UndoIsRecording()) UndoDropNewest();
        return kErrMemFull;
    }
    std::free(entry->reference);
    entry->reference = copy;
    if (owner >= 0) FileMarkModified(owner);
    if (out) *out = node;
    return kErrOk;
}

const char* RangeNameExternalText(FarAddr name) {
    if (!RefNodeIsNameNode(name) || KindOf(name) != kNodeDoubleRef) return nullptr;
    Entry* e = EntryOf(name);
    return e ? e->reference : nullptr;
}

FarAddr RangeFindLinkedName(int16_t link, const RangeRecord& range) {
    if (!LinkIdIsLink(link) || !Table()) return 0;
    RangeRecord r = range;
    if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    const FileId file = LinkEntryOpenFile(LinkIndexOf(link));
    if (file >= 0) {
        // The open file's own names, its sheets counted among all files'.
        const uint32_t first = static_cast<uint32_t>(FileFirstSheet(file));
        auto shift = [first](CellAddr a) { return AddrMake(AddrColumn(a), AddrRow(a), AddrSheet(a) + first); };
        r.start = shift(r.start);
        r.end = shift(r.end);
        FarAddr name = RangeFindName(r);
        return name && RangeNameOwner(name) == file ? name : 0;
    }
    State& s = S();
    if (s.linkedIndex.empty()) return 0;
    LinkedIndexPurgeAndSort();
    auto it = std::lower_bound(s.linkedIndex.begin(), s.linkedIndex.end(), r,
                               [](FarAddr n, const RangeRecord& key) { return Compare(IndexRange(n), key) < 0; });
    // Equal ranges of other links lie among them, in name order.
    for (; it != s.linkedIndex.end() && Compare(IndexRange(*it), r) == 0; ++it)
        if (RangeNameOwner(*it) == link) return *it;
    return 0;
}

FarAddr RangeFindName(const RangeRecord& range) {
    State& s = S();
    if (!Table() || s.index.empty()) return 0;
    IndexPurgeAndSort();
    RangeRecord r = range;
    if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    auto it = std::lower_bound(s.index.begin(), s.index.end(), r, [](FarAddr n, const RangeRecord& key) {
        return Indexed(n) && Compare(IndexRange(n), key) < 0;
    });
    if (it == s.index.end() || !Indexed(*it) || Compare(IndexRange(*it), r) != 0) return 0;
    return *it;
}

ErrCode RangeNameResize(FarAddr name, int rows, int columns) {
    RangeRecord r;
    if (!RefNodeIsNameNode(name) || !TargetRangeOf(name, &r)) return kErrBadRef;
    int row = AddrRow(r.end) + rows;
    int column = AddrColumn(r.end) + columns;
    if (row < AddrRow(r.start) || row > kMaxRow || column < AddrColumn(r.start) || column > kMaxColumn)
        return kErrNotIterable;
    CellAddr end = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), AddrSheet(r.end));
    std::string text = RangeNameText(name);
    return RangeNameAssign(text.c_str(), r.start, end, static_cast<uint8_t>(kAssignRedefine | (r.flags & kRangeForm)));
}

ErrCode RangeNameUndefine(FarAddr name) {
    if (!RefNodeIsNameNode(name)) return kErrBadRef;
    uint8_t kind = KindOf(name);
    if (kind == kNodeUndefinedName) return kErrOk;
    const char* text = RangeNameText(name);
    int16_t owner = RangeNameOwner(name);
    ErrCode e = RecordNameState(text, owner, name);
    if (!Recorded(e)) return e;
    RangeRecord r;
    bool had = TargetRangeOf(name, &r);
    IndexRemove(name);
    DropTarget(name);
    SetKind(name, kNodeUndefinedName);
    StandInsChanged(name);
    if (kind == kNodeName && had) {
        ToNameCtx c{owner, r, name};
        if (!RangeCornersOrdered(c.range.start, c.range.end)) RangeOrderCorners(&c.range);
        RefNodeWalkAll(kWalkSkipNames, RefToName, &c);
        if (c.error) return c.error;
    }
    RecalcRequest();
    return kErrOk;
}

ErrCode RangeNameDelete(FarAddr name) {
    if (!RefNodeIsNameNode(name)) return kErrBadRef;
    const char* text = RangeNameText(name);
    int16_t owner = RangeNameOwner(name);
    if (const char* note = RangeNameNoteText(name)) {
        (void)note;
        if (ErrCode e = RangeNameSetNote(name, nullptr)) return e;
    }
    ErrCode e = RecordNameState(text, owner, name);
    if (!Recorded(e)) return e;
    RemoveEntry(name);
    RecalcRequest();
    return kErrOk;
}

const char* RangeNameNoteText(FarAddr name) {
    Entry* e = EntryOf(name);
    return e ? e->note : nullptr;
}

ErrCode RangeNameSetNote(FarAddr name, const char* text) {
    Entry* e = EntryOf(name);
    if (!e) return kErrBadRef;
    const char* nameText = RangeNameText(name);
    std::string old = e->note ? e->note : "";
    std::vector<uint8_t> p(3 + old.size() + 1 + std::strlen(nameText) + 1);
    MemWr16(p.data(), static_cast<uint16_t>(RangeNameOwner(name)));
    p[2] = e->note ? 1 : 0;
    std::memcpy(p.data() + 3, old.c_str(), old.size() + 1);
    std::memcpy(p.data() + 3 + old.size() + 1, nameText, std::strlen(nameText) + 1);
    ErrCode r = UndoRecordBytes(kUndoNameNote, p.data(), static_cast<uint16_t>(p.size()));
    if (!Recorded(r)) return r;
    char* copy = nullptr;
    if (text && *text) {
        copy = strdup(text);
        if (!copy) return kErrMemFull;
    }
    std::free(e->note);
    e->note = copy;
    int16_t owner = RangeNameOwner(name);
    if (owner >= 0) FileMarkModified(owner);
    return kErrOk;
}

int RangeNameWalk(int16_t owner, RangeNameWalkFn fn, void* ctx) {
    NameTable* t = Table();
    if (!t || !fn) return 0;
    struct Walk {
        RangeNameWalkFn fn;
        void* ctx;
        int answer;
    } w{fn, ctx, 0};
    NameTableWalk(t, owner, [](void* data, void* c) {
        Walk* x = static_cast<Walk*>(c);
        FarAddr n = static_cast<Entry*>(data)->node;
        if (!n) return 0;
        x->answer = x->fn(n, x->ctx);
        return x->answer ? 1 : 0;
    }, &w);
    return w.answer;
}

int RangeNameCount(int16_t owner) {
    int count = 0;
    RangeNameWalk(owner, [](FarAddr, void* c) {
        ++*static_cast<int*>(c);
        return 0;
    }, &count);
    return count;
}

int RangeNameParse(const char** cursor, int16_t owner, bool declare, RangeRecord* range, FarAddr* name,
                   bool* declared) {
    if (declared) *declared = false;
    const char* p = *cursor;
    if (*p == '!') ++p;
    bool absolute = false;
    if (*p == '$') {
        absolute = true;
        ++p;
    }
    size_t n = NameLength(p);
    if (n == 0 || n > kRangeNameMax || !NameCharsValid(p, n)) return 0;
    std::string text(p, n);
    FarAddr node = RangeNameFind(text.c_str(), owner);
    if (!node && declare && n <= kRangeNameUserMax) {
        node = RangeNameDeclare(text.c_str(), owner);
        if (declared) *declared = node != 0;
    }
    if (!node) return 0;
    RangeRecord r;
    if (KindOf(node) != kNodeUndefinedName && RefNodeToRange(node, &r) == kErrOk) {
        r.flags = absolute ? static_cast<uint8_t>(kRangeForm | kRangeInOrder) : 0xFF;
        *range = r;
        *cursor = p + n;
        return r.start == r.end ? 1 : 2;
    }
    *name = node;
    *cursor = p + n;
    return 3;
}

namespace {

// ---- collections ----

std::string CollectionText(const Entry* e) {
    std::string text;
    const int16_t owner = RangeNameOwner(e->node);
    for (uint16_t i = 0; i < e->partCount; ++i) {
        RangeRecord r;
        if (RefNodeToRange(e->parts[i], &r) != kErrOk) continue;
        r.flags = 0xBF;  // written as typed, without "$"
        char buf[400];
        RangeFormatText(r, kAddrNone, owner, buf, sizeof buf, 0);
        if (!text.empty()) text += ArgSeparatorChar();
        text += buf;
    }
    return text;
}

// The ranges of a list text ("A1..B2,D4") as range nodes of the owner's
// file. 0, 9305 (a part that is no range, or none), 9218.
ErrCode ParseParts(const char* list, int16_t owner, std::vector<FarAddr>* out) {
    const char sep = ArgSeparatorChar();
    // A linked file's parts are kept in its own sheet numbering, open or not.
    const int first = owner >= 0 && FileIsOpenNumber(owner) ? FileFirstSheet(owner) : LinkIdIsLink(owner) ? -1 : 0;
    auto fail = [&](ErrCode e) {
        for (FarAddr n : *out) RefNodeFree(n);
        out->clear();
        return e;
    };
    const char* p = list;
    while (*p == ' ') ++p;
    while (*p) {
        RangeRecord r;
        int st = RangeParseText(&p, first, &r, owner);
        if (st != kParseRange && st != kParseCell) return fail(kErrBadRef);
        while (*p == ' ') ++p;
        if (*p == sep) {
            ++p;
            while (*p == ' ') ++p;
            if (!*p) return fail(kErrBadRef);
        } else if (*p) {
            return fail(kErrBadRef);
        }
        RangeRecord part = RangeMake(r.start, r.end);
        RangeOrderCorners(&part);
        part.flags = 0xBF;
        FarAddr n = RefNodeForRange(part, owner);
        if (!n) return fail(kErrMemFull);
        out->push_back(n);
    }
    return out->empty() ? kErrBadRef : kErrOk;
}

bool TakeParts(Entry* e, std::vector<FarAddr>& parts) {
    auto* a = static_cast<FarAddr*>(std::malloc(parts.size() * sizeof(FarAddr)));
    if (!a) return false;
    FreeParts(e);
    std::copy(parts.begin(), parts.end(), a);
    e->parts = a;
    e->partCount = static_cast<uint16_t>(parts.size());
    parts.clear();
    return true;
}

// ---- names of linked files ----

// Marks the formulas that read a name through their references.
void NameDependantsChanged(FarAddr name) {
    RefNodeWalkAll(kWalkSkipRanges, [](void* ctx, FarAddr node, uint8_t kind, int, int) {
        if (kind == kNodeNameRef && RefNodeTarget(node) == *static_cast<FarAddr*>(ctx)) RefNodeChanged(node);
        return 0;
    }, &name);
    RecalcRequest();
}

// A link's name takes a range of the linked file's own sheets; the cache
// is told which cells it needs.
ErrCode SetLinkedRange(FarAddr node, int16_t link, RangeRecord r) {
    RangeOrderCorners(&r);
    r.flags = 0xBF;
    SetTargetRange(node, r);
    if (!RefNodeTarget(node)) return kErrMemFull;
    SetKind(node, kNodeLinkedName);
    LinkedIndexAdd(node);
    return LinkCacheNoteRange(link, r.start, r.end);
}

// A link's name is about to change with its file's state: its state goes
// to the undo log first, so that an undone re-link puts it back. Only
// memory can fail here, and then the change is still made: the name must
// follow its file either way.
void RecordLinkName(FarAddr node) {
    if (UndoIsRecording()) RecordNameState(RangeNameText(node), RangeNameOwner(node), node);
}

// While the linked file is open, a link's name stands for the open file's
// name of its text; a name the open file does not define is undefined.
void StandFor(FarAddr node, int16_t file) {
    const uint8_t kind = KindOf(node);
    const bool standIn = StandsForName(node);
    if (kind != kNodeLinkedName && kind != kNodeUndefinedName && !standIn) return;
    FarAddr named = RangeNameFind(RangeNameText(node), file);
    if (named && KindOf(named) == kNodeName) {
        // Already standing for it: the name changed, its readers with it.
        if (standIn && RefNodeTarget(node) == named) {
            NameDependantsChanged(node);
            return;
        }
        RecordLinkName(node);
        DropTarget(node);
        RefNodeSetTarget(node, named);
        SetKind(node, kNodeDoubleRef);
    } else if (kind != kNodeUndefinedName) {
        RecordLinkName(node);
        DropTarget(node);
        SetKind(node, kNodeUndefinedName);
    } else {
        return;
    }
    NameDependantsChanged(node);
}

std::vector<FarAddr> NamesOf(int16_t owner) {
    std::vector<FarAddr> names;
    RangeNameWalk(owner, [](FarAddr n, void* c) {
        static_cast<std::vector<FarAddr>*>(c)->push_back(n);
        return 0;
    }, &names);
    return names;
}

// The path a link id names now ("" for a free slot).
std::string LinkPathNow(int16_t link) {
    char text[kFileSpecBytes] = {};
    const uint16_t i = LinkIndexOf(link);
    if (!LinkSlotUsed(i) || !LinkPathText(i, text, sizeof text)) return std::string();
    return text;
}

// A link's names are the names of the file it named when they were made:
// an id freed (no formula used it) and given to another file leaves them
// behind, so that the other file's names are read afresh.
void LinkNamesCurrent(int16_t link) {
    State& s = S();
    const std::string path = LinkPathNow(link);
    auto it = s.linkPaths.find(link);
    if (it == s.linkPaths.end()) {
        s.linkPaths[link] = path;
        return;
    }
    if (it->second == path) return;
    it->second = path;
    for (FarAddr n : NamesOf(link)) RemoveEntry(n);
}

struct LinkRanges {
    int16_t link;
    bool opened;
};

// The formula ranges of a link read the open file or, once it is closed,
// the cells the cache holds: either way they are read again.
int LinkRangeFollows(void* ctx, FarAddr node, uint8_t kind, int, int) {
    const LinkRanges* c = static_cast<const LinkRanges*>(ctx);
    if (kind != kNodeFormulaRange || RefNodeFileId(node) != c->link) return 0;
    const uint8_t* d = CellFarPtr(node);
    const CellAddr start = MemRd32(d + 2), end = MemRd32(d + 6);
    if (!c->opened && start != kAddrNone) LinkCacheNoteRange(c->link, start, end);
    RefNodeChanged(node);
    return 0;
}

// The link's file is no longer open: each name that stood for one of its
// names keeps that name's range, counted in the file's own sheets, and
// everything of the link reads the cache, filled from the file on disk.
void LinkedClosed(int16_t link) {
    // Cells cached before the file was opened may have changed since.
    LinkCacheRelease(link, false);
    bool needNames = false;
    for (FarAddr n : NamesOf(link)) {
        if (StandsForName(n)) {
            RecordLinkName(n);
            FarAddr named = RefNodeTarget(n);
            RangeRecord r;
            RefNodeSetTarget(n, 0);
            if (TargetRangeOf(named, &r)) {
                const int16_t file = RangeNameOwner(named);
                const int first = file >= 0 && FileIsOpenNumber(file) ? FileFirstSheet(file) : 0;
                auto own = [first](CellAddr a) {
                    const int sheet = std::max(0, static_cast<int>(AddrSheet(a)) - first);
                    return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(sheet));
                };
                r.start = own(r.start);
                r.end = own(r.end);
                if (SetLinkedRange(n, link, r)) SetKind(n, kNodeUndefinedName);
            } else {
                SetKind(n, kNodeUndefinedName);
            }
            NameDependantsChanged(n);
        }
        needNames |= KindOf(n) == kNodeUndefinedName;
    }
    LinkRanges c{link, false};
    RefNodeWalkAll(kWalkSkipNames, LinkRangeFollows, &c);
    RecalcRequest();
    // What the file on disk says; a file that cannot be read leaves its
    // error with the link, and the names keep what they had.
    if (needNames) {
        LinkNamesLoad(link);
    } else if (LinkCacheEntry* entry = LinkCacheGet(link, false)) {
        LinkCacheLoad(entry);
    }
}

void LinkedOpened(int16_t link) {
    const FileId file = LinkEntryOpenFile(LinkIndexOf(link));
    if (file < 0) return;
    for (FarAddr n : NamesOf(link)) StandFor(n, file);
    LinkRanges c{link, true};
    RefNodeWalkAll(kWalkSkipNames, LinkRangeFollows, &c);
    RecalcRequest();
}

// A name of an open file lost its range: the formulas that read it through
// the links' names standing for it are read again.
void StandInsChanged(FarAddr name) {
    NameTable* t = Table();
    if (!t) return;
    std::vector<FarAddr> standIns;
    for (void* d = NameTableFirst(t, RangeNameText(name), false); d; d = NameEntryNext(d)) {
        FarAddr n = static_cast<Entry*>(d)->node;
        if (n && StandsForName(n) && RefNodeTarget(n) == name) standIns.push_back(n);
    }
    for (FarAddr n : standIns) NameDependantsChanged(n);
}

// A name defined in an open file: the links' names of its text that stand
// for that file take it.
void StandInsFollow(const char* text, int16_t file) {
    NameTable* t = Table();
    if (!t) return;
    std::vector<FarAddr> links;
    for (void* d = NameTableFirst(t, text, false); d; d = NameEntryNext(d)) {
        const int16_t owner = NameNodeFileId(d);
        if (LinkIdIsLink(owner) && LinkEntryOpenFile(LinkIndexOf(owner)) == file)
            links.push_back(static_cast<Entry*>(d)->node);
    }
    for (FarAddr n : links) StandFor(n, file);
}

}  // namespace

ErrCode RangeNameCollectionCreate(const char* text, const char* list, int16_t owner, FarAddr* out) {
    if (out) *out = 0;
    if (!ValidText(text) || !list) return kErrBadRef;
    if (std::strlen(text) > kRangeNameMax) return kErrFileTooLong;
    FarAddr node = RangeNameFind(text, owner);
    if (node && KindOf(node) != kNodeCollection && KindOf(node) != kNodeUndefinedName) return kErrBadRef;
    std::vector<FarAddr> parts;
    if (ErrCode e = ParseParts(list, owner, &parts)) return e;
    ErrCode e = node ? RecordNameState(text, owner, node) : RecordCreated(text, owner);
    if (!Recorded(e)) {
        for (FarAddr n : parts) RefNodeFree(n);
        return e;
    }
    const bool made = !node;
    if (made) node = Insert(text, owner, kNodeCollection);
    Entry* entry = node ? EntryOf(node) : nullptr;
    if (!entry || !TakeParts(entry, parts)) {
        for (FarAddr n : parts) RefNodeFree(n);
        if (made && node) RemoveEntry(node);
        if (UndoIsRecording()) UndoDropNewest();
        return kErrMemFull;
    }
    DropTarget(node);
    SetKind(node, kNodeCollection);
    // Formulas that named it while it was undefined learn it is no range.
    NameDependantsChanged(node);
    if (owner >= 0) FileMarkModified(owner);
    if (out) *out = node;
    return kErrOk;
}

std::string RangeNameCollectionText(FarAddr name) {
    if (!RefNodeIsNameNode(name) || KindOf(name) != kNodeCollection) return std::string();
    const Entry* e = EntryOf(name);
    return e ? CollectionText(e) : std::string();
}

ErrCode RangeNameLinkedUpdate(int16_t link, const char* text, CellAddr start, CellAddr end) {
    if (!LinkIdIsLink(link) || !ValidText(text)) return kErrBadRef;
    LinkNamesCurrent(link);
    if (std::strlen(text) > kRangeNameMax) return kErrFileTooLong;
    RangeRecord r = RangeMake(start, end);
    RangeOrderCorners(&r);
    FarAddr node = RangeNameFind(text, link);
    RangeRecord old;
    if (node && KindOf(node) == kNodeLinkedName && TargetRangeOf(node, &old) && old.start == r.start &&
        old.end == r.end)
        return kErrOk;
    // A name that stands for the open file's own name follows that file.
    if (node && KindOf(node) != kNodeLinkedName && KindOf(node) != kNodeUndefinedName) return kErrOk;
    ErrCode e = node ? RecordNameState(text, link, node) : RecordCreated(text, link);
    if (!Recorded(e)) return e;
    if (!node) node = Insert(text, link, kNodeLinkedName);
    if (!node) {
        if (UndoIsRecording()) UndoDropNewest();
        return kErrMemFull;
    }
    e = SetLinkedRange(node, link, r);
    NameDependantsChanged(node);
    return e;
}

int RangeNameLinkedParse(const char** cursor, int16_t link, FarAddr* name, bool* declared, bool readFile,
                         bool* absolute) {
    if (declared) *declared = false;
    if (!LinkIdIsLink(link)) return 0;
    const char* p = *cursor;
    const bool dollar = *p == '$';
    if (dollar) ++p;
    const size_t n = NameLength(p);
    if (n == 0 || n > kRangeNameMax || !NameCharsValid(p, n)) return 0;
    const std::string text(p, n);
    LinkNamesCurrent(link);
    const bool open = LinkIdIsOpen(link);
    FarAddr node = RangeNameFind(text.c_str(), link);
    if (!node && !open && readFile) {
        // Not asked for before: the file's names are read once. A file that
        // cannot be read leaves the name undefined.
        LinkNamesLoad(link);
        node = RangeNameFind(text.c_str(), link);
    }
    if (!node) {
        node = RangeNameDeclare(text.c_str(), link);
        if (declared) *declared = node != 0;
    }
    if (!node) return 0;
    if (open) {
        StandFor(node, LinkEntryOpenFile(LinkIndexOf(link)));
    } else if (LinkCacheEntry* entry = readFile ? LinkCacheGet(link, false) : nullptr) {
        // The cells its range needs, when they are not read yet.
        LinkCacheLoad(entry);
    }
    *name = node;
    *cursor = p + n;
    if (absolute) *absolute = dollar;
    return 1;
}

void RangeNamesLinkedRead() {
    struct Need {
        std::vector<int16_t> links;
        std::vector<bool> names;
        void Add(int16_t link, bool name) {
            auto it = std::find(links.begin(), links.end(), link);
            if (it == links.end()) {
                links.push_back(link);
                names.push_back(name);
            } else if (name) {
                names[static_cast<size_t>(it - links.begin())] = true;
            }
        }
    } need;
    if (NameTable* t = Table()) {
        NameTableWalkAll(t, [](int, int16_t owner, void* data, void* ctx) {
            FarAddr n = static_cast<Entry*>(data)->node;
            if (n && KindOf(n) == kNodeUndefinedName && LinkIdIsLink(owner) && !LinkIdIsOpen(owner))
                static_cast<Need*>(ctx)->Add(owner, true);
            return 0;
        }, &need);
    }
    // The cells the formulas' ranges of closed files need.
    RefNodeWalkAll(kWalkSkipNames, [](void* ctx, FarAddr node, uint8_t kind, int, int) {
        const int16_t link = RefNodeFileId(node);
        if (kind != kNodeFormulaRange || !LinkIdIsLink(link) || LinkIdIsOpen(link)) return 0;
        const uint8_t* d = CellFarPtr(node);
        if (MemRd32(d + 2) == kAddrNone || LinkCacheNoteRange(link, MemRd32(d + 2), MemRd32(d + 6))) return 0;
        static_cast<Need*>(ctx)->Add(link, false);
        return 0;
    }, &need);
    for (size_t i = 0; i < need.links.size(); ++i) {
        if (need.names[i]) {
            LinkNamesLoad(need.links[i]);
        } else if (LinkCacheEntry* entry = LinkCacheGet(need.links[i], false)) {
            LinkCacheLoad(entry);
        }
    }
}

void RangeNamesLinkReplayed(int16_t link) {
    if (!LinkIdIsLink(link)) return;
    const bool open = LinkIdIsOpen(link);
    LinkRanges c{link, open};
    RefNodeWalkAll(kWalkSkipNames, LinkRangeFollows, &c);
    for (FarAddr n : NamesOf(link)) NameDependantsChanged(n);
    RecalcRequest();
    // Back to the closed file: the cells its names and ranges need are read
    // when the cache lacks them.
    if (!open) {
        if (LinkCacheEntry* entry = LinkCacheGet(link, false)) LinkCacheLoad(entry);
    }
}

void RangeNamesLinkState(int16_t link, int state) {
    if (!LinkIdIsLink(link)) return;
    LinkNamesCurrent(link);
    if (state == 0) LinkedOpened(link);
    else if (state == 1) LinkedClosed(link);
}

ErrCode RangeNamesFileClosed(int16_t file) {
    // The links that read the file go over to their kept ranges first,
    // while its names still tell them what they stood for.
    std::vector<int16_t> links;
    if (NameTable* t = Table()) {
        struct Find {
            int16_t file;
            std::vector<int16_t>* links;
        } f{file, &links};
        NameTableWalkAll(t, [](int, int16_t owner, void* data, void* ctx) {
            Find* x = static_cast<Find*>(ctx);
            FarAddr n = static_cast<Entry*>(data)->node;
            if (n && StandsForName(n) && RangeNameOwner(RefNodeTarget(n)) == x->file &&
                std::find(x->links->begin(), x->links->end(), owner) == x->links->end())
                x->links->push_back(owner);
            return 0;
        }, &f);
    }
    // So do the links that name the file by its path but hold no name of it
    // (their formulas' ranges read the cache from now on).
    FileSpec closing;
    const char* path = FileGetPath(file);
    if (path && *path && FileSpecFromText(&closing, path) == kErrOk) {
        for (uint16_t i = 0; i < LinkSlotCount(); ++i) {
            char text[kFileSpecBytes];
            FileSpec spec;
            if (!LinkSlotUsed(i) || LinkEntryOpenFile(i) >= 0 || !LinkPathText(i, text, sizeof text) ||
                FileSpecFromText(&spec, text) != kErrOk || !FileSpecEqual(&spec, &closing))
                continue;
            if (std::find(links.begin(), links.end(), LinkIdOf(i)) == links.end()) links.push_back(LinkIdOf(i));
        }
    }
    for (int16_t link : links) LinkedClosed(link);
    std::vector<FarAddr> names = NamesOf(file);
    for (FarAddr n : names) {
        if (ErrCode e = RangeNameDelete(n)) return e;
    }
    return kErrOk;
}

void RangeNameDropIfUnused(FarAddr name) {
    if (!RefNodeIsNameNode(name) || KindOf(name) != kNodeUndefinedName || RangeNameNoteText(name)) return;
    if (Referenced(name)) return;
    RemoveEntry(name);
}

void RangeNamesReset() {
    FreeEntries();
    State& s = S();
    if (SentinelAlive()) RefNodeRelease(s.sentinel);
    s.sentinel = 0;
}

namespace {

void ApplyCreated(void* payload, uint16_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    if (size < 3) return;
    int16_t owner = static_cast<int16_t>(MemRd16(p));
    FarAddr node = RangeNameFind(reinterpret_cast<const char*>(p + 2), owner);
    if (node) RemoveEntry(node);
}

void ApplyChanged(void* payload, uint16_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    if (size < 14) return;
    int16_t owner = static_cast<int16_t>(MemRd16(p));
    uint8_t kind = p[2];
    RangeRecord r;
    r.flags = p[3];
    r.start = MemRd32(p + 4);
    r.end = MemRd32(p + 8);
    const char* text = reinterpret_cast<const char*>(p + 13);
    FarAddr node = RangeNameFind(text, owner);
    if (!node) node = Insert(text, owner, kind);
    if (!node) return;
    if (Entry* e = EntryOf(node)) {
        size_t n = strnlen(text, size - 13u);
        std::free(e->reference);
        e->reference = 13 + n + 1 < size ? strndup(text + n + 1, size - 14u - n) : nullptr;
        FreeParts(e);
        if (kind == kNodeCollection && e->reference) {
            // A collection comes back from the text of its ranges.
            std::vector<FarAddr> parts;
            if (ParseParts(e->reference, owner, &parts) == kErrOk && !TakeParts(e, parts))
                for (FarAddr part : parts) RefNodeFree(part);
            std::free(e->reference);
            e->reference = nullptr;
        }
    }
    if (kind == kNodeCollection) {
        DropTarget(node);
        SetKind(node, kind);
        return;
    }
    if (p[12] == kStateStandsFor) {
        // Back to standing for the open file's name (when it has it again).
        IndexRemove(node);
        DropTarget(node);
        FarAddr named = RangeNameFind(text, static_cast<int16_t>(MemRd16(p + 4)));
        if (named && KindOf(named) == kNodeName) {
            RefNodeSetTarget(node, named);
            SetKind(node, kNodeDoubleRef);
        } else {
            SetKind(node, kNodeUndefinedName);
        }
        NameDependantsChanged(node);
        return;
    }
    if (r.start == kAddrNone) {
        IndexRemove(node);
        DropTarget(node);
        SetKind(node, kind);
        return;
    }
    SetTargetRange(node, r);
    SetKind(node, kind);
    if (kind == kNodeName) IndexAdd(node);
    else IndexRemove(node);
    S().unsorted = true;
    if (kind == kNodeLinkedName) {
        LinkedIndexAdd(node);
        LinkCacheNoteRange(owner, r.start, r.end);
        NameDependantsChanged(node);
    }
    RequestRecalc(node);
}

void ApplyNote(void* payload, uint16_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    if (size < 5) return;
    int16_t owner = static_cast<int16_t>(MemRd16(p));
    const char* old = reinterpret_cast<const char*>(p + 3);
    const char* text = old + std::strlen(old) + 1;
    Entry* e = EntryOf(RangeNameFind(text, owner));
    if (!e) return;
    std::free(e->note);
    e->note = p[2] ? strdup(old) : nullptr;
}

}  // namespace

void RangeNamesUndoRegister() {
    UndoRegisterType(kUndoNameCreated, ApplyCreated);
    UndoRegisterType(kUndoNameChanged, ApplyChanged);
    UndoRegisterType(kUndoNameNote, ApplyNote);
}
