// The database @functions' two services: their arguments (input tables, a
// field, a criteria range) made into a table list, a field and a criteria
// tree, and a pass that hands each matching record's field value to the
// @function's step. Nested calls (a database @function in a criteria
// formula of another) share one scratch pool, which closes when the
// outermost call ends; each pass closes only the cursors it opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

// What a pass needs, built from the arguments.
struct TableEntry;
struct DbFnQuery {
    std::vector<RangeRecord> inputs;
    // Beside each input, the outside table it names (null: the range).
    std::vector<TableEntry*> external;
    bool hasCriteria = false;
    RangeRecord criteria;
    // A criteria written as a condition among the arguments: its code,
    // read per record (empty: the criteria range).
    std::vector<uint8_t> formula;
};

// Arguments on the value stack, `above` entries above them (the running
// value of a delivery): n >= 3 gives inputs, the field and the criteria on
// top; n = 2 the input and the field. 0, or the ErrCode the @function
// answers ERR for.
ErrCode DbFnArgsRead(int n, int above, DbFnQuery* out);
// Runs one pass: the field is the value `fieldAt` places down the stack;
// each matching record's non-blank field value is pushed and `step`
// called; *count gets their number.
ErrCode DbFnRun(const DbFnQuery& q, int fieldAt, void (*step)(void* ctx), void* ctx, uint32_t* count);

// The field values of the matching records as text ("n:12", "s:abc",
// "ERR", "NA"), for a field named by text: the pass the @functions run,
// without them.
ErrCode DbFnSelect(const DbFnQuery& q, const char* field, std::vector<std::string>* values);

// The calculation engine's slots.
uint8_t DbFnArgsCheck(int n, int depth);
int DbFnDeliver(int n, void (*step)(void* ctx), void* ctx);
bool DbFnFieldCell(const uint8_t* operand4, CellAddr* cell);
bool DbFnRange(const uint8_t* operand4, RangeRecord* out);
// Nonzero while a pass runs.
int DbFnBusy();
