// The graphics of a file: named records on a sheet, kept in the circular
// list whose head is in the file's format layer, newest last. A graphic's
// creation is undone by deleting it; a deletion by linking it back (the
// block, its sub-blocks and the handle it shows stay until the undo log
// lets go of them).
//
// Names are at most 15 characters, upper-cased, so that a name typed in
// any case finds its graphic. Each graphic has a chain of sub-blocks linked
// through their first pointer, the placement block first.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/attrs/layer.h"

constexpr int kFmtGraphicPathBytes = 66;
constexpr int kFmtGraphicNameBytes = 16;   // 15 characters and the terminator
constexpr uint16_t kFmtGraphicColourDefault = 15;
constexpr uint32_t kFmtPlacementBytes = 70;
constexpr uint32_t kFmtStyleBytes = 30;
constexpr int kFmtDrawDefaultsBytes = 32;
constexpr uint16_t kFmtGraphicRangeKind = 15;
constexpr int kFmtGraphicDisplayBytes = 26;
constexpr int kFmtGraphicColourWords = 17;   // 16 colours and the background

// The kinds under which a graphic's handle is released.
namespace FmtValueType {
constexpr uint16_t kMetafile = 5;
constexpr uint16_t kGlobal = 6;
constexpr uint16_t kGlobalLocked = 7;
constexpr uint16_t kEmbedded = 16;
}  // namespace FmtValueType

struct DrawObject;

struct FmtGraphic {
    FmtGraphicLink link;   // first: the list holds links
    DrawObject* object = nullptr;   // the drawn object that shows it
    char name[kFmtGraphicNameBytes] = {};
    uint8_t kind = 1;
    uint16_t valueType = 0;
    uint8_t flags = 0x02;
    void* blocks = nullptr;         // the placement block, then further sub-blocks
    uint16_t scaleX = 100, scaleY = 100;
    uint8_t drawDefaults[kFmtDrawDefaultsBytes] = {};
    uint16_t rangeKind = kFmtGraphicRangeKind;
    uint16_t sheetWord = 0;
    uint16_t serial = 0;
    uint16_t handle = 0;            // what it shows; 0 none
    int file = -1;
    int sheet = -1;
    char path[kFmtGraphicPathBytes] = {};
    uint16_t sourceKind = 0;
    uint16_t companionColour = kFmtGraphicColourDefault;
    void* companion = nullptr;   // the drawn companion, when there is one
    // What the companion files keep of it beyond its placement: its display
    // block and its 16 colours and background, as read or set.
    uint8_t display[kFmtGraphicDisplayBytes] = {};
    uint16_t colours[kFmtGraphicColourWords] = {};
};

// The 30-byte drawing style of a new placement: zero, its second and eighth
// words 1.
void FmtStyleInit(uint8_t* style);

// On the current format-layer sheet, at the end of its file's list; null
// without a current sheet, when memory fails (error word -1), or with flag
// bit 0 when the file has a graphic of that name already (error word 1).
FmtGraphic* FmtGraphicNew(const char* name, int flags);
// 1 for a name clash, -1 for no memory, 0 after a graphic was made.
int FmtGraphicError();
// Upper-cases the name cut to 15 characters in place; answers it when no
// graphic of the current file has it, else null.
char* FmtGraphicNameCheck(char* name);
// Flag 1 unlinks it from its file's list; flag 2 releases its parts. Its
// drawn object is taken out of its sheet's list; its sub-blocks, its
// handle and its block go (when undo records, once the log lets go). 9324
// for what is not a live graphic.
int FmtGraphicRemove(void* graphic, int flags);
// The n-th graphic of a file's list (0 first), null past the end.
FmtGraphic* FmtGraphicAt(int file, int n);
// Walking the current file's list: the first entry, the one after an
// entry, and the end test (null or the list's head).
void* FmtGraphicFirst();
void* FmtGraphicNext(const void* entry);
bool FmtGraphicListEnd(const void* entry);
// Releases a drawn object's value by its type: 6 and 7 a global memory
// handle (5 metafiles and 16 embedded objects have no handles here).
void FmtObjectPayloadFree(uint16_t valueType, uint16_t handle);
// Registers the deferred release of graphics' handles.
void FmtGraphicsRegister();
// Removes a drawn object from a sheet's list: a chart that a graphic shows
// goes with its graphic (flags 3); any other object is taken out of the
// list's top level and freed. -1 when the object is in neither.
int FmtDrawLinkDelete(void* header, void* object);

// ---- the elements kept with a graphic ----
// A graphic's elements beyond its placement block (what a companion file
// gave it: objects drawn inside it, kept as their bytes) hang from its
// chain of sub-blocks, in order. Each is {next pointer, u32 length} and
// then its bytes.
constexpr uint32_t kFmtElementHead = sizeof(void*) + 4;
// Appends an element of n bytes; 9218 when memory is exhausted.
ErrCode FmtGraphicElementAdd(FmtGraphic* graphic, const uint8_t* bytes, uint32_t n);
// The elements after the placement block in order: the first (null
// none), the one after, and an element's bytes and length.
const uint8_t* FmtGraphicElementFirst(const FmtGraphic* graphic);
const uint8_t* FmtGraphicElementNext(const uint8_t* element);
const uint8_t* FmtGraphicElementBytes(const uint8_t* element, uint32_t* n);

// What the drawing layer keeps of a graphic, reached from below it: the
// placement range over which the graphic sits while it has no frame, the
// frame made over that range, and what a chart object read from a file
// needs to show its graphic. Unset: no range, no frame, nothing more.
struct DrawObject;
struct FmtGraphicHooks {
    RangeRect* (*range)(FmtGraphic* graphic) = nullptr;
    int (*frameFromRange)(FmtGraphic* graphic) = nullptr;
    ErrCode (*chartObjectMade)(DrawObject* object, FmtGraphic* graphic) = nullptr;
    // A frame leaves with its graphic: what the layer kept beside it goes.
    void (*chartObjectGone)(DrawObject* object) = nullptr;
    // A new graphic may sit where a freed one was: what the layer kept
    // beside that one is not its.
    void (*graphicMade)(FmtGraphic* graphic) = nullptr;
};
void FmtGraphicHooksSet(const FmtGraphicHooks& hooks);
const FmtGraphicHooks& FmtGraphicHooksGet();
