// The container library QZWBEN01: objects with named properties, each
// property holding typed values of bytes, stored as a container at the end
// of a stream. The library never touches a file itself: the caller's
// session handlers give it memory and take its errors, and the handlers of
// a registered meta-handler type do all stream I/O.
//
// Container layout (all numbers little-endian), written at close of a new
// container after whatever the stream held when it was opened:
//   value data, back to back
//   table of contents:
//     u32 magic "CTOC", u32 container start, u16 name count, then per name: u8 kind (1 type,
//     2 property), u16 length, bytes;
//     u32 object count, then per object: u32 id, u16 property count, then
//     per property: u16 name index, u16 value count, then per value: u16
//     type name index, u16 generation, u32 data offset, u32 size
//   label (24 bytes, at the very end): 8 magic bytes, u16 flags, u16 buffer
//     size, u16 major version, u16 minor version, u32 table offset, u32
//     table size.
// Offsets count from the start of the stream; value data must lie between
// the container start and the table, the table before the label.
// Every count, offset and size is checked when a container is opened; a
// damaged one reports an error and opens nothing.
//
// Entry points are exported by name (upper case) through the module export
// table; the typedefs below are their signatures.
#pragma once

#include <cstdint>

struct CMSessionRec;
struct CMContainerRec;
struct CMObjectRec;
struct CMValueRec;
using CMSession = CMSessionRec*;
using CMContainer = CMContainerRec*;
using CMObject = CMObjectRec*;
using CMValue = CMValueRec*;
// Registered global names (types and properties): 1-based indices, 0 none.
using CMType = uint32_t;
using CMProperty = uint32_t;
using CMRefCon = void*;

// Handler lookup: answers the routine for a published operation name, or
// null when the caller does not supply it.
using CMHandlerLookup = void* (*)(const char* operation);

// Session handlers.
using CMAllocMemoryFn = void* (*)(uint32_t size, CMRefCon session);
using CMFreeMemoryFn = void (*)(void* block, CMRefCon session);
using CMReportErrorFn = void (*)(uint32_t error, const char* text, CMRefCon session);

// Stream handlers of a meta-handler type.
using CMOpenStreamFn = CMRefCon (*)(CMRefCon stream, const char* name, uint16_t mode);
using CMCloseStreamFn = void (*)(CMRefCon stream);
using CMSetPosStreamFn = int32_t (*)(CMRefCon stream, int32_t position, int mode);
using CMGetPosStreamFn = uint32_t (*)(CMRefCon stream);
using CMReadStreamFn = uint32_t (*)(CMRefCon stream, void* buffer, uint32_t size);
using CMWriteStreamFn = uint32_t (*)(CMRefCon stream, const void* buffer, uint32_t size);
using CMSizeStreamFn = uint32_t (*)(CMRefCon stream);
using CMReadLabelFn = int32_t (*)(CMRefCon stream, uint8_t magic[8], uint16_t* flags, uint16_t* bufferSize,
                                  uint16_t* major, uint16_t* minor, uint32_t* tocOffset, uint32_t* tocSize);
using CMWriteLabelFn = int32_t (*)(CMRefCon stream, const uint8_t magic[8], uint16_t flags, uint16_t bufferSize,
                                   uint16_t major, uint16_t minor, uint32_t tocOffset, uint32_t tocSize);
using CMExtractDataFn = void (*)(CMRefCon stream, const void* buffer, uint32_t size, void* data);
using CMFormatDataFn = void (*)(CMRefCon stream, void* buffer, uint32_t size, const void* data);

// Entry points.
using CMStartSessionFn = CMSession (*)(CMHandlerLookup sessionHandlers, CMRefCon refCon);
using CMEndSessionFn = void (*)(CMSession session, int closeOpenContainers);
using CMSetMetaHandlerFn = int (*)(CMSession session, const char* typeName, CMHandlerLookup handlers);
using CMOpenContainerFn = CMContainer (*)(CMSession session, CMRefCon stream, const char* typeName,
                                          uint16_t useFlags);
using CMOpenNewContainerFn = CMContainer (*)(CMSession session, CMRefCon stream, const char* typeName,
                                             uint16_t useFlags, uint16_t generation, uint32_t containerFlags);
using CMCloseContainerFn = int (*)(CMContainer container);
using CMRegisterTypeFn = CMType (*)(CMContainer container, const char* name);
using CMRegisterPropertyFn = CMProperty (*)(CMContainer container, const char* name);
using CMGetGlobalNameFn = const char* (*)(CMContainer container, uint32_t nameIndex);
using CMNewObjectFn = CMObject (*)(CMContainer container);
using CMGetNextObjectFn = CMObject (*)(CMContainer container, CMObject current);
using CMGetNextObjectWithPropertyFn = CMObject (*)(CMContainer container, CMObject current, CMProperty property);
using CMGetNextObjectPropertyFn = CMProperty (*)(CMObject object, CMProperty current);
using CMNewValueFn = CMValue (*)(CMObject object, CMProperty property, CMType type);
using CMUseValueFn = CMValue (*)(CMObject object, CMProperty property, CMType type);
using CMGetNextValueFn = CMValue (*)(CMObject object, CMProperty property, CMValue current);
using CMGetValueTypeFn = CMType (*)(CMValue value);
using CMGetValueSizeFn = uint32_t (*)(CMValue value);
using CMReadValueDataFn = uint32_t (*)(CMValue value, void* buffer, uint32_t offset, uint32_t maxSize);
using CMWriteValueDataFn = int (*)(CMValue value, const void* buffer, uint32_t offset, uint32_t size);
using CMSetValueGenerationFn = void (*)(CMValue value, uint16_t generation);
using CMGetValueGenerationFn = uint16_t (*)(CMValue value);
using CMCountValuesFn = uint32_t (*)(CMObject object, CMProperty property, CMType type);

// Use flags of the opens.
constexpr uint16_t kCMReading = 0x0001;
constexpr uint16_t kCMWriting = 0x0002;

// Error numbers given to the session's error handler.
constexpr uint32_t kCMErrWrite = 4;          // a stream write came short
constexpr uint32_t kCMErrNoMemory = 24;      // memory handler gave nothing
constexpr uint32_t kCMErrLabel = 11;         // label missing or damaged
constexpr uint32_t kCMErrToc = 14;           // table of contents damaged
constexpr uint32_t kCMErrRead = 63;          // a stream read came short
constexpr uint32_t kCMErrValueRange = 71;    // value data outside the container
constexpr uint32_t kCMErrNoHandler = 120;    // a needed handler is missing
constexpr uint32_t kCMErrBadCall = 121;      // wrong mode or null argument
constexpr uint32_t kCMErrTooLarge = 122;     // value grows past 16 MB

// Magic of the label.
constexpr uint8_t kCMLabelMagic[8] = {'C', 'L', 'C', 'R', 'C', 'N', 'T', '1'};
constexpr uint16_t kCMLabelSize = 24;
constexpr uint16_t kCMMajorVersion = 1;
constexpr uint16_t kCMMinorVersion = 0;
