// Where the blocks of a chart sit: the stored rectangles of the title
// block, the footnote block, the legend and the plot, which the chart's
// editor shows and moves; the plot rectangle of the layout record; the span
// helpers that fit a block into its rectangle; and the framed boxes drawn
// over the blocks.
#include <cstring>
#include <utility>

#include "charts/builder/layout.h"
#include "charts/builder/layout_internal.h"
#include "charts/builder/series.h"
#include "charts/model/record.h"
#include "charts/model/styles.h"
#include "charts/render/dlist.h"
#include "core/memory/farmem.h"

namespace {

// Keeps block positions in two records: the placement rectangles and flags live in the chart
// record, the plot rectangle in the build's layout record. The accessors look up the current build
// on every call, so without one the getters answer zeros and the setters do nothing. The span
// helpers work on plain numbers in int and bring the results back into 16 bits. ChartFrameBox
// takes its style through ChartPartDlStyle, then writes style, box and optional frame to the
// display list in that order.
constexpr uint8_t kPlacedByHand = 0x30;

// Style bytes of a new chart's boxes and of the plot frame.
constexpr uint8_t kBoxDefault[8] = {0xFF, 0x01, 0x00, 0xFF, 0x0F, 0x02, 0xFF, 0x02};
constexpr uint8_t kFrameDefault[8] = {0xFF, 0x01, 0x00, 0xFF, 0x0F, 0x02, 0xFF, 0x00};

uint8_t* Chart() {
    ChartBuildState* b = ChartBuildCurrent();
    return b ? b->chart : nullptr;
}

}  // namespace

uint16_t ChartPlotRectGet(int edge) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || edge < 0 || edge > 3) return 0;
    return MemRd16(b->layout + kLayoutOffPlotRect + 2 * edge);
}

void ChartPlotRectSet(int edge, uint16_t value) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || edge < 0 || edge > 3) return;
    MemWr16(b->layout + kLayoutOffPlotRect + 2 * edge, value);
}

// The outputs are zeroed before the checks, so a caller gets an empty rectangle for a bad group.
// Each group takes 8 bytes, so group 2 starts 16 bytes in.
void ChartPlacementGet(int group, uint16_t* left, uint16_t* top, uint16_t* right, uint16_t* bottom) {
    const uint8_t* chart = Chart();
    *left = *top = *right = *bottom = 0;
    if (!chart || group < 0 || group > 3) return;
    const uint8_t* p = chart + kChartOffPlacementParams + 8 * group;
    *left = MemRd16(p);
    *top = MemRd16(p + 2);
    *right = MemRd16(p + 4);
    *bottom = MemRd16(p + 6);
}

void ChartPlacementStore(int group, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    uint8_t* chart = Chart();
    if (!chart || group < 0 || group > 3) return;
    uint8_t* p = chart + kChartOffPlacementParams + 8 * group;
    MemWr16(p, left);
    MemWr16(p + 2, top);
    MemWr16(p + 4, right);
    MemWr16(p + 6, bottom);
}

// Either of the two bits in the mask is enough.
bool ChartPlacedByHand(int group) {
    const uint8_t* chart = Chart();
    return chart && group >= 0 && group <= 3 && (chart[kChartOffPlacement + group] & kPlacedByHand) != 0;
}

void ChartSpanClamp(uint16_t* lo, uint16_t* hi, uint16_t min, uint16_t max) {
    int l = *lo, h = *hi;
    if (l < min) {
        h += min - l;
        l = min;
    }
    if (h > max) {
        l -= h - max;
        h = max;
    }
    // A span wider than the range ends up cut to it: [150, 300] in [100, 200] first becomes [50,
    // 200], then [100, 200].
    if (l < min) l = min;
    *lo = static_cast<uint16_t>(l);
    *hi = static_cast<uint16_t>(h);
}

// Reversed ends are swapped first. At a page limit the span is shifted, not cut, so it keeps its
// width: [100, 200] widened to 400 gives -50 to 350, then 0 to 400.
void ChartSpanWiden(uint16_t* lo, uint16_t* hi, uint16_t width) {
    if (*hi < *lo) std::swap(*lo, *hi);
    if (*hi - *lo >= width) return;
    int mid = *lo + (*hi - *lo) / 2;
    int l = mid - width / 2, h = l + width;
    if (l < 0) {
        h -= l;
        l = 0;
    }
    if (h > 65535) {
        l -= h - 65535;
        h = 65535;
    }
    *lo = static_cast<uint16_t>(l < 0 ? 0 : l);
    *hi = static_cast<uint16_t>(h);
}

// Unlike ChartSpanWiden this cuts at the limits: mid 100 with width 400 gives 0 to 300, narrower
// than asked.
void ChartSpanCentre(uint16_t* lo, uint16_t* hi, uint16_t mid, uint16_t width) {
    int l = mid - width / 2, h = l + width;
    *lo = static_cast<uint16_t>(l < 0 ? 0 : l);
    *hi = static_cast<uint16_t>(h > 65535 ? 65535 : h);
}

void ChartPartDlStyle(int part, int index, ChartDlStyle* style) {
    uint8_t bytes[8];
    // Defaults go in first because a part may store fewer than 8 bytes; the bytes it does not
    // store keep these values.
    std::memcpy(bytes, part == kChartPartFrame ? kFrameDefault : kBoxDefault, sizeof bytes);
    const uint8_t* chart = Chart();
    int offset = 0;
    int n = ChartPartStyleOffset(part, index, &offset);
    const uint8_t* block = chart ? ChartPtrGet(chart, kChartOffStyleBlock) : nullptr;
    if (block && n > 0 && n <= 8 && offset >= 0 && offset + n <= static_cast<int>(kChartStyleBlockBytes))
        std::memcpy(bytes, block + offset, static_cast<size_t>(n));
    else if (n == 3)
        bytes[3] = 0xFF;
    *style = ChartStyleOfBytes(bytes);
}

int ChartFrameBox(int part, uint8_t flags, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    ChartDlStyle style;
    ChartPartDlStyle(part, 0, &style);
    uint8_t frameColour = 0xFF, frameStyle = 0;
    const uint8_t* chart = Chart();
    int offset = 0;
    const uint8_t* block = chart ? ChartPtrGet(chart, kChartOffStyleBlock) : nullptr;
    // Frame colour and style are bytes 6 and 7, so a part with a shorter style has no frame.
    if (ChartPartStyleOffset(part, 0, &offset) == 8) {
        const uint8_t* bytes = block ? block + offset : (part == kChartPartFrame ? kFrameDefault : kBoxDefault);
        frameColour = bytes[6];
        frameStyle = bytes[7];
    }
    if (ChartDlPutStyle(flags, style) != kErrOk ||
        ChartDlPutBox(kDlRect5, left, bottom, right, top, flags) != kErrOk)
        return kErrMemFull;
    // Style 0 writes no frame records at all; that is the default of the plot frame part.
    if (frameStyle != 0) {
        if (ChartDlPutImmediate(kDlFrameStyle, flags, static_cast<uint8_t>(frameStyle & kDlLenMask)) != kErrOk ||
            ChartDlPutByte(kDlFrameColour, flags, frameColour) != kErrOk ||
            ChartDlPutBox(kDlFrame, left, bottom, right, top, flags) != kErrOk)
            return kErrMemFull;
    }
    return 0;
}
