// Category 0x5000: numbers of the recalculation, the window and the
// program, read as general-format text.
#include <cstdlib>

#include "commands/props/props.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "frame/menus/recent.h"
#include "model/recalc/settings.h"
#include "model/views/collayout.h"

namespace {

// The width the columns of the highlighted range (or the cell pointer's
// column) share over its sheets, -1 when they differ. A hidden column
// counts with the width it gets back.
int ColumnWidthsCommon() {
    RangeRecord r;
    if (SelListCurrent(&r, true) != 1) r = RangeMake(CellPointerGet(), CellPointerGet());
    int common = -1;
    for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
        ColumnLayout v;
        if (!ColumnLayoutOf(0, sheet, &v) || v.widths == nullptr) continue;
        for (int column = AddrColumn(r.start); column <= AddrColumn(r.end); ++column) {
            int width = v.widths[column] != 0 || v.savedWidths == nullptr ? v.widths[column] : v.savedWidths[column];
            if (common >= 0 && width != common) return -1;
            common = width;
        }
    }
    return common;
}

}  // namespace

ErrCode PropReadWindow(const PropCall& call) {
    switch (PropNumber(call.property)) {
        case 577:
            PropPutNumber(call, RecalcSettingsGet().iterations);
            return kErrOk;
        case 579: {
            // Columns of different widths propose none.
            int width = ColumnWidthsCommon();
            if (width < 0) {
                PropPutText(call, "");
            } else {
                PropPutNumber(call, width);
            }
            return kErrOk;
        }
        case 587:
            PropPutNumber(call, RecentFilesCount());
            return kErrOk;
        case 588:
            PropPutNumber(call, AutoSaveInterval());
            return kErrOk;
        case 589: {
            DocPropsBlock* block = FileGetDocProps(FileCurrent());
            PropPutNumber(call, block != nullptr ? block->revisionsCount : 0);
            return kErrOk;
        }
        case 590:
            PropPutNumber(call, FileSheetSpan(FileCurrent()));
            return kErrOk;
        default:
            PropUnknown(call);
            return kErrOk;
    }
}

ErrCode PropApplyWindow(const PropCall& call) {
    long value = std::strtol(call.buffer, nullptr, 10);
    switch (PropNumber(call.property)) {
        case 577:
            if (value < 1 || value > 50) return kErrOk;
            return RecalcSettingIterations(static_cast<uint16_t>(value));
        case 587: {
            // The items go and come back with the new count.
            RecentFilesMenuRemove(1);
            if (RecentFilesCountSet(static_cast<int>(value)) != 0) RecentFilesReload();
            return kErrOk;
        }
        case 588:
            // Other intervals are ignored.
            if (value >= 1 && value <= 99) AutoSaveSetInterval(static_cast<int>(value), 1);
            return kErrOk;
        default:
            return kErrOk;
    }
}
