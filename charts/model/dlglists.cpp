// The chart dialogs' series lists, built from the current chart's record,
// series entries and range slots.
#include "charts/model/dlglists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "calc/engine/valstack.h"
#include "charts/charts.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "commands/props/props.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/rangeiter.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/numbers/numfmt.h"

namespace {

// Builds the element lists behind the chart dialogs from the current chart, and rebuilds the texts
// of single items after an edit. A builder empties the list, appends zero-filled elements and
// fills each with a kind word, a field text and a shown text. The kind word, not the position,
// tells which series an item stands for, because some lists leave series out. The apply functions
// write only into the list and read the chart again for names and legends, so the chart a list was
// built from must still be current when they run.
constexpr ResTextId kTextSeries = 2397;
// First of five consecutive texts, 2423 to 2427, for series 0 to 4 of an HLCO chart. The next id
// is kTextUnused, so the n <= 4 test in SeriesName must hold.
constexpr ResTextId kTextHlco = 2423;
constexpr ResTextId kTextUnused = 2428;
constexpr ResTextId kTextAll = 2429;
// First of three consecutive texts, 2420 to 2422; the pie branch of ChartListRanges adds its item
// number 0 to 2.
constexpr ResTextId kTextPie = 2420;
constexpr ResTextId kTextX = 2394;
constexpr ResTextId kTextXY = 2395;
constexpr ResTextId kTextPieLabels = 2393;
constexpr ResTextId kTextPieLegends = 2396;
constexpr uint8_t kOptionPieLegends = 0x20;
// Slots whose ranges the closing item of the label and legend lists shows; they belong to no
// single series.
constexpr int kSlotGroupLabels = 55;
constexpr int kSlotGroupLegends = 56;
constexpr uint8_t kFormulaTextValue = 224;
constexpr uint8_t kSeriesAxisSecond = 2;

// Removes from the end until the list is empty. The loop also stops when a removal answers null,
// since the count would then never reach zero. The list must not be null; the builders test that
// first.
void Empty(BlkList* list) {
    BlkListIter it{};
    BlkListIterInit(-1, &it, list);
    while (BlkListCount(-1, list) > 0 && BlkListRemoveLast(&it) != nullptr) {
    }
}

// The element is zeroed at the size the list itself reports, so a builder may leave fields unset:
// their words read 0 and their texts read empty. The pointer leads into the list's own storage,
// and null means no element could be had.
uint8_t* Append(BlkList* list) {
    BlkListIter it{};
    BlkListIterInit(-1, &it, list);
    auto* e = static_cast<uint8_t*>(BlkListAppend(&it));
    if (e != nullptr) std::memset(e, 0, BlkListElementSize(list, -1));
    return e;
}

// Cuts at room - 1 bytes without regard to character boundaries, which is why ItemText shortens
// its text with CutToFit first. A null text is stored as an empty one.
void PutText(uint8_t* at, size_t room, const char* text) {
    std::snprintf(reinterpret_cast<char*>(at), room, "%s", text != nullptr ? text : "");
}

// A TMBCS text cut at a character boundary so that it fits room bytes with
// its zero.
void CutToFit(char* text, size_t room) {
    size_t n = std::strlen(text);
    if (n < room) return;
    // keep trails p and holds the last character start that still leaves room for the zero. With
    // room 80 and three-byte characters the starts are 0, 3 ... 78, 81; 81 is past 79, so the zero
    // goes to 78.
    const char* p = text;
    const char* keep = text;
    while (*p != 0 && static_cast<size_t>(p - text) < room) {
        keep = p;
        int len = TmbcsCharLenAt(p);
        // A length of zero or less still moves one byte on, or the loop would never end.
        p += len > 0 ? len : 1;
        if (static_cast<size_t>(p - text) <= room - 1) keep = p;
    }
    text[keep - text] = 0;
}

// The range of a slot of the current chart as the range fields show it;
// empty when the slot holds none.
std::string SlotText(int slot) {
    uint32_t node = ChartSlotNode(slot);
    RangeRecord r;
    if (node == 0 || RangeNameRange(node, &r) != kErrOk) return std::string();
    return PropRangeText(r);
}

// Only the first corner of the slot's range is used, so a legend range of several cells shows its
// first cell. A slot without a range gives kAddrNone, which CellShown turns into an empty text.
CellAddr SlotCell(int slot) {
    uint32_t node = ChartSlotNode(slot);
    RangeRecord r;
    if (node == 0 || RangeNameRange(node, &r) != kErrOk) return kAddrNone;
    return r.start;
}

// What a legend cell shows: a label as it stands, a formula's text, a
// number in general form.
std::string CellShown(CellAddr a) {
    if (a == kAddrNone) return std::string();
    CellRef ref = CellRefGet(a);
    switch (CellKind(ref)) {
        case kCellBlank:
            return std::string();
        case kCellLabel: {
            const char* t = TextCellAt(a);
            return t != nullptr ? t : "";
        }
        case kCellFormula: {
            const char* t = nullptr;
            uint8_t kind = FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(ref)), &t);
            // Only a formula with a text value is answered here; the other kinds leave the switch
            // and are tried as numbers below.
            if (kind == kFormulaTextValue) return t != nullptr ? t : "";
            break;
        }
        default:
            break;
    }
    long double v = 0;
    // Whatever gives no number, such as a formula whose value is neither text nor number, shows as
    // empty.
    if (!CellNumberAt(a, &v)) return std::string();
    char text[64] = {};
    // The number reaches ValueToGeneralText through the value stack, not as an argument, so the
    // push has to come directly before it.
    ValPushLongDouble(v);
    ValueToGeneralText(text);
    return text;
}

