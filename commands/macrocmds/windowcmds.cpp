// Macro command bodies for what the mouse does to a worksheet window: row
// heights set and fitted, columns hidden and shown again, and the window
// settings that the set-information command names by keyword (the split of
// the window and where it lies). The recorder writes these lines while the
// user drags a border or a split box, so each body leaves the window and
// the sheet as the drag left them.
#include <cstdio>
#include <cstdlib>

#include "commands/macro/helpers.h"
#include "commands/macrocmds/common.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/props/props.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "model/views/rowfit.h"
#include "platform/win.h"

namespace macrocmds {
namespace {

// ---- row heights ----

// Height of each row of r in points (1..255). The baseline keeps its
// distance from the top of the row, as when the row's border is dragged.
ErrCode RowHeightApply(const RangeRecord& r, void* ctx) {
    const int points = *static_cast<const int*>(ctx);
    for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
        for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
            uint16_t word = RowHeightGet(sheet, row);
            if ((word & 0xFF) == points) continue;
            int ascent = (word & 0xFF) - static_cast<int>(RowHeightSecond());
            if (ascent < 0) ascent = 0;
            if (ErrCode err = RowHeightSet(sheet, row, static_cast<uint16_t>(points), static_cast<uint16_t>(ascent))) {
                return err;
            }
        }
    }
    return kErrOk;
}

ErrCode CmdRowHeight() {
    int points = Int(0, 0);
    if (points < 1) return kErrValueBelowMinimum;
    if (points > 255) return kErrValueAboveMaximum;
    return ForEachTarget(1, RowHeightApply, &points);
}

// Each row of the target as tall as its tallest font needs.
ErrCode RowFitApply(const RangeRecord& r, void*) {
    RangeRecord rows = RangeMake(AddrMake(0, AddrRow(r.start), AddrSheet(r.start)),
                                 AddrMake(kMaxColumn, AddrRow(r.end), AddrSheet(r.end)));
    return ModelFitRowHeights(rows, 0, 1);
}

ErrCode CmdRowFit() { return ForEachTarget(0, RowFitApply, nullptr); }

// ---- hidden columns ----

ErrCode HideApply(const RangeRecord& r, void*) {
    return ColHide(AddrSheet(r.start), AddrSheet(r.end), AddrColumn(r.start), AddrColumn(r.end));
}
ErrCode ShowApply(const RangeRecord& r, void*) {
    return ColUnhide(AddrSheet(r.start), AddrSheet(r.end), AddrColumn(r.start), AddrColumn(r.end));
}

ErrCode CmdColumnsHide() { return ForEachTarget(0, HideApply, nullptr); }
ErrCode CmdColumnsShow() { return ForEachTarget(0, ShowApply, nullptr); }

// ---- the window's split ----

// Split kinds as the split keyword's values name them.
constexpr int kSplitValueOnePane = 0;
constexpr int kSplitValueNone = 4;
constexpr int kSplitValueUnchanged = 5;

ErrCode SplitKindSet(int value) {
    if (value == kSplitValueUnchanged) return kErrOk;
    bool linked = LinkedScrollQuery() == 1;
    if (DisplayStateLive().paneCount > 1) SplitClear();
    if (value == kSplitValueOnePane || value == kSplitValueNone) return kErrOk;
    if (value < kSplitAbove || value > kSplitPerspective) return kErrFontNotSet;
    if (SplitWindow(value, linked) == 0) return kErrOk;
    // The pointer leaves no room to split at: the window is split in its
    // middle instead. A recorded split is always followed by the line that
    // puts the split where the user left it, so the first place is moot.
    SheetWindowRecord* r = WindowCurrent();
    if (value == kSplitPerspective || r == nullptr || r->children == nullptr) return kErrFontNotSet;
    RECT area{};
    GetClientRect(r->children->area, &area);
    bool above = value == kSplitAbove;
    int middle = (above ? area.bottom - area.top : area.right - area.left) / 2;
    WindowSplitAt(above, middle, linked);
    return PaneLayoutKind() == value ? kErrOk : kErrFontNotSet;
}

