/*
 * Holds the state behind writing and picking references in one set of statics for the whole
 * program, and reaches the display, dialogs and macro transcript through hooks that may be unset.
 * References become text by reading or resolving a node, then formatting it against a base
 * address, which is either bracketed by begin and end calls or the live cell pointer. Pointed
 * references are sent as messages to one target object or to a dialog's objects. A selection of
 * several ranges lives in a private name table, with a separate list that keeps the order for
 * reading, recording and applying it.
 */
#include "model/cells/selection.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "model/cells/refnode.h"
#include "model/names/nametable.h"
#include "model/numbers/intl.h"

namespace {

struct SelState {
    CellAddr (*getPointer)() = nullptr;
    void (*setPointer)(CellAddr) = nullptr;
    // kAddrNone means no base is set, and readers then fall back to the live cell pointer.
    CellAddr base = kAddrNone;
    int nesting = 0;
    int prefixMode = 0;
    RangeRecord saved;
    // Counts pushes still to be answered; it is not a stack depth, since there is only one saved
    // range.
    int pushes = 0;
    CellAddr firstAddr = kAddrNone;
    void (*gotoRange)(const RangeRecord&) = nullptr;
};

// The selection collection: hidden names in a table of their own, and the
// order they were added in.
struct SelCollection {
    NameTable* names = nullptr;
    struct Entry {
        std::string text;
        int16_t owner;
    };
    // Holds the lookup key of each hidden name, not a pointer to its data, so a range is looked up
    // afresh whenever it is read.
    std::vector<Entry> order;
    // Moves together with the order list: both grow on a successful add and both are emptied by
    // the reset.
    int nextIndex = 0;
    SelCollectionHooks hooks;
};

SelCollection& Coll() {
    static SelCollection c;
    return c;
}

SelState& Sel() {
    static SelState s;
    return s;
}

CellAddr Pointer() { return Sel().getPointer ? Sel().getPointer() : kAddrNone; }

}  // namespace

void RefBaseSetCellPointerHooks(CellAddr (*get)(), void (*set)(CellAddr a)) {
    Sel().getPointer = get;
    Sel().setPointer = set;
}

void RefBaseBegin() {
    SelState& s = Sel();
    // Only the outermost begin samples the pointer, so moves of the pointer inside nested brackets
    // leave the base alone.
    if (s.nesting++ == 0) s.base = Pointer();
}

void RefBaseEnd() {
    SelState& s = Sel();
    // An end without a begin is ignored and leaves a base set through RefBaseSetCurrent in place.
    if (s.nesting > 0 && --s.nesting == 0) s.base = kAddrNone;
}

void RefBaseSetCurrent(CellAddr a) { Sel().base = a; }

CellAddr RefBaseGet() { return Sel().base == kAddrNone ? Pointer() : Sel().base; }

void RefBaseRestore() {
    SelState& s = Sel();
    if (s.base != kAddrNone && s.setPointer && Pointer() != s.base) s.setPointer(s.base);
}

int RefPrefixMode(int mode) {
    SelState& s = Sel();
    // Values other than 0, 1 and 2 change nothing, so a caller can pass -1 just to read the mode.
    if (mode == 2) s.prefixMode = !s.prefixMode;
    else if (mode == 0 || mode == 1) s.prefixMode = mode;
    return s.prefixMode;
}

ErrCode RefFormatRelative(FarAddr node, char** cursor, size_t room, bool bothCorners) {
    RangeRecord r;
    if (!cursor || !*cursor || room == 0) return kErrBadRef;
    if (ErrCode e = RefNodeToRange(node, &r)) return e;
    uint16_t options = bothCorners ? kFmtBothCorners : 0;
    // Sheet numbers start at 0, so a last sheet above 0 means at least two sheets.
    if (SheetLastInUse() > 0) options |= kFmtSheet;
    if (RefPrefixMode(-1) == 1) options |= kFmtPrefix;
    // The length leaves out the terminating zero, so the advanced cursor lets a following piece
    // overwrite it. Room is passed by value: a caller that chains pieces must take the written
    // length off it itself.
    size_t n = RangeFormatTextIn(r, RefBaseGet(), *cursor, room, options);
    *cursor += n;
    return kErrOk;
}

