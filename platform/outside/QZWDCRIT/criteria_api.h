// The criteria library QZWDCRIT, bound by ordinal: criteria kept as grids of
// conditions (the conditions of a row hold together, any row may hold),
// criteria texts parsed into grids and written from them, and the criteria
// objects behind the query dialogs' grids, whose nodes are conditions of two
// operands and an operator. Every call answers a status, 0 for success.
//
// The text form is the library's own: conditions of a row joined by AND,
// rows by OR (both words in any letter case, outside quotes and
// parentheses), each condition "field operator value". A value in double
// quotes is a literal whatever it holds, a double quote inside it doubled;
// a number stands bare; a value that begins with # ( + - = or @ is an
// expression up to the next AND or OR; any other bare word is a literal
// text (a field name in a join criteria). A field may be quoted the same
// way when its name holds spaces or operator characters.
#pragma once

#include <cstddef>
#include <cstdint>

struct CritGrid;
struct CritObject;
struct CritNode;

// Grid contexts.
constexpr uint16_t kCritRecords = 81;
constexpr uint16_t kCritJoin = 82;

// Operand and value forms.
constexpr uint8_t kCritField = 1;
constexpr uint8_t kCritExpression = 2;
constexpr uint8_t kCritText = 3;

// The kind of a grid cell that holds a condition.
constexpr uint16_t kCritCellCondition = 18;

// Statuses.
constexpr uint16_t kCritOk = 0;
constexpr uint16_t kCritNoMemory = 1;
constexpr uint16_t kCritBadArgument = 2;
constexpr uint16_t kCritTooLong = 3;    // a text beyond the caller's buffer or the grid's bounds
constexpr uint16_t kCritSyntax = 4;     // a text that is not criteria
constexpr uint16_t kCritNoCell = 5;     // no condition at that place

// The most rows and columns a grid holds.
constexpr uint16_t kCritMaxRows = 1024;
constexpr uint16_t kCritMaxColumns = 256;
// The longest operand text, a field name or a value.
constexpr size_t kCritOperandMax = 1100;

// One cell of a grid (ordinals 11 and 13): type 1 a condition, the
// operator, the value's form, length and text, and the field's text. Read
// back, the texts point into the grid until the reading ends (ordinal 15)
// or the grid changes.
struct CritCell {
    uint8_t type = 0;
    uint8_t mode = 0;
    char op[4] = {};
    uint8_t valueForm = kCritText;
    uint16_t valueLength = 0;
    const char* value = nullptr;
    uint16_t fieldLength = 0;
    const char* field = nullptr;
};

// The condition record of a node (ordinals 22, 24, 25): the left operand's
// kind, length and text, the operator, the right operand's kind, length and
// text.
struct CritCondition {
    uint8_t leftKind = kCritField;
    uint16_t leftLength = 0;
    const char* left = nullptr;
    char op[4] = {};
    uint8_t rightKind = kCritText;
    uint16_t rightLength = 0;
    const char* right = nullptr;
};
constexpr uint16_t kCritConditionSize = 18;

// What a criteria object is made with (ordinal 18): the window it shows in,
// its rectangle, and the normal and bold fonts of its texts.
struct CritCreate {
    uint16_t window = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t font = 0;
    uint16_t boldFont = 0;
};

// Display modes (ordinal 20).
constexpr uint16_t kCritModeNormal = 1;
constexpr uint16_t kCritModeRedrawOn = 2;
constexpr uint16_t kCritModeRedrawOff = 3;

// Writing flags (ordinal 32).
constexpr uint16_t kCritWriteNotEqualBang = 2;   // "<>" written as "!="

// The exports by ordinal.
using CritGridNewFn = uint16_t (*)(uint16_t context, CritGrid** out, uint32_t rowsColumns);
using CritGridFreeFn = uint16_t (*)(CritGrid** grid);
using CritGridNextFn = uint16_t (*)(CritGrid* grid, uint16_t unused);
using CritParseFn = uint16_t (*)(const char* text, CritGrid** out, uint16_t* columns, uint16_t* rows,
                                 uint16_t context, uint16_t* errorAt);
