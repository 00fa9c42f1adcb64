// The format layer of an open file: what the file keeps about how its cells
// look and print beyond their attribute words. Fonts, named styles, the page
// layout with its header and footer, the print ranges, the page numbers and
// the file's graphics live here; each sheet in use adds a small record with
// its drawn-object list and its column page breaks.
//
// The record lives only in memory (the worksheet files write it field by
// field), so it holds native pointers. It is made with the file's first use
// (FmtLayerOfFile) and freed with the open-file record. The page layout is a
// format (companion files and print jobs exchange it as bytes), so it stays a
// 79-byte block read and written at the offsets below.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"

// ---- the page layout (79 bytes) ----
constexpr uint32_t kFmtPageLayoutBytes = 79;
namespace FmtPage {
constexpr uint32_t kPrintRange = 0;      // RangeRect bytes: column, sheet, row u16, then the end
constexpr uint32_t kBorderRows = 8;
constexpr uint32_t kBorderColumns = 16;
constexpr uint32_t kPageWidth = 24;      // u16, thousandths of an inch
constexpr uint32_t kPageHeight = 26;
constexpr uint32_t kMarginLeft = 28;     // u16 each: left, right, top, bottom
constexpr uint32_t kMarginRight = 30;
constexpr uint32_t kMarginTop = 32;
constexpr uint32_t kMarginBottom = 34;
constexpr uint32_t kFlags = 36;          // u8
constexpr uint32_t kPrintOptions = 37;   // 32 bytes the print module reads
constexpr uint32_t kOptions = 69;        // six option bytes, 69-74; 75 is unused
constexpr uint32_t kOptionCount = 6;
constexpr uint32_t kScale = 76;          // u16, per cent
constexpr uint32_t kPaperCode = 78;      // u8, the paper size last chosen
// The bits of the page set-up, each named once. The flags byte is the
// frame option byte of printing.
constexpr uint8_t kFlagGrid = 0x02;       // print grid lines
constexpr uint8_t kFlagFrame = 0x04;      // print the worksheet frame (letters and numbers)
constexpr uint8_t kFlagLandscape = 0x10;  // width and height swapped
// Bits 5-7: how pagination compresses the print to fit (0 not at all; 1,
// 6, 7 by the tighter of height and width, 2 by height, 4 by width, 3 and 5
// keep the breaks found at the smallest scale).
constexpr uint8_t kFlagCompressionMask = 0xE0;
constexpr int kFlagCompressionShift = 5;
// Option byte 1 is the print-option byte, option byte 2 the print-what byte.
constexpr uint32_t kPrintOptionByte = kOptions;
constexpr uint8_t kPrintOptionPlain = 0x10;   // options 0x0F instead of 0x7F for print ranges
constexpr uint8_t kPrintOptionChartFit = 0x20;   // chart mode 7, largest proportional size
constexpr uint8_t kPrintOptionChartFill = 0x40;  // chart mode 6, fill the printable area
constexpr uint32_t kPrintWhatByte = kOptions + 1;
constexpr uint8_t kPrintWhatMask = 0x03;      // 1 or 2 the used area, 3 the selected chart
constexpr uint8_t kPrintCentreAcross = 0x04;
constexpr uint8_t kPrintCentreDown = 0x08;
// Option byte 3 holds the paper feed of a PostScript printer: 0 the
// driver's own, 2 the manual feed it names, 7 the manual feed of its older form.
constexpr uint32_t kFeedModeByte = kOptions + 2;
constexpr uint8_t kFeedModeMask = 0x07;
}  // namespace FmtPage

struct FmtPageLayout {
    uint8_t bytes[kFmtPageLayoutBytes] = {};
};
// The layout of a new file: empty ranges, letter paper, half-inch margins
// (0.55 at the bottom), the fifth option byte 1, actual size.
void FmtPageLayoutDefault(FmtPageLayout* layout);
RangeRect FmtPageRangeGet(const FmtPageLayout& layout, uint32_t offset);
void FmtPageRangePut(FmtPageLayout* layout, uint32_t offset, const RangeRect& r);
uint16_t FmtPageWord(const FmtPageLayout& layout, uint32_t offset);
void FmtPageWordPut(FmtPageLayout* layout, uint32_t offset, uint16_t value);

