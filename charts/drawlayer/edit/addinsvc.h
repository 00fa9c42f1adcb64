// The drawing layer's host services for add-ins (1101-1127): add-in owned
// objects (kind 9) made, moved, renamed and deleted by serial id, buttons
// and text blocks made by an add-in, and a walk over the texts of text
// objects with replacement. Everything an add-in hands over is a block of
// bytes read at fixed offsets within its own size; texts are bounded by
// their fields. An object's callback is a routine handle of the add-in that
// made it: it is called only while that add-in is loaded, and an object
// whose add-in went has its callback cleared.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/addin/abi.h"
#include "display/objects/objects.h"

constexpr int kAddinObjTextBytes = 20;
constexpr int kAddinCreateBlockBytes = 42;
constexpr int kTextWalkBlockBytes = 131;
constexpr int kTextWalkNameBytes = 100;

// Operations of the add-in object callback protocol.
namespace AddinObjOp {
constexpr uint16_t kMoved = 4;
constexpr uint16_t kResized = 5;
constexpr uint16_t kSelectItem = 6;
}  // namespace AddinObjOp

// Calls the object's callback (serial id, operation, argument far address):
// 0 with its answer, or -1 when it has none or its add-in is gone (the
// callback is cleared then).
int AddinObjCallback(DrawObject* obj, uint16_t operation, AddinFar argument, uint32_t* answer);

uint16_t AddinObjCreate(const uint8_t* block, uint16_t size);
int AddinObjDelete(uint16_t id);
int AddinObjMove(uint16_t id, const RangeRect& range);
int AddinObjGetText(uint16_t id, char* out, int size);
int AddinObjSetText(uint16_t id, const char* text);
int32_t AddinObjGetValue(uint16_t id);
int32_t AddinObjSetValue(uint16_t id, int32_t value);
int AddinObjNumber(uint16_t id);
int AddinObjSetFrameStyle(uint16_t id, uint8_t style);
int TextBlockCreate(const uint8_t* block, uint16_t size);
int ButtonCreate(const uint8_t* block, uint16_t size, int x, int top, int bottom);
int TextObjGetText(int number, int toolCode, char* buffer, int length);
int TextObjDelete(int number, int toolCode);
int TextObjRedraw(int number, int toolCode);
int WindowObjReanchor(uint16_t id, const RangeRect& range);

// The text walk over a block of kTextWalkBlockBytes.
uint16_t DrawTextWalkNext(uint8_t* block);
void DrawTextWalkEnd(uint8_t* block);
int DrawTextWalkReplace(uint8_t* block, const char* text);

// Enters services 1101-1127 into the host service table.
void DrawAddinServicesInstall();
