// The set-information command: a setting named by keyword (texts 6941..
// of the resource store, matched as keyword run 82) and its new value. The
// dialogs and toggles of the program record their settings as such lines,
// so each setting a user can change there plays back here: the control
// panel, status bar, scroll bars, frame and sheet tabs, the split of the
// window, zero display, the currencies, single step and trace.
//
// A keyword's position picks its row below: the property id the setting
// is read and set by, the keyword run its values are words of, and who
// sets it. Most settings go through the property layer; the window view's
// own (scroll bars, frame, tabs, split) and a few the layer does not apply
// have setters here. Settings of printing, which this program does not
// have, answer as any command of a missing part does.
#include <cstdio>
#include <cstdlib>

#include "commands/macro/helpers.h"
#include "commands/macrocmds/common.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/props/props.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/views/viewquery.h"
#include "platform/win.h"

namespace macrocmds {
namespace {

// Who sets a row's property.
enum class Setter : uint8_t {
    kLayer,        // the property layer (PropApply)
    kSplitKind,
    kSplitRows,
    kSplitColumns,
    kScrollBars,
    kFrame,
    kSheetTabs,
    kZeroDisplay,  // zeros shown as blank, as 0, or as a text
    kZeroText,
    kSheetCurrency,
    kMissing,      // a part of the program that is not there (printing, the icon palette)
};

// The setting name whose element index picks the sort key: its range.
constexpr int kInfoSortKeyRange = 18;

struct InfoRow {
    uint16_t index;
    InfoProp prop;
    int16_t valueRun;   // -1: no run; 0: yes/no words in pairs
    Setter setter;
};
constexpr InfoRow kInfoRows[] = {
    {0, {0x3002, 0x21C2}, -1, Setter::kLayer},
    {2, {0x6000, 0x5331}, 73, Setter::kLayer},
    {4, {0x4000, 0x2101}, -1, Setter::kLayer},
    {kInfoSortKeyRange, {0x301C, 475}, -1, Setter::kLayer},
    {37, {0x2000, 0x0005}, -1, Setter::kLayer},
    {41, {0x6000, 1035}, 0, Setter::kLayer},              // single step
    {42, {0x6000, 1036}, 0, Setter::kLayer},              // trace
    {43, {0x6800, 0x0385}, 0, Setter::kMissing},          // landscape pages
    {44, {0x6800, 900}, 54, Setter::kMissing},            // how pages are fitted
    {45, {0x5817, 613}, -1, Setter::kMissing},            // page scale
    {46, {0x6800, 1153}, 0, Setter::kMissing},
    {48, {0x6800, 1165}, 0, Setter::kMissing},
    {50, {0x2008, 35}, -1, Setter::kMissing},             // footer: centre, left, right
    {51, {0x2000, 34}, -1, Setter::kMissing},
    {52, {0x2010, 36}, -1, Setter::kMissing},
    {53, {0x6800, 1154}, 0, Setter::kMissing},
    {54, {0x2009, 32}, -1, Setter::kMissing},             // header: centre, left, right
    {55, {0x2001, 25}, -1, Setter::kMissing},
    {56, {0x2011, 33}, -1, Setter::kMissing},
    {57, {0xA810, 0x0148}, -1, Setter::kLayer},
    {61, {0x7900, 0x0641}, -1, Setter::kMissing},         // print range
    {90, {0x6000, 1052}, 0, Setter::kLayer},              // control panel
    {91, {0x6000, 1051}, 0, Setter::kLayer},              // status bar
    {95, {0x6800, 1159}, 0, Setter::kScrollBars},
    {96, {0x6800, 0}, 0, Setter::kMissing},               // icon palette
    {97, {0x6800, 1164}, 0, Setter::kFrame},
    {98, {0x6800, 1160}, 0, Setter::kSheetTabs},
    {100, {0x6000, 780}, 31, Setter::kSplitKind},
    {101, {0x5800, 627}, -1, Setter::kSplitRows},
    {103, {0x5800, 628}, -1, Setter::kSplitColumns},
    {116, {0x6000, 823}, 85, Setter::kZeroDisplay},
    {118, {0x2000, 1}, -1, Setter::kZeroText},
    {131, {0x6000, 834}, 88, Setter::kSheetCurrency},
    {140, {0x6000, 839}, 88, Setter::kLayer},             // the program's default currency
    {157, {0x2000, 0x003B}, -1, Setter::kLayer},
};

// Keyword runs of list-valued properties that no set-information keyword
// names (the property layer's own).
struct ValueRun {
    InfoProp prop;
    int16_t run;
};
constexpr ValueRun kValueRuns[] = {
    {{0x6010, 0x0312}, 15}, {{0x6006, 0x0305}, 23}, {{0x600B, 0x0333}, 95},
    {{0x2000, 0x0010}, 56}, {{0xA800, 0x014D}, 87},
};

const InfoRow* RowOf(int index) {
    for (const InfoRow& row : kInfoRows) {
        if (row.index == index) return &row;
    }
    return nullptr;
}

uint16_t Category(const InfoProp& p) { return p.category & 0xF000; }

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

// Zeros as the default-settings page shows them: 0 blank, 1 shown as 0,
// 2 shown as a text (the text itself comes with the zero-text setting; a
// sheet without one meanwhile shows them blank).
ErrCode ZeroDisplaySet(int32_t value) {
    int sheet = ModelPaneCurrentSheet();
    switch (value) {
        case 0: return GlobalZeroBlank(sheet);
        case 1: return GlobalZeroOff(sheet);
        case 2: return SheetAttrTextGet(sheet, nullptr, 0) ? kErrOk : GlobalZeroBlank(sheet);
        default: return kErrFontNotSet;
    }
}

ErrCode ZeroTextSet() {
    const char* text = Given(1) && Arg(1).text != nullptr ? Arg(1).text : "";
    return GlobalZeroLabelSet(ModelPaneCurrentSheet(), text);
}

// The current sheet's own currency: the value is the currency's position
// in the list of currencies (currency n is at n - 1).
ErrCode SheetCurrencySet(int32_t value) {
    int sheet = ModelPaneCurrentSheet();
    if (ErrCode e = SealedCheck(sheet)) return e;
    if (ErrCode e = SheetDefaultStyleSet(sheet, 128, value + 1)) return e;
    WindowsRepaint(2, 1);
    return kErrOk;
}

// The window's frame of column letters and row numbers.
ErrCode FrameShow(bool show) {
    WindowView* view = WindowViewCurrent();
    if (view == nullptr) return kErrOk;
    bool shown = view->frameStyle != kFrameNone;
    if (shown == show) return kErrOk;
    view->frameStyle = show ? kFrameStandard : kFrameNone;
    SheetWindowRelayout(true);
    return kErrOk;
}

// Sets a row's property by its own setter; -1 when the layer sets it.
int OwnSet(const InfoRow& row, int32_t value) {
    switch (row.setter) {
        case Setter::kSplitKind: return SplitKindSet(value);
        case Setter::kSplitRows: return SplitPlaceSet(true, value);
        case Setter::kSplitColumns: return SplitPlaceSet(false, value);
        case Setter::kScrollBars: ScrollBarsShow(value != 0); return kErrOk;
        case Setter::kSheetTabs: TabsShow(value != 0); return kErrOk;
        case Setter::kFrame: return FrameShow(value != 0);
        case Setter::kZeroDisplay: return ZeroDisplaySet(value);
        case Setter::kZeroText: return ZeroTextSet();
        case Setter::kSheetCurrency: return SheetCurrencySet(value);
        case Setter::kMissing: return kErrMacroUnknownCommand;
        case Setter::kLayer: break;
    }
    return -1;
}

ErrCode CmdInfoSet() {
    const InfoRow* row = RowOf(Keyword(0, -1));
    if (row == nullptr) return kErrFontNotSet;
    if (row->setter == Setter::kMissing) return kErrMacroUnknownCommand;
    const InfoProp& p = row->prop;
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
    int result = OwnSet(*row, value);
    if (result < 0) {
        // A list setting ("NAME[n]") hands its element on in the status word.
        uint16_t status = row->index == kInfoSortKeyRange ? static_cast<uint16_t>(CmdInfoElementIndex()) : 0;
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

void InfoSetCommandInstall() { CmdBodySet(3900, CmdInfoSet); }

}  // namespace macrocmds

InfoProp InfoPropEntry(int index) {
    const macrocmds::InfoRow* row = macrocmds::RowOf(index);
    return row != nullptr ? row->prop : InfoProp{};
}

int InfoValueRun(const InfoProp& p) {
    for (const macrocmds::InfoRow& row : macrocmds::kInfoRows) {
        if (row.prop.category == p.category && row.prop.property == p.property) return row.valueRun;
    }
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
