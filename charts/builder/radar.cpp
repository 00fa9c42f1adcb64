// The radar step: every category is a spoke from one centre, the first
// straight up and the others counter-clockwise; every series is a closed
// line (or markers, or a band) through its values on the spokes. The y
// axis's scale runs from the centre (its low) to the outer ring (its high),
// its ticks cross the spokes at the rings.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "calc/engine/valstack.h"
#include "charts/builder/axes.h"
#include "charts/builder/bounds.h"
#include "charts/builder/builder.h"
#include "charts/builder/layout.h"
#include "charts/builder/pie.h"
#include "charts/builder/pie_write.h"
#include "charts/builder/plot.h"
#include "charts/builder/scale.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/model/styles.h"
#include "charts/render/dlshapes.h"
#include "core/memory/farmem.h"

namespace {

// ChartRadarStep begins the chunks of the series that hold values, fits a circle into the plot
// area and hands it to ChartRadarDraw, which writes spokes, ticks and labels first and then the
// series. The two share g_parts and the indicator position, so the step has to fill both before
// the draw runs. Values map linearly from low at the centre to high at the outer ring, and Circle
// turns an angle and a distance into chart units with y growing upward. The series are read from
// forward iterators, one value per category, so what the closing edge needs from the first
// category is kept in RadarSeries. Several chunks are written in turn, so writes are bracketed by
// ChartChunkUse and ChartChunkKeep.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr uint16_t kCodeSpoke = 187;
constexpr uint16_t kCodeMajorTick = 15;
constexpr uint16_t kCodeMinorTick = 18;
constexpr uint16_t kCodeTickLabel = 188;
constexpr uint16_t kCodeIndicator = 190;
constexpr uint16_t kCodeCategory = 195;
constexpr uint8_t kAlignLeft = 11, kAlignRight = 27, kAlignBottomLeft = 13;
constexpr int kTextBytes = 64;
constexpr uint16_t kNoExtent = 0xFFFF;
constexpr uint8_t kNoColour = 0;
constexpr uint32_t kChartOffTickLabelSkipY = kChartOffExtension + 2;

// Where the scale indicator goes: the plot area's top left.
int g_indicatorX = 0, g_indicatorY = 0;
// The series' chunks as the step began them: marks, data labels, markers.
ChartChunkPlace g_parts[kChartMaxSeries][3];

struct Point {
    int x = 0, y = 0;
};


// The radius is in vertical units, and horizontal distances are divided by aspect so that the ring
// comes out round on the target. With aspect 2, a distance of 1000 is 1000 units straight up but
// 500 units sideways.
struct Circle {
    int cx = 0, cy = 0, radius = 0;
    long double aspect = 1;
    Point At(long double theta, long double r) const {
        return Point{ChartUnitClamp(cx + r * cosl(theta) / aspect), ChartUnitClamp(cy + r * sinl(theta))};
    }
    // A point moved across the spoke at theta by d (positive: clockwise).
    Point Across(Point p, long double theta, long double d) const {
        // On the first spoke the sine is 1 and the cosine 0, so a positive d moves the point right
        // by d / aspect and leaves y alone.
        return Point{ChartUnitClamp(p.x + d * sinl(theta) / aspect), ChartUnitClamp(p.y - d * cosl(theta))};
    }
};

ChartDlStyle PartStyle(int part, int index) {
    uint8_t bytes[10] = {};
    ChartPartStyleGet(part, index, bytes);
    return ChartStyleOfBytes(bytes);
}

// An inactive item is still written, with flags of 0, so hiding a label or an edge does not change
// the sequence of records.
uint8_t Flags(bool active) { return active ? kDlFlagsVisible : uint8_t{0}; }

// The coordinates are narrowed to 16 bits here, so callers must pass points already within 0 to
// 65535.
void Line(Point a, Point b, uint8_t flags) {
    ChartDlPutBox(kDlLine, static_cast<uint16_t>(a.x), static_cast<uint16_t>(a.y), static_cast<uint16_t>(b.x),
                  static_cast<uint16_t>(b.y), flags);
}

// The length is taken with strlen, so the text must end in a zero byte; callers start from zeroed
// buffers.
void Text(uint16_t font, uint8_t align, Point at, uint8_t flags, const char* text) {
    ChartDlTextAttrs attrs;
    attrs.font = font;
    attrs.align = align;
    ChartDlPutText(&attrs, flags, static_cast<uint16_t>(at.x), static_cast<uint16_t>(at.y), text,
                   static_cast<uint16_t>(std::strlen(text)));
}

// What one series carries from category to category.
struct RadarSeries {
    int slot = 0;
    uint8_t kind = 0;
    uint16_t shown = 0;
    ChartDlStyle style;
    ChartChunkPlace marks, markers, labels;
    Point prev, first;
    // Both start as missing, so no edge can appear before a category has been read.
    bool prevMissing = true, firstMissing = true;
    // Set after the first marker, which carries the colour, symbol and line width for those that
    // follow.
    bool markerStyled = false;
    bool visible = true;
    // The base of the first category is held apart because base[0] is overwritten as the areas
    // stack up, while the closing band still needs the old point.
    Point basePrev, baseFirst;       // areas: the band's base in the previous and the first category
    // Labels are read in category order, so the first one is taken in pass 0 and waits here until
    // the closing pass writes it.
    char firstLabel[kTextBytes] = {};
};

// The category totals of a percent axis, read on iterators of their own
// so that the series keep their places.
class CategoryTotals {
public:
    // A slot takes part if it is drawn, has a range and its iterator starts; the others stay out
    // of the totals. Call it once, after the drawn list is complete.
    bool Start(const bool* drawn) {
        ChartBuildState* b = ChartBuildCurrent();
        for (int s = 0; s < kChartMaxSeries; ++s) {
            live_[s] = drawn[s] && b->range[s] != 0 && ChartSeriesIterStart(b->range[s], &iters_[s]) != 0;
        }
        return true;
    }
    // Each call moves on by one category, so it must be called exactly once per category and in
    // step with the drawing loop. Positive and negative values are summed apart: 30, 90 and -40
    // give 120 and -40.
    void Next(long double* positive, long double* negative) {
        ChartBuildState* b = ChartBuildCurrent();
        *positive = *negative = 0;
        for (int s = 0; s < kChartMaxSeries; ++s) {
            if (!live_[s]) continue;
            // ChartSeriesNextValue works on the iterator in the build state, so the private one is
            // swapped in for the read and the drawing loop's own is put back afterwards.
            RangeIter saved = b->values[s];
            b->values[s] = iters_[s];
            uint8_t kind = ChartSeriesNextValue(s);
            iters_[s] = b->values[s];
            b->values[s] = saved;
            // The value is popped before its kind is looked at, so the value stack stays balanced
            // for exhausted and empty cells too.
            long double v = ValPopLongDouble();
            if (kind == kValueExhausted || kind == kValueNoRange) {
                // A series that has run out is dropped for the remaining categories, so a shorter
                // series adds nothing further to the totals.
                live_[s] = false;
                continue;
            }
            if (kind != kValueNumber) continue;
            if (v > 0) *positive += v;
            else *negative += v;
        }
    }

private:
    RangeIter iters_[kChartMaxSeries];
    bool live_[kChartMaxSeries] = {};
};

}  // namespace

