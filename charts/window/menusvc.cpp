/*
 * Carries out numbered chart menu commands. ChartMenuServicesInstall registers a small handler for
 * each number, which passes that number and the caller's argument words to ChartMenuService; its
 * switch checks the choice and calls the chart setters. Commands work together through
 * ChartCells(): one stores an axis, series or text group in index and later ones read it through
 * Group(), so the selecting command has to come first. Texts and records arrive as far addresses,
 * and the helpers test how far the memory behind them reaches before touching it.
 */
#include "charts/window/menusvc.h"

#include <cstring>
#include <string>

#include "charts/model/assign.h"
#include "charts/model/findranges.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/styles.h"
#include "charts/window/window.h"
#include "core/addin/host.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "model/cells/refnode.h"
#include "platform/kernel/memory.h"

namespace {

constexpr int kAxes = 3;
constexpr int kMenuSeries = 6;       // series a menu group names: 0-5
constexpr int kGroupAllSeries = 6;
constexpr int kTextGroups = 3;
constexpr int kTexts = 16;
constexpr ErrCode kErrExportExists = 9419;

// Picks the extension for an export: 1 gives PIC, other values PNG.
uint16_t g_outputType = 1;

ErrCode Refuse() { return kErrNumberOutOfRange; }

// The axis, series or text group an earlier command stored. It is unsigned, so callers test the
// upper bound only.
uint16_t Group() { return ChartCells().index; }

// A byte setter from a table of the menu's choices.
template <size_t N>
ErrCode FromTable(int code, uint16_t choice, const uint8_t (&table)[N]) {
    if (choice >= N) return Refuse();
    return ChartPropSetTo(code, table[choice]);
}

// A byte setter of axis g: the axis must be one of the chart's three.
ErrCode AxisByte(int base, int value) {
    // The three axes have consecutive codes, so base 28 with axis 2 sets code 30.
    if (Group() >= kAxes) return Refuse();
    return ChartPropSetTo(base + Group(), value);
}

constexpr size_t kTextMax = 512;

// The first word is the offset and the second the selector: 0x0010, 0x1234 gives 0x12340010.
FARADDR FarOf(const uint16_t* w) { return static_cast<FARADDR>(w[0]) | (static_cast<FARADDR>(w[1]) << 16); }

// Whether the byte at a far address can be touched: the address one past
// it still resolves.
bool FarByteThere(FARADDR far) {
    // Offset 0xFFFF is refused because its successor would wrap to 0 within the same selector.
    const uint32_t offset = far & 0xFFFF;
    return offset < 0xFFFF && FarPtr(far) != nullptr &&
           FarPtr(MakeFar(FarSelector(far), static_cast<uint16_t>(offset + 1))) != nullptr;
}

// A caller's zero-terminated text, read no further than its memory reaches
// (at most kTextMax bytes); false for a null or unknown address.
bool FarText(const uint16_t* w, std::string* out) {
    out->clear();
    FARADDR far = FarOf(w);
    if (far == 0 || FarPtr(far) == nullptr) return false;
    // Reaching the limit or the end of the memory is no failure: the text read so far is returned
    // with true. The offset cannot wrap below, since FarByteThere refuses 0xFFFF.
    while (out->size() < kTextMax && FarByteThere(far)) {
        const char c = *static_cast<const char*>(FarPtr(far));
        if (c == 0) break;
        *out += c;
        far = MakeFar(FarSelector(far), static_cast<uint16_t>(FarOffset(far) + 1));
    }
    return true;
}

// The n bytes of a caller's record when all of them are there.
const uint8_t* FarBytes(const uint16_t* w, uint32_t n) {
    const FARADDR far = FarOf(w);
    // The sum is checked before it is cut to 16 bits: offset 0xFFF8 with 10 bytes would wrap to 2.
    // The next line then asks whether the address just past the record resolves.
    if (far == 0 || FarOffset(far) + n > 0xFFFF) return nullptr;
    if (FarPtr(MakeFar(FarSelector(far), static_cast<uint16_t>(FarOffset(far) + n))) == nullptr) return nullptr;
    return static_cast<const uint8_t*>(FarPtr(far));
}

// Writes a text into a caller's buffer as far as its memory reaches, with
// its terminator; false when not even the terminator fits.
bool FarTextPut(FARADDR far, const std::string& text) {
    size_t i = 0;
    // The loop makes one pass more than the text has characters, the last one writing the
    // terminator: "AB" takes three.
    for (; i <= text.size() && i < kTextMax; ++i) {
        if (!FarByteThere(far)) break;
        *static_cast<char*>(FarPtr(far)) = i < text.size() ? text[i] : 0;
        if (i == text.size()) return true;
        far = MakeFar(FarSelector(far), static_cast<uint16_t>(FarOffset(far) + 1));
    }
    // Cut short: the last byte that could be written ends the text.
    if (i == 0) return false;
    // Here far stands one past the last written byte. Stepping back overwrites that character, so
    // with room enough a text of 512 or more keeps 511, and the result is still true.
    far = MakeFar(FarSelector(far), static_cast<uint16_t>(FarOffset(far) - 1));
    *static_cast<char*>(FarPtr(far)) = 0;
    return true;
}

// Runs a service on a text argument; a missing text is refused.
template <typename Fn>
uint32_t WithText(const uint16_t* w, Fn fn) {
    // The copy lives until fn returns, so a service may use the pointer during the call but must
    // not keep it.
    std::string text;
    if (w == nullptr || !FarText(w, &text)) return kErrNumberOutOfRange;
    return fn(text.c_str());
}

// Loads one of the group axis's values into the shared cells and makes its slot current; without a
// chart it succeeds and changes neither. Slot numbers overlap between the kinds: 3 is the high
// real of axis 0 and also the word of axis 2 in the last branch.
ErrCode ManualForEditing(uint16_t choice) {
    const uint16_t g = Group();
    if (g >= kAxes) return Refuse();
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrOk;
    ChartSetterCells& c = ChartCells();
    if (choice < 7) {
        // Choice 2 takes the low limit and the other choices below 7 the high one. Each is a
        // 10-byte real, so axis 1 starts 10 bytes in; slots 0-2 are low, 3-5 high.
        const bool low = choice == 2;
        std::memcpy(c.real, chart + (low ? kChartOffManualLow : kChartOffManualHigh) + 10 * g, 10);
        ChartSlotCurrentSet(static_cast<uint16_t>(low ? g : g + 3));
    } else if (choice == 7) {
        c.word = ChartWordGet(chart, 6 + g);
        ChartSlotCurrentSet(static_cast<uint16_t>(6 + g));
    } else {
        c.word = ChartWordGet(chart, 1 + g);
        ChartSlotCurrentSet(static_cast<uint16_t>(1 + g));
    }
    return kErrOk;
}

// The menu order differs from the index order: choices 0, 1 and 3 select index 1, 0 and 2. Choice
// 2 leaves the index alone and loads word 0 of the chart, or the value 0 without a chart.
ErrCode ScaleMenu(uint16_t choice) {
    ChartSetterCells& c = ChartCells();
    switch (choice) {
    case 0:
        c.index = 1;
        return kErrOk;
    case 1:
        c.index = 0;
        return kErrOk;
    case 2: {
        const uint8_t* chart = ChartCurrent();
        c.word = chart != nullptr ? ChartWordGet(chart, 0) : 0;
        ChartSlotCurrentSet(0);
        return kErrOk;
    }
    case 3:
        c.index = 2;
        return kErrOk;
    default:
        return Refuse();
    }
}

ErrCode TextGroup(ErrCode (*apply)(), uint16_t choice) {
    // The apply routine takes no argument, so the choice travels in the shared cells. It is kept
    // there as a byte, and without the range test 256 would become 0.
    if (Group() >= kTextGroups || choice > 0xFF) return Refuse();
    ChartCells().choice = static_cast<uint8_t>(choice);
    return apply();
}

}  // namespace

