/*
 * Stores, copies, moves and erases cell contents, keeping the undo log, heap data, formula chain
 * and recalculation in step with them. A value becomes a word or a heap block and goes through
 * CellStoreData, while new formula code goes through FormulaCellStore; both log the old content,
 * set the new word, free the old data and report through CellChanged. One shared EntryState holds
 * the switches and the short list of changed cells. A range edit runs from RangeChangeBegin to
 * RangeEditFinish, which reports the range as a whole. The replay functions at the end rebuild
 * cells from the logged bytes through the same stores.
 */
#include "model/cells/entry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "model/recalc/recalc.h"
#include "model/structure/copyformula.h"

namespace {

constexpr uint16_t kEventCellChanged = 634;
constexpr uint16_t kEventRangeChanged = 712;
constexpr uint16_t kEventRangeClear = 89;

// There is one instance, reached through E(), so a switch left on affects later stores wherever
// they come from.
struct EntryState {
    // Good for one entry: CellEnterEntry reads and clears it before anything else, so an entry
    // refused for protection uses it up too.
    bool skipIfEqual = false;
    // While on, SaveOld logs nothing, CellChanged reports nothing and CellEnterEntry skips the
    // protection test.
    bool temporary = false;
    // True between RangeChangeBegin and RangeEditFinish; CellChanged then leaves the marking to
    // the end of the bracket.
    bool rangeEdit = false;
    uint16_t rangeFlags = 0;
    RangeRecord changedRange;
    bool newFormula = false;
    bool rangeUndoSaved = false;  // per-cell undo suppressed
    // Different addresses waiting for ChangedListFlush. The list is flushed as soon as it holds
    // 16, so between calls the count is at most 15 and there is room for one more.
    CellAddr changed[16];
    int changedCount = 0;
    // Null until a test is set, and then no cell counts as protected.
    bool (*isProtected)(CellAddr) = nullptr;
};

EntryState& E() {
    static EntryState e;
    return e;
}

// The packed form of a number, when it has one.
bool PackNumber(long double v, uint16_t* packed) {
    ValPushLongDouble(v);
    uint16_t p = ValPopPacked();
    // A nonzero result means the value has left the stack. On 0 it is still there and the ValDrop
    // below removes it, so the stack is level on both paths.
    if (p) {
        *packed = p;
        return true;
    }
    ValDrop();
    return false;
}

// Relies on the x87 extended format, whose value fills the first 10 bytes of a long double; the
// rest is padding.
void Real10(long double v, uint8_t* out) { std::memcpy(out, &v, 10); }
long double FromReal10(const uint8_t* in) {
    // Starting from zero gives the padding past the ten copied bytes a defined content.
    long double v = 0;
    std::memcpy(&v, in, 10);
    return v;
}

void FreeFormulaValue(FormulaRecord* rec) {
    if (FormulaValueTag(rec->value) == kFormulaValueText) {
        FarAddr t = FormulaValueTextFar(rec->value);
        // Bytes 4 and 5 hold the size of the text block, low byte first: 0x2C, 0x01 is 300. It
        // must be the allocated size, because the heap files freed blocks by exact size.
        uint16_t len = static_cast<uint16_t>(rec->value[4] | (rec->value[5] << 8));
        if (t) CellHeapFree(t, len);
    }
    // Clearing the tag makes a second call harmless, since it finds no text to free.
    FormulaValueSetTag(rec->value, kFormulaValueNone);
}

// Frees a word's data: a formula leaves the chain and gives back its nodes.
void ReleaseData(CellRef ref) {
    if (!CellRefIsData(ref)) return;
    uint8_t* data = CellFarPtr(ref);
    if (CellHeapTag(ref) == kCellTypeFormula) {
        auto* rec = reinterpret_cast<FormulaRecord*>(data);
        // The links, code and value all lie inside the record, so they are dealt with before the
        // block goes back: the heap overwrites the first four bytes of a freed block with its
        // free-list link.
        FormulaRecordUnlink(ref);
        FormulaCodeRelease(rec->code, rec->CodeLength());
        FreeFormulaValue(rec);
    }
    CellDataFree(ref);
}

}  // namespace

void CellDataRelease(CellRef ref) { ReleaseData(ref); }

