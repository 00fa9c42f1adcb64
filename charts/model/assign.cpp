/*
 * Binds cell ranges, texts and series options to the numbered slots and fields of the current
 * chart, and fills a whole chart from one range or a selection. Many entry points take their
 * arguments from two shared cells, the current slot and the command range, so a caller sets these
 * first and must expect helpers to move the slot. A change is journalled before it is made, and
 * replaced texts are handed to the undo log instead of being freed at once. ChartGroupAssign is
 * the centre: it cuts a group into lines, binds one line per series and resets the slots left
 * over.
 */
#include "charts/model/assign.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "charts/model/findranges.h"
#include "charts/model/journal.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/styles.h"
#include "charts/model/working.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"

namespace {

// Sub-record kinds of the chart journal.
constexpr uint8_t kOpAnnounce = 3;
// Followed by the text number and the four bytes of the old text pointer.
constexpr uint8_t kOpText = 5;
// Stands alone as a single byte, with no slot number after it.
constexpr uint8_t kOpAllSlots = 8;

// Slots that hold a whole group, as opposed to the line of one series. ChartGroupAssign reads its
// group back from one of them when it is not given a new range.
constexpr int kSlotGroupData = 54;
constexpr int kSlotGroupLabels = 55;
constexpr int kSlotLegendGroup = 56;
constexpr int kSlotSavedSetting = 58;
constexpr int kSlotAutomatic = 59;
constexpr int kSlotTitleCell = 50;     // the cell of text 12
constexpr int kSlotTitle2Cell = 51;
constexpr int kTextTitle = 12;
constexpr int kTextXTitle = 9;
constexpr int kTextYTitle = 10;

// Each of these has a literal fallback where it is used, taken when the resource text comes back
// empty.
constexpr ResTextId kTextDefaultTitle = 2385;
constexpr ResTextId kTextDefaultXTitle = 2386;
constexpr ResTextId kTextDefaultYTitle = 2387;
constexpr ResTextId kTextSeriesWord = 2388;
constexpr ResTextId kTextSeriesLetters = 2389;

// Indexed by the choice number, giving the byte stored in the record: placement choice 1 stores 3,
// and format choice 2 stores 0. Callers check for 0-4 before indexing.
constexpr uint8_t kPlacementOfChoice[5] = {0, 3, 4, 1, 2};
constexpr uint8_t kFormatOfChoice[5] = {1, 2, 0, 3, 4};

// The arguments shared between calls. Code that borrows the command range for a nested call has to
// put it back itself, as ChartDefaultRanges does.
struct Cells {
    uint16_t slot = 0;
    RangeRecord command;
};

Cells& C() {
    static Cells cells;
    return cells;
}

// The file id is stored low byte first, whatever the byte order of the machine.
FileId FileOfChart(const uint8_t* chart) {
    return static_cast<FileId>(chart[kChartOffFileId] | (chart[kChartOffFileId + 1] << 8));
}

// The setters' announcement, which holds back while a replay gathers the
// changes.
void Announce() {
    if (ChartRefreshOn()) ChartChanged();
}

// Records that a slot is about to change, so that undo announces it. The slot is cut to one byte,
// so it is checked against the slot count beforehand where it comes from a caller.
ErrCode JournalAnnounce(int slot) {
    uint8_t op[2] = {kOpAnnounce, static_cast<uint8_t>(slot)};
    return ChartJournalOps(op, sizeof op);
}

// Binds a slot of the current chart to start..end in the chart's file and
// watches it.
ErrCode SlotBind(int slot, CellAddr start, CellAddr end) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    // The name comes in a shared buffer that the watch layer reuses.
    const char* shared = ChartRangeName(slot, chart);
    if (shared == nullptr || shared[0] == 0) return kErrBadRef;
    // The copy is taken before ChartUnwatch, which may overwrite the shared buffer; without it the
    // range could be assigned to another slot's name.
    char name[32];
    std::snprintf(name, sizeof name, "%s", shared);
    // The watch comes off while the name still stands for the old range and goes on again once it
    // stands for the new one. No journal op is written here, so callers that need the slot
    // announced on undo add it themselves.
    if (ErrCode e = ChartUnwatch(slot, chart)) return e;
    if (ErrCode e = RangeNameHiddenAssign(name, start, end, FileOfChart(chart))) return e;
    return ChartWatch(slot, chart);
}

// Turns away what a slot cannot hold before anything is touched: a collection of ranges, or a
// range with an end missing.
ErrCode SlotBindRange(int slot, const RangeRecord& r) {
    if (r.kind == kNodeCollection) return kErrCollection;
    if (r.start == kAddrNone || r.end == kAddrNone) return kErrBadRef;
    return SlotBind(slot, r.start, r.end);
}

// The range a slot of the current chart stands for.
ErrCode SlotRange(int slot, RangeRecord* out) {
    // Node 0 means the slot is unbound. A node that is not a range still passes when it is a
    // linked name, which RefNodeToRange is then asked to resolve.
    uint32_t node = ChartSlotNode(slot);
    if (node == 0) return kErrBadRef;
    if (RefNodeNotRange(node) && !ChartNodeIsExternal(node)) return kErrBadRef;
    return RefNodeToRange(node, out);
}

// Returns null both for an empty text and for a failed allocation, so callers compare the result
// with the text they passed in to tell the two apart. The terminator counts towards the block
// limit.
char* PooledCopy(const char* text) {
    if (text == nullptr || text[0] == 0) return nullptr;
    uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
    if (size > kPoolMaxBlock) return nullptr;
    char* copy = static_cast<char*>(PoolAlloc(kPoolGeneral, size, kTagString));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

// A text the journal can give back is freed only with the log.
ErrCode DeferFreeText(uint8_t* text) {
    if (text == nullptr) return kErrOk;
    // The size given is the length plus the terminator, the same size PooledCopy allocates.
    return UndoDeferFree(text, static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(text))) + 1);
}

