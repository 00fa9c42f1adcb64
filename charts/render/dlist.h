// Chart display lists: the byte-coded drawing records the builder writes and
// the renderer plays. A list is one head block of 251 link records, one per
// element code, and one chunk per drawn element; playing the head walks
// into each linked chunk and back to the next head entry. Records are
// little-endian bytes; coordinates are 0..65535 with y up.
//
// A block is a fixed global block of n + 6 bytes: a u32 total size, the n
// data bytes, two spare bytes. The data pointer is what links and callers
// hold. A block may be larger than 64 KB; it is contiguous here, and its far
// addresses step by the tile increment across 64 KB.
//
// The writers append at the writer's position. Each checks that its record
// fits before the chunk's link back; a record that does not fit grows the
// chunk (a new block, the records so far copied, the link to it moved), so an
// estimate that was too small costs a copy, never memory past the block. A
// failed allocation makes the writer sticky-failed: further writes do
// nothing and the build ends with the abort result.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

// ---- record bytes ----
constexpr uint8_t kDlOpPad = 0x00;
constexpr uint8_t kDlOpEnd = 0x7F;
constexpr uint8_t kDlOpPayload = 0x80;     // op bit: the record has a payload
constexpr uint8_t kDlFlagActive = 0x20;
constexpr uint8_t kDlFlagTaken = 0x80;     // on a link: the link is followed
constexpr uint8_t kDlFlagsVisible = 0xA0;
constexpr uint8_t kDlLenMask = 0x1F;

// Ops as written (payload bit included where the op has one).
enum : uint8_t {
    kDlLink = 0x81, kDlMarker = 0x82, kDlLineColour = 0x83, kDlLineStyle = 0x04, kDlLineWidth = 0x85,
    kDlFillBack = 0x86, kDlFillPattern = 0x87, kDlDim = 0x08, kDlElement = 0x89, kDlAlign = 0x0A,
    kDlTextAngle = 0x8B, kDlFont = 0x8C, kDlNothing = 0x8D, kDlSymbol = 0x0E,
    kDlRect1 = 0x8F, kDlLine = 0x90, kDlRect7 = 0x91, kDlRect1b = 0x92, kDlRect5 = 0x93,
    kDlArc0 = 0x94, kDlPolygon6 = 0x98, kDlPolygon0 = 0x99, kDlPolygon4 = 0x9A, kDlText = 0x9B,
    kDlMarkAt = 0x9C, kDlEllipse0 = 0xA1, kDlSector0 = 0xA4, kDlRectNoBack = 0xA7, kDlPoint = 0xA8,
    kDlFillFore = 0xA9, kDlFrameStyle = 0x2A, kDlFrameColour = 0xAB, kDlFrame = 0xAC,
};

// The size of the record at p by the length rule, given the bytes left in
// its block; 0 when the record would run past them.
uint32_t ChartDlRecordSize(const uint8_t* p, uint32_t avail);

// ---- blocks ----
constexpr uint32_t kDlHeadEntries = 251;
constexpr uint32_t kDlLinkBytes = 6;
constexpr uint32_t kDlHeadBytes = kDlHeadEntries * kDlLinkBytes;   // 1,506
constexpr uint32_t kDlBlockExtra = 6;      // the size word and the spare bytes
constexpr uint32_t kDlChunkExtra = 10;     // element-code record and link back
constexpr int kDlKindHead = 12;
// What a build step answers when an allocation failed under it.
constexpr int kChartBuildAbort = 255;
// Owner tag of the pooled text copies.
constexpr uint8_t kTagChartText = 39;
// The longest polygon record: its payload length is a 16-bit byte count.
constexpr uint32_t kDlPolygonMaxPoints = 16383;