namespace {

// Writes the undo record that puts a cell's present content back: 17 for
// an empty cell, 18 for data (an immediate as its word), 20 for a formula
// in its file form with its value. 0, 9491 or 9218.
ErrCode SaveCellForUndo(CellAddr a, CellRef old) {
    uint8_t head[16];
    MemWr32(head, a);
    // The address alone is enough here, because replay just erases the cell.
    if (CellRefIsEmpty(old)) return UndoRecordBytes(kUndoCellCreated, head, 4);
    uint8_t* d = nullptr;
    uint8_t type = CellRefTypeData(old, &d);
    std::vector<uint8_t> payload;
    if (type == kCellTypeFormula) {
        const auto* rec = reinterpret_cast<const FormulaRecord*>(d);
        // The file form is at most three times as long as the memory form.
        size_t room = static_cast<size_t>(rec->CodeLength()) * 3 + 64;
        // Bytes 0 to 3 hold the address, 4 the flags, 5 to 14 the value, and the code starts at
        // 15; ReplayFormula reads the same offsets. For 20 bytes of code the room is 124 and the
        // buffer 139 until it is trimmed below.
        payload.resize(15 + room);
        MemWr32(payload.data(), a);
        payload[4] = FormulaFlagsOf(rec);
        std::memcpy(payload.data() + 5, rec->value, 10);
        // A text result lives in a heap block of its own that is freed along with the old formula,
        // so its address must not survive in the log.
        if (FormulaValueTag(rec->value) == kFormulaValueText) FormulaValueSetTag(payload.data() + 5, kFormulaValueNone);
        // Passed in as the room available and read back as the bytes written.
        size_t size = room;
        if (FormulaCodeToFile(rec->code, rec->CodeLength(), FormulaFlagsOf(rec), payload.data() + 15, &size, a, 0))
            return kErrMemFull;
        payload.resize(15 + size);
        // The log takes a 16-bit size, so a longer payload is refused rather than cut to a wrong
        // length.
        if (payload.size() > 0xFFFF) return kErrMemFull;
        return UndoRecordBytes(kUndoFormulaReplaced, payload.data(), static_cast<uint16_t>(payload.size()));
    }
    // A word without data (immediate or compact) is kept as the word.
    bool word = !CellRefIsData(old);
    // A compact number is filed under the immediate type as well; ReplayCellData tells the two
    // apart by the word itself.
    head[4] = word ? static_cast<uint8_t>(kCellTypeImmediate) : type;
    uint32_t n = word ? 4 : CellDataSize(type, d);
    payload.assign(head, head + 5);
    if (word) {
        uint8_t w[4];
        MemWr32(w, old);
        payload.insert(payload.end(), w, w + 4);
    } else {
        // A label with the text abc takes 5 bytes, the prefix, three characters and the ending
        // zero, so its payload is 10 bytes long.
        payload.insert(payload.end(), d, d + n);
    }
    if (payload.size() > 0xFFFF) return kErrMemFull;
    return UndoRecordBytes(kUndoCellData, payload.data(), static_cast<uint16_t>(payload.size()));
}

// Before a cell changes: its content goes into the undo log while the log
// records and no range record covers it. 0, or 9218 (the change must not
// happen).
ErrCode SaveOld(CellAddr a, CellRef old) {
    EntryState& e = E();
    // After UndoSaveRangeBegin the range record and the cells saved with it cover the old content,
    // and a second record per cell would be redundant.
    if (e.temporary || e.rangeUndoSaved || !UndoIsRecording()) return kErrOk;
    ErrCode err = SaveCellForUndo(a, old);
    // A log that is not recording is no reason to refuse the change; it goes ahead without undo.
    return err == kErrUndoNotRecording ? kErrOk : err;
}

}  // namespace

// Replaces a cell's word, releasing the old data, and reports the change.
ErrCode CellStoreData(CellAddr a, CellRef ref) {
    CellRef old = CellRefGet(a);
    // Logged first, while the old data is still whole, so a failure here leaves the cell as it
    // was.
    if (SaveOld(a, old)) return kErrMemFull;
    if (CellRefIsEmpty(ref)) {
        CellRefRemove(a, true);
    } else if (CellRefSet(a, ref)) {
        // On an error the caller still owns the block behind ref and has to free it; on success it
        // belongs to the cell. The old content is still in place at this point.
        return kErrMemFull;
    }
    // Freed only once the new word is in, since a failed set must leave the old data usable.
    ReleaseData(old);
    EvalResultCacheClear();
    CellChanged(a);
    return kErrOk;
}

// Puts a finished formula record into a cell, where FormulaCellStore builds one from code. Other
// kinds of word go to CellStoreData. On failure the record stays with the caller, neither linked
// nor changed.
ErrCode CellReplaceRef(CellAddr a, CellRef ref) {
    if (CellRefType(ref) != kCellTypeFormula) return CellStoreData(a, ref);
    CellRef old = CellRefGet(a);
    if (SaveOld(a, old) || CellRefSet(a, ref)) return kErrMemFull;
    ReleaseData(old);
    EvalResultCacheClear();
    // The address must be right before linking, because the place in the chain depends on it.
    reinterpret_cast<FormulaRecord*>(CellFarPtr(ref))->addr = a;
    FormulaRecordLink(ref);
    RecalcOrderRequest(1);
    FormulaMarkDirty(ref);
    CellChanged(a);
    return kErrOk;
}

// Takes the content out of the cell without freeing it, so whoever receives the word owns its
// data. A formula comes out of the chain but keeps its code and value, and CellReplaceRef can link
// it in again at another address. The output is 0 for an empty cell or when the undo record fails.
ErrCode CellTake(CellAddr a, CellRef* out, bool saveUndo) {
    CellRef old = CellRefGet(a);
    if (out) *out = 0;
    if (CellRefIsEmpty(old)) return kErrOk;
    if (saveUndo && SaveOld(a, old)) return kErrMemFull;
    CellRefRemove(a, true);
    if (CellRefType(old) == kCellTypeFormula) FormulaRecordUnlink(old);
    EvalResultCacheClear();
    CellChanged(a);
    if (out) *out = old;
    return kErrOk;
}