namespace {
constexpr char kHiddenNameMark = 25;

// Cuts the text to fit and answers the length really written: 12 bytes into a size of 10 give 9
// bytes, a zero and the answer 9. With size 0 nothing is written, not even the zero.
size_t PutText(const char* text, size_t n, char* out, size_t size) {
    if (size == 0) return 0;
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

size_t NodeRangeFormatText(FarAddr node, CellAddr base, char* out, size_t size, uint16_t options) {
    RangeRecord r;
    if (RefNodeToRange(node, &r) != kErrOk) return PutText("", 0, out, size);
    return RangeFormatTextIn(r, base, out, size, options);
}
}  // namespace

size_t NameNodeFormatText(FarAddr node, CellAddr base, char* out, size_t size, uint16_t options) {
    if (options & kFmtNameCorners) return NodeRangeFormatText(node, base, out, size, options);
    const char* name = RefNodeName(node);
    if (!name) return PutText("", 0, out, size);
    // The stored text of a hidden name never reaches the output, but the file prefix and the "$"
    // are still put before the error text.
    if (name[0] == kHiddenNameMark) name = NumText(kTextErr);
    // Has room for the longest prefix, a "$" and the name, which is cut to 255 bytes below; that
    // cut is what keeps the copy inside the buffer.
    char buf[kFilePrefixMax + 8 + 256];
    char* p = buf;
    // A reference is written as the name it refers to, owner included.
    FarAddr named = RefNodeKind(node) == kNodeNameRef ? RefNodeTarget(node) : node;
    int16_t owner = named ? RefNodeFileId(named) : -1;
    // Without a base address there is no file to compare with, so the prefix then depends on the
    // option alone.
    bool otherFile = base != kAddrNone && owner != FileOfSheet(AddrSheet(base));
    if ((options & kFmtPrefix) || otherFile) p = FilePrefixFormat(owner, p);
    if (options & kFmtAbsolute) *p++ = '$';
    size_t n = std::strlen(name);
    if (n > 255) n = 255;
    std::memcpy(p, name, n);
    p += n;
    return PutText(buf, static_cast<size_t>(p - buf), out, size);
}

size_t RefNodeNameToRangeText(FarAddr node, int16_t fileId, char* out, size_t size) {
    RangeRecord r;
    if (RefNodeToRange(node, &r) != kErrOk) return PutText("", 0, out, size);
    // With no base cell the corners cannot be written relative to one; the file id is what the
    // sheets are counted within.
    return RangeFormatText(r, kAddrNone, fileId, out, size, kFmtSheet);
}

size_t RefNodeFormatText(FarAddr node, CellAddr base, char* out, size_t size, uint16_t options) {
    switch (RefNodeKind(node)) {
    case kNodePlain:
    case kNodeFormulaRange:
    case kNodeInvalid: {
        RangeRecord r;
        // Takes the corners as stored instead of resolving the node, so the node's own file id has
        // to go along to the formatter.
        if (!RangeRecordFromNode(&r, node)) return PutText("", 0, out, size);
        return RangeFormatText(r, base, RefNodeFileId(node), out, size, options);
    }
    case kNodeNameOfFile:
    case kNodeNameOther:
    case kNodeLinkedNameOfFile:
        // Their target is a range node; anything else is written by name.
        if (FarAddr target = RefNodeTarget(node)) {
            uint8_t kind = RefNodeKind(target);
            if (kind == kNodePlain || kind == kNodeFormulaRange || kind == kNodeInvalid)
                return RefNodeFormatText(target, base, out, size, options);
        }
        return NameNodeFormatText(node, base, out, size, options);
    default:
        return NameNodeFormatText(node, base, out, size, options);
    }
}

namespace {
PointModeHooks& PM() {
    static PointModeHooks h;
    return h;
}

// The object a pointed reference goes to: the active dialog's edit
// object, else the frame's.
uint16_t PointTarget() {
    const PointModeHooks& h = PM();
    uint16_t dialog = h.activeDialog ? h.activeDialog() : 0;
    // An active dialog without an edit object gives 0; the frame's object is not tried in its
    // place.
    if (dialog) return h.dialogEdit ? h.dialogEdit(dialog) : 0;
    return h.frameObject ? h.frameObject() : 0;
}
}  // namespace

void PointModeSetHooks(const PointModeHooks& hooks) { PM() = hooks; }

bool PointModeTakesRef() {
    uint16_t target = PointTarget();
    return target && PM().send && PM().send(target, kMsgTakesPointedRef, 0) != 0;
}

long PointModeNotify(long argument) {
    uint16_t target = PointTarget();
    return target && PM().send ? PM().send(target, kMsgPointNotify, argument) : 0;
}

long PointModeBroadcast(long argument) {
    const PointModeHooks& h = PM();
    uint16_t dialog = h.activeDialog ? h.activeDialog() : 0;
    if (!dialog || !h.dialogObjects || !h.send) return 0;
    uint16_t objects[64];
    int n = h.dialogObjects(dialog, objects, 64);
    // The hook answers a count of its own, so it is held to the array size before the loop reads
    // the entries.
    if (n > 64) n = 64;
    long answer = 0;
    for (int i = 0; i < n; ++i) {
        long reply = h.send(objects[i], kMsgPointBroadcast, argument);
        // Replies of 3, -20, 5 and -20 give 5. A reply of 0 counts as an answer and replaces an
        // earlier one.
        if (reply != kPointAnswerIgnored) answer = reply;
    }
    return answer;
}

bool PointCommandRunning() { return PM().commandRunning && PM().commandRunning(); }

bool SheetFileIsLocked(int sheet) {
    FileId f = FileOfSheet(sheet);
    // A sheet that belongs to no file gives a negative id and counts as not locked.
    return f >= 0 && FileIsLocked(f);
}

// One slot serves nested pushes: after pushing A and then B, two pops both give B and a third
// gives the empty range. The range argument is not used by a pop.
RangeRecord SelectionSaveSlot(const RangeRecord& r, bool push) {
    SelState& s = Sel();
    if (push) {
        s.saved = r;
        ++s.pushes;
        return r;
    }
    if (s.pushes > 0) {
        --s.pushes;
        return s.saved;
    }
    return RangeRecord{};
}

void RefFirstAddrSave(CellAddr a) {
    if (Sel().firstAddr == kAddrNone) Sel().firstAddr = a;
}

CellAddr RefFirstAddrTake() {
    CellAddr a = Sel().firstAddr;
    Sel().firstAddr = kAddrNone;
    return a;
}

int RangeWholeColumns(RangeRecord* r, bool storeBack) {
    RangeRecord copy = *r;
    // Corners must be in order first, or a range given from bottom to top would fail the row tests
    // below.
    RangeRecordNormalize(&copy);
    if (copy.start == kAddrNone || AddrRow(copy.start) != 0 || AddrRow(copy.end) != 8191) return 0;
    // Rows and columns count from 0: B1..D8192 answers 255 with its flags kept, while A1..IV8192
    // also gets flags 255. A range that fails the row test is never written back.
    if (AddrColumn(copy.start) == 0 && AddrColumn(copy.end) == 255) copy.flags = 255;
    if (storeBack) *r = copy;
    return 255;
}

bool RangeRecordFromNode(RangeRecord* out, FarAddr node) {
    const uint8_t* n = CellFarPtr(node);
    if (!n) return false;
    // The mask drops the changed and global marks, so a first byte of 0xC2 still reads as kind 2.
    uint8_t kind = n[0] & 0x0F;
    if (kind != kNodePlain && kind != kNodeFormulaRange && kind != kNodeInvalid) return false;
    out->kind = kind;
    out->flags = n[1];
    // Corners are stored low byte first and joined byte by byte, so the node needs no alignment:
    // 01 02 03 00 reads as 0x00030201.
    out->start = static_cast<CellAddr>(n[2] | (n[3] << 8) | (n[4] << 16)) | (static_cast<CellAddr>(n[5]) << 24);
    out->end = static_cast<CellAddr>(n[6] | (n[7] << 8) | (n[8] << 16)) | (static_cast<CellAddr>(n[9]) << 24);
    return true;
}

int WordListFind(uint16_t value, const uint16_t* list, int n) {
    for (int i = 0; i < n; ++i)
        if (list[i] == value) return i;
    return -1;
}

void SelectionHelpersReset() {
    // The installed hooks must outlive the reset, so they are set aside before the whole state is
    // overwritten. Point mode and collection hooks are kept elsewhere and are not touched.
    SelState& s = Sel();
    auto get = s.getPointer;
    auto set = s.setPointer;
    auto go = s.gotoRange;
    s = SelState{};
    s.getPointer = get;
    s.setPointer = set;
    s.gotoRange = go;
    SelCollectionClear();
}

// ---- going to a reference ----

void RefSetGotoHook(void (*gotoRange)(const RangeRecord& r)) { Sel().gotoRange = gotoRange; }

CellAddr RefCellPointer() { return Pointer(); }

void RefGotoRange(const RangeRecord& r) {
    if (Sel().gotoRange) Sel().gotoRange(r);
    else if (Sel().setPointer) Sel().setPointer(r.start);
}

// ---- the selection collection ----

void SelCollectionSetHooks(const SelCollectionHooks& hooks) { Coll().hooks = hooks; }

ErrCode SelCollectionAdd(const RangeRecord& r) {
    SelCollection& c = Coll();
    char text[32];
    // The number in the name starts at 1, so the first sub-range becomes GuiPrimRng1. The index
    // moves on only after a successful insert, so a failed add uses up no number.
    std::snprintf(text, sizeof text, "%s%d", kSelCollectionTag, c.nextIndex + 1);
    // The owner is the file of the start corner and forms part of the lookup key; an empty range
    // has no sheet to ask about and gets 0.
    int16_t owner = r.start == kAddrNone ? 0 : FileOfSheet(AddrSheet(r.start));
    void* data = nullptr;
    NameTableInsert(&c.names, text, owner, kRangeRecordBytes, &data);
    if (!data) return kErrMemFull;
    RangeRecordWrite(r, static_cast<uint8_t*>(data));
    c.order.push_back({text, owner});
    ++c.nextIndex;
    return kErrOk;
}

int SelCollectionCount() { return static_cast<int>(Coll().order.size()); }

bool SelCollectionGet(int index, RangeRecord* out) {
    SelCollection& c = Coll();
    if (index < 0 || index >= static_cast<int>(c.order.size())) return false;
    const auto& e = c.order[static_cast<size_t>(index)];
    const void* data = NameTableFind(c.names, e.text.c_str(), e.owner);
    // A listed name that is no longer in the table also answers false, with the output left as it
    // was.
    if (!data) return false;
    *out = RangeRecordRead(static_cast<const uint8_t*>(data));
    return true;
}

void SelCollectionReset() {
    Coll().order.clear();
    Coll().nextIndex = 0;
}

void SelCollectionClear() {
    SelCollection& c = Coll();
    if (c.names) {
        // Their removal is part of forgetting a selection, never undone.
        NameTableUndoRemovals(false);
        // The names are found through the order list, so this has to run before the reset below
        // empties it.
        for (const auto& e : c.order)
            if (void* data = NameTableFind(c.names, e.text.c_str(), e.owner)) NameTableRemove(c.names, data);
        NameTableUndoRemovals(true);
        NameTableDelete(&c.names);
    }
    SelCollectionReset();
}

int SelCollectionRecord() {
    SelCollection& c = Coll();
    int n = SelCollectionCount();
    for (int i = 0; i < n; ++i) {
        RangeRecord r;
        // Three sub-ranges are recorded with true, false, false. The answer is the number of
        // entries, even when no hook is installed.
        if (SelCollectionGet(i, &r) && c.hooks.record) c.hooks.record(i == 0, r);
    }
    return n;
}

int SelCollectionApply() {
    SelCollection& c = Coll();
    std::vector<RangeRecord> ranges;
    for (int i = 0; i < SelCollectionCount(); ++i) {
        RangeRecord r;
        if (SelCollectionGet(i, &r)) ranges.push_back(r);
    }
    // The hook is called for an empty collection too, with a count of 0 and a pointer that may be
    // null. The array lasts only for the call, so a hook that keeps the ranges must copy them.
    if (c.hooks.apply) c.hooks.apply(ranges.data(), static_cast<int>(ranges.size()));
    return static_cast<int>(ranges.size());
}