// A text linked to a cell comes out as a backslash and the cell's address; otherwise, or when the
// link does not resolve, the stored text is copied. No chart or no text gives an empty string and
// success; a number outside 0-15 is refused.
ErrCode ChartTextCopyOut(int n, std::string* out) {
    out->clear();
    const uint8_t* chart = ChartCurrent();
    if (n < 0 || n >= kTexts) return kErrNumberOutOfRange;
    if (chart == nullptr) return kErrOk;
    const uint32_t node = ChartRangeNode(kChartSlotTextCells + n, ChartFileOf(chart), chart);
    RangeRecord cell{};
    if (node != 0 && RefNodeToRange(node, &cell) == kErrOk) {
        char address[64] = {};
        RangeFormatText(cell, AddrMake(0, 0, AddrSheet(cell.start)), ChartFileOf(chart), address, sizeof address, 0);
        *out = std::string("\\") + address;
        return kErrOk;
    }
    if (const char* t = ChartTextGet(chart, n)) *out = t;
    return kErrOk;
}

// The caller passes no buffer size: the copy ends where its memory does or at kTextMax, and a
// shortened text still counts as success.
ErrCode ChartTextCopy(int n, FARADDR buffer) {
    std::string text;
    if (ErrCode e = ChartTextCopyOut(n, &text)) return e;
    return FarTextPut(buffer, text) ? kErrOk : kErrNumberOutOfRange;
}

