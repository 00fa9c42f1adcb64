// The build loop and its own steps.
#include "charts/builder/build.h"

#include <cstring>
#include <utility>

#include "charts/builder/axes.h"
#include "charts/builder/axisdraw.h"
#include "charts/builder/bounds.h"
#include "charts/builder/elements.h"
#include "charts/builder/layout.h"
#include "charts/builder/legend.h"
#include "charts/builder/pie.h"
#include "charts/builder/plot.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/render/dlist.h"
#include "charts/window/window.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/memory/farmem.h"
#include "display/state/panelerr.h"
#include "frame/modes/status.h"

namespace {

// The state of the build that runs (it lives on ChartBuildRun's stack).
ChartBuildState* g_state = nullptr;
// Holds 1 for the length of ChartBuildTask; while it is nonzero ChartBuildIdle asks for no further
// rebuild.
int g_busy = 0;
// Rewritten by a run once its listener has been asked; a run without a request or chart returns
// earlier and leaves the previous answer standing.
bool g_refused = false;

constexpr uint16_t kRoomStart = 0xC000;
constexpr uint16_t kRoomMin = 0x1500;       // the least height and width of a plot area
constexpr uint32_t kEightUnits = 524280;    // 8 x 65,535
constexpr uint16_t kEightUnitsMin = 1280;
constexpr int kStatusSlot = 2;
constexpr int kPlotGroup = 3;
constexpr uint8_t kPlacementKept = 0x10;

// Each entry is a slot of the kSteps row to run at that position. The horizontal order lays out
// the x axis (slots 10 and 11) ahead of the value scales and again after them; it leaves out slots
// 9, 12, 13 and 14 and repeats 3 and 17 in their stead.
constexpr uint8_t kOrder[2][kChartStepSlots] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
    {0, 10, 11, 4, 5, 1, 6, 7, 8, 2, 3, 3, 10, 11, 15, 16, 17, 17},
};

// The value axis titles and scales stand in slots 1 to 3 and again in 12 to 14, so the vertical
// order lays them out a second time after the titles, footnotes, legend and x axis have run.
#define CHART_AXIS_ROW(x9, x11, series)                                                              \
    {ChartStepInit, ChartStepYAxisTitles, ChartStepY2AxisTitles, ChartStepValueScales, ChartStepTitle, \
     ChartStepTitleBlock, ChartStepFootnote, ChartStepFootnoteBlock, ChartStepLegend, x9,             \
     ChartStepXAxisTitles, x11, ChartStepYAxisTitles, ChartStepY2AxisTitles, ChartStepValueScales,    \
     ChartStepPlotFrame, series, ChartStepFinish}
// The chart's own step sits in slot 6, between two passes of the title, footnote and legend steps.
// If it answers kStepDone, the loop ends there and the second pass does not run.
#define CHART_ROUND_ROW(own)                                                                           \
    {ChartStepInit, ChartStepTitle, ChartStepTitleBlock, ChartStepFootnote, ChartStepFootnoteBlock,    \
     ChartStepLegend, own, ChartStepTitle, ChartStepTitleBlock, ChartStepFootnote,                     \
     ChartStepFootnoteBlock, ChartStepLegend, ChartStepFinish, ChartStepNone, ChartStepNone,           \
     ChartStepNone, ChartStepNone, ChartStepNone}

