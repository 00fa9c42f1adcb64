// The walk over the formulas and names of one file that collects the link
// ids they use. An id used many times is handed out once.
#include "model/links/linkids.h"

#include <set>

#include "base/bytecode.h"
#include "base/cellref.h"
#include "core/files/links.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"

namespace {

using LinkIds = std::set<uint16_t>;   // by slot, so the order is the table's

void Note(LinkIds* ids, FileId id) {
    if (LinkIdIsLink(id)) ids->insert(LinkIndexOf(id));
}

int OperandLink(uint32_t node, void* ctx) {
    if (RefNodeKind(node) == kNodeFormulaRange) Note(static_cast<LinkIds*>(ctx), RefNodeFileId(node));
    return 0;
}

int FormulaLinks(void* ctx, CellAddr, CellRef ref) {
    uint8_t* data = nullptr;
    if (CellRefTypeData(ref, &data) != kCellTypeFormula || data == nullptr) return 0;
    const auto* rec = reinterpret_cast<const FormulaRecord*>(data);
    FormulaForEachRange(rec->code, rec->CodeLength(), false, OperandLink, ctx);
    return 0;
}

// A name standing for a name of a linked file.
int NameLink(FarAddr name, void* ctx) {
    if (RangeNameKind(name) != kNodeDoubleRef) return 0;
    FarAddr target = RefNodeTarget(name);
    if (target != 0 && RefNodeIsNameNode(target)) Note(static_cast<LinkIds*>(ctx), RangeNameOwner(target));
    return 0;
}

}  // namespace

int FileLinkIdsForEach(FileId file, FileLinkIdFn fn, void* ctx) {
    int first = 0;
    int last = -1;
    if (fn == nullptr || !FileSheetRange(file, &first, &last)) return 0;
    LinkIds ids;
    for (int sheet = first; sheet <= last; ++sheet) SheetScanCells(sheet, false, kScanFormulasOnly, FormulaLinks, &ids);
    RangeNameWalk(static_cast<int16_t>(file), NameLink, &ids);
    for (uint16_t slot : ids) {
        if (int r = fn(LinkIdOf(slot), ctx)) return r;
    }
    return 0;
}