uint16_t& ChartOutputType() { return g_outputType; }

const char* ChartPictureExtension(int type) { return type == 1 ? "PIC" : "PNG"; }

// Success means the name is free. An existing file gives kErrExportExists, or 2 when it cannot be
// opened for reading; the file is opened only to find that out.
ErrCode ChartExportTargetCheck(const char* name, const char* defaultExt) {
    if (name == nullptr) return kErrFileBadPath;
    FileSpec spec{};
    if (ErrCode e = FileFindWithDefaults(name, &spec, defaultExt, true)) return e;
    const uint16_t le = FileExists(&spec);
    if (le == kFileErrNotFound) return kErrOk;
    if (le != 0) return FileErrorToMessage(le);
    FileHandle h;
    if (FileOpenRead(&spec, &h, false) != 0) return 2;
    FileClose(&h);
    return kErrExportExists;
}

ErrCode ChartExportTargetCheckTyped(const char* name) {
    FileSpec spec{};
    if (name == nullptr || FileSpecParse(&spec, name, nullptr, nullptr) != kErrOk) return kErrOk;
    ErrCode e = ChartExportTargetCheck(name, ChartPictureExtension(g_outputType));
    // An existing file counts as an error here too, so after it the next check uses PNG in place
    // of PIC.
    if (e != kErrOk && e != 2) g_outputType = 0;
    return e;
}

