// Range names. Every name of every open file lives in one name table keyed
// by the upper-cased text; the entry's owner is the file the name belongs
// to. A name is a name node (refnode.h) whose target node holds its range,
// so that structure changes move names and formula ranges alike.
//
// A formula's reference to a defined name is a plain range operand equal to
// the name's range; the decompiler finds the name again through the
// range-to-name index (single cells first, then ranges, by corners, then by
// name), which is sorted only when a lookup finds it out of order, because
// names change in bursts while the display asks often. A reference to a
// name that is not defined is a kind-5 node pointing at the undefined name.
//
// Every change writes its undo record first; a failure leaves the names as
// they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/cells/cellheap.h"

// Bytes of a name a key can tell apart; a longer name is refused where it
// is defined, so that two names never fall together into one key.
constexpr size_t kRangeNameMax = 46;
// Names the commands take (and a sheet name's bound).
constexpr size_t kRangeNameUserMax = 15;
// Owner of the names that stand for a name of whichever file defines it.
constexpr int16_t kNameOwnerAny = -2;

// Assignment flags.
constexpr uint8_t kAssignRedefine = 0x01;   // an existing name takes the new range
constexpr uint8_t kAssignRangeForm = 0x40;  // keep the range-form mark of the range

// Defines (or redefines) a name of the file that holds start's sheet.
// References to the name while it was undefined become references to the
// range; on a redefinition the references equal to the old range follow
// the name. 0, 9218, or 9333 for a name longer than kRangeNameMax.
ErrCode RangeNameAssign(const char* text, CellAddr start, CellAddr end, uint8_t flags, FarAddr* out = nullptr);
// An undefined name of a file (the existing node when the name exists);
// 0 when out of memory or the text is no name.
FarAddr RangeNameDeclare(const char* text, int16_t owner);
// The name node of a text for an owner (any kind), 0 when none.
FarAddr RangeNameFind(const char* text, int16_t owner);
// True when the name exists for that owner and is not undefined.
bool RangeNameLookup(const char* text, int16_t owner, FarAddr* out);
// The one defined name of that text among the open files; false when none
// or more than one.
bool RangeNameFindAnyFile(const char* text, FarAddr* out);

// Hidden names (kind 6): ranges a file or an add-in keeps for itself.
// They resolve like any name and follow structure changes, but no name
// list shows them. An existing hidden name of the text takes the new
// range; a name of another kind keeps the text (9305). 0, 9218, 9333.
ErrCode RangeNameHiddenAssign(const char* text, CellAddr start, CellAddr end, int16_t owner, FarAddr* out = nullptr);
// External names (kind 12): a name that stands for a reference written as
// text (into another file, or no plain range), kept as written. An
// existing external name of the text takes the new reference; a name of
// another kind keeps the text (9305). 0, 9218, 9333.
ErrCode RangeNameExternalNew(const char* text, const char* reference, int16_t owner, FarAddr* out = nullptr);
// The reference text of an external name; null for any other name.
const char* RangeNameExternalText(FarAddr name);

// Collections (kind 11): one name over several ranges, written as the
// ranges' texts joined by the argument separator ("A1..B2,D4"). Each range
// is kept as a range of the file, so structure changes move it; commands
// that need one range refuse a collection (9484). An existing collection
// of the text takes the new ranges; a name of another kind keeps the text
// (9305). 0, 9218, 9305 (a part that is no range), 9333.
ErrCode RangeNameCollectionCreate(const char* text, const char* list, int16_t owner, FarAddr* out = nullptr);
// The ranges of a collection as text (as above); "" for any other name.
std::string RangeNameCollectionText(FarAddr name);

