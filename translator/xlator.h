// What the translator's parts share: the host services it calls (it links
// nothing of the program and reaches it only through the vector it was
// given), the run state of one translation, the named pools and growable
// arrays its memory comes from, the workbook stream, the record reader and
// the builder of the program's own worksheet records.
//
// Failures travel as ErrCode returns. The fatal path frees what the run
// holds and raises the code to the host once; every caller passes the code
// up unchanged to the entry, which returns it.
#pragma once

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "core/addin/abi.h"

namespace xl {

using Err = uint16_t;

constexpr Err kOk = 0;
constexpr Err kErrMemory = 9218;
constexpr Err kErrDamaged = 9236;      // not a readable workbook, or inconsistent records
constexpr Err kErrProtected = 9381;    // a password or write-reservation record
constexpr Err kErrNotOurs = 9385;
constexpr Err kErrTooManySheets = 9499;
constexpr Err kErrTextFile = 9731;

// ---- Host services --------------------------------------------------------
void HostVectorBind(AddinFar vector);
bool HostBound();
uint32_t Host(uint16_t service, std::initializer_list<uint16_t> words);
inline uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v); }
inline uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
void HostRaise(Err code);
uint16_t HostSetErrorText(AddinFar text);
// The add-in's own data segment: the driver record and small buffers the
// host fills by far address.
AddinFar DataFar();
uint8_t* DataBytes();
constexpr uint16_t kDataRecord = 0;       // the 300-byte driver record
constexpr uint16_t kDataWord = 320;       // a 4-byte out word
constexpr uint16_t kDataNumber = 328;     // a number for the value stack (16 bytes)
constexpr uint16_t kDataName = 344;       // a sheet name (40 bytes)
constexpr uint16_t kDataIo = 384;         // a name text for pools (32 bytes)
constexpr uint16_t kDataText = 416;       // a foreign text before conversion (600 bytes)
constexpr uint16_t kDataTextBytes = 600;
constexpr uint16_t kDataNote = 1024;      // a converted text handed to the host (600 bytes)
constexpr uint16_t kDataRange = 2032;     // two packed cells of a range (8 bytes)
constexpr uint16_t kDataBytes = 2048;

// ---- Pools and growable arrays ---------------------------------------------
struct XlatorPool {
    uint16_t pool = 0;
    const char* name = nullptr;
    uint32_t bytes = 0;
    uint16_t blocks = 0;
};
Err XlatorPoolOpen(const char* name, XlatorPool** out);
void XlatorPoolClose(XlatorPool** pool);
Err XlatorAlloc(XlatorPool* pool, uint32_t size, uint8_t** out);
Err XlatorRealloc(XlatorPool* pool, uint8_t* block, uint32_t size, uint8_t** out);
void XlatorFree(XlatorPool* pool, uint8_t* block);
uint32_t XlatorBlockSize(uint8_t* block);
AddinFar XlatorFarOf(const void* block);

using XlatorCompare = int (*)(const void* key, const void* element);
using XlatorInit = void (*)(const void* key, void* element);
struct XlatorGrowArray {
    uint16_t elementSize = 0;
    uint16_t growStep = 0;
    uint8_t* data = nullptr;
    XlatorPool* pool = nullptr;
    uint16_t steps = 0;
    uint16_t count = 0;
    XlatorCompare compare = nullptr;
    XlatorInit initialise = nullptr;
    uint16_t sorted = 0;
    uint16_t capacity = 0;
};
void XlatorArrayInit(XlatorPool* pool, XlatorGrowArray* a, uint16_t elementSize, uint16_t growStep);
Err XlatorArrayEnsure(XlatorGrowArray* a, uint16_t n);
Err XlatorArraySetCount(XlatorGrowArray* a, uint16_t n, uint8_t** last);
void XlatorArrayRelease(XlatorGrowArray* a);
uint8_t* XlatorArrayAt(const XlatorGrowArray* a, uint16_t i);
int16_t XlatorArrayFind(const void* key, const XlatorGrowArray* a);
Err XlatorArrayFindOrAdd(const void* key, XlatorGrowArray* a, uint16_t* index);
void XlatorArraySort(XlatorGrowArray* a);
Err XlatorArraySortUnique(XlatorGrowArray* a);

// ---- The workbook stream ----------------------------------------------------
// A plain file of the host, or the stream "Book" of a compound file in it.
Err StreamOpen(uint32_t hostFile);
void StreamClose();
bool StreamIsOpen();
Err StreamRead(uint8_t* into, uint32_t count, uint32_t* done);
Err StreamSeek(uint32_t position);
uint32_t StreamTell();
uint32_t StreamSize();