// The literal legend of series n (null when it has none).
const char* LiteralLegend(const uint8_t* chart, int n) {
    // The first kChartRecordSeries series keep their legend among the chart's own texts, under the
    // series number; later ones keep it in their series entry. In both places an empty text counts
    // as none, which lets LegendShown fall back to the cell.
    if (n < kChartRecordSeries) {
        const char* t = ChartTextGet(chart, n);
        return t != nullptr && *t != 0 ? t : nullptr;
    }
    const uint8_t* entry = ChartSeriesFind(chart, n);
    if (entry == nullptr) return nullptr;
    const char* t = reinterpret_cast<const char*>(ChartPtrGet(entry, kSeriesOffLegend));
    return t != nullptr && *t != 0 ? t : nullptr;
}

// A literal legend wins over the range in the series' slot 4; the cell is looked at only when
// there is no literal.
std::string LegendShown(const uint8_t* chart, int n) {
    if (const char* literal = LiteralLegend(chart, n)) return literal;
    return CellShown(SlotCell(ChartSlotOf(n, 4)));
}

// Name "A" with legend "Sales" becomes "A: Sales"; with an empty legend, or with the legend "A",
// it stays "A".
void ItemText(uint8_t* item, const std::string& name, const std::string& legend) {
    // A series still named by its default shows the name once.
    std::string text = legend.empty() || legend == name ? name : name + ": " + legend;
    // The work buffer is eight times the item text, so the plain byte cut of snprintf falls far
    // behind the place where CutToFit then cuts at a character boundary.
    char buffer[kChartItemTextBytes * 8] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    CutToFit(buffer, kChartItemTextBytes);
    PutText(item + kChartItemOffText, kChartItemTextBytes, buffer);
}

// A listed series has both an entry and a range. ChartListDataLabels relies on the entry part when
// it uses the result of ChartSeriesFind without a null test.
bool Listed(const uint8_t* chart, int n) { return ChartSeriesFind(chart, n) != nullptr && ChartSeriesHasRange(n) != 0; }

// The series entry decides when there is one. Without it the record's own byte serves the first
// kChartRecordSeries series, and the chart's default format the rest.
uint8_t SeriesFormat(const uint8_t* chart, int n) {
    if (const uint8_t* entry = ChartSeriesFind(chart, n)) return entry[kSeriesOffFormat];
    return n < kChartRecordSeries ? chart[kChartOffSeriesFormat + n] : chart[kChartOffDefaultFormat];
}