void CellEntrySetProtectionTest(bool (*isProtected)(CellAddr)) { E().isProtected = isProtected; }
void CellEntrySetTemporary(bool on) { E().temporary = on; }
void CellEntrySetNewFormula(bool on) { E().newFormula = on; }
void CellEntrySkipIfEqualOnce() { E().skipIfEqual = true; }

// Turns the listed addresses into changed bits and tells recalculation that such bits exist; an
// empty list raises no flags.
void ChangedListFlush() {
    EntryState& e = E();
    for (int i = 0; i < e.changedCount; ++i) ChangedBitSet(e.changed[i]);
    if (e.changedCount) RecalcFlagsAdd(kChangeDirty | kChangeCheckRefs | kChangeBits);
    e.changedCount = 0;
}

int ChangedListCount() { return E().changedCount; }

void CellChanged(CellAddr a) {
    EntryState& e = E();
    if (e.temporary) return;
    // RangeEditFinish marks the whole range later, so a cell inside the bracket only asks for
    // recalculation.
    if (e.rangeEdit) {
        RecalcRequest();
        return;
    }
    if (EventAfterBit(kEventCellChanged)) EventNotifyPost(kEventCellChanged, 0, &a);
    SheetChangedBitSet(AddrSheet(a));
    SheetBitSet(static_cast<int>(AddrSheet(a)));  // the file now holds unsaved changes
    CellMarkChanged(a);
    bool listed = false;
    // A cell changed several times in a row takes one place in the list and does not hasten the
    // flush.
    for (int i = 0; i < e.changedCount && !listed; ++i) listed = e.changed[i] == a;
    if (!listed) {
        e.changed[e.changedCount++] = a;
        if (e.changedCount == 16) ChangedListFlush();
    }
    RecalcRequest();
}

ErrCode CellStoreText(CellAddr a, const char* text, char prefix) {
    if (!prefix) prefix = '\'';
    // The length counts the ending zero from here on: abc gives 4, and with the prefix byte the
    // block is 5 bytes.
    size_t len = std::strlen(text) + 1;
    if (len > kLabelMaxBytes) {
        // Cut at the last whole character: a multi-byte character split
        // here would leave a lead byte without its trail.
        len = static_cast<size_t>(TmbcsCharStart(text, text + (kLabelMaxBytes - 1)) - text) + 1;
    }
    FarAddr far = CellDataAlloc(kCellTypeLabel, static_cast<uint32_t>(len + 1), AddrSheet(a));
    if (!far) return kErrMemFull;
    uint8_t* d = CellFarPtr(far);
    d[0] = static_cast<uint8_t>(prefix);
    std::memcpy(d + 1, text, len - 1);
    // Written separately because a text cut above has no zero at that position.
    d[len] = 0;
    ErrCode err = CellStoreData(a, far);
    if (err) CellHeapFree(far, static_cast<uint32_t>(len + 1));
    return err;
}

namespace {
// Every packed number is whole or below 128 in magnitude, so a compact
// fraction from 128 up has no packed form: the costly search is skipped.
bool MayPack(CellRef compact) {
    // The low three bits give the scale, 0 for a whole number. With scale 3 the limit is 128 << 3
    // = 1024, so 1023 (127.875) is still searched and 1024 (128) is not. A zero word means there
    // is no compact form, and then the search must run.
    uint32_t s = compact & 7;
    int32_t m = CellRefCompactWhole(compact);
    return !compact || s == 0 || (m < 0 ? -m : m) < (128 << s);
}

// Tries the forms from small to large: a packed word, a compact word, then a block of 10 bytes.
// With asReal just the packed form is left out; a compact word is still used where one exists.
ErrCode StoreNumber(CellAddr a, long double v, bool asReal) {
    uint8_t bytes[10];
    Real10(v, bytes);
    CellRef compact = CellRefMakeCompact(bytes);
    uint16_t packed;
    if (!asReal && MayPack(compact) && PackNumber(v, &packed)) return CellStoreData(a, CellRefMakeImmediate(packed));
    if (compact) return CellStoreData(a, compact);
    CellRef old = CellRefGet(a);
    // The data test matters because a compact number also reports a number type but has no block
    // to write into.
    if (CellRefIsData(old) && CellRefType(old) == kCellTypeNumber && !UndoIsRecording()) {
        // Overwrite in place: no allocation (the log would need the old value).
        Real10(v, CellFarPtr(old));
        // The word in the cell stays the same here, so the store has to be told that the data
        // behind it changed.
        CellStoreNoteDataChanged();
        EvalResultCacheClear();
        CellChanged(a);
        return kErrOk;
    }
    FarAddr far = CellDataAlloc(kCellTypeNumber, 10, AddrSheet(a));
    if (!far) return kErrMemFull;
    Real10(v, CellFarPtr(far));
    ErrCode err = CellStoreData(a, far);
    if (err) CellHeapFree(far, 10);
    return err;
}
}  // namespace

