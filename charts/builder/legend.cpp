// The chart legend: measuring the entries, choosing one or two rows (or
// columns), writing texts and samples, taking the legend's room from the
// plot area and framing the block.
#include "charts/builder/legend.h"

#include <algorithm>
#include <cstring>

#include "calc/engine/valstack.h"
#include "charts/builder/builder.h"
#include "charts/builder/elements.h"
#include "charts/builder/layout.h"
#include "charts/builder/plot.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/model/styles.h"
#include "charts/render/dlshapes.h"
#include "core/memory/farmem.h"

namespace {

constexpr uint16_t kCodeFrame = 196;
// Text and sample codes are these bases plus the slot. The bases are 23 apart, so a slot number of
// 23 or more would make a text code run into the sample codes.
constexpr uint16_t kCodeText = 197;
constexpr uint16_t kCodeSample = 220;
constexpr int kLegendGroup = 2;
constexpr uint32_t kOffLegendPlacement = kChartOffPlacement + kLegendGroup;
constexpr uint32_t kOffLegendRect = kChartOffPlacementParams + 8 * kLegendGroup;
// Either of two bits means placed by hand. kPlotFollows is one of them, so a legend whose plot
// follows it also counts as placed by hand.
constexpr uint8_t kPlacedByHand = 0x30;
constexpr uint8_t kPlotFollows = 0x20;
constexpr uint8_t kAtRightBit = 0x04;
constexpr uint16_t kRowRoom = 61440;
constexpr uint16_t kEntryGap = 1280;
constexpr uint16_t kColumnRoom = 32768;
constexpr uint8_t kNoLegend = 254;
constexpr uint16_t kUnlimited = 0xFFFF;
constexpr int kAlignTable = 9;
constexpr int kMarkerByte = 9;   // the marker symbol in a line series' style

// Clamps where a plain cast would wrap: a position pushed below 0 stays at the edge instead of
// jumping to the far side.
uint16_t U16(long v) { return static_cast<uint16_t>(std::clamp<long>(v, 0, 65535)); }

// The plot area's edges as the picture shows them: a horizontal chart's
// layout is written as (x, y) -> (y, 65535 - x).
struct Edges {
    long left, right, bottom, top;
};
// Lets LegendLayout work in picture directions for both orientations. In a horizontal chart a
// layout right of 57000 is a picture bottom of 8535. The two setters below undo the same mapping.
Edges PictureEdges() {
    const ChartPlotArea& p = ChartB().plot;
    if (!ChartB().horizontal) return {p.left, p.right, p.bottom, p.top};
    return {p.bottom, p.top, 65535L - p.right, 65535L - p.left};
}
void PictureBottomSet(long v) {
    ChartPlotArea& p = ChartB().plot;
    if (ChartB().horizontal) p.right = U16(65535 - v);
    else p.bottom = U16(v);
    ChartPlotAreaDerive();
}
void PictureRightSet(long v) {
    ChartPlotArea& p = ChartB().plot;
    if (ChartB().horizontal) p.top = U16(v);
    else p.right = U16(v);
    ChartPlotAreaDerive();
}
// The legend texts' alignment: of layout word 7, or of the word that
// replaces it while the legend at the right is laid out.
uint8_t LegendAlign() {
    // Only the low five bits are the alignment. Both words that ChartLegendAtRight puts in place
    // give 13 here, so the texts align alike in either orientation.
    uint16_t word = ChartTextLayoutWord(7);
    return static_cast<uint8_t>(word & 0x1F);
}

bool IsPie(const ChartBuildState* b) { return b->familyMode == kFamilyPie; }
// For these kinds ChartStepLegend itself lays out a legend at the right; for the others it leaves
// that to the axis title steps.
bool OwnLegendStep(const ChartBuildState* b) {
    return b->kind == kBuildPie || b->kind == kBuildRadar || b->kind == kBuildKind11;
}

// A pie's entries name categories, so they share the font of element 16, which the value table
// also uses for category labels. Series above 16 fall back to font 0.
uint16_t LegendFont(const uint8_t* chart, int slot, bool pie) {
    if (pie) return ChartTextFontGet(chart, 16);
    return ChartTextFontGet(chart, slot <= 16 ? slot : 0);
}

// Whether series slot s of a chart with axes gets an entry.
bool SeriesListed(const ChartBuildState* b, int s) {
    if (!b->range[s] || b->slotKind[s] == 3) return false;
    // In this kind the first four series work together. In the variant only series 2 and 3 are
    // listed, and only when both have a range; otherwise any of the four needs values in series 0
    // and 1. Series from 4 on are listed as usual.
    if (b->kind != kBuildHlco || s > 3) return true;
    auto values = [&](int t) { return MemRd16(b->layout + kLayoutOffSeriesValues + 2 * t) != 0; };
    if (b->hlcoVariant) return s >= 2 && b->range[2] && b->range[3];
    return values(0) && values(1);
}

// The sample of a series by its drawing style and slot kind.
void SampleKind(const ChartBuildState* b, int s, ChartLegendEntry* e) {
    uint8_t style = IsPie(b) ? 4 : ChartSeriesDrawStyle(s);
    uint8_t kind = b->slotKind[s];
    e->sample = kDlLine;
    e->marker = false;
    e->sizeClass = 13;
    switch (style) {
    case 0:
        if (b->threeD) e->sample = kDlRect5;
        else if (kind == 2) e->sample = kDlMarkAt, e->sizeClass = 14;
        else if (kind == 0) e->marker = true, e->sizeClass = 15;
        break;
    case 1: case 3: case 4: case 10: case 11:
        e->sample = kDlRect5;
        break;
    case 5:
        if (!b->hlcoVariant || s == 2 || s == 3) e->sample = kDlRect5;
        break;
    default:
        break;
    }
}

// Measures a text in its font; an unmeasurable one counts as the extent.
uint16_t TextWidth(uint16_t font, const char* text, int n, uint16_t extent) {
    ChartViewFontSet(font, false);
    int32_t w = ChartTextWidth(n, text);
    if (w < 0 || w > extent) return extent;
    return static_cast<uint16_t>(w);
}

// A line style buffer (colour, width, style) or the six fill bytes of a
// filled series or slice as the writer's style.
ChartDlStyle StyleOf(const uint8_t* buf, bool filled) {
    ChartDlStyle st;
    st.lineColour = buf[0];
    st.lineWidth = buf[1];
    st.lineStyle = buf[2];
    if (filled) {
        st.fillBack = buf[3];
        st.fillFore = buf[4];
        st.fillPattern = buf[5];
    } else {
        // An unfilled sample has no fill bytes to read, so the line colour also serves as its fill
        // colour.
        st.fillFore = buf[0];
    }
    return st;
}

void WriteEntry(const ChartBuildState* b, const ChartLegendLayout& lay, const ChartLegendEntry& e, bool table,
                uint8_t align) {
    // rowY is the bottom of the entry and E its height. A text that cannot be begun does not stop
    // the sample, while a sample that cannot be begun ends the entry.
    const uint16_t E = lay.entry, w = lay.sampleWidth;
    bool pie = IsPie(b);
    ChartEstimateInput in;
    in.legendTexts = true;
    in.pie = pie;
    if (ChartElementBegin(static_cast<uint16_t>(kCodeText + e.slot), 8, in)) {
        ChartDlTextAttrs attrs;
        attrs.font = LegendFont(b->chart, e.slot, pie);
        attrs.align = table ? kAlignTable : align;
        ChartDlPutText(&attrs, kDlFlagsVisible, e.textX, e.rowY, e.text, e.length);
    }
    uint16_t sampleCode = static_cast<uint16_t>(kCodeSample + e.slot);
    // The old sample is dropped first, so that none from an earlier layout remains if the new one
    // cannot be begun.
    ChartElementFree(sampleCode);
    if (!ChartElementBegin(sampleCode, e.sizeClass, in)) return;

    uint8_t buf[kChartStyleBufferBytes] = {};
    bool filled = e.sample == kDlRect5;
    if (pie) ChartPartStyleGet(kChartPartPieSlice, e.slot, buf);
    else ChartPartStyleGet(kChartPartSeries, e.slot, buf);
    ChartDlStyle style = StyleOf(buf, filled);
    uint8_t frame[kChartStyleBufferBytes] = {};
    ChartPartStyleGet(kChartPartFrame, 0, frame);
    uint8_t colour = filled ? buf[4] : buf[0];
    // A shape that would vanish into the frame's fill is written without the visible flag. For a
    // box both outline and front fill must match that colour, for a line its own colour is enough.
    // The marker below is written visible in either case.
    uint8_t flags = (buf[0] == colour && buf[0] == frame[4]) ? 0 : kDlFlagsVisible;

    // Samples stay flat boxes and lines whatever the chart's depth, so that
    // moving the legend moves two points of each.
    ChartDl3d saved = ChartDlDepth();
    ChartDlDepth().on = false;
    ChartDlDepth().horizontal = false;
    int x = e.sampleX, y = e.rowY;
    // Lines and markers lie at three eighths of the entry, boxes from one quarter to three
    // quarters. For an entry of 2400 that is 900 for the line and 600 to 1800 for the box.
    int mid = y + E / 4 + E / 8;
    if (e.sample == kDlRect5) {
        ChartDlPutStyledShape(&style, kDlRect5, flags, e.slot, x, y + E / 4, x + w, y + E / 4 + E / 2);
    } else if (e.sample == kDlLine) {
        ChartDlPutStyledShape(&style, kDlLine, flags, e.slot, x, mid, x + w, e.marker ? mid - 1 : mid);
    }
    if (e.sample == kDlMarkAt || e.marker) {
        int mx = x + w / 2 - (table ? 256 : 0);
        ChartDlPutMarker(kDlFlagsVisible, true, style.lineColour, U16(mid), U16(mx), buf[kMarkerByte]);
    }
    // The depth settings are shared by the writer, so they must be put back or the shapes written
    // next would lose their depth.
    ChartDlDepth() = saved;
}

void SpanCentre(long* lo, long* hi, long mid, long width) {
    uint16_t a = U16(*lo), c = U16(*hi);
    ChartSpanCentre(&a, &c, U16(mid), U16(width));
    *lo = a;
    *hi = c;
}
void SpanWiden(long* lo, long* hi, long width) {
    uint16_t a = U16(*lo), c = U16(*hi);
    ChartSpanWiden(&a, &c, U16(width));
    *lo = a;
    *hi = c;
}

// The whole legend, below the plot or (atRight) at its right.
void LegendLayout(bool atRight) {
    // Works in this order: measure the texts uncut, choose the number of rows or columns, cut
    // texts that are still too wide, place the entries provisionally, fit the block and move the
    // entries into it, then take the room from the plot. With no legend or no entries it changes
    // nothing in the plot.
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || b->chart[kChartOffTextColour + 1] == kNoLegend) return;
    ChartBuilder& g = ChartB();
    uint8_t* chart = b->chart;
    ChartLegendLayout lay;
    ChartLegendMeasure(&lay, kUnlimited);
    if (lay.n == 0) return;
    const bool table = g.valueTable && !atRight;
    const int n = lay.n;

