// Worksheet files of the older family (versions 0x404-0x406): one sheet of
// 256 columns by 8,192 rows, written as a flat list of records numbered 0 to
// 150. Cells and formulas go straight into the cell store; what belongs to
// other layers (range names, column widths, hidden columns, the recalculation
// and sheet settings) is handed over in OlderLoad and taken from OlderSave,
// so that the load and save drivers decide how the model keeps it.
//
// A record is trusted for nothing: every field is checked against the
// record's length, every address against the sheet and the active range the
// file declared, every formula opcode against the opcode map, before
// anything is stored. A damaged record ends the read with a file error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "base/cellref.h"
#include "core/errcode.h"
#include "core/files/wsversion.h"
#include "files/records/held.h"
#include "files/records/sink.h"
#include "model/views/viewrecs.h"

// Record types of the family.
constexpr uint16_t kOldRecBegin = 0;
constexpr uint16_t kOldRecEnd = 1;
constexpr uint16_t kOldRecRecalcMode = 2;
constexpr uint16_t kOldRecRecalcOrder = 3;
constexpr uint16_t kOldRecSplit = 4;
constexpr uint16_t kOldRecLinkedScroll = 5;
constexpr uint16_t kOldRecActiveRange = 6;
constexpr uint16_t kOldRecWindow = 7;
constexpr uint16_t kOldRecWindow2 = 9;
constexpr uint16_t kOldRecColumnWidth = 8;
constexpr uint16_t kOldRecColumnWidth2 = 10;
constexpr uint16_t kOldRecName = 11;
constexpr uint16_t kOldRecBlank = 12;
constexpr uint16_t kOldRecInteger = 13;
constexpr uint16_t kOldRecNumber = 14;
constexpr uint16_t kOldRecLabel = 15;
constexpr uint16_t kOldRecFormula = 16;
constexpr uint16_t kOldRecProtect = 36;
constexpr uint16_t kOldRecLabelPrefix = 41;
constexpr uint16_t kOldRecIterations = 47;
constexpr uint16_t kOldRecCursorWindow = 49;
constexpr uint16_t kOldRecStringResult = 51;
constexpr uint16_t kOldRecFlaggedName = 71;
constexpr uint16_t kOldRecPassword = 75;
constexpr uint16_t kOldRecHidden = 100;
constexpr uint16_t kOldRecHidden2 = 101;
constexpr uint16_t kOldRecAddin = 104;
constexpr uint16_t kOldRecHints = 150;     // the highest type the family has

// Records of the command settings (what-if, query, sort, fill, frequency,
// parse, regression and matrix ranges), the print settings and texts, the
// graph settings and the global flag of type 107: none of them has a home in the model yet, so
// an open holds them for the file and its next save in this family writes
// them back. A record shorter than its type needs is a damaged file.
struct OlderKeptType {
    uint16_t type;
    uint16_t least;   // bytes at least
    bool text;        // a NUL-terminated text from byte 0
};
constexpr OlderKeptType kOldKeptTypes[] = {
    {24, 25, false},  {25, 25, false}, {26, 8, false},   {27, 8, false},  {28, 8, false},
    {29, 9, false},    {32, 16, false},  {35, 9, false},  {37, 1, true},    {38, 1, true},   {39, 1, true},
    {40, 10, false},   {42, 16, false},  {45, 1, false},  {46, 1, false},   {48, 1, false},
    {64, 1, false},    {102, 16, false}, {103, 25, false}, {105, 40, false}, {107, 2, false},
};

// Load modes and the combine kinds.
constexpr uint8_t kOldLoadOpen = 0;
constexpr uint8_t kOldLoadCombine = 1;
constexpr uint8_t kOldLoadFindName = 2;
constexpr uint8_t kOldLoadValues = 3;
constexpr uint8_t kOldCombineCopy = 1;
constexpr uint8_t kOldCombineAdd = 2;
constexpr uint8_t kOldCombineSubtract = 3;

// A range name as the file keeps it: corners on the file's sheet, 0xFFFF
// columns for a name declared without a range. Texts are in the program's
// character set, at most 15 bytes.
constexpr size_t kOldNameBytes = 16;
struct OlderName {
    std::string text;
    uint16_t startColumn = 0xFFFF;
    uint16_t startRow = 0;
    uint16_t endColumn = 0xFFFF;
    uint16_t endRow = 0;
    bool rangeForm = true;               // written as a range, not a single cell
    bool IsUndefined() const { return startColumn == 0xFFFF || endColumn == 0xFFFF; }
};

