// The print job: the one walk that turns the current format layer's page
// set-up and print ranges into pages on the current drawing device, for the
// printer, a print file, the preview window or a picture. One job runs at a
// time; its state is the program-wide record below, which the page
// renderer, the preview and the page breaks read while it runs.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "model/attrs/layer.h"
#include "platform/types.h"

enum PrintDestination : int16_t {
    kPrintToPreview = -1,
    kPrintToPrinter = 0,
    kPrintToFile = 1,
    kPrintToPicture = 2,
};

// The answers of PrintJobRun.
constexpr int16_t kPrintJobPrinted = 3;     // printer job ended (also cancelled by the user)
constexpr int16_t kPrintJobFiled = 2;       // print-file job ended
constexpr int16_t kPrintJobPicture = 0;     // picture rendered, or the preview refused
constexpr int16_t kPrintJobCancelled = -2;  // cancelled, nothing to print, preview closed
constexpr int16_t kPrintJobFailed = -3;     // stopped by an error (already reported)

// Where the last horizontal, left and right line segment of each column
// ends and what was last drawn there, so that the lines of neighbouring
// cells join into one stroke. Cleared for each block.
struct PrintLineState {
    int16_t hEnd[257];
    int16_t leftEnd[257];
    int16_t rightEnd[257];
    uint8_t style[257];
    uint8_t colour[257];
    uint8_t style2[257];
};

struct PreviewState;   // the preview's own block (preview.h)

struct PrintJobState {
    bool running = false;
    int16_t destination = kPrintToPrinter;
    uint8_t optionBits = 0;
    int16_t subject = 1;        // 1 the print ranges, 2 the selected chart
    int16_t chartMode = 0;
    // Working copies of the layer's page set-up and page numbers
    // {first to print, last to print, number of the first page, copies, spare}.
    FmtPageLayout page;
    uint16_t pageNumbers[kFmtPageNumberWords] = {1, 9999, 1, 1, 0};
    int16_t zoom = 0;           // ScaleByZoom's factor
    int16_t availWidth = 0;     // 1/80 inch
    int16_t availHeight = 0;    // 1/72 inch
    // Page counting in 32 bits: pages across x down may pass 32,767.
    int32_t currentPage = 0;
    int32_t firstOutput = 1;
    int32_t lastRender = 9999;
    int32_t pagesToOutput = 0;
    int rangeIndex = 0;
    int band = 0;
    int moreBands = 0;
    int pageState = -1;         // -1 no page open, else the next row's position
    int hOffset = 0;
    PrintLineState* lineState[2] = {};
    int16_t gridColour = 0;
    int headerSheet = -1;       // the sheet the header and footer are drawn for
    int16_t lineHeight = 0;     // the default font's line height (1/72 inch)
    int16_t frameRowHeight = 0; // the worksheet frame's row height
    HDC dc = 0;                 // printer or print-file context
    HDC ic = 0;                 // information context of the preview
    int16_t printerKind = 0;
    char outputName[260] = {};  // print-file name
    PreviewState* preview = nullptr;
    int16_t cancelled = 0;
    // Device pixels per inch and the page's top-left corner in pixels,
    // which PrintUnitsSet maps the page units onto.
    int16_t resX = 300, resY = 300;
    int16_t originX = 0, originY = 0;
    int copiesMade = 0;
    int copies = 1;
    int16_t previewCommand = 0;
    bool previewStopped = false;  // slot 22 stopped the page loop
    int32_t firstShown = 1;     // first page the preview shows
    int16_t pictureWidth = 0, pictureHeight = 0;   // a chart's box (ChartPagePlace)
    int32_t pictureDepth = 0;   // how far a tall picture moved the device down
    bool hTranslated = false;   // PageBegin moved the device across
    bool recordingPicture = false;  // a picture recorded into memory: no header or footer
    bool neutral = false;       // PrintNeutralSetup holds the set-up
    // The range a picture of cells is recorded from (the range-picture
    // service sets it before a job for destination 2); none: the print
    // ranges.
    RangeRect pictureRange;
    char* headerBuffer = nullptr;   // kPrintHeaderBufferBytes
    // The renderer the walk hands each block to (PrintBlockRender); a test
    // stands a recorder in its place.
    int (*render)(int optionBits, int subject, int pageState, int firstRow, int firstColumn, int endRow,
                  int nextBandColumn) = nullptr;
};
constexpr int kPrintHeaderBufferBytes = 550;
constexpr int kPrintHeaderTextMax = 512;
PrintJobState& PrintJob();