// The literal legend of a series: record text n for series 0-5, the
// entry's pooled text beyond.
const char* SeriesLegend(const uint8_t* chart, int series) {
    if (series < kChartRecordSeries) return ChartTextGet(chart, series);
    const uint8_t* entry = ChartSeriesFind(chart, series);
    return entry ? reinterpret_cast<const char*>(ChartPtrGet(entry, kSeriesOffLegend)) : nullptr;
}

// The first series keep their legend among the record's texts and go through ChartTextSlotSet,
// which moves the current slot to the series number. Later ones keep it in their list entry;
// without an entry the call succeeds and stores nothing, so the series has to be added first.
ErrCode SeriesLegendSet(uint8_t* chart, int series, const char* text) {
    if (series < kChartRecordSeries) {
        ChartSlotCurrentSet(static_cast<uint16_t>(series));
        return ChartTextSlotSet(text);
    }
    uint8_t* entry = ChartSeriesFind(chart, series);
    if (entry == nullptr) return kErrOk;
    char* copy = PooledCopy(text);
    if (text != nullptr && text[0] != 0 && copy == nullptr) return kErrMemFull;
    // The old pointer is journalled, then its text deferred, and the new pointer stored last.
    // Until then the entry does not refer to the copy, so on failure the copy can be freed here.
    ErrCode e = ChartJournalBytes(entry + kSeriesOffLegend, 4);
    if (e == kErrOk) e = DeferFreeText(ChartPtrGet(entry, kSeriesOffLegend));
    if (e != kErrOk) {
        MemStrFree(copy);
        return e;
    }
    ChartPtrSet(entry, kSeriesOffLegend, copy);
    return kErrOk;
}

// The series takes its legend from a cell: the literal goes.
ErrCode SeriesLegendCell(uint8_t* chart, int series, CellAddr cell) {
    // The literal is removed first so that the series does not hold both a text and a bound cell.
    if (SeriesLegend(chart, series) != nullptr) {
        if (series < kChartRecordSeries) {
            if (ErrCode e = ChartTextSet(series, nullptr)) return e;
        } else if (ErrCode e = SeriesLegendSet(chart, series, nullptr)) {
            return e;
        }
    }
    // Attribute 4 is the legend slot of a series, 0 its data and 1 its labels.
    int slot = ChartSlotOf(series, 4);
    if (ErrCode e = JournalAnnounce(slot)) return e;
    return SlotBind(slot, cell, cell);
}

// Fills in a legend such as \"Serie A\" for series 0, but leaves a series alone that has a literal
// or a bound legend cell.
ErrCode SeriesDefaultLegend(uint8_t* chart, int series) {
    if (SeriesLegend(chart, series) != nullptr || ChartSeriesSlotNode(series, 4) != 0) return kErrOk;
    char legend[64];
    ChartLegendDefault(series, legend, sizeof legend);
    return SeriesLegendSet(chart, series, legend);
}

// Moves the current slot to the text number, because ChartTextSlotSet takes its target from there.
// A caller that still needs the old slot must have saved it.
ErrCode TextFromResource(int text, ResTextId id, const char* fallback) {
    const char* t = ResTextById(id);
    ChartSlotCurrentSet(static_cast<uint16_t>(text));
    return ChartTextSlotSet(*t ? t : fallback);
}

// A cell or range typed as text, or a range name of the file.
ErrCode ReferenceRange(const char* text, FileId file, RangeRecord* out) {
    const char* p = text;
    int st = RangeParseText(&p, AddrSheet(CellPointerGet()), out, file);
    // The parser must have used up the whole text; anything left over sends the full text on to
    // the name lookup. A single cell comes back without an end and is made a range of one cell.
    if ((st == kParseRange || st == kParseCell) && *p == 0 && out->start != kAddrNone) {
        if (out->end == kAddrNone) out->end = out->start;
        return kErrOk;
    }
    FarAddr node = 0;
    if (!RangeNameLookup(text, file, &node)) return kErrBadRef;
    return RefNodeToRange(node, out);
}

// The record but its file id and watch list, which the watch layer keeps
// and journals itself.
ErrCode JournalAllButWatches(uint8_t* chart) {
    // Two spans are journalled, one on each side of the kept bytes, which begin at the file id.
    constexpr uint32_t kAfterKept = kChartOffFileId + kChartKeptBytes;
    if (ErrCode e = ChartJournalField(chart, 0, kChartOffFileId)) return e;
    return ChartJournalField(chart, kAfterKept, kChartRecordBytes - kAfterKept);
}

// An address holds its column from bit 24 upwards and its row in the low bits, so adding 1 moves
// down a row and adding 0x1000000 moves right one column. Nothing stops a step past the edge of
// the sheet.
CellAddr Step(CellAddr a, bool byRows) { return byRows ? a + 1 : a + 0x1000000u; }

}  // namespace

// ---- cells ----

uint16_t ChartSlotCurrent() { return C().slot; }
void ChartSlotCurrentSet(uint16_t slot) { C().slot = slot; }
void ChartCommandRangeSet(const RangeRecord& range) { C().command = range; }
// Returns a reference to the shared cell, so a later ChartCommandRangeSet changes what the caller
// sees.
const RangeRecord& ChartCommandRange() { return C().command; }

// ---- building blocks ----