// The loop calls whatever a slot holds without a null check, so a short row has to be padded with
// ChartStepNone; entries left out would be null pointers.
const ChartStep kSteps[kChartBuildKinds][kChartStepSlots] = {
    CHART_AXIS_ROW(ChartStepNone, ChartStepXLabels, ChartStepSeries),       // 0 line
    CHART_AXIS_ROW(ChartStepNone, ChartStepXLabels, ChartStepSeries),       // 1 bar
    CHART_AXIS_ROW(ChartStepXScale, ChartStepXScale, ChartStepSeries),      // 2 XY
    CHART_AXIS_ROW(ChartStepNone, ChartStepXLabels, ChartStepSeries),       // 3
    CHART_ROUND_ROW(ChartPieStep),                                          // 4 pie
    CHART_AXIS_ROW(ChartStepNone, ChartStepXLabels, ChartStepHlco),         // 5 high-low-close-open
    CHART_AXIS_ROW(ChartStepNone, ChartStepXLabels, ChartStepSeries),       // 6
    CHART_AXIS_ROW(ChartStepNone, ChartStepXLabels, ChartStepMixed),        // 7 mixed
    CHART_ROUND_ROW(ChartRadarStep),                                        // 8 radar
    {ChartStepEmpty, ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone,
     ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone,
     ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone, ChartStepNone},  // 9 reserved
    {ChartStepInit, ChartStepTitle, ChartStepTitleBlock, ChartStepFootnote, ChartStepFootnoteBlock,
     ChartStepLegend, ChartStepKeepPlotArea, ChartStepTitle, ChartStepTitleBlock, ChartStepFootnote,
     ChartStepFootnoteBlock, ChartStepKeepPlotArea, ChartStepLegendLate, ChartStepPlotFrame, ChartStepFinish,
     ChartStepNone, ChartStepNone, ChartStepNone},                          // 10 (type 11)
};

#undef CHART_AXIS_ROW
#undef CHART_ROUND_ROW

// The build's state: the run's, or the one a caller began itself.
ChartBuildState* State() { return g_state != nullptr ? g_state : ChartBuildCurrent(); }

// The rectangle lies inside the state's layout record as four 16-bit words: left, top, right,
// bottom. The pointer is good only as long as that state lives.
uint8_t* PlotRect() { return State() != nullptr ? State()->layout + kLayoutOffPlotRect : nullptr; }

void PlotRectSet(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    if (uint8_t* r = PlotRect()) {
        MemWr16(r, left);
        MemWr16(r + 2, top);
        MemWr16(r + 4, right);
        MemWr16(r + 6, bottom);
    }
}

// Phase 0 asks before the build and hands back the listener's answer, of which ChartBuildRun takes
// 1 as a refusal; without a listener it is 0. Any other phase reports completion and answers 0.
uint16_t BuildEvent(uint16_t phase, uint16_t kind) {
    uint16_t word = kind;
    if (phase == 0) return EventBeforeBit(kEventChartBuild) ? EventNotify(kEventChartBuild, &word) : 0;
    if (EventAfterBit(kEventChartBuild)) EventNotifyPost(kEventChartBuild, 0, &word);
    return 0;
}

// Grows [lo, hi] to at least kRoomMin by half the shortfall on each side,
// as far as each side can move.
void GrowSpan(uint16_t* lo, uint16_t* hi) {
    if (*hi < *lo) std::swap(*lo, *hi);
    // One pass is enough away from the borders: 10000..12000 is 3376 short, so each side moves
    // 1688 and gives 8312..13688. At a border one side cannot move, and the loop goes on halving
    // the rest: 0..1000 becomes 0..3188, then 0..4282, until 0..5376.
    while (*hi - *lo < kRoomMin) {
        // Rounding up keeps the step at 1 or more, so a shortfall of 1 still closes.
        uint32_t half = (kRoomMin - (*hi - *lo) + 1) / 2;
        uint16_t newLo = static_cast<uint16_t>(*lo > half ? *lo - half : 0);
        uint16_t newHi = static_cast<uint16_t>(*hi + half < 65535u ? *hi + half : 65535u);
        if (newLo == *lo && newHi == *hi) break;
        *lo = newLo;
        *hi = newHi;
    }
}

// A plot placed by hand keeps its stored rectangle, grown to the least
// plot size and stored back.
void PlotPlacedByHand(uint8_t* chart) {
    uint8_t* p = chart + kChartOffPlacementParams + 8 * kPlotGroup;
    uint16_t left = MemRd16(p), top = MemRd16(p + 2), right = MemRd16(p + 4), bottom = MemRd16(p + 6);
    GrowSpan(&left, &right);
    // The y axis points up, so bottom is the low end of the span. Edges stored the wrong way round
    // come back swapped.
    GrowSpan(&bottom, &top);
    MemWr16(p, left);
    MemWr16(p + 2, top);
    MemWr16(p + 4, right);
    MemWr16(p + 6, bottom);
    uint8_t& code = chart[kChartOffPlacement + kPlotGroup];
    // The two top bits of the placement code survive; the lower six are replaced by
    // kPlacementKept.
    code = static_cast<uint8_t>((code & 0xC0) | kPlacementKept);
    PlotRectSet(left, top, right, bottom);
}

