// Cell attributes: every cell of every sheet has a 32-bit AttrWord (number
// format, protection, style index). They are kept apart from the cell store
// in a shared form: per sheet a SheetAttrRecord with a default word, per 64
// rows a RowAttrBlock, per row a RowAttrRecord holding the row's words as a
// run list, shared by every row with equal contents (hash chains and
// reference counts). Sheets, blocks and rows that were never written share
// one default object each; changes copy on write and are recorded for undo.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/cells/entry.h"   // kErrProtectedCell

using AttrWord = uint32_t;

constexpr AttrWord kAttrInitial = 0xFF;          // format 0x7F, protected, no style
constexpr AttrWord kAttrFormatMask = 0x7F;
constexpr AttrWord kAttrProtected = 0x80;
constexpr AttrWord kAttrNegative = 0x100;
constexpr AttrWord kAttrParens = 0x200;
constexpr AttrWord kAttrDisplayFlag = 0x400;
constexpr AttrWord kAttrFontMerge = 0x800;
constexpr AttrWord kAttrBit12 = 0x1000;
constexpr AttrWord kAttrFormatPart = 0x3FFF;
constexpr int kAttrStyleShift = 14;
constexpr AttrWord kAttrStyleMask = 0x3FFFC000;
constexpr AttrWord kAttrStyleSet = 0x40000000;
constexpr AttrWord kAttrMarker = 0x80000000;

inline constexpr uint16_t AttrStyleIndex(AttrWord w) { return static_cast<uint16_t>((w >> kAttrStyleShift) & 0xFFFF); }
inline constexpr AttrWord AttrWithStyle(AttrWord w, uint16_t index) {
    return index == 0 ? (w & 0x800007FFu) : ((w & ~kAttrStyleMask) | (static_cast<AttrWord>(index) << kAttrStyleShift) | kAttrStyleSet);
}


constexpr int kRowsPerBlock = 64;
constexpr int kBlocksPerSheet = 128;
constexpr int kRowHashChains = 73;
constexpr int kColumns = 256;
constexpr uint16_t kEventCellAttrSet = 432;

// Undo record kinds of this layer.
constexpr uint16_t kUndoAttrRow = 1;
constexpr uint16_t kUndoAttrDefaults = 5;
constexpr uint16_t kUndoAttrZeroLabel = 6;
constexpr uint16_t kUndoAttrPrefix = 7;
constexpr uint16_t kUndoAttrRowFreed = 58;
constexpr uint16_t kUndoAttrSheet = 59;
constexpr uint16_t kUndoAttrBlock = 60;

// The header of a row record: heights, row flags and the extra byte.
struct RowHeader {
    uint16_t height = 0xFFFF;
    uint16_t height2 = 0xFFFF;
    uint8_t flags = 2;
    uint8_t extra = 0;
    bool operator==(const RowHeader&) const = default;
};

struct RowAttrRecord;
struct RowAttrBlock;
struct SheetAttrRecord;

// Start-up: the shared default objects (default word 0x7E with automatic
// formatting on, else 0x71) and the undo replays. 0 or 9218.
ErrCode AttrInit(bool autoFormat);
// Frees every record (shut-down, tests).
void AttrTerm();

// Reading.
AttrWord CellAttrRawGet(CellAddr a);
// n raw words of a row from the address's column.
void CellAttrRunGet(CellAddr a, int n, AttrWord* words);
// direction 0 along the row, 1 down the column, 2 through the sheets.
void CellAttrWordsGet(CellAddr a, int n, AttrWord* words, int direction);
ErrCode CellAttrWordsSet(CellAddr a, int n, const AttrWord* words, int direction);
// The word with a named style merged in (bits 0-13 and 31 from the style).
AttrWord CellAttrWordGet(CellAddr a);
// The word resolved (named style, then the sheet default for code 0x7F);
// answers the format type in the low byte and bit 29 of the word in the high
// word; *currency gets the currency byte of a currency format's style.
uint32_t CellAttrResolve(CellAddr a, AttrWord* word, int* currency);
void AttrWordsResolve(CellAddr a, int n, AttrWord* words);
AttrWord AttrWordResolveAt(int sheet, AttrWord w);

