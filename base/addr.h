// Cell addresses, range records and the text forms of references.
//
// A CellAddr packs a cell into 32 bits: row in bits 0-15 (0..8191), sheet in
// bits 16-23 (program-wide number across all open files), column in bits
// 24-31 (0..255, A..IV). Adding 1 moves one row down, 0x10000 one sheet on,
// 0x1000000 one column right. All bits set means "no address".
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

using CellAddr = uint32_t;

constexpr CellAddr kAddrNone = 0xFFFFFFFFu;
constexpr uint16_t kMaxRow = 8191;
constexpr uint16_t kMaxColumn = 255;
constexpr uint16_t kMaxSheet = 255;

inline constexpr CellAddr AddrMake(uint32_t column, uint32_t row, uint32_t sheet) {
    return (static_cast<CellAddr>(column & 0xFF) << 24) | (static_cast<CellAddr>(sheet & 0xFF) << 16) |
           (row & 0xFFFF);
}
inline constexpr uint16_t AddrRow(CellAddr a) { return static_cast<uint16_t>(a & 0xFFFF); }
inline constexpr uint8_t AddrSheet(CellAddr a) { return static_cast<uint8_t>((a >> 16) & 0xFF); }
inline constexpr uint8_t AddrColumn(CellAddr a) { return static_cast<uint8_t>(a >> 24); }

// Splits an address; answers the sheet.
uint16_t AddrSplit(CellAddr a, uint16_t* column, uint16_t* row, uint16_t* sheet);

struct AddrUnpacked {
    uint16_t row;
    uint16_t column;
    uint16_t sheet;
};
AddrUnpacked AddrUnpack(CellAddr a);
CellAddr AddrPack(const AddrUnpacked& u);
bool AddrValid(uint32_t column, uint32_t row, uint32_t sheet);

// Relative flags of a single address (bits as in the range flags' low three).
constexpr uint8_t kRelColumn = 1;
constexpr uint8_t kRelRow = 2;
constexpr uint8_t kRelSheet = 4;

// Inside compiled code a cell operand carries its relative flags in bits
// 13-15 of the row word (column 13, row 14, sheet 15).
inline constexpr CellAddr AddrWithRelFlags(CellAddr a, uint8_t rel) {
    return (a & 0xFFFF0000u) | (a & 0x1FFFu) | (static_cast<CellAddr>(rel & 7) << 13);
}
inline constexpr uint8_t AddrRelFlags(CellAddr coded) { return static_cast<uint8_t>((coded >> 13) & 7); }
inline constexpr CellAddr AddrStripRelFlags(CellAddr coded) { return coded & 0xFFFF1FFFu; }

// Range flags.
constexpr uint8_t kRangeStartRelMask = 0x07;
constexpr uint8_t kRangeEndRelMask = 0x38;
constexpr uint8_t kRangeForm = 0x40;
constexpr uint8_t kRangeInOrder = 0x80;
constexpr uint8_t kRangeKindPlain = 15;

// The 10-byte range record (kind, flags, start, end). In memory the fields
// are kept as members; RangeRecordWrite/Read give the byte form.
struct RangeRecord {
    uint8_t kind = kRangeKindPlain;
    uint8_t flags = 0;
    CellAddr start = kAddrNone;
    CellAddr end = kAddrNone;
    // In memory only: a closed linked file whose cached cells the range
    // reads (its own sheet numbering); 0 for the cells of the store.
    int16_t link = 0;
};
constexpr size_t kRangeRecordBytes = 10;
void RangeRecordWrite(const RangeRecord& r, uint8_t* out);
RangeRecord RangeRecordRead(const uint8_t* in);

// Kind 15, flags 0xFF.
RangeRecord RangeMake(CellAddr start, CellAddr end);
inline RangeRecord RangeEmpty() { return RangeRecord{}; }

// The 8-byte rectangle of the display and commands: column, sheet and row
// of the start, then of the end; all bytes 0xFF mean no range.
struct RangeRect {
    uint8_t startColumn = 0xFF;
    uint8_t startSheet = 0xFF;
    uint16_t startRow = 0xFFFF;
    uint8_t endColumn = 0xFF;
    uint8_t endSheet = 0xFF;
    uint16_t endRow = 0xFFFF;
};
RangeRect RangeRectFromRecord(const RangeRecord& r);
RangeRecord RangeRecordFromRect(const RangeRect& r);
bool RangeRectIsNone(const RangeRect& r);

