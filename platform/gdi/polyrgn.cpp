// Polygon regions: each row of pixels is cut by the polygon's edges at the
// row's centre line, and the pixels whose centres fall inside (by the
// alternate or the winding rule) become spans. Rows with the same spans
// are joined into one band, so a rectangle or a trapezoid's straight
// stretches stay a few rectangles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace {

struct Crossing {
    double x;
    int dir;
};

// The spans of row y as [left, right) pairs.
void RowSpans(const POINT* p, int count, int fillMode, int y, std::vector<Crossing>& xs, std::vector<int>& spans) {
    xs.clear();
    spans.clear();
    double cy = y + 0.5;
    for (int i = 0; i < count; ++i) {
        const POINT& a = p[i];
        const POINT& b = p[(i + 1) % count];
        if (a.y == b.y) continue;
        bool down = b.y > a.y;
        double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
        if (cy < y0 || cy >= y1) continue;
        double x = a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
        xs.push_back(Crossing{x, down ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        wind += fillMode == WINDING ? xs[i].dir : 1;
        bool inside = fillMode == WINDING ? wind != 0 : (wind & 1) != 0;
        if (!inside) continue;
        // Pixels whose centre x + 0.5 lies in [xa, xb).
        int left = static_cast<int>(std::ceil(xs[i].x - 0.5));
        int right = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
        if (right <= left) continue;
        if (!spans.empty() && spans.back() >= left) {
            spans.back() = std::max(spans.back(), right);
        } else {
            spans.push_back(left);
            spans.push_back(right);
        }
    }
}

}  // namespace

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (points == nullptr || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING)) return 0;
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min<int>(top, points[i].y);
        bottom = std::max<int>(bottom, points[i].y);
    }
    gdi::Region region;
    std::vector<Crossing> xs;
    std::vector<int> spans, band;
    int bandTop = top;
    auto flush = [&](int bandBottom) {
        for (size_t i = 0; i + 1 < band.size(); i += 2) {
            region.Union(gdi::Region(RECT{band[i], bandTop, band[i + 1], bandBottom}));
        }
    };
    for (int y = top; y < bottom; ++y) {
        RowSpans(points, count, fillMode, y, xs, spans);
        if (spans != band) {
            flush(y);
            band = spans;
            bandTop = y;
        }
    }
    flush(bottom);
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    auto* obj = gdi::LookupAs<gdi::RegionObj>(h, gdi::Kind::Region);
    if (obj == nullptr) return 0;
    obj->rgn = region;
    return h;
}
