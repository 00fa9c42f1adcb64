// Row heights from the fonts of a row's cells; column widths from their
// widest entries; the row flags and the classic column and row commands.

#include "print/rowfit.h"

#include <algorithm>
#include <bitset>

#include "core/app/errors.h"
#include "core/files/openfiles.h"
#include "display/host/redisplay.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/select/selection.h"
#include "display/state/state.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/fonttable.h"
#include "model/views/collayout.h"
#include "platform/user/user.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "print/print.h"

namespace {

// Set in a RowHeader's flags, this bit means the height is computed; a height word says the same
// with 0x8000 clear, so HeightWord and RecordFlags both invert it.
constexpr uint8_t kRowAutomatic = 2;     // the height follows the fonts
constexpr uint8_t kRowStyleFlag = 4;     // a style of the row asks for it
constexpr uint8_t kRowMarked = 0x20;     // the display fits the row itself
// Stands in either height field for the default height or for a font that gave no measure;
// StoreFitted tests for it before it builds a height word, whose low byte could not hold it.
constexpr uint16_t kHeightDefault = 0xFFFF;

// Holds the display's automatic redraw back while it lives; a caller's own
// hold outlasts it.
class RedrawHeld {
public:
    // The initialiser reads the suspend flag before the body sets it, so held_ tells whether
    // somebody else was already holding the redraw. In nested holds only the outermost one
    // resumes.
    RedrawHeld() : held_((ViewFlags() & kViewFlagSuspend) != 0) { ViewModeSuspend(); }
    ~RedrawHeld() {
        if (!held_) ViewModeResume();
    }
    // A copy would carry the same held_ and resume the redraw when it died, while the first holder
    // still needs the hold.
    RedrawHeld(const RedrawHeld&) = delete;
    RedrawHeld& operator=(const RedrawHeld&) = delete;

private:
    bool held_;
};

// True when every cell of the row is drawn in the sheet's default font and
// none of their styles is one the display fits itself.
bool RowUsesDefaultFont(int sheet, const AttrWord* words) {
    StylePool* pool = SheetStylePool(sheet);
    uint16_t defaultId = SheetDefaultFontId(sheet);
    // Neighbouring cells mostly repeat a style, so a run of equal indices is looked up once; this
    // start value stands for no style seen yet.
    uint16_t previous = 0xFFFF;
    for (int c = 0; c < kColumns; ++c) {
        uint16_t idx = AttrStyleIndex(words[c]);
        if (idx >= 1 && idx <= 16) idx = 0;   // named styles show the plain record
        if (idx == previous) continue;
        previous = idx;
        const uint8_t* rec = StyleRecordPtr(pool, idx);
        // An index without a record counts as the default font and does not fail the row.
        if (rec == nullptr) continue;
        uint16_t id = StyleFontId(rec);
        // Tested before the font, so such a style fails the row even when its font is the default
        // one.
        if (rec[6] & 1) return false;
        // Id 0 always passes. Another id passes only when it equals the sheet's default and that
        // default is not 32: with default 7 a cell of font 7 passes, with default 32 a cell of
        // font 32 fails.
        if (id != 0 && !(defaultId != 32 && id == defaultId)) return false;
    }
    return true;
}

// The height word that RowHeightSet compares and stores.
uint16_t HeightWord(const RowHeader& h) {
    // Only the low byte of the height fits in the word. Height 20 with flags 2 and 8 gives 0x2014;
    // without the automatic flag it gives 0xA014.
    uint16_t word = static_cast<uint16_t>(h.height & 0xFF);
    if (h.flags & 4) word |= 0x1000;
    if (h.flags & 8) word |= 0x2000;
    if (h.flags & 0x10) word |= 0x4000;
    if (!(h.flags & kRowAutomatic)) word |= 0x8000;
    return word;
}

// Stores one row's fit by one of two ways: default heights go straight into the row header through
// masks, while measured heights go through RowHeightSet, followed by a second step for the flags
// it may have left different. An error from either call goes back to the caller.
ErrCode StoreFitted(int sheet, int row, const RowHeader& old, const RowHeader& fitted) {
    RangeRecord one = RangeMake(AddrMake(0, row, sheet), AddrMake(kColumns - 1, row, sheet));
    if (fitted.height == kHeightDefault || fitted.height2 == kHeightDefault) {
        // Back to the default height, or a font that could not be measured.
        RowHeaderMasks m;
        m.height = 0xFFFF;
        m.height2 = 0xFFFF;
        m.flags = kRowAutomatic | kRowStyleFlag | kRowMarked;
        return RowsHeaderApply(one, m, fitted);
    }
    // Bits 8 and 0x10 are not compared, since a fit is stored here only for its heights and for
    // the automatic and style flags.
    if (old.height != fitted.height || old.height2 != fitted.height2 ||
        ((old.flags ^ fitted.flags) & (kRowAutomatic | kRowStyleFlag))) {
        // The last argument is the leading, the first height less the second: heights 20 and 16
        // pass 4.
        ErrCode e = RowHeightSet(sheet, row, HeightWord(fitted),
                                 static_cast<uint16_t>(fitted.height - fitted.height2));
        if (e) return e;
    }
    // Flags the height word does not carry.
    RowHeader now = AttrRowHeader(AttrRowRecord(sheet, row));
    // Compared with the header as it is stored now, not with old, because RowHeightSet may just
    // have changed it. The marked flag has no bit in the height word and can only be stored here.
    if (((now.flags ^ fitted.flags) & (kRowStyleFlag | kRowMarked)) == 0) return kErrOk;
    RowHeaderMasks m;
    m.flags = kRowStyleFlag | kRowMarked;
    return RowsHeaderApply(one, m, fitted);
}

}  // namespace