bool AddrInRange(CellAddr a, CellAddr start, CellAddr end);
// Orders the corners axis by axis; answers the swapped axes' mask
// (rows 0x12, columns 0x09, sheets 0x24).
uint8_t AddrOrderCorners(CellAddr* start, CellAddr* end);
// Exchanges the start and end relative bits named by a swap mask.
uint8_t RangeFlagsSwap(uint8_t flags, uint8_t mask);
void RangeOrderCorners(RangeRecord* r);
bool RangeCornersOrdered(CellAddr start, CellAddr end);
void RangeRecordNormalize(RangeRecord* r);

// Parsing. The text cursor moves past what was read.
enum RangeParseStatus : int {
    kParseRange = 0,
    kParseCell = 1,
    kParseBadSecond = 2,
    kParseBad = 3,
    kParseSheetOverflow = 4,
    kParseEndAfterDots = 5,
    kParseSheetOnly = 6,
};

// File id meaning "any file" for parsing.
constexpr int16_t kFileAny = -2;

// Looks up a sheet name of a file (answers the program-wide sheet, or -1).
// Sheet names belong to another layer; it installs the look-up here.
using SheetNameLookupFn = int (*)(int16_t fileId, const char* name, size_t length);
void AddrSetSheetNameLookup(SheetNameLookupFn fn);
// The name of a sheet (program-wide number), null when it has none: the
// writers put it in place of the sheet's letters under kFmtSheetNames.
using SheetNameTextFn = const char* (*)(int sheet);
void AddrSetSheetNameText(SheetNameTextFn fn);

int ColumnLettersParse(const char** cursor);  // -1 when none
bool CharIsRefTerminator(char c);
char ArgSeparatorChar();
void ArgSeparatorSet(char c);
// Reads the separator from *source from now on (until ArgSeparatorSet).
void ArgSeparatorBind(const char* source);

int AddrParseText(int defaultSheet, int16_t fileId, CellAddr* out, uint8_t* relFlags, const char** cursor);
int RangeParseText(const char** cursor, int defaultSheet, RangeRecord* out, int16_t fileId);
bool RangeTextIsValid(const char* text, RangeRecord* out);
bool AddrTextIsCell(const char* text);

// Writers. Options:
constexpr uint16_t kFmtSheet = 1;
constexpr uint16_t kFmtBothCorners = 2;
constexpr uint16_t kFmtAbsolute = 4;
constexpr uint16_t kFmtNameCorners = 8;
constexpr uint16_t kFmtPrefix = 0x20;
constexpr uint16_t kFmtOffsets = 0x40;
constexpr uint16_t kFmtSheetNames = 0x100;

char* TextPutUnsigned(char* out, uint32_t v);
char* TextPutSigned(char* out, int32_t v);
char* ColumnLettersPut(char* out, uint32_t column);
// Writes one corner: [sheet part] [$]column [$]row. The sheet value is the
// index within its file. Answers the end of the text (not terminated).
char* AddrFormatTextPart(char* out, uint8_t relFlags, uint16_t options, CellAddr corner, int sheetIndex);
// "$" unless the sheet is relative, the letters of the sheet's index within
// its file, ":".
char* SheetLettersPut(char* out, uint32_t sheetIndex, bool relative);
// The file prefix "<<path>>" of an open file or a link (at most 157
// characters of path). Answers the end of the text (not terminated).
constexpr size_t kFilePrefixMax = 157;
char* FilePrefixFormat(int16_t fileId, char* out);
// Writes a range (or single cell) as text, NUL-terminated; answers its length.
size_t RangeFormatText(const RangeRecord& r, CellAddr base, int16_t fileId, char* out, size_t size,
                       uint16_t options);
// The same from corners and a flags byte.
size_t RangeCornersFormatText(CellAddr start, CellAddr end, uint8_t flags, CellAddr base, int16_t fileId, char* out,
                              size_t size, uint16_t options);
// RangeFormatText for the file that holds the range's start sheet.
size_t RangeFormatTextIn(const RangeRecord& r, CellAddr base, char* out, size_t size, uint16_t options);
size_t AddrFormatText(CellAddr a, uint8_t relFlags, CellAddr base, char* out, size_t size, uint16_t options);
CellAddr AddrToOffset(uint8_t relFlags, CellAddr a, CellAddr base);
