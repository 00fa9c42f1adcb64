/*
 * Finds the page breaks of the print areas and answers questions about them. FmtPaginateAll
 * empties both lists, adds the forced breaks sheet by sheet and, at a file's last sheet, calls
 * FmtRepaginateSheet, which runs Pass once or twice and stores the scale and page counts in the
 * layer. Pass records through FmtPageBreakAdd, which takes the sheet from the current format-layer
 * sheet and the area and span from the globals below, so these must be set before an add. The
 * query functions rely on the sorted lists and keep no copies: an entry pointer is good only until
 * the lists next change.
 */
#include "print/breaks.h"

#include <algorithm>
#include <new>

#include "core/files/openfiles.h"
#include "display/layer/layerlink.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/cells/entry.h"
#include "print/printers.h"
#include "print/printjob.h"
#include "print/scale.h"

namespace {

FmtBreakList g_rows;
FmtBreakList g_columns;
// Stamped on the computed breaks. FmtRepaginateSheet puts the earlier value back after its passes,
// because FmtPageBreakMark looks at it too.
uint8_t g_area = kBreakAllAreas;
// The span of the print area being paginated (columns and rows).
int g_spanColumns[2] = {0, kMaxColumn};
// After a pass the spans keep the values of the last area; forced breaks do not read them.
int g_spanRows[2] = {0, kMaxRow};

constexpr int kSmallestScale = 15;
constexpr int kLargestScale = 100;
constexpr int kPaperAllowance = 50;   // thousandths of an inch kept free on each axis
constexpr int kFrameColumnChars = 5;  // the row numbers of a printed frame
// A flag in the word RowHeightGet returns. The height in points is the low byte, so the word has
// to be masked with 0xFF before it is added up.
constexpr uint16_t kRowPageBreak = 0x4000;
// 1/80 inch per 64 zoom steps; a 10-point default font makes a width
// character 1/12 inch, as on the reference device.
constexpr int kReferenceFontPoints = 10;

// Kind and page are left out of the comparison, so a page start found where an area break already
// stands meets that entry and upgrades it instead of adding a second one.
bool SameIdentity(const FmtPageBreak& e, uint8_t area, int position, int first, int last) {
    return e.area == area && e.position == position && e.first == first && e.last == last;
}

// Both ends belong to a span: 2..5 meets 5..9 but not 6..9.
bool Meets(const FmtPageBreak& e, int first, int last) { return e.first <= last && e.last >= first; }

void ListFree(FmtBreakList* list) {
    FmtPageBreak* e = list->head;
    while (e != nullptr) {
        FmtPageBreak* next = e->next;
        delete e;
        e = next;
    }
    list->head = nullptr;
}

// Takes out the computed breaks of sheets first..last; forced ones stay.
void ListDropComputed(FmtBreakList* list, int first, int last) {
    // Holds the address of the pointer that leads to e, so the head and later entries are unlinked
    // alike. After a removal it stays where it is, as it already leads to the next entry.
    FmtPageBreak** link = &list->head;
    while (*link != nullptr) {
        FmtPageBreak* e = *link;
        if (e->kind != kBreakForced && e->sheet >= first && e->sheet <= last) {
            *link = e->next;
            delete e;
        } else {
            link = &e->next;
        }
    }
}

// 32-bit a x b / c, truncated toward zero; c = 0 gives the largest scale.
int MulDivTruncate(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return kLargestScale;
    // The product is formed in 64 bits; only the quotient is brought into the range of int.
    int64_t q = a * b / c;
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// The picture state of range pictures: 2 while a range is recorded as a
// picture (the print job into its journal), else 0.
int PictureState() {
    const PrintJobState& j = PrintJob();
    return j.running && j.destination == kPrintToPicture ? 2 : 0;
}

// Everything one pass needs of the page set-up.
struct Geometry {
    int32_t usableHeight = 0;   // thousandths of an inch
    int32_t usableWidth = 0;
    bool frame = false;
    RangeRect titleRows;
    RangeRect titleColumns;
    int reserveRows = 0;        // default row heights kept for header and footer
    int zoom = 0;               // width characters to 1/80 inch, 64ths
};

// A column's width in 1/80 inch at actual size.
int32_t ColumnUnits(const Geometry& g, int sheet, int column) {
    // With a zoom of 427, a column of ten characters is 4270 / 64 = 66 units, a little over 0.8
    // inch.
    return static_cast<int32_t>(ColWidthSum(sheet, column, 1)) * g.zoom / 64;
}
int32_t CharUnits(const Geometry& g, int chars) { return static_cast<int32_t>(chars) * g.zoom / 64; }
int RowPoints(int sheet, int row) { return RowHeightGet(sheet, row) & 0xFF; }
int DefaultRowPoints(int sheet) { return SheetDefaultRowHeight(sheet) & 0xFF; }

// What one pass finds.
struct PassResult {
    // Both sizes start above zero because ChosenScale divides by them, even when the pass met no
    // row or column.
    int32_t neededHeight = 15;
    int32_t neededWidth = 15;
    int32_t pagesDown = 0;
    int32_t pagesAcross = 0;
};

// A label with the prefix '|' in the area's first column: 0 an ordinary
// row, 1 a row that is left out of the print, 2 one that starts a page
// ("|::").
int HiddenRowKind(int sheet, int row, int column) {
    const CellAddr a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    if (LabelPrefixAt(a) != '|') return 0;
    const char* text = TextCellAt(a);
    // The second character is looked at only when the first is a colon, so an empty text is not
    // read past its end.
    return text != nullptr && text[0] == ':' && text[1] == ':' ? 2 : 1;
}

// One bit per column, lowest bit first: column 10 is bit 2 of byte 1. The range test stands before
// the array access and has to stay there.
bool ColumnForced(int sheet, int column) {
    const SheetLayerRecord* r = SheetLayerGet(sheet);
    return r != nullptr && column >= 0 && column <= kMaxColumn && (r->pageBreaks[column / 8] >> (column % 8)) & 1;
}

// Lets the same pass measure or record. Page counts and sizes come out either way, but without
// record nothing reaches the lists.
ErrCode Add(FmtBreakList* list, bool columns, int position, int kind, int page, bool record) {
    if (!record) return kErrOk;
    return FmtPageBreakAdd(list, columns, position, kind, std::clamp(page, 0, 0xFFFF));
}

// One pass over the print areas of a layer at a scale. With record the
// breaks are added; without, the pass only measures (so that the pages of
// a measuring pass at another scale leave no numbers behind).
ErrCode Pass(FmtLayerRecord* layer, int file, const Geometry& g, int scale, bool record, PassResult* out) {
    // From thousandths of an inch to points at actual size: 9000 at scale 100 gives 9000 x 72 /
    // 1000 = 648, and at scale 15 it gives 4320. The width below becomes 1/80 inch in the same
    // way, 7500 at scale 100 giving 600.
    const int32_t usableHeight = MulDivTruncate(g.usableHeight, 72, static_cast<int64_t>(scale) * 10);
    const int32_t usableWidth = MulDivTruncate(g.usableWidth, 8, scale);
    const bool picture = PictureState() == 2;
    PassResult r;
    int32_t rowPages = 0;
    int nextAreaKind = kBreakPageStart;
    bool firstRowOfAll = true;
    int lastSheetSeen = -1;
    int lastRowEnd = -1;
    // Height used on the current page, in points. It is carried from sheet to sheet and from area
    // to area, which is what lets a later area follow on a page that still has room.
    int32_t running = 0;
    bool runningStarted = false;
    for (int a = 0; a < kFmtPrintRangeSlots && layer->printRanges[a] != nullptr; ++a) {
        CellAddr s = layer->printRanges[a]->start, e = layer->printRanges[a]->end;
        if (s == kAddrNone || e == kAddrNone) continue;
        AddrOrderCorners(&s, &e);
        const int c0 = AddrColumn(s), c1 = AddrColumn(e);
        const int r0 = AddrRow(s), r1 = AddrRow(e);
        g_area = static_cast<uint8_t>(a);
        g_spanColumns[0] = c0;
        g_spanColumns[1] = c1;
        g_spanRows[0] = r0;
        g_spanRows[1] = r1;
        for (int sheet = AddrSheet(s); sheet <= static_cast<int>(AddrSheet(e)); ++sheet) {
            // Sheets are walked in order, so the first one of another file ends the area.
            if (FileOfSheet(sheet) != file) break;
            if (SheetLockedInView(sheet)) continue;
            // FmtPageBreakAdd files its entries under the selected sheet, so the selection has to
            // come before the adds below.
            FmtSheetSelect(sheet);
            const int reserve = g.reserveRows * DefaultRowPoints(sheet);
            if (!runningStarted) {
                running = reserve;
                runningStarted = true;
            }
            // Borders: the title columns and rows, and the frame.
            int32_t left = 0;
            if (!RangeRectIsNone(g.titleColumns))
                for (int c = g.titleColumns.startColumn; c <= g.titleColumns.endColumn && c <= kMaxColumn; ++c)
                    left += ColumnUnits(g, sheet, c);
            if (g.frame) left += CharUnits(g, kFrameColumnChars);
            int32_t top = 0;
            // Title rows are measured on the sheet their range names, and on the present sheet
            // when that number is past the last sheet.
            if (!RangeRectIsNone(g.titleRows))
                for (int row = g.titleRows.startRow; row <= g.titleRows.endRow && row <= kMaxRow; ++row)
                    top += RowPoints(g.titleRows.startSheet <= kMaxSheet ? g.titleRows.startSheet : sheet, row);
            if (g.frame) top += DefaultRowPoints(sheet);

            // Columns.
            if (ErrCode x = Add(&g_columns, true, c0, kBreakPageStart, 0, record)) return x;
            int32_t across = left;
            int32_t columnPages = 0;
            // Runs one step past the last column to close the last page. With four columns of 250
            // units, no titles and 600 usable, columns 0 and 1 fill 500, column 2 would make 750
            // and closes page 1, and the extra step closes page 2.
            for (int c = c0; c <= c1 + 1; ++c) {
                const int32_t w = c <= c1 ? ColumnUnits(g, sheet, c) : 0;
                // The first column of the area does not close a page, so one wider than the paper
                // still gets its page instead of leaving an empty one before it. For a picture
                // only the end closes.
                const bool close = c == c1 + 1 ||
                                   (c != c0 && !picture && (across + w > usableWidth || ColumnForced(sheet, c)));
                if (close) {
                    ++columnPages;
                    if (ErrCode x = Add(&g_columns, true, c, kBreakPageStart, columnPages, record)) return x;
                    r.neededWidth = std::max(r.neededWidth, across);
                    across = left;
                }
                across += w;
            }
            r.pagesAcross = std::max(r.pagesAcross, columnPages);

            // Rows.
            if (ErrCode x = Add(&g_rows, false, r0, nextAreaKind, rowPages, record)) return x;
            // A later area begins with a mere area break; if its first row then starts a page, the
            // second add finds the same entry and turns it into a page start.
            nextAreaKind = kBreakArea;
            running += top;
            for (int row = r0; row <= r1; ++row) {
                const int hidden = HiddenRowKind(sheet, row, c0);
                // Skipped before the height is added and before firstRowOfAll is cleared: the row
                // takes no room, its page-break flag has no effect, and the next row still counts
                // as the first.
                if (hidden == 1) continue;
                const uint16_t word = RowHeightGet(sheet, row);
                const int h = hidden == 2 ? 0 : (word & 0xFF);
                // A row marked "|::" starts a page in a picture too, and takes no height itself;
                // the row flag and the paper height count only outside pictures.
                bool start = hidden == 2 || (!picture && ((word & kRowPageBreak) != 0 || running + h > usableHeight));
                if (firstRowOfAll) start = false;
                firstRowOfAll = false;
                if (start) {
                    // The titles were added for this area on the page it now leaves. They come off
                    // before that page's height is measured and are added again for the new page.
                    if (row == r0) running -= top;
                    // A break carries the number of pages finished before it: 0 at the very start,
                    // 1 where the second page begins.
                    ++rowPages;
                    if (ErrCode x = Add(&g_rows, false, row, kBreakPageStart, rowPages, record)) return x;
                    r.neededHeight = std::max(r.neededHeight, running);
                    running = reserve + top;
                }
                running += h;
            }
            if (ErrCode x = Add(&g_rows, false, r1 + 1, kBreakArea, rowPages, record)) return x;
            lastSheetSeen = sheet;
            lastRowEnd = r1 + 1;
        }
    }
    r.pagesDown = rowPages + 1;
    if (lastSheetSeen >= 0) {
        // The sheet loop may have ended on another selection, and the closing break belongs to the
        // last sheet paginated. Where the area break already stands at that row with the same area
        // and span, it becomes a page start numbered with the page total.
        FmtSheetSelect(lastSheetSeen);
        if (SheetLayerGet(lastSheetSeen) != nullptr)
            if (ErrCode x = Add(&g_rows, false, lastRowEnd, kBreakPageStart, r.pagesDown, record)) return x;
    }
    // The last page is not closed by a row that starts another, so its height is counted here.
    r.neededHeight = std::max(r.neededHeight, running);
    *out = r;
    return kErrOk;
}

// Scales the tried scale by usable over needed size, both in the units of that scale. At 15 with
// 4320 points usable and 1296 needed the height allows 15 x 4320 / 1296 = 50. Modes without a case
// keep the scale they came with.
int ChosenScale(int mode, int scale, const Geometry& g, const PassResult& r) {
    const int32_t usableHeight = MulDivTruncate(g.usableHeight, 72, static_cast<int64_t>(scale) * 10);
    const int32_t usableWidth = MulDivTruncate(g.usableWidth, 8, scale);
    const int byHeight = MulDivTruncate(scale, usableHeight, r.neededHeight);
    const int byWidth = MulDivTruncate(scale, usableWidth, r.neededWidth);
    int pick = scale;
    switch (mode) {
    case 1:
    case 6:
    case 7: pick = std::min(byHeight, byWidth); break;
    case 2: pick = byHeight; break;
    case 4: pick = byWidth; break;
    default: break;
    }
    // Content that would need less than 15 per cent stays at 15 and runs over several pages; small
    // content is not enlarged past 100.
    return std::clamp(pick, kSmallestScale, kLargestScale);
}

}  // namespace

FmtBreakList* FmtRowBreaks() { return &g_rows; }
FmtBreakList* FmtColumnBreaks() { return &g_columns; }

void FmtPageBreakAreaSet(int index) { g_area = static_cast<uint8_t>(index); }

ErrCode FmtPageBreakAdd(FmtBreakList* list, bool columnList, int position, int kind, int page) {
    const int sheet = FmtCurrentSheet();
    // Without a current sheet there is nowhere to file the break, and that counts as success.
    if (list == nullptr || sheet < 0) return kErrOk;
    int first, last;
    if (kind == kBreakForced) {
        first = 0;
        last = columnList ? kMaxRow : kMaxColumn;
    } else {
        first = columnList ? g_spanRows[0] : g_spanColumns[0];
        last = columnList ? g_spanRows[1] : g_spanColumns[1];
    }
    const uint8_t area = kind == kBreakForced ? kBreakAllAreas : g_area;
    FmtPageBreak** link = &list->head;
    while (*link != nullptr) {
        FmtPageBreak* e = *link;
        // Entries at the same position are passed before the search ends, so a duplicate among
        // them is found, and a new entry goes behind those already there.
        if (e->sheet > sheet || (e->sheet == sheet && e->position > position)) break;
        if (e->sheet == sheet && SameIdentity(*e, area, position, first, last)) {
            if (kind == kBreakPageStart) {
                e->kind = kBreakPageStart;
                e->page = static_cast<uint16_t>(page);
            }
            return kErrOk;
        }
        link = &e->next;
    }
    auto* n = new (std::nothrow) FmtPageBreak;
    if (n == nullptr) return kErrMemFull;
    n->kind = static_cast<uint16_t>(kind);
    n->page = static_cast<uint16_t>(page);
    n->sheet = static_cast<uint8_t>(sheet);
    n->area = area;
    n->position = static_cast<uint16_t>(position);
    n->first = static_cast<uint16_t>(first);
    n->last = static_cast<uint16_t>(last);
    n->next = *link;
    *link = n;
    return kErrOk;
}

const FmtPageBreak* FmtPageBreakFind(const FmtBreakList* list, int sheet, int from, int to, int spanFirst,
                                     int spanLast, const FmtPageBreak* after) {
    if (list == nullptr) return nullptr;
    for (const FmtPageBreak* e = after != nullptr ? after->next : list->head; e != nullptr; e = e->next) {
        if (e->sheet < sheet || (e->sheet == sheet && e->position < from)) continue;
        // The lists are sorted by sheet and position, so nothing after this entry can fall into
        // the window.
        if (e->sheet > sheet || e->position > to) return nullptr;
        if (Meets(*e, spanFirst, spanLast)) return e;
    }
    return nullptr;
}

int FmtPageBreakMark(int sheet, int row, int column) {
    int mark = 0;
    // The first row break that counts gives the row part, and entries at one row stand in the
    // order they were added. A forced row break together with a column page start gives 2 | 1 = 3.
    for (const FmtPageBreak* e = FmtPageBreakFind(&g_rows, sheet, row, row, column, column); e != nullptr;
         e = FmtPageBreakFind(&g_rows, sheet, row, row, column, column, e)) {
        if (e->kind == kBreakArea && g_area != kBreakAllAreas) continue;
        mark = 1 << e->kind;
        break;
    }
    if (const FmtPageBreak* e = FmtPageBreakFind(&g_columns, sheet, column, column, row, row))
        mark |= e->kind == kBreakPageStart ? 1 : 2;
    return mark;
}

void FmtPageBreakListsFree() {
    ListFree(&g_rows);
    ListFree(&g_columns);
}

ErrCode FmtRepaginateSheet(int file) {
    FmtLayerRecord* layer = FmtLayerOfFile(file);
    if (layer == nullptr) return kErrOk;
    int firstSheet = 0, lastSheet = -1;
    if (FileSheetRange(file, &firstSheet, &lastSheet)) {
        ListDropComputed(&g_rows, firstSheet, lastSheet);
        ListDropComputed(&g_columns, firstSheet, lastSheet);
    }
    // Cleared before the early returns, so a file without areas or without printable room reports
    // no pages.
    layer->pagesDown = 0;
    layer->pagesAcross = 0;
    if (layer->printRanges[0] == nullptr) return kErrOk;
    // A copy: the printer's metrics are applied to it for this calculation, and only the chosen
    // scale is written to the layer's own set-up.
    FmtPageLayout page = layer->page;
    if (PictureState() == 0) {
        if (HDC ic = PrinterInfoContext(&page)) {
            bool changed = false;
            PageMetricsFromDevice(ic, &page, &changed);
            PrinterDCDelete(ic);
        }
    }
    Geometry g;
    // Signed: margins may pass the paper, and then nothing is printable.
    g.usableHeight = static_cast<int32_t>(FmtPageWord(page, FmtPage::kPageHeight)) -
                     FmtPageWord(page, FmtPage::kMarginTop) - FmtPageWord(page, FmtPage::kMarginBottom) -
                     kPaperAllowance;
    g.usableWidth = static_cast<int32_t>(FmtPageWord(page, FmtPage::kPageWidth)) -
                    FmtPageWord(page, FmtPage::kMarginLeft) - FmtPageWord(page, FmtPage::kMarginRight) -
                    kPaperAllowance;
    // The computed breaks are already gone here, so the caller is left with the forced ones.
    if (g.usableHeight <= 0 || g.usableWidth <= 0) return kErrNothingPrintable;
    const uint8_t flags = page.bytes[FmtPage::kFlags];
    g.frame = (flags & FmtPage::kFlagFrame) != 0;
    g.titleRows = FmtPageRangeGet(page, FmtPage::kBorderRows);
    g.titleColumns = FmtPageRangeGet(page, FmtPage::kBorderColumns);
    g.reserveRows = (layer->header[0] != 0 ? 3 : 0) + (layer->footer[0] != 0 ? 3 : 0);
    // One inch is 80 units of 64 steps, or 5120; a ten-point font takes a twelfth of that, about
    // 427, which is 6.67 units a character. A zoom set by the print job goes first.
    g.zoom = PrintJob().zoom != 0 ? PrintJob().zoom : ScaleMulDiv(5120, kReferenceFontPoints, 120);
    const int mode = (flags & FmtPage::kFlagCompressionMask) >> FmtPage::kFlagCompressionShift;
    int scale = FmtPageWord(page, FmtPage::kScale);
    if (scale <= 0) scale = kLargestScale;

    const int previous = FmtCurrentSheet();
    const uint8_t previousArea = g_area;
    PassResult r;
    ErrCode err = kErrOk;
    if (mode == 0) {
        err = Pass(layer, file, g, scale, true, &r);
    } else {
        // The odd modes keep the breaks found at the smallest scale; the
        // even ones measure there and break again at the scale chosen.
        const bool even = mode % 2 == 0;
        err = Pass(layer, file, g, kSmallestScale, !even, &r);
        if (!err) {
            scale = ChosenScale(mode, kSmallestScale, g, r);
            if (even) {
                err = Pass(layer, file, g, scale, true, &r);
                // The recorded pass may need less room than the measuring one suggested, so the
                // stored scale is worked out again from its result; the breaks stay as recorded.
                if (!err) scale = ChosenScale(mode, scale, g, r);
            }
        }
        if (!err) FmtPageWordPut(&layer->page, FmtPage::kScale, static_cast<uint16_t>(scale));
    }
    // Put back before the error is looked at, so a failed pass leaves the area index and the
    // selected sheet as they were.
    g_area = previousArea;
    FmtSheetSelect(previous);
    if (err) return err;
    layer->pagesDown = static_cast<uint16_t>(std::min<int32_t>(r.pagesDown, 0xFFFF));
    layer->pagesAcross = static_cast<uint16_t>(std::min<int32_t>(r.pagesAcross, 0xFFFF));
    return kErrOk;
}

ErrCode FmtPaginateAll() {
    const int previous = FmtCurrentSheet();
    g_area = kBreakAllAreas;
    FmtPageBreakListsFree();
    ErrCode first = kErrOk;
    for (int sheet = 0; sheet <= kMaxSheet; ++sheet) {
        const FileId file = FileOfSheet(sheet);
        // Stops at the first sheet that has no file or no layer record.
        if (file < 0 || SheetLayerGet(sheet) == nullptr) break;
        FmtSheetSelect(sheet);
        ErrCode e = kErrOk;
        for (int c = 0; c <= kMaxColumn && !e; ++c)
            if (ColumnForced(sheet, c)) e = FmtPageBreakAdd(&g_columns, true, c, kBreakForced, 0);
        for (int row = 0; row <= kMaxRow && !e; ++row)
            if (RowHeightGet(sheet, row) & kRowPageBreak) e = FmtPageBreakAdd(&g_rows, false, row, kBreakForced, 0);
        int firstSheet = 0, lastSheet = -1;
        // Done at the file's last sheet so that a file is paginated once, however many sheets it
        // has.
        if (!e && FileSheetRange(file, &firstSheet, &lastSheet) && sheet == lastSheet) e = FmtRepaginateSheet(file);
        // The error is kept per sheet, so one that fails does not keep later files from being
        // paginated.
        if (e && !first) first = e;
    }
    g_area = kBreakAllAreas;
    FmtSheetSelect(previous);
    return first;
}

ErrCode FmtColumnBreakSet(int column) {
    if (column == -1) return FmtPaginateAll();
    const int sheet = FmtCurrentSheet();
    if (column < 0 || column > kMaxColumn || sheet < 0) return kErrNotARange;
    return FmtPageBreakSet(sheet, column, true);
}

int32_t FmtPageTotal(int file) {
    const FmtLayerRecord* layer = FmtLayerOfFile(file);
    if (layer == nullptr) return 0;
    return static_cast<int32_t>(layer->pagesAcross) * static_cast<int32_t>(layer->pagesDown);
}

int PrintBreakKind(CellAddr cell) {
    if (cell == kAddrNone) return 0;
    return FmtPageBreakMark(AddrSheet(cell), AddrRow(cell), AddrColumn(cell));
}

// An area break may stand at the row ahead of another area's page start, so the search goes on
// past area breaks instead of judging by the first entry.
bool PrintRowBreakBefore(int sheet, int row, int column) {
    for (const FmtPageBreak* e = FmtPageBreakFind(&g_rows, sheet, row, row, column, column); e != nullptr;
         e = FmtPageBreakFind(&g_rows, sheet, row, row, column, column, e))
        if (e->kind != kBreakArea) return true;
    return false;
}

bool PrintColumnBreakBefore(int sheet, int column, int row) {
    for (const FmtPageBreak* e = FmtPageBreakFind(&g_columns, sheet, column, column, row, row); e != nullptr;
         e = FmtPageBreakFind(&g_columns, sheet, column, column, row, row, e))
        if (e->kind != kBreakArea) return true;
    return false;
}

void PrintRepaginateAll() { FmtPaginateAll(); }

void PrintPageBreaksWalk(int sheet, int firstRow, int lastRow, int firstColumn, int lastColumn,
                         void (*line)(void* context, bool vertical, int position, int first, int last),
                         void* context) {
    // The callback runs in the middle of the walk, and the entry it was called for is used to find
    // the next one, so it must not change the lists. A break over columns 0..20 shown in a window
    // of 5..12 is handed over as 5..12.
    if (line == nullptr) return;
    for (const FmtPageBreak* e = FmtPageBreakFind(&g_rows, sheet, firstRow, lastRow, firstColumn, lastColumn);
         e != nullptr; e = FmtPageBreakFind(&g_rows, sheet, firstRow, lastRow, firstColumn, lastColumn, e))
        line(context, false, e->position, std::max<int>(e->first, firstColumn), std::min<int>(e->last, lastColumn));
    for (const FmtPageBreak* e = FmtPageBreakFind(&g_columns, sheet, firstColumn, lastColumn, firstRow, lastRow);
         e != nullptr; e = FmtPageBreakFind(&g_columns, sheet, firstColumn, lastColumn, firstRow, lastRow, e))
        line(context, true, e->position, std::max<int>(e->first, firstRow), std::min<int>(e->last, lastRow));
}