// The split moved to a pixel offset: from the window's top edge (caption
// included) for one pane above the other, from the sheet area's left for
// side by side. Only the matching layout moves; any other is left alone.
ErrCode SplitPlaceSet(bool above, int value) {
    if (PaneLayoutKind() != (above ? kSplitAbove : kSplitSideBySide)) return kErrOk;
    SheetWindowRecord* r = WindowCurrent();
    if (r == nullptr || r->children == nullptr) return kErrOk;
    RECT window{};
    GetWindowRect(r->window, &window);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    int available, least;
    if (above) {
        available = window.bottom - window.top - GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
        least = caption + r->children->charHeight;
    } else {
        available = window.right - window.left - GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
        least = GetSystemMetrics(SM_CXBORDER) + 5 * r->children->charWidth;
    }
    if (value > available) return kErrValueAboveMaximum;
    if (value < least) return kErrValueBelowMinimum;
    WindowSplitAt(above, above ? value - caption : value, LinkedScrollQuery() == 1);
    return kErrOk;
}

// ---- set information ----

// The setting name whose element index picks the sort key: its range.
constexpr uint16_t kInfoSortKeyRange = 18;

// Property numbers the window's own routines serve.
constexpr uint16_t kPropSplitKind = 780;
constexpr uint16_t kPropSplitRowPixels = 627;
constexpr uint16_t kPropSplitColumnPixels = 628;

// The set-information keywords are texts 6941.. of the resource store; a
// keyword's position picks its row here. Rows whose keyword has no text
// cannot be named by a macro and are left out.
struct InfoRow {
    uint16_t index;
    InfoProp prop;
};
constexpr InfoRow kInfoRows[] = {
    {0, {0x3002, 0x21C2}},   {2, {0x6000, 0x5331}},   {4, {0x4000, 0x2101}},
    {kInfoSortKeyRange, {0x301C, 475}},               {37, {0x2000, 0x0005}},
    {43, {0x6800, 0x0385}},  {57, {0xA810, 0x0148}},  {61, {0x7900, 0x0641}},  {100, {0x6000, kPropSplitKind}},
    {101, {0x5800, kPropSplitRowPixels}},             {103, {0x5800, kPropSplitColumnPixels}},
    {157, {0x2000, 0x003B}},
};

// Keyword runs whose texts are the values of a list-valued property; run 0
// means the values are not matched by keyword.
struct ValueRun {
    InfoProp prop;
    int16_t run;
};
constexpr ValueRun kValueRuns[] = {
    {{0x6010, 0x0312}, 15}, {{0x6006, 0x0305}, 23}, {{0x6000, 0x5331}, 73}, {{0x600B, 0x0333}, 95},
    {{0x2000, 0x0010}, 56}, {{0xA800, 0x014D}, 87}, {{0x6000, kPropSplitKind}, 31},
};

uint16_t Category(const InfoProp& p) { return p.category & 0xF000; }

// The display serves the categories whose action bits say so.
bool DisplayServes(const InfoProp& p) {
    switch (p.category & 0x0E00) {
    case 0x0600: case 0x0800: case 0x0A00: case 0x0C00: case 0x0E00: return true;
    default: return false;
    }
}

// The value argument as a whole number: written as one, or a text that is
// one. 9231 for anything else.
ErrCode WholeNumber(int i, int32_t* out) {
    const ArgSlot& a = Arg(i);
    if (!Given(i)) return kErrPropNotWholeNumber;
    if ((a.type & kArgNumber) != 0 && !ArgIsKeyword(a.type)) {
        *out = Int(i, 0);
        return kErrOk;
    }
    if (a.text == nullptr || *a.text == 0) return kErrPropNotWholeNumber;
    char* end = nullptr;
    long v = std::strtol(a.text, &end, 10);
    while (end != nullptr && *end == ' ') ++end;
    if (end == nullptr || *end != 0) return kErrPropNotWholeNumber;
    *out = static_cast<int32_t>(v < -2147483647L ? -2147483647L : v > 2147483647L ? 2147483647L : v);
    return kErrOk;
}

