// The styled and 3-D writers the builder's steps draw with: a style block
// then a line or box, and the faces of 3-D bars and of the 3-D frame as
// four-point polygons shifted by the chart's depth offsets. The steps write
// every chart upright; on horizontal charts each point (x, y) is written
// as (y, 65535 - x).
#pragma once

#include <cstdint>

#include "charts/render/dlist.h"
#include "core/errcode.h"

struct ChartDl3d {
    bool on = false;           // a 3-D chart
    bool horizontal = false;   // bars run along x: points turned a quarter
    int16_t dx = 0, dy = 0;    // depth offsets of the back plane (virtual units)
};
ChartDl3d& ChartDlDepth();

// The wall flags of a chart that hide the 3-D frame's lines.
constexpr uint8_t kWallHideLeft = 0x10, kWallHideRight = 0x20, kWallHideBack = 0x40, kWallHideFloor = 0x80;

ErrCode ChartDlPutStyledLine(const ChartDlStyle* style, uint8_t flags, int x0, int y0, int x1, int y1);
// The same line written at offset pos of the current chunk; answers the
// offset after it (pos itself when the writer failed).
uint32_t ChartDlPutStyledLineAt(uint32_t pos, const ChartDlStyle* style, uint8_t flags, int x0, int y0, int x1,
                                int y1);
// A box of op on flat charts; on 3-D charts a requested line becomes a
// face and anything else, after its fill pattern, a bar of series k.
ErrCode ChartDlPutStyledShape(const ChartDlStyle* style, uint8_t op, uint8_t flags, int series, int x0, int y0,
                              int x1, int y1);
// One parallelogram: the edge or box carried back by the depth offsets.
ErrCode ChartDlFace3d(uint8_t flags, int x0, int y0, int x1, int y1);
// A bar of series k: the front face under 262 + 2k, the top and side under
// 263 + 2k.
ErrCode ChartDlBar3d(uint8_t flags, int series, int x0, int y0, int x1, int y1);
// The back wall (259), floor (260) and side wall (261) of the plot box,
// then their edges (256-258 for the axis edges) unless the wall flags hide
// them.
ErrCode ChartDlFrame3d(uint8_t flags, int x0, int y0, int x1, int y1, uint8_t wallFlags);
// An element record, the grid element's style and one line or box.
ErrCode ChartDlGridLine(uint16_t code, const ChartDlStyle& style, uint8_t op, uint8_t flags, int x0, int y0, int x1,
                        int y1);
