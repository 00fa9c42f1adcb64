/*
 * Does set arithmetic on pixel areas stored as lists of rectangles. Operations rest on two steps:
 * clipping one rectangle to another, and cutting one out of another into at most four pieces.
 * Union, Xor and Equals are built on Subtract, working on copies so that the operand stays
 * unchanged. The combining operations end in Merge, which shortens the list; Type depends on that,
 * since it judges the shape by the number of rectangles left.
 */
#include "platform/gdi/region.h"

#include <algorithm>

namespace gdi {

bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that miss each other give crossed edges, such as left 20 and right 10, and these
    // become all zeros.
    if (RectEmpty(r)) {
        r = RECT{};
    }
    return r;
}

namespace {

// Appends the parts of a that lie outside b.
void SubtractRect(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    RECT i = RectIntersect(a, b);
    if (RectEmpty(i)) {
        out.push_back(a);
        return;
    }
    // The top and bottom strips take the full width of a, the side strips only the height of i, so
    // no two pieces overlap. {0,0,10,10} less {5,5,15,15} leaves {0,0,10,5} and {0,5,5,10}.
    if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

}  // namespace

RECT Region::Box() const {
    if (rects_.empty()) return RECT{};
    // Starting from zeros instead would stretch the box to the origin.
    RECT b = rects_[0];
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::Contains(int x, int y) const {
    for (const RECT& r : rects_) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
}

bool Region::Overlaps(const RECT& q) const {
    for (const RECT& r : rects_) {
        if (!RectEmpty(RectIntersect(r, q))) return true;
    }
    return false;
}

int Region::Type() const {
    if (rects_.empty()) return 1;       // NULLREGION
    if (rects_.size() == 1) return 2;   // SIMPLEREGION
    return 3;                           // COMPLEXREGION
}

void Region::Add(const RECT& r) {
    if (!RectEmpty(r)) rects_.push_back(r);
}

void Region::SetRect(const RECT& r) {
    rects_.clear();
    Add(r);
}

void Region::Intersect(const RECT& q) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
        RECT i = RectIntersect(r, q);
        if (!RectEmpty(i)) out.push_back(i);
    }
    rects_.swap(out);
    Merge();
}

void Region::Intersect(const Region& o) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
        for (const RECT& q : o.rects_) {
            RECT i = RectIntersect(r, q);
            if (!RectEmpty(i)) out.push_back(i);
        }
    }
    rects_.swap(out);
    Merge();
}

// Each rectangle of o cuts into what the previous ones left.
void Region::Subtract(const Region& o) {
    for (const RECT& q : o.rects_) {
        std::vector<RECT> out;
        for (const RECT& r : rects_) SubtractRect(r, q, out);
        rects_.swap(out);
    }
    Merge();
}

void Region::Union(const Region& o) {
    // Appending just the part of o outside this region keeps the list disjoint.
    Region extra = o;
    extra.Subtract(*this);
    rects_.insert(rects_.end(), extra.rects_.begin(), extra.rects_.end());
    Merge();
}

void Region::Xor(const Region& o) {
    Region a = *this;
    a.Subtract(o);
    Region b = o;
    b.Subtract(*this);
    rects_ = a.rects_;
    rects_.insert(rects_.end(), b.rects_.begin(), b.rects_.end());
    Merge();
}

void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

// The same area can be cut into different rectangles, so the lists can't be compared directly; an
// empty Xor proves equality.
bool Region::Equals(const Region& o) const {
    Region a = *this;
    a.Xor(o);
    return a.Empty();
}

// Joins rectangles that share a whole edge, so that a region that covers a
// rectangle reports itself as one.
void Region::Merge() {
    // A joined rectangle may now fit one already passed over, so passes repeat until one joins
    // nothing.
    bool changed = true;
    while (changed && rects_.size() > 1) {
        changed = false;
        for (size_t i = 0; i < rects_.size(); ++i) {
            for (size_t j = i + 1; j < rects_.size();) {
                RECT& a = rects_[i];
                const RECT& b = rects_[j];
                bool vert = a.left == b.left && a.right == b.right &&
                            (a.bottom == b.top || b.bottom == a.top);
                bool horz = a.top == b.top && a.bottom == b.bottom &&
                            (a.right == b.left || b.right == a.left);
                if (vert || horz) {
                    a = RECT{std::min(a.left, b.left), std::min(a.top, b.top),
                             std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
                    // The last entry fills the gap, and j stays put so that this entry is tested
                    // too.
                    rects_[j] = rects_.back();
                    rects_.pop_back();
                    changed = true;
                } else {
                    ++j;
                }
            }
        }
    }
}

}  // namespace gdi