ErrCode CellStoreNumberValue(CellAddr a, long double v) { return StoreNumber(a, v, false); }
ErrCode CellStoreRealValue(CellAddr a, long double v) { return StoreNumber(a, v, true); }

namespace {
// Consumes the top of the value stack on both paths. ERR and NA become special cells, since they
// have no number to pop.
ErrCode StoreTopValue(CellAddr a, bool asReal) {
    uint8_t tag = ValTopTag();
    if (tag == kTagErr || tag == kTagNa) {
        ValDrop();
        return CellStoreSpecial(a, tag == kTagErr ? kSpecialErr : kSpecialNa);
    }
    return StoreNumber(a, ValPopLongDouble(), asReal);
}
}  // namespace

ErrCode CellStoreNumber(CellAddr a) { return StoreTopValue(a, false); }
ErrCode CellStoreReal(CellAddr a) { return StoreTopValue(a, true); }

ErrCode CellStoreSpecial(CellAddr a, uint16_t code) {
    FarAddr far = CellDataAlloc(kCellTypeSpecial, 2, AddrSheet(a));
    if (!far) return kErrMemFull;
    uint8_t* d = CellFarPtr(far);
    d[0] = static_cast<uint8_t>(code);
    d[1] = static_cast<uint8_t>(code >> 8);
    ErrCode err = CellStoreData(a, far);
    if (err) CellHeapFree(far, 2);
    return err;
}

ErrCode CellErase(CellAddr a) {
    // An empty cell is left alone, with no undo record and no change report.
    if (CellRefIsEmpty(CellRefGet(a))) return kErrOk;
    return CellStoreData(a, 0);
}

namespace {
// Whether a new formula must be evaluated even where a silent range change
// keeps the values it brings: a range operand naming an undefined name or a
// name of a name, or a range of a linked file whose file is open, has no
// kept value to trust.
bool FormulaNeedsValue(const uint8_t* code, size_t length) {
    const uint8_t* end = code + length;
    // Moves from token to token, because a byte equal to kOpRange inside an operand is not an
    // opcode. The loop also ends when FormulaTokenEnd gives null.
    for (const uint8_t* p = code; p && p < end && *p != kOpEnd; p = FormulaTokenEnd(p, end)) {
        if (*p != kOpRange) continue;
        FarAddr node = CodeGetU32(p + 1);
        uint8_t kind = RefNodeKind(node);
        if (kind == kNodeUndefinedName || kind == kNodeNameOfName) return true;
        if (kind == kNodeFormulaRange && LinkIdIsLink(RefNodeFileId(node)) && !RefNodeIsList(node)) return true;
    }
    return false;
}
}  // namespace

// Copies the code into a new record and makes that the cell's content. On success the nodes named
// in the code belong to the record; on an error they remain the caller's, who must release them
// with FormulaCodeRelease. The caller's buffer itself can be reused in either case.
ErrCode FormulaCellStore(CellAddr a, const uint8_t* code, size_t length, uint8_t formulaFlags) {
    // The new-formula flag is for this store only, whether it succeeds or not.
    EntryState& e = E();
    const bool evaluateNow = e.newFormula;
    e.newFormula = false;
    if (length == 0 || length > 0x0FFF) return kErrMemFull;
    UndoFlushPending();  // the previous command's records go before this one's
    FarAddr far = CellDataAlloc(kCellTypeFormula, static_cast<uint32_t>(length + kFormulaRecordBytes), AddrSheet(a));
    if (!far) return kErrMemFull;
    auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(far));
    // The block holds leftover bytes, and a stray text tag would make FreeFormulaValue free an
    // address that means nothing.
    FormulaValueSetTag(rec->value, kFormulaValueNone);
    rec->prevOrKey = 0;
    rec->next = 0;
    rec->addr = a;
    rec->lenBits = static_cast<uint16_t>(length);
    rec->flags = static_cast<uint8_t>(formulaFlags & (kFormulaDirty | kFormulaDbTable | kFormulaClock | kFormulaVolatile));
    std::memcpy(rec->code, code, length);
    // A silent range change keeps the values its formulas bring, so they are not marked for
    // evaluation unless the test below finds a reason.
    bool silent = e.rangeEdit && (e.rangeFlags & (kRangeChangeSilent2 | kRangeChangeSilent8));
    if (!silent || (rec->flags & (kFormulaVolatile | kFormulaClock)) || FormulaNeedsValue(code, length))
        rec->flags |= kFormulaDirty;
    CellRef old = CellRefGet(a);
    if (SaveOld(a, old) || CellRefSet(a, far)) {
        // Just the block is freed. ReleaseData would also unlink a record that was never linked
        // and release nodes the caller still owns.
        CellHeapFree(far, static_cast<uint32_t>(length + kFormulaRecordBytes));
        return kErrMemFull;
    }
    ReleaseData(old);
    EvalResultCacheClear();
    FormulaRecordLink(far);
    RecalcOrderRequest(1);
    RecalcFlagsAdd(kChangeDirty);
    CellChanged(a);
    if (evaluateNow && !RecalcIsAutomatic()) {
        // Show the new formula's value at once; its dependants wait.
        FormulaEvaluateNow(far);
    }
    return kErrOk;
}