int ChartNodeIsExternal(uint32_t node) {
    // Linked names count as external whichever of the two kinds they are; SlotRange uses this to
    // let them through.
    if (node == 0) return 0;
    uint8_t kind = RefNodeKind(node);
    return kind == kNodeLinkedName || kind == kNodeLinkedNameOfFile ? 1 : 0;
}

// Binds the command range to the current slot without a journal op of its own; ChartSlotAssign is
// the form that writes one first.
ErrCode ChartSlotFromSetting() {
    int slot = C().slot;
    if (slot >= kChartRangeSlots) return kErrNumberOutOfRange;
    if (ErrCode e = SlotBindRange(slot, C().command)) return e;
    Announce();
    return kErrOk;
}

// Journals the slot even when it is empty, but announces a change just when something was bound.
ErrCode ChartSlotReset(int slot) {
    if (slot < 0 || slot >= kChartRangeSlots) return kErrNumberOutOfRange;
    if (ErrCode e = JournalAnnounce(slot)) return e;
    // Has to be read before ChartSlotClear, after which the node no longer tells whether the slot
    // was bound.
    bool had = ChartSlotNode(slot) != 0;
    if (ErrCode e = ChartSlotClear(slot)) return e;
    if (had) Announce();
    return kErrOk;
}

// The range check comes ahead of the journal op, which keeps one byte of the slot number and would
// otherwise name a wrong slot.
ErrCode ChartSlotAssign() {
    if (C().slot >= kChartRangeSlots) return kErrNumberOutOfRange;
    if (ErrCode e = JournalAnnounce(C().slot)) return e;
    return ChartSlotFromSetting();
}

// Binds start..end to the current slot and then moves both addresses to the neighbouring line, so
// a loop can call it once per series. Grouped by columns, B2..B9 becomes C2..C9; grouped by rows,
// B2..E2 becomes B3..E3. On failure the addresses stay as they were.
ErrCode ChartRangeSlotSet(CellAddr* start, CellAddr* end) {
    int slot = C().slot;
    if (ErrCode e = ChartSlotReset(slot)) return e;
    if (ErrCode e = SlotBind(slot, *start, *end)) return e;
    Announce();
    bool byRows = ChartGroupOrientation() == kChartGroupByRows;
    *start = Step(*start, byRows);
    *end = Step(*end, byRows);
    return kErrOk;
}

// Sets the text whose number is in the current slot. Null or an empty text removes it, and a text
// with a leading backslash is stored as typed, backslash included, alongside the bound cell.
ErrCode ChartTextSlotSet(const char* text) {
    uint8_t* chart = ChartCurrent();
    int n = C().slot;
    if (n < 0 || n >= kChartTexts) return kErrNumberOutOfRange;
    if (chart == nullptr) return kErrBadRef;
    int cellSlot = kChartSlotTextCells + n;
    // A backslash binds the text to the cell or range the rest names.
    RangeRecord cell;
    bool bound = text != nullptr && text[0] == '\\';
    if (bound) {
        // Resolved before anything is journalled or allocated, so a reference that names nothing
        // leaves the chart as it was.
        if (ErrCode e = ReferenceRange(text + 1, FileOfChart(chart), &cell)) return e;
    }
    char* copy = PooledCopy(text);
    if (text != nullptr && text[0] != 0 && copy == nullptr) return kErrMemFull;
    uint32_t offset = kChartOffTexts + 4 * static_cast<uint32_t>(n);
    // One record of two ops: announce the cell slot, then text n with the four bytes of its old
    // pointer, copied in below. Undo needs that pointer, so it must be captured before
    // ChartPtrSet.
    uint8_t op[8] = {kOpAnnounce, static_cast<uint8_t>(cellSlot), kOpText, static_cast<uint8_t>(n)};
    std::memcpy(op + 4, chart + offset, 4);
    if (ErrCode e = ChartJournalOps(op, sizeof op)) {
        MemStrFree(copy);
        return e;
    }
    // A plain or empty text clears the cell slot, since a cell bound earlier would otherwise stay
    // attached to the new text.
    ErrCode e = bound ? SlotBind(cellSlot, cell.start, cell.end) : ChartSlotClear(cellSlot);
    if (e != kErrOk) {
        MemStrFree(copy);
        return e;
    }
    // Undo puts the old text back, so it is only let go with the log.
    if (ErrCode e = DeferFreeText(ChartPtrGet(chart, offset))) {
        MemStrFree(copy);
        return e;
    }
    ChartPtrSet(chart, offset, copy);
    Announce();
    return kErrOk;
}

// With the fallback words, n = 2 gives \"Serie C\". The fallback has 23 letters, so n = 22 gives
// W, and a negative n or one past the last letter gives a question mark. The result is cut to fit
// the buffer.
void ChartLegendDefault(int n, char* buffer, int size) {
    if (size <= 0) return;
    const char* word = ResTextById(kTextSeriesWord);
    const char* letters = ResTextById(kTextSeriesLetters);
    if (!*word) word = "Serie";
    if (!*letters) letters = "ABCDEFGHIJKLMNOPQRSTUVW";
    char letter = n >= 0 && n < static_cast<int>(std::strlen(letters)) ? letters[n] : '?';
    std::snprintf(buffer, static_cast<size_t>(size), "%s %c", word, letter);
}

// ---- group ranges ----