// Works row by row over each sheet: expand the row's attributes, compute a height from the fonts,
// store it only if the header changed. Mode 0 turns every row with attributes to automatic height
// first; other modes leave rows with an explicit height alone. With flags set, a range that does
// not span all columns is accepted but nothing is fitted.
ErrCode FmtFitRowHeights(const RangeRecord& range, int flags, int mode) {
    if (range.start == kAddrNone || range.end == kAddrNone) return kErrNotARange;
    CellAddr s = range.start, e = range.end;
    AddrOrderCorners(&s, &e);
    if (AddrRow(e) > kMaxRow) return kErrNotARange;
    if (flags && (AddrColumn(s) != 0 || AddrColumn(e) != kColumns - 1)) return kErrOk;
    // All sheets are checked before the first row is stored, so a locked file anywhere in the
    // range stops the command with nothing changed.
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        FileId file = FileOfSheet(sh);
        if (file >= 0 && FileIsLocked(file)) return kErrFileSealed;
    }
    RedrawHeld held;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        if (FileOfSheet(sh) < 0 || SheetUsesDefaultRecord(sh)) continue;
        // Rows that shared one record before the fit share its result: the
        // record lives on as long as the next row still points at it.
        const RowAttrRecord* lastRecord = nullptr;
        // These two belong to lastRecord and are read only when the next row has that same record.
        bool lastChanged = false;
        RowHeader lastFitted;
        for (int row = AddrRow(s); row <= AddrRow(e); ++row) {
            // An empty block is skipped only when the row is its first and the range covers it to
            // its last row. The mask test relies on kRowsPerBlock being a power of two.
            if ((row & (kRowsPerBlock - 1)) == 0 && row + kRowsPerBlock - 1 <= AddrRow(e) &&
                SheetBlockIsEmpty(sh, row / kRowsPerBlock)) {
                // The loop's own step adds the missing one: if blocks had 32 rows, row 64 would
                // become 95 here and go on at 96.
                row += kRowsPerBlock - 1;
                // Forgotten at every gap, because a record no longer in use may be freed and its
                // address given to another one, which would then wrongly match.
                lastRecord = nullptr;
                continue;
            }
            const RowAttrRecord* rec = AttrRowRecord(sh, row);
            // A row without attributes has the default height already.
            if (rec == AttrEmptyRowRecord()) {
                lastRecord = nullptr;
                continue;
            }
            AttrWord words[kColumns];
            RowHeader old;
            // Copies the words and the header out before anything is stored, so old stays valid
            // after the row's record is replaced.
            RowAttrExpand(sh, row, words, &old);
            RowHeader fitted;
            bool changed;
            // The same record means the same cells and the same old header, so both the fit and
            // the answer whether it changed can be reused without measuring.
            if (rec == lastRecord) {
                fitted = lastFitted;
                changed = lastChanged;
            } else {
                fitted = old;
                if (mode == 0) fitted.flags |= kRowAutomatic;
                // Reached only in modes other than 0: an explicit height is kept, and the row does
                // not serve as a pattern for the next.
                if (!(fitted.flags & kRowAutomatic)) {
                    lastRecord = nullptr;
                    continue;
                }
                RowHeightFromFonts(sh, words, kColumns, &fitted);
                // A row drawn wholly in the default font gets the default marker in place of the
                // measured number, so that it is stored as a default row. Rows the display fits
                // itself keep their measured heights.
                if (fitted.height != kHeightDefault && fitted.height2 != kHeightDefault &&
                    !(fitted.flags & kRowMarked) && RowUsesDefaultFont(sh, words)) {
                    fitted.height = kHeightDefault;
                    fitted.height2 = kHeightDefault;
                }
                // The whole header is compared, so a row whose height stays but whose flags differ
                // is stored too.
                changed = !(fitted == old);
                lastRecord = rec;
                lastFitted = fitted;
                lastChanged = changed;
            }
            if (!changed) continue;
            // Rows fitted before a failure stay fitted; the redraw hold ends with the return.
            if (ErrCode x = StoreFitted(sh, row, old, fitted)) return x;
            ChangedMapMarkRange(AddrMake(0, row, sh), AddrMake(kColumns - 1, row, sh));
        }
    }
    return kErrOk;
}