int CellStoreFormulaText(CellAddr a, const char* text, size_t* consumed) {
    uint8_t code[kFormulaCodeBuffer];
    CompileResult res;
    int r = FormulaCompile(text, a, code, &res);
    // A compile error is returned as it is, and the number of characters consumed is reported in
    // this case only; a successful store leaves that output untouched.
    if (r) {
        if (consumed) *consumed = res.consumed;
        return r;
    }
    // A formula entered as text is one the user wants to see: in manual
    // mode it is evaluated at once.
    E().newFormula = true;
    ErrCode err = FormulaCellStore(a, code, res.codeLength, res.formulaFlags);
    // The store refused the code, so the nodes made by compiling it are still owned here.
    if (err) FormulaCodeRelease(code, res.codeLength);
    return err;
}

// Enters the value on top of the stack into a cell and takes it off the stack on every path,
// refusals and skips included. Numbers, strings, ERR and NA are stored as such; any other tag
// erases the cell.
ErrCode CellEnterEntry(CellAddr a) {
    EntryState& e = E();
    bool skip = e.skipIfEqual;
    e.skipIfEqual = false;
    if (!e.temporary && e.isProtected && e.isProtected(a)) {
        ValDrop();
        return kErrProtectedCell;
    }
    uint8_t tag = ValTopTag();
    CellRef old = CellRefGet(a);
    if (tag == kTagNumber) {
        long double v = ValPopLongDouble();
        long double cur;
        // An equal value ends the entry with no undo record, no change report and no
        // recalculation.
        if (skip && CellKind(old) == kCellNumber && CellNumberAt(a, &cur) && cur == v) return kErrOk;
        return CellStoreNumberValue(a, v);
    }
    if (tag & kTagStringMask) {
        char prefix = '\'';
        const char* s = ValStringAt(0);
        if (tag == kTagCellLabel) {
            // A cell label keeps its own prefix (the byte in front of its text).
            prefix = s[-1];
        }
        if (skip && LabelPrefixAt(a) == prefix && TextCellAt(a) && std::strcmp(TextCellAt(a), s) == 0) {
            ValDrop();
            return kErrOk;
        }
        char buf[kLabelMaxBytes + 1];
        // The text is copied before ValDrop gives up the stack entry it lies in. A longer text
        // fills all kLabelMaxBytes, which with its ending zero is one byte over the limit of
        // CellStoreText, so the cut at a whole character still happens there.
        std::strncpy(buf, s, kLabelMaxBytes);
        buf[kLabelMaxBytes] = 0;
        ValDrop();
        return CellStoreText(a, buf, prefix);
    }
    if (tag == kTagErr || tag == kTagNa) {
        ValDrop();
        uint8_t want = tag == kTagErr ? kCellErr : kCellNa;
        if (skip && CellKind(old) == want) return kErrOk;
        return CellStoreSpecial(a, tag == kTagErr ? kSpecialErr : kSpecialNa);
    }
    ValDrop();
    return CellErase(a);
}

// Returns a pointer into the cell's own block, just past the prefix byte, so it holds only until
// the cell is changed. A formula with a text result gives null, since it is not a label cell.
const char* TextCellAt(CellAddr a) {
    uint8_t* d = nullptr;
    uint8_t t = CellRefTypeData(CellRefGet(a), &d);
    if (t != kCellTypeLabel && t != kCellTypeLabelAlt) return nullptr;
    return reinterpret_cast<const char*>(d + 1);
}

char LabelPrefixAt(CellAddr a) {
    uint8_t* d = nullptr;
    uint8_t t = CellRefTypeData(CellRefGet(a), &d);
    if (t != kCellTypeLabel && t != kCellTypeLabelAlt) return 0;
    return static_cast<char>(d[0]);
}

FarAddr FormulaRecordAt(CellAddr a) {
    CellRef r = CellRefGet(a);
    return CellRefType(r) == kCellTypeFormula ? r : 0;
}

// The code is returned in place, inside the record, and must not be used after the cell changes.
// Without a formula the length is not written.
const uint8_t* FormulaCodeAt(CellAddr a, size_t* length) {
    FarAddr far = FormulaRecordAt(a);
    if (!far) return nullptr;
    const auto* rec = reinterpret_cast<const FormulaRecord*>(CellFarPtr(far));
    if (length) *length = rec->CodeLength();
    return rec->code;
}

uint8_t FormulaValueKind(const FormulaRecord* rec, const char** text) {
    if (text) *text = nullptr;
    uint8_t tag = FormulaValueTag(rec->value);
    if (tag == kFormulaValueText && text) *text = reinterpret_cast<const char*>(CellFarPtr(FormulaValueTextFar(rec->value)));
    return tag;
}