// Setting one cell's word (event 432 brackets it).
ErrCode CellAttrSet(CellAddr a, AttrWord word);
// A row's words and header set at once (file loading, moves).
ErrCode RowAttrWordsSet(int sheet, int row, const AttrWord* words256, const RowHeader& header);
// The row's 256 words and header.
void RowAttrExpand(int sheet, int row, AttrWord* words256, RowHeader* header);

// Protection.
ErrCode CellCheckProtected(CellAddr a);
ErrCode RangeCheckProtected(const RangeRecord& r);
// Files under protection (range changes refuse protected cells there).
void FileProtectionSet(int file, bool on);
bool FileProtectionOn(int file);

// Sheets.
AttrWord SheetAttrDefault(int sheet);
char SheetLabelPrefix(int sheet);
bool SheetAttrTextGet(int sheet, char* out, int size);
ErrCode SheetDefaultSet(int sheet, AttrWord mask, AttrWord value);
ErrCode SheetProtectSet(int sheet, bool on);
ErrCode SheetLabelPrefixSet(int sheet, char prefix);
ErrCode SheetAttrTextSet(int sheet, const char* text);
ErrCode SheetDefaultStyleSet(int sheet, int kind, int value);
uint16_t SheetDefaultCurrency(int sheet);
uint16_t SheetDefaultRowHeight(int sheet);
// The default row height less the default font's ascent (11 unmeasured).
uint16_t SheetDefaultRowSecond(int sheet);
// The default style's font id (32: none) and font attributes.
uint16_t SheetDefaultFontId(int sheet);
uint16_t SheetDefaultFontAttrs(int sheet);
// Measures the default font again into the default row height and row
// height - ascent (14 and 11 when it cannot be measured). Sheets on the
// shared default record keep it.
void SheetDefaultRowHeightUpdate(int sheet);
// The currency byte a currency-type default word carries (0 none).
int SheetAttrLastUsed();
int SheetLastAttrRow(int first, int last);
int SheetsWidestRun(int first, int last);
bool SheetUsesDefaultRecord(int sheet);
bool SheetBlockIsEmpty(int sheet, int block);
// The changed default record of every sheet created from now on.
AttrWord DefaultSheetWord();
void DefaultSheetWordSet(AttrWord word);
ErrCode SheetOwnCopy(int sheet);

// Sheet records: the shared default for a sheet never changed, null for a
// sheet outside 0..255. Selecting makes the sheet's record current, so that
// rows can then be selected by number alone (a sheet outside 0..255 leaves
// the current one).
const SheetAttrRecord* SheetAttrRecordGet(int sheet);
const SheetAttrRecord* SheetAttrSelect(int sheet);

// Row records.
const RowAttrRecord* AttrRowRecord(int sheet, int row);
// The row record of a row of the current sheet; SheetAttrSelectRow selects
// the sheet first.
const RowAttrRecord* AttrRowSelect(int row);
const RowAttrRecord* SheetAttrSelectRow(int sheet, int row);
const RowAttrRecord* AttrEmptyRowRecord();
uint32_t AttrRowRefCount(const RowAttrRecord* r);
RowHeader AttrRowHeader(const RowAttrRecord* r);
int AttrRowRunBytes(const RowAttrRecord* r);
const uint8_t* AttrRowRuns(const RowAttrRecord* r);
uint16_t AttrRowHash(const AttrWord* words, int n);
int AttrChainOf(const RowAttrRecord* r);
int AttrRecordsWaiting();

// Stores a shared row record into a row's slot (structure changes, moves).
ErrCode AttrRowRecordStore(int sheet, int row, const RowAttrRecord* r);

// Structure changes: rows, columns and sheets inserted or deleted. New rows
// take the record of the row above (none at row 0); inserted columns repeat
// the word of the column to their left (0xFF at column 0); new sheets get
// the shared default record.
ErrCode AttrRowsInsert(int sheet, int at, int count);
ErrCode AttrRowsDelete(int sheet, int at, int count);
ErrCode AttrColumnsInsert(int sheet, int at, int count);
ErrCode AttrColumnsDelete(int sheet, int at, int count);
ErrCode AttrSheetsInsert(int at, int count);
ErrCode AttrSheetsDelete(int at, int count);
constexpr uint16_t kUndoAttrSheetsInserted = 8;
constexpr uint16_t kUndoAttrSheetsDeleted = 9;