// The first argument word is the choice, or 0 when w is null; for commands taking a far address it
// is just the low half and is not used. An unknown number returns 0.
uint32_t ChartMenuService(int n, const uint16_t* w) {
    static const uint8_t kTypes[] = {0, 1, 2, 3, 4, 5, 7};
    static const uint8_t kGrid[] = {1, 2, 3, 0};
    static const uint8_t kSecondAxis[] = {0, 1, 2};
    static const uint8_t kAxisOption34[] = {0, 1, 0xFF};
    const uint16_t choice = w != nullptr ? w[0] : 0;
    ChartSetterCells& c = ChartCells();
    switch (n) {
    case 282:
        return FromTable(kChartOffType, choice, kTypes);
    case 283:
    case 284:
    case 285:
        if (choice > 0xFF) return Refuse();
        // The codes do not follow the command order: 284 sets 65 and 285 sets 64.
        return ChartPropSetTo(n == 283 ? 62 : n == 284 ? 65 : 64, choice);
    case 286:
        return ChartPropSetTo(26, choice == 5 ? 2 : 1);
    case 287:
        return FromTable(25, choice, kGrid);
    case 288:
        return FromTable(61, choice, kSecondAxis);
    case 289:
        return AxisByte(28, choice == 0 ? 0 : 0xFF);
    case 290:
        if (choice >= sizeof kAxisOption34) return Refuse();
        return AxisByte(34, kAxisOption34[choice]);
    case 291:
        return AxisByte(37, choice == 0 ? 0 : 1);
    case 292:
        return AxisByte(31, choice == 0 ? 0 : 0xFF);
    case 293:
        return AxisByte(40, choice == 0 ? 0 : 0xFF);
    case 294:
        return TextGroup(ChartTextGroupColour, choice);
    case 295:
        return TextGroup(ChartTextGroupStyle, choice);
    case 296:
        return TextGroup(ChartTextGroupSize, choice);
    case 297:
        return ChartWordSetTo(choice);
    case 298:
        if (choice >= kMenuSeries) return Refuse();
        ChartSlotCurrentSet(static_cast<uint16_t>(choice + 3));
        return kErrOk;
    case 299:
        // Group 6 is allowed here and stands for the six series together.
        if (Group() > kGroupAllSeries) return Refuse();
        return ChartSeriesFormatSet(choice, Group());
    case 300:
        return ChartReset(choice);
    case 301:
        return ChartLabelRangesAll(choice);
    case 302:
        return ChartSeriesColourFixed(choice);
    case 303:
        if (choice > kGroupAllSeries) return Refuse();
        c.index = choice;
        return kErrOk;
    case 304:
        return ManualForEditing(choice);
    case 305:
        return ScaleMenu(choice);
    case 306:
        if (choice > kMenuSeries) return Refuse();
        // Choice 0 is the whole group, stored as 6; choices 1-6 become series 0-5.
        c.index = choice == 0 ? kGroupAllSeries : static_cast<uint16_t>(choice - 1);
        return kErrOk;
    case 307:
        c.value = choice == 4 ? 2 : 1;
        return kErrOk;
    case 308:
        if (choice > kMenuSeries + 1) return Refuse();
        // Choices 0 and 1 both mean kChartSlotX; 2-7 map to slots 25-30.
        ChartSlotCurrentSet(choice <= 1 ? kChartSlotX : static_cast<uint16_t>(choice + 23));
        return kErrOk;
    case 309:
        if (choice >= kMenuSeries) return Refuse();
        ChartSlotCurrentSet(static_cast<uint16_t>(choice + 10));
        return kErrOk;
    case 310:
        if (Group() >= kAxes) return Refuse();
        ChartSlotCurrentSet(static_cast<uint16_t>(Group() + 6));
        return kErrOk;
    case 311: {
        if (Group() >= kAxes) return Refuse();
        ChartSlotCurrentSet(static_cast<uint16_t>(Group() + 1));
        const uint8_t* chart = ChartCurrent();
        c.word = chart != nullptr ? ChartWordGet(chart, Group() + 1) : 0;
        return kErrOk;
    }
    case 312:
        ChartGroupOrientationSet(choice != 0 ? 1 : 0);
        return kErrOk;
    case 317:
        return ChartDeleteAll();
    case 318:
        ChartNameFileReset();
        return kErrOk;
    case 319:
        return ChartWindowOpen();
    case 321:
        ChartWindowClose();
        return kErrOk;
    case 420:
        if (Group() >= kAxes) return Refuse();
        return ChartAxisFormatStore(Group(), static_cast<uint32_t>(w[0]) | (static_cast<uint32_t>(w[1]) << 16));
    case 777:
        return ChartRangeAssign();
    case 778:
        return ChartSeriesRangeAssign();
    case 779:
        return ChartLegendsFromRange();
    case 780:
        return ChartSeriesAxisSet(choice);
    case 781:
        return ChartGroupAssignOriented(choice);
    case 782:
        return ChartSeriesColourByRange();
    case 788:
        return ChartLabelRangeAssign(choice);
    case 911: {
        const uint8_t* real = FarBytes(w, 10);
        if (real == nullptr) return kErrNumberOutOfRange;
        uint8_t copy[10];
        std::memcpy(copy, real, 10);
        return ChartRealSetTo(copy);
    }
    case 1056:
        return WithText(w, [](const char* t) { return ChartExportTargetCheckTyped(t); });
    case 1057:
        return WithText(w, [](const char* t) { return static_cast<ErrCode>(ChartNameCheck(t)); });
    case 1060:
    case 1061:
    case 1062:
    case 1063:
    case 1064:
    case 1065:
    case 1066: {
        static const int kTextOf[] = {12, 13, 9, 10, 11, 14, 15};
        return ChartTextCopy(kTextOf[n - 1060], FarOf(w));
    }
    case 1067:
        return WithText(w, [](const char* t) { return ChartTextSlotSet(t); });
    case 1069:
        if (choice >= kTexts) return Refuse();
        // The first word is the text number, so the buffer address starts at the second.
        return ChartTextCopy(choice, FarOf(w + 1));
    case 1070:
        if (Group() >= kAxes) return Refuse();
        return ChartTextCopy(Group() + 6, FarOf(w));
    case 1074:
        return WithText(w, [](const char* t) { return ChartUseNamed(t); });
    case 1075:
        return WithText(w, [](const char* t) { return ChartSaveAs(t); });
    case 1076:
        return WithText(w, [](const char* t) { return ChartDeleteNamed(t); });
    case 1077:
        return WithText(w, [](const char* t) { return ChartNameExists(t); });
    case 1078:
        // Unlike 1056 this tests for PIC whatever the output type is, and leaves that type alone.
        return WithText(w, [](const char* t) { return ChartExportTargetCheck(t, ChartPictureExtension(1)); });
    default:
        return 0;
    }
}

