// Format properties by number. Dialogs, menus, indicators, macros and
// add-ins ask for a formatting, page or window setting by its property code
// and set it by the same code; this module answers and applies them for the
// current format layer. Cell codes read the current cell or scan the whole
// selection (a mixed answer when the cells differ); drawn-object codes ask
// the drawing layer; page, print, window and named-style codes read the
// layer record and the current window view.
//
// A request word carries the code in bits 16-27, the category in bits 9-11
// (0x0A00, 0x0C00 and 0x0E00: cell formats) and, for the named-style codes,
// the style number 1-16 in bits 0-6.
//
// Answers go into the caller's buffer, never further than its size: a word
// is two bytes little-endian, a text is zero-terminated (cut at the buffer's
// end), a pointer is stored as the program's native pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/attrs/attrs.h"

struct FmtFontDesc;
struct FmtLayerRecord;

inline constexpr uint16_t FmtRequestCode(uint32_t request) { return static_cast<uint16_t>((request >> 16) & 0x0FFF); }
inline constexpr int FmtRequestStyle(uint32_t request) { return static_cast<int>(request & 0x7F); }
inline constexpr bool FmtRequestIsCell(uint32_t request) {
    uint32_t category = request & 0x0E00;
    return category == 0x0A00 || category == 0x0C00 || category == 0x0E00;
}
// The request word of a cell-format code and of a layer code.
inline constexpr uint32_t FmtCellRequest(uint16_t code) { return static_cast<uint32_t>(code) << 16 | 0x4A00; }
inline constexpr uint32_t FmtLayerRequest(uint16_t code, int style = 0) {
    return static_cast<uint32_t>(code) << 16 | 0x5000 | static_cast<uint32_t>(style & 0x7F);
}

// Targets: the current cell or selection, or the selected drawn objects.
constexpr uint16_t kFmtTargetCells = 0;
constexpr uint16_t kFmtTargetObjects = 1;

// Reads a property into out (size bytes). 0, 9324 for a cell code outside
// the table or a buffer too small for the answer, 9218 when the printer
// list cannot be built. Nothing is written and 0 answered when there is no
// current layer or it has no font table.
ErrCode FmtPropertyAccess(uint32_t request, void* out, size_t size, uint16_t target);

// ---- the selection scan ----
// What a scan compares: the value of the asked property for one cell, from
// its resolved attribute word, style record and font (null when the slot
// is free).
using FmtScanValue = int32_t (*)(AttrWord word, const uint8_t* style14, const FmtFontDesc* font);
struct FmtScanState {
    int sheet = -1;
    AttrWord word = 0;
    uint8_t style[14] = {};
    const FmtFontDesc* font = nullptr;
    int32_t first = 0;
    bool mixed = false;
    FmtScanValue compare = nullptr;
};
// The range a scan starts from: the current selection entry, else the cell
// pointer; *multiple tells it came from the selection list.
RangeRecord FmtScanRange(bool* multiple);
// Fills the state from the range's first cell (its sheet becomes the
// current format-layer sheet) and installs the comparison.
void FmtSelScanInit(const RangeRecord& range, FmtScanState* state, FmtScanValue compare);
// Walks every selected range (the cell pointer's when none) and sets
// state->mixed at the first cell whose value differs from the first cell's.
// Kind 0 answers the first cell's style record, 1 its font, 2 its word (as
// an address or the word), or 0, 0, -1 when mixed; the state keeps them.
uintptr_t FmtSelScan(int kind, FmtScanState* state, FmtScanValue compare);

// The three scans by what they answer: the common style record, font and
// attribute word (null, null, -1 when the cells differ), and the second
// walk for the alignment.
const uint8_t* FmtSelStyleScan(FmtScanState* state, FmtScanValue compare);
const FmtFontDesc* FmtSelFontScan(FmtScanState* state, FmtScanValue compare);
AttrWord FmtSelAttrScan(FmtScanState* state, FmtScanValue compare);
const uint8_t* FmtSelAlignScan(FmtScanState* state);

// A cell's text angle from its font: the escapement in degrees (flag 0) or
// the orientation code (flag nonzero); 0 when the font slot is free.
int CellTextAngleGet(CellAddr cell, int codeFlag);

// The word of named style n replaces a word naming it (1-16); other words
// stay.
void NamedStyleResolve(AttrWord* word);
// The attribute word, style record and font of a cell with named styles
// resolved.
AttrWord FmtCellWord(CellAddr cell);
void FmtWordStyle(int sheet, AttrWord resolved, uint8_t out14[14]);