// The plot area left by a step is checked; a too small one restarts the
// build with less room, and an exhausted room aborts it.
int RoomCheck(int result, unsigned* divisor) {
    // Runs after each step, whatever the step answered, so even a finished step is turned into a
    // restart when it leaves the plot too small. An abort is never softened to a restart.
    ChartBuilder& b = ChartB();
    const ChartPlotArea& p = b.plot;
    auto check = [&](uint16_t high, uint16_t low, uint16_t size, uint16_t* limit) {
        // The first comparison keeps the subtraction from going below zero when the edge is under
        // kRoomMin.
        if (high >= kRoomMin && high - kRoomMin >= low) return;
        if (result != kStepAbort) result = kStepRestart;
        // Once the room is under a quarter of size, the divisor doubles so that the remaining
        // tries run out quickly. With size 1280 the room goes 49152, 16384, 5461, 1820, 606, 202,
        // then 33 (divisor 6), 2 (12) and 0 (24), which aborts. The divisor is shared by both
        // directions and kept across restarts.
        if (size / 4 > *limit) *divisor *= 2;
        *limit = static_cast<uint16_t>(*limit / *divisor);
        if (*limit == 0) result = kStepAbort;
    };
    check(p.top, p.bottom, b.s1, &b.roomV);
    check(p.right, p.left, b.s2, &b.roomH);
    return result;
}

// Every chunk of the list is freed; the head stays, all its entries
// inactive.
void ListEmpty() {
    if (ChartElements().head == nullptr) return;
    ChartElementsReset();
    for (uint16_t code = 0; code < kElementCodes; ++code) ChartElementFree(code);
}

void ViewEnd() {
    ChartBuilder& b = ChartB();
    // ChartBuildLoop and ChartBuildRun both call this; the flag makes the second call do nothing.
    // The call in ChartBuildRun matters when the setup prepared the view but could not get a head
    // block, since the loop is then skipped.
    if (!b.viewBegun) return;
    b.viewBegun = false;
    ChartViewBuildEnd();
}

bool ForWindow(const ChartBuildRequest* r) { return r != nullptr && (r->flags & kRequestWindow) != 0; }

// Runs one series step over a slot range with the given modes.
void HlcoRun(uint8_t first, uint8_t end, uint16_t draw, uint16_t place, uint16_t group, uint16_t family) {
    // The mode words and slot range stay changed afterwards, and the result of ChartStepSeries is
    // not looked at: ChartStepHlco puts the range back and finds a failed allocation through the
    // writer's failed flag.
    ChartBuilder& b = ChartB();
    ChartBuildState* s = State();
    s->drawMode = draw;
    s->placeMode = place;
    s->groupMode = group;
    s->familyMode = family;
    b.slotFirst = first;
    b.slotEnd = end;
    ChartStepSeries();
}

}  // namespace

ChartStep ChartStepAt(int kind, int slot) {
    // A position outside the table yields the step that does nothing, so the caller always gets a
    // callable pointer.
    if (kind < 0 || kind >= kChartBuildKinds || slot < 0 || slot >= kChartStepSlots) return ChartStepNone;
    return kSteps[kind][slot];
}

int ChartStepOrderSlot(int order, int position) {
    if (order < 0 || order > 1 || position < 0 || position >= kChartStepSlots) return -1;
    return kOrder[order][position];
}

// ---- Requests and task 6 ----------------------------------------------------------

int ChartBuildStart(ChartBuildRequest* request) {
    ChartB().request = request;
    // The flag has to be set before the task runs, because ChartBuildTask ignores a request that
    // is not pending.
    if (request != nullptr) request->flags |= kRequestPending;
    TaskRequestUnlessMacro(kTaskChartRebuild);
    return 0;
}