// ---- Records -------------------------------------------------------------------
constexpr uint16_t kMask = 0x11FF;
struct Record {
    uint16_t number = 0;      // as in the file
    uint16_t kind = 0;        // the number masked
    uint32_t length = 0;      // with the continuations joined
    uint32_t offset = 0;      // of its header in the stream
    const uint8_t* body = nullptr;
};
void RecordsReset();
Err RecordsFree();
// The next record, CONTINUE records after it joined; false at the end of
// the stream (*more).
Err RecordNext(Record* r, bool* more);
// The number and length of the next record without consuming it.
Err RecordPeek(uint16_t* number, uint16_t* length, bool* more);

// Little-endian field access inside a body, with the record's length as
// the bound: a record shorter than its fields reads zeroes there, and the
// reader passes it over.
struct Body {
    const uint8_t* p;
    uint32_t n;
    bool Has(uint32_t at, uint32_t bytes) const { return at <= n && bytes <= n - at; }
    uint8_t U8(uint32_t at) const { return Has(at, 1) ? p[at] : 0; }
    uint16_t U16(uint32_t at) const { return Has(at, 2) ? static_cast<uint16_t>(p[at] | (p[at + 1] << 8)) : 0; }
    uint32_t U32(uint32_t at) const { return Has(at, 4) ? static_cast<uint32_t>(U16(at) | (U16(at + 2) << 16)) : 0; }
    double F64(uint32_t at) const;
};

// ---- Native records ------------------------------------------------------------
Err NativeBegin();
void NativeEnd();
Err NativeEmit(uint16_t type, const uint8_t* body, uint32_t length);
Err NativeNumber(uint32_t cell, double v);
Err NativeInteger(uint32_t cell, int32_t v);
Err NativeLabel(uint32_t cell, const uint8_t* text, uint32_t length, char prefix);
Err NativeError(uint32_t cell);
Err NativeNa(uint32_t cell);
void NativeFirstBody(uint8_t* body26, uint32_t first, uint32_t last);
// An IEEE double in the program's 10-byte form.
void Real10FromDouble(double v, uint8_t* out);

// Cuts a text at most `limit` bytes long at the start of a character (the
// host's character walk), so that no character is split.
// `start` is the text's far address.
uint32_t TextCutAtCharacter(AddinFar start, uint32_t length, uint32_t limit);
// Converts a Windows-set text into the program's set at a far address with
// room for `room` bytes; answers the converted length.
uint32_t TextToInternal(const uint8_t* text, uint32_t length, AddinFar into, uint8_t* intoBytes, uint32_t room);

// ---- Host sheets and cell addresses ---------------------------------------------
constexpr uint16_t kHostRows = 8192;
uint32_t CellPack(uint16_t row, uint8_t column, uint8_t sheetBase);

// ---- The run ----------------------------------------------------------------
struct Run {
    uint16_t version = 0;
    uint16_t kind = 0;
    uint32_t hostFile = 0;
    AddinFar outFlag = 0;
    AddinFar spec = 0;
    AddinFar area = 0;
    XlatorPool* whole = nullptr;
    XlatorPool* workbook = nullptr;
    XlatorPool* sheet = nullptr;
    bool fatalGuard = false;
};
Run& R();
Err XlatorFatal(Err code);

// Detection of the first record.
void BiffDetectVersion(uint16_t number, uint32_t length, const uint8_t* body, uint16_t* version, uint16_t* kind);

// The probe's look at the file, and the read.
Err ProbePass(uint8_t* area26);
Err XlatorReadWorkbook();

}  // namespace xl

namespace xl {
Err RecordSeek(uint32_t position);
uint32_t RecordTell();
}  // namespace xl

namespace xl {
// ---- Texts of the translator and the log -------------------------------------------
Err XlatorTextFileOpen();
void XlatorTextFileClose();
// A text of the translator's text file (empty when it has none).
const char* XlatorText(uint16_t number);
// The template with %0 and %1 replaced by the arguments, at most size - 1 bytes.
void XlatorFormat(char* out, size_t size, const char* templ, const char* arg0, const char* arg1);

Err LogOpen(const char* document, bool writing = false);
void LogSheetStart(const char* name);
// One line of the log; every item counts.
void LogItem(uint16_t textNumber, const char* argument);
uint32_t LogItemCount();
const char* LogPath();
// Ends the log; true when it was kept (something was recorded).
bool LogFinish();
void LogAbandon();
constexpr uint16_t kItemChartSheet = 3200;
constexpr uint16_t kItemMacroSheet = 3201;
constexpr uint16_t kItemEmbeddedChart = 3202;
constexpr uint16_t kItem1904 = 3203;
constexpr uint16_t kItemFormulaValue = 3204;
constexpr uint16_t kItemSheetName = 3205;
}  // namespace xl

namespace xl {
// Tells the user that the log holds what was not carried over.
void MessageShow(const char* document, const char* log);
}  // namespace xl

