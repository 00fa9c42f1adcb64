// A region as a list of disjoint rectangles (half-open: right and bottom
// excluded). Enough for the rectangle unions, intersections and differences
// that windows, update areas and clipping need.
#pragma once

#include <vector>

#include "platform/types.h"

namespace gdi {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { Add(r); }

    bool Empty() const { return rects_.empty(); }
    const std::vector<RECT>& Rects() const { return rects_; }
    RECT Box() const;
    bool Contains(int x, int y) const;
    bool Overlaps(const RECT& r) const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Type() const;

    void SetRect(const RECT& r);
    void Intersect(const Region& o);
    void Intersect(const RECT& r);
    void Union(const Region& o);
    void Subtract(const Region& o);
    void Xor(const Region& o);
    void Offset(int dx, int dy);
    bool Equals(const Region& o) const;

private:
    void Add(const RECT& r);  // r must not overlap the region
    void Merge();
    std::vector<RECT> rects_;
};

bool RectEmpty(const RECT& r);
RECT RectIntersect(const RECT& a, const RECT& b);

}  // namespace gdi