    // Rows (or columns).
    uint16_t E = ChartLegendEntrySize(&lay, n);
    uint16_t w = lay.sampleWidth;
    // An entry's width is its sample, a space of 512 and the widest text, the same for all entries
    // so that they line up.
    long A = w + 512L + lay.widest;
    int k = n;
    long room = atRight ? kColumnRoom : kRowRoom;
    if (atRight) {
        const uint8_t* r = chart + kOffLegendRect;
        if (chart[kOffLegendPlacement] & kPlacedByHand) {
            // A legend placed by hand may be wider than half the chart, and its texts may then use
            // that width.
            long handWidth = static_cast<long>(MemRd16(r + 4)) - MemRd16(r);
            room = std::max(room, handWidth);
        }
        if (static_cast<long>(n) * E + (n - 1L) * kEntryGap > kRowRoom) {
            // The first row or column takes the odd entry: 7 entries split into 4 and 3.
            k = n - n / 2;
            room /= 2;
        }
        if (A > room) {
            ChartLegendMeasure(&lay, U16(room - w - 512));
            A = room;
        }
    } else {
        // With 5 entries of 14000 the room less gaps is 55040, which 70000 exceeds. Two rows give
        // k = 3 and 57600, so each entry may take 19200 and no text is cut.
        long R = kRowRoom - static_cast<long>(n) * kEntryGap;
        if (static_cast<long>(n) * A > R) {
            k = n - n / 2;
            R = kRowRoom - static_cast<long>(k) * kEntryGap;
        }
        long B = R / k;
        // A share too small for even the sample and its space is raised by that amount, which
        // keeps the extent passed to the second measuring from going negative.
        if (B < w + 512L) B += w + 512L;
        if (A > B) {
            // Measuring again with a limit makes the label routine shorten the texts. The entry
            // width is then the share itself, whatever the cut texts measure.
            ChartLegendMeasure(&lay, U16(B - w - 512));
            A = B;
        }
    }
    lay.k = k;
    lay.twoRows = k < n;
    // The size was first computed for n entries and the limit depends on k, so it is taken again.
    // ChartValueTableSetup reads the result through legendEntrySize.
    E = ChartLegendEntrySize(&lay, k);
    w = lay.sampleWidth;
    lay.entryWidth = U16(A);
    g.legendEntrySize = E;

