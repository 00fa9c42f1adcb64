#include "print/breaks.h"

#include "model/attrs/layer.h"

// Least forms until pagination lands: only the forced column breaks of
// the sheet's layer record.
int PrintBreakKind(CellAddr) { return 0; }
bool PrintRowBreakBefore(int, int, int) { return false; }
bool PrintColumnBreakBefore(int sheet, int column, int) {
    const SheetLayerRecord* r = SheetLayerGet(sheet);
    return r != nullptr && column >= 0 && column < 256 && (r->pageBreaks[column / 8] & (1u << (column % 8))) != 0;
}
void PrintRepaginateAll() {}
