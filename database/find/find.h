// Find mode and the Modify commands: the two uses of a query pass that
// outlive the command that started them.
//
// Find mode keeps the input plan of the last Find open as the find cursor:
// the cell pointer sits on the current matching record, which is
// highlighted across its columns, and the movement keys step between the
// matching records until a key that moves nowhere ends the mode.
//
// Modify works in two steps. Modify Extract copies the matching records to
// the output range and keeps, in a key table, where each came from; the
// user edits the output rows; Modify Replace writes them back over their
// source records, Modify Insert appends output rows to the input table and
// Modify Cancel forgets the pending modify. Each step is one command to
// undo; undoing a Modify Extract also ends its pending modify.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

struct QueryRequest;

// The hook events of the Modify commands.
constexpr uint16_t kEventModifyReplace = 208;
constexpr uint16_t kEventModifyExtract = 214;
constexpr uint16_t kEventModifyInsert = 215;

// The last-query codes while a modify is pending (7: started inside a glue
// command sequence).
constexpr uint16_t kLastQueryModifyGlue = 7;

// The undo record that ends a pending modify when its extract is undone.
constexpr uint16_t kUndoModifyPending = 48;

// Registers the undo action of a pending modify (start-up).
void QueryFindModifyInit();

// ---- find mode ----
// The Find of the data-query commands (a null request takes the file's
// query settings): enters find mode on the first matching record (the
// display highlights it and the pointer goes there). 2 when no record
// matches (nothing stays open), else 0 or the error.
ErrCode QueryFindMode(QueryRequest* request = nullptr);
bool FindModeActive();
// One key while find mode lasts (internal key codes; the high word holds
// the key's flags): 0 handled, -1 not handled (the caller ends the mode),
// or an error of the move.
int FindKey(uint32_t key);
// The key filter of the interaction while find mode lasts: a key the mode
// handles is used up; one it does not handle ends the mode and is used up
// too (the key that leaves find mode does nothing else).
void FindKeyFilter(uint32_t* key);
// Ends find mode: form 0 ends it and switches the record highlight off;
// form 1 ends it and leaves the cell pointer where it is.
constexpr int kFindEndFull = 0;
constexpr int kFindEndKeepPointer = 1;
void FindEnd(int form);
// Host service 766: 0 ends find mode (the highlight stays as the caller
// left it), 1 previous, 2 next, 3 last, 4 first; another action -1. On
// success both rows of *out are the current record's row.
int FindNavigate(RangeRecord* out, int action);
// The current record's range in find mode (false when not in find mode).
bool FindRecordRange(RangeRecord* out);
// Highlights the current record again and moves the pointer to it.
void FindHighlight();

// ---- Modify ----
// A null request takes the file's query settings.
ErrCode ModifyExtract(QueryRequest* request);
ErrCode ModifyReplace(QueryRequest* request);
ErrCode ModifyInsert(QueryRequest* request);
ErrCode ModifyCancel();
bool ModifyPending();
