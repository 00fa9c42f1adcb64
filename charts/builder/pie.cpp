// The pie step: the first series' values become slices of one circle (an
// ellipse where the output is not square), the second series marks slices
// that stand out from the centre, and a 3-D pie gets a raised top and the
// visible part of its rim. Angles are whole tenths of a degree.
#include "charts/builder/pie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "calc/engine/valstack.h"
#include "charts/builder/build.h"
#include "charts/builder/builder.h"
#include "charts/builder/layout.h"
#include "charts/builder/pie_write.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/styles.h"
#include "core/memory/farmem.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
// Label option bits of the chart's option byte: values, percentages and
// the X range's texts on the slices.
constexpr uint8_t kPieLabelValues = 0x08;
constexpr uint8_t kPieLabelPercent = 0x10;
constexpr uint8_t kPieLabelTexts = 0x40;
constexpr uint8_t kPieLabelAny = 0x78;
constexpr int kExplodeBySeries = 2;      // the explosion setting that reads the second series
constexpr long double kMarkExplodes = 100;
constexpr uint16_t kPieCentreCode = 4;
constexpr int kLabelBytes = 64;
// Sector and rim records: filled with their outline, or the outline only.
constexpr uint8_t kOpSectorFilled = 0xA3, kOpSectorOutline = kDlEllipse0;
constexpr uint8_t kOpRimFilled = 0xA6, kOpRimOutline = kDlSector0;

struct PieGeometry {
    int cx = 0, cy = 0;
    int rx = 0, ry = 0;
    int depth = 0;
    int explodeH = 0, explodeV = 0;
    int labelH = 0, labelV = 0;
    int largest = 0;            // the largest per-slice explosion value
    uint16_t percent = 0;       // the chart's explosion percentage
    int setting = 0;
    bool threeD = false, clockwise = false, rotated = false;
    bool labels = false;
};
PieGeometry g_pie;

// Walks a series from its first value again.
bool Restart(int series) {
    ChartBuildState* b = ChartBuildCurrent();
    return b->range[series] != 0 && ChartSeriesIterStart(b->range[series], &b->values[series]) != 0;
}

// The next value of a series: its kind, the number in *v.
uint8_t Next(int series, long double* v) {
    uint8_t kind = ChartSeriesNextValue(series);
    *v = ValPopLongDouble();
    return kind;
}

bool Ends(uint8_t kind) { return kind == kValueExhausted || kind == kValueNoRange; }

// What the slice walk needs before it starts.
struct PieTotals {
    long double total = 0;
    int slices = 0;        // slice numbers, drawn or not
    int last = -1;         // the number of the last slice drawn
};

// A slice is drawn for a number that is not negative. A negative number
// keeps its slice number but, like the total and the legend, draws
// nothing: a negative share of the circle would run backwards over its
// neighbours.
bool Drawn(uint8_t kind, long double v) { return kind == kValueNumber && v >= 0; }

PieTotals PieTotal() {
    PieTotals t;
    if (!Restart(0)) return t;
    for (;;) {
        long double v;
        uint8_t kind = Next(0, &v);
        if (Ends(kind)) break;
        if (Drawn(kind, v)) {
            t.total += v;
            t.last = t.slices;
        }
        ++t.slices;
    }
    return t;
}

// Whether any slice is marked to stand out: by a second-series value of
// 100 or more, or by such a number in the colour or pattern value range.
bool PieAnyExploded() {
    if (Restart(1)) {
        for (;;) {
            long double v;
            uint8_t kind = Next(1, &v);
            if (Ends(kind)) break;
            if (kind == kValueNumber && v >= kMarkExplodes) return true;
        }
    }
    if (!Restart(0)) return false;
    for (;;) {
        long double v;
        if (Ends(Next(0, &v))) return false;
        if (ChartSeriesValueExplodes(0)) return true;
    }
}

int PieMaxExplosion(int slices) {
    int most = 0;
    for (int i = 0; i < slices; ++i) most = std::max<int>(most, ChartKeyedValueGet(i));
    return most;
}

