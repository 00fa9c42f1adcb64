// The fonts of a file's format layer: the table that turns a style's font
// number into a font description, the 32 built-in numbers (eight numbered
// fonts and their bold, italic and bold-italic variants), the realised-font
// list of the font cache, and the eight-face table used when saving in the
// classic companion format. The layer keeps the realised fonts because a
// slot that changes invalidates them and they go with the file; the display
// makes them and measures.
//
// Every open file has a format layer; the current one follows the current
// format-layer sheet (FmtSheetSelect). Operations without a layer argument
// work on the current layer.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "platform/types.h"


#pragma pack(push, 1)
// 49 bytes, compared and hashed as a whole.
struct FmtFontDesc {
    int16_t size = 0;             // points
    int16_t lineSize = 0;         // 0: as size
    int16_t escapement = 0;       // tenths of a degree
    int16_t orientation = 0;
    uint8_t orientationCode = 0;  // bits 5-7 orientation choice, 2-4 alignment of drawn text
    uint8_t colourFlags = 0;      // bit 0: textColour is explicit
    uint8_t charset = 0;
    uint8_t pitchFamily = 0;
    uint8_t styleFlags = 0;       // bit 0 bold, 1 italic, 2 underline
    uint8_t underlineKind = 0;
    uint8_t spare = 0;
    uint8_t familyCode = 0;       // 0 sans-serif, 1 serif, 2 third, 3 symbol
    uint8_t textColour = 0;       // 255: the default text colour
    char face[32] = {};
};
#pragma pack(pop)
static_assert(sizeof(FmtFontDesc) == 49);

constexpr uint8_t kFontBold = 0x01;
constexpr uint8_t kFontItalic = 0x02;
constexpr uint8_t kFontUnderline = 0x04;
// Built-in font numbers: base 0-7, +8 bold, +16 italic.
constexpr int kFontBuiltinCount = 32;
constexpr int kFontBoldBit = 8;
constexpr int kFontItalicBit = 16;
constexpr int kFontTableMax = 4096;
constexpr uint16_t kRealFontStale = 9876;

// A font the font cache realised for a device.
struct RealFontEntry {
    HFONT font = 0;
    uint16_t fontId = 0;
    int16_t height = 0;   // device units, at least 30
    int16_t escapement = 0;
    int16_t orientation = 0;
    uint8_t attributes = 0;
    uint8_t deviceKind = 0;   // 1: the screen
    uint8_t nameSum = 0;
    char face[32] = {};
};

struct FmtLayerRecord;

// ---- layers ----
// The format layer of an open file, made on first use (null when the file
// is not open or memory fails); freed with the file.
FmtLayerRecord* FmtLayerOfFile(int file);
void FmtLayerFree(int file);
void FmtLayersFreeAll();
// A layer that belongs to no file (the fonts of a file being combined into
// another): its default table is built, and it lives until
// FmtLayerDeleteDetached. Null when memory fails. Deleting the current layer
// leaves no current layer; a file's layer is never deleted this way.
FmtLayerRecord* FmtLayerNewDetached();
void FmtLayerDeleteDetached(FmtLayerRecord* layer);
FmtLayerRecord* FmtLayerCurrent();
// Makes the sheet's file's layer the current layer; answers 1 when the
// current format-layer sheet changed. A sheet no file holds leaves no
// current layer.
int FmtSheetSelect(int sheet);
int FmtCurrentSheet();   // -1 when none

// ---- the font table ----
uint8_t FmtFontHash(const FmtFontDesc* d);
// Slot of an equal description (searching from slot 32, or from 0 with
// flag 1), adding it when absent; built-in numbers carry the bold and
// italic bits. -1 without layer or when the table cannot grow.
int FmtFontFind(const FmtFontDesc* d, int flag);
int FmtFontSetAt(FmtLayerRecord* layer, int n, const FmtFontDesc* d);
int FmtFontSet(int n, const FmtFontDesc* d);
// Copies slot n of one layer into another (found or added there, marked).
// 9587 when a layer is missing or slot n holds no font; 9586 when the
// target table is full, 9218 when memory fails.
ErrCode FmtFontCopy(FmtLayerRecord* source, int n, FmtLayerRecord* target, int* outIndex);
FmtFontDesc* FmtFontEntry(int n);
FmtFontDesc* FmtFontEntryOf(FmtLayerRecord* layer, int n);
int FmtFontSize(int n);
int FmtFontSize2(int n);
int FmtFontFamily(int n);
void FmtFontSetSize(int n, int v);
void FmtFontSetSize2(int n, int v);
void FmtFontSetEscapement(int n, int v);
void FmtFontSetFamily(int n, int v);
void FmtFontRehash(int n);
void FmtFontMarkUsed(int n);
void FmtFontMarksClear();
int FmtFontNextMarked(FmtLayerRecord* layer, int n);
void FmtFontDefaultAlias(FmtLayerRecord* layer, int n);
int FmtFontTableCreate(FmtLayerRecord* layer);
int FmtFontTableGrow(FmtLayerRecord* layer, int wanted);
int FmtFontCapacity(FmtLayerRecord* layer);
// Slot index of the numbered font 1-8 (index 0-7); -1 when not set.
int FmtNumberedFont(FmtLayerRecord* layer, int index);
int FmtLayerFontsInit(FmtLayerRecord* layer);
void FmtLayerFontsFree(FmtLayerRecord* layer);
int FmtFontForSize(int size, int bold, uint8_t colour);
int FmtFontBold12();
void FmtFontDescSans(FmtFontDesc* d);
void FmtFontDescSerif(FmtFontDesc* d);
uint8_t FaceNameSum(const char* s);
// The face a family code (0-3) stands for when a description names none;
// null for other codes.
const char* FmtFontFamilyFace(int familyCode);
// The face a description is drawn with: its own, or its family's ("" when
// neither names one).
const char* FmtFontEffectiveFace(const FmtFontDesc* d);

// ---- realised fonts (of the current layer) ----
RealFontEntry* RealFontFind(uint16_t fontId, uint8_t attributes, int16_t escapement, int16_t orientation,
                            int16_t height, uint8_t deviceKind, const char* face);
// Takes ownership of an entry made with new.
int RealFontAdd(RealFontEntry* entry);
void RealFontInvalidate(uint16_t fontId);
void RealFontInvalidateDefault();
void RealFontListReset(FmtLayerRecord* layer);
void RealFontListFree(FmtLayerRecord* layer);

// ---- the eight faces of the classic companion format ----
int SaveFaceTableBuild();
int SaveFaceSlotFor(int n);
int SaveFaceMapGet(int n);
void SaveFaceTableFree();

// ---- a measuring request ----
// What the display answers when asked to measure a font of the current
// layer for a row height.
struct FmtFontMeasureRequest {
    uint16_t fontId = 0;
    int16_t height = 0;    // out, pixels of the display
    int16_t ascent = 0;    // out
    int16_t descent = 0;   // out
};