// ---- the layer record ----
constexpr int kFmtTextBytes = 241;            // header and footer, with the terminator
constexpr int kFmtStyleCount = 16;
constexpr int kFmtStyleNameBytes = 10;        // "n:", at most 7 characters of the name and the terminator
constexpr int kFmtStyleDescriptionBytes = 38; // at most 37 characters, terminated
constexpr int kFmtPrintRangeSlots = 256;      // at most 255 in use, ended by a null
constexpr int kFmtPageNumberWords = 5;
constexpr int kFmtNumberedWords = 32;
constexpr int kRealFontMax = 32;

// The head of a file's circular list of graphics; a graphic begins with one.
struct FmtGraphicLink {
    FmtGraphicLink* next = nullptr;
    FmtGraphicLink* prev = nullptr;
};

struct FmtFontSlot {
    FmtFontDesc* desc = nullptr;
    uint8_t mark = 0;   // bit 7 the mark, bits 0-6 the hash
};

struct FmtLayerRecord {
    int file = -1;                        // -1: a detached layer
    uint16_t codeTableLimit = 0;          // the formatting module's code table
    uint16_t codeFlags = 0;
    FmtGraphicLink graphics;              // empty: both links point at this head
    FmtPageLayout page;
    char header[kFmtTextBytes] = {};
    char footer[kFmtTextBytes] = {};
    // The font table: slots, their capacity and the numbered-font words.
    std::unique_ptr<FmtFontSlot[]> slots;
    uint16_t capacity = 0;
    uint16_t numbered[kFmtNumberedWords] = {};
    // Descriptions live as long as the layer's table: slots only point at
    // them, so aliases never free a block twice.
    std::vector<std::unique_ptr<FmtFontDesc>> owned;
    // The fonts the display realised for this layer.
    RealFontEntry* real[kRealFontMax] = {};
    uint16_t realCount = 0;
    // Named styles 1-16: the name field holds '1' + index, ':' and the name.
    char styleNames[kFmtStyleCount][kFmtStyleNameBytes] = {};
    char styleDescriptions[kFmtStyleCount][kFmtStyleDescriptionBytes] = {};
    AttrWord styleWords[kFmtStyleCount] = {};
    uint16_t pagesDown = 0;
    uint16_t pagesAcross = 0;
    RangeRecord* printRanges[kFmtPrintRangeSlots] = {};
    uint16_t pageNumbers[kFmtPageNumberWords] = {1, 9999, 1, 1, 0};

    FmtLayerRecord();
    FmtLayerRecord(const FmtLayerRecord&) = delete;
    FmtLayerRecord& operator=(const FmtLayerRecord&) = delete;
};

// The name text of named style n (1-16) without its "n:" prefix; "" when n
// is outside 1-16 or the layer is null.
const char* FmtStyleBareName(const FmtLayerRecord* layer, int n);
// The stored word of named style n (1-16) of a file's layer; 0 when n is
// outside 1-16 or the file has no layer.
AttrWord FmtStyleWord(int file, int n);
// The name field of named style n from a bare name: "n:" and the name. The
// bare name must fit (at most 7 characters); 9324 and nothing changed else.
// With undo the old field is saved first (through the caller's copier).
ErrCode FmtStyleNameCompose(int n, const char* bare, char out[kFmtStyleNameBytes]);
// The print range list's records belong to the layer (made with new): they
// go with it.
void FmtLayerPrintRangesFree(FmtLayerRecord* layer);

// ---- per-sheet layer records ----
struct SheetObjectHeader;
struct SheetLayerRecord {
    SheetObjectHeader* objects = nullptr;
    uint8_t pageBreaks[32] = {};   // bit c: a page break before column c
};
// The program-wide table of sheet layer records (null: none).
SheetLayerRecord* SheetLayerGet(int sheet);
void SheetLayerSet(int sheet, SheetLayerRecord* record);
// The table itself (256 entries), for stores that undo must take back
// and the layer link that moves it as a whole.
SheetLayerRecord** SheetLayerTable();

// The program-wide working copy of the current layer's page layout, which
// the print and display code read and change; changes reach the layer
// through undo-recording copies.
FmtPageLayout* FmtPageLayoutWorking();