// Returns kStepGoOn when everything was written, and kStepAbort for a missing build state, fewer
// than three categories, a failed writer or no memory for the band bases. It expects
// ChartRadarStep to have begun the series' chunks.
int ChartRadarDraw(int cx, int cy, int radius, long double aspect) {
    ChartBuildState* b = ChartBuildCurrent();
    if (b == nullptr) return kStepAbort;
    ChartCurrentDuring current(b->chart);
    const uint8_t* chart = b->chart;
    const uint8_t* layout = b->layout;
    int n = MemRd16(layout + kLayoutOffLongest);
    if (n < 3) return kStepAbort;
    Circle c{cx, cy, radius, aspect > 0 ? aspect : 1};
    const long double R = radius;
    // The layout holds one real per axis, so the offset of one real selects axis 1. On a log axis
    // low and high are exponents of ten, not values.
    long double low = ChartRealGet(layout + kLayoutOffAxisLow + kChartRealBytes);
    long double high = ChartRealGet(layout + kLayoutOffAxisHigh + kChartRealBytes);
    long double step = ChartRealGet(layout + kLayoutOffMajorStep + kChartRealBytes);
    int rings = MemRd16(layout + kLayoutOffIntervals + 2);
    bool log = b->axisScale[1] == kChartAxisLog;
    bool percent = b->axisScale[1] == kChartAxisPercent;
    bool stacked = (b->flags & kBuildFlagStacked) != 0;
    // Units per step of scale: 0 to 100 over a radius of 5000 gives 50. An empty scale gives 0,
    // which puts every point at the centre instead of dividing by zero.
    long double k = high == low ? 0 : R / (high - low);
    // The measure for ticks and label gaps. A radius of 3200 gives 100: major ticks reach 200 to
    // each side, minor ones 100, and labels stand 300 off.
    int u = radius / 32;
    ChartAxisTickGrid(1);
    bool majorTicks = (b->tickWord[1] & 2) != 0, minorTicks = (b->tickWord[1] & 1) != 0;
    // The remainder makes i == n the same angle as i == 0, which the closing pass relies on. With
    // four categories the spokes point up, left, down and right.
    auto angle = [n](int i) { return kPi / 2 + 2 * kPi * (i % n) / n; };

    // Spokes, rings, the scale's labels and the category labels.
    ChartEstimateInput in;
    in.count = static_cast<uint32_t>(n);
    in.categories = static_cast<uint32_t>(n);
    in.buildKind = kBuildRadar;
    ChartChunkPlace spokes = ChartChunkBegin(kCodeSpoke, 4, in);
    if (ChartChunkUse(spokes)) ChartDlPutStyle(kDlFlagsVisible, PartStyle(35, 1));
    ChartChunkKeep(&spokes);
    ChartEstimateInput ticksIn = in;
    // Room for one tick at each ring on each spoke, shared by major and minor as an upper count.
    ticksIn.count = static_cast<uint32_t>(n) * static_cast<uint32_t>(rings > 0 ? rings : 1);
    ChartChunkPlace major, minor;
    if (majorTicks && rings > 0) {
        major = ChartChunkBegin(kCodeMajorTick, 4, ticksIn);
        if (ChartChunkUse(major)) ChartDlPutStyle(kDlFlagsVisible, PartStyle(4, 1));
        ChartChunkKeep(&major);
    }
    // With a single ring the only tick is the outer one, which is major, so minor ticks need at
    // least two rings.
    if (minorTicks && rings > 1) {
        minor = ChartChunkBegin(kCodeMinorTick, 4, ticksIn);
        if (ChartChunkUse(minor)) ChartDlPutStyle(kDlFlagsVisible, PartStyle(36, 1));
        ChartChunkKeep(&minor);
    }
    // The y axis's tick-label interval: 0 shows every label.
    int labelSkip = MemRd16(chart + kChartOffTickLabelSkipY);
    // The interval is used as a divisor below, so 0 has to become 1.
    if (labelSkip == 0) labelSkip = 1;
    int categorySkip = ChartWordGet(chart, 0);
    if (categorySkip == 0) categorySkip = 1;
    // There may be more spokes than category labels; the spokes past this count stay unlabelled.
    int categories = std::min<int>(MemRd16(layout + kLayoutOffXCount), n);

    for (int i = 0; i < n; ++i) {
        long double theta = angle(i);
        Point centre{cx, cy};
        if (ChartChunkUse(spokes)) Line(centre, c.At(theta, R), kDlFlagsVisible);
        ChartChunkKeep(&spokes);
        for (int j = rings; j >= 1; --j) {
            // Rings are half steps counted from the outside, so the outer ring is always major.
            // With 10 rings, 10, 8, 6, 4 and 2 are major and the odd ones minor.
            bool isMajor = (rings - j) % 2 == 0;
            ChartChunkPlace* place = isMajor ? &major : &minor;
            // A kind of tick that is switched off has an empty place, so its rings are passed over
            // here.
            if (!ChartChunkUse(*place)) continue;
            Point p = c.At(theta, R * j / rings);
            int reach = isMajor ? 2 * u : u;
            Line(c.Across(p, theta, -reach), c.Across(p, theta, reach), kDlFlagsVisible);
            ChartChunkKeep(place);
        }
        // The scale is labelled along the first spoke only.
        if (i == 0) {
            if (b->indicatorKind[1] != kIndicatorNone) {
                ChartChunkPlace ind = ChartChunkBegin(kCodeIndicator, 6, in);
                char text[kTextBytes] = {};
                ChartLabelText(kTextIndicator, 1, text, sizeof text, static_cast<uint16_t>(radius));
                if (ChartChunkUse(ind)) {
                    Text(ChartTextFontGet(chart, 7), kAlignBottomLeft, Point{g_indicatorX, g_indicatorY},
                         kDlFlagsVisible, text);
                }
            }
            ChartEstimateInput labelsIn = in;
            // One more than the rings, because the centre can have a label too.
            labelsIn.count = static_cast<uint32_t>(rings + 1);
            ChartChunkPlace ticks = ChartChunkBegin(kCodeTickLabel, 3, labelsIn);
            int shownAt = 0;
            for (int j = rings; j >= 0 && ChartChunkUse(ticks); --j) {
                bool isMajor = (rings - j) % 2 == 0;
                // Half steps are labelled on log axes only.
                if (!isMajor && !log) continue;
                // The outer ring takes high itself; the others count half steps up from low. With
                // low 0 and step 20, ring 8 reads 80.
                long double value = j == rings ? high : low + j * step / 2;
                if (log) value = powl(10, value);
                // The indicator states the power of ten taken out of the labels: with a power of
                // 3, 5000 is written as 5.
                int power = b->indicatorPower[1];
                if (power != 0) value /= powl(10, power);
                char text[kTextBytes] = {};
                ChartLabelFormat(value, 1, static_cast<uint16_t>(radius), text, sizeof text);
                // A positive shift on the upright spoke goes right, one u beyond the end of a
                // major tick. With no rings the only label sits at the centre, and the test avoids
                // dividing by zero.
                Point at = c.Across(c.At(theta, rings > 0 ? R * j / rings : 0), theta, 3 * u);
                // The interval counts labels from the outer ring inward, so the outermost is
                // always visible; with an interval of 2, every second one is hidden.
                Text(ChartTextFontGet(chart, 2), kAlignLeft, at, Flags(shownAt % labelSkip == 0), text);
                ++shownAt;
                ChartChunkKeep(&ticks);
            }
        }
    }
    if (categories > 0) {
        ChartChunkPlace labels = ChartChunkBegin(kCodeCategory, 20, in);
        for (int i = 0; i < categories && ChartChunkUse(labels); ++i) {
            Point at = c.At(angle(i), R + 3 * u);
            // Labels left of the centre are right-aligned so that the text runs away from the
            // circle. One exactly above or below the centre counts as right.
            bool left = at.x < cx;
            char text[kTextBytes] = {};
            // The last argument is the distance from the anchor to the chart's edge on the label's
            // side: 5000 for x 5000 on the left, 5535 for x 60000 on the right.
            ChartLabelText(kTextCategory, i, text, sizeof text, static_cast<uint16_t>(left ? at.x : 65535 - at.x));
            Text(ChartTextFontGet(chart, 16), left ? kAlignRight : kAlignLeft, at, Flags(i % categorySkip == 0), text);
            ChartChunkKeep(&labels);
        }
    }
    if (ChartDlW().failed) return kStepAbort;

    // The series, walked category by category; the last pass closes them.
    RadarSeries series[kChartMaxSeries];
    bool drawn[kChartMaxSeries] = {};
    int count = 0;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (!ChartSeriesHasChunk(s)) continue;
        // The list is packed but keeps slot order, which decides which area or stacked value lies
        // on which.
        RadarSeries& r = series[count++];
        r.slot = s;
        r.kind = ChartSeriesSlotKind(s);
        r.shown = MemRd16(layout + kLayoutOffShown + 2 * s);
        uint8_t bytes[10] = {};
        ChartPartStyleGet(0, s, bytes);
        r.style = ChartStyleOfBytes(bytes);
        // A series drawn in no colour stays in the list but hidden: an area
        // by its fill colour, the others by their line colour.
        r.visible = (r.kind == kSlotArea ? r.style.fillBack : r.style.lineColour) != kNoColour;
        // Markers and labels go on in the chunks that ChartRadarStep began, while the marks get a
        // new chunk in the first pass below.
        r.markers = g_parts[s][2];
        r.labels = g_parts[s][1];
        drawn[s] = true;
        // Reading starts again at the first value, so that pass 0 meets category 0.
        if (b->range[s]) ChartSeriesIterStart(b->range[s], &b->values[s]);
    }
    std::unique_ptr<Point[]> base(new (std::nothrow) Point[static_cast<size_t>(n)]);
    if (!base) return kStepAbort;
    // One base point per category, all at the centre, so the first area fills from there; each
    // area then leaves its own points as the base of the next.
    for (int i = 0; i < n; ++i) base[i] = Point{cx, cy};
    CategoryTotals totals;
    if (percent) totals.Start(drawn);

    // Pass 0 only remembers its points, and each later pass draws the edge back to the one before.
    // With five categories, passes 1 to 4 draw four edges and pass 5 joins the last point to the
    // first.
    for (int i = 0; i <= n; ++i) {
        bool closing = i == n;
        long double theta = angle(i);
        long double posTotal = 0, negTotal = 0;
        // The closing pass reads no values, so the totals must not advance either.
        if (percent && !closing) totals.Next(&posTotal, &negTotal);
        // Both sums begin anew in each category and grow from series to series.
        long double areaSum = 0, stackSum = 0;
        for (int q = 0; q < count; ++q) {
            RadarSeries& r = series[q];
            int s = r.slot;
            Point pt;
            bool missing;
            Point baseNow;
            if (closing) {
                pt = r.first;
                missing = r.firstMissing;
                baseNow = r.baseFirst;
            } else {
                long double v;
                uint8_t kind = ChartSeriesNextValue(s);
                v = ValPopLongDouble();
                // Anything that is neither a number nor a label is a gap; it still takes its turn,
                // so later values stay on their spokes.
                missing = kind != kValueNumber && kind != kValueLabel;
                long double place = v;
                // Zero and negative values have no logarithm and go to the centre.
                if (log) place = v > 0 ? log10l(v) : low;
                else if (percent) {
                    long double total = v < 0 ? negTotal : posTotal;
                    // The share keeps the sign of the value: 30 of 120 gives 25, and -10 of -40
                    // gives -25. An empty total gives 0 instead of a division by zero.
                    place = total != 0 ? v / total * (v < 0 ? -100 : 100) : 0;
                }
                // Areas always add up, whether or not the stacked flag is set. Other kinds add up
                // only when it is, and their negative values stay unstacked.
                if (r.kind == kSlotArea) {
                    areaSum += place;
                    place = areaSum;
                } else if (stacked && v >= 0) {
                    stackSum += place;
                    place = stackSum;
                }
                // std::clamp requires ordered bounds, hence the test; values outside the scale end
                // at the centre or on the outer ring.
                if (low <= high) place = std::clamp(place, low, high);
                pt = c.At(theta, (place - low) * k);
                baseNow = base[i];
            }
            if (i == 0) {
                // The series' own element, its style first.
                r.marks = ChartChunkBegin(ChartSeriesElementCode(s, 3), 17, in);
                if (ChartChunkUse(r.marks)) ChartDlPutStyle(kDlFlagsVisible, r.style);
                ChartChunkKeep(&r.marks);
                r.first = pt;
                r.firstMissing = missing;
                r.baseFirst = baseNow;
                if (r.shown > 0) ChartSeriesNextLabel(s, r.firstLabel, sizeof r.firstLabel, 16);
            } else {
                uint8_t pointFlags = Flags(r.visible && !missing);
                // An edge needs both of its ends, so one missing value hides the two edges around
                // it, while a marker depends on its own point alone.
                uint8_t edgeFlags = Flags(r.visible && !missing && !r.prevMissing);
                // Kind 0 has lines and markers, kind 1 lines only and kind 2 markers only.
                bool line = r.kind == 0 || r.kind == 1;
                bool marker = r.kind == 0 || r.kind == 2;
                if (line && ChartChunkUse(r.marks)) {
                    ChartDlPutElement(ChartSeriesElementCode(s, 0), kDlFlagsVisible);
                    ChartDlPutStyledLine(&r.style, edgeFlags, r.prev.x, r.prev.y, pt.x, pt.y);
                    ChartChunkKeep(&r.marks);
                }
                if (marker && ChartChunkUse(r.markers)) {
                    // This call takes y before x.
                    ChartDlPutMarker(pointFlags, !r.markerStyled, r.style.lineColour, static_cast<uint16_t>(pt.y),
                                     static_cast<uint16_t>(pt.x));
                    r.markerStyled = true;
                    ChartChunkKeep(&r.markers);
                }
                if (r.kind == kSlotArea && ChartChunkUse(r.marks)) {
                    // The band runs along the series' edge, down to the base, back along the base
                    // and up to its start; the first point is repeated to close it.
                    const uint16_t band[10] = {
                        static_cast<uint16_t>(r.prev.x),     static_cast<uint16_t>(r.prev.y),
                        static_cast<uint16_t>(pt.x),         static_cast<uint16_t>(pt.y),
                        static_cast<uint16_t>(baseNow.x),    static_cast<uint16_t>(baseNow.y),
                        static_cast<uint16_t>(r.basePrev.x), static_cast<uint16_t>(r.basePrev.y),
                        static_cast<uint16_t>(r.prev.x),     static_cast<uint16_t>(r.prev.y)};
                    // The outline further down switches to element 1, so each band has to name the
                    // series' element again.
                    ChartDlPutElement(ChartSeriesElementCode(s, 0), kDlFlagsVisible);
                    ChartDlPutStyle(kDlFlagsVisible, r.style);
                    ChartDlPutPolygon(kDlPolygon0, edgeFlags, band, 5);
                    ChartDlPutElement(1, kDlFlagsVisible);
                    ChartDlPutStyledLine(&r.style, edgeFlags, r.prev.x, r.prev.y, pt.x, pt.y);
                    Line(r.basePrev, baseNow, edgeFlags);
                    ChartChunkKeep(&r.marks);
                }
                // The closing pass stands at category 0 again, which is when its marker and label
                // get written.
                int category = closing ? 0 : i;
                if (category < r.shown && ChartChunkUse(r.labels)) {
                    char text[kTextBytes] = {};
                    if (closing) std::memcpy(text, r.firstLabel, sizeof text);
                    else ChartSeriesNextLabel(s, text, sizeof text, 16);
                    ChartDataLabelPut(s, static_cast<uint16_t>(pt.x), static_cast<uint16_t>(pt.y), false, text,
                                      static_cast<int>(std::strlen(text)));
                    ChartChunkKeep(&r.labels);
                }
            }
            r.prev = pt;
            r.prevMissing = missing;
            // On the closing pass i equals n, one past the end of base. The points are stored
            // after use, so the next area in the list finds them as its base.
            if (r.kind == kSlotArea && !closing) {
                r.basePrev = baseNow;
                base[i] = pt;
            }
        }
    }
    return ChartDlW().failed ? kStepAbort : kStepGoOn;
}