using CritCellPutFn = uint16_t (*)(CritGrid* grid, uint16_t column, uint16_t row, const CritCell* cell);
using CritCellKindFn = uint16_t (*)(CritGrid* grid, uint16_t row, uint16_t column, uint16_t* kind);
using CritCellReadFn = uint16_t (*)(CritGrid* grid, uint16_t row, uint16_t column, CritCell* out);
using CritCellEndFn = uint16_t (*)(CritGrid* grid, uint16_t row, uint16_t column, CritCell* cell);
using CritObjectNewFn = uint16_t (*)(const CritCreate* create, CritObject** out);
using CritObjectFreeFn = uint16_t (*)(CritObject* object);
using CritObjectModeFn = uint16_t (*)(CritObject* object, uint16_t mode, uint16_t* old);
using CritNodeWriteFn = uint16_t (*)(CritNode* node, const char* field, const char* op, const char* value,
                                     const CritCondition* record, uint16_t size);
// Copies the node's texts into the caller's buffers (cut to their sizes on
// a character boundary, then kCritTooLong) and points the record at them.
using CritNodeReadFn = uint16_t (*)(CritNode* node, char* field, uint16_t fieldSize, char* op, char* value,
                                    uint16_t valueSize, CritCondition* out, uint16_t size);
using CritNodeFn = uint16_t (*)(CritNode* node);
using CritObjectGridFn = uint16_t (*)(CritObject* object, CritGrid* grid);
using CritWriteFn = uint16_t (*)(CritObject* object, uint16_t flag, char* out, uint16_t size);
using CritNodeGridFn = uint16_t (*)(CritNode* node, CritObject** out);
using CritBuildFn = uint16_t (*)(CritObject* object, CritGrid** out);
using CritFreeFn = uint16_t (*)(CritGrid* grid);
using CritObjectFn = uint16_t (*)(CritObject* object);
using CritNextNodeFn = uint16_t (*)(CritObject* object, CritNode* node, CritNode** out);
using CritCurrentFn = uint16_t (*)(CritObject* object, CritNode** out);

// Ordinals.
constexpr uint16_t kCritOrdGridNew = 1;
constexpr uint16_t kCritOrdGridFree = 2;
constexpr uint16_t kCritOrdNextColumn = 3;
constexpr uint16_t kCritOrdNextRow = 5;
constexpr uint16_t kCritOrdParse = 7;
constexpr uint16_t kCritOrdCellPut = 11;
constexpr uint16_t kCritOrdCellKind = 12;
constexpr uint16_t kCritOrdCellRead = 13;
constexpr uint16_t kCritOrdCellEnd = 15;
constexpr uint16_t kCritOrdObjectNew = 18;
constexpr uint16_t kCritOrdObjectFree = 19;
constexpr uint16_t kCritOrdObjectMode = 20;
constexpr uint16_t kCritOrdNodeWrite = 22;
constexpr uint16_t kCritOrdNodeRead = 24;
constexpr uint16_t kCritOrdNodeRewrite = 25;
constexpr uint16_t kCritOrdUpkeep = 27;        // a node appended after the last, made current
constexpr uint16_t kCritOrdNodeReset = 28;     // the node's texts emptied
constexpr uint16_t kCritOrdHandOver = 29;      // the object takes the grid as its criteria
constexpr uint16_t kCritOrdLoad = 30;          // the object's nodes from a grid (the grid stays the caller's)
constexpr uint16_t kCritOrdWrite = 32;
constexpr uint16_t kCritOrdNodeDelete = 33;
constexpr uint16_t kCritOrdNodeObject = 34;
constexpr uint16_t kCritOrdBuild = 40;         // a new grid from the object's nodes
constexpr uint16_t kCritOrdFree = 41;
constexpr uint16_t kCritOrdFill = 42;          // the object's criteria grid, refreshed from its nodes
constexpr uint16_t kCritOrdRelease = 43;       // the object's nodes go
constexpr uint16_t kCritOrdNextNode = 44;
constexpr uint16_t kCritOrdPrepare = 45;       // pending edits settle before a build
constexpr uint16_t kCritOrdCurrent = 46;       // the current node
constexpr uint16_t kCritOrdNewRow = 47;        // a node that starts a new row, made current
constexpr uint16_t kCritOrdMax = 47;