int ChartBuildRun() {
    ChartBuilder& b = ChartB();
    ChartBuildRequest* r = b.request;
    if (r == nullptr || r->chart == nullptr) return 0;
    // A refused build must leave the picture as it is: the listener is
    // asked before anything of the request's list is touched.
    ChartBuildState kindOnly;
    // A throwaway state is enough to learn the kind for the listener; g_state is not set until the
    // build has been let through.
    int kind = ChartBuildKind(r->chart, &kindOnly);
    r->kind = static_cast<uint16_t>(kind >= 0 ? kind : r->chart[kChartOffType]);
    g_refused = BuildEvent(0, r->kind) == 1;
    if (g_refused) {
        // A chart object's request stops being current when refused, and the window's takes its
        // place. A refused window request stays current and pending, which is what ChartBuildIdle
        // looks for.
        if (!ForWindow(r)) {
            b.request = ChartWindowRequest();
            b.target = nullptr;
        }
        return 1;
    }

    // The reset also wipes the request pointer, hence the assignment right after it.
    ChartBuilderReset();
    b.request = r;
    ChartBuildState state;
    g_state = &state;
    int made = ChartBuildSetup();
    if (made) ChartBuildLoop();
    ViewEnd();
    ChartBuildEnd();
    // The state dies with this function, so both g_state and the request's layout pointer, which
    // points into it, are cleared before returning.
    g_state = nullptr;
    r->layout = nullptr;
    return made;
}

int ChartBuildSetup() {
    ChartBuilder& b = ChartB();
    ChartBuildRequest* r = b.request;
    if (r == nullptr || g_state == nullptr) return 0;
    b.target = r->target;
    // viewBegun survives a restart, so the view is prepared once per run although the setup may
    // run several times.
    if (b.target != nullptr && b.target->kind == 0 && !b.viewBegun) {
        ChartViewBuildBegin();
        b.viewBegun = true;
    }
    // Kind, flags and a cleared layout record; the steps begin again from
    // here after a restart.
    if (ChartBuildBegin(g_state, r->chart)) {
        r->kind = g_state->kind;
    } else {
        // A type byte beyond the known ones keeps its value: the loop
        // aborts on it without running a step.
        *g_state = ChartBuildState{};
        g_state->chart = r->chart;
        r->kind = r->chart[kChartOffType];
    }
    // Needed before the first step: ChartBuildLoop picks the order of the slots from these flags.
    b.buildFlags = g_state->flags;
    r->layout = g_state->layout;
    // On a restart this drops the chunks of the abandoned pass, so the new pass starts from an
    // empty list.
    if (r->list != 0) {
        ChartDlFreeAll(ChartDlNearOf(r->list));
        r->list = 0;
        r->aux = 0;
    }
    // Both pointers may still name the block just freed; clearing them first means a failed
    // allocation below leaves nothing dangling.
    ChartElements().head = nullptr;
    b.head = nullptr;
    ChartDlW() = ChartDlWriter{};
    uint8_t* head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
    if (head == nullptr) return 0;
    r->list = ChartDlFarOf(head);
    b.head = head;
    ChartElementsReset();
    ChartElements().head = head;
    return 1;
}