// Names of linked files. A formula names another file's range by that
// file's name: <<OTHER.CW4>>SALES. The name belongs to the link (its owner
// is the link id). While the file is closed it is a linked name (kind 7)
// holding the range the file last gave it, counted in the file's own
// sheets, and its cells are read from the link's cached copy; a name the
// file has not given is undefined (kind 10) until the file's names are
// read. While the file is open it stands for the open file's name of that
// text (kind 12), so it follows every change there; when the file closes
// again it keeps the range it had and reads cached values. A formula that
// writes the name with "$" (<<OTHER.CW4>>$SALES) refers to the same name;
// the reference remembers the "$" for its text and the file form.
//
// The worksheet reader's step for each name read from a closed linked
// file: a new name is made, a known one takes the range (its formulas are
// recalculated). 0, 9218, 9333.
ErrCode RangeNameLinkedUpdate(int16_t link, const char* text, CellAddr start, CellAddr end);
// Reads a name of a linked file at the cursor (an optional "$", then the
// name) for a formula: the link's name of that text, read from the file
// when not known yet (unless readFile is false: a file being loaded reads
// its links' names afterwards), else declared undefined (*declared). 0
// when the text is no name or memory ran out (the cursor stays), else 1
// with *name and whether "$" stood before it (*absolute).
int RangeNameLinkedParse(const char** cursor, int16_t link, FarAddr* name, bool* declared = nullptr,
                         bool readFile = true, bool* absolute = nullptr);
// After a file was loaded: what the formulas need of every closed linked
// file is read from that file: the names they name whose ranges are not
// known yet, and the cells of their ranges. A file that cannot be read
// leaves the names undefined and the cells empty.
void RangeNamesLinkedRead();
// The link's file was opened (state 0) or is no longer open (1): the
// link's names and the formulas that read it follow. The link table's
// state slot.
void RangeNamesLinkState(int16_t link, int state);
// An undone change put the link's entry back (another open file, or none):
// its names came back through their own records; its formulas' ranges and
// names are read again, from the cache when the file is closed now. The
// link table's changed-entry slot.
void RangeNamesLinkReplayed(int16_t link);

// The kind-3 name whose range is exactly this range (ordered corners),
// first in name order; 0 when none.
FarAddr RangeFindName(const RangeRecord& r);
// The same for a range of a linked file, counted in that file's own
// sheets: while the file is open, the open file's name of the range; while
// it is closed, the link's own name (kind 7) of the range, kept in a second
// index of linked names that only answers names of this link.
FarAddr RangeFindLinkedName(int16_t link, const RangeRecord& r);

const char* RangeNameText(FarAddr name);
int16_t RangeNameOwner(FarAddr name);
uint8_t RangeNameKind(FarAddr name);
// The name's range; 9305 for an undefined name.
ErrCode RangeNameRange(FarAddr name, RangeRecord* out);

// Moves the end corner of a name's range by rows and columns (output
// ranges that grow); references to the range follow. 9330 when the end
// would pass the sheet's edge or come before the start.
ErrCode RangeNameResize(FarAddr name, int rows, int columns);

// Undefines a name: it stays (kind 10), and the references of its file to
// its range become references to the undefined name.
ErrCode RangeNameUndefine(FarAddr name);
// Deletes a name: references keep their ranges; the entry goes.
ErrCode RangeNameDelete(FarAddr name);

// Notes: null when none.
const char* RangeNameNoteText(FarAddr name);
// Stores a copy (an empty or null text deletes the note).
ErrCode RangeNameSetNote(FarAddr name, const char* text);

// Calls fn with each name node of an owner, in key order, hidden and
// external names too. A nonzero answer stops the walk and is given back.
using RangeNameWalkFn = int (*)(FarAddr name, void* ctx);
int RangeNameWalk(int16_t owner, RangeNameWalkFn fn, void* ctx);
int RangeNameCount(int16_t owner);

// Reads a range name at the cursor: an optional "!" and "$", then the name
// up to a terminator or a blank. Results:
//   1 a defined name of a single cell: *range holds it (flags 0xC0 after
//     "$", else 0xFF);
//   2 a defined name of a range: *range;
//   3 a name without a range: *name is the name node (declared undefined in
//     file `owner` when `declare` and new).
// 0 when the text is no name (the cursor stays). *declared tells whether
// this parse declared the name.
int RangeNameParse(const char** cursor, int16_t owner, bool declare, RangeRecord* range, FarAddr* name,
                   bool* declared = nullptr);
// An undefined name that nothing refers to and that has no note goes (a
// formula that declared it was refused after all).
void RangeNameDropIfUnused(FarAddr name);

// A file closes: its names go (undoably, so that an undone close brings
// them back).
ErrCode RangeNamesFileClosed(int16_t file);

// Forgets every name (a new session, tests).
void RangeNamesReset();
// Registers the replays of the name records (24 created, 25 changed,
// 27 note). References that follow a name are recorded as the structure
// layer's node records (28), which that layer replays.
void RangeNamesUndoRegister();