// The file-wide settings the family carries.
struct OlderSettings {
    bool recalcAutomatic = true;
    uint8_t recalcOrder = 0;       // 0 natural, 1 by columns, 2 by rows
    uint8_t iterations = 1;
    char labelPrefix = '\'';       // '\'', '"' or '^'
    bool protect = false;
    uint8_t defaultFormat = 0x71;  // the sheet's format code (bits 0-6)
    uint8_t defaultWidth = 9;      // the sheet's column width in characters
};

// Add-in functions named by a file: opcodes 156-253, each with its name.
constexpr uint8_t kOldAddinFirst = 156;
constexpr uint8_t kOldAddinLast = 253;
// The longest name a declaration holds (the family keeps each in 21 bytes:
// a length word and the name with its terminator).
constexpr size_t kOldAddinNameMax = 18;
struct OlderAddins {
    std::string names[kOldAddinLast - kOldAddinFirst + 1];
    const std::string& Of(uint8_t opcode) const { return names[opcode - kOldAddinFirst]; }
    std::string& Of(uint8_t opcode) { return names[opcode - kOldAddinFirst]; }
};

// Converts a NUL-terminated text between the program's character set and
// the file's: direction 0 reads (file to program), 1 writes. Nonzero on
// success, 0 when the text with its terminator does not fit `size`. Without
// one, texts are taken byte for byte.
using OlderTextConvertFn = int (*)(const char* source, char* destination, size_t size, int direction);

// A cell read in values mode, handed over instead of being stored: its
// address on the file's sheet (sheet 0) and a cell word the receiver owns.
using OlderValuesCellFn = ErrCode (*)(void* context, CellAddr fileAddress, CellRef ref);

// What a read needs and what it gives back.
struct OlderLoad {
    // From the driver.
    uint16_t version = kWsVersionOlderLast;  // the first record's version word
    int sheet = 0;                       // the program-wide sheet the file lands on
    uint8_t mode = kOldLoadOpen;
    uint8_t combine = kOldCombineCopy;
    uint16_t targetColumn = 0;           // combine: where the source box's
    uint16_t targetRow = 0;              // first cell lands
    CellAddr sourceStart = 0;            // combine: the box of the file read
    CellAddr sourceEnd = AddrMake(kMaxColumn, kMaxRow, 0);  // (sheet byte 0)
    std::string soughtName;              // find mode: the name asked for
    OlderValuesCellFn valuesCell = nullptr;  // values mode: null stores the
    void* valuesContext = nullptr;           // values on `sheet`
    OlderTextConvertFn textConvert = nullptr;
    // From the file.
    OlderSettings settings;
    std::vector<OlderName> names;        // open and values modes
    uint8_t widths[256] = {};            // 0: the sheet's default width
    uint8_t hidden[32] = {};             // bit j of byte i: column 8i + j
    // The first window's cell pointer, top-left cell and titles (open
    // mode), counted from the file's A1; hidden is unused.
    bool viewRead = false;
    ViewRecordFields view;
    // A second window (open mode): the file's sheet in the second view
    // table, with its own widths and hidden columns. The reader hands it
    // and the window layout both windows make to the display itself.
    bool secondWindow = false;
    ViewRecordFields view2;
    uint8_t defaultWidth2 = 9;
    uint8_t widths2[256] = {};
    uint8_t hidden2[32] = {};
    uint16_t activeEndColumn = 0;        // the active range the file declared
    uint16_t activeEndRow = 0;
    bool nameFound = false;              // find mode
    OlderName found;
    uint16_t passwordCheck = 0;          // the password record's check word
    OlderAddins addins;
    std::vector<HeldRecord> kept;        // open mode: the records of kOldKeptTypes
    // Words of the kept settings that the open-file record has a place
    // for (-1 when the file has none): the what-if word (type 24), the
    // query word (type 25) and the regression word (type 103).
    int whatIfWord = -1;
    int queryWord = -1;
    int regressionWord = -1;
};

// Reads every record after the first one (the driver has read it and put
// its version in load.version) up to and including the end record. In open
// mode the settings also go to the model (recalculation, the sheet's label
// prefix, default format and protection); names, widths (the default one in
// load.settings) and hidden columns are left in `load` for the driver.
// 0, or the error of the first damaged record: 9287 a malformed record,
// 9236 a bad label-prefix byte or a file that ends without its end record,
// 9502 a combined cell that would leave the sheet, 9218 no memory.
ErrCode OlderFileRead(RecordSource& src, OlderLoad& load);

