// ScrollDC: moving a DC's pixels and finding what the move left to paint.
#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_internal.h"

using namespace gdi;

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    Target t;
    if (!MakeTarget(dc, t) || t.vector != nullptr) return FALSE;
    // Device units from here on, relative to the DC's origin.
    Region vis = t.clip;
    vis.Offset(-t.origin.x, -t.origin.y);
    RECT box = vis.Box();
    RECT r = scroll != nullptr ? ToDeviceRect(dc, scroll->left, scroll->top, scroll->right, scroll->bottom) : box;
    RECT c = clip != nullptr ? ToDeviceRect(dc, clip->left, clip->top, clip->right, clip->bottom) : r;
    POINT d0 = ToDevice(dc, 0, 0);
    POINT d1 = ToDevice(dc, dx, dy);
    int ddx = d1.x - d0.x;
    int ddy = d1.y - d0.y;

    Region inClip(c);
    inClip.Intersect(vis);
    Region dest(r);
    dest.Intersect(vis);  // only pixels that can be seen are worth moving
    dest.Offset(ddx, ddy);
    dest.Intersect(inClip);

    if (!dest.Empty()) {
        // The source block is copied first: it overlaps the destination.
        RECT db = dest.Box();
        int w = db.right - db.left;
        int h = db.bottom - db.top;
        std::vector<uint32_t> block(static_cast<size_t>(w) * h);
        GdiSurface* s = t.surface;
        for (int y = 0; y < h; ++y) {
            int sy = db.top + y - ddy + t.origin.y;
            for (int x = 0; x < w; ++x) {
                int sx = db.left + x - ddx + t.origin.x;
                if (sx >= 0 && sy >= 0 && sx < s->width && sy < s->height) {
                    block[static_cast<size_t>(y) * w + x] = s->pixels[static_cast<size_t>(sy) * s->stride + sx];
                }
            }
        }
        for (const RECT& q : dest.Rects()) {
            for (int y = q.top; y < q.bottom; ++y) {
                uint32_t* row = s->pixels + static_cast<size_t>(y + t.origin.y) * s->stride + t.origin.x;
                const uint32_t* from = block.data() + static_cast<size_t>(y - db.top) * w - db.left;
                std::copy(from + q.left, from + q.right, row + q.left);
            }
        }
    }

    // What is left to paint: the part of the clip the scroll area covered
    // before or after the move that no moved pixel now fills.
    Region left(r);
    Region moved(r);
    moved.Offset(ddx, ddy);
    left.Union(moved);
    left.Intersect(inClip);
    left.Subtract(dest);
    if (RegionObj* u = LookupAs<RegionObj>(update, Kind::Region)) u->rgn = left;
    if (updateRect != nullptr) {
        RECT b = left.Box();
        if (left.Empty()) {
            *updateRect = RECT{};
        } else {
            POINT a = ToLogical(dc, b.left, b.top);
            POINT z = ToLogical(dc, b.right, b.bottom);
            *updateRect = RECT{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
        }
    }
    return TRUE;
}
