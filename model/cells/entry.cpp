#include "model/cells/entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/recalc/recalc.h"

namespace {

constexpr uint16_t kEventCellChanged = 634;
constexpr uint16_t kEventRangeChanged = 712;
constexpr uint16_t kEventRangeClear = 89;

struct EntryState {
    bool skipIfEqual = false;
    bool temporary = false;
    bool rangeEdit = false;
    uint16_t rangeFlags = 0;
    RangeRecord changedRange;
    bool newFormula = false;
    CellAddr changed[16];
    int changedCount = 0;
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
    if (p) {
        *packed = p;
        return true;
    }
    ValDrop();
    return false;
}

void Real10(long double v, uint8_t* out) { std::memcpy(out, &v, 10); }
long double FromReal10(const uint8_t* in) {
    long double v = 0;
    std::memcpy(&v, in, 10);
    return v;
}

void FreeFormulaValue(FormulaRecord* rec) {
    if (FormulaValueTag(rec->value) == kFormulaValueText) {
        FarAddr t = FormulaValueTextFar(rec->value);
        uint16_t len = static_cast<uint16_t>(rec->value[4] | (rec->value[5] << 8));
        if (t) CellHeapFree(t, len);
    }
    FormulaValueSetTag(rec->value, kFormulaValueNone);
}

// Frees a word's data: a formula leaves the chain and gives back its nodes.
void ReleaseData(CellRef ref) {
    if (!CellRefIsData(ref)) return;
    uint8_t* data = CellFarPtr(ref);
    if (data[-1] == kCellTypeFormula) {
        auto* rec = reinterpret_cast<FormulaRecord*>(data);
        FormulaRecordUnlink(ref);
        FormulaCodeRelease(rec->code, rec->CodeLength());
        FreeFormulaValue(rec);
    }
    CellDataFree(ref);
}

}  // namespace

void CellDataRelease(CellRef ref) { ReleaseData(ref); }

namespace {

// Replaces a cell's word, releasing the old data, and reports the change.
ErrCode ReplaceWord(CellAddr a, CellRef ref) {
    CellRef old = CellRefGet(a);
    if (CellRefIsEmpty(ref)) {
        CellRefRemove(a, true);
    } else if (CellRefSet(a, ref)) {
        return kErrMemFull;
    }
    ReleaseData(old);
    EvalResultCacheClear();
    CellChanged(a);
    return kErrOk;
}

}  // namespace

void CellEntrySetProtectionTest(bool (*isProtected)(CellAddr)) { E().isProtected = isProtected; }
void CellEntrySetTemporary(bool on) { E().temporary = on; }
void CellEntrySetNewFormula(bool on) { E().newFormula = on; }
void CellEntrySkipIfEqualOnce() { E().skipIfEqual = true; }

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
    if (e.rangeEdit) {
        RecalcRequest();
        return;
    }
    if (EventAfterBit(kEventCellChanged)) EventNotifyPost(kEventCellChanged, 0, &a);
    SheetChangedBitSet(AddrSheet(a));
    CellMarkChanged(a);
    bool listed = false;
    for (int i = 0; i < e.changedCount && !listed; ++i) listed = e.changed[i] == a;
    if (!listed) {
        e.changed[e.changedCount++] = a;
        if (e.changedCount == 16) ChangedListFlush();
    }
    RecalcRequest();
}

ErrCode CellStoreText(CellAddr a, const char* text, char prefix) {
    if (!prefix) prefix = '\'';
    size_t len = std::strlen(text) + 1;
    if (len > kLabelMaxBytes) len = kLabelMaxBytes;
    FarAddr far = CellDataAlloc(kCellTypeLabel, static_cast<uint32_t>(len + 1), AddrSheet(a));
    if (!far) return kErrMemFull;
    uint8_t* d = CellFarPtr(far);
    d[0] = static_cast<uint8_t>(prefix);
    std::memcpy(d + 1, text, len - 1);
    d[len] = 0;
    ErrCode err = ReplaceWord(a, far);
    if (err) CellHeapFree(far, static_cast<uint32_t>(len + 1));
    return err;
}

namespace {
ErrCode StoreNumber(CellAddr a, long double v, bool asReal) {
    uint16_t packed;
    if (!asReal && PackNumber(v, &packed)) return ReplaceWord(a, CellRefMakeImmediate(packed));
    CellRef old = CellRefGet(a);
    if (CellRefIsData(old) && CellRefType(old) == kCellTypeNumber) {
        // Overwrite in place: no allocation.
        Real10(v, CellFarPtr(old));
        EvalResultCacheClear();
        CellChanged(a);
        return kErrOk;
    }
    FarAddr far = CellDataAlloc(kCellTypeNumber, 10, AddrSheet(a));
    if (!far) return kErrMemFull;
    Real10(v, CellFarPtr(far));
    ErrCode err = ReplaceWord(a, far);
    if (err) CellHeapFree(far, 10);
    return err;
}
}  // namespace

ErrCode CellStoreNumberValue(CellAddr a, long double v) { return StoreNumber(a, v, false); }
ErrCode CellStoreRealValue(CellAddr a, long double v) { return StoreNumber(a, v, true); }

ErrCode CellStoreSpecial(CellAddr a, uint16_t code) {
    FarAddr far = CellDataAlloc(kCellTypeSpecial, 2, AddrSheet(a));
    if (!far) return kErrMemFull;
    uint8_t* d = CellFarPtr(far);
    d[0] = static_cast<uint8_t>(code);
    d[1] = static_cast<uint8_t>(code >> 8);
    ErrCode err = ReplaceWord(a, far);
    if (err) CellHeapFree(far, 2);
    return err;
}