    // Positions.
    const uint16_t F = static_cast<uint16_t>(E - E / 3);
    const Edges edges = PictureEdges();
    long rowWidth = k * A + (k - 1L) * kEntryGap;
    long height = 0, width = 0;
    if (atRight) {
        long gap = std::min<long>(kEntryGap, F / 2);
        long column = k * static_cast<long>(E) + (k - 1L) * gap;
        // A column that is too tall first gives up its gaps. Only the height is cut to the limit
        // after that; the entries keep their size.
        if (column > kRowRoom) {
            gap = k > 1 ? std::max<long>(0, (kRowRoom - k * static_cast<long>(E)) / (k - 1)) : 0;
            column = std::min<long>(kRowRoom, k * static_cast<long>(E) + (k - 1L) * gap);
        }
        lay.gap = U16(gap);
        lay.height = U16(column);
        long cols = lay.twoRows ? 2 : 1;
        width = cols * A + (cols - 1) * 1024;
        height = column;
        long take = width + F + 1536;
        long right = edges.right - std::min<long>(take, g.roomH);
        for (int i = 0; i < n; ++i) {
            ChartLegendEntry& e = lay.entries[i];
            int col = i / k, place = i % k;
            e.sampleX = U16(right + 1536 + F / 2 + col * (A + 1024));
            e.textX = U16(e.sampleX + w + 512);
            // Entries fill a column from the top down. With an entry of 2400 the first one's
            // bottom is at 61087. These heights are provisional, as the block is centred on the
            // plot later.
            e.rowY = U16(65535L - (E + 2048L) - place * (E + gap));
        }
        lay.rowWidth = U16(width);
    } else {
        uint16_t rw = U16(rowWidth);
        uint16_t l = static_cast<uint16_t>((kRowRoom - rw) / k);
        if (l > kEntryGap) l = kEntryGap;
        uint16_t twoThirds = static_cast<uint16_t>((2u * E) / 3);
        // The gap is dropped altogether when entries with it would not fit into the row less two
        // thirds of an entry.
        if (static_cast<uint16_t>(static_cast<uint16_t>(kRowRoom + l - twoThirds) / k) < A + l) l = 0;
        lay.gap = l;
        lay.rowWidth = rw;
        for (int i = 0; i < n; ++i) {
            ChartLegendEntry& e = lay.entries[i];
            int row = i / k, place = i % k;
            e.sampleX = U16(2048 + place * (A + l));
            e.textX = U16(e.sampleX + w + 512);
            // With two rows the first is the upper one, so it is raised by an entry and 1024.
            e.rowY = U16(lay.twoRows && row == 0 ? edges.bottom + E + 1024 : edges.bottom);
        }
        height = lay.twoRows ? 2L * E + 3L * (F / 2) : E + 2L * (F / 2);
        width = rowWidth;
        lay.height = U16(height);
    }

