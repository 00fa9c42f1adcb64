// Table lookups, offsets into ranges, range measures, reference text and
// address text: the core lookup @functions. They reach cells only through
// the value stack's reference resolution and cell pushes, so a range of
// another sheet or file reads like any other.
#include <cstring>
#include <string>

#include "base/addr.h"
#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "calc/functions/lookup_hooks.h"
#include "calc/functions/lookup_range.h"
#include "core/files/openfiles.h"

// Each handler gets its argument count n and finds the last argument at position 0 of the value
// stack, the first at n - 1. A wrong count is answered with ERR in place of the arguments.
// Otherwise the handler reads its operands by position while they still lie on the stack and
// leaves one result instead of them. LookupRangeAt and LookupWhole are the common readers of
// ranges and whole numbers, and both keep the positions unchanged. FnRegisterLookup must run
// before the opcodes can reach these handlers.
FnLookupHooks g_fnLookupHooks;
FnLinkHooks g_fnLinkHooks;

// The tag is tested first because the payload is a reference only under that tag. Use *r only
// after a true answer.
bool LookupRangeAt(int pos, RangeRecord* r) {
    return ValTagAt(pos) == kTagRef && ValRefToRange(ValPayloadAt(pos), r) == kErrOk;
}

// Works on a picked copy, so the arguments keep their positions. A value that is not a number
// gives 0 with *inRange true, even when 0 lies below limitLow. Truncation comes before the limits,
// so 3.9 passes a high limit of 3.
long LookupWhole(int pos, long limitLow, long limitHigh, bool* inRange) {
    *inRange = true;
    if (!(ValTagAt(pos) & kTagNumber)) return 0;
    ValPick(pos);
    NumPrimTable.trunc();
    // The limits are tested on the number itself, before it becomes a long, so a huge value is
    // refused rather than converted.
    if (NumPrimTable.cmpLong(static_cast<int32_t>(limitLow)) < 0 ||
        NumPrimTable.cmpLong(static_cast<int32_t>(limitHigh)) > 0) {
        ValDrop();
        *inRange = false;
        return 0;
    }
    return ValPopLong();
}