ErrCode CellErase(CellAddr a) {
    if (CellRefIsEmpty(CellRefGet(a))) return kErrOk;
    return ReplaceWord(a, 0);
}

ErrCode FormulaCellStore(CellAddr a, const uint8_t* code, size_t length, uint8_t formulaFlags) {
    if (length == 0 || length > 0x0FFF) return kErrMemFull;
    FarAddr far = CellDataAlloc(kCellTypeFormula, static_cast<uint32_t>(length + kFormulaRecordBytes), AddrSheet(a));
    if (!far) return kErrMemFull;
    auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(far));
    rec->firstDependant = 0;
    FormulaValueSetTag(rec->value, kFormulaValueNone);
    rec->prevOrKey = 0;
    rec->next = 0;
    rec->addr = a;
    rec->lenBits = static_cast<uint16_t>(length);
    rec->flags = static_cast<uint8_t>(formulaFlags & (kFormulaDbTable | kFormulaClock | kFormulaVolatile));
    std::memcpy(rec->code, code, length);
    EntryState& e = E();
    bool silent = e.rangeEdit && (e.rangeFlags & (kRangeChangeSilent2 | kRangeChangeSilent8));
    if (!silent || (rec->flags & (kFormulaVolatile | kFormulaClock))) rec->flags |= kFormulaDirty;
    CellRef old = CellRefGet(a);
    if (CellRefSet(a, far)) {
        CellHeapFree(far, static_cast<uint32_t>(length + kFormulaRecordBytes));
        return kErrMemFull;
    }
    ReleaseData(old);
    EvalResultCacheClear();
    FormulaRecordLink(far);
    RecalcOrderRequest(1);
    RecalcFlagsAdd(kChangeDirty);
    CellChanged(a);
    if (e.newFormula && !RecalcIsAutomatic()) {
        // Show the new formula's value at once; its dependants wait.
        FormulaEvaluateNow(far);
    }
    e.newFormula = false;
    return kErrOk;
}

int CellStoreFormulaText(CellAddr a, const char* text, size_t* consumed) {
    uint8_t code[kFormulaCodeBuffer];
    CompileResult res;
    int r = FormulaCompile(text, a, code, &res);
    if (r) {
        if (consumed) *consumed = res.consumed;
        return r;
    }
    ErrCode err = FormulaCellStore(a, code, res.codeLength, res.formulaFlags);
    if (err) FormulaCodeRelease(code, res.codeLength);
    return err;
}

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

int CellEnterTyped(CellAddr a, const char* typed, size_t* errorPos) {
    char c = typed[0];
    if (c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|') return CellStoreText(a, typed + 1, c);
    if (c == '\0') return CellStoreText(a, "", '\'');
    // A plain number.
    const char* p = typed;
    if (*p == '-' || *p == '+') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p;
    }
    bool number = p > digits && !(p == digits + 1 && *digits == '.');
    if (number && (*p == 'E' || *p == 'e')) {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    if (number && *p == '\0') {
        long double v = std::strtold(typed, nullptr);
        return CellStoreNumberValue(a, v);
    }
    if (c == '+' || c == '-' || c == '=' || c == '@' || c == '(' || c == '#' || c == '$' || c == '.' ||
        (c >= '0' && c <= '9')) {
        size_t consumed = 0;
        int r = CellStoreFormulaText(a, typed, &consumed);
        if (r && errorPos) *errorPos = consumed;
        return r;
    }
    return CellStoreText(a, typed, '\'');
}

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

bool CellNumberAt(CellAddr a, long double* out) {
    CellRef r = CellRefGet(a);
    uint8_t* d = nullptr;
    switch (CellRefTypeData(r, &d)) {
    case kCellTypeImmediate:
        ValPushPacked(CellRefPacked(r));
        *out = ValPopLongDouble();
        return true;
    case kCellTypeNumber:
    case kCellTypeNumberAlt:
        *out = FromReal10(d);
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

void RangeChangeBegin(const RangeRecord& r, uint16_t flags) {
    EntryState& e = E();
    e.rangeEdit = true;
    e.rangeFlags = flags;
    e.changedRange = r;
    RangeRecordNormalize(&e.changedRange);
}

void RangeEditFinish() {
    EntryState& e = E();
    if (!e.rangeEdit) return;
    e.rangeEdit = false;
    uint16_t flags = e.rangeFlags;
    e.rangeFlags = 0;
    if (flags & (kRangeChangeSilent2 | kRangeChangeSilent8)) return;
    const RangeRecord& r = e.changedRange;
    if (r.start == kAddrNone) return;
    if (EventAfterBit(kEventRangeChanged)) EventNotifyPost(kEventRangeChanged, 2, &r);
    ChangedMapMarkRange(r.start, r.end);
    for (uint32_t s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) {
        SheetChangedBitSet(static_cast<int>(s));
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
    RangeChangeBegin(r, 0);
    struct Ctx {
        std::vector<CellAddr> cells;
    } ctx;
    RangeForEachStoredCell(r.start, r.end, kFilterStored,
                           [](void* c, CellAddr a, CellRef) {
                               static_cast<Ctx*>(c)->cells.push_back(a);
                               return 0;
                           },
                           &ctx);
    ErrCode err = kErrOk;
    for (CellAddr a : ctx.cells) {
        ErrCode e2 = CellErase(a);
        if (e2 && !err) err = e2;
    }
    RangeEditFinish();
    if (EventAfterBit(kEventRangeClear)) err = EventNotifyPost(kEventRangeClear, err, &r);
    return err;
}
