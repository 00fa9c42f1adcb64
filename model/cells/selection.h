// Selection helpers of the reference layer: the reference base used when
// writing references relative to a cell, the saved-selection slot, the
// remembered first address and small range tests.
#pragma once

#include <cstdint>

#include <cstddef>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/cells/cellheap.h"

// The display's cell pointer (installed by the display; -1 without one).
void RefBaseSetCellPointerHooks(CellAddr (*get)(), void (*set)(CellAddr a));
// Nested brackets: the first begin takes the cell pointer as the base, the
// last end forgets it.
void RefBaseBegin();
void RefBaseEnd();
void RefBaseSetCurrent(CellAddr a);
// The base, or the cell pointer when no base is set.
CellAddr RefBaseGet();
// Moves the cell pointer back to the base when it moved.
void RefBaseRestore();
// File prefixes in written references: 0 off, 1 on, 2 toggle; answers the
// mode now in force.
int RefPrefixMode(int mode);

// Writes a node's range as reference text at *cursor (room bytes, the
// terminating zero included) relative to the reference base, with sheet
// parts when more than one sheet is in use and a file prefix when the
// prefix mode is on; bothCorners writes a single cell as a range. The
// cursor moves to the terminating zero. 0, or 9305 (nothing written) for
// a node that does not resolve.
ErrCode RefFormatRelative(FarAddr node, char** cursor, size_t room, bool bothCorners);

// A range name as text (NUL-terminated, answers its length): the owner's
// file prefix when that is not the base address's file or with option
// 0x20, "$" with option 4, the name; a hidden name (text starting with
// byte 25) is written as the error text. Option 8 writes the name's range.
size_t NameNodeFormatText(FarAddr node, CellAddr base, char* out, size_t size, uint16_t options);
// Any node as text: range nodes their corners, names of kinds 4, 6 and 8
// the range they point to, other names through NameNodeFormatText.
size_t RefNodeFormatText(FarAddr node, CellAddr base, char* out, size_t size, uint16_t options);
// A name's range as text with its sheet part, sheets counted within the
// file (NUL-terminated, answers its length; "" when it does not resolve).
size_t RefNodeNameToRangeText(FarAddr node, int16_t fileId, char* out, size_t size);

// push: keeps the range and counts; pop: gives the kept range back while
// the count is positive, else the empty range (start -1).
RangeRecord SelectionSaveSlot(const RangeRecord& r, bool push);
// Keeps the address unless one is kept already.
void RefFirstAddrSave(CellAddr a);
// The kept address, forgotten on the way (-1 when none).
CellAddr RefFirstAddrTake();

// 255 when the (normalised copy of the) range covers rows 1-8192, else 0;
// a copy that also covers columns A-IV gets flags 255; with storeBack a
// whole-column result replaces the range.
int RangeWholeColumns(RangeRecord* r, bool storeBack);
// Kind, flags and corners of a range node into a range record; false when
// the node is no range node.
bool RangeRecordFromNode(RangeRecord* out, FarAddr node);
// Index of value in a list of n words, -1 when absent.
int WordListFind(uint16_t value, const uint16_t* list, int n);

// ---- point mode: queries to the dialog toolkit ----
// The toolkit's services (installed by the dialog layer). Objects are the
// toolkit's object handles, 0 for none.
struct PointModeHooks {
    uint16_t (*activeDialog)() = nullptr;     // the active dialog, 0 when none
    uint16_t (*dialogEdit)(uint16_t dialog) = nullptr;  // the dialog's edit object
    uint16_t (*frameObject)() = nullptr;      // the frame's object
    long (*send)(uint16_t object, uint16_t message, long argument) = nullptr;
    // The dialog's objects into list (at most max); answers how many.
    int (*dialogObjects)(uint16_t dialog, uint16_t* list, int max) = nullptr;
    bool (*commandRunning)() = nullptr;       // the frame's command glue
};
void PointModeSetHooks(const PointModeHooks& hooks);
constexpr uint16_t kMsgTakesPointedRef = 2094;
constexpr uint16_t kMsgPointNotify = 2138;
constexpr uint16_t kMsgPointBroadcast = 2077;
constexpr long kPointAnswerIgnored = -20;
// Whether the active dialog's edit object (the frame's object when no
// dialog is active) takes a pointed reference.
bool PointModeTakesRef();
// Notifies the same object; answers its reply (0 without one).
long PointModeNotify(long argument);
// Sends the argument to each object of the active dialog; the answer is
// the last reply that was not -20 (0 when none).
long PointModeBroadcast(long argument);
bool PointCommandRunning();
// Whether the file that holds a sheet is sealed against changes.
bool SheetFileIsLocked(int sheet);

// Resets the helpers (a new session; tests).
void SelectionHelpersReset();

// ---- going to a reference ----
// The display's move of the view to a range (its view-state restore);
// without one the cell pointer is set to the range's start.
void RefSetGotoHook(void (*gotoRange)(const RangeRecord& r));
// The cell pointer (-1 without a display) and the move of the view to a
// range (GotoRefText, in rangeiter.h, parses the text).
CellAddr RefCellPointer();
void RefGotoRange(const RangeRecord& r);

// ---- the selection collection ----
// A selection of several ranges is kept as hidden range names "GuiPrimRng"
// with a running index, in the order the ranges were added.
constexpr const char* kSelCollectionTag = "GuiPrimRng";
struct SelCollectionHooks {
    // The macro transcript: the first sub-range as a selection (first
    // true), each further one as an added range.
    void (*record)(bool first, const RangeRecord& r) = nullptr;
    // The window's selection list (the display).
    void (*apply)(const RangeRecord* ranges, int count) = nullptr;
};
void SelCollectionSetHooks(const SelCollectionHooks& hooks);
// Adds a sub-range as the next hidden name; 0 or 9218.
ErrCode SelCollectionAdd(const RangeRecord& r);
// The number of sub-ranges and one of them (false when out of range).
int SelCollectionCount();
bool SelCollectionGet(int index, RangeRecord* out);
// Forgets the collection (the running index starts again); the names stay.
void SelCollectionReset();
// Deletes the hidden names and forgets the collection.
void SelCollectionClear();
// Records the sub-ranges in the macro transcript; answers how many.
int SelCollectionRecord();
// Makes the sub-ranges the window's selection list; answers how many.
int SelCollectionApply();