uint8_t SeriesAxis(const uint8_t* chart, int n) {
    if (const uint8_t* entry = ChartSeriesFind(chart, n)) return entry[kSeriesOffAxis];
    return n < kChartRecordSeries ? chart[kChartOffSeriesAxis + n] : 0;
}

// The text ids run on from a base: in an HLCO chart series 4 gives 2427, while series 5 falls
// through to the general names and gives 2402. Series 2 and 3 of the HLCO variant read as unused
// only in the ranges list.
std::string SeriesName(const uint8_t* chart, int n, bool ranges) {
    uint8_t type = ChartType(chart);
    if (type == kChartHLCO && n <= 4) return ResTextById(static_cast<ResTextId>(kTextHlco + n));
    if (type == kChartHLCOVariant && ranges && (n == 2 || n == 3)) return ResTextById(kTextUnused);
    return ResTextById(static_cast<ResTextId>(kTextSeries + n));
}

const char* PieXText() { return ResTextById(ChartOptionTest(kOptionPieLegends) ? kTextPieLegends : kTextPieLabels); }

}  // namespace

// Answers null for a null list or an index past the end. The iterator is set up anew on every
// call, so no position carries over, and writing through the result changes the list.
uint8_t* ChartListItem(BlkList* list, uint16_t index) {
    if (list == nullptr || index >= BlkListCount(-1, list)) return nullptr;
    BlkListIter it{};
    BlkListIterInit(-1, &it, list);
    BlkListIterSeek(&it, index);
    return static_cast<uint8_t*>(BlkListIterCurrent(&it));
}

void ChartListItemText(int series, bool ranges, char text[kChartItemTextBytes]) {
    const uint8_t* chart = ChartCurrent();
    // The scratch item is only as long as the shown text, so this relies on kChartItemOffText
    // being 0; moving the text within the item would need a larger buffer here. Without a current
    // chart the answer is an empty text.
    uint8_t item[kChartItemTextBytes] = {};
    if (chart != nullptr) ItemText(item, SeriesName(chart, series, ranges), LegendShown(chart, series));
    std::memcpy(text, item, kChartItemTextBytes);
}

ErrCode ChartListRanges(BlkList* list) {
    const uint8_t* chart = ChartCurrent();
    if (list == nullptr) return kErrMemFull;
    // Emptied before the chart is looked at, so that without a current chart the dialog gets an
    // empty list and not the items of an earlier one.
    Empty(list);
    if (chart == nullptr) return kErrOk;
    uint8_t type = ChartType(chart);
    uint8_t* x = Append(list);
    if (x == nullptr) return kErrMemFull;
    ChartItemWordSet(x, kChartItemOffKind, kChartItemX);
    PutText(x + kChartItemOffField, kChartItemRangeBytes, SlotText(kChartSlotX).c_str());
    ItemText(x, type == kChartPie ? PieXText() : ResTextById(type == kChartXY ? kTextXY : kTextX), "");
    // Every series gets an item here, with or without a range, so series n stands at index n + 1
    // behind the X item. A pie has just items 0 to 2.
    int last = type == kChartPie ? 2 : kChartMaxSeries - 1;
    for (int n = 0; n <= last; ++n) {
        uint8_t* item = Append(list);
        if (item == nullptr) return kErrMemFull;
        ChartItemWordSet(item, kChartItemOffKind, static_cast<uint16_t>(kChartItemSeries + n));
        PutText(item + kChartItemOffField, kChartItemRangeBytes, SlotText(ChartSlotOf(n, 0)).c_str());
        ChartItemWordSet(item, kChartItemOffWord291,
                         static_cast<uint16_t>(ChartSeriesStyleKind(chart, SeriesFormat(chart, n), n)));
        if (type == kChartPie) {
            // Pie items carry no legend, and their axis and flag words keep the zeros from Append.
            ItemText(item, ResTextById(static_cast<ResTextId>(kTextPie + n)), "");
            continue;
        }
        ItemText(item, SeriesName(chart, n, true), LegendShown(chart, n));
        ChartItemWordSet(item, kChartItemOffWord293, SeriesAxis(chart, n) == kSeriesAxisSecond ? 1 : 0);
        uint16_t flags = kChartItemThirdWithdrawn;
        // In an HLCO chart series 4 still gets the second-axis flag, while series 5 gets only the
        // withdrawn one, as does every series of a radar chart. The mixed flag joins the
        // second-axis flag when the frame has no depth bit.
        if (type != kChartRadar && !(type == kChartHLCO && n >= 5)) {
            flags = kChartItemSecondAxis;
            if ((chart[kChartOffFrameFlags] & kChartFrameDepth) == 0) flags |= kChartItemThirdMixed;
        }
        ChartItemWordSet(item, kChartItemOffFlags, flags);
    }
    return kErrOk;
}