ErrCode ChartGroupAssign(int mode, int fromSetting, int automatic) {
    // Mode 0 takes the first line of the group as X and the rest as series data, mode 1 takes
    // every line as data, and mode 2 or above takes them as series labels. With fromSetting the
    // command range becomes the group; without it the group slot must already hold one. With
    // automatic, ChartGroupSplit decides what is data, legend, X and title.
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    const int attribute = mode >= 2 ? 1 : 0;
    const int groupSlot = mode >= 2 ? kSlotGroupLabels : (automatic ? kSlotAutomatic : kSlotGroupData);
    // One X line and 23 series in mode 0, otherwise the 23 series alone.
    const int lines = mode == 0 ? 24 : 23;

    // Every line's slot in one record, so that undo announces each.
    std::vector<uint8_t> ops;
    for (int i = 0; i < lines; ++i) {
        int series = mode == 0 ? i - 1 : i;
        ops.push_back(kOpAnnounce);
        ops.push_back(static_cast<uint8_t>(series < 0 ? kChartSlotX : ChartSlotOf(series, attribute)));
    }
    if (ErrCode e = ChartJournalOps(ops.data(), static_cast<uint32_t>(ops.size()))) return e;

    RangeRecord group;
    if (fromSetting) {
        group = C().command;
        if (group.kind == kNodeCollection) return kErrCollection;
        if (group.start == kAddrNone || group.end == kAddrNone) return kErrBadRef;
        // The new group is bound to its slot as well as used here, so a later call without
        // fromSetting finds the same range.
        if (ErrCode e = JournalAnnounce(groupSlot)) return e;
        if (ErrCode e = SlotBindRange(groupSlot, group)) return e;
    } else if (ErrCode e = SlotRange(groupSlot, &group)) {
        return e;
    }

    ChartGroupSplitRecord split;
    split.start = group.start;
    split.end = group.end;
    bool xLine = false;
    bool byRows = ChartGroupOrientation() == kChartGroupByRows;
    if (automatic) {
        if (ChartGroupOrientation() == kChartGroupAutomatic) {
            if (ErrCode e = TextFromResource(kTextXTitle, kTextDefaultXTitle, "X-akse")) return e;
            if (ErrCode e = TextFromResource(kTextYTitle, kTextDefaultYTitle, "Y-akse")) return e;
        }
        // Several selected ranges cannot be cut as one block, so the selection takes over and the
        // group's split is not made.
        if (SelListCount() > 1) return ChartRangesFromSelection();
        ChartGroupSplit(&split, ChartType(chart));
        byRows = (split.flags & kSplitByRows) != 0;
    } else {
        // An undecided orientation counts as columns here, because there is no split to settle it.
        if (ChartGroupOrientation() == kChartGroupAutomatic) byRows = false;
        xLine = mode == 0;
    }

    // start..end is the first line of the block. For B2..D9 by columns it is B2..B9 with a count
    // of 3; by rows it is B2..D2 with a count of 8.
    CellAddr start = split.start;
    CellAddr end = byRows ? AddrMake(AddrColumn(split.end), AddrRow(split.start), AddrSheet(split.start))
                          : AddrMake(AddrColumn(split.start), AddrRow(split.end), AddrSheet(split.start));
    int count = byRows ? AddrRow(split.end) - AddrRow(split.start) + 1
                       : AddrColumn(split.end) - AddrColumn(split.start) + 1;
    CellAddr xStart = kAddrNone, xEnd = kAddrNone;
    // X takes the first line and the series begin on the next. B2..D9 by columns gives X = B2..B9
    // and two series, C and D. A group of one line leaves X and no series.
    if (xLine) {
        xStart = start;
        xEnd = end;
        start = Step(start, byRows);
        end = Step(end, byRows);
        --count;
    }
    if (count > kChartMaxSeries) count = kChartMaxSeries;
    if (count < 0) count = 0;
    uint16_t saved = ChartGroupOrientation();
    // ChartRangeSlotSet reads this setting to know which way to step, so the resolved direction
    // has to be in place before the loop.
    ChartGroupOrientationSet(byRows ? kChartGroupByRows : kChartGroupByColumns);
    ErrCode err = kErrOk;
    for (int i = 0; i < count && err == kErrOk; ++i) {
        // ChartRangeSlotSet binds the current slot and moves start and end on, so each turn needs
        // just the slot number of its series.
        ChartSlotCurrentSet(static_cast<uint16_t>(ChartSlotOf(i, attribute)));
        err = ChartRangeSlotSet(&start, &end);
        // Labels leave the series list alone. For data the series is added before its default
        // legend, which needs the list entry for series beyond those in the record.
        if (err == kErrOk && attribute == 0) err = ChartSeriesAdd(chart, i);
        if (err == kErrOk && automatic && attribute == 0) err = SeriesDefaultLegend(chart, i);
    }
    // Series past the new count lose their range and, for data, their place in the list; otherwise
    // a smaller group would leave lines of the previous one in the chart.
    for (int i = count; i < kChartMaxSeries && err == kErrOk; ++i) {
        err = ChartSlotReset(ChartSlotOf(i, attribute));
        if (err == kErrOk && attribute == 0) err = ChartSeriesRemove(chart, i);
    }
    // The reset journals the slot's announcement, which SlotBind does not do by itself.
    if (err == kErrOk && xLine) err = ChartSlotReset(kChartSlotX);
    if (err == kErrOk && xLine) err = SlotBind(kChartSlotX, xStart, xEnd);
    if (err != kErrOk || !automatic) {
        // Without automatic the caller's orientation comes back on success and failure alike. With
        // automatic the resolved direction stays as the setting, and the chart's own orientation
        // is set to match below.
        if (!automatic) ChartGroupOrientationSet(saved);
        return err;
    }

    if (ErrCode e = ChartOrientationSet(byRows ? 1 : 0)) return e;
    // Range B holds the legends, one cell per series, walked in the same direction as the data
    // lines. Series beyond the count or beyond the end of B have their legend slot reset, so no
    // cell from an earlier range remains.
    if (split.flags & kSplitRangeB) {
        CellAddr cell = split.bStart;
        for (int i = 0; i < kChartMaxSeries; ++i) {
            bool inside = i < count && AddrRow(cell) <= AddrRow(split.bEnd) && AddrColumn(cell) <= AddrColumn(split.bEnd);
            if (inside) {
                if (ErrCode e = SeriesLegendCell(chart, i, cell)) return e;
                cell = Step(cell, byRows);
            } else if (ErrCode e = ChartSlotReset(ChartSlotOf(i, 4))) {
                return e;
            }
        }
    }
    // A corner cell becomes the title and displaces a literal one. Without it the default title is
    // written just when the chart has neither a title text nor a title cell.
    if (split.flags & kSplitCornerLabel) {
        if (ErrCode e = ChartTextSet(kTextTitle, nullptr)) return e;
        if (ErrCode e = JournalAnnounce(kSlotTitleCell)) return e;
        if (ErrCode e = SlotBind(kSlotTitleCell, split.cornerStart, split.cornerStart)) return e;
    } else if (ChartTextGet(chart, kTextTitle) == nullptr && ChartSlotNode(kSlotTitleCell) == 0) {
        if (ErrCode e = TextFromResource(kTextTitle, kTextDefaultTitle, "Diagram")) return e;
    }
    if (ErrCode e = ChartSlotReset(kSlotTitle2Cell)) return e;
    // Reset in either case, so that an X range from before does not survive when the split finds
    // no range A.
    if (ErrCode e = ChartSlotReset(kChartSlotX)) return e;
    if (split.flags & kSplitRangeA) {
        if (ErrCode e = SlotBind(kChartSlotX, split.aStart, split.aEnd)) return e;
    }
    return kErrOk;
}