    if (table) {
        // The entries are the table's first column, each in its series' row.
        long rh = g.tableRowHeight;
        // Rows count down from the top of the table, past the label row when there is one. With
        // tableTop 16996, rows of 2000 and an entry of 1600, the first entry is at 14996 - 2000 +
        // 200 = 13196. tableTop must be set before the legend is laid out.
        long top = static_cast<long>(g.tableTop) - (g.tableFirstRow ? rh : 0);
        for (int i = 0; i < n; ++i) {
            ChartLegendEntry& e = lay.entries[i];
            e.sampleX = 2048;
            e.textX = U16(2048 + w + 512);
            e.rowY = U16(top - (i + 1) * rh + (rh - E) / 2);
        }
        uint8_t align = LegendAlign();
        for (int i = 0; i < n; ++i) WriteEntry(b, lay, lay.entries[i], true, align);
        // Entries in the table have no frame, no stored rectangle and no room to take from the
        // plot.
        return;
    }

    // The block: around the entries, centred on the plot (or where the user
    // put it), widened to hold them; the entries move to its middle.
    long minX = lay.entries[0].sampleX, maxX = 0, minY = 65535, maxY = 0;
    for (int i = 0; i < n; ++i) {
        const ChartLegendEntry& e = lay.entries[i];
        minX = std::min<long>(minX, e.sampleX);
        maxX = std::max<long>(maxX, e.sampleX + A);
        minY = std::min<long>(minY, e.rowY);
        maxY = std::max<long>(maxY, e.rowY + E);
    }
    long rl, rr, rb, rt;
    if (chart[kOffLegendPlacement] & kPlacedByHand) {
        const uint8_t* r = chart + kOffLegendRect;
        rl = MemRd16(r);
        rt = MemRd16(r + 2);
        rr = MemRd16(r + 4);
        rb = MemRd16(r + 6);
        // The stored edges may come in either order, and the widths below would be negative
        // without the swap. The rectangle only grows here; one larger than needed keeps its size.
        if (rr < rl) std::swap(rl, rr);
        if (rt < rb) std::swap(rt, rb);
        if (rr - rl < width) SpanWiden(&rl, &rr, width);
        if (rt - rb < height) SpanWiden(&rb, &rt, height);
    } else if (atRight) {
        rl = minX - F / 2;
        rr = rl + width + F;
        rb = 0;
        rt = height + F;
        SpanCentre(&rb, &rt, (edges.bottom + edges.top) / 2, height + F);
    } else {
        rb = minY - F / 2;
        rt = rb + height;
        rl = 0;
        rr = width + F;
        SpanCentre(&rl, &rr, (edges.left + edges.right) / 2, width + F);
    }
    // The entries move as one group from their own middle to the block's, so their spacing stays
    // as computed above.
    long dx = (rl + rr) / 2 - (minX + maxX) / 2;
    long dy = (rb + rt) / 2 - (minY + maxY) / 2;
    uint8_t align = LegendAlign();
    for (int i = 0; i < n; ++i) {
        ChartLegendEntry& e = lay.entries[i];
        e.sampleX = U16(e.sampleX + dx);
        e.textX = U16(e.textX + dx);
        e.rowY = U16(e.rowY + dy);
        WriteEntry(b, lay, e, false, align);
    }

