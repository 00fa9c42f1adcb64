// What the drawing layer keeps beside a graphic of the formatting module:
// the fields of the graphic record that only the layer reads or writes
// (its state bits, its placement range, the first of the objects drawn
// inside it, the number of the name attempt that made it unique), and the
// chart a graphic shows. The formatting module keeps the record itself;
// these fields live here, found by the record's address, and go with it.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/files/openfiles.h"

struct FmtGraphic;
struct ChartLayerObject;

// Graphic types: 0 the file's current chart, 1 a named chart, 2 a PIC file,
// 3 a blank frame, 4 a CGM file, 5-7 special graphics.
constexpr uint16_t kGraphicCurrentChart = 0;
constexpr uint16_t kGraphicNamedChart = 1;
constexpr uint16_t kGraphicPic = 2;
constexpr uint16_t kGraphicBlank = 3;
constexpr uint16_t kGraphicCgm = 4;

// The flag byte (bits 3-5 cleared when the graphic must be rebuilt, bit 7
// drawn as a placeholder on the screen) and the state byte after it (bit 0
// not shown, bit 1 to be placed again, bit 2 the cells show through); the
// classic commands set them as one word, the flags low.
constexpr uint8_t kGraphicRebuildBits = 0x38;
constexpr uint8_t kGraphicPlaceholder = 0x80;
constexpr uint8_t kGraphicHidden = 0x01;
constexpr uint8_t kGraphicReplace = 0x02;
constexpr uint8_t kGraphicTransparent = 0x04;
constexpr uintptr_t kGraphicTransparentWord = 0x0400;

// The graphic record itself keeps its type (`kind`), its flag byte
// (`flags`) and the fill remembered while it has no frame
// (`companionColour`); the rest is the layer's.
struct GraphicFields {
    uint8_t state = 0;
    RangeRect range;                      // empty while placed as an object
    ChartLayerObject* objects = nullptr;  // drawn inside it, its picture first
    uint16_t attempt = 0;                 // the suffix number of its unique name
    uint16_t page = 0;
};

// The layer's fields of a graphic, made on first use (null for a null
// graphic or when memory is exhausted).
GraphicFields* GraphicFieldsOf(const FmtGraphic* graphic);
// Forgets them (the graphic goes); the objects inside it are freed.
void GraphicFieldsDrop(const FmtGraphic* graphic);
void GraphicFieldsReset();
// Forgets them without freeing anything: the memory they lay in is gone
// (a program that ended, in tests).
void GraphicFieldsForget();

// The graphic's long name (66 bytes, the source text): for a named chart
// the chart name, opening with "<<file>>" for a chart of another file.
const char* GraphicSource(const FmtGraphic* graphic);
// The name after a "<<file>>" prefix (the whole text without one).
const char* GraphicSourceName(const char* source);

// The chart record a graphic shows: type 0 its file's working chart, type
// 1 the chart its source names (looked up in the file of its prefix, its
// own file without one); null for the other types and when none exists.
uint8_t* ChartOfGraphic(const FmtGraphic* graphic);
// The file that chart is in (-1 when the prefix names no open file).
FileId ChartFileOfGraphic(const FmtGraphic* graphic);
// 1 when a named chart's prefix names another file than the graphic's.
int ChartGraphicForeign(const FmtGraphic* graphic);
