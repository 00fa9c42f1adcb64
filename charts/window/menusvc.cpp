#include "charts/window/menusvc.h"

#include <cstring>

#include "charts/model/assign.h"
#include "charts/model/findranges.h"
#include "charts/model/names.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/styles.h"
#include "charts/window/window.h"
#include "core/addin/host.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "platform/kernel/memory.h"

namespace {

constexpr int kAxes = 3;
constexpr int kMenuSeries = 6;       // series a menu group names: 0-5
constexpr int kGroupAllSeries = 6;
constexpr int kTextGroups = 3;
constexpr int kTexts = 16;
constexpr ErrCode kErrExportExists = 9419;

uint16_t g_outputType = 1;

ErrCode Refuse() { return kErrNumberOutOfRange; }

uint16_t Group() { return ChartCells().index; }

// A byte setter from a table of the menu's choices.
template <size_t N>
ErrCode FromTable(int code, uint16_t choice, const uint8_t (&table)[N]) {
    if (choice >= N) return Refuse();
    return ChartPropSetTo(code, table[choice]);
}

// A byte setter of axis g: the axis must be one of the chart's three.
ErrCode AxisByte(int base, int value) {
    if (Group() >= kAxes) return Refuse();
    return ChartPropSetTo(base + Group(), value);
}

const char* FarText(const uint16_t* w) {
    const FARADDR far = static_cast<FARADDR>(w[0]) | (static_cast<FARADDR>(w[1]) << 16);
    return static_cast<const char*>(FarPtr(far));
}

ErrCode ManualForEditing(uint16_t choice) {
    const uint16_t g = Group();
    if (g >= kAxes) return Refuse();
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr) return kErrOk;
    ChartSetterCells& c = ChartCells();
    if (choice < 7) {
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
    if (Group() >= kTextGroups || choice > 0xFF) return Refuse();
    ChartCells().choice = static_cast<uint8_t>(choice);
    return apply();
}

}  // namespace

uint16_t& ChartOutputType() { return g_outputType; }

const char* ChartPictureExtension(int type) { return type == 1 ? "PIC" : "PNG"; }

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
    if (e != kErrOk && e != 2) g_outputType = 0;
    return e;
}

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
        c.index = choice == 0 ? kGroupAllSeries : static_cast<uint16_t>(choice - 1);
        return kErrOk;
    case 307:
        c.value = choice == 4 ? 2 : 1;
        return kErrOk;
    case 308:
        if (choice > kMenuSeries + 1) return Refuse();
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
        const uint8_t* real = reinterpret_cast<const uint8_t*>(FarText(w));
        if (real == nullptr) return kErrNumberOutOfRange;
        return ChartRealSetTo(real);
    }
    case 1056:
        return ChartExportTargetCheckTyped(FarText(w));
    case 1057:
        return static_cast<uint32_t>(ChartNameCheck(FarText(w)));
    case 1067:
        return ChartTextSlotSet(FarText(w));
    case 1074:
        return ChartUseNamed(FarText(w));
    case 1075:
        return ChartSaveAs(FarText(w));
    case 1076:
        return ChartDeleteNamed(FarText(w));
    case 1077:
        return ChartNameExists(FarText(w));
    case 1078:
        return ChartExportTargetCheck(FarText(w), ChartPictureExtension(1));
    default:
        return 0;
    }
}

void ChartMenuServicesInstall() {
    struct Entry {
        int n;
        int words;
    };
    static const Entry kEntries[] = {
        {282, 1}, {283, 1}, {284, 1}, {285, 1}, {286, 1}, {287, 1}, {288, 1}, {289, 1}, {290, 1},
        {291, 1}, {292, 1}, {293, 1}, {294, 1}, {295, 1}, {296, 1}, {297, 1}, {298, 1}, {299, 1},
        {300, 1}, {301, 1}, {302, 1}, {303, 1}, {304, 1}, {305, 1}, {306, 1}, {307, 1}, {308, 1},
        {309, 1}, {310, 0}, {311, 0}, {312, 1}, {317, 0}, {318, 0}, {319, 0}, {321, 0}, {420, 2},
        {777, 0}, {778, 0}, {779, 0}, {780, 1}, {781, 1}, {782, 0}, {788, 1}, {911, 2}, {1056, 2},
        {1057, 2}, {1067, 2}, {1074, 2}, {1075, 2}, {1076, 2}, {1077, 2}, {1078, 2},
    };
    // One handler per number: the table calls without the number.
#define CHART_SVC(num) [](const uint16_t* w) -> uint32_t { return ChartMenuService(num, w); }
    static const HostHandler kHandlers[] = {
        CHART_SVC(282), CHART_SVC(283), CHART_SVC(284), CHART_SVC(285), CHART_SVC(286), CHART_SVC(287),
        CHART_SVC(288), CHART_SVC(289), CHART_SVC(290), CHART_SVC(291), CHART_SVC(292), CHART_SVC(293),
        CHART_SVC(294), CHART_SVC(295), CHART_SVC(296), CHART_SVC(297), CHART_SVC(298), CHART_SVC(299),
        CHART_SVC(300), CHART_SVC(301), CHART_SVC(302), CHART_SVC(303), CHART_SVC(304), CHART_SVC(305),
        CHART_SVC(306), CHART_SVC(307), CHART_SVC(308), CHART_SVC(309), CHART_SVC(310), CHART_SVC(311),
        CHART_SVC(312), CHART_SVC(317), CHART_SVC(318), CHART_SVC(319), CHART_SVC(321), CHART_SVC(420),
        CHART_SVC(777), CHART_SVC(778), CHART_SVC(779), CHART_SVC(780), CHART_SVC(781), CHART_SVC(782),
        CHART_SVC(788), CHART_SVC(911), CHART_SVC(1056), CHART_SVC(1057), CHART_SVC(1067), CHART_SVC(1074),
        CHART_SVC(1075), CHART_SVC(1076), CHART_SVC(1077), CHART_SVC(1078),
    };
#undef CHART_SVC
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == sizeof kEntries / sizeof kEntries[0]);
    for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i) {
        HostServiceInstall(kEntries[i].n, kHandlers[i], kEntries[i].words);
    }
}
