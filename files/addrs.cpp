// Translation of file addresses into the program's sheet numbering.
#include "files/addrs.h"

#include "files/stream/load.h"

namespace {
// Stays in force for every later translation until it is set again, so a combine that ends has to
// put back a negative value.
FileId g_combineTarget = -1;
}  // namespace

void FileCombineTargetSet(FileId target) { g_combineTarget = target < 0 ? -1 : target; }
FileId FileCombineTarget() { return g_combineTarget; }

CellAddr FileAddrTranslate(uint16_t, CellAddr address) {
    // A running worksheet load takes precedence, and the combine target is not consulted.
    if (WsLoadCurrent()) return WsFormulaAddrTranslate(address);
    int first = 0;
    int last = 0;
    if (g_combineTarget < 0 || address == kAddrNone || !FileSheetRange(g_combineTarget, &first, &last))
        return address;
    int sheet = AddrSheet(address);
    int own = FileFirstSheetOfSheet(sheet);
    if (own < 0) return address;
    // With a target on sheets 5 to 7 and a source file starting at sheet 2, sheet 3 becomes 5 + (3
    // - 2) = 6; sheet 5 would become 8 and stays as it is.
    int target = first + (sheet - own);
    if (target > last) return address;
    // Replaces bits 16 to 23 alone, the sheet number.
    return (address & 0xFF00FFFFu) | (static_cast<CellAddr>(target) << 16);
}