// Group mode: sheets first..last share the record of one of them (the
// others' attributes are cleared first); ungrouping gives every sheet but
// the first its own copy.
ErrCode SheetAttrsGroup(int first, int last, int sheet);
ErrCode SheetAttrsUngroup(int first, int last);
bool SheetAttrsGrouped(int sheet);
constexpr uint16_t kUndoAttrGrouped = 14;
constexpr uint16_t kUndoAttrUngrouped = 15;

// Walks.
using AttrRowRunFn = int (*)(void* ctx, int sheet, int firstRow, int lastRow);
int SheetAttrForEachRowRun(int sheet, AttrRowRunFn fn, void* ctx);
using AttrItemFn = void (*)(void* ctx, AttrWord word, int firstColumn, int count);
// For each sheet of a range and each run of its rows that share one row
// record: fn(ctx, sheet, first column, column count, last row << 16 | first
// row); runs of rows without attributes only with includeEmpty. 9313 when
// the range does not resolve, else the first nonzero answer.
using AttrRangeRunFn = int (*)(void* ctx, int sheet, int firstColumn, int columns, uint32_t rows);
int RangeForEachAttrRun(const RangeRecord& r, AttrRangeRunFn fn, void* ctx, bool includeEmpty);
void RowForEachRun(int sheet, int row, AttrItemFn fn, void* ctx);

// Range appliers. Mask bit 11 is never stored (the font merge of
// RangeAttrRecordsSet uses it).
ErrCode RangeSetAttr(const RangeRecord& r, AttrWord mask, AttrWord value);
ErrCode RangeSetAttrEx(const RangeRecord& r, AttrWord mask, AttrWord value, int option);
// change mask: 1 bits keep the old style bits; the new bits are ORed in.
ErrCode RangeSetStyle(const RangeRecord& r, const uint8_t* record, const uint8_t* changeMask);
ErrCode RangeSetStyleEx(const RangeRecord& r, const uint8_t* record, const uint8_t* changeMask, int option);
void CellStyleGet(int sheet, int row, int column, uint8_t* out14);
// The style record a word names in its sheet's pool (named styles and
// index 0 give the record of index 0; zeros when the pool has none).
void AttrWordStyleGet(int sheet, AttrWord w, uint8_t* out14);

// The general applier behind them: fn rewrites columns first..last of the
// 256 words of each run of rows that share one row record. The changed area
// is widened one row up and/or down (kAttrWiden*) for changes that may
// alter borders; event 713 reports it afterwards when a listener asks.
using AttrRowRewrite = ErrCode (*)(void* ctx, int sheet, AttrWord* words, int firstColumn, int lastColumn);
constexpr int kAttrWidenUp = 1;
constexpr int kAttrWidenDown = 2;
constexpr uint16_t kEventAttrRangeChanged = 713;
// What event 713 hands the listener: the changed area, corners in order.
struct AttrChangedArea {
    CellAddr start;
    CellAddr end;
};
ErrCode RangeRewriteAttrs(const RangeRecord& r, int option, AttrRowRewrite fn, void* ctx, int widen);
// The widening a style change mask (1 bits keep) calls for: the top border
// nibble opened widens up, the bottom border bits widen down.
int StyleChangeWidening(const uint8_t* keep14);
// Rewriters of one row (ctx: AttrMaskValue, AttrStyleChange).
struct AttrMaskValue {
    AttrWord mask, value;
};
struct AttrStyleChange {
    const uint8_t* record;
    const uint8_t* keep;
};
ErrCode AttrRewriteMask(void* ctx, int sheet, AttrWord* words, int firstColumn, int lastColumn);
ErrCode AttrRewriteStyle(void* ctx, int sheet, AttrWord* words, int firstColumn, int lastColumn);

// Memory.
void AttrSweep();
void AttrMemoryCompact();