// Works on the group range already bound to its slot, and clears the group range flag once that
// has succeeded.
ErrCode ChartGroupAssignFrom(int automatic) {
    ErrCode e = ChartGroupAssign(0, 0, automatic);
    if (e == kErrOk && ChartCurrent() != nullptr) e = ChartPropSetTo(kChartOffGroupRange, 0);
    return e;
}

ErrCode ChartRangesFromSelection() {
    std::vector<RangeRecord> ranges;
    SelIter it;
    RangeRecord r;
    // Stops at kChartSelectionMax ranges; those selected beyond it are left out without an error.
    for (int more = SelListNext(true, &r, &it, true); more && static_cast<int>(ranges.size()) < kChartSelectionMax;
         more = SelListNext(false, &r, &it, true)) {
        ranges.push_back(r);
    }
    return ChartRangesFromList(ranges.data(), static_cast<int>(ranges.size()));
}

ErrCode ChartRangesFromList(const RangeRecord* ranges, int count) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    if (ErrCode e = TextFromResource(kTextTitle, kTextDefaultTitle, "Diagram")) return e;
    ChartSelectionPlan plan;
    // When no plan can be made from the ranges the call still succeeds: the title has been set,
    // but orientation and series stay as they were.
    if (!ChartSelectionPlanMake(ranges, count, ChartType(chart), &plan)) return kErrOk;
    ChartGroupOrientationSet(plan.orientation);
    if (plan.hasX) {
        if (ErrCode e = ChartSlotReset(kChartSlotX)) return e;
        if (ErrCode e = SlotBind(kChartSlotX, plan.x.start, plan.x.end)) return e;
    }
    // A series is added to the list before its range and, in the loop below, its legend are set,
    // because a legend beyond the record series is stored in the list entry.
    for (int i = 0; i < plan.series; ++i) {
        if (ErrCode e = ChartSeriesAdd(chart, i)) return e;
        ChartSlotCurrentSet(static_cast<uint16_t>(ChartSlotOf(i, 0)));
        // Copies, since ChartRangeSlotSet moves the addresses it is given and the plan should keep
        // its own.
        CellAddr start = plan.data[i].start, end = plan.data[i].end;
        if (ErrCode e = ChartRangeSlotSet(&start, &end)) return e;
    }
    for (int i = 0; i < plan.series; ++i) {
        ErrCode e = plan.legendCell[i] != kAddrNone ? SeriesLegendCell(chart, i, plan.legendCell[i])
                                                    : SeriesDefaultLegend(chart, i);
        if (e != kErrOk) return e;
    }
    return kErrOk;
}

// Without a first range this just empties the slots from 25 to X. For an XY chart the first line
// of the first range becomes X and the second range is not used; for other types every line is
// data and the second range, if given, becomes X.
ErrCode ChartDefaultRanges(const RangeRecord* first, const RangeRecord* second) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    for (int slot = 25; slot <= kChartSlotX; ++slot) {
        if (ErrCode e = ChartSlotReset(slot)) return e;
    }
    if (first == nullptr) return kErrOk;
    if (ErrCode e = ChartPropSetTo(kChartOffGroupRange, 1)) return e;
    // ChartGroupAssign takes its range and orientation from shared settings, so the caller's
    // values are put aside here and restored below, also after an error. The current slot is not
    // restored.
    RangeRecord saved = C().command;
    C().command = *first;
    uint16_t orientation = ChartGroupOrientation();
    ChartGroupOrientationSet(ChartRangeOrientation() ? kChartGroupByRows : kChartGroupByColumns);
    bool xy = ChartType(chart) == kChartXY;
    ErrCode e = ChartGroupAssign(xy ? 0 : 1, 1, 0);
    if (e == kErrOk && !xy && second != nullptr) {
        C().command = *second;
        ChartSlotCurrentSet(kChartSlotX);
        e = ChartSlotAssign();
    }
    C().command = saved;
    ChartGroupOrientationSet(orientation);
    return e;
}

// ---- actions ----

