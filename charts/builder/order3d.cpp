// The order in which the series of a 3-D chart are played, so that what
// lies in front is drawn over what lies behind, and the placement of data
// labels by drawing style.
#include <cstring>

#include "charts/builder/builder.h"
#include "charts/builder/elements.h"
#include "charts/builder/order3d.h"
#include "charts/builder/pie.h"
#include "charts/builder/series.h"
#include "charts/render/dlist.h"
#include "core/memory/farmem.h"

namespace {

// The per-kind order of side-by-side 3-D bars: the series of the first y
// axis before those of the second.
int KindRank(uint8_t plotKind) { return plotKind == 2 ? 1 : 0; }

void Exchange(uint8_t* a, uint8_t* b) {
    uint8_t t = *a;
    *a = *b;
    *b = t;
}

}  // namespace

void ChartSeriesOrder3d() {
    ChartBuildState* b = ChartBuildCurrent();
    if (b == nullptr || !b->threeD || b->inDepth || b->drawMode != kDrawBars) return;
    const ChartBuilder& B = ChartB();
    // The series of the pass that have values.
    int slots[kChartMaxSeries];
    int n = 0;
    for (int s = B.slotFirst; s < B.slotEnd && s < kChartMaxSeries; ++s) {
        if (b->range[s] != 0) slots[n++] = s;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (b->order[slots[j]] < b->order[slots[i]]) Exchange(&b->order[slots[i]], &b->order[slots[j]]);
        }
    }
    // Within that order the first axis's series go first: exchange the
    // order bytes of a pair whose kinds stand the wrong way round.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            uint8_t* a = &b->order[slots[i]];
            uint8_t* c = &b->order[slots[j]];
            if (KindRank(b->plotKind[slots[i]]) > KindRank(b->plotKind[slots[j]]) && *a < *c) Exchange(a, c);
        }
    }
    ChartElementList& list = ChartElements();
    for (int s = 0; s < kChartMaxSeries; ++s) list.order[s] = b->order[s];
}

uint8_t* ChartOverlapGroup(int series, int category) {
    uint8_t* data = ChartElementFind(ChartSeriesElementCode(series, 0));
    if (data == nullptr || category < 0) return nullptr;
    uint8_t* block = nullptr;
    uint32_t n = ChartDlBlockData(data, &block);
    uint64_t at = static_cast<uint64_t>(data - block) + uint64_t{kOverlapGroupBytes} * static_cast<uint32_t>(category);
    // The group must lie whole before the chunk's link back.
    if (n < kDlLinkBytes || at + kOverlapGroupBytes > n - kDlLinkBytes) return nullptr;
    uint8_t* group = block + at;
    return group[0] == kDlMarker && (group[1] & kDlLenMask) >= 2 ? group : nullptr;
}

void ChartSeriesOverlap3d(int drawKind) {
    ChartBuildState* b = ChartBuildCurrent();
    if (b == nullptr || !b->threeD) return;
    int series[kChartMaxSeries];
    int count = 0;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (b->plotKind[s] == drawKind && MemRd16(b->layout + kLayoutOffSeriesValues + 2 * s) != 0 &&
            ChartSeriesHasChunk(s))
            series[count++] = s;
    }
    uint16_t longest = MemRd16(b->layout + kLayoutOffLongest);
    uint8_t swap[kOverlapGroupBytes];
    for (int category = 0; category < longest; ++category) {
        for (int i = 0; i < count; ++i) {
            for (int j = i + 1; j < count; ++j) {
                uint8_t* early = ChartOverlapGroup(series[i], category);
                uint8_t* late = ChartOverlapGroup(series[j], category);
                if (early == nullptr || late == nullptr) continue;
                if (MemRd16(late + 2) >= MemRd16(early + 2)) continue;
                // The smaller value's faces are played later, over the larger's.
                std::memcpy(swap, early, kOverlapGroupBytes);
                std::memcpy(early, late, kOverlapGroupBytes);
                std::memcpy(late, swap, kOverlapGroupBytes);
            }
        }
    }
}

uint8_t ChartSeriesLabelPlace(int series) {
    ChartBuildState* b = ChartBuildCurrent();
    if (b == nullptr || series < 0 || series >= kChartMaxSeries) return kLabelAbove;
    uint8_t style = ChartSeriesDrawStyle(series);
    uint8_t place = ChartSeriesAttr(b->chart, series, 55);
    return ChartLabelPlaceOf(style, place);
}

uint8_t ChartLabelPlaceOf(uint8_t style, uint8_t place) {
    constexpr uint8_t N = 255;
    struct Row {
        uint8_t style;
        uint8_t fallback;
        uint8_t places[5];   // by placement byte: centre, right, below, left, above
    };
    // Inside a stack or an area only the centre keeps the label on its own
    // value; a box of the high-low-close-open variant has room beside it.
    static const Row kRows[] = {
        {0, kLabelAbove, {0, 1, 2, 3, 4}},
        {1, kLabelAbove, {0, 1, 2, 3, 4}},
        {3, kLabelCentre, {0, N, N, N, N}},
        {5, kLabelRight, {0, 1, N, 3, N}},
        {10, kLabelCentre, {0, N, N, N, N}},
    };
    for (const Row& r : kRows) {
        if (r.style != style) continue;
        if (place > 4 || r.places[place] == N) return r.fallback;
        return r.places[place];
    }
    return place > 4 ? kLabelAbove : place;
}
