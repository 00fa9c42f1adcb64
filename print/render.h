// The page renderer: the cells of one block of rows of one column band on
// the open page of the current drawing device (frame, title rows and
// columns, fills, borders, shadows, grid lines, texts and the drawn objects
// over each area), in 1/80 inch across and 1/72 inch down.
#pragma once

#include <cstdint>

// Rows [firstRow, endRow) of the band [firstColumn, nextBandColumn) on the
// open page; answers the new page state (unchanged when the page is not
// in range).
int PrintBlockRender(int optionBits, int subject, int pageState, int firstRow, int firstColumn, int endRow,
                     int nextBandColumn);
// Places the chart of the current sheet on the page (modes 5, 6, 7).
void ChartPagePlace(int chartMode, int optionBits, int destination);
// The print colour tables: 256 entries of red, green, blue and the byte 2.
const uint8_t* PrintColourTable();
const uint8_t* PrintGreyTable();