    // The room: the legend's height below the plot, its width at the right.
    uint16_t firstText = static_cast<uint16_t>(kCodeText + lay.entries[0].slot);
    if (atRight) {
        // The room is the columns with the space between them, the padding and another 1024.
        // ChartTextRoomTake runs after the size fields are set, since they describe the block to
        // it.
        long e = (lay.twoRows ? 2 * A + 1024 : A) + F + 1024;
        g.textHeight = g.textExtent = g.widestLabel = U16(e);
    } else {
        // Below the plot the room is the height + 256 (+ 768 across the
        // side of a horizontal chart's layout).
        g.textHeight = g.textExtent = g.widestLabel = U16(height + (g.horizontal ? 768 : 1280));
    }
    ChartTextRoomTake(7, firstText);

    ChartPlacementStore(kLegendGroup, U16(rl), U16(rt), U16(rr), U16(rb));
    if (ChartElementBegin(kCodeFrame, 22, ChartEstimateInput{}))
        ChartFrameBox(27, kDlFlagsVisible, U16(rl), U16(rt), U16(rr), U16(rb));

    // Here the plot's edge comes from the legend's final rectangle and replaces the room just
    // taken. A legend 10000 wide at the right puts the edge at 63486 - 10000 - 1536 = 51950. Below
    // the plot it counts from legendEdge, which ChartStepLegend saved before the layout.
    if (chart[kOffLegendPlacement] & kPlotFollows) {
        if (atRight) PictureRightSet(63486 - (rr - rl) - 1536);
        else PictureBottomSet(g.legendEdge + (rt - rb) + 1536);
    }
    // Whatever the legend takes, the plot's right edge stays at the middle of the chart or beyond,
    // and its bottom at the middle or below.
    if (atRight && PictureEdges().right < 32768) PictureRightSet(32768);
    if (!atRight && PictureEdges().bottom > 32768) PictureBottomSet(32768);
}

}  // namespace

