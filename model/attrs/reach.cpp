/*
 * Decides whether a cell can be reached, from the lock of its sheet and the width of its column in
 * a window of its file, where width 0 means hidden.
 */
#include "core/files/openfiles.h"
#include "model/attrs/fmtcmds.h"
#include "model/views/viewquery.h"

ErrCode CellCheckReachable(CellAddr a) {
    bool mode = ViewModeActive(ModelViewFlags());
    int sheet = AddrSheet(a);
    int column = AddrColumn(a);
    if (sheet != ModelPaneCurrentSheet() && ModelSheetLockedInView(sheet) && !mode) return kErrSheetNotReachable;
    int file = FileOfSheet(sheet);
    HWND current = ModelActiveSheetWindow();
    // When the active window shows the cell's file, its answer is final and no other window is
    // asked.
    if (current && ModelWindowFile(current) == file) {
        if (ModelWindowColWidth(current, sheet, column, false) == 0 && !mode) return kErrColumnHidden;
        return kErrOk;
    }
    HWND other = ModelWindowFindByFile(file);
    if (other && ModelWindowColWidth(other, sheet, column, true) == 0 && ViewModeActive(ModelWindowFlags(other)))
        return kErrColumnHidden;
    return kErrOk;
}
