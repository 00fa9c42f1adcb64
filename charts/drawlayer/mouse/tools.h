// Making objects with the drawing tools: the press that follows a tool's
// choice tracks the mouse and builds a line, polyline, polygon, freehand
// line, rectangle, rounded rectangle, ellipse, arc, button or text block
// from the points, links it selected into the sheet's layer and records a
// macro line. A figure shorter than 6 pixels is not made.
#pragma once

#include <cstdint>

#include "display/objects/objects.h"

// Tool codes.
enum : uint8_t {
    kToolLine = 100, kToolPolyline = 101, kToolPolygon = 102, kToolFreehand = 103,
    kToolArrowFirst = 104, kToolArrow = 105, kToolDoubleArrow = 106,
    kToolRectangle = 107, kToolRounded = 108, kToolEllipse = 109, kToolArc = 110,
    kToolChartFrame = 111, kToolPlaceNow = 114, kToolButton = 115, kToolTextBlock = 116,
    kToolPlaceMouse = 120, kToolSelectRect = 202,
};
// A polyline holds the start and at most 499 points more.
constexpr int kPolylinePoints = 500;

// The line tools' flags: low 2 bits the line ends, 0x04 closed, 0x08
// freehand, 0x10 a line, 0x20 a polyline.
void ToolDrawLines(uint8_t flags);
// 4 arc, 6 rectangle, 7 rounded rectangle, 8 ellipse.
void ToolDrawBox(int shape);
// 13 button, 14 text block.
void ToolDrawTextObject(int subtype);
void ToolSelectRectangle();
// Runs the tool of a code for the press at the pointer.
void ToolRun(uint8_t code);
// The chart-frame and placing tools' release of what they hold.
void ToolChartRelease();
void ToolPlaceRelease();
uint8_t& LayerToolBusy();

// The most recent object a tool made (0 none), for its caller.
DrawObject* ToolLastMade();