void ChartBuildLoop() {
    ChartBuilder& b = ChartB();
    ChartBuildRequest* r = b.request;
    if (r == nullptr) return;
    unsigned divisor = 3;
    int position = 0;
    int order = (b.buildFlags & kBuildFlagHorizontal) ? 1 : 0;
    int kind = r->kind;
    int result = kStepAbort;
    // A larger kind has no row in the table, so it falls through with the initial kStepAbort. Type
    // 11 is mapped to its own row first.
    if (kind <= 11) {
        if (kind == 11) kind = kBuildKind11;
        // Set once, outside the loop: the setup and ChartStepInit leave the rooms alone, so a
        // restart works with the reduced values.
        b.roomV = b.roomH = kRoomStart;
        for (;;) {
            if (position >= kChartStepSlots) {
                result = kStepDone;
                break;
            }
            int slot = kOrder[order][position++];
            result = kSteps[kind][slot]();
            // A step may overlook a failed allocation; the writer's flag overrides its answer.
            if (ChartDlW().failed) result = kStepAbort;
            if (ChartElementMarksMade()) ChartElementsWrap();
            result = RoomCheck(result, &divisor);
            if (result == kStepGoOn) continue;
            if (result != kStepRestart) break;
            // Both orders begin with slot 0, so ChartStepInit resets the plot area before any
            // other step of the new pass.
            position = 0;
            if (!ChartBuildSetup()) {
                result = kStepAbort;
                break;
            }
        }
    }
    // A step such as ChartStepHlco answers kStepDone and ends the loop ahead of the row's closing
    // slot, so the plot rectangle is finished here.
    if (result == kStepDone && (ChartStepFinish() == kStepAbort || ChartDlW().failed)) result = kStepAbort;
    bool aborted = result == kStepAbort;
    if (aborted) {
        // The window's request loses its list altogether, while a chart object keeps its head
        // block and so still has a valid, empty list.
        if (ForWindow(r)) {
            ChartBuildFail(false);
        } else {
            ListEmpty();
        }
    }
    ViewEnd();
    if (!aborted) BuildEvent(1, r->kind);
    // Cleared after an abort too; otherwise the idle tick would start the same failing build again
    // and again.
    r->flags &= static_cast<uint8_t>(~kRequestPending);
    if (ForWindow(r)) {
        StatusMessageClear(kStatusSlot);
        ChartDlClear();
        // Asked for after a failure as well, so that the window is redrawn from the request's
        // present list.
        TaskRequest(kTaskChartDraw);
        return;
    }
    b.request = ChartWindowRequest();
    b.target = nullptr;
}

void ChartBuildFail(bool message) {
    if (message) {
        StatusMessageClear(kStatusSlot);
        StatusErrorShow(kErrChartBuild, kStatusSlot);
    } else {
        BeepDefault();
    }
    // Works on the current request, so a failure must be handled before the window's request is
    // made current again.
    ChartRequestListFree(0);
    if (ChartBuildRequest* r = ChartB().request) {
        r->flags &= static_cast<uint8_t>(~kRequestPending);
        r->state |= kRequestStateFailed;
    }
}

void ChartBuildFailMessage() { ChartBuildFail(true); }

// The argument comes back only when there is no current request; otherwise the answer is 0.
// Builder pointers to the freed head are cleared along with it.
int ChartRequestListFree(int value) {
    ChartBuilder& b = ChartB();
    ChartBuildRequest* r = b.request;
    if (r == nullptr) return value;
    if (r->list != 0) {
        uint8_t* head = ChartDlNearOf(r->list);
        if (head == ChartElements().head) ChartElements().head = nullptr;
        if (head == b.head) b.head = nullptr;
        ChartDlFreeAll(head);
    }
    r->list = 0;
    r->aux = 0;
    return 0;
}

bool ChartBuildRefused() { return g_refused; }

void ChartBuildTask() {
    // Saved and restored rather than zeroed, so a nested call does not end the busy state of the
    // outer one.
    int saved = g_busy;
    g_busy = 1;
    ChartBuildRequest* r = ChartB().request;
    if (r != nullptr && (r->flags & kRequestPending) && r->chart == nullptr) {
        // No current chart: the window shows nothing.
        ChartRequestListFree(0);
        r->flags &= static_cast<uint8_t>(~kRequestPending);
        if (ForWindow(r)) TaskRequest(kTaskChartDraw);
    } else if (r != nullptr && (r->flags & kRequestPending)) {
        // An answer of 0 means that the loop never ran, so the request is still current and
        // pending, and the failure call clears it. A refusal answers 1 and leaves it pending.
        if (ChartBuildRun() == 0) {
            ChartBuildFailMessage();
            ChartB().request = ChartWindowRequest();
        }
    }
    g_busy = saved;
}

void ChartBuildIdle() {
    ChartBuildRequest* r = ChartB().request;
    if (g_busy == 0 && r != nullptr && (r->flags & kRequestPending)) TaskRequestUnlessMacro(kTaskChartRebuild);
}

int ChartBuildBusy() { return g_busy; }

// ---- The loop's own steps -----------------------------------------------------------