ModelRowFit PrintRowFit() {
    ModelRowFit fit;
    fit.fitRowHeights = FmtFitRowHeights;
    return fit;
}

// ---- sheets and columns marked ----

namespace {

// One bit for each sheet or column number. The marks stay until their clear function is called;
// nothing here resets them after a redraw.
std::bitset<256> g_changedSheets;
std::bitset<256> g_layoutRequests;
std::bitset<256> g_widthChanged;

// Negative numbers must be refused before the cast to size_t, which would turn -1 into a huge
// index that bitset::set and test answer with an exception.
bool SheetOk(int sheet) { return sheet >= 0 && sheet <= kMaxSheet; }

bool ColumnOk(int column) { return column >= 0 && column <= kMaxColumn; }

}  // namespace

void FmtSheetMarkChanged(int sheet) {
    if (!SheetOk(sheet)) return;
    g_changedSheets.set(static_cast<size_t>(sheet));
    SheetChangedBitSet(sheet);
    DisplayRedrawLater();
}
bool FmtSheetChangedTest(int sheet) { return SheetOk(sheet) && g_changedSheets.test(static_cast<size_t>(sheet)); }
void FmtSheetChangedClear(int sheet) {
    if (SheetOk(sheet)) g_changedSheets.reset(static_cast<size_t>(sheet));
}
// Only records the request; unlike FmtSheetMarkChanged it schedules no redraw.
void FmtSheetLayoutRequestSet(int sheet) {
    if (SheetOk(sheet)) g_layoutRequests.set(static_cast<size_t>(sheet));
}
bool FmtSheetLayoutRequestTest(int sheet) { return SheetOk(sheet) && g_layoutRequests.test(static_cast<size_t>(sheet)); }
void FmtSheetLayoutRequestClear(int sheet) {
    if (SheetOk(sheet)) g_layoutRequests.reset(static_cast<size_t>(sheet));
}
// The mark holds no sheet: a column changed on one sheet reads as changed whichever sheet is asked
// about.
void FmtColumnWidthChangedSet(int column) {
    if (!ColumnOk(column)) return;
    g_widthChanged.set(static_cast<size_t>(column));
    DisplayRedrawLater();
}
bool FmtColumnWidthChangedTest(int column) { return ColumnOk(column) && g_widthChanged.test(static_cast<size_t>(column)); }
void FmtColumnWidthChangedClear(int column) {
    if (ColumnOk(column)) g_widthChanged.reset(static_cast<size_t>(column));
}