// destination, option bits, subject, neutral set-up mask, chart mode: see
// the kPrintJob answers. Errors are reported before it returns.
int16_t PrintJobRun(int destination, int optionBits, int subject, int neutralMask, int chartMode);
// True while a job runs; the job is not re-entered.
bool PrintJobRunning();

// A width in characters of the default font in 1/80 inch.
int ScaleByZoom(int value);
// True when first page to output <= current page <= last page to render.
bool PageInRange();
// The device's units for the page: 1/80 inch across, 1/72 inch down.
void PrintUnitsSet();
// Band n of the current range: first column and the column where the next
// band begins (both the last column + 1 when it does not exist); width in
// characters with the title columns when asked. 1 when bands follow.
int ColumnBandFind(int n, int* first, int* last, int* width);
int ColumnBandWidthMax(int n, int* width);
int PageBegin(int pageState, int sheet, int row, int hOffset);
// -1 closed normally or nothing open, 1 cancelled by the device.
int PageEnd(int pageState, int hOffset);
// Draws a header or footer text at y; answers the position under it.
int HeaderFooterDraw(const char* text, int y);
// One part of a header or footer (up to the next '|' or the end) expanded
// into out (at most kPrintHeaderTextMax bytes and a terminator): '#' the
// page number, '@' today's date, '+' the time, '^' the file name of the
// header's sheet; an apostrophe makes the next of # ' + @ ^ literal; a byte
// below 32 keeps the byte after it (16-23 the two after it). Answers where
// the part ends in text (at its '|' or its terminator).
const char* HeaderPartExpand(const char* text, char* out);
// Draws the expanded part at y: alignment 0 left, 1 centre, 2 right.
void HeaderFooterExpand(const char* part, int y, int alignment);

// With option 0x10 and not 0x20 only the page numbered with the first-page
// number is printed.
void PrintSinglePageNumbers(int optionBits);
// The used part of each sheet of print range 0 as new ranges of the list;
// answers the range that was taken out of slot 0, null when none was.
RangeRecord* PrintUsedAreaRanges(int optionBits);
// Last row and column the drawn objects of each sheet reach (-1: none).
void PrintObjectExtents(int optionBits);
int PrintNeutralSetup(int destination);
void PrintNeutralRestore();
// 0, or 4424 when the current sheet has no selected chart.
int SelectedObjectsRange(int kind);

// The available size of a page set-up at its scale: 1/80 inch across and
// 1/72 inch down, signed. 9620 when the margins pass the paper by more
// than 100 thousandths or leave nothing to print; 0 otherwise.
ErrCode PrintAvailableSize(const FmtPageLayout& page, int* width, int* height);
// Pages to output: across x down, less the pages numbered before the first
// one output, at most last - first output + 1 (32 bits; never negative).
int32_t PrintPagesToOutput(int32_t across, int32_t down, int32_t firstNumber, int32_t firstOutput,
                           int32_t lastToPrint);

// What the job asks of the printer: the routines of printers.h and
// printclass.h. Tests put their own in to watch the walk.
struct PrintJobDevice {
    HDC (*createDC)(const FmtPageLayout* page, const char* port);
    HDC (*infoContext)(const FmtPageLayout* page);
    int (*dcDelete)(HDC dc);
    int (*metrics)(HDC dc, FmtPageLayout* page, bool* changed);
    bool (*copiesByDriver)();
    int (*abortOpen)(HDC dc);
    bool (*cancelled)();
    int (*startDoc)(HDC dc);
    int (*newFrame)();
    int (*endDoc)(HDC dc);
    int (*abortDoc)(HDC dc);
    void (*jobClose)(HDC dc);
    void (*pageFrameSetup)(HDC dc);
    // The fill and line hooks of the paint context while printing.
    void (*fillRect)(int x, int y, int width, int height);
    void (*lineRule)(int x1, int y1, int x2, int y2);
};
const PrintJobDevice& PrintJobDeviceGet();
void PrintJobDeviceSet(const PrintJobDevice& device);
// The routines of the printer module.
const PrintJobDevice& PrintJobDevicePrinter();