ErrCode ChartListLegends(BlkList* list) {
    const uint8_t* chart = ChartCurrent();
    if (list == nullptr) return kErrMemFull;
    Empty(list);
    if (chart == nullptr) return kErrOk;
    uint8_t type = ChartType(chart);
    // A pie has a single legend item, always taken from a range, and no closing item.
    if (type == kChartPie) {
        uint8_t* x = Append(list);
        if (x == nullptr) return kErrMemFull;
        ChartItemWordSet(x, kChartItemOffKind, kChartItemX);
        PutText(x + kChartItemOffField, kChartItemLegendBytes, SlotText(kChartSlotX).c_str());
        ChartItemWordSet(x, kChartItemOffFromCell, 1);
        ItemText(x, PieXText(), "");
        return kErrOk;
    }
    for (int n = type == kChartHLCOVariant ? 2 : 0; n < kChartMaxSeries; ++n) {
        if (!Listed(chart, n)) continue;
        uint8_t* item = Append(list);
        if (item == nullptr) return kErrMemFull;
        ChartItemWordSet(item, kChartItemOffKind, static_cast<uint16_t>(kChartItemSeries + n));
        // A literal leaves the from-cell word at the zero Append gave it. ChartListLegendApply
        // reads that word to tell a literal from a reference, so field and word have to be set
        // together.
        if (const char* literal = LiteralLegend(chart, n)) {
            PutText(item + kChartItemOffField, kChartItemLegendBytes, literal);
        } else {
            PutText(item + kChartItemOffField, kChartItemLegendBytes, SlotText(ChartSlotOf(n, 4)).c_str());
            ChartItemWordSet(item, kChartItemOffFromCell, 1);
        }
        ItemText(item, SeriesName(chart, n, false), LegendShown(chart, n));
    }
    // The closing item must come last: ChartListLegendApply fills the series items from the top
    // and ends when it meets this one.
    uint8_t* all = Append(list);
    if (all == nullptr) return kErrMemFull;
    ChartItemWordSet(all, kChartItemOffKind, kChartItemAll);
    PutText(all + kChartItemOffField, kChartItemLegendBytes, SlotText(kSlotGroupLegends).c_str());
    ChartItemWordSet(all, kChartItemOffFromCell, 1);
    ItemText(all, ResTextById(kTextAll), "");
    return kErrOk;
}

ErrCode ChartListDataLabels(BlkList* list) {
    const uint8_t* chart = ChartCurrent();
    if (list == nullptr) return kErrMemFull;
    Empty(list);
    if (chart == nullptr) return kErrOk;
    uint16_t placement = 0;
    for (int n = 0; n < kChartMaxSeries; ++n) {
        if (!Listed(chart, n)) continue;
        uint8_t* item = Append(list);
        if (item == nullptr) return kErrMemFull;
        ChartItemWordSet(item, kChartItemOffKind, static_cast<uint16_t>(kChartItemSeries + n));
        PutText(item + kChartItemOffField, kChartItemRangeBytes, SlotText(ChartSlotOf(n, 1)).c_str());
        // The variable outlives the loop on purpose: the closing item shows the placement of the
        // last listed series, or 0 when none is listed.
        placement = ChartSeriesFind(chart, n)[kSeriesOffLabelPlacement];
        ChartItemWordSet(item, kChartItemOffWord291, placement);
        ItemText(item, SeriesName(chart, n, false), LegendShown(chart, n));
    }
    uint8_t* all = Append(list);
    if (all == nullptr) return kErrMemFull;
    ChartItemWordSet(all, kChartItemOffKind, kChartItemAll);
    PutText(all + kChartItemOffField, kChartItemRangeBytes, SlotText(kSlotGroupLabels).c_str());
    ChartItemWordSet(all, kChartItemOffWord291, placement);
    ItemText(all, ResTextById(kTextAll), "");
    return kErrOk;
}