// ---- rows ----

namespace {

// The row record's flag bits behind the flag bits of a height word.
uint8_t RecordFlags(uint16_t word) {
    // The inverse of the flag part of HeightWord. 0xC014 gives 0x10 alone, and 0x0014 gives 2,
    // because a clear 0x8000 means automatic.
    uint8_t f = 0;
    if (word & 0x1000) f |= 4;
    if (word & 0x2000) f |= 8;
    if (word & 0x4000) f |= 0x10;
    if (!(word & 0x8000)) f |= kRowAutomatic;
    return f;
}

}  // namespace

ErrCode FmtRowHeightFlagsSet(int row, uint16_t bits, uint16_t mask) {
    const int sheet = FmtCurrentSheet();
    if (sheet < 0 || row < 0 || row > kMaxRow) return kErrNotARange;
    const uint16_t old = RowHeightGet(sheet, row);
    // RowHeightSecond takes no row, so it is read directly after RowHeightGet has fetched this
    // one; keep the two calls together.
    const int leading = (old & 0xFF) - RowHeightSecond();
    // With old 0x0014, bits 0x4000 and mask 0x4000 the word becomes 0x4014: the height stays and
    // one flag is added.
    const uint16_t word = static_cast<uint16_t>(bits | (old & ~mask));
    // An unchanged word ends here, without marking the sheet or asking for a redraw.
    if (word == old) return kErrOk;
    RowHeaderMasks m;
    RowHeader v;
    if (mask & 0xFF) {
        // A new height keeps the row's leading.
        m.height = 0xFFFF;
        m.height2 = 0xFFFF;
        v.height = word & 0xFF;
        // With heights 20 and 16 the leading is 4, so a new height of 30 gets 26; a new height of
        // 3 gets 0 rather than a negative number.
        v.height2 = static_cast<uint16_t>(std::max(0, static_cast<int>(v.height) - leading));
    }
    // RecordFlags reports automatic for a clear 0x8000, so the XOR with RecordFlags(0), which is
    // 2, turns that bit round. Mask 0x4000 gives 0x12 and then 0x10; mask 0x8000 gives 0 and then
    // 2.
    m.flags = RecordFlags(static_cast<uint16_t>(mask & 0xF000)) ^ RecordFlags(0);
    if (mask & 0x8000) m.flags |= kRowAutomatic;
    v.flags = RecordFlags(word);
    const RangeRecord one = RangeMake(AddrMake(0, static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)),
                                      AddrMake(kColumns - 1, static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)));
    ErrCode e = RowsHeaderApply(one, m, v);
    if (e) {
        ErrReport(e);
        return e;
    }
    FmtSheetMarkChanged(sheet);
    return kErrOk;
}

// Mode 0 gives up explicit heights in the range, and flags 0 lets a range of a few columns fit its
// rows, still by all cells of each row.
ErrCode FmtFitRowHeightsAll(const RangeRecord& range) { return FmtFitRowHeights(range, 0, 0); }

