#include "core/files/openfiles.h"
#include "display/views.h"
#include "model/attrs/fmtcmds.h"

ErrCode CellCheckReachable(CellAddr a) {
    bool mode = ViewModeActive(ViewFlags());
    int sheet = AddrSheet(a);
    int column = AddrColumn(a);
    if (sheet != PaneCurrentSheet() && SheetLockedInView(sheet) && !mode) return kErrSheetNotReachable;
    int file = FileOfSheet(sheet);
    HWND current = ViewActiveSheetWindow();
    if (current && ViewWindowFile(current) == file) {
        if (WindowColWidth(current, sheet, column, false) == 0 && !mode) return kErrColumnHidden;
        return kErrOk;
    }
    HWND other = WindowFindByFile(file);
    if (other && WindowColWidth(other, sheet, column, true) == 0 && ViewModeActive(ViewWindowFlags(other)))
        return kErrColumnHidden;
    return kErrOk;
}