// Writes the output only when it returns true. A formula counts when its last value is a number;
// text, ERR, NA or no value gives false.
bool CellNumberAt(CellAddr a, long double* out) {
    CellRef r = CellRefGet(a);
    uint8_t* d = nullptr;
    switch (CellRefTypeData(r, &d)) {
    case kCellTypeImmediate:
        // The value stack serves as the unpacker: the packed word is pushed and popped again as a
        // long double.
        ValPushPacked(CellRefPacked(r));
        *out = ValPopLongDouble();
        return true;
    // Compact numbers arrive here too; they have no data pointer, and their value is computed from
    // the word.
    case kCellTypeNumber:
    case kCellTypeNumberAlt:
        *out = d ? FromReal10(d) : CellRefCompactValue(r);
        return true;
    case kCellTypeFormula: {
        auto* rec = reinterpret_cast<FormulaRecord*>(d);
        if (!FormulaValueIsNumber(rec->value)) return false;
        *out = FromReal10(rec->value);
        return true;
    }
    default:
        return false;
    }
}

// Saves the stored cells of a range, and removes them if asked, then writes one record for the
// range itself. After success with a recording log, single changes go unlogged until
// UndoSaveRangeEnd.
ErrCode UndoSaveRangeBegin(const RangeRecord& range, uint16_t flags) {
    EntryState& e = E();
    if (!(flags & kRangeUndoSave)) return kErrOk;
    bool recording = UndoIsRecording();
    // Without the log the cells asked to be removed still go.
    if (!recording && !(flags & kRangeUndoRemove)) return kErrOk;
    RangeRecord r = range;
    RangeRecordNormalize(&r);
    if (r.start == kAddrNone) return kErrOk;
    // Addresses are gathered first, since removing cells during the walk would alter the store
    // being walked.
    std::vector<CellAddr> cells;
    RangeForEachStored(r.start, r.end, kFilterStored,
                           [](void* c, CellAddr a, CellRef) {
                               static_cast<std::vector<CellAddr>*>(c)->push_back(a);
                               return 0;
                           },
                           &cells);
    for (CellAddr a : cells) {
        if (recording) {
            ErrCode err = SaveCellForUndo(a, CellRefGet(a));
            // If the log stops recording midway, the remaining cells are still removed where that
            // was asked, without further records.
            if (err == kErrUndoNotRecording) recording = false;
            else if (err) return err;
        }
        if (flags & kRangeUndoRemove) {
            CellRef old = CellRefRemove(a, true);
            ReleaseData(old);
        }
    }
    if (flags & kRangeUndoRemove) EvalResultCacheClear();
    if (!recording) return kErrOk;
    // Replayed first: the range is erased, then the cells saved above come back.
    uint8_t rec[10];
    rec[0] = r.kind;
    rec[1] = r.flags;
    MemWr32(rec + 2, r.start);
    MemWr32(rec + 6, r.end);
    // Written last so that it is replayed first. Cells that were empty have no record of their
    // own, and this erasure is what makes them empty again.
    ErrCode err = UndoRecordBytes(kUndoRangeSaved, rec, sizeof rec);
    if (err && err != kErrUndoNotRecording) return err;
    e.rangeUndoSaved = true;
    return kErrOk;
}

void UndoSaveRangeEnd() { E().rangeUndoSaved = false; }

// Opens the bracket only after the undo part has succeeded; after an error there is nothing to
// finish. The range is kept normalized so that RangeEditFinish can loop from start to end.
ErrCode RangeChangeBegin(const RangeRecord& r, uint16_t flags) {
    EntryState& e = E();
    if (ErrCode err = UndoSaveRangeBegin(r, flags)) return err;
    e.rangeEdit = true;
    e.rangeFlags = flags;
    e.changedRange = r;
    RangeRecordNormalize(&e.changedRange);
    return kErrOk;
}

