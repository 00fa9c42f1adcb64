#include "model/cells/selection.h"

#include "model/cells/refnode.h"

namespace {

struct SelState {
    CellAddr (*getPointer)() = nullptr;
    void (*setPointer)(CellAddr) = nullptr;
    CellAddr base = kAddrNone;
    int nesting = 0;
    int prefixMode = 0;
    RangeRecord saved;
    int pushes = 0;
    CellAddr firstAddr = kAddrNone;
};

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
    if (s.nesting++ == 0) s.base = Pointer();
}

void RefBaseEnd() {
    SelState& s = Sel();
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
    if (mode == 2) s.prefixMode = !s.prefixMode;
    else if (mode == 0 || mode == 1) s.prefixMode = mode;
    return s.prefixMode;
}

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
    RangeRecordNormalize(&copy);
    if (copy.start == kAddrNone || AddrRow(copy.start) != 0 || AddrRow(copy.end) != 8191) return 0;
    if (AddrColumn(copy.start) == 0 && AddrColumn(copy.end) == 255) copy.flags = 255;
    if (storeBack) *r = copy;
    return 255;
}

bool RangeRecordFromNode(RangeRecord* out, FarAddr node) {
    const uint8_t* n = CellFarPtr(node);
    if (!n) return false;
    uint8_t kind = n[0] & 0x0F;
    if (kind != kNodePlain && kind != kNodeFormulaRange && kind != kNodeInvalid) return false;
    out->kind = kind;
    out->flags = n[1];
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
    SelState& s = Sel();
    auto get = s.getPointer;
    auto set = s.setPointer;
    s = SelState{};
    s.getPointer = get;
    s.setPointer = set;
}