void ChartMenuServicesInstall() {
    struct Entry {
        int n;
        // Argument words the command takes: 1 for a choice, 2 for a 32-bit value or far address, 3
        // for a number and an address.
        int words;
    };
    static const Entry kEntries[] = {
        {282, 1}, {283, 1}, {284, 1}, {285, 1}, {286, 1}, {287, 1}, {288, 1}, {289, 1}, {290, 1},
        {291, 1}, {292, 1}, {293, 1}, {294, 1}, {295, 1}, {296, 1}, {297, 1}, {298, 1}, {299, 1},
        {300, 1}, {301, 1}, {302, 1}, {303, 1}, {304, 1}, {305, 1}, {306, 1}, {307, 1}, {308, 1},
        {309, 1}, {310, 0}, {311, 0}, {312, 1}, {317, 0}, {318, 0}, {319, 0}, {321, 0}, {420, 2},
        {777, 0}, {778, 0}, {779, 0}, {780, 1}, {781, 1}, {782, 0}, {788, 1}, {911, 2}, {1056, 2},
        {1057, 2}, {1060, 2}, {1061, 2}, {1062, 2}, {1063, 2}, {1064, 2}, {1065, 2}, {1066, 2},
        {1067, 2}, {1069, 3}, {1070, 2}, {1074, 2}, {1075, 2}, {1076, 2}, {1077, 2}, {1078, 2},
    };
    // One handler per number: the table calls without the number.
#define CHART_SVC(num) [](const uint16_t* w) -> uint32_t { return ChartMenuService(num, w); }
    // Matched to kEntries by position, so a new command goes in the same place in both lists.
    static const HostHandler kHandlers[] = {
        CHART_SVC(282), CHART_SVC(283), CHART_SVC(284), CHART_SVC(285), CHART_SVC(286), CHART_SVC(287),
        CHART_SVC(288), CHART_SVC(289), CHART_SVC(290), CHART_SVC(291), CHART_SVC(292), CHART_SVC(293),
        CHART_SVC(294), CHART_SVC(295), CHART_SVC(296), CHART_SVC(297), CHART_SVC(298), CHART_SVC(299),
        CHART_SVC(300), CHART_SVC(301), CHART_SVC(302), CHART_SVC(303), CHART_SVC(304), CHART_SVC(305),
        CHART_SVC(306), CHART_SVC(307), CHART_SVC(308), CHART_SVC(309), CHART_SVC(310), CHART_SVC(311),
        CHART_SVC(312), CHART_SVC(317), CHART_SVC(318), CHART_SVC(319), CHART_SVC(321), CHART_SVC(420),
        CHART_SVC(777), CHART_SVC(778), CHART_SVC(779), CHART_SVC(780), CHART_SVC(781), CHART_SVC(782),
        CHART_SVC(788), CHART_SVC(911), CHART_SVC(1056), CHART_SVC(1057), CHART_SVC(1060), CHART_SVC(1061),
        CHART_SVC(1062), CHART_SVC(1063), CHART_SVC(1064), CHART_SVC(1065), CHART_SVC(1066), CHART_SVC(1067),
        CHART_SVC(1069), CHART_SVC(1070), CHART_SVC(1074), CHART_SVC(1075), CHART_SVC(1076), CHART_SVC(1077),
        CHART_SVC(1078),
    };
#undef CHART_SVC
    // Catches a command missing from one list, but not two in a different order.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == sizeof kEntries / sizeof kEntries[0]);
    for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i) {
        HostServiceInstall(kEntries[i].n, kHandlers[i], kEntries[i].words);
    }
}
