// The attribute tables behind attrs.h, shared by the files that keep them:
// attrs.cpp the records, run lists, undo replays, reading, writing and
// memory; attrsheets.cpp the sheet defaults and the walks over runs;
// attrapply.cpp the range appliers; attrstructure.cpp rows, columns and
// sheets inserted, deleted and grouped. Only model/attrs includes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"

struct RowAttrRecord {
    RowAttrRecord* next = nullptr;
    RowHeader header;
    uint32_t refs = 0;              // bit 30: the sweep mark
    std::vector<uint8_t> runs;
    uint8_t chain = 0;
    bool linked = false;
};

struct RowAttrBlock {
    RowAttrRecord* rows[kRowsPerBlock] = {};
    uint16_t share = 0;
};

struct SheetAttrRecord {
    AttrWord defaultWord = 0x71;
    bool hasZero = false;
    std::string zeroLabel;
    char prefix = '\'';
    uint16_t group = 0;
    RowAttrBlock* blocks[kBlocksPerSheet] = {};
    uint16_t fontAttrs = 255;
    uint16_t colourB = 15;
    uint16_t align = 0;
    uint16_t byte5 = 0;
    uint16_t fontId = 32;
    uint16_t display = 0;
    uint16_t rowHeight = 14;
    uint16_t rowAscent = 11;
    uint16_t currency = 0;          // the default style's currency byte
};

namespace attrtables {

constexpr uint32_t kRefMark = 0x40000000u;
constexpr uint32_t kRefCountMask = 0x3FFFFFFFu;
constexpr uint32_t kEmptyRefBase = 0x20000000u;   // never reaches 0
constexpr int16_t kReleaseRow = -45;
constexpr int16_t kReleaseBlock = -46;
constexpr int16_t kReleaseSheet = -47;

struct State {
    bool ready = false;
    // One entry per sheet; null stands for the shared default record.
    SheetAttrRecord* SheetAttrTable[256] = {};
    SheetAttrRecord* DefaultSheetAttrRecord = nullptr;
    RowAttrBlock* EmptyRowAttrBlock = nullptr;
    RowAttrRecord* EmptyRowAttrRecord = nullptr;
    RowAttrRecord* chains[kRowHashChains] = {};
    int waiting = 0;
    int currentSheet = 0;           // the sheet whose record is current
    std::map<int, bool> protectedFiles;
};
extern State g;

// ---- undo payloads (native pointers: they live only in memory) ----
struct UndoRow {
    uint8_t sheet;
    uint16_t first, last;
    RowAttrRecord* old;
};
struct UndoSheet {
    uint8_t sheet;
    SheetAttrRecord* old;
};
struct UndoBlock {
    uint8_t sheet;
    uint8_t block;
    RowAttrBlock* old;
};
struct UndoDefaults {
    uint8_t sheet;
    AttrWord word;
    uint16_t area[9];
};
struct UndoPrefix {
    uint8_t sheet;
    char prefix;
};

// Records undo bytes; not recording is no failure.
ErrCode Record(uint16_t type, const void* p, uint16_t n);
// An undo payload read back, short payloads zero-filled.
template <class T>
T Payload(void* p, uint16_t size) {
    T t{};
    std::memcpy(&t, p, size < sizeof t ? size : sizeof t);
    return t;
}

void Expand(const RowAttrRecord* r, AttrWord* w);
uint16_t Hash(const AttrWord* w, int n);
void AddRef(RowAttrRecord* r);
RowAttrRecord* Share(const AttrWord* w, const RowHeader& h);
SheetAttrRecord* SheetRec(int sheet);
RowAttrRecord* RowRec(int sheet, int row);
ErrCode OwnSheet(int sheet, SheetAttrRecord** out);
ErrCode Store(int sheet, int row, RowAttrRecord* r);
ErrCode StoreRun(int sheet, int first, int last, RowAttrRecord* r);
void FreeSheetRecord(SheetAttrRecord* s);
ErrCode SaveDefaults(int sheet, SheetAttrRecord* s);
bool SameAsDefault(const SheetAttrRecord* s);
bool BlockIsEmpty(const RowAttrBlock* b);
void GroupSpan(int sheet, int* first, int* last);
bool Resolve(const RangeRecord& r, CellAddr* s, CellAddr* e);

// Undo replays of the structure changes, registered at start-up.
void ReplaySheetsInserted(void* p, uint16_t n);
void ReplaySheetsDeleted(void* p, uint16_t n);
void ReplayGrouped(void* p, uint16_t n);
void ReplayUngrouped(void* p, uint16_t n);

}  // namespace attrtables