int ChartStepInit() {
    ChartBuilder& b = ChartB();
    ChartBuildRequest* r = b.request;
    ChartBuildState* state = State();
    if (state == nullptr || r == nullptr || !ChartBuildBegin(state, r->chart)) return kStepAbort;
    ChartBuildState& s = *state;
    b.buildFlags = s.flags;
    bool horizontal = (s.flags & kBuildFlagHorizontal) != 0;
    b.horizontal = horizontal;

    // Eight output units in virtual units, along and across the chart.
    const ChartOutputTarget* t = b.target;
    uint16_t extA = t != nullptr ? static_cast<uint16_t>(t->ext1High - t->ext1Low) : 0;
    uint16_t extB = t != nullptr ? static_cast<uint16_t>(t->ext2High - t->ext2Low) : 0;
    // An empty extent would be a division by zero in the next step.
    if (extA == 0 || extB == 0) return kStepAbort;
    // Extent 200 gives 524280 / 200 = 2621; extent 640 would give 819 and is raised to 1280;
    // extent 5 would give 104856 and is cut to 65535.
    auto eight = [](uint16_t extent) {
        uint32_t v = kEightUnits / extent;
        if (v < kEightUnitsMin) v = kEightUnitsMin;
        return static_cast<uint16_t>(v > 65535 ? 65535 : v);
    };
    // A horizontal chart is laid out upright and turned when written, so its two extents trade
    // places.
    b.s1 = eight(horizontal ? extB : extA);
    b.s2 = eight(horizontal ? extA : extB);

    b.plot = ChartPlotArea{};
    ChartPlotAreaDerive();
    bool round = s.kind == kBuildPie || s.kind == kBuildRadar || s.kind == kBuildKind11;
    // Pie, radar and kind 11 rows contain no value scale step, so they have no first pass to wait
    // for.
    b.firstPass = !round;
    b.valueTable = s.valueTable;
    b.legendAtRight = (r->chart[kChartOffPlacement + 2] & 0x04) != 0 && !s.valueTable ? 1 : 0;
    b.gridPending = true;
    b.slotFirst = 0;
    b.slotEnd = kChartSeriesSlots - 1;
    b.axisFirst = 0;
    b.axisEnd = 3;
    b.partFirst = 0;
    // The end is exclusive: draw modes 0, 7 and 8 begin parts 0 to 2, the others parts 0 and 1.
    b.partEnd = s.drawMode == 0 || s.drawMode == 7 || s.drawMode == 8 ? 3 : 2;

    ChartElementList& list = ChartElements();
    std::memcpy(list.order, s.order, sizeof list.order);
    std::memcpy(list.slotKind, s.slotKind, sizeof list.slotKind);
    list.valueTable = s.valueTable;
    list.threeD = s.threeD;

    if (ChartPlacedByHand(kPlotGroup)) PlotPlacedByHand(r->chart);

    // An axis whose manual high lies below its manual low has no scale
    // that could place a value.
    if (ChartSeriesBounds() != 0) return kStepAbort;
    if (MemRd16(s.layout + kLayoutOffLongest) == 0) return kStepAbort;
    // An axis no series uses is set to an empty scale.
    for (int a = 0; a < 3; ++a) ChartAxisScaleSetup(a);
    return kStepGoOn;
}

int ChartStepFinish() {
    const uint8_t* rect = PlotRect();
    if (rect == nullptr) return kStepDone;
    uint16_t left = MemRd16(rect), top = MemRd16(rect + 2), right = MemRd16(rect + 4), bottom = MemRd16(rect + 6);
    ChartEstimateInput in;
    // Having no element to write to is no error unless the writer has failed.
    if (ChartElementBegin(0, 32, in) == nullptr) return ChartDlW().failed ? kStepAbort : kStepDone;
    if (ChartDlPutBox(kDlRectNoBack, left, top, right, bottom, kDlFlagsVisible) != kErrOk) return kStepAbort;
    // A plot placed by hand keeps the rectangle the chart stores; an automatic one is recorded
    // there.
    if (!ChartPlacedByHand(kPlotGroup)) ChartPlacementStore(kPlotGroup, left, top, right, bottom);
    return kStepDone;
}