// Mode 1: a row with an explicit height keeps it.
ErrCode FmtFitRowHeightsRow(int row) {
    const int sheet = FmtCurrentSheet();
    if (sheet < 0 || row < 0 || row > kMaxRow) return kErrNotARange;
    const auto s = static_cast<uint32_t>(sheet), r = static_cast<uint32_t>(row);
    return FmtFitRowHeights(RangeMake(AddrMake(0, r, s), AddrMake(kColumns - 1, r, s)), 0, 1);
}

// ---- columns ----

namespace {

constexpr AttrWord kFormatHidden = 0x76;
constexpr uint8_t kStyleKeepsWidth = 0x08;   // byte 6 of the style record
constexpr int kMeasureLine = 240;            // characters an unwrapped text is laid out on

// The sheet window's geometry for a sheet at the window's zoom: fonts do
// not scale evenly, so a width measured at another size may cut the text
// the window shows.
bool MeasureGeometry(int sheet, PaneGeometry* g) {
    SheetWindowRecord* r = WindowCurrent();
    if (r == nullptr || r->children == nullptr) return false;
    g->sheet = sheet;
    g->charWidth = r->children->charWidth;
    // A zoom outside 25 to 400 is ignored and the geometry keeps the value it was constructed
    // with.
    if (r->view != nullptr && r->view->zoom >= 25 && r->view->zoom <= 400) g->zoom = r->view->zoom;
    g->widths = SheetViewExists(0, sheet) ? SheetViewOf(0, sheet)->widths : nullptr;
    return true;
}

// The width in pixels a cell's entry needs; -1 when it is not counted.
int CellWidth(CellAddr a, const PaneGeometry& g, int ppp) {
    if (CellRefIsEmpty(CellRefGet(a))) return -1;
    // A cell in the sheet's default format counts in that format.
    AttrWord word = 0;
    int currency = 0;
    CellAttrResolve(a, &word, &currency);
    // An entry that is not displayed must not widen the column.
    if ((word & kAttrFormatMask) == kFormatHidden) return -1;
    uint8_t style[14] = {};
    CellStyleGet(static_cast<int>(AddrSheet(a)), static_cast<int>(AddrRow(a)), static_cast<int>(AddrColumn(a)), style);
    if (style[6] & kStyleKeepsWidth) return -1;
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    // The font is chosen at the window's scale, ppp, so the width comes out in the pixels the
    // window will use.
    const FontMetricsCache* m = FontCacheSelect(d.fontId, ppp);
    CellText t;
    if (!CellTextGet(a, kMeasureLine, d.hAlign, &t)) return -1;
    const AttrWord format = word & kAttrFormatMask;
    if ((format == 0x71 || format == 0x7E) && (d.hAlign == kAlignRight || d.hAlign == kAlignCentre)) {
        // Shown in characters of the cell's font: the text's length, and one
        // for the sign's place unless the format leaves it out.
        const int unit = PaneCharUnit(g);
        const int reference = FmtFontSize2(0);
        const int size = d.fontId != 0 ? FmtFontSize2(d.fontId) : reference;
        // Scales the character unit by the ratio of font sizes, rounded to the nearest pixel with
        // exact halves going down. Unit 8, size 12 and reference 10 give (192 + 9) / 20 = 10;
        // without a usable size the unit itself is taken.
        int charWidth = reference > 0 && size > 0 ? (unit * size * 2 + reference - 1) / (2 * reference) : unit;
        charWidth = std::max(charWidth, 1);
        // Six characters at 10 pixels need 70, or 60 when bit 2 of the word's high byte is set.
        return (t.length + (((word >> 8) & 2) != 0 ? 0 : 1)) * charWidth;
    }
    // The painter starts a label a pixel in and keeps a number's air on
    // both sides: a fitted column shows its widest entry whole.
    return TextWidth(m, t.text, t.length) + kNumberAir;
}

}  // namespace