// Whole tenths of a degree of a share of the circle; the nudge makes a
// share that is a hair below a whole number land on it.
int Tenths(long double share) {
    long double a = 3600 * share;
    return static_cast<int>(truncl(a + a * 0x1p-62L));
}


long double Radians(int tenths) { return tenths / 10.0L * kPi / 180; }

}  // namespace

int ChartPolarPoint(int radius, int angle, int centre, bool cosine) {
    long double t = Radians(angle);
    return ChartUnitClamp(centre + radius * (cosine ? cosl(t) : sinl(t)));
}

namespace {

// An angle as a direction of one turn, 0..3599.
int ChartPieAngleNormal(int a) {
    int n = a % 3600;
    if (n < 0) n += 3600;
    return n;
}

// The part of a slice's rim that faces the viewer, for the back-to-front
// pass of a 3-D pie.
struct PieSide {
    int slice = 0;
    int mid = 0;                 // direction of the piece's middle
    ChartDlStyle style;
    bool filled = true;
    uint16_t words[7] = {};
    bool leftEdge = false, rightEdge = false;
};

int FacingDistance(int mid) {
    int d = ChartPieAngleNormal(mid) - 2700;
    return d < 0 ? -d : d;
}

// The pieces of [a0, a1] (a1 > a0, either beyond one turn) that lie in
// the front half of the circle, 1800..3600 in every turn.
int FrontPieces(int a0, int a1, int out[][2]) {
    int n = 0;
    for (int k = -1; k <= 1; ++k) {
        int lo = std::max(a0, 1800 + 3600 * k), hi = std::min(a1, 3600 + 3600 * k);
        if (lo < hi) {
            out[n][0] = lo;
            out[n][1] = hi;
            ++n;
        }
    }
    return n;
}

bool Spans(int a0, int a1, int at) {
    for (int k = -1; k <= 1; ++k) {
        int t = at + 3600 * k;
        if (a0 < t && t < a1) return true;
    }
    return false;
}

uint16_t EndAngle(int a) {
    int n = ChartPieAngleNormal(a);
    return static_cast<uint16_t>(n == 0 ? 3600 : n);
}

// The label of one slice: its X text, its value and its share, as the
// label options ask.
int PieLabel(long double value, long double share, const char* xText, char* out) {
    out[0] = 0;
    size_t at = 0;
    auto append = [out, &at](const char* part) {
        if (!*part) return;
        if (at != 0 && at + 1 < kLabelBytes) out[at++] = ' ';
        while (*part && at + 1 < kLabelBytes) out[at++] = *part++;
        out[at] = 0;
    };
    if (ChartOptionTest(kPieLabelTexts)) append(xText);
    char part[kLabelBytes];
    if (ChartOptionTest(kPieLabelValues) && ChartLabelFormat(value, 1, 0xFFFF, part, sizeof part)) append(part);
    if (ChartOptionTest(kPieLabelPercent) && ChartLabelFormat(share * 100, 1, 0xFFFF, part, sizeof part)) {
        append(part);
        if (at + 1 < kLabelBytes) {
            out[at++] = '%';
            out[at] = 0;
        }
    }
    return static_cast<int>(at);
}

ChartDlStyle SliceStyle(int slice, bool* filled, bool* marked) {
    uint8_t bytes[10] = {};
    ChartPartStyleGet(6, slice, bytes);
    ChartDlStyle s = ChartStyleOfBytes(bytes);
    uint8_t frame[10] = {};
    bool framed = ChartPartStyleGet(10, 0, frame) == 1;
    if (ChartSeriesRestyles(0)) {
        ChartValueStyle v = ChartSeriesValueStyle(0, s.fillBack, s.fillPattern, frame[4]);
        s.fillBack = v.colour;
        s.fillPattern = v.pattern;
        *marked = *marked || v.exploded;
    }
    // A slice in the plot's own background colour shows as its outline.
    *filled = !(framed && s.fillBack == frame[4]);
    return s;
}

// Writes the slices; false when the writer failed.
bool PieSlices(const PieTotals& totals) {
    ChartBuildState* b = ChartBuildCurrent();
    PieGeometry& g = g_pie;
    ChartEstimateInput in;
    in.count = static_cast<uint32_t>(std::max(totals.slices, 1));
    in.pie = true;
    in.buildKind = kBuildPie;
    ChartChunkPlace marks = ChartChunkBegin(ChartSeriesElementCode(0, 0), 0, in);
    ChartChunkPlace labels;
    if (g.labels) labels = ChartChunkBegin(ChartSeriesElementCode(0, 1), 1, in);
    if (ChartDlW().failed) return false;

    std::unique_ptr<PieSide[]> sides;
    int sideCount = 0;
    if (g.threeD) {
        sides.reset(new (std::nothrow) PieSide[static_cast<size_t>(totals.slices) * 2 + 2]);
        if (!sides) return false;
    }

    Restart(0);
    bool second = Restart(1);
    long double sum = 0;
    int firstStart = 0;
    bool first = true;
    for (int slice = 0; slice < totals.slices; ++slice) {
        long double v;
        uint8_t kind = Next(0, &v);
        if (Ends(kind)) break;
        bool marked = false;
        if (second) {
            long double m;
            uint8_t mk = Next(1, &m);
            if (Ends(mk)) second = false;
            else marked = mk == kValueNumber && m >= kMarkExplodes;
        }
        char xText[kLabelBytes] = {};
        if (g.labels) ChartLabelText(kTextCategory, slice, xText, sizeof xText, 0xFFFF);
        if (!Drawn(kind, v)) continue;

        long double share = v / totals.total;
        int a0 = Tenths(sum);
        sum += share;
        int a1 = Tenths(sum);
        if (first) firstStart = a0;
        if (slice == totals.last) a1 = firstStart + 3600;
        first = false;
        bool whole = a0 == 0 && a1 == 3600;
        if (g.clockwise && !whole) {
            int m0 = 4500 - a1, m1 = 4500 - a0;
            a0 = m0;
            a1 = m1;
        }
        int mid = a0 + (a1 - a0) / 2;
        if (g.rotated && !whole) {
            a0 += 900;
            a1 += 900;
            mid += 900;
        }

        bool filled = true;
        ChartDlStyle style = SliceStyle(slice, &filled, &marked);
        // Where the slice stands out from the centre to.
        int cx = g.cx, cy = g.cy;
        int keyed = ChartKeyedValueGet(slice);
        if (keyed != 0 && g.largest != 0) {
            int d = std::min(keyed, g.largest);
            int dh = g.ry != 0 ? static_cast<int>(static_cast<int64_t>(g.rx) * d / g.ry) : 0;
            cx = ChartPolarPoint(dh, mid, g.cx, true);
            cy = ChartPolarPoint(d, mid, g.cy, false);
        } else if (g.percent != 0 || (marked && g.setting == kExplodeBySeries)) {
            cx = ChartPolarPoint(g.explodeH, mid, g.cx, true);
            cy = ChartPolarPoint(g.explodeV, mid, g.cy, false);
        }
        int top = g.threeD ? std::min(cy + g.depth, 65535) : cy;

        uint16_t s0 = whole ? 0 : static_cast<uint16_t>(ChartPieAngleNormal(a0));
        uint16_t s1 = whole ? 3600 : EndAngle(a1);
        ChartChunkUse(marks);
        ChartDlPutElement(static_cast<uint16_t>(0x8000 + slice), kDlFlagsVisible);
        ChartDlPutStyle(kDlFlagsVisible, style);
        const uint16_t sector[6] = {static_cast<uint16_t>(g.rx), static_cast<uint16_t>(g.ry), static_cast<uint16_t>(cx),
                                    static_cast<uint16_t>(top), s0, s1};
        ChartDlPutWords(filled ? kOpSectorFilled : kOpSectorOutline, kDlFlagsVisible, sector, 6);
        ChartChunkKeep(&marks);

        if (g.threeD) {
            int pieces[3][2];
            int n = FrontPieces(a0, a1, pieces);
            for (int p = 0; p < n; ++p) {
                PieSide& side = sides[sideCount++];
                side.slice = slice;
                side.mid = pieces[p][0] + (pieces[p][1] - pieces[p][0]) / 2;
                side.style = style;
                side.filled = filled;
                const uint16_t w[7] = {static_cast<uint16_t>(g.rx), static_cast<uint16_t>(g.ry),
                                       static_cast<uint16_t>(cx), static_cast<uint16_t>(top),
                                       static_cast<uint16_t>(ChartPieAngleNormal(pieces[p][0])),
                                       EndAngle(pieces[p][1]), static_cast<uint16_t>(g.depth)};
                std::memcpy(side.words, w, sizeof w);
                side.leftEdge = p == 0 && Spans(a0, a1, 1800);
                side.rightEdge = p == 0 && Spans(a0, a1, 3600);
            }
        }

        if (g.labels) {
            int at = ChartPieAngleNormal(mid);
            int lx = ChartPolarPoint(g.rx + g.labelH, at, cx, true);
            int ly = ChartPolarPoint(g.ry + g.labelV, at, top, false);
            char text[kLabelBytes];
            int n = PieLabel(v, share, xText, text);
            ChartDlTextAttrs attrs;
            attrs.font = ChartTextFontGet(b->chart, 17);
            attrs.align = at > 900 && at < 2700 ? 27 : 11;
            ChartChunkUse(labels);
            ChartDlPutText(&attrs, kDlFlagsVisible, static_cast<uint16_t>(lx), static_cast<uint16_t>(ly), text,
                           static_cast<uint16_t>(n));
            ChartChunkKeep(&labels);
        }
    }

    if (g.threeD && sideCount > 0) {
        // The rim pieces farthest from the viewer first, so that nearer
        // ones are played over them.
        std::stable_sort(sides.get(), sides.get() + sideCount, [](const PieSide& x, const PieSide& y) {
            return FacingDistance(x.mid) > FacingDistance(y.mid);
        });
        ChartChunkUse(marks);
        for (int i = 0; i < sideCount; ++i) {
            const PieSide& side = sides[i];
            ChartDlPutElement(static_cast<uint16_t>(0x8000 + side.slice), kDlFlagsVisible);
            ChartDlPutStyle(kDlFlagsVisible, side.style);
            ChartDlPutWords(side.filled ? kOpRimFilled : kOpRimOutline, kDlFlagsVisible, side.words, 7);
            int cx = side.words[2], top = side.words[3];
            int bottom = std::max(top - g.depth, 0);
            if (side.leftEdge) ChartDlPutBox(kDlLine, std::max(cx - g.rx, 0), top, std::max(cx - g.rx, 0), bottom, kDlFlagsVisible);
            if (side.rightEdge)
                ChartDlPutBox(kDlLine, std::min(cx + g.rx, 65535), top, std::min(cx + g.rx, 65535), bottom, kDlFlagsVisible);
        }
        ChartChunkKeep(&marks);
    }
    return !ChartDlW().failed;
}

}  // namespace

