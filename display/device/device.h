// The drawing device: one vector of routines through which charts, drawn
// objects, frames, page previews, markers and the mouse code's rubber bands
// draw. Two full tables exist: the screen table draws at once on the paint
// context, the journal table (journal.h) records each call for printing and
// then keeps the drawing state in step. Selecting a device copies a table
// into the vector; callers only ever call through GfxDevice().
//
// The geometry is kept here: a 16.16 transform with a kind that picks the
// point routine (kinds 0 and 1 multiply nothing), the outer and inner clip,
// the text direction vectors (4096 = 1.0), a save stack of 16 frames, and
// the path of points that a fill or an outline uses. Points travel as one
// 32-bit value, x in the high word and y in the low word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

// A point as the slots take it.
constexpr uint32_t DevPt(int x, int y) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y);
}
constexpr int DevPtX(uint32_t p) { return static_cast<int16_t>(p >> 16); }
constexpr int DevPtY(uint32_t p) { return static_cast<int16_t>(p & 0xFFFF); }

// The 12 bytes of text attributes a text is drawn with.
struct DevTextAttrs {
    int16_t font = 0;       // font number of the current layer
    int16_t style = 0;      // bit 0 bold, bit 1 italic
    int16_t colour = 255;   // palette index
    int16_t align = 0;      // TA_ flags of the platform
    int16_t width = 0;
    int16_t spare = 0;
};

// The 24-byte matrix record of DevMatrix: a, b, c, d, tx, ty in 16.16.
struct DevMatrixRecord {
    int32_t m[6];
};

// The slots of the vector, in slot order 0-41.
struct GfxDeviceVector {
    int (*reset)();
    int (*resolution)(uint32_t value, int width, int height);
    int (*identity)(int keepStack);
    int (*save)();
    int (*restore)();
    int (*viewport)(int left, int top, int right, int bottom, int flags);
    int (*classify)();
    int (*translate)(int dx, int dy);
    int (*scale)(uint32_t numerators, int xDenominator, int yDenominator);
    int (*matrix)(const DevMatrixRecord* record, int kind);
    int (*clipApply)();
    int (*clipSet)(int left, int top, int right, int bottom);
    int (*marker)(const int16_t words[5]);
    int (*rectangle)(uint32_t corner1, uint32_t corner2, int flags);
    int (*arrowhead)(int size, uint32_t tail, uint32_t head);
    int (*point)(uint32_t p);
    int (*bezier)(uint32_t control1, uint32_t control2, uint32_t end);
    int (*fontSelect)(int scaleX, int scaleY);
    int (*fontReset)();
    int (*cursorOrBitmap)(uint32_t p, int id, int mode);
    int (*text)(uint32_t position, const DevTextAttrs* attrs, const char* text);
    int (*pageBegin)(const int16_t* metrics);
    int (*pageNext)();
    int (*pageEnd)();
    int (*pathBegin)();
    int (*pathEnd)(int value, int flags);
    int (*pathClose)();
    int (*moveTo)(uint32_t p);
    int (*lineTo)(uint32_t p);
    int (*fillColour)(int colour);
    int (*fillBackground)(int colour);
    int (*fillPattern)(int pattern);
    int (*lineColour)(int colour);
    int (*lineStyle)(int style);
    int (*lineWidth)(int width);
    int (*mapping)(int kind);
    int (*textMatrix)(int height, int x1, int y1, int x2, int y2);
    int (*textHeight)(int height);
    int (*noOp)(const int16_t words[6]);
    int (*picture)(int kind, HGLOBAL handle);
    int (*areaFill)(int code, uint32_t corner1, uint32_t corner2);
    int (*objectPicture)(void* object, const int16_t* position);
};
constexpr int kGfxDeviceSlots = 42;
static_assert(sizeof(GfxDeviceVector) == kGfxDeviceSlots * sizeof(void*));

// The vector every caller draws through.
GfxDeviceVector& GfxDevice();
const GfxDeviceVector& GfxScreenTable();

// ---- the transform and the geometry state ----------------------------------
constexpr int32_t kFixOne = 0x10000;
enum : uint8_t {
    kDevKindNone = 0,      // no transform at all
    kDevKindUnit = 1,      // translation only
    kDevKindScale = 2,     // b = c = 0
    kDevKindSwap = 3,      // a = d = 0
    kDevKindGeneral = 4,
    kDevKindTextOrigin = 5,
    kDevKindTextMatrix = 6,
};

struct DevRect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DevTransform {
    int32_t a = kFixOne, b = 0, c = 0, d = kFixOne, tx = 0, ty = 0;
    uint8_t kind = kDevKindUnit;
};

// What DevSave and DevRestore keep as a whole.
struct DevGeometry {
    DevRect outer;          // device pixels, right and bottom excluded
    DevRect inner;
    DevTransform t;
    int16_t textDir[4] = {4096, 0, 0, 4096};
    int16_t textOrientation = 0;
    uint8_t textKind = kDevKindTextOrigin;
    int16_t textHeight = 0;  // the further word saved with it
};
constexpr int kDevSaveFrames = 16;

