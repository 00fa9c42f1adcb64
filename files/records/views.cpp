// View records between a file and the display.
#include "files/records/views.h"

#include <algorithm>

#include "display/state/state.h"
#include "display/views.h"
#include "model/views/fileviews.h"
#include "model/views/viewrecs.h"

namespace {

// Both ends belong to the file, so sheets 3 to 5 make three.
int SheetsOf(const WsSave& save) { return save.lastSheet - save.firstSheet + 1; }

// The display keeps a window's hidden sheets and answers for the active
// window only: the file's window is made active for the time of the
// question.
void HiddenOf(const WsSave& save, bool hidden[256]) {
    // Entries count from the file's first sheet, not from the first sheet loaded: with firstSheet
    // 3, entry 2 answers for sheet 5. An extract reports nothing hidden.
    std::fill(hidden, hidden + 256, false);
    if (save.extract) return;
    HWND window = WindowFindByFile(save.file);
    if (!window) {
        // A file no window shows keeps what it hid when it was read.
        FileHiddenSheets kept;
        if (FileHiddenSheetsKept(save.file, &kept))
            for (int s = 0; s < SheetsOf(save) && s < 256; ++s) hidden[s] = kept.test(static_cast<size_t>(s));
        return;
    }
    HWND active = ViewActiveSheetWindow();
    if (window != active) ViewWindowActivate(window);
    for (int s = 0; s < SheetsOf(save) && s < 256; ++s) hidden[s] = SheetLockedInView(save.firstSheet + s);
    // The window that was active gets its place back, so a save does not change what the user is
    // working in. With none active before, the file's window stays active.
    if (active && window != active) ViewWindowActivate(active);
}

// The second view table is the file's only while its window is split in two.
// A file no window shows was split as its layout says.
bool SplitInTwo(FileId file) {
    HWND window = WindowFindByFile(file);
    if (!window) {
        uint8_t b[kWindowLayoutBytes];
        FileGetBlock40(file, b);
        // Byte 0 of the layout block is the number of panes.
        return b[0] == 2;
    }
    const WindowDisplayState* s = ViewWindowState(window);
    return s && (s->split || s->paneCount == 2);
}

// Sheets a record may name: those loaded, or in the other modes those the
// file declares.
int Declared(const WsLoad& load) {
    // areaEnd names the last sheet counted from 0, hence the one added.
    return load.mode == kLoadOpen ? load.sheets : AddrSheet(load.id.bof.areaEnd) + 1;
}

ViewRecordFields FieldsOf(const SheetView& v) {
    // The hidden mark is not part of a SheetView, so it keeps its default here; WsViewRecordsWrite
    // fills it in afterwards.
    ViewRecordFields f;
    f.pointerRow = v.pointerRow;
    f.pointerColumn = v.pointerColumn;
    f.leftColumn = v.leftColumn;
    f.topRow = v.topRow;
    f.firstTitleRow = v.firstTitleRow;
    f.firstTitleColumn = v.firstTitleColumn;
    f.titleColumns = v.titleColumns;
    f.titleRows = v.titleRows;
    return f;
}

void FieldsInto(const ViewRecordFields& f, SheetView* v) {
    v->pointerRow = f.pointerRow;
    v->pointerColumn = f.pointerColumn;
    v->leftColumn = f.leftColumn;
    v->topRow = f.topRow;
    v->firstTitleRow = f.firstTitleRow;
    v->firstTitleColumn = f.firstTitleColumn;
    v->titleColumns = f.titleColumns;
    v->titleRows = f.titleRows;
    // The two flags are added to those already set, so the display learns that the view changed
    // under it. The hidden mark in the fields is not stored here; callers deal with it.
    v->flags |= kSvRepaintWhole | kSvTopLeftMoved;
}

// Holds a value to what one byte can carry: 300 becomes 255 and -1 becomes 0, where a plain cast
// would give 44 and 255.
uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

bool WsSheetViewFieldsGet(int table, int sheet, ViewRecordFields* out) {
    // The view is fetched only once it is known to exist; otherwise out is left as it was.
    if (!SheetViewExists(table, sheet)) return false;
    *out = FieldsOf(*SheetViewOf(table, sheet));
    return true;
}

ErrCode WsSheetViewFieldsSet(int table, int sheet, const ViewRecordFields& fields) {
    SheetView* v = SheetViewOf(table, sheet);
    if (!v) return kErrMemFull;
    FieldsInto(fields, v);
    return kErrOk;
}

ErrCode WsWindowLayoutRecordRead(WsLoad& load, const uint8_t* data, uint16_t length) {
    if (length != kWindowLayoutBytes) return kErrLinkNotWorksheet;
    if (load.mode != kLoadOpen) return kErrOk;
    WindowLayoutRecord layout;
    // Only a wrong length refuses the file. A layout that does not make sense for the sheets
    // loaded is passed over, and the block keeps what it had.
    if (!WindowLayoutRead(data, length, load.sheets, &layout)) return kErrOk;
    uint8_t b[kWindowLayoutBytes];
    // The block gets the decoded layout written out anew, not the raw bytes of the file. The
    // window itself is left alone until WsViewsLoadFinish.
    WindowLayoutWrite(layout, b, sizeof b);
    FileSetBlock40(load.file, b);
    return kErrOk;
}

ErrCode WsViewRecordRead(WsLoad& load, const uint8_t* data, uint16_t length) {
    // The length is tested first because the sheet and table bytes are read right after it. These
    // checks hold in the other load modes too, though nothing is stored there.
    if (length != kViewRecBytes || data[0] >= Declared(load) || data[1] > 1) return kErrLinkNotWorksheet;
    if (load.mode != kLoadOpen) return kErrOk;
    uint8_t b[kWindowLayoutBytes];
    FileGetBlock40(load.file, b);
    int sheet = 0;
    int table = 0;
    ViewRecordFields f;
    // Whether the window is split is taken from the layout block, so the layout record has to be
    // read before the view records for its pane count to matter here.
    if (!ViewRecRead(data, length, ViewRecordOrigin{}, load.sheets, b[0] == 2, &sheet, &table, &f)) return kErrOk;
    SheetView* v = SheetViewOf(table, load.firstSheet + sheet);
    if (!v) return kErrMemFull;
    FieldsInto(f, v);
    // Hiding waits in the load until WsViewsLoadFinish, since no window may show the file yet.
    if (f.hidden) load.hiddenSheets.set(static_cast<size_t>(sheet));
    return kErrOk;
}

ErrCode WsHiddenSheetsRecordRead(WsLoad& load, const uint8_t* data, uint16_t length) {
    // The whole list is checked before any of it is used, so one sheet out of range refuses the
    // record and marks nothing. An empty list passes.
    for (uint16_t i = 0; i < length; ++i)
        if (data[i] >= Declared(load)) return kErrLinkNotWorksheet;
    if (load.mode != kLoadOpen) return kErrOk;
    bool hidden[256] = {};
    HiddenSheetsRead(data, length, load.sheets, hidden);
    // Marks are added to those the view records made; a sheet absent from this list is not shown
    // again by it.
    for (int s = 0; s < load.sheets && s < 256; ++s)
        if (hidden[s]) load.hiddenSheets.set(static_cast<size_t>(s));
    return kErrOk;
}

namespace {

// The window that shows the file takes the layout of its open-file record
// and the sheets it hides. A file whose every sheet is hidden shows them
// all: a file keeps one sheet to show.
void ApplyToWindow(HWND window, FileId file, int firstSheet, int sheets, const FileHiddenSheets& hidden) {
    uint8_t b[kWindowLayoutBytes];
    FileGetBlock40(file, b);
    WindowLayoutRecord layout;
    if (WindowLayoutRead(b, sizeof b, sheets, &layout)) {
        ViewWindowPanesSet(window, layout.paneCount);
        ViewWindowSplitSet(window, layout.paneCount == 2);
        for (int p = 0; p < layout.paneCount; ++p) ViewPaneSheetSet(window, p, firstSheet + layout.panes[p].sheet);
        // The layout counts the active pane from 1, with 0 for none, while the display counts from
        // 0: 2 becomes pane 1, and both 1 and 0 become pane 0.
        ViewPaneActivate(window, layout.activePane ? layout.activePane - 1 : 0);
        if (WindowDisplayState* s = ViewWindowState(window)) {
            if (layout.scrollTogether) s->viewFlags |= kVfLinkedScroll;
            else s->viewFlags &= ~kVfLinkedScroll;
        }
    }
    // With three sheets and three marks this is true, and the loop below then shows each of them.
    // Sheets are set either way, so one hidden in the window earlier comes back if it is no longer
    // marked.
    bool all = sheets > 0 && static_cast<int>(hidden.count()) >= sheets;
    for (int s = 0; s < sheets && s < 256; ++s)
        ViewSheetHiddenSet(window, firstSheet + s, !all && hidden.test(static_cast<size_t>(s)));
    WindowLayoutFromFile(window, b, firstSheet);
}

}  // namespace

ErrCode WsViewsLoadFinish(WsLoad& load) {
    HWND window = WindowFindByFile(load.file);
    // Without a window the hidden sheets are put aside for WsViewsShowInWindow. With one, an older
    // set put aside for this file is dropped, so that it cannot be applied later over the new
    // state.
    if (!window) return FileHiddenSheetsKeep(load.file, load.hiddenSheets);
    FileHiddenSheetsForget(load.file);
    ApplyToWindow(window, load.file, load.firstSheet, load.sheets, load.hiddenSheets);
    return kErrOk;
}

ErrCode WsWindowLayoutTake(FileId file, int firstSheet, int sheets, const WindowLayoutRecord& layout) {
    uint8_t b[kWindowLayoutBytes];
    WindowLayoutWrite(layout, b, sizeof b);
    // The block must be set before ApplyToWindow, which takes the layout from there and not from
    // its arguments.
    FileSetBlock40(file, b);
    // Such a file hides no sheet.
    FileHiddenSheets none;
    HWND window = WindowFindByFile(file);
    if (!window) return FileHiddenSheetsKeep(file, none);
    FileHiddenSheetsForget(file);
    ApplyToWindow(window, file, firstSheet, sheets, none);
    return kErrOk;
}

void WsViewsShowInWindow(FileId file) {
    HWND window = WindowFindByFile(file);
    int first = 0;
    int last = -1;
    if (!window || !FileSheetRange(file, &first, &last)) return;
    FileHiddenSheets hidden;
    // A set put aside means the file was loaded with no window to show it. It is dropped once
    // taken, so a second call returns here and leaves the user's later changes to the window
    // alone.
    if (!FileHiddenSheetsKept(file, &hidden)) return;
    FileHiddenSheetsForget(file);
    ApplyToWindow(window, file, first, last - first + 1, hidden);
}

ErrCode WsViewOptionRecordRead(WsLoad& load, const uint8_t* data, uint16_t length) {
    // The word's low byte carries the option: a body of that byte alone
    // reads the same.
    if (length != 1 && length != kViewOptionBytes) return kErrLinkNotWorksheet;
    if (load.mode != kLoadOpen) return kErrOk;
    // The word is stored low byte first: 0x34 0x12 reads as 0x1234, and a lone 0x34 as 0x0034.
    uint16_t word = length == 1 ? data[0] : static_cast<uint16_t>(data[0] | data[1] << 8);
    return FileViewOptionSet(load.file, word);
}

ErrCode WsViewOptionRecordWrite(WsStreamWriter& out, const WsSave& save) {
    uint16_t word = FileViewOptionGet(save.file);
    uint8_t b[kViewOptionBytes] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    return out.Put(kRecLayoutDefault, b, sizeof b);
}

WindowLayoutRecord WsWindowLayoutOf(FileId file, int firstSheet, int lastSheet) {
    uint8_t b[kWindowLayoutBytes];
    FileGetBlock40(file, b);
    WindowLayoutRecord layout;
    // A file read without a layout (or never read) gets one pane on its
    // first sheet.
    if (!WindowLayoutRead(b, sizeof b, lastSheet - firstSheet + 1, &layout)) layout = WindowLayoutRecord{};
    HWND window = WindowFindByFile(file);
    // The stored layout is the starting point, and a live window overrides it field by field, so a
    // save shows the window as it stands now.
    if (const WindowDisplayState* s = window ? ViewWindowState(window) : nullptr) {
        auto inFile = [&](int sheet) { return sheet >= firstSheet && sheet <= lastSheet; };
        layout.paneCount = static_cast<uint8_t>(std::clamp<int>(s->paneCount, 1, 3));
        layout.scrollTogether = (s->viewFlags & kVfLinkedScroll) != 0;
        layout.flag6 = (s->viewFlags & kVfZoomed) != 0;
        // Kept within the pane array before it is used as an index. The record counts from 1, so
        // pane 1 is written as 2, and 0 says that the active pane shows a sheet outside the file.
        int active = std::min<int>(s->activePane, kDisplayPanes - 1);
        layout.activePane = inFile(s->panes[active].sheet) ? static_cast<uint8_t>(active + 1) : 0;
        for (int p = 0; p < kDisplayPanes; ++p) {
            const PaneRecord& pane = s->panes[p];
            WindowLayoutPane& to = layout.panes[p];
            // Sheets are written relative to the file: with firstSheet 4, sheet 6 becomes 2. A
            // pane on another file's sheet falls back to the first one.
            to.sheet = static_cast<uint16_t>(inFile(pane.sheet) ? pane.sheet - firstSheet : 0);
            to.rows = Byte(pane.whole.rows);
            to.columns = Byte(pane.whole.columns);
            to.firstColumn = Byte(pane.whole.column);
            to.firstRow = Byte(pane.whole.row);
        }
    }
    return layout;
}

ErrCode WsWindowLayoutRecordWrite(WsStreamWriter& out, const WsSave& save) {
    WindowLayoutRecord layout = WsWindowLayoutOf(save.file, save.firstSheet, save.lastSheet);
    uint8_t b[kWindowLayoutBytes];
    WindowLayoutWrite(layout, b, sizeof b);
    if (save.extract) {
        // An extract's panes show its own sheets, counted from 0.
        b[2] = 1;
        for (int i = 0; i < b[0] && i < 3; ++i) {
            // Each pane takes 8 bytes from offset 4 on, starting with its sheet, low byte first.
            // Pane 1 has its sheet at 12 and 13 and is given sheet 1.
            b[4 + 8 * i] = static_cast<uint8_t>(i);
            b[5 + 8 * i] = 0;
        }
    }
    return out.Put(kRecView, b, sizeof b);
}

ErrCode WsViewRecordsWrite(WsStreamWriter& out, const WsSave& save) {
    bool hidden[256];
    HiddenOf(save, hidden);
    int tables = SplitInTwo(save.file) ? 2 : 1;
    ViewRecordOrigin origin{static_cast<int>(AddrRow(save.origin)), static_cast<int>(AddrColumn(save.origin))};
    // The first table goes out for the whole file before the second, and the second only when the
    // window is split. Sheets without a view in a table are skipped, not written with defaults.
    for (int table = 0; table < tables; ++table) {
        for (int sheet = save.firstSheet; sheet <= save.lastSheet; ++sheet) {
            if (!SheetViewExists(table, sheet)) continue;
            int rel = sheet - save.firstSheet;
            ViewRecordFields f = FieldsOf(*SheetViewOf(table, sheet));
            f.hidden = rel < 256 && hidden[rel];
            uint8_t b[kViewRecBytes];
            // A view that cannot be put into a record, counted from the origin, is left out and
            // the save goes on; a failed Put ends it.
            if (!ViewRecWrite(rel, table, f, origin, b, sizeof b)) continue;
            if (ErrCode e = out.Put(kRecPane, b, sizeof b)) return e;
        }
    }
    return kErrOk;
}

ErrCode WsHiddenSheetsRecordWrite(WsStreamWriter& out, const WsSave& save) {
    bool hidden[256];
    HiddenOf(save, hidden);
    uint8_t b[256];
    size_t n = HiddenSheetsWrite(hidden, std::min(SheetsOf(save), 256), b, sizeof b);
    // With nothing hidden the record is left out altogether. The count cannot pass 256, so the
    // cast loses nothing.
    return n ? out.Put(kRecLayoutExt, b, static_cast<uint16_t>(n)) : kErrOk;
}
