// Attribute records of worksheet files: the row attribute record (type 19)
// and the subtypes of the extended record (type 27) for row heights, sheet
// default styles, style pool pages, fonts, shared blocks and named styles.
// Extended records nobody understands are kept and written back unchanged.
// Every count, size, index and number read is checked before anything
// changes: a bad record answers the file-error message and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "base/addr.h"


constexpr uint16_t kRecAttrRow = 19;
constexpr uint16_t kRecExtended = 27;
constexpr uint16_t kExtRowHeights = 2007;
constexpr uint16_t kExtSheetStyle = 2100;
constexpr uint16_t kExtStylePage = 4070;
constexpr uint16_t kExtFont = 4080;
constexpr uint16_t kExtSharedBlocks = 6010;
constexpr uint16_t kExtNamedStyle = 13031;

// Load options.
constexpr uint16_t kLoadIgnoreStyles = 1;
constexpr uint16_t kLoadHasStylePool = 4;
constexpr uint16_t kLoadAbsoluteHeights = 8;

// What the file reader tells this layer about the file being read.
struct WsAttrLoad {
    int file = 0;
    int firstSheet = 0;
    int sheetCount = 1;
    int mode = 0;             // 0 open, 1 combine, 2 no extended records, 3 only 14000
    uint16_t options = 0;
    uint8_t formatByte = 0;   // 30 and 32 keep their currency words as they are
    uint8_t formatVersion = 7;
};
void WsAttrLoadBegin(const WsAttrLoad& load);
WsAttrLoad& WsAttrLoadCurrent();

ErrCode WsAttrRecordRead(const uint8_t* data, uint16_t length, int firstSheet);
ErrCode WsExtRecordRead(const uint8_t* data, uint16_t length);
// After the body: shared block references resolved, sheets back to the
// shared default when equal to it.
ErrCode WsAttrLoadDone(int file);

// A font of a file as read from (and written to) record 4080.
struct WsFont {
    uint16_t index = 0;
    uint8_t description[17] = {};   // four u16 and nine u8
    std::string face;
};
std::vector<WsFont>& FileFonts(int file);

// Unknown extended records of a file, whole (type, length, data).
std::vector<std::vector<uint8_t>>& FileKeptRecords(int file);
void WsKeptRecordsFree(int file);

// The writer callback: 0 or an ErrCode, which stops the writing.
using WsRecordWriter = ErrCode (*)(void* ctx, uint16_t type, uint16_t length, const uint8_t* data);
// Fonts, style pool pages and named styles (when styles are kept), then the
// kept records.
ErrCode WsAttrRecordsWrite(int file, bool keepStyles, WsRecordWriter writer, void* ctx);
// The row records of a file's sheets: record 19 (sheet defaults, run lists,
// copies of the row above) and the row heights (2007).
ErrCode WsRowAttrRecordsWrite(int file, WsRecordWriter writer, void* ctx);

// Combining a file into the current one: records of the source (read with
// load mode 1) are queued, its fonts kept in a layer of no file; target
// cells then take the source's words, their styles copied into the target
// file's pool and the fonts those name into the target's font table. sameFile: words stored as
// they are. The source corners count sheets within the source file (0 is
// its first sheet).
ErrCode WsCombineBegin(int targetFile, CellAddr sourceStart, CellAddr sourceEnd, CellAddr targetStart, bool keepStyles,
                       bool sameFile);
ErrCode WsCombineApplyCell(CellAddr target);
ErrCode WsCombineApplyRange(CellAddr targetRow, int firstColumn, int lastColumn);
void WsCombineEnd();

// Older worksheet files carry one format byte per cell.
ErrCode RowFormatBytesSet(uint32_t address, const uint8_t* bytes, int n);

// The currency style of a currency-type word without a currency byte.
ErrCode AttrWordCurrencyStyle(int sheet, uint32_t* word);