// An entry is as tall as the tallest text, limited to its share of 61440. For a text height of
// 2400 and k = 3 the share is 20480, so the entry is 2400 and the sample 1200 wide. A k of zero or
// less counts as 1.
uint16_t ChartLegendEntrySize(ChartLegendLayout* lay, int k) {
    uint16_t limit = static_cast<uint16_t>(kRowRoom / (k > 0 ? k : 1));
    lay->entry = std::min(lay->textHeight, limit);
    lay->sampleWidth = std::min<uint16_t>(lay->entry / 2, 3072);
    return lay->entry;
}

// Fills the entries from the start on each call and returns true when a listed text could not be
// had. textHeight is only ever raised here, so a second call with a limit keeps the height found
// by the first.
bool ChartLegendMeasure(ChartLegendLayout* lay, uint16_t extent) {
    ChartBuildState* b = ChartBuildCurrent();
    lay->n = 0;
    lay->widest = 0;
    if (!b) return false;
    bool missing = false;
    const bool pie = IsPie(b);
    auto take = [&](int slot, const char* text, int series) {
        ChartLegendEntry& e = lay->entries[lay->n++];
        e = ChartLegendEntry{};
        e.slot = static_cast<uint8_t>(slot);
        // The length is limited so that the entry's buffer keeps a byte for the closing zero.
        e.length = static_cast<uint16_t>(std::min<size_t>(std::strlen(text), sizeof e.text - 1));
        std::memcpy(e.text, text, e.length);
        uint16_t font = LegendFont(b->chart, slot, pie);
        e.width = TextWidth(font, e.text, e.length, extent);
        if (extent != kUnlimited && e.width >= extent) {
            // A text the label routine left whole is cut to its share here.
            int count = 0;
            int32_t fit = ChartTextFit(e.length, e.text, extent, &count);
            e.length = static_cast<uint16_t>(std::max(count, 0));
            e.text[e.length] = 0;
            e.width = static_cast<uint16_t>(fit < 0 ? extent : std::min<int32_t>(fit, extent));
        }
        uint32_t cw = 0, ch = 0;
        ChartTextCellSize(font, &cw, &ch);
        if (ch > lay->textHeight) lay->textHeight = U16(ch);
        lay->widest = std::max(lay->widest, e.width);
        SampleKind(b, series, &e);
    };
    char text[128];
    if (pie) {
        // The slices in the order of their values; a negative or non-number
        // slice draws nothing and so is not listed.
        if (!b->range[0] || !ChartSeriesIterStart(b->range[0], &b->values[0])) return false;
        // Slices past the last entry code have no entry.
        for (int i = 0; i < kChartMaxSeries; ++i) {
            uint8_t kind = ChartSeriesNextValue(0);
            // The value is popped before the kind is looked at, so the value stack stays balanced
            // when the loop ends early as well.
            long double v = ValPopLongDouble();
            if (kind == kValueExhausted || kind == kValueNoRange) break;
            ChartB().textFont = LegendFont(b->chart, i, true);
            bool shown = ChartLabelText(kTextCategory, i, text, sizeof text, extent);
            if (kind != kValueNumber || v < 0) continue;
            if (!shown) {
                missing = true;
                continue;
            }
            // The slot is the slice's number, which picks its style and codes, while the series is
            // 0 because a pie draws only that one.
            take(i, text, 0);
        }
        return missing;
    }
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (!SeriesListed(b, s)) continue;
        // The label routine cuts the text to the extent in this font.
        ChartB().textFont = LegendFont(b->chart, s, false);
        if (!ChartLabelText(kTextLegend, s, text, sizeof text, extent)) {
            missing = true;
            continue;
        }
        take(s, text, s);
    }
    return missing;
}

