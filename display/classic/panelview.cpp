/*
 * Keeps one file-wide record of the panel's mode, metrics, last cell line and hooks, and turns
 * requests from the display and from add-ins into writes on the classic grid. A cell line is built
 * from two texts, compared with the line written last, then fitted to the row and drawn with an
 * optional highlight. Scrolling limits backward counts, reports them to a recorder hook, moves the
 * pane and runs the display update. The numbered service entry sits on top and sends a request to
 * these routines or to an installed hook, so hooks have to be set before the numbers that depend
 * on them answer anything but 0.
 */
#include "display/classic/panelview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/cellref.h"
#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/memory/blklist.h"
#include "core/memory/pool.h"
#include "display/classic/menuline.h"
#include "display/nav/pointer.h"
#include "display/state/cellline.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "frame/editline/editline.h"
#include "frame/keys/dispatch.h"
#include "frame/panel/classicgrid.h"
#include "frame/panel/panel.h"
#include "model/attrs/attrs.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"
#include "platform/kernel/memory.h"

namespace {

constexpr uint16_t kEventCellLine = 360;
constexpr uint16_t kTextErr = 1804;
constexpr uint16_t kTextNa = 1805;
constexpr uint16_t kTextColumn = 2817;
constexpr uint16_t kTextRow = 2822;
constexpr uint16_t kTextWidthBefore = 10770;
constexpr uint16_t kTextWidthAfter = 10771;
constexpr uint16_t kRecordScrollColumns = 3805;
constexpr uint16_t kRecordScrollRows = 3806;
// These two limits exclude the terminator, so local buffers are declared one byte larger.
constexpr size_t kInfoMax = 513;
constexpr size_t kContentsMax = 512;

struct PanelView {
    uint16_t mode = kViewModeWindowed;
    int shown = 0;
    int collapsed = 0;
    PanelMetrics metrics;
    CellLineMarker marker;
    uint16_t highlightOffset = 0;
    uint16_t highlightLength = 0;
    // The cell and text of the last line written. Together with kVfCellLineShown they decide
    // whether a new line would be a mere repeat.
    CellAddr lastCell = kAddrNone;
    std::string lastText;
    uint32_t writes = 0;
    uint16_t helpWord = 0;
    // The block lists service 6 made: 7 and 8 take no other.
    std::set<BlkList*> lists;
    ViewServiceHooks hooks;
};
PanelView g;

const char* Text(uint16_t id) {
    const char* t = ResTextById(id);
    return t != nullptr ? t : "";
}

void Append(std::string& s, const char* t) {
    if (t != nullptr) s += t;
}

// Cuts to size - 1 bytes, terminates, and answers the bytes copied rather than the full length.
// For example "(F2) " into a buffer of 4 leaves "(F2" and answers 3.
size_t CopyOut(const std::string& s, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    size_t n = std::min(s.size(), size - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return n;
}

}  // namespace

uint16_t ViewModeWord() { return g.mode; }
// Stores the word alone: neither the grid nor the shown flag follows it.
void ViewModeWordSet(uint16_t mode) { g.mode = mode; }
PanelMetrics& PanelMetricsLive() { return g.metrics; }

// ---- the classic window ----

uint32_t ClassicWindowShow(int flag) {
    // Any nonzero flag becomes 1, so the comparison with g.shown recognises a repeated request.
    flag = flag != 0 ? 1 : 0;
    if (flag == g.shown) return 0;
    if (flag == 0) {
        // The pointer's update and the window's see the panel go.
        ViewUpdateHandler pointer = ViewUpdateHandlerGet(kHandlerPointer);
        if (pointer != nullptr) pointer();
        ViewRedrawRequest();
    }
    // The flag changes after the pointer's handler has run, so that handler still finds the
    // classic window shown when it is being hidden.
    g.shown = flag;
    ClassicGridShow(flag);
    // Mode 0 survives showing and hiding; the other modes switch between classic and windowed.
    if (g.mode != kViewModeNone) g.mode = flag != 0 ? kViewModeClassic : kViewModeWindowed;
    ViewModeAdvance();
    // The remembered highlight and line belong to the previous state of the window. Dropping the
    // marker avoids recolouring a stale span, and kAddrNone can't match a real pointer, so the
    // next cell line is written even when its text is unchanged.
    g.marker = CellLineMarker{};
    g.lastCell = kAddrNone;
    return 0;
}

int ClassicWindowShown() { return g.shown; }

void ClassicWindowSize(int first, int second) {
    ClassicGridSize(first, second);
    g.collapsed = first == 0 ? 1 : 0;
}

int ClassicWindowCollapsed() { return g.collapsed; }

// ---- panel rows ----

void PanelCellsFill(int column, int row, int count, uint32_t attributeAndHeight) {
    PanelCursorTo(column, row);
    // The count is in characters but the fill takes display units. Row 3 still counts as a panel
    // row: 10 characters there with a charWidth of 8 fill 80 units.
    const int unit = row <= 3 ? g.metrics.charWidth : g.metrics.gridCharWidth;
    PanelSpanFill(count * unit, attributeAndHeight);
}

void DisplayDriverStep(int column, int row, int count, uint32_t attributeAndHeight) {
    PanelCellsFill(column, row, count, attributeAndHeight);
}

// Blanks from row 1 down with attribute 0. With 3 lines the height is 2, covering rows 1 and 2;
// the lower bound of 1 keeps a line count of 0 from producing a negative height.
void PanelLowerRowsClear() {
    const int lines = std::max(1, static_cast<int>(g.metrics.lines));
    PanelCellsFill(0, 1, g.metrics.columns, static_cast<uint32_t>(lines - 1) << 16);
}

void PanelAttributeSpan(int x, int row, int width, uint32_t attribute) {
    // x is already in display units, unlike the column PanelCellsFill takes, so the unit form of
    // the cursor call is needed.
    PanelCursorToUnits(x, row);
    PanelAttributeOver(width, attribute);
}

void PanelAttributeSpanFar(int x, int row, int width, uint32_t attribute) { PanelAttributeSpan(x, row, width, attribute); }

// ---- cell texts ----

size_t CellFormatCodeText(CellAddr cell, char* buffer, size_t size) {
    const uint8_t code = static_cast<uint8_t>(CellAttrWordGet(cell) & kAttrFormatMask);
    char text[16] = {};
    // The low four bits are the decimals for the numeric formats and the table index for group
    // 0x70. Being at most 15, they stay inside the 16 entries of kSpecial.
    const int decimals = code & 0x0F;
    switch (code & 0x70) {
        case kFmtFixed: std::snprintf(text, sizeof text, "(F%d) ", decimals); break;
        case kFmtScientific: std::snprintf(text, sizeof text, "(S%d) ", decimals); break;
        case kFmtCurrency: std::snprintf(text, sizeof text, "(C%d) ", decimals); break;
        case kFmtPercent: std::snprintf(text, sizeof text, "(P%d) ", decimals); break;
        case kFmtComma: std::snprintf(text, sizeof text, "(,%d) ", decimals); break;
        // Code 0x71 picks index 1 and gives "(G) ", 0x75 gives "(T) ", and 0x7F gives the empty
        // text, so a default format adds nothing to the line.
        case 0x70: {
            static const char* const kSpecial[16] = {"(+) ",  "(G) ",  "(D1) ", "(D2) ", "(D3) ", "(T) ",
                                                     "(H) ",  "(D6) ", "(D7) ", "(D4) ", "(D5) ", "(D8) ",
                                                     "(D9) ", "(L) ",  "(A) ",  ""};
            std::snprintf(text, sizeof text, "%s", kSpecial[decimals]);
            break;
        }
        default: break;   // codes 0x50 and 0x60 name no format
    }
    return CopyOut(text, buffer, size);
}

size_t CellAddressInfoText(CellAddr cell, size_t size, char* buffer) {
    if (buffer == nullptr || size == 0) return 0;
    std::string s;
    char part[160];
    RangeFormatTextIn(RangeMake(cell, cell), kAddrNone, part, sizeof part, kFmtSheet);
    s = part;
    s += ": ";
    CellFormatCodeText(cell, part, sizeof part);
    s += part;
    const SheetView* view = SheetViewSelectSheet(static_cast<int>(AddrSheet(cell)));
    const int column = static_cast<int>(AddrColumn(cell));
    // A width is told just for a column whose bit is set in explicitWidths; other columns leave
    // this part out.
    if (view != nullptr && BitSet256Test(view->explicitWidths, column)) {
        Append(s, Text(kTextWidthBefore));
        s += std::to_string(view->widths[column]);
        Append(s, Text(kTextWidthAfter));
        s += ' ';
    }
    // The width lookup selected the cell's own sheet, which may not be the active one. The active
    // sheet is selected again before returning, so an early return added above this line would
    // leave the wrong sheet selected.
    SheetViewSelectActive();
    return CopyOut(s.substr(0, std::min(s.size(), kInfoMax)), buffer, size);
}

size_t CellContentsText(CellAddr cell, size_t size, char* buffer) {
    if (buffer == nullptr || size == 0) return 0;
    // Cleared first, so the early returns for hidden, blank and unreadable cells leave an empty
    // string and not old bytes.
    buffer[0] = 0;
    // A hidden cell shows nothing while it is protected.
    if ((CellAttrWordGet(cell) & kAttrFormatMask) == kFmtHidden && CellCheckProtected(cell) != 0) return 0;
    const CellRef ref = CellRefGet(cell);
    std::string s;
    // Error and not-available cells take their texts from the resources; the remaining nonblank
    // kinds show what the editor would offer for the entry.
    switch (CellKind(ref)) {
        case kCellErr: s = Text(kTextErr); break;
        case kCellNa: s = Text(kTextNa); break;
        case kCellBlank: return 0;
        default: {
            char text[kContentsMax + 1] = {};
            if (!CellEntryTextForEdit(cell, text, sizeof text)) return 0;
            s = text;
            break;
        }
    }
    return CopyOut(s.substr(0, std::min(s.size(), kContentsMax)), buffer, size);
}

size_t CellLineText(CellAddr cell, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    // Both parts are built at full length before joining, at most 513 + 512 = 1025 bytes, so the
    // caller's size cuts the end of the joined line and not each part.
    char info[kInfoMax + 1];
    char contents[kContentsMax + 1];
    CellAddressInfoText(cell, sizeof info, info);
    CellContentsText(cell, sizeof contents, contents);
    return CopyOut(std::string(info) + contents, buffer, size);
}

void CellLineHighlightSet(uint16_t offset, uint16_t length) {
    g.highlightOffset = offset;
    g.highlightLength = length;
    // The highlight takes no part in the comparison that skips unchanged lines. Clearing the flag
    // forces the next write, which then shows the new span. The span stays in force for later
    // lines until it is set again.
    DisplayStateLive().viewFlags &= ~kVfCellLineShown;
}

CellLineMarker CellLineMarkerPending() { return g.marker; }
uint32_t CellLineWriteCount() { return g.writes; }

// ---- the classic cell line ----

void PanelCellLineWriteClassic() {
    const PanelMetrics& m = g.metrics;
    const int unit = std::max<int>(1, m.charWidth);
    // The usable width, less the reserve at the right. With a charWidth of 8, 80 columns and a
    // reserve of 16 it is 640 - 16 = 624 units.
    const int W = unit * m.columns - m.rightReserve;
    const CellAddr c = CellPointerGet();
    if (c == kAddrNone) return;
    if (EventBeforeBit(kEventCellLine)) {
        uint32_t args[2] = {c, static_cast<uint32_t>(W)};
        // An answer of 1 suppresses the line. This comes before the remembered cell and text are
        // touched, so they still describe the last line written.
        if (EventNotify(kEventCellLine, args) == 1) return;
    }
    char info[kInfoMax + 1];
    char contents[kContentsMax + 1];
    CellAddressInfoText(c, sizeof info, info);
    CellContentsText(c, sizeof contents, contents);
    // The separator keeps the two parts distinct in the comparison: "ab" with "c" and "a" with
    // "bc" would otherwise look like the same line.
    const std::string whole = std::string(info) + '\x01' + contents;
    WindowDisplayState& s = DisplayStateLive();
    if ((s.viewFlags & kVfCellLineShown) && g.lastCell == c && g.lastText == whole) return;
    s.viewFlags |= kVfCellLineShown;
    g.lastCell = c;
    g.lastText = whole;
    ++g.writes;

    // The highlight the last line left goes first.
    if (g.marker.width != 0 && g.marker.start < W) {
        // The metrics may have shrunk since the marker was set, so the span is cut at the current
        // width. The value 1 << 16 is a height of one row with attribute 0.
        const int width = std::min<int>(g.marker.width, W - g.marker.start);
        PanelAttributeSpan(g.marker.start, 0, width, 1u << 16);
    }
    // Reset here because the routine can still return before a new highlight is drawn, and a stale
    // marker would then be recoloured next time.
    g.marker = CellLineMarker{};

    // The blanking covers the full column count, while the texts below are held to W.
    PanelCellsFill(0, 0, m.columns, 1u << 16);
    const int startX = m.cellLineStart * unit;
    int used = 0;
    const int infoLength = static_cast<int>(std::strlen(info));
    // Answers how many bytes fit and puts the width they take into used, which fixes where the
    // contents begin.
    const int fit = PanelTextFitIn(W - startX, info, infoLength, &used);
    if (fit > 0) {
        PanelCursorTo(m.cellLineStart, 0);
        PanelCharsWrite(info, fit);
    }
    const int x = startX + used;
    const int left = W - x;
    if (left <= 0) return;
    const int n = static_cast<int>(std::strlen(contents));
    int from = 0;
    int highlightX = 0;
    int highlightWidth = 0;
    // Offset and length are cut to the contents, since the span may have been set for a longer
    // text. With 5 bytes of contents, offset 3 and length 10 become 3 and 2.
    const int o = std::min<int>(g.highlightOffset, n);
    const int h = std::min<int>(g.highlightLength, n - o);
    if (h > 0) {
        const int before = PanelTextWidthOf(contents, o);
        const int over = PanelTextWidthOf(contents + o, h);
        // With 50 units left, 45 before the highlight and 10 in it, 55 is too wide, so the text
        // before the highlight is dropped and the highlight sits at x. With 30 before it, the text
        // stays whole and the highlight starts at x + 30.
        if (before + over > left) {
            // The highlight would pass the line's end: the text starts at it.
            from = o;
            highlightX = x;
            highlightWidth = std::min(over, left);
        } else {
            highlightX = x + before;
            highlightWidth = over;
        }
    }
    int shownWidth = 0;
    const int count = PanelTextFitIn(left, contents + from, n - from, &shownWidth);
    if (count > 0) {
        PanelCursorToUnits(x, 0);
        PanelCharsWrite(contents + from, count);
    }
    if (highlightWidth > 0) {
        PanelAttributeSpan(highlightX, 0, highlightWidth, (1u << 16) | kPanelAttrHighlight);
        // Remembered in display units, so the next line can remove exactly this span even if its
        // own text differs.
        g.marker.start = static_cast<uint16_t>(highlightX);
        g.marker.width = static_cast<uint16_t>(highlightWidth);
    }
}

int PanelIndicatorsResend() {
    IndicatorsResendAll();
    return 1;
}

// ---- scrolling ----

void ScrollBy(int columns, int rows) {
    SheetView* v = SheetViewSelectActive();
    if (v == nullptr) return;
    // kSvScrolling marks the time of the move alone and is cleared below; kSvScrolledAway is left
    // set.
    v->flags |= kSvScrolledAway | kSvScrolling;
    if (columns < 0) {
        // The furthest a backward move may go is the end of the titles, or 0 without them. Titles
        // ending at column 2 with leftColumn 5 turn a count of -10 into -3. If the pane already
        // starts before that end, the inner minimum gives 0 and it stays put. Forward counts pass
        // unchanged.
        const int end = v->titleColumns != 0 ? v->firstTitleColumn + v->titleColumns : 0;
        columns = std::max(columns, std::min(0, end - static_cast<int>(v->leftColumn)));
    }
    if (rows < 0) {
        const int end = v->titleRows != 0 ? v->firstTitleRow + v->titleRows : 0;
        rows = std::max(rows, std::min(0, end - static_cast<int>(v->topRow)));
    }
    // Recording follows the limiting, so the recorder gets the shortened count, and a direction
    // that doesn't move is not reported.
    if (g.hooks.recordKeyCount != nullptr) {
        if (columns != 0) g.hooks.recordKeyCount(kRecordScrollColumns, columns);
        if (rows != 0) g.hooks.recordKeyCount(kRecordScrollRows, rows);
    }
    WindowScrollByActive(columns, rows);
    PointerMoveFinish(0);
    // The active view is looked up again after the move instead of reusing v, and the scrolling
    // flag is cleared before the update runs.
    if (SheetView* after = SheetViewSelectActive()) after->flags &= static_cast<uint8_t>(~kSvScrolling);
    ViewUpdateRun();
}

// ---- the view service ----

void ViewServiceHooksSet(const ViewServiceHooks& hooks) { g.hooks = hooks; }
const ViewServiceHooks& ViewServiceHooksGet() { return g.hooks; }

namespace {

// The bytes of the argument's block from its address on: how many a text
// may take, at most limit.
size_t RoomAt(uint32_t far, size_t limit) {
    size_t n = 0;
    while (n < limit && FarPtr(far + static_cast<uint32_t>(n) + 1) != nullptr &&
           static_cast<uint32_t>(FarOffset(far)) + n + 1 <= 0xFFFF) {
        ++n;
    }
    return n;
}

// A text at a far address, read only within its block; false when it has
// no terminator there.
bool TextAt(uint32_t far, std::string* out) {
    const auto* p = static_cast<const char*>(FarPtr(far));
    if (p == nullptr) return false;
    const size_t room = RoomAt(far, 0xFFFF);
    for (size_t i = 0; i < room; ++i) {
        if (p[i] == 0) {
            out->assign(p, i);
            return true;
        }
    }
    return false;
}

// The scroll-bar services: kind 0 and 1 step by the count, 4 ends a thumb
// drag at its position, 5 follows the thumb in the address box alone.
uint32_t ScrollService(bool horizontal, uint16_t kind, uint32_t argument) {
    // The low word is signed: 0xFFFF is a count of -1, which reverses the direction of kinds 0 and
    // 1.
    const int a = static_cast<int16_t>(argument & 0xFFFF);
    // Thumb positions count from 1 and columns and rows from 0, so position 10 becomes 9; position
    // 0 is taken as the first one.
    const int a1 = std::max(a - 1, 0);
    const CellAddr before = CellPointerGet();
    const uint32_t limit = horizontal ? 255 : 8191;
    // Taken before any scrolling, so kinds 0 and 1 answer where the pointer was before the step.
    const uint32_t beforeAt = before == kAddrNone ? 0 : horizontal ? AddrColumn(before) : AddrRow(before);
    SheetView* v = SheetViewSelectActive();
    switch (kind) {
        case 0: horizontal ? ScrollBy(-a, 0) : ScrollBy(0, -a); break;
        case 1: horizontal ? ScrollBy(a, 0) : ScrollBy(0, a); break;
        case 4:
        case 5: {
            if (v == nullptr) break;
            int target = std::min<int>(a1, horizontal ? kMaxColumn : kMaxRow);
            const int end = horizontal ? (v->titleColumns != 0 ? v->firstTitleColumn + v->titleColumns : 0)
                                       : (v->titleRows != 0 ? v->firstTitleRow + v->titleRows : 0);
            // The thumb can't lead into the titles: with titles ending at 2, position 1 gives
            // target 2 and not 0.
            target = std::max(target, end);
            if (kind == 4) {
                ViewFlagsClearMoved();
                if (horizontal) {
                    // A thumb names a place while ScrollBy takes a distance: target 9 with
                    // leftColumn 4 scrolls by 5.
                    ScrollBy(std::min(target - static_cast<int>(v->leftColumn), 255), 0);
                } else {
                    ScrollBy(0, target - static_cast<int>(v->topRow));
                }
                return (limit << 16) | static_cast<uint16_t>(a);
            }
            // Nothing scrolls here; the place is merely named. Row position 3 gives target 2 and
            // shows 3 again, unless title rows push it further.
            std::string text = Text(horizontal ? kTextColumn : kTextRow);
            text += ": ";
            char part[16] = {};
            if (horizontal) {
                *ColumnLettersPut(part, static_cast<uint32_t>(target)) = 0;
            } else {
                std::snprintf(part, sizeof part, "%d", target + 1);
            }
            text += part;
            PanelCellLineShow(text.c_str(), CellPointerGet());
            break;
        }
        default: break;
    }
    // The limit goes into the high word and the place into the low one: a pointer in column 4
    // answers 0x00FF0004 to the horizontal service.
    return (limit << 16) | static_cast<uint16_t>(beforeAt);
}

}  // namespace

// The meaning of kind depends on the number: a mode word for 4, a buffer size for 5, a scroll
// action for 13 and 14. Numbers without a case and empty hooks answer 0, which a caller can't tell
// from a genuine 0.
uint32_t ViewService(uint16_t number, uint16_t kind, uint32_t argument) {
    const ViewServiceHooks& h = g.hooks;
    const uint16_t a = static_cast<uint16_t>(argument & 0xFFFF);
    switch (number) {
        case 1: KeyToPending(argument); return 0;
        case 2: return h.keyTranslate != nullptr ? h.keyTranslate(argument, kind) : 0;
        case 3: g.helpWord = kind; return 0;
        case 4: {
            const uint16_t previous = g.mode;
            g.mode = kind;
            return previous;
        }
        case 5: {
            // The text goes into the argument's buffer of kind bytes, and
            // never past the block that holds it.
            const size_t size = std::min<size_t>(kind, RoomAt(argument, kind));
            auto* p = static_cast<char*>(FarPtr(argument));
            if (p == nullptr || size == 0) return 0;
            // The buffer is made a valid string before the hook runs, its last byte is forced to 0
            // afterwards, and a failed answer empties it, so the caller never reads a partial
            // text.
            p[0] = 0;
            const int set = h.propertyText != nullptr ? h.propertyText(p, size) : 0;
            p[size - 1] = 0;
            if (set == 0) p[0] = 0;
            return set != 0 ? 0x100 : 0;
        }
        case 6: {
            BlkList* list = BlkListCreate(kind, a, -1, kBlkListGeneralPool);
            if (list == nullptr) return 0;
            // The set keeps hold of the list until service 7 or a reset destroys it; the add-in
            // gets just its far address.
            g.lists.insert(list);
            return MemFarOf(list);
        }
        case 7:
        case 8: {
            // Only a list this service made: any other value is no list.
            BlkList* list = nullptr;
            // The argument is compared with the addresses of known lists and is never turned into
            // a pointer, so a stale or invented value finds nothing.
            for (BlkList* made : g.lists) {
                if (argument != 0 && MemFarOf(made) == argument) list = made;
            }
            if (list == nullptr) return 0;
            if (number == 8) return BlkListCount(-1, list);
            // Taken out of the set before it is destroyed, so a later call or a reset can't reach
            // the dead list. Service 8 has returned above and leaves its list in place.
            g.lists.erase(list);
            BlkListDestroy(list, -1);
            return 0;
        }
        case 9:
        case 10:
        case 21: return h.windowLayout != nullptr ? h.windowLayout(number, kind, argument) : 0;
        case 11:
        case 12:
        case 17:
        case 18: return h.database != nullptr ? h.database(number, argument) : 0;
        case 13: return ScrollService(true, kind, argument);
        case 14: return ScrollService(false, kind, argument);
        case 15: return h.fileSpecParse != nullptr ? h.fileSpecParse(argument) : 0;
        case 16: {
            std::string text;
            if (!TextAt(argument, &text)) return kErrAddinServiceBad;
            const CellAddr c = CellPointerGet();
            const int r = EntryStore(c, text.c_str());
            // The completion hook runs after a successful store alone. The result is then narrowed
            // to 16 bits, so a negative code such as -1 comes back as 0xFFFF.
            if (r == 0 && h.entryCompletion != nullptr) h.entryCompletion();
            return static_cast<uint32_t>(static_cast<uint16_t>(r));
        }
        case 19: return 0;
        case 20: {
            // Add-ins read the request bytes where they live.
            static WORD selector = 0;
            // One selector is made at the first successful call and reused from then on. A failed
            // allocation leaves it 0, so the next call tries again. It is a static outside g, and
            // PanelViewReset doesn't touch it.
            if (selector == 0) selector = AllocSelectorFor(ViewRequests().bytes, sizeof ViewRequests().bytes);
            return selector == 0 ? 0 : MakeFar(selector, 0);
        }
        case 22: return static_cast<uint32_t>(PanelIndicatorsResend());
        case 23: return g.mode;
        default: return 0;
    }
}

void ViewServiceHostInstall() {
    // The connection operations (11, 12, 17, 18) take no kind: add-ins
    // call them with the number and the argument alone, three words; the
    // others with number, kind and argument, four.
    HostServiceInstall(
        338,
        [](const uint16_t* w) -> uint32_t {
            switch (w[0]) {
                // Without a kind the argument starts at the second word. Reading it from w + 2, as
                // the other numbers do, would take in a word the caller didn't pass.
                case 11: case 12: case 17: case 18: return ViewService(w[0], 0, AbiFarFromWords(w + 1));
                default: return ViewService(w[0], w[1], AbiFarFromWords(w + 2));
            }
        },
        kServiceAnyWords);
}

void PanelViewReset() {
    // The lists go first, because the assignment below drops the only record of them. It also
    // empties the hooks, which have to be set again afterwards.
    for (BlkList* list : g.lists) BlkListDestroy(list, -1);
    g = PanelView{};
}