struct DevState {
    DevGeometry g;
    int16_t width = 0, height = 0;      // device extents
    uint32_t value = 0;                 // the resolution value
    int16_t rowBytes = 0;               // of a bitmap row
    int16_t originX = 0, originY = 0;
    DevRect transformedClip;
    int16_t textOriginX = 0, textOriginY = 0;
    DevRect picture;
    int16_t fontScaleX = 0, fontScaleY = 0;
    int16_t fontScaleMode = 0;
    int16_t charScale = 80;
    int16_t offsetX = 0, offsetY = 0;
    int16_t printState = 0;             // 2 while a print job draws
    int saveDepth = 0;
    DevGeometry frames[kDevSaveFrames];
};
DevState& Dev();

// The point routine of the current kind, in place.
void DevPointMap(int* x, int* y);
// a x b in 16.16, rounded at the lowest kept bit, held to the 32-bit range.
int32_t FixMul(int32_t a, int32_t b);
// The length of (dx, dy) after the transform without its translation.
int DeviceVectorLength(int dx, int dy);
// The integer length of (x, y), rounded.
int32_t DevHypot(int64_t x, int64_t y);
// The clip outcode of a device point against the current clip: 1 left,
// 2 right, 4 above, 8 below.
int DevOutcode(int x, int y);

// ---- the path ----------------------------------------------------------------
// The stored points of the current path (device pixels).
const POINT* DevPathPoints();
int DevPathCount();
// Forgets the stored points beyond the first n (an open figure's closing
// point, so that its fill closes but its outline does not).
void DevPathTruncate(int n);
// True when the path lost points to a failed allocation: its end draws
// nothing and answers 9218.
bool DevPathFailed();
// Allocates the path buffer (500 points to begin with); 9218 when memory
// is exhausted. The buffer grows as a path needs.
ErrCode DevicePathBufferAlloc();
void DevicePathBufferFree();
// Replaces the routine the buffer grows with (realloc by default).
using DevReallocFn = void* (*)(void* block, size_t bytes);
void DevicePathReallocSet(DevReallocFn fn);

// ---- selection and requests ----------------------------------------------------
int GfxDeviceScreen();
// which 0: the journal table; nonzero the screen table.
int GfxDeviceSelect(int which, int screenFirst);
int GfxDeviceAux();
int GfxDeviceOpen(const char* name1, const char* name2, const char* name3);
int GfxDeviceControl(int character, const char* name, int flag);
// The record's first word is the kind: 1 answers 0, 3 runs the control
// (a character word, then a native name pointer, null for none), 4 opens
// the device, 5 installs the auxiliary routines; other kinds answer 0.
int GfxDeviceRequest(const uint8_t* record);
void DeviceHooksInstall();

// The two auxiliary routines and the line routine GfxDeviceAux installs.
struct GfxDeviceAuxRoutines {
    void (*rectCopy)(POINT source, SIZE size, POINT destination) = nullptr;
    void (*rectFill)(int x, int y, int w, int h) = nullptr;
    void (*line)(int x1, int y1, int x2, int y2) = nullptr;
};
GfxDeviceAuxRoutines& GfxAux();

// What the format layer is given by DeviceHooksInstall.
struct DeviceLayerHooks {
    int (*vectorLength)(int dx, int dy) = nullptr;
    int (*markerDraw)(const int16_t words[5]) = nullptr;
    int (*areaFill)(int code, uint32_t corner1, uint32_t corner2) = nullptr;
};
const DeviceLayerHooks& DeviceHooks();

// ---- the device state of a whole drawing ------------------------------------------
ErrCode DeviceStatePush();
ErrCode DeviceStatePop();
// A device another DC stands for: a printer page or the second device.
struct DeviceRecord {
    HDC dc = 0;
    uint16_t deviceFlags = 0;
    int16_t width = 0, height = 0, third = 0;
    RECT page{};
    int16_t cellWidth = 0, cellHeight = 0;
};
ErrCode DevicePrinterSelect(const DeviceRecord& record);
ErrCode DeviceAltSelect(const DeviceRecord& record);
// The display's character cell units, which the alternative device sets.
int16_t DeviceCellWidth();
int16_t DeviceCellHeight();

// Display start-up: the path buffer, then the screen table in the vector
// and the device reset. 9218 when the buffer cannot be had.
ErrCode DeviceStartup();

// ---- screen routines of the geometry ---------------------------------------------
int DevResolution(uint32_t value, int width, int height);
int DevIdentity(int keepStack);
int DevSave();
int DevRestore();
int DevViewport(int left, int top, int right, int bottom, int flags);
int DevClassify();
int DevTranslate(int dx, int dy);
int DevScale(uint32_t numerators, int xDenominator, int yDenominator);
int DevMatrix(const DevMatrixRecord* record, int kind);
int DevArrowhead(int size, uint32_t tail, uint32_t head);
int DevPoint(uint32_t p);
int DevBezier(uint32_t control1, uint32_t control2, uint32_t end);
int DevPathBegin();
int DevPathEnd(int value, int flags);
int DevPathClose();
int DevMoveTo(uint32_t p);
int DevLineTo(uint32_t p);
int DevTextMatrix(int height, int x1, int y1, int x2, int y2);
int DevTextHeight(int height);
int DevAreaFill(int code, uint32_t corner1, uint32_t corner2);
// The arrowhead scale of the screen (device units per 7 size units).
constexpr int kDevArrowScale = 8;
