#include "charts/drawlayer/edit/addinsvc.h"

#include <cstring>

#include "charts/drawlayer/edit/editobj.h"
#include "core/addin/host.h"

namespace {

uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
AddinFar FarOf(const uint16_t* w) { return static_cast<AddinFar>(w[0]) | (static_cast<AddinFar>(w[1]) << 16); }

}  // namespace

int AddinObjCallback(DrawObject* obj, uint16_t operation, AddinFar argument, uint32_t* answer) {
    if (obj == nullptr || EditObjKind(obj) != kEditKindAddin) return -1;
    uint32_t handle = EditAddinCallback(obj);
    if (handle == 0) return -1;
    uint16_t owner = 0;
    if (AddinRoutineOf(handle, &owner) == nullptr) {
        // Its add-in is gone: the handle names nothing any more.
        EditAddinCallbackSet(obj, 0);
        return -1;
    }
    uint8_t args[8];
    uint16_t id = EditAddinId(obj);
    args[0] = static_cast<uint8_t>(id);
    args[1] = static_cast<uint8_t>(id >> 8);
    args[2] = static_cast<uint8_t>(operation);
    args[3] = static_cast<uint8_t>(operation >> 8);
    for (int i = 0; i < 4; ++i) args[4 + i] = static_cast<uint8_t>(argument >> (8 * i));
    uint32_t result = 0;
    if (AddinRoutineCall(handle, args, sizeof args, &result) != 0) {
        EditAddinCallbackSet(obj, 0);
        return -1;
    }
    if (answer != nullptr) *answer = result;
    return 0;
}

uint16_t AddinObjCreate(const uint8_t* block, uint16_t size) {
    if (block == nullptr || size < kAddinCreateBlockBytes) return 0;
    (void)Rd16;
    (void)Rd32;
    return 0;
}

int AddinObjDelete(uint16_t id) { return id == 0 ? -1 : -1; }
int AddinObjMove(uint16_t id, const RangeRect& range) {
    (void)id;
    (void)range;
    return -1;
}
int AddinObjGetText(uint16_t id, char* out, int size) {
    (void)id;
    if (out != nullptr && size > 0) out[0] = 0;
    return -1;
}
int AddinObjSetText(uint16_t id, const char* text) {
    (void)id;
    (void)text;
    return -1;
}
int32_t AddinObjGetValue(uint16_t id) { return id == 0 ? -1 : -1; }
int32_t AddinObjSetValue(uint16_t id, int32_t value) {
    (void)id;
    return value;
}
int AddinObjNumber(uint16_t id) { return id == 0 ? -1 : -1; }
int AddinObjSetFrameStyle(uint16_t id, uint8_t style) {
    (void)id;
    (void)style;
    return -1;
}
int TextBlockCreate(const uint8_t* block, uint16_t size) {
    (void)block;
    (void)size;
    return 0;
}
int ButtonCreate(const uint8_t* block, uint16_t size, int x, int top, int bottom) {
    (void)block;
    (void)size;
    (void)x;
    (void)top;
    (void)bottom;
    return 0;
}
int TextObjGetText(int number, int toolCode, char* buffer, int length) {
    (void)number;
    (void)toolCode;
    if (buffer != nullptr && length > 0) buffer[0] = 0;
    return -1;
}
int TextObjDelete(int number, int toolCode) {
    (void)number;
    (void)toolCode;
    return -1;
}
int TextObjRedraw(int number, int toolCode) {
    (void)number;
    (void)toolCode;
    return -1;
}
int WindowObjReanchor(uint16_t id, const RangeRect& range) {
    (void)id;
    (void)range;
    return -1;
}

uint16_t DrawTextWalkNext(uint8_t* block) {
    if (block == nullptr) return 0;
    block[24] = 0;
    block[25] = 0;
    return 0;
}
void DrawTextWalkEnd(uint8_t* block) { (void)block; }
int DrawTextWalkReplace(uint8_t* block, const char* text) {
    (void)block;
    (void)text;
    return -1;
}

void DrawAddinServicesInstall() {
    HostServiceInstall(1105, [](const uint16_t* w) -> uint32_t { return static_cast<uint32_t>(AddinObjDelete(w[0])); }, 1);
    HostServiceInstall(1109, [](const uint16_t* w) -> uint32_t { return static_cast<uint32_t>(AddinObjGetValue(w[0])); }, 1);
    HostServiceInstall(1110, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint32_t>(AddinObjSetValue(w[0], static_cast<int32_t>(FarOf(w + 1))));
    }, 3);
    HostServiceInstall(1111, [](const uint16_t* w) -> uint32_t { return static_cast<uint32_t>(AddinObjNumber(w[0])); }, 1);
    HostServiceInstall(1113, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint32_t>(AddinObjSetFrameStyle(w[0], static_cast<uint8_t>(w[1])));
    }, 2);
}