// The value argument as a position in the property's keyword run.
ErrCode ListValue(int i, const InfoProp& p, int32_t* out) {
    const ArgSlot& a = Arg(i);
    if (!Given(i)) return kErrFontNotSet;
    if (ArgIsKeyword(a.type)) {
        *out = a.keyword;
        return kErrOk;
    }
    int run = InfoValueRun(p);
    if (run > 0 && a.text != nullptr) {
        int index = KeywordRunMatch(a.text, run);
        if (index < 0) return kErrFontNotSet;
        *out = index;
        return kErrOk;
    }
    return WholeNumber(i, out);
}

// What the window's own routines set; -1 when the property is not theirs.
int WindowPropertySet(const InfoProp& p, int32_t value) {
    switch (PropNumber(p.property)) {
    case kPropSplitKind: return SplitKindSet(value);
    case kPropSplitRowPixels: return SplitPlaceSet(true, value);
    case kPropSplitColumnPixels: return SplitPlaceSet(false, value);
    default: return -1;
    }
}

ErrCode CmdInfoSet() {
    InfoProp p = InfoPropEntry(Keyword(0, -1));
    if (p.category == 0) return kErrFontNotSet;
    char buffer[512] = {};
    int32_t value = 0;
    ErrCode err = kErrOk;
    switch (Category(p)) {
    case kPropWindow:
        err = WholeNumber(1, &value);
        if (err == kErrOk) std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
        break;
    case kPropState:
        err = ListValue(1, p, &value);
        buffer[0] = static_cast<char>(value);
        buffer[1] = 0;
        break;
    case kPropRange:
        // A range setting takes the range's text, as its dialog field holds it.
        if (IsRange(1)) {
            RangeFormatTextIn(Arg(1).range, CellPointerGet(), buffer, sizeof buffer, 0);
        } else if (Given(1) && Arg(1).text != nullptr) {
            std::snprintf(buffer, sizeof buffer, "%s", Arg(1).text);
        }
        break;
    default:
        if (Given(1) && Arg(1).text != nullptr) std::snprintf(buffer, sizeof buffer, "%s", Arg(1).text);
        break;
    }
    if (err != kErrOk) return err;
    int result = WindowPropertySet(p, value);
    if (result < 0) {
        // No setter of the display's own is built for its other settings.
        if (DisplayServes(p)) return kErrFontNotSet;
        // A list setting ("NAME[n]") hands its element on in the status word.
        uint16_t status = Keyword(0, -1) == kInfoSortKeyRange ? static_cast<uint16_t>(CmdInfoElementIndex()) : 0;
        result = PropApply(p.property, p.category, buffer, &status, -1);
    }
    // A setter's warning only sounds; the command still succeeds.
    if (result >= 1 && result <= 254) {
        MessageBeep(0);
        return kErrOk;
    }
    return static_cast<ErrCode>(result);
}

}  // namespace

void WindowCommandsInstall() {
    CmdBodySet(3900, CmdInfoSet);
    CmdBodySet(3973, CmdRowHeight);
    CmdBodySet(3974, CmdColumnsHide);
    CmdBodySet(3976, CmdColumnsShow);
    CmdBodySet(3990, CmdRowFit);
}

}  // namespace macrocmds

InfoProp InfoPropEntry(int index) {
    for (const macrocmds::InfoRow& row : macrocmds::kInfoRows) {
        if (row.index == index) return row.prop;
    }
    return InfoProp{};
}

int InfoValueRun(const InfoProp& p) {
    for (const macrocmds::ValueRun& v : macrocmds::kValueRuns) {
        if (v.prop.category == p.category && v.prop.property == p.property) return v.run;
    }
    return -1;
}

uint16_t InfoValueArgKind(int index) {
    InfoProp p = InfoPropEntry(index);
    switch (p.category & 0xF000) {
    case 0x2000: return 8;
    case 0x3000: case 0x7000: return 16;
    case 0x4000: return 4;
    case 0x5000: return 132;
    case 0x6000: {
        int run = InfoValueRun(p);
        return static_cast<uint16_t>(264 + 512 * (run < 0 ? 0 : run));
    }
    case 0xA000: return 12;
    default: return 8;
    }
}
