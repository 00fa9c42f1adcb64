// A view window's client area bound as the drawing device's target for one
// drawing: the window's device context with the paint context over it, the
// page the size of the client area, the screen device reset with the
// chart's own styles rather than what the sheet's drawing left set. The
// chart window and the classic graph commands' full-window views draw
// through it; whatever was bound before is given back when it goes.
#pragma once

#include "display/device/device.h"
#include "platform/types.h"

class ViewWindowBinding {
public:
    ViewWindowBinding();
    ~ViewWindowBinding();
    ViewWindowBinding(const ViewWindowBinding&) = delete;
    ViewWindowBinding& operator=(const ViewWindowBinding&) = delete;

    // False, with nothing bound, when the window is gone, its client area
    // is empty or no device context can be had.
    bool Bind(HWND window);
    // The chart list's 4,096 square over the client area, its texts at the
    // screen's font scale (the one the build measured them with).
    void ScaleToList() const;
    // The client area cleared to white.
    void Clear() const;

    HWND window() const { return window_; }
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    HWND window_ = 0;
    HDC dc_ = 0;
    int width_ = 0, height_ = 0;
    GfxDeviceVector savedVector_;
    GfxDeviceAuxRoutines savedAux_;
    DevState savedState_;
};