ErrCode ChartListColourValues(BlkList* list) {
    const uint8_t* chart = ChartCurrent();
    if (list == nullptr) return kErrMemFull;
    Empty(list);
    if (chart == nullptr) return kErrOk;
    for (int n = 0; n < kChartMaxSeries; ++n) {
        if (!Listed(chart, n)) continue;
        uint8_t* item = Append(list);
        if (item == nullptr) return kErrMemFull;
        ChartItemWordSet(item, kChartItemOffKind, static_cast<uint16_t>(kChartItemSeries + n));
        PutText(item + kChartItemOffField, kChartItemRangeBytes, SlotText(ChartSlotOf(n, 2)).c_str());
        // The second range text begins at offset 293, where other lists keep a word, so code that
        // sets word 293 must not be given this list.
        PutText(item + kChartItemOffWord293, kChartItemRangeBytes, SlotText(ChartSlotOf(n, 3)).c_str());
        ItemText(item, SeriesName(chart, n, false), LegendShown(chart, n));
    }
    return kErrOk;
}

namespace {

// Carries the list into the walk and the error out of it; ChartListNames answers from here and
// ignores what the walk returns.
struct NamesCtx {
    BlkList* list;
    ErrCode error;
};

int CollectChart(uint8_t* chart, void* ctx) {
    auto* c = static_cast<NamesCtx*>(ctx);
    char name[kChartNameBytes] = {};
    ChartNameGet(chart, name);
    if (name[0] == 0) return 0;   // the working chart has no name
    uint8_t* item = Append(c->list);
    if (item == nullptr) {
        c->error = kErrMemFull;
        return 1;
    }
    // The room ends where the chart's address begins, so a long name is cut and cannot run into
    // it.
    PutText(item, kChartNameItemOffChart, name);
    uint32_t far = MemFarOf(chart);
    // Stored low byte first, so 0x12345678 becomes 78 56 34 12. ChartListIndexOfCurrent puts it
    // together in the same order, and the two loops must change together.
    for (int i = 0; i < 4; ++i) item[kChartNameItemOffChart + i] = static_cast<uint8_t>(far >> (8 * i));
    return 0;
}

}  // namespace

ErrCode ChartListNames(BlkList* list) {
    if (list == nullptr) return kErrMemFull;
    Empty(list);
    NamesCtx ctx{list, kErrOk};
    ChartNamedWalk(FileCurrent(), CollectChart, &ctx);
    return ctx.error;
}

uint16_t ChartListIndexOfCurrent(BlkList* list) {
    uint8_t* current = ChartCurrent();
    uint16_t count = list != nullptr ? BlkListCount(-1, list) : 0;
    // Elements shorter than a named-chart item have no address bytes to compare. The 0 answered
    // here is also a valid first index, so a caller cannot tell "not found" from "first".
    if (current == nullptr || count == 0 || BlkListElementSize(list, -1) < kChartListNamesBytes) return 0;
    uint32_t far = MemFarOf(current);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* item = ChartListItem(list, i);
        uint32_t held = 0;
        for (int b = 0; b < 4; ++b) held |= static_cast<uint32_t>(item[kChartNameItemOffChart + b]) << (8 * b);
        if (held == far) return i;
    }
    return 0;
}

