#include "print/gradient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win.h"

namespace {

PsContext g_ps;

struct PathData {
    uint8_t state = 0;
    POINT current{};
    POINT start{};
    int minX = 32767, minY = 32767, maxX = -32768, maxY = -32768;
    bool bezier = false;
    int16_t oldPolyMode = 0;
};
PathData g_path;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

}  // namespace

PsContext& PsCurrent() { return g_ps; }

void PathInfoPack(const PathInfo& in, uint8_t out[kPathInfoBytes]) {
    Put16(out, static_cast<uint16_t>(in.renderMode));
    out[2] = in.fillMode;
    out[3] = in.bkMode;
    Put16(out + 4, static_cast<uint16_t>(in.penStyle));
    Put16(out + 6, static_cast<uint16_t>(in.penWidthX));
    Put16(out + 8, static_cast<uint16_t>(in.penWidthY));
    Put32(out + 10, in.penColour);
    Put16(out + 14, static_cast<uint16_t>(in.brushStyle));
    Put32(out + 16, in.brushColour);
    Put16(out + 20, static_cast<uint16_t>(in.brushHatch));
    Put32(out + 22, in.bkColour);
}

bool PathInfoUnpack(const uint8_t* b, int count, PathInfo* info) {
    if (b == nullptr || info == nullptr || count < kPathInfoBytes) return false;
    info->renderMode = static_cast<int16_t>(Get16(b));
    info->fillMode = b[2];
    info->bkMode = b[3];
    info->penStyle = static_cast<int16_t>(Get16(b + 4));
    info->penWidthX = static_cast<int16_t>(Get16(b + 6));
    info->penWidthY = static_cast<int16_t>(Get16(b + 8));
    info->penColour = Get32(b + 10);
    info->brushStyle = static_cast<int16_t>(Get16(b + 14));
    info->brushColour = Get32(b + 16);
    info->brushHatch = static_cast<int16_t>(Get16(b + 20));
    info->bkColour = Get32(b + 22);
    return true;
}

void PsSend(const char*) {}
void PsGradientProcs() {}
void PsClipToPaintRect() {}
int PolygonClipClass(const POINT*, int) { return 0; }
int PsGradientFill(const POINT*, int, const RECT&) { return 0; }
int PsGradientRect(POINT, SIZE) { return 0; }
void PathBoundsAdd(POINT) {}
bool PathBoundsVisible() { return false; }
void PathPolyModeRestore() {}
void PathClipToPaintRect() {}
void PathClipRestore() {}
void PathEnd(bool, bool, bool) {}
void PathBegin() {}
void PathMoveTo(POINT) {}
void PathLineTo(POINT) {}
void PathPolyline(const POINT*, int, int) {}
void PathBezier(const POINT*) {}
void PathClose() {}
void PathRectangle(int, int, int, int, int) {}
void PathFinish(int) {}
uint8_t PathState() { return g_path.state; }
bool PathEscapesSupported(HDC) { return false; }