// A window's column layout in the family's form (the default width, the
// widths set, the hidden columns as bits) into a sheet's view table (0 or
// 1), and back from it (false when that view does not exist; a hidden
// column keeps the width it gets back).
void OlderColumnsApply(int table, int sheet, uint8_t defaultWidth, const uint8_t widths[256], const uint8_t hidden[32]);
bool OlderColumnsCollect(int table, int sheet, uint8_t* defaultWidth, uint8_t widths[256], uint8_t hidden[32]);

// What a save writes: one sheet, from `start` (the file's A1) to `end` (the
// last used cell when kAddrNone).
struct OlderSave {
    int sheet = 0;
    uint8_t defaultWidth = 9;            // the sheet's column width
    CellAddr start = kAddrNone;          // kAddrNone: A1 of `sheet`
    CellAddr end = kAddrNone;
    std::vector<OlderName> names;        // corners on `sheet`
    OlderTextConvertFn textConvert = nullptr;
    uint8_t widths[256] = {};
    uint8_t hidden[32] = {};
    // The sheet's cell pointer, top-left cell and titles for the window
    // record, counted from `start`.
    ViewRecordFields view;
    bool formulas = true;                // false: formulas give their values
    // Nonzero: the file has a password and this is its check word. It goes
    // out in a password record right after the first record; the records
    // behind it are the ones the stream scrambles.
    uint16_t passwordCheck = 0;
    const std::vector<HeldRecord>* kept = nullptr;  // written back where olderFamily
    std::vector<HeldRecord> print;       // the print settings' records, before the kept ones
    std::vector<HeldRecord> charts;      // the graph records, after the print settings'
    uint16_t warning = 0;                // out: 9539 when something was dropped
};

// Writes a whole file of the given version (0x404-0x406) from its first
// record to its end record; the settings come from the model (the sheet's
// label prefix and protection, the recalculation settings). Every formula
// is converted before the first record goes out, so a formula the family
// cannot hold fails the save with nothing written: 0, 9231 a formula the
// family cannot express, 9279 a formula too long for its record, or the
// sink's error.
ErrCode OlderFileWrite(RecordSink& sink, uint16_t version, OlderSave& save);

// ---- formulas ----
// The code of a formula record is at most this long: what a record of
// 2,048 bytes leaves after the formula's 15 head bytes.
constexpr size_t kOldFormulaFileMax = 2033;
// The program's code converted from the file may not grow past this.
constexpr size_t kOldFormulaCodeMax = 1100;

// Where a formula lives, for its relative references.
struct OlderFormulaPlace {
    uint16_t version = kWsVersionOlderLast;
    CellAddr cell = 0;                   // program-wide address of the formula
    uint16_t fileColumn = 0;             // its address in the file
    uint16_t fileRow = 0;
    uint16_t baseColumn = 0;             // the active range's start: absolute
    uint16_t baseRow = 0;                // references count from it
    bool combining = false;              // a reference off the sheet is 9502
    const OlderAddins* addins = nullptr;
    OlderTextConvertFn textConvert = nullptr;
};

// The family's formula bytes to the program's code (into kFormulaCodeBuffer
// bytes). 0, 9287 for damaged code (unknown opcode, an operand past the
// end, no end opcode, unbalanced code, more than 1,100 bytes converted), or
// 9218. On failure no range node is left behind.
ErrCode OlderFormulaToCode(const uint8_t* file, size_t length, const OlderFormulaPlace& place, uint8_t* out,
                           size_t* outLength, uint8_t* formulaFlags);

// The program's code to the family's bytes (at most `room`). Functions the
// family lacks are called through add-in opcodes declared in `addins` (the
// first free one is taken) and set *warning to 9539. 0, 9231 (a reference
// to another sheet or to another file, an element with no form here, no
// add-in opcode left), 9279 (longer than `room`).
ErrCode OlderFormulaFromCode(const uint8_t* code, size_t length, const OlderFormulaPlace& place, OlderAddins* addins,
                             uint8_t* out, size_t room, size_t* written, uint16_t* warning);

// The 8-byte patterns of a number field that mean ERR and NA, and the one a
// formula with a text result keeps in its value field (the text follows in
// a record of its own). All three are NaNs, so a reader that knows none of
// them still sees no number; the text's has its sign bit clear, which tells
// a combine that adds values to pass the formula over.
constexpr uint64_t kOldBitsErr = 0xFFF8000000000000ull;
constexpr uint64_t kOldBitsNa = 0xFFF4000000000000ull;
constexpr uint64_t kOldBitsText = 0x7FF8000000000000ull;
