// The wiring of the file layer: the link table, opening files, the
// linked-file cache, the open-file list, document properties and the
// windows of files read without one.
#include "app/wiring_parts.h"
#include "charts/model/names.h"

namespace wiring {

bool MacroRuns() { return MacroIsRunning() != 0; }

bool AutoSaveOn() { return g_autoSave.enabled != 0; }

// Whether any sheet of an open file holds cells.
bool FileHoldsCells(FileId n) {
    int first = 0;
    int last = -1;
    if (!FileSheetRange(n, &first, &last)) {
        return false;
    }
    for (int sheet = first; sheet <= last; ++sheet) {
        if (SheetHighestColumn(sheet) >= 0) {
            return true;
        }
    }
    return false;
}

// A linked file is a worksheet when its first record says so; the current
// family also gives its sheet count.
bool IdentifyLinkedWorksheet(const uint8_t* bytes, uint32_t size, uint16_t* version, uint16_t* sheets) {
    WsFileBofInfo info;
    uint16_t kind = kWsKindOther;
    *version = WsFileBofVersion(bytes, size, &info, &kind);
    *sheets = WsFileBofSheets(info);
    return kind == kWsKindWorksheet;
}

// Sheets inserted (count > 0) or removed at start: watched addresses on
// later sheets move with them; one on a removed sheet is gone.
struct AddinSheetShift {
    int start;
    int count;
};

uint32_t AddinAddressShifted(uint32_t address, void* ctx) {
    const auto& m = *static_cast<const AddinSheetShift*>(ctx);
    int sheet = AddrSheet(address);
    if (sheet < m.start) return address;
    if (m.count < 0 && sheet < m.start - m.count) return kAddrNone;
    int moved = sheet + m.count;
    if (moved > kMaxSheet) return kAddrNone;
    return AddrMake(AddrColumn(address), AddrRow(address), static_cast<uint32_t>(moved));
}

// Sheets that entered the numbering are changed; after sheets left it, the
// last sheet of the file before them is (a harmless extra mark when a whole
// file left).
void MarkShiftedSheets(int start, int count) {
    // The display's per-sheet views, and the sheets' names and colours,
    // move with their sheets.
    SheetViewsShift(start, count);
    SheetExtrasShift(start, count);
    if (count > 0) {
        for (int s = start; s < start + count && s < kMaxSheetsInAll; ++s) SheetChangedBitSet(s);
    } else if (start > 0 && FileLastSheetIndex(FileOfSheet(start - 1)) == start - 1) {
        SheetChangedBitSet(start - 1);
    }
    // --- add-ins ---
    // The sheets that add-ins watch move with them.
    AddinSheetsShifted(start, count);
    // --- end add-ins ---
    // --- addins19 ---
    // So do the sheets of the cell addresses they watch.
    AddinSheetShift shift{start, count};
    AddinWatchedAddressesAdjust(AddinAddressShifted, &shift);
    // --- end addins19 ---
    // --- model17 ---
    // The other windows' panes keep showing their sheets.
    WindowsShiftSheets(start, count, false);
    // --- end model17 ---
}

// A file leaving the list takes its range names with it.
// A closing file's charts go first, with their hidden names; then its
// other names. The working chart stays with the file's record, which the
// undo of a close brings back.
void FileTornDown(FileId n) {
    ChartWorkingDelete(n, false);
    RangeNamesFileClosed(static_cast<int16_t>(n));
}

void WireFileLayer() {
    // The link table: the views of all open files are redrawn.
    g_link = LinkHooks{};
    g_link.redrawViews = WindowsRepaintAll;
    g_link.identify = IdentifyLinkedWorksheet;
    // --- names ---
    // A linked file that opens or closes takes the links' names and
    // formula ranges along: onto its own names and cells, or back to the
    // cached copy.
    g_link.refState = RangeNamesLinkState;
    // --- end names ---
    // --- links ---
    // An undone change that gave a link back its old file (or none) has
    // what reads through the link read again.
    g_link.refChanged = RangeNamesLinkReplayed;
    // --- end links ---
    LinkSetHooks(g_link);

    // Opening files: auto-save and macro state, the pending recalculation,
    // whether a file's sheets hold data.
    g_fileOpen = FileOpenHooks{};
    g_fileOpen.recalcPending = RecalcIfAutomatic;
    g_fileOpen.autoSaveOn = AutoSaveOn;
    g_fileOpen.macroRunning = MacroRuns;
    g_fileOpen.fileHasData = FileHoldsCells;
    // --- links ---
    // A file is identified before it opens the way every worksheet file
    // is: its first record, its password record, its sheets and seal.
    g_fileOpen.identify = WsFileOpenHeader;
    // --- end links ---
    FileSetOpenHooks(g_fileOpen);

    // The file layer's waits give way while a macro runs.
    g_fileLayer = FileLayerHooks{};
    g_fileLayer.macroRunning = MacroRuns;
    FileSetLayerHooks(g_fileLayer);

    // Point mode and the selection collection wait for the dialog
    // toolkit's objects and the macro recorder.
    g_pointMode = PointModeHooks{};
    PointModeSetHooks(g_pointMode);
    g_selCollection = SelCollectionHooks{};
    // --- macros ---
    // The recorder writes a collection's ranges as selection commands.
    g_selCollection.record = [](bool first, const RangeRecord& r) {
        if (first) {
            MacroRecordSelection(r, r.start);
        } else {
            MacroRecordLine("{%m %r}", 0, 3798, &r);
        }
    };
    // --- end macros ---
    SelCollectionSetHooks(g_selCollection);
    // --- worksheet files ---
    // The linked-file cell cache reads closed files through the worksheet
    // reader.
    g_linkCache = LinkCacheReader{};
    g_linkCache.identify = WsLinkIdentify;
    g_linkCache.readNames = WsLinkReadNames;
    g_linkCache.readBox = WsLinkReadBox;
    LinkCacheSetReader(g_linkCache);
    // --- end worksheet files ---
    g_fileList = FileListHooks{};
    g_fileList.currentSheet = PaneCurrentSheet;
    g_fileList.sheetShift = MarkShiftedSheets;
    g_fileList.tearDown = FileTornDown;
    FileListSetCurrentSheetHook(g_fileList.currentSheet);
    FileListSetDataInitHook(g_fileList.dataInit);
    FileListSetSheetShiftHook(g_fileList.sheetShift);
    FileListSetTearDownHook(g_fileList.tearDown);
}

void WireDocumentFiles() {
    // --- odds ---
    // A save writes the saving user as the file's last revisor.
    {
        DocPropsHooks props = DocPropsHooksGet();
        props.userName = UserNameGet;
        DocPropsSetHooks(props);
    }
    // --- end odds ---
    // --- files ---
    // A window opened for a file that was read without one shows its
    // layout and hides the sheets the file hid.
    {
        FileViewHooks views = FileViewHooksGet();
        views.windowOpened = WsWindowOpenedForFile;
        FileViewHooksSet(views);
    }
    // --- end files ---
}

}  // namespace wiring