int ChartStepLegend() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepGoOn;
    ChartBuilder& g = ChartB();
    // The top bit only marks a layout at the right in progress, so it is masked out of the test.
    if (g.legendAtRight & 0x7F) {
        if (OwnLegendStep(b)) ChartLegendAtRight();
        return ChartDlW().failed ? kStepAbort : kStepGoOn;
    }
    // Both edges are saved because the legend's room comes from the layout's bottom, or from its
    // right in a horizontal chart. With a value table they are put back.
    uint16_t bottom = g.plot.bottom, right = g.plot.right;
    g.legendEdge = static_cast<uint16_t>(PictureEdges().bottom);
    LegendLayout(false);
    if (g.valueTable) {
        // The table's first column holds the entries: no room of its own.
        g.plot.bottom = bottom;
        g.plot.right = right;
        ChartPlotAreaDerive();
        return ChartDlW().failed ? kStepAbort : kStepGoOn;
    }
    uint8_t* rect = b->layout + kLayoutOffPlotRect;
    if (b->chart[kChartOffPlacement + 3] & kPlacedByHand) {
        // A plot placed by hand keeps its own bottom edge.
        PictureBottomSet(MemRd16(rect + 6));
    } else {
        // Records the bottom edge that ChartStepFootnoteBlock left open, now that the legend has
        // taken its room.
        MemWr16(rect + 6, static_cast<uint16_t>(PictureEdges().bottom));
    }
    return ChartDlW().failed ? kStepAbort : kStepGoOn;
}

void ChartLegendAtRight() {
    ChartBuildState* b = ChartBuildCurrent();
    ChartBuilder& g = ChartB();
    // The legend must be wanted at the right and its placement must carry the matching bit. Steps
    // can therefore call this without asking first.
    if (!b || !(g.legendAtRight & 0x7F) || !(b->chart[kOffLegendPlacement] & kAtRightBit)) return;
    uint16_t bottom = g.plot.bottom, right = g.plot.right;
    bool horizontal = g.horizontal;
    // The mark and the replacement layout word hold only during LegendLayout. Both must be cleared
    // afterwards, or the next legend text would be aligned for the right side.
    g.legendAtRight |= 0x80;
    g.legendLayoutWord = horizontal ? 0xB74D : 0xB68D;
    bool pieLike = b->kind == kBuildPie || b->kind == kBuildKind11;
    g.legendEdge = static_cast<uint16_t>(horizontal || pieLike ? 2049 : 65535 - g.plot.right);
    LegendLayout(true);
    g.legendLayoutWord = 0;
    g.legendAtRight &= 0x7F;
    // Only the picture's right edge may keep the change. That is the layout's right in an upright
    // chart and its top in a horizontal one, so the right is put back only for the latter.
    g.plot.bottom = bottom;
    if (horizontal) g.plot.right = right;
    ChartPlotAreaDerive();
}

// Shifts the samples in the display list without a new layout; the texts are not touched. It
// relies on WriteEntry having written flat shapes, whose one or two points are all there is to
// move.
void ChartLegendSamplesMove(int dx, int dy) {
    for (int s = 0; s < kChartMaxSeries; ++s) {
        uint8_t* at = ChartElementFind(static_cast<uint16_t>(kCodeSample + s));
        if (!at) continue;
        uint8_t* data = nullptr;
        uint32_t size = ChartDlBlockData(at, &data);
        if (!data) continue;
        uint32_t pos = static_cast<uint32_t>(at - data);
        while (pos < size) {
            uint8_t* p = data + pos;
            if (p[0] == kDlOpEnd || p[0] == kDlLink) break;
            uint32_t n = ChartDlRecordSize(p, size - pos);
            if (n == 0) break;
            // A record is two bytes followed by four for each point, so two points need 10 bytes
            // and one needs 6. Other or shorter records are stepped over unchanged.
            bool twoPoints = (p[0] == kDlLine || p[0] == kDlRect5) && n >= 10;
            bool onePoint = p[0] == kDlMarkAt && n >= 6;
            if (twoPoints || onePoint) {
                int points = twoPoints ? 2 : 1;
                for (int i = 0; i < points; ++i) {
                    uint8_t* xy = p + 2 + 4 * i;
                    // Each coordinate is clamped by itself, so a sample pushed against the chart's
                    // edge is squeezed there instead of wrapping round.
                    MemWr16(xy, U16(MemRd16(xy) + dx));
                    MemWr16(xy + 2, U16(MemRd16(xy + 2) + dy));
                }
            }
            pos += n;
        }
    }
}