ErrCode ChartListFixed(uint16_t textId, BlkList* list) {
    // Does not empty the list first, so the item joins what is already there.
    uint8_t* item = list != nullptr ? Append(list) : nullptr;
    if (item == nullptr) return kErrMemFull;
    // The list may have elements shorter than a chart item's text, so the smaller of the two sizes
    // is the limit.
    PutText(item, std::min<size_t>(kChartItemTextBytes, BlkListElementSize(list, -1)), ResTextById(textId));
    return kErrOk;
}

ErrCode ChartListLabelRangeApply(BlkList* list, uint16_t selected) {
    uint8_t* chosen = ChartListItem(list, selected);
    if (chosen == nullptr) return kErrOk;
    RangeRecord r;
    const char* text = reinterpret_cast<const char*>(chosen + kChartItemOffField);
    // The text is resolved before any item is written. The loops below may overwrite the selected
    // item itself, which is also why its placement is read ahead of them.
    if (ErrCode e = RefParseAndResolve(text, static_cast<int16_t>(FileCurrent()), &r, 0)) return e;
    if (r.kind == 10) return kErrOk;
    uint16_t placement = ChartItemWord(chosen, kChartItemOffWord291);
    uint16_t count = BlkListCount(-1, list);
    // Column k of the range, sheet after sheet, goes to series k.
    int k = 0;
    // Starting at -1 makes the clearing below begin at index 0 when no item was filled. With
    // series 0, 1 and 2 listed and a range of two columns, it ends at 1 and only the item of
    // series 2 is cleared.
    int lastFilled = -1;
    for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
        for (int column = AddrColumn(r.start); column <= AddrColumn(r.end); ++column, ++k) {
            for (uint16_t i = 0; i < count; ++i) {
                uint8_t* item = ChartListItem(list, i);
                // Matched by series number, not by position: with only series 0 and 2 listed,
                // column 1 finds no item and is passed over, and column 2 goes to index 1.
                if (ChartItemWord(item, kChartItemOffKind) != kChartItemSeries + k) continue;
                RangeRecord part = RangeMake(AddrMake(column, AddrRow(r.start), sheet), AddrMake(column, AddrRow(r.end), sheet));
                PutText(item + kChartItemOffField, kChartItemRangeBytes, PropRangeText(part).c_str());
                ChartItemWordSet(item, kChartItemOffWord293, 0);
                ChartItemWordSet(item, kChartItemOffWord291, placement);
                if (i > lastFilled) lastFilled = i;
            }
        }
    }
    for (uint16_t i = static_cast<uint16_t>(lastFilled + 1); i < count; ++i) {
        uint8_t* item = ChartListItem(list, i);
        // The closing item keeps its text and ends the clearing.
        if (ChartItemWord(item, kChartItemOffKind) == kChartItemAll) break;
        std::memset(item + kChartItemOffField, 0, kChartItemRangeBytes);
        ChartItemWordSet(item, kChartItemOffWord293, 0);
        ChartItemWordSet(item, kChartItemOffWord291, placement);
    }
    return kErrOk;
}

namespace {

// Works back from the kind word to the name. A kind that is neither the closing nor the X item is
// taken as a series, so it must not lie below kChartItemSeries.
std::string ItemName(const uint8_t* chart, uint16_t kind, bool ranges) {
    if (kind == kChartItemAll) return ResTextById(kTextAll);
    if (kind == kChartItemX) return ChartType(chart) == kChartPie ? PieXText() : ResTextById(kTextX);
    return SeriesName(chart, kind - kChartItemSeries, ranges);
}

// An empty or unresolvable text gives kAddrNone, and so an empty legend rather than an error.
CellAddr TextCell(const char* text) {
    RangeRecord r;
    if (text == nullptr || *text == 0 || RefParseAndResolve(text, static_cast<int16_t>(FileCurrent()), &r, 0) != kErrOk) {
        return kAddrNone;
    }
    return r.start;
}

}  // namespace

