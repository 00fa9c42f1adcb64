/*
 * Takes over the global drawing state for one window. The constructor copies the device table, the
 * auxiliary routines and the device state, Bind points them at the client area, and the destructor
 * puts the copies back, even when Bind was not called. ScaleToList and Clear do nothing until Bind
 * has succeeded.
 */
#include "charts/window/binding.h"

#include "charts/builder/view.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

ViewWindowBinding::ViewWindowBinding() : savedVector_(GfxDevice()), savedAux_(GfxAux()), savedState_(Dev()) {}

ViewWindowBinding::~ViewWindowBinding() {
    GfxDevice() = savedVector_;
    GfxAux() = savedAux_;
    Dev() = savedState_;
    if (dc_ == 0) return;
    PaintContextRelease();
    ReleaseDC(window_, dc_);
}

bool ViewWindowBinding::Bind(HWND window) {
    if (dc_ != 0 || window == 0 || !IsWindow(window)) return false;
    RECT r{};
    GetClientRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC dc = GetDC(window);
    if (dc == 0) return false;
    if (PaintContextBind(dc, 0) != kErrOk) {
        // The destructor releases only dc_, which is not set yet, so the context has to be given
        // back here.
        ReleaseDC(window, dc);
        return false;
    }
    window_ = window;
    dc_ = dc;
    width_ = width;
    height_ = height;
    Paint().pageWidth = static_cast<int16_t>(width);
    Paint().pageHeight = static_cast<int16_t>(height);
    GfxDeviceScreen();
    GfxDeviceAux();
    GfxDevice().reset();
    PaintAttrs() = DrawAttrs{};
    return true;
}

void ViewWindowBinding::ScaleToList() const {
    if (dc_ == 0) return;
    GfxDevice().scale(DevPt(width_, height_), 4096, 4096);
    GfxDevice().fontSelect(ChartViewScreenScaleH(), ChartViewScreenScaleV());
}

void ViewWindowBinding::Clear() const {
    if (dc_ == 0) return;
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT r{0, 0, width_, height_};
    // A null region removes the clipping, so the fill reaches the whole client area.
    SelectClipRgn(dc_, 0);
    FillRect(dc_, &r, white);
    DeleteObject(white);
    Paint().applied = RECT{-1, -1, -1, -1};
}
