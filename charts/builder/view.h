// The chart view: the frame's full-window graph view the chart window
// draws in, the display scales of a build into it, and the text metrics
// the builder lays its texts out by. Widths and heights are fractions in
// 1/65536 of the view's run (along the text) and cross (across it): a
// text of width w takes w virtual units of a chart drawn over the view.
#pragma once

#include <cstdint>

int ChartViewBegin(int first);
void ChartViewEnd(int last);
void ChartViewBuildBegin();
void ChartViewBuildEnd();

// The font being measured (a format-layer font of a chart text element)
// and whether the text runs vertically (direction 900).
void ChartViewFontSet(uint16_t font, bool vertical);
// Measures "0" in a font: 0, -1 when it does not fit the view, 1 when
// there is no font table.
int ChartTextCellSize(uint16_t font, uint32_t* width, uint32_t* height);
// The width of a text in the current font (at least 1); -1 when it does
// not fit.
int32_t ChartTextWidth(int length, const char* text);
// The longest leading part of a text narrower than size: its byte count
// in *count and its width.
int32_t ChartTextFit(int length, const char* text, uint32_t size, int* count);