namespace {

int Rows(const RangeRecord& r) { return AddrRow(r.end) - AddrRow(r.start) + 1; }
int Cols(const RangeRecord& r) { return AddrColumn(r.end) - AddrColumn(r.start) + 1; }
int Sheets(const RangeRecord& r) { return AddrSheet(r.end) - AddrSheet(r.start) + 1; }

// Vertical (85) and horizontal (90) table lookup.
void TableLookup(int n, bool vertical) {
    if (n != 3) {
        ValDropNPushErr(n);
        return;
    }
    static const uint8_t kMasks[3] = {kMaskValue, kMaskRef, kMaskValue};  // offset, table, key
    if (!FnArgsScreenEach(3, kMasks)) return;
    RangeRecord t;
    if (!LookupRangeAt(1, &t)) {
        ValDropNPushErr(3);
        return;
    }
    int across = vertical ? Cols(t) : Rows(t);
    bool ok;
    long offset = LookupWhole(0, 0, across - 1, &ok);
    if (!ok) {
        ValDropNPushErr(3);
        return;
    }
    uint8_t keyTag = ValTagAt(2);
    bool stringKey = (keyTag & kTagStringMask) != 0;
    long double key = (keyTag & kTagNumber) ? ValNumberAt(2) : 0;
    int count = vertical ? Rows(t) : Cols(t);
    // Index i runs along the headings and off steps away from them. The sheet is that of the
    // range's start, so further sheets of the table are not searched.
    auto cellOf = [&](int i, long off) {
        return vertical ? AddrMake(AddrColumn(t.start) + off, AddrRow(t.start) + i, AddrSheet(t.start))
                        : AddrMake(AddrColumn(t.start) + i, AddrRow(t.start) + off, AddrSheet(t.start));
    };
    int found = -1;
    bool decided = false;
    for (int i = 0; i < count && !decided; ++i) {
        bool last = i == count - 1;
        // After both pushes the cell is at 0 and the key's copy at 1. The ValDrop2 that ends the
        // pass brings the arguments back to positions 0 to 2.
        ValPick(2);  // the key, with the cell above it
        ValPushCellIn(t, cellOf(i, 0));
        uint8_t tag = ValTopTag();
        bool numericCell = (tag & kTagNumber) || tag == kTagBlank;
        bool stringCell = (tag & kTagStringMask) != 0;
        if (!stringKey && numericCell) {
            long double v = (tag & kTagNumber) ? ValNumberAt(0) : 0;
            if (v == key) {
                found = i;
                decided = true;
            } else if (v > key) {
                // Numeric headings are taken to ascend: with 10, 20, 30 and key 25 the walk stops
                // at 30 and uses index 1. A key below the first number gives -1, hence ERR.
                found = i - 1;
                decided = true;
            } else if (last) {
                found = i;
                decided = true;
            }
        } else if (stringKey && stringCell) {
            if (ValCompare(1) == 0) {
                found = i;
                decided = true;
                // At offset 0 the cell would only repeat the key's text, so a text match answers
                // its zero-based index instead.
                if (offset == 0) {
                    ValDrop2();
                    ValDropN(3);
                    ValPushLong(i);
                    return;
                }
            } else if (last) {
                // Text keys need an equal heading; found stays -1 and the result is ERR.
                decided = true;
            }
        } else if (!stringKey && tag == kTagErr) {
            found = i - 1;
            decided = true;
        } else if (last) {
            // a string cell (or NA) at the end is taken for a numeric key
            if (!stringKey) found = i;
            decided = true;
        }
        ValDrop2();
    }
    if (found < 0) {
        ValDropNPushErr(3);
        return;
    }
    // The result is pushed above the three arguments, then ValCollapse removes them from beneath
    // it.
    ValPushCellIn(t, cellOf(found, offset));
    ValCollapse(3);
}
void FnVLookup(int n) { TableLookup(n, true); }
void FnHLookup(int n) { TableLookup(n, false); }

void FnIndex(int n) {
    if (n < 3 || n > 4) {
        ValDropNPushErr(n);
        return;
    }
    uint8_t masks[4] = {kMaskValue, kMaskValue, kMaskValue, kMaskValue};
    masks[n - 1] = kMaskRef;
    if (!FnArgsScreenEach(n, masks)) return;
    RangeRecord r;
    if (!LookupRangeAt(n - 1, &r)) {
        ValDropNPushErr(n);
        return;
    }
    bool okCol, okRow, okSheet = true;
    // Offsets count from 0. With three arguments the row is on top and the column next; a fourth
    // puts the sheet on top and moves both down by one.
    long col = LookupWhole(n - 2, 0, 255, &okCol);
    long row = LookupWhole(n - 3, 0, 8191, &okRow);
    long sheet = n == 4 ? LookupWhole(0, 0, 255, &okSheet) : 0;
    if (!okCol || !okRow || !okSheet || col >= Cols(r) || row >= Rows(r) || sheet >= Sheets(r)) {
        ValDropNPushErr(n);
        return;
    }
    // In a range starting at B3, column 2 and row 1 lead to D4.
    ValPushCellIn(r, AddrMake(AddrColumn(r.start) + col, AddrRow(r.start) + row, AddrSheet(r.start) + sheet));
    ValCollapse(n);
}

void Measure(int n, int (*size)(const RangeRecord&)) {
    RangeRecord r;
    if (n != 1 || !LookupRangeAt(0, &r)) {
        ValDropNPushErr(n);
        return;
    }
    ValDrop();
    ValPushLong(size(r));
}
void FnCols(int n) { Measure(n, Cols); }
void FnRows(int n) { Measure(n, Rows); }
void FnSheets(int n) { Measure(n, Sheets); }

void FnIsRange(int n) {
    if (n != 1) {
        ValDropNPushErr(n);
        return;
    }
    RangeRecord r;
    // Resolved before the drop, since the reference is read from the stack. A reference that does
    // not resolve counts as no range and gives 0.
    bool hit = LookupRangeAt(0, &r);
    ValDrop();
    ValPushLong(hit ? 1 : 0);
}

// The reference named by a text.
void FnIndirect(int n) {
    if (n != 1 || !FnArgsScreen(1, kMaskString)) {
        if (n != 1) ValDropNPushErr(n);
        return;
    }
    // Copied because the value is dropped before the text is parsed.
    std::string text = ValStringAt(0);
    ValDrop();
    CellAddr at = EvalCurrentCell();
    int sheet = at == kAddrNone ? 0 : AddrSheet(at);
    FileId file = at == kAddrNone ? -1 : FileOfSheet(sheet);
    const char* cursor = text.c_str();
    RangeRecord r;
    int status = RangeParseText(&cursor, sheet, &r, file < 0 ? kFileAny : static_cast<int16_t>(file));
    // The cursor must have reached the end, so text that merely begins like an address goes on to
    // the range names.
    if ((status == kParseCell || status == kParseRange) && *cursor == 0 && r.start != kAddrNone) {
        // A single cell yields its contents, a range stays a reference with its corners put in
        // order.
        if (status == kParseCell) {
            ValPushCellIn(r, r.start);
        } else {
            RangeOrderCorners(&r);
            ValPushRange(r);
        }
        return;
    }
    uint32_t node = g_fnLookupHooks.nameNode ? g_fnLookupHooks.nameNode(text.c_str(), at) : 0;
    if (!node) {
        ValPushErr();
        return;
    }
    // The hook hands over a held node. When registration fails nothing else will release it, so it
    // is released here.
    if (EvalScratchRegister(node) != kErrOk) {
        if (g_calcModel.nodeRelease) g_calcModel.nodeRelease(node);
        ValPushErr();
        return;
    }
    ValPushRef(node);
}

// Text of a cell address.
void FnAddress(int n) {
    if (n != 4 || !ValOperandsToNumbers(4)) {
        if (n != 4) ValDropNPushErr(n);
        return;
    }
    bool okRow, okCol, okSheet, okType;
    long row = LookupWhole(0, 1, 8192, &okRow);
    long col = LookupWhole(1, 1, 256, &okCol);
    long sheet = LookupWhole(2, 1, 256, &okSheet);
    long type = LookupWhole(3, 1, 32767, &okType);
    if (!okRow || !okCol || !okSheet || !okType) {
        ValDropNPushErr(4);
        return;
    }
    // The low three bits of type - 1 each make one part relative: 1 the column, 2 the row, 4 the
    // sheet. For sheet 1, column 3, row 5, type 1 gives $A:$C$5 and type 8 gives A:C5.
    int t = static_cast<int>(type - 1);
    char buffer[32];
    char* p = buffer;
    if (!(t & 4)) *p++ = '$';
    p = ColumnLettersPut(p, static_cast<uint32_t>(sheet - 1));
    *p++ = ':';
    if (!(t & 1)) *p++ = '$';
    p = ColumnLettersPut(p, static_cast<uint32_t>(col - 1));
    if (!(t & 2)) *p++ = '$';
    p = TextPutUnsigned(p, static_cast<uint32_t>(row));
    *p = 0;
    ValDropN(4);
    ValPushString(buffer);
}

}  // namespace

// Also registers the handlers of the extended set through FnRegisterHeadingLookup, so one call
// covers both.
void FnRegisterLookup() {
    FnRegisterOpcode(85, FnVLookup);
    FnRegisterOpcode(90, FnHLookup);
    FnRegisterOpcode(98, FnIndex);
    FnRegisterOpcode(99, FnCols);
    FnRegisterOpcode(100, FnRows);
    FnRegisterOpcode(kOpAddinCall + 1, FnSheets);
    FnRegisterOpcode(126, FnIsRange);
    FnRegisterOpcode(115, FnIndirect);
    FnRegisterOpcode(129, FnAddress);
    FnRegisterHeadingLookup();
}