int ChartStepHlco() {
    ChartBuilder& b = ChartB();
    if (State() == nullptr) return kStepDone;
    ChartBuildState& s = *State();
    const uint8_t* chart = s.chart;
    b.partFirst = 0;
    b.partEnd = 3;
    bool volume = ChartSeriesRangeExists(4) != 0;
    if ((chart[kChartOffAxisFlags] & (kChartAxisMajorGrid | kChartAxisMinorGrid)) || !volume) {
        // The grid is drawn here, ahead of the series, and no longer counts as pending. With
        // volume bars and no x grid flags it stays pending.
        b.gridPending = false;
        if (ChartAxisGrid() == kStepAbort || ChartDlW().failed) return kStepAbort;
    }
    // With the value table the volume bars get the lower third of the plot.
    const ChartPlotArea whole = b.plot;
    bool split = (chart[kChartOffFrameFlags] & kChartFrameValueTable) != 0;
    // With the default edges the height is 61438, a third is 20479 and the border lies at 22527:
    // prices above it, volume below.
    uint16_t third = static_cast<uint16_t>(whole.bottom + whole.height / 3);
    if (split) {
        b.plot.bottom = third;
        ChartPlotAreaDerive();
    }
    HlcoRun(0, 2, kDrawLine, kPlaceCentred, 7, kFamilyHlco);
    // The boxes need both slots 2 and 3; if either is missing, each slot is run as a line on its
    // own.
    if (s.hlcoVariant && ChartSeriesRangeExists(2) && ChartSeriesRangeExists(3)) {
        HlcoRun(2, 4, kDrawHlcoBoxes, kPlaceBars, kGroupStacked, 1);
    } else {
        HlcoRun(2, 3, kDrawLine, kPlaceCentred, 7, kFamilyHlco);
        HlcoRun(3, 4, kDrawLine, kPlaceCentred, 7, kFamilyHlco);
    }
    bool lines = false;
    for (int slot = 5; slot < kChartMaxSeries && !lines; ++slot) lines = ChartSeriesRangeExists(slot) != 0;
    if (lines) HlcoRun(5, kChartMaxSeries, kDrawLine, kPlaceCentred, 7, 0);
    if (split) {
        // The upper part raised the bottom edge, so the full area is put back before the top is
        // lowered.
        b.plot = whole;
        b.plot.top = third;
        ChartPlotAreaDerive();
    }
    HlcoRun(4, 5, kDrawBars, kPlaceBars, kGroupSideBySide, 1);
    // The copy includes width, height and centre, so nothing has to be derived again.
    if (split) b.plot = whole;
    if (s.hlcoVariant) {
        s.drawMode = kDrawHlcoBoxes;
        s.placeMode = kPlaceBars;
        s.groupMode = kGroupStacked;
        s.familyMode = 1;
    }
    b.slotFirst = 0;
    b.slotEnd = kChartSeriesSlots - 1;
    return ChartDlW().failed ? kStepAbort : kStepDone;
}

int ChartStepEmpty() {
    // A reserved chart type shows an empty plot and says so with a beep.
    BeepDefault();
    const ChartPlotArea p{};
    // The edges are the defaults of ChartPlotArea, not zeros; kStepDone then lets the loop close
    // the list normally.
    PlotRectSet(p.left, p.top, p.right, p.bottom);
    return kStepDone;
}

int ChartStepNone() { return kStepGoOn; }

int ChartStepKeepPlotArea() {
    ChartBuilder& b = ChartB();
    uint8_t* rect = PlotRect();
    if (rect == nullptr) return kStepGoOn;
    // Left and right travel one way or the other: from the stored rectangle into the plot area
    // when placed by hand, otherwise from the plot area into the layout record. Top and bottom are
    // not touched.
    if (ChartPlacedByHand(kPlotGroup)) {
        b.plot.left = MemRd16(rect);
        b.plot.right = MemRd16(rect + 4);
        ChartPlotAreaDerive();
    } else {
        MemWr16(rect, b.plot.left);
        MemWr16(rect + 4, b.plot.right);
    }
    return kStepGoOn;
}

int ChartStepLegendLate() {
    // A legend at the right keeps the layout of its first run in slot 5; any other is laid out
    // again.
    if (ChartB().legendAtRight) return kStepGoOn;
    return ChartStepLegend();
}

// The x axis of an XY chart is a value axis: its scale is set up with the
// others by ChartStepInit and its tick labels are laid out with the value
// scales, so its own slots have nothing left to do.
int ChartStepXScale() { return kStepGoOn; }