namespace xl {
// The formulas of a run: begun with the version and the map from a foreign
// sheet of the workbook to its first host sheet; told the host sheet each
// sheet starts on; FORMULA, ARRAY, TABLE and TABLE2 records by kind.
using FormulaSheetMap = uint16_t (*)(void* user, uint16_t foreignSheet);
void FormulasBegin(uint16_t version, FormulaSheetMap map, void* user);
void FormulasEnd();
void FormulasSheet(uint16_t hostSheet);
void FormulasNamesClear();
Err FormulasName(const uint8_t* body, uint32_t length);
Err FormulaRecord(uint16_t kind, const uint8_t* body, uint32_t length);
// The external sheet table the formulas' other-sheet references index:
// EXTERNCOUNT starts it anew, each EXTERNSHEET adds its text.
void FormulasExternCount();
void FormulasExternSheet(const uint8_t* body, uint32_t length);
// An EXTERNNAME after the last EXTERNSHEET (versions 3 and 4): its
// definition, which a name token behind that sheet's prefix stands for.
void FormulasExternName(const uint8_t* body, uint32_t length);
// The first host sheet of the workbook's sheet of that name (in the
// Windows set, compared exactly); false when the workbook has none.
bool XlatorSheetNamed(const std::string& name, uint16_t* hostSheet);
// Where the workbook's sheet on a host sheet lies: the offset of its BOF,
// the base its INDEX positions count from, its first host sheet; false
// when no sheet of the workbook is there.
bool XlatorSheetPlace(uint16_t hostSheet, uint32_t* bof, uint32_t* base, uint16_t* firstHost);
// A line of the log as it is; counts as an item.
void LogLine(const char* line);
// A line of the log that is no item of its own (a heading or a note).
void LogText(const char* line);
// After each sheet: the other files its formulas could read, in the log.
void FormulasSheetEnd();
}  // namespace xl

namespace xl {
// ---- Number formats and cell formats ------------------------------------------
// The program's colour number of a colour index of the files, by the
// version of the run.
uint8_t ForeignColourHost(uint16_t index);
// Fresh tables for a sheet (before version 5) or a workbook of version 5,
// which starts with the formats every version-5 file has built in.
void FormatsReset(bool workbookOfVersion5);
// The pieces of format texts are taken from the text file again.
void FormatsRunStart();
Err FormatRecord(const Body& b);
// A FONT record into the program's font table.
Err FontRecord(const Body& b);
// A cell format in file order: its number format, protection and font.
Err CellFormatAdd(uint16_t format, bool locked, uint16_t font);
// An XF record of the run's version: its whole look (font, alignment,
// wrap, turn, pattern, borders) as a style record of the program.
Err CellFormatRead(const Body& b);
// A PALETTE record: the file's colours from index 8 on as the program's
// nearest ones.
Err PaletteRecord(const Body& b);
// A STYLE record: a user style that cell formats take whole, or one of the
// built-in number styles, becomes a named style of the file.
Err StyleRecord(const Body& b);
// The attribute word of version-2 attribute bytes.
Err Version2Word(const uint8_t* bytes, uint32_t* word);
// The attribute word of a number format (its index) and protection.
uint32_t FormatWord(uint16_t format, bool locked);
// The attribute word of a cell format; false when the file has none.
bool CellFormatWord(uint16_t xf, uint32_t* word);
// A cell's attribute word, gathered into rectangles; the last one is
// applied at the sheet's end.
Err CellAttribute(uint32_t cell, uint32_t word);
Err CellAttributesEnd();
// An attribute word over a range of packed cells (column and row formats).
Err RangeAttribute(uint32_t first, uint32_t last, uint32_t word);
// ---- Print settings of the sheets ----------------------------------------------------
// A header or footer text with the other program's codes as the program's
// own: at most `room` bytes, in the Windows set.
uint32_t HeaderTranslate(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t room);
void SettingsBegin();
Err SettingsSheetStart(uint16_t base, uint16_t count);
// A page or print record of the sheet being read (*taken), else nothing.
Err SettingsRecord(const Record& r, bool* taken);
Err SettingsSheetEnd();
// A NAME record: the print area and print titles among the built-in names.
void SettingsName(const uint8_t* body, uint32_t length);
// The first host sheet of a foreign sheet of the workbook being placed.
uint16_t HostSheetOf(void*, uint16_t foreign);
// What waits for the program's call for the formats after the read.
Err SettingsApplyKept();
// The display switches of the workspace that were off: off here too.
void ViewSwitchesApply();
// ---- Names -------------------------------------------------------------------------
void NamesReadBegin();
void NamesReadSheetStart();
// A NAME record: a plain range of the sheet read (hostSheet, before
// version 5) or of the workbook becomes a range name; version 5's wait
// for the sheets to be placed.
Err NameRecord(const uint8_t* body, uint32_t length, uint16_t hostSheet);
Err NamesSheetsPlaced();
}  // namespace xl
