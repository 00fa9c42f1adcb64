// The tracking loop. It reads the queue itself rather than leaving the
// messages to the windows: while it runs, a press, a release or a key
// belongs to the gesture, and only paints and timers are dispatched.
#include "charts/drawlayer/mouse/track.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "charts/drawlayer/mouse/commands.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/render/geometry.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/windows/sheetwin.h"
#include "platform/user/user.h"

namespace {

// Follows one mouse gesture modally and returns how it ended, where, and with which mode bits.
// DrawTrack takes messages from the queue, turns them into a client point, scrolls the pane if
// asked, clamps the point to the layer and has the caller's feedback drawn and erased in pairs.
// TrackConstrain then bends the final point by Shift and the bounds. Anchor, sizes and bounds in
// g_track are only read here, so they must be set through TrackStateCurrent before the loop
// starts.
TrackState g_track;

// Gives 0 when there is no current sheet window or it has no children, so users of the handle test
// it first.
HWND ActiveArea() {
    SheetWindowRecord* r = WindowCurrent();
    return r != nullptr && r->children != nullptr ? r->children->area : 0;
}

// The last valid point is limit - 1. The inner max keeps the upper bound from falling below 0 for
// an empty layer, which std::clamp does not allow.
void ClampToLayer(int* x, int* y) {
    const LayerContext& c = LayerCurrent();
    *x = std::clamp(*x, 0, std::max(0, c.limitX - 1));
    *y = std::clamp(*y, 0, std::max(0, c.limitY - 1));
}

// While the pointer rests at an edge the pane scrolls on at each tick of
// this timer of the sheet area.
constexpr UINT kTimerTrackScroll = 87;
constexpr UINT kTrackScrollMs = 50;

// The wheel message lies just above this range, so the loop dispatches it like a foreign message.
bool IsMouse(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

// Key messages carry no MK_ bits in wParam, so the modifiers come from GetKeyState, which is
// negative while a key is down.
uint16_t KeyBits() {
    uint16_t keys = 0;
    if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    return keys;
}

// Which ways the pane should scroll for a client point: bits 1 left,
// 2 right, 4 up, 8 down.
int ScrollsDue(int cx, int cy, int lx, int ly) {
    // A direction counts only while the layer goes on that way, so scrolling stops at its ends. In
    // a corner two bits combine: right and down give 2 | 8 = 10.
    const LayerContext& c = LayerCurrent();
    int due = 0;
    RECT cells = LayerPaneCells();
    if (cx <= cells.left && lx > 0) due |= 1;
    if (cx >= cells.right - 1 && c.originX + c.extentX > cells.right) due |= 2;
    if (cy <= cells.top && ly > 0) due |= 4;
    if (cy >= cells.bottom - 1 && c.originY + c.extentY > cells.bottom) due |= 8;
    return due;
}

}  // namespace

TrackState& TrackStateCurrent() { return g_track; }

// Clearing the whole buffer first keeps the tail of a longer, earlier object out of a shorter one.
// Sizes above the buffer are cut, and null bytes leave a size of 0.
void TrackScratchTake(const uint8_t* bytes, uint16_t size) {
    std::memset(g_track.scratch, 0, sizeof g_track.scratch);
    uint16_t n = std::min<uint16_t>(size, sizeof g_track.scratch);
    if (bytes != nullptr && n > 0) std::memcpy(g_track.scratch, bytes, n);
    g_track.scratchSize = bytes != nullptr ? n : 0;
}

// Works on the unsigned distances a and b from the anchor and puts the signs back at the end, so
// one set of rules serves all four directions.
void TrackConstrain(int* x, int* y, uint16_t keys, uint16_t mode) {
    const LayerContext& c = LayerCurrent();
    int dx = *x - g_track.anchorX, dy = *y - g_track.anchorY;
    int a = std::abs(dx), b = std::abs(dy);
    if ((keys & MK_SHIFT) && !(mode & kTrackAlongDirection)) {
        int shape = mode & 3;
        if (shape == kTrackProportions) {
            // The sizes run from the fixed side to the moved one: negative
            // for a handle on the least side, the proportions the same.
            int w = std::abs(g_track.sizeW), h = std::abs(g_track.sizeH);
            // A side of 0 or 1 has no usable proportion and would end up as a divisor below, so
            // that distance is held at 1 and the other stays free.
            if (w <= 1) {
                a = 1;
            } else if (h <= 1) {
                // Cross-multiplied comparison of b / a with h / w; the distance that reaches less
                // far decides. With w 40, h 20, a 100, b 30: 1200 <= 2000, so a becomes 30 * 40 /
                // 20 = 60.
                b = 1;
            } else if (static_cast<int32_t>(b) * w <= static_cast<int32_t>(a) * h) {
                a = IntMulDivRound(b, w, h);
            } else {
                b = IntMulDivRound(a, h, w);
            }
        } else if (shape != 0) {
            // The two axes can have different scales, so the distances are compared in scaled
            // units and turned back afterwards.
            int sx = IntMulDivRound(a, c.scaleXNum, c.scaleDen);
            int sy = IntMulDivRound(b, c.scaleYNum, 32000);
            // A line snaps to an axis when one distance is more than twice the other: 10 against
            // 30 gives a vertical line, 20 against 30 a diagonal of 20 by 20. The square shape
            // takes the last branch in every case.
            if (shape == kTrackLines && 2 * sx < sy) {
                sx = 0;
            } else if (shape == kTrackLines && 2 * sy < sx) {
                sy = 0;
            } else {
                sx = sy = std::min(sx, sy);
            }
            a = IntMulDivRound(sx, c.scaleDen, c.scaleXNum);
            b = IntMulDivRound(sy, 32000, c.scaleYNum);
        }
    }
    // Runs after the Shift shapes, so the bounds have the last word. With boundsX1 at 15, a pull
    // of 40 to the left is cut to 15.
    if (mode & kTrackKeepInside) {
        a = dx < 0 ? std::min(a, std::max(0, g_track.boundsX1)) : std::min(a, std::max(0, c.limitX - g_track.boundsX2));
        b = dy < 0 ? std::min(b, std::max(0, g_track.boundsY1)) : std::min(b, std::max(0, c.limitY - g_track.boundsY2));
    }
    *x = g_track.anchorX + (dx < 0 ? -a : a);
    *y = g_track.anchorY + (dy < 0 ? -b : b);
}

void TrackKeepInView(int* x1, int* y1, int* x2, int* y2) {
    const LayerContext& c = LayerCurrent();
    // Corrects the low side first. The second shift is at most *lo, so it cannot push the low side
    // below 0 again: 10..150 in a limit of 100 becomes 0..140, keeping its size and overhanging at
    // the high end.
    auto keep = [](int* lo, int* hi, int limit) {
        if (*lo < 0) {
            *hi -= *lo;
            *lo = 0;
        }
        if (*hi > limit) {
            int over = std::min(*hi - limit, *lo);
            *lo -= over;
            *hi -= over;
        }
    };
    keep(x1, x2, c.limitX);
    keep(y1, y2, c.limitY);
}

void CursorToClient(int x, int y) {
    HWND area = ActiveArea();
    if (area == 0) return;
    POINT p{x, y};
    ClientToScreen(area, &p);
    SetCursorPos(p.x, p.y);
}

void CursorToLayerPoint(int x, int y) {
    const LayerContext& c = LayerCurrent();
    // Adding the origin turns a layer point into a client point. The casts give std::clamp
    // operands of one type.
    int cx = std::clamp(x + c.originX, static_cast<int>(c.originX), c.originX + c.extentX);
    int cy = std::clamp(y + c.originY, static_cast<int>(c.originY), c.originY + c.extentY);
    CursorToClient(cx, cy);
}

void CellRangeToLayerBox(const RangeRect& range, int* x1, int* y1, int* x2, int* y2, int margin) {
    const LayerContext& c = LayerCurrent();
    PaneGeometrySelectActive();
    const PaneGeometry& g = PaneGeometryCurrent();
    int left = ColSpanPixels(g, Layer().firstColumn, range.startColumn) + c.offsetX;
    int top = RowSpanPixels(g, Layer().firstRow, range.startRow) + c.offsetY;
    // The span runs to the start of the column named, so the column after the last one gives the
    // right edge of the range; rows work the same way.
    int right = ColSpanPixels(g, Layer().firstColumn, range.endColumn + 1) + c.offsetX;
    int bottom = RowSpanPixels(g, Layer().firstRow, range.endRow + 1) + c.offsetY;
    *x1 = left - margin;
    *y1 = top - margin;
    *x2 = right + margin;
    *y2 = bottom + margin;
}

// With startButton set, the button is held at the start and its release ends the loop; with 0 the
// next press does. The point is written back even after a cancel, so callers must look at the
// result first. px and py are read only with kTrackFromPoint.
int DrawTrack(int prompt, int16_t* px, int16_t* py, TrackFeedback feedback, int startButton, uint16_t* modeInOut) {
    uint16_t mode = *modeInOut;
    if (prompt != 0) DrawPromptShow(prompt);
    Layer().flags |= LayerFlag::kTracking;
    HWND area = ActiveArea();
    // Remembered so that an outer holder of the capture gets it back at the end.
    HWND previousCapture = GetCapture();
    if (area != 0) SetCapture(area);
    const LayerContext& c = LayerCurrent();
    LayerPointer& pointer = LayerPointerCurrent();
    int clientX, clientY;
    uint16_t keys = pointer.keys & (MK_SHIFT | MK_CONTROL);
    if (mode & kTrackFromPoint) {
        clientX = *px + c.originX;
        clientY = *py + c.originY;
        // The cursor moves along, so the next real mouse message continues from this point instead
        // of jumping.
        CursorToLayerPoint(*px, *py);
    } else {
        clientX = pointer.clientX;
        clientY = pointer.clientY;
    }
    int x = clientX - c.originX, y = clientY - c.originY;
    ClampToLayer(&x, &y);
    int result = 0;
    // Exclusive-or drawing is erased by drawing the same thing again, so the point and keys last
    // drawn are kept apart from the current ones.
    int drawnX = x, drawnY = y;
    uint16_t drawnKeys = keys;
    bool drawn = false;
    bool ticking = false;
    auto draw = [&](int dx, int dy, uint16_t k) {
        if (feedback != nullptr) feedback(dx, dy, k, mode);
    };
    // A double click already recorded ends the gesture before anything is drawn, and the loop is
    // not entered.
    if (pointer.events & 0x04) {
        result = kTrackDoubleClick;
    } else {
        draw(x, y, keys);
        drawn = true;
        DrawFeedbackFlush();
    }
    while (result == 0) {
        MSG m;
        if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (m.message == WM_QUIT) {
            // PM_REMOVE has taken the quit message out of the queue, so it is posted again for the
            // outer message loop.
            PostQuitMessage(static_cast<int>(m.wParam));
            result = kTrackCancelled;
            break;
        }
        int newX = clientX, newY = clientY;
        uint16_t newKeys = keys;
        int end = 0;
        if (IsMouse(m.message)) {
            // Under capture the pointer can be left of or above the area. The signed casts turn a
            // low word of 65531 into -5.
            POINT p{static_cast<int16_t>(LOWORD(m.lParam)), static_cast<int16_t>(HIWORD(m.lParam))};
            if (area != 0 && m.hwnd != area) {
                ClientToScreen(m.hwnd, &p);
                ScreenToClient(area, &p);
            }
            newX = p.x;
            newY = p.y;
            newKeys = static_cast<uint16_t>(m.wParam & (MK_SHIFT | MK_CONTROL));
            // Every mouse message carries the button state, so a release that went elsewhere is
            // noticed at the next move.
            bool left = (m.wParam & MK_LBUTTON) != 0;
            if (m.message == WM_LBUTTONDOWN) left = true;
            if (m.message == WM_LBUTTONUP) left = false;
            if (m.message == WM_RBUTTONDOWN) {
                // The mode goes back to the caller, who can tell this cancel from Esc by the bit.
                mode |= kTrackSecondButton;
                end = kTrackCancelled;
            } else if (m.message == WM_LBUTTONDBLCLK) {
                end = kTrackDoubleClick;
            } else if ((left ? 1 : 0) != (startButton ? 1 : 0)) {
                end = left ? kTrackPressed : kTrackReleased;
                if (left) {
                    g_track.lastPressX = newX;
                    g_track.lastPressY = newY;
                }
                // The modifiers are added to the code, so a release with Shift returns 11 + 0x100
                // = 267. Double clicks and cancels carry none.
                if (newKeys & MK_SHIFT) end += kTrackWithShift;
                if (newKeys & MK_CONTROL) end += kTrackWithCtrl;
            }
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            RECT rc{0, 0, 0, 0};
            if (area != 0) GetClientRect(area, &rc);
            switch (m.wParam) {
                case VK_LEFT: newX = std::max(0, newX - 1); break;
                case VK_RIGHT: newX = std::min<int>(rc.right - 1, newX + 1); break;
                case VK_UP: newY = std::max(0, newY - 1); break;
                case VK_DOWN: newY = std::min<int>(rc.bottom - 1, newY + 1); break;
                case VK_ESCAPE: end = kTrackCancelled; break;
                // Enter counts as a release whatever the button does, and adds no modifier bits.
                case VK_RETURN: end = kTrackReleased; break;
                case VK_SHIFT:
                case VK_CONTROL:
                    break;
                default:
                    MessageBeep(0);
                    break;
            }
            // The real cursor follows the arrow keys; otherwise the next mouse message would throw
            // the point back.
            if (m.wParam >= VK_LEFT && m.wParam <= VK_DOWN) CursorToClient(newX, newY);
            newKeys = KeyBits();
        } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
            newKeys = KeyBits();
        } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            // Characters belong to no gesture.
        } else if (m.message == WM_TIMER && m.hwnd == area && m.wParam == kTimerTrackScroll) {
            // A tick: the scroll below goes on while the pointer rests.
        } else {
            TranslateMessage(&m);
            DispatchMessage(&m);
            continue;
        }
        int due = (mode & kTrackScroll) ? ScrollsDue(newX, newY, newX - c.originX, newY - c.originY) : 0;
        // The timer is touched only when scrolling starts or stops. Setting it at each move would
        // restart its interval and hold back the ticks.
        if ((due != 0) != ticking && area != 0) {
            if (due != 0) {
                SetTimer(area, kTimerTrackScroll, kTrackScrollMs, nullptr);
            } else {
                KillTimer(area, kTimerTrackScroll);
            }
            ticking = due != 0;
        }
        if (end == 0 && newX == clientX && newY == clientY && newKeys == keys && due == 0) continue;
        int lx = newX - c.originX, ly = newY - c.originY;
        ClampToLayer(&lx, &ly);
        // Compared after clamping, so moving about beyond the layer's edge does not make the
        // feedback flicker.
        bool same = lx == drawnX && ly == drawnY && newKeys == drawnKeys;
        if (!same || due != 0) {
            // The erase must come before the scroll, which moves the pixels it has to cancel.
            if (drawn) draw(drawnX, drawnY, drawnKeys);
            drawn = false;
            for (int d = 0; d < 4; ++d) {
                if (due & (1 << d)) TrackScroll(d + 1);
            }
            if (due != 0) {
                LayerViewGeometry();
                if (g_track.polyline) DrawPolylineRedraw();
                // The scroll shifts the layer under a resting pointer, so the same client point is
                // converted again with the new origin.
                lx = newX - c.originX;
                ly = newY - c.originY;
                ClampToLayer(&lx, &ly);
            }
        }
        clientX = newX;
        clientY = newY;
        keys = newKeys;
        x = lx;
        y = ly;
        if (end != 0) {
            result = end;
            break;
        }
        if (!drawn) {
            draw(x, y, keys);
            drawn = true;
            drawnX = x;
            drawnY = y;
            drawnKeys = keys;
            DrawFeedbackFlush();
        }
        // Freehand drawing needs no button event: more than 5 pixels from the anchor ends the loop
        // as a press, and the caller gets the next point.
        if (g_track.freehand && PointDistance(x, y, g_track.anchorX, g_track.anchorY) > 5) {
            g_track.lastPressX = clientX;
            g_track.lastPressY = clientY;
            result = kTrackPressed;
        }
    }
    if (ticking) KillTimer(area, kTimerTrackScroll);
    // Erases what is still on screen, including when the loop ended without a move.
    if (drawn) draw(drawnX, drawnY, drawnKeys);
    DrawFeedbackFlush();
    // Only the result is constrained here. The feedback gets the raw point and the keys, and must
    // call TrackConstrain itself to show the same shape.
    TrackConstrain(&x, &y, keys, mode);
    *px = static_cast<int16_t>(x);
    *py = static_cast<int16_t>(y);
    pointer.clientX = clientX;
    pointer.clientY = clientY;
    pointer.x = x;
    pointer.y = y;
    pointer.keys = keys;
    // Cleared so that the next loop does not take an old double click for its own.
    pointer.events = 0;
    // Released only if still held here, since a dispatched message may have passed the capture on.
    if (area != 0 && GetCapture() == area) {
        ReleaseCapture();
        if (previousCapture != 0 && previousCapture != area) SetCapture(previousCapture);
    }
    Layer().flags &= static_cast<uint8_t>(~LayerFlag::kTracking);
    // Holds for one call and must be set again before the next; the polyline flag stays.
    g_track.freehand = false;
    *modeInOut = mode;
    return result;
}