// Returns kStepDone when there is no usable target or no series with values, kStepAbort when the
// build state or the writer fails, and otherwise the result of ChartRadarDraw.
int ChartRadarStep() {
    ChartBuildState* b = ChartBuildCurrent();
    if (b == nullptr) return kStepAbort;
    ChartBuilder& B = ChartB();
    const ChartOutputTarget* t = B.target;
    if (t == nullptr || t->ext1Low == kNoExtent || t->ext1High == kNoExtent || t->ext2Low == kNoExtent ||
        t->ext2High == kNoExtent)
        return kStepDone;
    // Kept in 64 bits because the products below can pass 32: 65535 times 65535 is about 4.29
    // billion.
    int64_t extH = static_cast<uint16_t>(t->ext1High - t->ext1Low);
    int64_t extV = static_cast<uint16_t>(t->ext2High - t->ext2Low);
    if (extH == 0 || extV == 0) return kStepDone;

    // The chunks of the series that have values.
    uint8_t* layout = b->layout;
    uint16_t longest = MemRd16(layout + kLayoutOffLongest);
    int with = 0;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        // The places outlive a run, so they are cleared for every slot, including those skipped
        // below.
        for (ChartChunkPlace& p : g_parts[s]) p = ChartChunkPlace{};
        uint16_t values = MemRd16(layout + kLayoutOffSeriesValues + 2 * s);
        // No more labels than there are categories. This is written before the skip so that slots
        // without values get their 0 as well.
        MemWr16(layout + kLayoutOffShown + 2 * s, std::min(values, longest));
        if (values == 0 || b->range[s] == 0) continue;
        ChartEstimateInput in;
        in.count = values;
        in.buildKind = kBuildRadar;
        in.drawMode = kDrawLine;
        for (int part = 0; part < 3; ++part) g_parts[s][part] = ChartChunkBegin(ChartSeriesElementCode(s, part), part, in);
        if (ChartDlW().failed) return kStepAbort;
        if (ChartSeriesHasChunk(s)) ++with;
    }
    MemWr16(layout + kLayoutOffSeriesWithValues, static_cast<uint16_t>(with));
    if (with == 0) return kStepDone;

    // The three modes are set to lines for the drawing and put back after it, whatever its result.
    // A return added in between would leave them changed.
    uint16_t drawMode = b->drawMode, placeMode = b->placeMode, familyMode = b->familyMode;
    b->drawMode = b->placeMode = b->familyMode = kDrawLine;

    int left = B.plot.left, top = B.plot.top, right = B.plot.right, bottom = B.plot.bottom;
    if (b->indicatorKind[1] != kIndicatorNone) {
        uint32_t cw = 0, ch = 0;
        ChartTextCellSize(ChartTextFontGet(b->chart, 7), &cw, &ch);
        // Takes one row of text off the top for the scale indicator, at most 16384 units.
        top -= static_cast<int>(std::min<uint32_t>(ch, 0x4000));
    }
    if (ChartPlacedByHand(3)) {
        // A position set by hand replaces all four sides, including the row taken off above.
        // Entries are 8 bytes each, in the order left, top, right, bottom.
        const uint8_t* p = b->chart + kChartOffPlacementParams + 8 * 3;
        left = MemRd16(p);
        top = MemRd16(p + 2);
        right = MemRd16(p + 4);
        bottom = MemRd16(p + 6);
    }
    if (right < left) std::swap(left, right);
    // In these units top is the larger number, and the sizes below must not come out negative.
    if (top < bottom) std::swap(top, bottom);
    // Cut the longer side so that a circle drawn with the aspect
    // correction fits; the radius is half the side left, in vertical units.
    int64_t width = right - left, height = top - bottom;
    // Compares the sides as they measure on the target. A 40000 by 40000 area on a target twice as
    // wide as high loses 20000 units of width, 10000 from each side; an odd unit goes to the
    // second side.
    if (width * extH > height * extV) {
        int64_t cut = width - height * extV / extH;
        left += static_cast<int>(cut / 2);
        right -= static_cast<int>(cut - cut / 2);
    } else {
        int64_t cut = height - width * extH / extV;
        bottom += static_cast<int>(cut / 2);
        top -= static_cast<int>(cut - cut / 2);
    }
    // The layout gets the area after the cut, so it matches the circle actually drawn.
    MemWr16(layout + kLayoutOffPlotRect, static_cast<uint16_t>(left));
    MemWr16(layout + kLayoutOffPlotRect + 2, static_cast<uint16_t>(top));
    MemWr16(layout + kLayoutOffPlotRect + 4, static_cast<uint16_t>(right));
    MemWr16(layout + kLayoutOffPlotRect + 6, static_cast<uint16_t>(bottom));
    g_indicatorX = left;
    g_indicatorY = top;
    int cx = left + (right - left) / 2, cy = bottom + (top - bottom) / 2;
    int radius = (top - bottom) / 2;
    // Target width over height. In the example above it is 2, so a radius of 20000 spans 10000
    // units sideways, half of the remaining width.
    long double aspect = static_cast<long double>(extH) / static_cast<long double>(extV);

    int result = ChartRadarDraw(cx, cy, radius, aspect);
    b->drawMode = drawMode;
    b->placeMode = placeMode;
    b->familyMode = familyMode;
    return result;
}