ErrCode ChartSeriesRangeAssign() {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    int slot = C().slot;
    if (ErrCode e = ChartTextFontsEnsure(chart)) return e;
    if (ErrCode e = ChartStyleBlockEnsure(chart)) return e;
    if (ErrCode e = ChartSlotAssign()) return e;
    // Slots 25-30 are the data of series 0-5, so assigning slot 27 also puts series 2 in the list.
    // Other slots bind a range without adding a series.
    if (slot >= 25 && slot <= 30) {
        if (ErrCode e = ChartSeriesAdd(chart, slot - 25)) return e;
    }
    return ChartPropSetTo(kChartOffGroupRange, 0);
}

ErrCode ChartRangeAssign() { return ChartSlotAssign(); }

ErrCode ChartLegendsFromRange() {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    const RangeRecord r = C().command;
    if (r.kind == kNodeCollection) return kErrCollection;
    if (r.start == kAddrNone || r.end == kAddrNone) return kErrBadRef;
    // The whole range is kept in the legend group slot before it is dealt out cell by cell.
    C().slot = kSlotLegendGroup;
    if (ErrCode e = ChartSlotAssign()) return e;
    int series = 0;
    // Cells are dealt out down each column, then to the next column, then to the next sheet:
    // A1..B3 gives A1-A3 to series 0-2 and B1-B3 to series 3-5. Cells past the last series are
    // ignored.
    for (int s = AddrSheet(r.start); s <= AddrSheet(r.end) && series < kChartMaxSeries; ++s) {
        for (int c = AddrColumn(r.start); c <= AddrColumn(r.end) && series < kChartMaxSeries; ++c) {
            for (int row = AddrRow(r.start); row <= AddrRow(r.end) && series < kChartMaxSeries; ++row, ++series) {
                if (ErrCode e = SeriesLegendCell(chart, series, AddrMake(c, row, s))) return e;
            }
        }
    }
    return kErrOk;
}

// The choice is stored directly as the orientation setting, and the automatic one also turns on
// the automatic split. The group comes from the command range.
ErrCode ChartGroupAssignOriented(int choice) {
    if (choice < 0 || choice > 2) return kErrNumberOutOfRange;
    ChartGroupOrientationSet(static_cast<uint16_t>(choice));
    ErrCode e = ChartGroupAssign(0, 1, choice == kChartGroupAutomatic);
    if (e == kErrOk) e = ChartPropSetTo(kChartOffGroupRange, 0);
    return e;
}

ErrCode ChartLabelRangeAssign(int choice) {
    int slot = C().slot;
    if (slot < 32 || slot > 37 || choice < 0 || choice > 4) return kErrNumberOutOfRange;
    if (ErrCode e = ChartSlotAssign()) return e;
    // Slots 32-37 are the label ranges of series 0-5 and their placement bytes lie at 55-60. Slot
    // 34 with choice 1 writes 3 to byte 57.
    return ChartPropSetTo(slot + 23, kPlacementOfChoice[choice]);
}

ErrCode ChartLabelRangesAll(int choice) {
    if (choice < 0 || choice > 4) return kErrNumberOutOfRange;
    if (ErrCode e = ChartSeriesPropAll(kChartOffLabelPlacement, kPlacementOfChoice[choice])) return e;
    // Mode 2 without a new range reads the label group slot, so a range must already be bound
    // there or the call ends in kErrBadRef.
    return ChartGroupAssign(2, 0, 0);
}

ErrCode ChartSeriesColourFixed(int choice) {
    int code = C().slot;
    // Colour bytes 3-8 and pattern bytes 10-15: the value range of the
    // same number goes with a fixed choice.
    if (!((code >= 3 && code <= 8) || (code >= 10 && code <= 15))) return kErrNumberOutOfRange;
    if (choice < 0) return kErrNumberOutOfRange;
    // Choices 0-7 are stored as 1-8, and any higher one as 254. The value 255 is not produced
    // here, as it means that the choice follows a value range.
    if (ErrCode e = ChartPropSetTo(code, choice < 8 ? choice + 1 : 254)) return e;
    return ChartSlotReset(code);
}

// The counterpart of ChartSeriesColourFixed: the command range is bound to the slot with the same
// number as the byte, and 255 is written once that has worked.
ErrCode ChartSeriesColourByRange() {
    int code = C().slot;
    if (!((code >= 3 && code <= 8) || (code >= 10 && code <= 15))) return kErrNumberOutOfRange;
    if (ErrCode e = ChartSlotAssign()) return e;
    return ChartPropSetTo(code, 255);
}

ErrCode ChartSeriesAxisSet(int choice) {
    if (choice < 0 || choice > 6) return kErrNumberOutOfRange;
    uint8_t axis = ChartCells().value;
    if (choice == 0) return ChartSeriesPropAll(kChartOffSeriesAxis, axis);
    // Choices 1-6 are series 0-5, whose axis bytes lie at 43-48; choice 0 was handled above for
    // all series. The axis value itself comes from the setters' cells.
    return ChartPropSetTo(42 + choice, axis);
}

ErrCode ChartSeriesFormatSet(int choice, int groupIndex) {
    if (choice < 0 || choice > 4 || groupIndex < 0 || groupIndex > 6) return kErrNumberOutOfRange;
    uint8_t value = kFormatOfChoice[choice];
    // Index 6 stands for all series, and 0-5 address one format byte each.
    if (groupIndex == 6) return ChartSeriesPropAll(kChartOffSeriesFormat, value);
    return ChartPropSetTo(kChartOffSeriesFormat + groupIndex, value);
}

// The current slot here numbers a word of the record, not a range slot, hence the different limit.
ErrCode ChartWordSetTo(uint16_t value) {
    if (C().slot >= kChartWords) return kErrNumberOutOfRange;
    return ChartWordSet(C().slot, value);
}

