// A 32-bit pixel surface: the desktop, a memory bitmap or a printer page.
// Pixels are 0x00RRGGBB words in native order (cairo's RGB24 layout).
#pragma once

#include <cstdint>

struct GdiSurface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // in pixels
};