// Measures every cell of the column on the sheet window's own device context, keeps the widest and
// turns pixels into whole characters. The current sheet, the bound paint context and the selected
// font are changed meanwhile, so everything after GetDC has to run through to the restoring calls
// below; an early return there would skip them.
int FmtColumnContentWidth(int sheet, int column, int firstRow, int lastRow) {
    if (!SheetOk(sheet) || !ColumnOk(column)) return -1;
    PaneGeometry g;
    if (!MeasureGeometry(sheet, &g)) return -1;
    SheetWindowRecord* r = WindowCurrent();
    HDC dc = GetDC(r->children->area);
    if (dc == 0) return -1;
    (void)PaintContextBind(dc, kDeviceSheetWindow);
    FontCacheNewPass();
    const int previous = FmtCurrentSheet();
    FmtSheetSelect(sheet);
    const int ppp = PanePixelsPer100Points(g);
    int widest = -1;
    // The rows are clamped to the sheet, so an empty or reversed span measures nothing and ends in
    // -1.
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, static_cast<int>(kMaxRow)); ++row) {
        const CellAddr a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
        widest = std::max(widest, CellWidth(a, g, ppp));
    }
    // The context and the font are let go before ReleaseDC, while the device context they use is
    // still held.
    PaintContextRelease();
    FontReleaseCurrent();
    ReleaseDC(r->children->area, dc);
    FmtSheetSelect(previous);
    if (widest <= 0) return -1;
    const int unit = PaneCharUnit(g);
    // Rounded up so that the widest entry is not cut: 65 pixels at 8 a character give 9, 64 give
    // 8.
    return (widest + unit - 1) / unit;
}

// Measures and sets one column of one sheet at a time, so the same column may get different widths
// on different sheets. The first error ends both loops.
ErrCode FmtFitColumnWidths(const RangeRecord& range, bool visibleOnly) {
    if (range.start == kAddrNone || range.end == kAddrNone) return kErrNotARange;
    CellAddr s = range.start, e = range.end;
    AddrOrderCorners(&s, &e);
    RedrawHeld held;
    ErrCode result = kErrOk;
    for (int sheet = AddrSheet(s); sheet <= static_cast<int>(AddrSheet(e)) && !result; ++sheet) {
        FileId file = FileOfSheet(sheet);
        if (file < 0) continue;
        // Checked as each sheet is reached, so sheets before a locked one keep their new widths.
        if (FileIsLocked(file)) {
            result = kErrFileSealed;
            break;
        }
        for (int c = AddrColumn(s); c <= static_cast<int>(AddrColumn(e)) && !result; ++c) {
            // A width sum of 0 marks a hidden column; without visibleOnly such a column is
            // measured and given a width as well.
            if (visibleOnly && ColWidthSum(sheet, c, 1) == 0) continue;
            const int chars = FmtColumnContentWidth(sheet, c, AddrRow(s), AddrRow(e));
            // No entry that counts: the column keeps the width it has.
            if (chars <= 0) continue;
            // Limited before the cast below, which keeps only eight bits.
            const int width = std::min(chars, static_cast<int>(kColWidthMax));
            if (width == ColWidthSum(sheet, c, 1)) continue;
            result = ColWidthSet(sheet, sheet, c, c, static_cast<uint8_t>(width));
            if (!result) FmtColumnWidthChangedSet(c);
        }
    }
    return result;
}

// Measures all rows of the column, and fits it even when it is hidden.
ErrCode FmtFitColumnWidth(int column) {
    const int sheet = FmtCurrentSheet();
    if (sheet < 0 || !ColumnOk(column)) return kErrNotARange;
    const auto sh = static_cast<uint32_t>(sheet), c = static_cast<uint32_t>(column);
    return FmtFitColumnWidths(RangeMake(AddrMake(c, 0, sh), AddrMake(c, kMaxRow, sh)), false);
}

// ---- the classic column and row commands ----

