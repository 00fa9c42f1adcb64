// The formatting module's fonts: a font record of the current layer turned
// into a GDI font for one of three targets (1 the printer, 2 the printer page
// the preview shows, 3 the screen), with the face substitutions between the
// TrueType and PostScript names of the common faces and the user's own
// [FontMapping] of the program's configuration file. Each target keeps a
// small cache of the fonts it made with their metrics and character widths,
// so that a page of cells creates each font once.
//
// The platform realises every face here as an outline font, so the raster
// heights that would turn "Arial" into "Helv" on the screen are never found:
// that substitution is kept, with its tables empty.
#pragma once

#include <cstdint>

#include "model/attrs/fonttable.h"
#include "platform/types.h"

namespace FmtFontTarget {
constexpr int kPrinter = 1;
constexpr int kPreviewPage = 2;
constexpr int kScreen = 3;
}  // namespace FmtFontTarget

// Family indexes of a font record.
constexpr uint8_t kFmtFamilySans = 0;     // "Arial MT"
constexpr uint8_t kFmtFamilySerif = 1;    // "TimesNewRomanPS"
constexpr uint8_t kFmtFamilyCourier = 2;  // "Courier"
constexpr uint8_t kFmtFamilySymbol = 3;   // "Symbol"
constexpr uint8_t kFmtFamilyOther = 0xFF;

struct FontCacheEntry {
    int16_t ascent = 0;
    int16_t height = 0;        // device pixels, with internal leading
    int16_t sizeTenths = 0;    // the size asked for, tenths of a device unit
    int16_t averageWidth = 0;
    int16_t zeroWidth = 0;     // width of the digit "0"
    int16_t overhang = 0;
    uint8_t target = 0;
    bool forPrinter = false;
    bool created = false;      // the font is ours to delete
    bool stock = false;
    HFONT font = 0;
    uint16_t fontIndex = 0;
    int16_t escapement = 0;
    int16_t orientation = 0;
    uint8_t style = 0;         // 1 bold, 2 italic
    uint8_t charset = 0;       // as asked
    uint8_t pitchFamily = 0;
    int16_t widths[256] = {};  // each less the overhang
    char requested[32] = {};   // the face asked of GDI after the mapping
    char face[32] = {};        // the face GDI reports
};

// ---- creating fonts ----
// A font for a record on the reference device (the screen): height from
// its LOGPIXELSY, weight and italic from the style, the symbol character
// set for the dingbat faces. The stock system font, with *failed -1, when
// none can be made (failed may be null).
HFONT FmtFontCreate(const FmtFontDesc* record, int* failed);
// The face the record is created with on a target: the user's mapping,
// the printer's names, the TrueType mapping mode (see the algorithm in
// fontmap.cpp). mapped is set when a mode-1 replacement took place.
const char* FmtFontFaceFor(const FmtFontDesc* record, int target, int escapement, int printerKind, bool* mapped);
// A cache entry for font fontId of the current layer (style bits add bold
// 1 and italic 2) at sizeTenths tenths of a device pixel on dc; null when
// the layer names no such font. Entries live until FmtFontCacheFree.
const FontCacheEntry* FmtFontMake(int fontId, int style, int sizeTenths, int escapement, int target, HDC dc);
// The entry for a cell attribute (font index in the high word, style in the
// low byte) on the current target (FmtFontTargetSet) turned by offset tenths
// of a degree; the stock entry when no font can be made, null without a
// layer.
const FontCacheEntry* FmtFontCached(uint32_t attribute, int offset);
// The stock system font as an entry (-2 the fixed-pitch one).
const FontCacheEntry* FmtFontStock(int which);
void FmtFontCacheFree();
// The number of fonts the target's cache holds.
int FmtFontCacheCount(int target);

// What FmtFontCached and the scaling work for: a target, its DC and its
// resolution in pixels per inch; zoom per cent is the screen's.
void FmtFontTargetSet(int target, HDC dc, int pixelsPerInch);
int FmtFontTargetCurrent();

// ---- the drawing device's text on a printer or the preview page ----
// The font the device's text slot draws with on dc: a printer DC, or the
// screen while a preview job draws; 0 for any other drawing (the display
// then uses its own). pixelsPer100Inches is the device's vertical scale:
// what 7,200 units of the page (a hundred inches) take on the device,
// 0 when it has no scale (then the DC's LOGPIXELSY counts).
HFONT FmtDeviceFont(HDC dc, int fontId, int style, int angle, int pixelsPer100Inches);

// ---- the fonts of the current file's table ----
const char* FmtFontFace(int n);   // "" when font n is not set
// The family index a face stands for ("Arial MT" 0 ... "Symbol" 3, 0xFF).
uint8_t FmtFontFamilyOfFace(const char* face);
// A face-list entry (character set, pitch and family, the name) becomes the
// face of numbered font index (0-7): at most 30 characters of the name; the
// family index follows the face. Recorded for undo first; the display's
// fonts that use it are made again. 9324 for an index outside 0-7.
ErrCode FmtFontFaceChange(const uint8_t* faceEntry, int index);
ErrCode FmtFontSizeChange(int size, int index);
// Records numbered font index (0-7) for undo before it changes.
ErrCode FmtFontUndo(int index);

// ---- lists for the dialogs ----
// The faces of the device as list entries: character set byte, pitch and
// family byte, the name and its terminator; duplicates once; stops 35 bytes
// before the end of the buffer. Answers the bytes used.
int FmtFontFaceList(uint8_t* buffer, int size);
// The point sizes offered for a face (at most max); answers their count.
int FmtFontSizeList(const char* face, int16_t* sizes, int max);

// ---- [FontMapping] and [TTMAPPING] of the configuration file ----
// 1 when loaded now or before, 0 when the section is absent or memory runs out.
int FmtFontMappingLoad();
void FmtFontMappingFree();
const char* FmtFontMapName(const char* face);
// [TTMAPPING] "TT_Map": 0 none, 1 PostScript names to TrueType names,
// 2 the reverse (read with the mapping; any other value counts as 0).
int FmtTrueTypeMappingMode();
void FmtTrueTypeMappingModeSet(int mode);

// ---- scaling sizes to the device ----
// With the point scale on: value x resolution / 72; else value x zoom / 100.
int FmtScaleToDevice(int value);
int FmtScaleFromDevice(int value);
void FmtPointScaleSet(bool on, int pixelsPerInch);
void FmtZoomSet(int percent);
int FmtZoom();

// ---- samples in owner-drawn controls ----
// Draws the sample on dc through the screen device with rect as its page at
// a zoom of 87 points per 72; the end puts the DC and the zoom back.
void FmtSampleDcBegin(HDC dc, const RECT& rect);
void FmtSampleDcEnd(HDC dc);
bool FmtSampleDrawing();