int ChartPieStep() {
    ChartBuildState* b = ChartBuildCurrent();
    if (b == nullptr) return kStepAbort;
    ChartCurrentDuring current(b->chart);
    ChartBuilder& B = ChartB();
    const uint8_t* chart = b->chart;
    PieGeometry& g = g_pie;
    g = PieGeometry{};
    g.threeD = b->threeD;
    g.clockwise = b->pieVariant;
    g.rotated = (chart[kChartOffOrientation] & 1) != 0;
    g.labels = ChartOptionTest(kPieLabelAny) != 0;

    ChartPlotArea saved = B.plot;
    int left = B.plot.left, top = B.plot.top, right = B.plot.right, bottom = B.plot.bottom;
    if (ChartPlacedByHand(3)) {
        const uint8_t* p = chart + kChartOffPlacementParams + 8 * 3;
        left = MemRd16(p);
        top = MemRd16(p + 2);
        right = MemRd16(p + 4);
        bottom = MemRd16(p + 6);
    }
    if (right < left) std::swap(left, right);
    if (top < bottom) std::swap(top, bottom);
    bool marked = PieAnyExploded();

    // The rectangle takes the output's proportions so that the pie is
    // round on it.
    int64_t extH = 1, extV = 1;
    if (const ChartOutputTarget* t = B.target) {
        int64_t a = static_cast<uint16_t>(t->ext1High - t->ext1Low), v = static_cast<uint16_t>(t->ext2High - t->ext2Low);
        if (a != 0 && v != 0) {
            extH = a;
            extV = v;
        }
    }
    int64_t width = right - left, height = top - bottom;
    if (width * extH > height * extV) {
        int64_t cut = width - height * extV / extH;
        left += static_cast<int>(cut / 2);
        right -= static_cast<int>(cut - cut / 2);
    } else {
        int64_t cut = height - width * extH / extV;
        bottom += static_cast<int>(cut / 2);
        top -= static_cast<int>(cut - cut / 2);
    }

    // The pie's rectangle is the plot's while the step runs; a rotated pie
    // finishes the build on it.
    uint8_t* rect = b->layout + kLayoutOffPlotRect;
    uint8_t savedRect[8];
    std::memcpy(savedRect, rect, sizeof savedRect);
    MemWr16(rect, static_cast<uint16_t>(left));
    MemWr16(rect + 2, static_cast<uint16_t>(top));
    MemWr16(rect + 4, static_cast<uint16_t>(right));
    MemWr16(rect + 6, static_cast<uint16_t>(bottom));
    g.cx = left + (right - left) / 2;
    g.cy = bottom + (top - bottom) / 2;
    int h = (top - bottom) / 2;
    int w = (right - left) / 2;
    if (g.threeD) h -= h / 4;
    int n = 8;
    if (g.labels) {
        uint32_t cw = 0, ch = 0;
        ChartTextCellSize(ChartTextFontGet(chart, 17), &cw, &ch);
        int m = static_cast<int>(ch);
        while (h / n < m + m / 4 && n > 2) --n;
        int before = h;
        h -= h / n;
        g.labelV = (before - h) / 2;
        g.labelH = w / n / 2;
        w -= w / n;
    }

    g.setting = ChartExplosionGet(&g.percent);
    bool bySeries = marked && g.setting == kExplodeBySeries;
    if (g.percent != 0) g.explodeV = (h / 100) * (g.percent / 2);
    else if (bySeries) g.explodeV = h / 8;
    PieTotals totals = PieTotal();
    g.largest = std::min(PieMaxExplosion(totals.slices), h / 2);

    g.ry = h - std::max(g.explodeV, g.largest);
    if (g.threeD) {
        g.depth = g.ry / 4;
        g.ry -= g.depth;
    }
    if (g.percent != 0) g.explodeH = (w / 100) * (g.percent / 2);
    else if (bySeries) g.explodeH = w / 8;
    int largestH = h != 0 ? static_cast<int>(static_cast<int64_t>(g.largest) * w / h) : 0;
    g.rx = std::max(w - std::max(g.explodeH, largestH), 0);
    g.ry = std::max(g.ry, 0);

    if (!(totals.total > 0)) return kStepAbort;
    if (!PieSlices(totals)) return kStepAbort;
    ChartEstimateInput in;
    if (ChartElementBegin(kPieCentreCode, 37, in) != nullptr) {
        ChartDlPutWordPair(kDlPoint, static_cast<uint16_t>(g.cx), static_cast<uint16_t>(g.cy), kDlFlagsVisible);
    }
    if (ChartDlW().failed) return kStepAbort;

    if (g.rotated) return ChartStepFinish();
    B.plot = saved;
    std::memcpy(rect, savedRect, sizeof savedRect);
    return kStepGoOn;
}