void RangeEditFinish() {
    EntryState& e = E();
    // Without an open bracket this does nothing, so a second call has no effect.
    if (!e.rangeEdit) return;
    e.rangeEdit = false;
    uint16_t flags = e.rangeFlags;
    e.rangeFlags = 0;
    UndoSaveRangeEnd();
    const RangeRecord& r = e.changedRange;
    if (r.start == kAddrNone) return;
    // The display repaints the range either way; a silent bracket only
    // leaves recalculation out.
    ChangedMapMarkRange(r.start, r.end);
    for (uint32_t s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) SheetChangedBitSet(static_cast<int>(s));
    if (flags & (kRangeChangeSilent2 | kRangeChangeSilent8)) return;
    if (EventAfterBit(kEventRangeChanged)) EventNotifyPost(kEventRangeChanged, 2, &r);
    // Marks addresses and not just stored cells, so formulas that refer to a cell now empty are
    // noticed too. Three columns by 100 rows on two sheets set 600 bits.
    for (uint32_t s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) {
        for (uint32_t c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
            for (uint32_t row = AddrRow(r.start); row <= AddrRow(r.end); ++row) ChangedBitSet(AddrMake(c, row, s));
    }
    RecalcFlagsAdd(kChangeDirty | kChangeCheckRefs | kChangeBits);
    RecalcRequest();
}

ErrCode RangeClear(const RangeRecord& range) {
    RangeRecord r = range;
    RangeRecordNormalize(&r);
    if (r.start == kAddrNone) return kErrOk;
    if (EventBeforeBit(kEventRangeClear)) {
        uint16_t answer = EventNotify(kEventRangeClear, &r);
        if (answer == 1) return kErrOk;  // refused quietly
        if (answer) return answer;
    }
    // With flags 0 the undo part returns at once without error, so the result needs no test, and
    // each CellErase below logs its own cell.
    RangeChangeBegin(r, 0);
    struct Ctx {
        std::vector<CellAddr> cells;
    } ctx;
    RangeForEachStored(r.start, r.end, kFilterStored,
                           [](void* c, CellAddr a, CellRef) {
                               static_cast<Ctx*>(c)->cells.push_back(a);
                               return 0;
                           },
                           &ctx);
    ErrCode err = kErrOk;
    for (CellAddr a : ctx.cells) {
        ErrCode e2 = CellErase(a);
        // One failed cell does not stop the others; the first error is the one kept.
        if (e2 && !err) err = e2;
    }
    RangeEditFinish();
    if (EventAfterBit(kEventRangeClear)) err = EventNotifyPost(kEventRangeClear, err, &r);
    return err;
}

ErrCode CellCopyTo(CellAddr source, CellAddr dest, bool valuesOnly) {
    CellRef ref = CellRefGet(source);
    uint8_t* d = nullptr;
    uint8_t type = CellRefTypeData(ref, &d);
    // Tested before the switch, because a compact number reports a number type and would reach the
    // default branch with no data to copy.
    if (CellRefIsCompact(ref)) return CellStoreData(dest, ref);
    switch (type) {
    case kCellTypeNone:
        return CellErase(dest);
    case kCellTypeImmediate:
        return CellStoreData(dest, ref);
    case kCellTypeLabel:
    case kCellTypeLabelAlt: {
        std::string text(reinterpret_cast<const char*>(d + 1));
        return CellStoreText(dest, text.c_str(), static_cast<char>(d[0]));
    }
    case kCellTypeFormula:
        break;
    default: {
        uint32_t n = CellDataSize(type, d);
        FarAddr far = CellDataAlloc(type, n, AddrSheet(dest));
        if (!far) return kErrMemFull;
        std::memcpy(CellFarPtr(far), CellRefData(CellRefGet(source)), n);
        ErrCode err = CellStoreData(dest, far);
        if (err) CellHeapFree(far, n);
        return err;
    }
    }
    auto* rec = reinterpret_cast<FormulaRecord*>(d);
    if (valuesOnly) {
        uint8_t v[10];
        std::memcpy(v, rec->value, 10);
        switch (FormulaValueTag(v)) {
        // Number results avoid the packed form, while text results become labels with an
        // apostrophe prefix. A formula that has no value yet erases the target.
        case 1: return CellStoreRealValue(dest, FromReal10(v));
        case kFormulaValueText: {
            std::string text(reinterpret_cast<const char*>(CellFarPtr(FormulaValueTextFar(v))));
            return CellStoreText(dest, text.c_str(), '\'');
        }
        case kFormulaValueErr: return CellStoreSpecial(dest, kSpecialErr);
        case kFormulaValueNa: return CellStoreSpecial(dest, kSpecialNa);
        default: return CellErase(dest);
        }
    }
    if (source == dest) {
        // Onto itself: only a fresh value.
        FreeFormulaValue(rec);
        // The old value is gone by now, so the formula has none until it is evaluated, which in
        // manual mode happens right here.
        FormulaMarkDirty(ref);
        CellChanged(dest);
        if (!RecalcIsAutomatic()) FormulaEvaluateNow(ref);
        return kErrOk;
    }
    // The copy commands' re-basing: relative parts move by the copy's
    // offset, undefined names and dead ranges go on as they were, and a
    // copy into another file stays inside it.
    CopyContext cx;
    if (!CopyContextBegin(static_cast<int>(AddrSheet(source)), static_cast<int>(AddrSheet(dest)), &cx)) {
        // Sheets of no file (a bare store): one file holds them all.
        cx.source = cx.target = 0;
        cx.sourceLast = cx.targetLast = kMaxSheet;
    }
    return FormulaCopyRebased(cx, source, dest);
}

// Moves the word and leaves its data where it is, so nothing is copied. No undo record is written
// here, and an empty source empties the target.
ErrCode CellMoveRef(CellAddr from, CellAddr to) {
    if (from == to) return kErrOk;
    CellRef ref = CellRefGet(from);
    CellRef old = CellRefGet(to);
    // The target is set first, so running out of memory leaves both cells unchanged.
    if (!CellRefIsEmpty(ref) && CellRefSet(to, ref)) return kErrMemFull;
    if (CellRefIsEmpty(ref)) CellRefRemove(to, true);
    CellRefRemove(from, true);
    // Equal words can mean the very block that now belongs to the target, which must not be freed.
    if (old != ref) ReleaseData(old);
    if (CellRefType(ref) == kCellTypeFormula) {
        // Its place in the chain depends on where it lives now.
        auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(ref));
        rec->addr = to;
        FormulaRecordUnlink(ref);
        FormulaRecordLink(ref);
        RecalcOrderRequest(1);
        FormulaMarkDirty(ref);
    }
    EvalResultCacheClear();
    CellChanged(from);
    CellChanged(to);
    return kErrOk;
}