// Allocates a zero-filled block of n data bytes. The head block (kind 12)
// gets its 251 inactive links and the end record and answers null on
// failure; any other kind sets the writer to the start of its data, records
// ending before the place of a link back, and on failure marks the writer
// failed.
uint8_t* ChartDlBlockAlloc(uint32_t n, int kind);
// Frees the texts of the block's records, then the block; null does nothing.
void ChartDlBlockFree(uint8_t* data);
// Frees the pooled texts of the records from data up to the end of its data.
void ChartDlChunkFreeTexts(uint8_t* data);
// The data bytes of the block holding p (0 when p lies in no list block),
// with the block's data pointer.
uint32_t ChartDlBlockData(const uint8_t* p, uint8_t** data);
// Far address of a byte of a list block (0 for any other pointer), and back
// to the native pointer (null when the far address is of no list block).
FARADDR ChartDlFarOf(const uint8_t* p);
uint8_t* ChartDlNearOf(FARADDR far);
// Number of list blocks alive (the tests count leaks with it).
int ChartDlBlocksAlive();

// ---- the writer ----
struct ChartDlWriter {
    uint8_t* data = nullptr;    // chunk being written (null: a plain area)
    uint32_t pos = 0;           // write offset in the data
    uint32_t room = 0;          // offset where records must end
    uint8_t* owner = nullptr;   // the link record that points at the chunk
    bool failed = false;
};
ChartDlWriter& ChartDlW();
// Starts writing a chunk at data + pos, records ending before its link back;
// owner (may be null) is the link whose pointer follows the chunk when it
// grows.
void ChartDlWriteChunk(uint8_t* data, uint32_t pos, uint8_t* owner);
// The current write address.
uint8_t* ChartDlWritePtr();
// Sets the writer to the place of the chunk's link back.
void ChartDlChunkTail(uint8_t* data);
// Makes room for bytes more record bytes, growing the chunk when needed;
// false when the writer failed.
bool ChartDlRoom(uint32_t bytes);

// Each writer answers 0, or 9218 when the writer is failed.
ErrCode ChartDlPutElement(uint16_t code, uint8_t flags);
ErrCode ChartDlPutLink(uint8_t flags, FARADDR target);
ErrCode ChartDlPutImmediate(uint8_t op, uint8_t flags, uint8_t value);
ErrCode ChartDlPutByte(uint8_t op, uint8_t flags, uint8_t value);
ErrCode ChartDlPutWord(uint8_t op, uint16_t word, uint8_t flags);
ErrCode ChartDlPutWordPair(uint8_t op, uint16_t a, uint16_t b, uint8_t flags);
ErrCode ChartDlPutBox(uint8_t op, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint8_t flags);
// Any payload of words, short form when it fits in 31 bytes, else long.
ErrCode ChartDlPutWords(uint8_t op, uint8_t flags, const uint16_t* words, uint32_t count);
ErrCode ChartDlPutQuad(uint8_t op, uint8_t flags, const uint16_t xy[8]);
// A closed polygon of at most 16,383 points (x, y pairs); more is refused
// with kErrLinkNotWorksheet (a malformed record), as no such record can be
// written.
ErrCode ChartDlPutPolygon(uint8_t op, uint8_t flags, const uint16_t* xy, uint32_t points);
// The closed area between an upper and a lower line of n points each, both
// given from left to right: as one polygon, or when that is too long as
// strips that share their edges.
ErrCode ChartDlPutBand(uint8_t op, uint8_t flags, const uint16_t* upper, const uint16_t* lower, uint32_t n);
// A text record with a pooled copy of the bytes; empty text or a failed copy
// writes the record inactive with a null pointer. Font, alignment and angle
// records come first when attrs is set.
struct ChartDlTextAttrs {
    uint16_t font = 0;
    uint8_t align = 0;
    uint16_t angle = 0;
};
ErrCode ChartDlPutText(const ChartDlTextAttrs* attrs, uint8_t flags, uint16_t x, uint16_t y, const char* text,
                       uint16_t n);
struct ChartDlStyle {
    uint8_t lineColour = 255, lineWidth = 0, lineStyle = 1;
    uint8_t fillBack = 15, fillPattern = 1, fillFore = 255;
};
ErrCode ChartDlPutStyle(uint8_t flags, const ChartDlStyle& style);
ErrCode ChartDlPutEnd();
