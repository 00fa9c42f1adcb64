// Categories 0x3000 and 0x7000: ranges as the range fields of dialogs show
// them. The sort keys of the current file are read and set here; a range
// the program keeps no setting for reads as the cell pointer's cell, so a
// field always proposes somewhere to start. With the selection-list form
// every selected range is given, joined by ";".
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/props/analysis.h"
#include "commands/props/props.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "frame/modes/services.h"
#include "model/analysis/sortcmd.h"

namespace {

constexpr uint16_t kSelectionListForm = 0x0100;
constexpr size_t kBoundedText = 513;
constexpr int kSelectionRangesMax = 254;

constexpr uint16_t kPropSelection = 386;
constexpr uint16_t kPropOwnRange = 388;
constexpr uint16_t kPropPrimaryKey = 468;
constexpr uint16_t kPropSecondaryKey = 469;
constexpr uint16_t kPropExtraKey = 470;
constexpr uint16_t kPropKeyByStatus = 475;
constexpr uint16_t kPropSearchRange = 471;
constexpr uint16_t kPropListNoCell = 1602;

// The extra key the sort dialog shows (1 = key 3).
int g_extraKey = 1;

RangeRecord PointerCell() {
    CellAddr a = CellPointerGet();
    return RangeMake(a, a);
}

void Delivered(const PropCall& call) {
    if (call.status != nullptr) *call.status = kPropStatusDelivered;
}

// Every selected range, joined by ";"; a bounded buffer stops before 513
// bytes. Nothing selected: the cell pointer's range alone.
ErrCode SelectionRangesText(const PropCall& call) {
    bool bounded = call.status != nullptr && (*call.status & kPropStatusBounded) != 0;
    size_t limit = bounded && call.size > kBoundedText - 1 ? kBoundedText - 1 : call.size;
    std::string text;
    RangeRecord r;
    SelIter it;
    int ranges = 0;
    for (int more = SelListNext(true, &r, &it, true); more == 1 && ranges < kSelectionRangesMax;
         more = SelListNext(false, &r, &it, true), ++ranges) {
        std::string one = PropRangeText(r);
        if (text.size() + one.size() + (text.empty() ? 0 : 1) + 1 > limit) break;
        if (!text.empty()) text += ';';
        text += one;
    }
    if (text.empty() && SelListCurrent(&r, true) != 1) text = PropRangeText(PointerCell());
    PropPutText(call, text.c_str());
    Delivered(call);
    return kErrOk;
}

// The sort key a property reads: 1, 2, the current extra key + 2, or the
// key the status word names (1, 2, 3-255 for extra key value - 2); 0 for a
// key number outside them.
int SortKeyOf(const PropCall& call) {
    switch (PropNumber(call.property)) {
        case kPropPrimaryKey: return 1;
        case kPropSecondaryKey: return 2;
        case kPropExtraKey: return g_extraKey + 2;
        default: break;
    }
    int key = call.status != nullptr ? *call.status : 0;
    if (key < 1 || key > kSortKeysMax) return 0;
    if (key >= 3) g_extraKey = key - 2;
    return key;
}

// The keys the current file keeps: the highest key number that is set.
int SortKeyCount() {
    for (int key = kSortKeysMax; key >= 1; --key) {
        RangeRecord r;
        char order = 0;
        if (SortGetKey(key, &r, &order)) return key;
    }
    return 0;
}

bool IsSortKey(uint16_t number) {
    return number == kPropPrimaryKey || number == kPropSecondaryKey || number == kPropExtraKey ||
           number == kPropKeyByStatus;
}

}  // namespace

std::string PropRangeText(const RangeRecord& r) {
    char text[kBoundedText] = {};
    RangeFormatTextIn(r, CellPointerGet(), text, sizeof text, 0);
    return text;
}

ErrCode PropReadRange(const PropCall& call) {
    uint16_t number = PropNumber(call.property);
    if ((call.selector & kSelectionListForm) != 0) return SelectionRangesText(call);
    if (PropActionOf(call.selector) != 0) {
        // The chart's data ranges and the format layer's ranges come with
        // their subsystems.
        PropUnknown(call);
        return kErrOk;
    }
    // --- analysis ---
    if (AnalysisPropRead(call)) return kErrOk;
    // --- end analysis ---
    if (number == kPropSearchRange) {
        // Where a search looks is only given by a paused macro; the find
        // page otherwise keeps what its field holds.
        PropUnknown(call);
        return kErrOk;
    }
    RangeRecord r;
    bool kept = false;
    if (number == kPropSelection) {
        kept = SelListCurrent(&r, true) == 1;
    } else if (IsSortKey(number)) {
        int key = SortKeyOf(call);
        if (key == 0) return -1;
        char order = 0;
        kept = SortGetKey(key, &r, &order);
    }
    if (!kept) {
        // The secondary key and a command's own range stay empty when unset.
        if (number == kPropSecondaryKey || number == kPropOwnRange) return kErrOk;
        r = PointerCell();
    }
    PropPutText(call, PropRangeText(r).c_str());
    Delivered(call);
    return kErrOk;
}

ErrCode PropApplyRange(const PropCall& call) {
    uint16_t number = PropNumber(call.property);
    if (!IsSortKey(number) || call.buffer == nullptr) return kErrOk;
    if (number == kPropKeyByStatus) {
        int key = call.status != nullptr ? *call.status : 0;
        if (key < 1 || key > kSortKeysMax || key > SortKeyCount() + 1) return kErrSortKeyNumber;
    }
    int key = SortKeyOf(call);
    if (key == 0) return -1;
    const ModeServices& s = ModeServicesGet();
    RangeRecord r;
    if (s.rangeParse == nullptr) return kErrBadRef;
    if (ErrCode e = s.rangeParse(call.buffer, &r)) return e;
    // The key keeps its order; a new key starts descending, as a key
    // without an order counts.
    RangeRecord old;
    char order = 0;
    if (!SortGetKey(key, &old, &order) || (order != SortAscendingLetter() && order != SortDescendingLetter())) {
        order = SortDescendingLetter();
    }
    return SortSetKey(key, r, order);
}

ErrCode PropReadRangeList(const PropCall& call) {
    if ((call.selector & kSelectionListForm) != 0) return SelectionRangesText(call);
    // No list of ranges is kept for these yet: 1602 reads empty, the
    // others propose the cell pointer's cell.
    if (PropNumber(call.property) != kPropListNoCell) PropPutText(call, PropRangeText(PointerCell()).c_str());
    return kErrOk;
}
