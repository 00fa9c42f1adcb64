// The load driver: after identification the body of a file is read record
// by record and each record goes to the handler of its family. One loop
// serves four modes: opening a file into new sheets, combining a file (or
// a range of it) into the current file at a target cell (copy, add,
// subtract), finding one named range of a file without loading it, and
// reading the values of one box of a closed file for the linked-file cache.
//
// Addresses in records count sheets from the file's first sheet. A record
// addressed beyond the sheets, rows or columns its file declared is a
// damaged file: it is refused, never folded onto another sheet.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "base/addr.h"
#include "base/cellref.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "files/stream/charset.h"
#include "files/stream/open.h"
#include "files/stream/stream.h"

enum WsLoadMode : uint8_t {
    kLoadOpen = 0,
    kLoadCombine = 1,
    kLoadFindName = 2,
    kLoadValues = 3,
};
enum WsCombineKind : uint8_t {
    kCombineNone = 0,
    kCombineCopy = 1,
    kCombineAdd = 2,
    kCombineSubtract = 3,
};

// A cell of a closed file read in values mode: its address in the file's
// own numbering and a cell word the receiver takes over.
using WsValuesCellFn = ErrCode (*)(void* ctx, CellAddr fileAddress, CellRef ref);
// A sheet's name met while reading a closed file: its sheet in the file's
// own numbering.
using WsSheetNameFn = ErrCode (*)(void* ctx, uint8_t sheet, const char* name);
using WsRangeNameFn = ErrCode (*)(void* ctx, const char* name, CellAddr start, CellAddr end);

struct WsLoad {
    WsLoadMode mode = kLoadOpen;
    WsCombineKind combine = kCombineNone;
    WsIdentity id;
    WsStreamReader* reader = nullptr;   // the stream the body comes from
    WsPasswordKey key;                  // armed by the password record
    WsFileCharSet charSet;              // the set of the file's texts (set by the loop)

    // Open: the file receiving the records and its sheets.
    FileId file = -1;
    int firstSheet = 0;
    int sheets = 0;

    // Combine: the part of the source read and where its start lands.
    CellAddr sourceStart = 0;           // file numbering
    CellAddr sourceEnd = 0;
    CellAddr target = 0;                // program numbering
    FileId targetFile = -1;

    // Find a named range.
    std::string soughtName;
    bool found = false;
    CellAddr foundStart = kAddrNone;
    CellAddr foundEnd = kAddrNone;

    // Values: one sheet's box, in the file's numbering.
    int valuesSheet = 0;
    CellAddr valuesStart = 0;
    CellAddr valuesEnd = 0;
    WsValuesCellFn valuesCell = nullptr;
    void* valuesContext = nullptr;
    // Find and values: where the names of the file's sheets go (null:
    // nowhere), so that references to a closed file may use them.
    WsSheetNameFn sheetName = nullptr;
    void* sheetNameContext = nullptr;
    // Find: where each range name of the file goes (null: nowhere), with
    // its corners in the file's own numbering.
    WsRangeNameFn rangeName = nullptr;
    void* rangeNameContext = nullptr;

    // Open: the sheets the file hides (relative), shown hidden once the
    // end record is read, so that a file refused halfway hides nothing.
    std::bitset<256> hiddenSheets;

    // The loop's state.
    bool stop = false;
    ErrCode pending = kErrOk;
    bool endSeen = false;
    uint32_t records = 0;
    // 9355 once a label grew past the room of a cell in the program's set
    // and was kept cut: the open tells it, the cell is not lost.
    ErrCode textCut = kErrOk;
};

// Runs the loop from the reader's position (the first record included) to
// the end record. 0, or the first error: the read's, or a handler's.
ErrCode WsFileReadBody(WsLoad& load);

// The program-wide address of a cell record's address, by mode; kAddrNone
// skips the record. *error receives 9236 for an address beyond what the
// file declared, 9502 for a combined cell that would leave the sheet.
CellAddr WsAddrTranslateCell(WsLoad& load, CellAddr fileAddress, ErrCode* error);

// Stores a number (or ERR, NA) into a cell honouring the combine kind:
// add and subtract change only blank and number cells.
ErrCode WsCellStoreNumber(WsLoad& load, CellAddr a, long double v);
ErrCode WsCellStoreSpecial(WsLoad& load, CellAddr a, uint16_t code);

// A NUL-terminated text of a record from byte `at`, in the program's set:
// the record's own bytes when the file keeps the program's set, else the
// text converted into buffer (cut to size bytes with the terminator, on a
// whole character; *cut then says so). Null when the record holds no
// terminated text there.
const char* WsLoadText(const WsLoad& load, const uint8_t* data, uint16_t length, uint16_t at, char* buffer,
                       size_t size, bool* cut = nullptr);

// The load in progress (null between loads): formula references read from
// a file pass its translation.
WsLoad* WsLoadCurrent();
// The translation of an address inside a formula read from a file (the
// formula layer's hook): combine moves it by the combine offsets.
CellAddr WsFormulaAddrTranslate(CellAddr a);