// Changes the prefix byte in place; a cell that is not a label is left alone and counts as
// success. The old prefix is logged before the write, so a failing log leaves the label as it was.
ErrCode CellLabelPrefixSet(CellAddr a, char prefix) {
    uint8_t* d = nullptr;
    uint8_t t = CellRefTypeData(CellRefGet(a), &d);
    if (t != kCellTypeLabel && t != kCellTypeLabelAlt) return kErrOk;
    if (!E().temporary) {
        uint8_t rec[5];
        MemWr32(rec, a);
        rec[4] = d[0];
        ErrCode err = UndoRecordBytes(kUndoLabelPrefix, rec, sizeof rec);
        if (err && err != kErrUndoNotRecording) return err;
    }
    d[0] = static_cast<uint8_t>(prefix);
    // Marks the cell without going through CellChanged, so a new prefix asks for no recalculation.
    if (!E().temporary) CellMarkChanged(a);
    return kErrOk;
}

namespace {

void ReplayCellCreated(void* payload, uint16_t size) {
    if (size < 4) return;
    CellErase(MemRd32(static_cast<const uint8_t*>(payload)));
}

void ReplayCellData(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < 5) return;
    CellAddr a = MemRd32(p);
    uint8_t type = p[4];
    const uint8_t* data = p + 5;
    uint32_t n = size - 5u;
    if (type == kCellTypeImmediate) {
        CellRef w = n == 4 ? MemRd32(data) : 0;
        // Only words that carry their value in themselves are put back; a heap address from the
        // log would name a block this cell does not own.
        if (CellRefIsImmediate(w) || CellRefIsCompact(w)) CellStoreData(a, w);
        return;
    }
    // The size must fit the type before a block is made, since later readers take it for granted.
    // Types not listed here are dropped.
    bool ok = false;
    switch (type) {
    case kCellTypeLabel:
    case kCellTypeLabelAlt:
        // A stored label always starts with its prefix: readers of a cell
        // label take the byte in front of its text as the prefix.
        ok = n >= 2 && n <= kLabelMaxBytes + 1 && data[0] != 0 && data[n - 1] == 0;
        break;
    case kCellTypeNumber:
    case kCellTypeNumberAlt:
        ok = n == 10;
        break;
    case kCellTypeSpecial:
        ok = n == 2;
        break;
    default:
        break;
    }
    if (!ok) return;
    FarAddr far = CellDataAlloc(type, n, AddrSheet(a));
    if (!far) return;
    std::memcpy(CellFarPtr(far), data, n);
    if (CellStoreData(a, far)) CellHeapFree(far, n);
}

void ReplayFormula(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    // Fifteen bytes of header and at least one byte of code.
    if (size < 16) return;
    CellAddr a = MemRd32(p);
    uint8_t code[kFormulaCodeBuffer];
    size_t len = 0;
    uint8_t flags = 0;
    if (FormulaCodeConvert(p + 15, size - 15u, code, &len, &flags, a, 0)) return;
    // The clock and volatile bits come from the saved flag byte, the other flags from the
    // conversion. If the store fails, the nodes made by the conversion are still owned here.
    if (FormulaCellStore(a, code, len, static_cast<uint8_t>(flags | (p[4] & (kFormulaClock | kFormulaVolatile))))) {
        FormulaCodeRelease(code, len);
        return;
    }
    // The old value shows until the formula is evaluated again.
    FarAddr rec = FormulaRecordAt(a);
    uint8_t tag = FormulaValueTag(p + 5);
    // Text and missing values are not copied: a text value would bring an address without its
    // block.
    if (rec && tag != kFormulaValueText && tag != kFormulaValueNone)
        std::memcpy(reinterpret_cast<FormulaRecord*>(CellFarPtr(rec))->value, p + 5, 10);
}

void ReplayLabelPrefix(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < 5) return;
    CellLabelPrefixSet(MemRd32(p), static_cast<char>(p[4]));
}

void ReplayRangeSaved(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < 10) return;
    RangeRecord r;
    r.kind = p[0];
    r.flags = p[1];
    r.start = MemRd32(p + 2);
    r.end = MemRd32(p + 6);
    // Both corners come from logged bytes and must be real addresses before a whole range is
    // cleared.
    if (!AddrValid(AddrColumn(r.start), AddrRow(r.start), AddrSheet(r.start)) ||
        !AddrValid(AddrColumn(r.end), AddrRow(r.end), AddrSheet(r.end)))
        return;
    RangeClear(r);
}

}  // namespace

// Ties the record types to their replay functions. Writer and replay share a byte layout, so a
// payload changed above must be changed in both places.
void CellEntryUndoRegister() {
    UndoRegisterType(kUndoCellCreated, ReplayCellCreated);
    UndoRegisterType(kUndoCellData, ReplayCellData);
    UndoRegisterType(kUndoFormulaReplaced, ReplayFormula);
    UndoRegisterType(kUndoLabelPrefix, ReplayLabelPrefix);
    UndoRegisterType(kUndoRangeSaved, ReplayRangeSaved);
}