ErrCode ChartListLegendApply(BlkList* list, uint16_t index) {
    const uint8_t* chart = ChartCurrent();
    uint8_t* item = ChartListItem(list, index);
    if (chart == nullptr || item == nullptr) return kErrOk;
    uint16_t kind = ChartItemWord(item, kChartItemOffKind);
    const char* field = reinterpret_cast<const char*>(item + kChartItemOffField);
    if (kind == kChartItemAll) {
        RangeRecord r;
        if (*field == 0) return kErrOk;
        if (ErrCode e = RefParseAndResolve(field, static_cast<int16_t>(FileCurrent()), &r, 0)) return e;
        // Each cell of the range, sheets, columns, rows, names the legend of
        // the next series item.
        uint16_t next = 0;
        // Filling starts at the top of the list and ends at the closing item. Rows run fastest, so
        // A1..B2 is handed out as A1, A2, B1, B2. Surplus cells are ignored; when the cells run
        // out first, the remaining items keep the legends they had, unlike in
        // ChartListLabelRangeApply.
        uint16_t count = BlkListCount(-1, list);
        for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
            for (int column = AddrColumn(r.start); column <= AddrColumn(r.end); ++column) {
                for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
                    while (next < count && ChartItemWord(ChartListItem(list, next), kChartItemOffKind) == kChartItemX) ++next;
                    if (next >= count || next == index) return kErrOk;
                    uint8_t* s = ChartListItem(list, next++);
                    if (ChartItemWord(s, kChartItemOffKind) == kChartItemAll) return kErrOk;
                    CellAddr a = AddrMake(column, row, sheet);
                    PutText(s + kChartItemOffField, kChartItemLegendBytes, PropRangeText(RangeMake(a, a)).c_str());
                    // Marks the field as a reference, so that a later call for this item shows the
                    // cell's content and not the reference text.
                    ChartItemWordSet(s, kChartItemOffFromCell, 1);
                    ItemText(s, ItemName(chart, ChartItemWord(s, kChartItemOffKind), false), CellShown(a));
                }
            }
        }
        return kErrOk;
    }
    std::string legend = ChartItemWord(item, kChartItemOffFromCell) != 0 ? CellShown(TextCell(field)) : field;
    ItemText(item, ItemName(chart, kind, false), legend);
    return kErrOk;
}

void ChartListRangeApply(BlkList* list, uint16_t index) {
    const uint8_t* chart = ChartCurrent();
    uint8_t* item = ChartListItem(list, index);
    if (chart == nullptr || item == nullptr) return;
    uint16_t kind = ChartItemWord(item, kChartItemOffKind);
    if (kind == kChartItemX || ChartType(chart) == kChartPie) return;   // their names carry no legend
    // The legend comes from the chart, not from the item. The kind must be a series here, as the X
    // item has already been turned away.
    ItemText(item, ItemName(chart, kind, true), LegendShown(chart, kind - kChartItemSeries));
}

bool ChartScaleValue(int n, uint8_t flag, uint8_t* real10) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr || n < 0 || n >= 4 * kChartAxes || real10 == nullptr) return false;
    // n counts through the axes first: with three axes and 10-byte values, n = 7 is axis 1 of
    // group 2, at 30 * 2 + 10 * 1 = 70 bytes past kChartOffManualLow. This needs the four groups
    // of manual values to lie back to back. A flag of 0 always selects the computed value.
    int axis = n % kChartAxes;
    bool own = flag != 0 && (chart[kChartOffAxisFlags + axis] & flag) != 0;
    uint32_t at = own ? kChartOffManualLow + kChartAxes * kChartRealBytes * (n / kChartAxes) + kChartRealBytes * axis
                      : kChartOffComputedScale + kChartRealBytes * n;
    std::memcpy(real10, chart + at, kChartRealBytes);
    return true;
}

ErrCode ChartListOfKind(int kind, BlkList* list) {
    switch (kind) {
        case 2: return ChartListNames(list);
        case 8: return ChartListColourValues(list);
        case 9: return ChartListLegends(list);
        case 10: return ChartListDataLabels(list);
        case 11: return ChartListRanges(list);
        // Other kinds leave the list as it is, not even emptied, and count as success.
        default: return kErrOk;
    }
}

int ChartCurrentType() {
    const uint8_t* chart = ChartCurrent();
    return chart != nullptr ? ChartType(chart) : -1;
}
