// The page renderer: the cells of one block of rows of one column band on
// the open page of the current drawing device (frame, title rows and
// columns, fills, borders, shadows, grid lines, texts and the drawn objects
// over each area), in 1/80 inch across and 1/72 inch down.
//
// Everything goes through the device vector, so a printer page, the
// preview and a picture's journal get the same calls. Lines of neighbouring
// cells are joined into long strokes: a horizontal segment grows along the
// row while style and colour stay, a vertical one grows down the rows in
// the job's line-state table. The finished strokes are kept until the
// block ends and drawn after the grid lines, so that a border is never
// covered by the grid.
#pragma once

#include <cstdint>

#include "display/objects/objects.h"

// Option bits of the job that the renderer reads.
constexpr int kPrintOptTitleGrid = 0x70;    // any: grid and objects over the title areas
constexpr int kPrintOptObjects = 0x10;
constexpr int kPrintOptObjectsStored = 0x20;

// Page areas, each drawn with its own clip and drawn-object pass.
constexpr int kPrintAreaTitleRows = 1;
constexpr int kPrintAreaCorner = 2;
constexpr int kPrintAreaBody = 4;
constexpr int kPrintAreaTitleColumns = 8;

// A picture's positions stay words: past this depth its rows go on under
// a device moved down by what was drawn; and it adds no rows once its
// depth reaches the largest height its header holds.
constexpr int kPrintPictureStretch = 8161;
constexpr int kPrintPictureLimit = 65000;

// Line types of PrintHLine and PrintVLine: the kind in the low two bits,
// the pen style (0-7) in bits 4-6, the palette colour in bits 8-15.
constexpr int kPrintLineSingle = 1;
constexpr int kPrintLineDouble = 2;
constexpr int kPrintLineBar = 3;
constexpr int PrintLineType(int kind, int penStyle, int colour) {
    return (kind & 3) | ((penStyle & 7) << 4) | ((colour & 0xFF) << 8);
}

// Rows [firstRow, endRow) of the band [firstColumn, nextBandColumn) on the
// open page; answers the new page state (unchanged when the page is not
// in range).
int PrintBlockRender(int optionBits, int subject, int pageState, int firstRow, int firstColumn, int endRow,
                     int nextBandColumn);
// One row at vertical position y over the columns [firstColumn,
// endColumn) (after the title columns); answers the height it took, 0 for
// a row that is not printed. A row after lastBlockRow is the closing call
// that ends the block's lines.
int PrintRowRender(int row, int y, int firstColumn, int endColumn, int firstBlockRow, int lastBlockRow);
// One cell of the current row: pass 0 lines, fills and shadows, pass 1
// text. Answers the next horizontal position. A column at or after
// lastColumn + 1 is the closing call of the run.
int PrintCellRender(int pass, int row, int column, int x, int y, int rowHeight, int firstColumn, int lastColumn,
                    int lastBlockRow);
void PrintHLine(int x, int y, int end, int type);
void PrintVLine(int x, int y, int end, int type);
// Clips to an area and draws the drawn objects over its cells, then puts
// the paint clip back.
void PrintAreaObjects(int firstColumn, int firstRow, int lastColumn, int lastRow, int areaKind, int subject,
                      int optionBits);
// The column letters of [firstColumn, lastColumn] at y; answers the
// height of the frame row.
int PrintFrameColumnRow(int firstColumn, int lastColumn, int y);

// Places the selected chart of the current sheet on the page: mode 0 at
// the page's origin (a picture), 5 actual size centred, 6 stretched over
// the printable area, 7 the largest size that keeps its proportions,
// centred the other way. The chart's box (page units) is kept in the job's
// picture size.
void ChartPagePlace(int chartMode, int optionBits, int destination);

// The drawn objects of an area, as the drawing layer (which lies above
// printing) draws them at the page's scale: the cells the area covers, the
// cell its geometry measures from and where that cell stands on the page.
struct PrintObjectArea {
    int sheet = 0;
    int originColumn = 0, originRow = 0;
    int firstColumn = 0, firstRow = 0, lastColumn = 255, lastRow = 8191;
    int x = 0, y = 0;       // page position of the origin cell's corner
    int zoom = 64;          // ScaleByZoom's factor
};
struct PrintObjectHooks {
    // Draws the objects of the list that lie over the area's cells through
    // the current device, back to front; flags are the region painter's.
    void (*draw)(SheetObjectHeader* list, const PrintObjectArea& area, int flags) = nullptr;
    // The box an object covers in page units, measured from the area's
    // origin cell at (0, 0); false when it has none. The object's place on
    // the screen is left as it was.
    bool (*box)(SheetObjectHeader* list, DrawObject* object, const PrintObjectArea& area, int* left, int* top,
                int* right, int* bottom) = nullptr;
    // Every drawn object of the open files is placed anew from its cells
    // (before and after a job: printing measures them in its own units).
    void (*replace)() = nullptr;
};
void PrintObjectHooksSet(const PrintObjectHooks& hooks);
const PrintObjectHooks& PrintObjectHooksGet();
// Draws the drawn objects of the sheet that lie over the cells through the
// current device in the page's units: the range's first cell stands at
// (x, y), so the origin moves by the rows above it and the columns left of
// it. Nothing when the sheet has none.
void PrintDrawObjectsInRange(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, int x, int y,
                             int flags);
// The draw flags of the renderer's object pass for the job's option bits.
int PrintObjectFlags(int optionBits);
// The box (page units from the first cell of cells) of the objects
// selected on the sheet; false when none is selected or measured.
bool PrintSelectedObjectsBox(int sheet, const RangeRect& cells, int* left, int* top, int* right, int* bottom);
// The print colour tables: 256 entries of red, green, blue and the byte 2.
const uint8_t* PrintColourTable();
const uint8_t* PrintGreyTable();
// The same colours as palette-relative COLORREFs, the form of the paint
// context's colour table while printing or previewing.
const uint32_t* PrintColourRefs();
const uint32_t* PrintGreyRefs();
