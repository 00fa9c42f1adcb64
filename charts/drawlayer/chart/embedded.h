// Embedded objects on the drawing layer (kind 12, subtypes 0x11 plain and
// 0x12 placed under a name, bit 7 for an OLE 2 object): the picture or
// object data exchange keeps behind them is reached only through data
// exchange's entry points, and what it has not got answers "not
// available". These are the services data exchange, the macros and the
// add-ins find, place, size, name and remove them with.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct DrawObject;

constexpr uint8_t kDrawKindEmbedded = 12;
constexpr uint8_t kEmbeddedPlain = 0x11;
constexpr uint8_t kEmbeddedNamed = 0x12;
constexpr uint8_t kEmbeddedOle2 = 0x80;
constexpr uint8_t kEmbeddedProbe = 0x91;

// The error data exchange's absence answers.
constexpr uint16_t kErrEmbeddedNotAvailable = 9398;

// What data exchange offers the layer (null entries: not available).
struct EmbeddedExchangeHooks {
    int (*extent)(void* data, int32_t* widthTwips, int32_t* heightTwips) = nullptr;
    void (*box)(void* data, int left, int top, int right, int bottom) = nullptr;
    int (*open)(void* data, int verb) = nullptr;
    int (*update)(void* data, int mode) = nullptr;
    int (*close)(void* data) = nullptr;
};
void EmbeddedExchangeHooksSet(const EmbeddedExchangeHooks& hooks);

// The data behind an embedded object (+89), kept beside the record.
void* EmbeddedData(const DrawObject* object);
void EmbeddedDataSet(DrawObject* object, void* data);

// Host services 1193-1195.
int32_t EmbeddedObjectAction(void* data, int type);
int32_t EmbeddedDataById(int number);
int32_t EmbeddedIdByData(void* data);
void EmbeddedObjectVerb(DrawObject* object, int type);
int EmbeddedNaturalSize(DrawObject* object);
// The first selected embedded object of the current sheet (which bit 0
// named, bit 1 plain, bit 8 skip locked ones); its data.
void* DrawObjSelectedEmbedded(int fit, int which, int* isNamed);
int EmbeddedDoubleClick(DrawObject* object, int doubleClick);