namespace {

// Runs a column change with the redisplay held back; a changed column is
// marked.
template <typename Change>
ErrCode ColumnCommand(int column, Change change) {
    const int sheet = FmtCurrentSheet();
    if (sheet < 0 || !ColumnOk(column)) return kErrNotARange;
    ErrCode e;
    {
        // The inner block ends the hold before the column is marked, so the redraw request of the
        // mark comes after the display has resumed.
        RedrawHeld held;
        e = change(sheet, column);
    }
    if (!e) FmtColumnWidthChangedSet(column);
    return e;
}

// Every range of the selection, ordered.
template <typename Each>
ErrCode ForEachSelected(Each each) {
    // The first SelListNext call starts the walk and the later ones continue it through it, ending
    // at 0. An error stops the walk, with the ranges already handled left changed. The hold here
    // also covers the marks that each sets.
    RangeRecord r;
    SelIter it;
    RedrawHeld held;
    ErrCode e = kErrOk;
    for (int more = SelListNext(true, &r, &it, true); more && !e; more = SelListNext(false, &r, &it, true)) e = each(r);
    return e;
}

}  // namespace

ErrCode FmtColumnHide(int column) {
    return ColumnCommand(column, [](int sheet, int c) { return ColHide(sheet, sheet, c, c); });
}

ErrCode FmtColumnShow(int column) {
    return ColumnCommand(column, [](int sheet, int c) { return ColUnhide(sheet, sheet, c, c); });
}

ErrCode FmtColumnWidthSet(int column, int width) {
    // Refused before the selection or sheet is touched, and before the cast to eight bits could
    // wrap a large width into a small one.
    if (width < 0 || width > kColWidthMax) return kErrNumberOutOfRange;
    return ColumnCommand(column, [width](int sheet, int c) {
        return width == 0 ? ColWidthReset(sheet, sheet, c, c) : ColWidthSet(sheet, sheet, c, c, static_cast<uint8_t>(width));
    });
}

ErrCode FmtSelColumnsWidth(int width) {
    if (width < 0 || width > kColWidthMax) return kErrNumberOutOfRange;
    return ForEachSelected([width](const RangeRecord& r) {
        const int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end), c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
        // One call covers all sheets and columns of the range; the columns are marked only if it
        // succeeded.
        ErrCode e = width == 0 ? ColWidthReset(s0, s1, c0, c1) : ColWidthSet(s0, s1, c0, c1, static_cast<uint8_t>(width));
        if (!e)
            for (int c = c0; c <= c1; ++c) FmtColumnWidthChangedSet(c);
        return e;
    });
}

ErrCode FmtSelColumnsHide() {
    return ForEachSelected([](const RangeRecord& r) {
        const int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
        ErrCode e = ColHide(AddrSheet(r.start), AddrSheet(r.end), c0, c1);
        if (!e)
            for (int c = c0; c <= c1; ++c) FmtColumnWidthChangedSet(c);
        return e;
    });
}

ErrCode FmtSelRowsFlags(uint16_t bits, uint16_t mask) {
    const int previous = FmtCurrentSheet();
    ErrCode result = ForEachSelected([bits, mask](const RangeRecord& r) {
        for (int sheet = AddrSheet(r.start); sheet <= static_cast<int>(AddrSheet(r.end)); ++sheet) {
            // FmtRowHeightFlagsSet works on the current sheet, so each sheet of the range is
            // selected in turn.
            FmtSheetSelect(sheet);
            // A failing row has already been reported by FmtRowHeightFlagsSet; the error is only
            // passed on here, and rows set before it stay set.
            for (int row = AddrRow(r.start); row <= static_cast<int>(AddrRow(r.end)); ++row)
                if (ErrCode e = FmtRowHeightFlagsSet(row, bits, mask)) return e;
        }
        return kErrOk;
    });
    // Also reached after an error, because the return above leaves only the lambda, so the
    // caller's sheet is selected again either way.
    FmtSheetSelect(previous);
    return result;
}