ErrCode ChartRealSetTo(const uint8_t* real10) {
    if (C().slot > 11) return kErrNumberOutOfRange;
    return ChartRealSet(C().slot, real10);
}

ErrCode ChartLabelSlotReset(int series) {
    if (series < 0 || series >= kChartMaxSeries) return kErrNumberOutOfRange;
    // Announced even when the label slot is empty, whereas ChartSlotReset announces just a slot
    // that was bound.
    Announce();
    return ChartSlotReset(ChartSlotOf(series, 1));
}

// Parts 0-2 switch one low bit each. Part 3 replaces the whole high half: choices 1-4 set a single
// bit, 5 sets all four, and any other choice clears them. Flags 0x15 with part 3 and choice 3
// become 0x45.
ErrCode ChartFrameFlagSet(int which, int choice) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    uint8_t flags = chart[kChartOffFrameFlags];
    if (which >= 0 && which <= 2) {
        uint8_t bit = static_cast<uint8_t>(1u << which);
        flags = choice ? static_cast<uint8_t>(flags | bit) : static_cast<uint8_t>(flags & ~bit);
    } else if (which == 3) {
        uint8_t high = 0;
        if (choice >= 1 && choice <= 4) high = static_cast<uint8_t>(0x10u << (choice - 1));
        if (choice == 5) high = 0xF0;
        flags = static_cast<uint8_t>((flags & 0x0F) | high);
    } else {
        return kErrNumberOutOfRange;
    }
    return ChartPropSetTo(kChartOffFrameFlags, flags);
}

ErrCode ChartReset(int choice) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrBadRef;
    switch (choice) {
        case 0: {
            ChartChanged();
            uint8_t op = kOpAllSlots;
            if (ErrCode e = ChartJournalOps(&op, 1)) return e;
            // The old record must be in the journal before the slots are cleared and the parts
            // released, since both alter it.
            if (ErrCode e = JournalAllButWatches(chart)) return e;
            ChartUnwatchAll(chart);
            for (int slot = 0; slot < kChartRangeSlots; ++slot) {
                if (ErrCode e = ChartSlotClear(slot)) return e;
            }
            // Comes before ChartRecordInit, which resets the record and with it the pointers to
            // the parts.
            if (ErrCode e = ChartPartsRelease(chart, FileOfChart(chart))) return e;
            ChartRecordInit(chart);
            ChartChanged();
            return kErrOk;
        }
        case 1:
            return ChartSlotReset(kChartSlotX);
        case 2: case 3: case 4: case 5: case 6: case 7: {
            // Choices 2-7 are series 0-5. Choice 4 resets data slot 27 and label slot 34, then
            // removes series 2 from the list.
            int series = choice - 2;
            if (ErrCode e = ChartSlotReset(choice + 23)) return e;
            if (ErrCode e = ChartSlotReset(choice + 30)) return e;
            return ChartSeriesRemove(chart, series);
        }
        case 8: {
            uint8_t op = kOpAllSlots;
            if (ErrCode e = ChartJournalOps(&op, 1)) return e;
            for (int series = 0; series < kChartMaxSeries; ++series) {
                if (ErrCode e = ChartSlotReset(ChartSlotOf(series, 1))) return e;
                if (ErrCode e = ChartSeriesRemove(chart, series)) return e;
                // Series beyond the record also give up their legend and the slots of attributes 2
                // and 3; for the first series those slots are left bound.
                if (series >= kChartRecordSeries) {
                    for (int attribute : {4, 2, 3}) {
                        if (ErrCode e = ChartSlotReset(ChartSlotOf(series, attribute))) return e;
                    }
                }
                if (ErrCode e = ChartSlotReset(ChartSlotOf(series, 0))) return e;
            }
            for (int slot : {kChartSlotX, kSlotGroupData, kSlotGroupLabels}) {
                if (ErrCode e = ChartSlotReset(slot)) return e;
            }
            ChartChanged();
            return kErrOk;
        }
        case 9: {
            // Every option back to its default; the type, the data ranges
            // and the series stay.
            // The whole record but the file id and the watches, which the
            // watch layer keeps: the defaults also clear the keyed lists
            // and the builder's scales, which undo must give back too.
            if (ErrCode e = JournalAllButWatches(chart)) return e;
            for (int slot = 0; slot <= kSlotLegendGroup; ++slot) {
                // The data slots, X and the data group are passed over, which is what lets the
                // chart keep showing the same cells.
                if ((slot >= 25 && slot <= kChartSlotX) || slot == kSlotGroupData) continue;
                if (ErrCode e = ChartSlotReset(slot)) return e;
            }
            for (int series = kChartRecordSeries; series < kChartMaxSeries; ++series) {
                for (int attribute = 1; attribute <= 4; ++attribute) {
                    if (ErrCode e = ChartSlotReset(ChartSlotOf(series, attribute))) return e;
                }
            }
            // The old texts and blocks go with the log: undo gives them back.
            for (int n = 0; n < kChartTexts; ++n) {
                uint32_t at = kChartOffTexts + 4 * static_cast<uint32_t>(n);
                if (ErrCode e = DeferFreeText(ChartPtrGet(chart, at))) return e;
                ChartPtrSet(chart, at, nullptr);
            }
            // The blocks are handed to the log while the record still points to them, and the
            // pointers are cleared afterwards.
            if (ErrCode e = UndoDeferFree(ChartPtrGet(chart, kChartOffTextFonts), kChartTextFontsBytes)) return e;
            if (ErrCode e = UndoDeferFree(ChartPtrGet(chart, kChartOffStyleBlock), kChartStyleBlockBytes)) return e;
            ChartPtrSet(chart, kChartOffTextFonts, nullptr);
            ChartPtrSet(chart, kChartOffStyleBlock, nullptr);
            // The block sizes follow from the counts in the record, so they are worked out before
            // ChartRecordInit resets those counts.
            uint32_t keyedValues = kChartKeyedValueBytes * MemRd16(chart + kChartOffKeyedValuesCount);
            uint32_t keyedStyles = kChartKeyedStyleBytes * MemRd16(chart + kChartOffKeyedStylesCount);
            if (ErrCode e = UndoDeferFree(ChartPtrGet(chart, kChartOffKeyedValues), keyedValues)) return e;
            if (ErrCode e = UndoDeferFree(ChartPtrGet(chart, kChartOffKeyedStyles), keyedStyles)) return e;
            // Everything the chart is to keep is copied out here, because ChartRecordInit resets
            // the whole record; it is put back straight afterwards.
            uint8_t axes[kChartRecordSeries];
            std::memcpy(axes, chart + kChartOffSeriesAxis, sizeof axes);
            uint8_t type = chart[kChartOffType];
            uint8_t kept[4];
            std::memcpy(kept, chart + kChartOffOrientation, sizeof kept);
            uint8_t list[6];
            // Six bytes in one go: two of series count followed by the four-byte list pointer,
            // which are restored separately below.
            std::memcpy(list, chart + kChartOffSeriesCount, sizeof list);
            ChartRecordInit(chart);
            std::memcpy(chart + kChartOffSeriesAxis, axes, sizeof axes);
            chart[kChartOffType] = type;
            std::memcpy(chart + kChartOffOrientation, kept, sizeof kept);
            std::memcpy(chart + kChartOffSeriesList, list + 2, 4);
            chart[kChartOffSeriesCount] = list[0];
            chart[kChartOffSeriesCount + 1] = list[1];
            int count = ChartSeriesCount(chart);
            uint8_t* entries = ChartPtrGet(chart, kChartOffSeriesList);
            for (int i = 0; i < count && entries != nullptr; ++i) {
                uint8_t* entry = entries + kChartSeriesEntryBytes * static_cast<uint32_t>(i);
                // The entries lie outside the record, so the journalling at the top of this case
                // does not cover them and each is recorded on its own before it is changed.
                if (ErrCode e = ChartJournalBytes(entry, kChartSeriesEntryBytes)) return e;
                if (ErrCode e = DeferFreeText(ChartPtrGet(entry, kSeriesOffLegend))) return e;
                ChartPtrSet(entry, kSeriesOffLegend, nullptr);
                for (uint32_t off : {kSeriesOffFormat, kSeriesOffLabelPlacement, kSeriesOffOption, kSeriesOffColourChoice,
                                     kSeriesOffPatternChoice}) {
                    entry[off] = 0;
                }
            }
            ChartChanged();
            return kErrOk;
        }
        default:
            return kErrOk;
    }
}

// ---- making a chart ----

ErrCode ChartMakeFromSelection() {
    FileId file = FileCurrent();
    uint8_t* saved = ChartCurrent();
    uint8_t* chart = ChartWorkingOf(file);
    if (chart == nullptr) {
        if (ErrCode e = ChartWorkingNew(file)) return e;
        chart = ChartWorkingOf(file);
        if (chart == nullptr) return kErrMemFull;
    }
    ChartCurrentSet(chart);
    ErrCode e = kErrOk;
    RangeRecord first;
    SelIter it;
    // A missing selection counts as single and falls back to the cell pointer below, which leads
    // to the search for a table around that cell.
    bool single = SelListCount() <= 1;
    if (!SelListNext(true, &first, &it, true)) {
        first = RangeMake(CellPointerGet(), CellPointerGet());
    }
    if (single && first.start == first.end) {
        // One cell: the table around it.
        ChartSelReset();
        ChartSelRunAt(first.start);
        RangeRecord data, labels;
        // When no data is found around the cell, the chart stays without new ranges and the call
        // still returns success.
        if (ChartSelResultGet(kChartSelData, &data)) {
            bool byRows = ChartRangeOrientation() != 0;
            // The labels wanted are those along the data lines: the legend row when the series lie
            // in rows, the X labels when they lie in columns. They become the second range, used
            // for X.
            bool hasLabels = byRows ? ChartSelHasLegendRow() && ChartSelResultGet(kChartSelLegend, &labels)
                                    : ChartSelHasXLabels() && ChartSelResultGet(kChartSelXLabels, &labels);
            e = ChartDefaultRanges(&data, hasLabels ? &labels : nullptr);
        }
    } else {
        // The first range is passed as the group; with several selected, ChartGroupAssign turns to
        // the whole selection.
        C().command = first;
        ChartGroupOrientationSet(kChartGroupAutomatic);
        e = ChartGroupAssign(0, 1, 1);
    }
    // The previous current chart comes back whether or not the assignment worked. If there was
    // none, the working chart stays current.
    ChartCurrentSet(saved ? saved : chart);
    return e;
}

// Fills the given chart by making it current for the duration of the call. The earlier chart is
// restored even if it was null, but the command range and the orientation setting are left
// changed.
ErrCode ChartAssignFromRange(uint8_t* chart, const RangeRecord& range) {
    if (chart == nullptr) return kErrBadRef;
    uint8_t* saved = ChartCurrent();
    ChartCurrentSet(chart);
    C().command = range;
    ChartGroupOrientationSet(kChartGroupAutomatic);
    ErrCode e = ChartGroupAssign(0, 1, 1);
    ChartCurrentSet(saved);
    return e;
}
