// Table objects: the query engine never reads a sheet range itself. A table
// class describes one kind of table by its class methods and the methods of
// its cursors; a table object stands for one table and owns its field list;
// a cursor is one pass over a table with a current record, the field values
// each record carries, and the criteria it is tested against. Every open
// cursor sits in one list, so that whatever a failure leaves open can be
// closed by the operation that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "database/criteria/fieldvalue.h"

struct TableObject;
struct Cursor;
struct CriteriaNode;
struct DbPool;
struct FieldEntry;

// One step of a criteria program: a leaf, decoded for the record loop, and
// the steps to run when it is true or false (-1: stop, the leaf answers).
struct CriteriaStep {
    const CriteriaNode* leaf = nullptr;
    DbCondition cond;
    int onTrue = -1;
    int onFalse = -1;
    // A formula leaf runs from a copy whose field tokens become, record by
    // record, the cells they read (a cell token has the field token's
    // length).
    std::vector<uint8_t> work;
    std::vector<std::pair<size_t, const FieldEntry*>> patches;
};

// Capability flags of a class.
constexpr uint16_t kCapInsert = 0x0008;
constexpr uint16_t kCapReplace = 0x0010;
constexpr uint16_t kCapDeleteCurrent = 0x0020;
constexpr uint16_t kCapDeleteMatching = 0x0080;
constexpr uint16_t kCapTwoTableCriteria = 0x0800;  // evaluates criteria over two of its tables
constexpr uint16_t kCapFilters = 0x1000;
constexpr uint16_t kCapOrders = 0x2000;
constexpr uint16_t kCapGroups = 0x4000;
constexpr uint16_t kCapTable = 0x8000;
constexpr uint16_t kSheetCaps = kCapTable | kCapDeleteMatching | kCapReplace | kCapInsert;

// Field flags.
constexpr uint8_t kFieldOutput = 0x01;
constexpr uint8_t kFieldCriteria = 0x02;
constexpr uint8_t kFieldComputed = 0x04;

// The methods of a class's cursors, in the order of the class record.
struct TabMethods {
    ErrCode (*end)(Cursor* c);
    ErrCode (*deleteCurrent)(Cursor* c);
    ErrCode (*deleteMatching)(Cursor* c);
    ErrCode (*nextMatch)(Cursor* c);
    ErrCode (*append)(Cursor* c);
    ErrCode (*begin)(Cursor* c);
    ErrCode (*writeCurrent)(Cursor* c);
    ErrCode (*seek)(Cursor* c, int n);
    ErrCode (*move)(Cursor* c, int n);
    ErrCode (*next)(Cursor* c);
    ErrCode (*writeMode)(Cursor* c, int mode);
    void (*destroy)(Cursor* c);
};

struct TableClass {
    ErrCode (*create)(DbPool* pool, std::vector<TableObject*> tables, std::vector<DbFieldValue> values,
                      CriteriaNode* criteria, Cursor** out);
    ErrCode (*fieldFind)(TableObject* t, uint32_t id, const char* name, FieldEntry** out);
    ErrCode (*fieldName)(TableObject* t, int position, std::string* out);
    uint16_t (*caps)();
    // Relates an output table's header row to the input tables: each label
    // naming an input field gives a value written to that column. A label
    // that names no field or one already used, and a number or blank
    // heading, set *unmatched; no field at all is 9312.
    ErrCode (*fieldsBuild)(TableObject* output, const std::vector<TableObject*>& inputs,
                           std::vector<DbFieldValue>* list, bool* unmatched);
    ErrCode (*open)(Cursor* c);
    const TabMethods* methods;
};

struct FieldEntry {
    TableObject* table = nullptr;
    std::string name;
    uint32_t id = 0;
    uint8_t flags = 0;
    uint16_t column = 0;  // 0-based within the range
    uint16_t row = 0;     // rows below the current record the field is read from
};

struct TableObject {
    const TableClass* cls = nullptr;
    std::string name;   // the range name covering exactly the range, "" for a plain range
    RangeRecord range;  // ordered corners, one sheet
    const void* connection = nullptr;  // an external table's connection; null: the sheets'
    // Stable addresses: field values and condition code point at entries.
    std::vector<std::unique_ptr<FieldEntry>> fields;
};

struct Cursor {
    Cursor* next = nullptr;  // the list of open cursors
    bool inPass = false;
    std::vector<TableObject*> tables;   // the first is the main table
    std::vector<DbFieldValue> values;   // what each record carries
    CriteriaNode* criteria = nullptr;
    std::vector<CriteriaStep> program;  // empty: every record matches
    const TabMethods* methods = nullptr;
    // An output range receives records from its first data row on (set
    // before TabBegin); any other cursor reads records and appends below.
    bool isOutput = false;
    RangeRecord range;
    int record = -1;  // 0 is the header row; -1 before a pass
    int last = 0;     // the last data row
    int written = 0;
    int deleted = 0;  // records the last TabDeleteMatching removed
    CellAddr start = kAddrNone;
    // The fetch order: the criteria's fields, then the test, then the rest.
    std::vector<int> fetchCriteria;
    std::vector<int> fetchRest;
};

// ---- table objects ----
extern const TableClass kSheetTableClass;
bool TableIsSheet(const TableObject* t);
// One sheet table over a range of one sheet; its name is the range name
// that covers exactly the range.
ErrCode TableObjectNew(DbPool* pool, const RangeRecord& range, TableObject** out);
// A blank or repeated (letter case ignored) label in the first row: 9445.
ErrCode TableFieldNamesCheck(const RangeRecord& range);

// ---- fields ----
// A number unique in the program for a new field entry.
uint32_t FieldIdNext();
// A name, or a table name and a field name joined by "." (or ","):
// 0, 9257, or 9446 when two tables bear it. The entry found is kept by its
// table (row offset 0).
ErrCode FieldFind(const char* name, const std::vector<TableObject*>& tables, FieldEntry** out);
// The field whose column holds the cell, below the header row of one of
// the tables, reading that many rows below the current record; 9257 when
// no table holds the cell or its header cell is no label. Without an out
// field only tests.
ErrCode FieldByCell(CellAddr cell, const std::vector<TableObject*>& tables, FieldEntry** out);
// The value `at` places down the value stack as a field: a number is a
// 1-based column (sheet tables), a text a name, a reference the value of
// its first cell; anything else 9482. Pops nothing.
ErrCode FieldByValue(const std::vector<TableObject*>& tables, int at, FieldEntry** out);

// ---- cursors ----
// A cursor of the main table's class with its criteria program built and
// linked at the head of the open list; the values' fields are flagged.
ErrCode CursorOpen(DbPool* pool, std::vector<TableObject*> tables, std::vector<DbFieldValue> values,
                   CriteriaNode* criteria, Cursor** out);
void CursorRelease(Cursor* c);
// Ends and destroys every cursor opened after `mark` (the head of the list
// when the caller began): a pass closes only what it opened.
void CursorsCloseAbove(Cursor* mark);
Cursor* CursorsHead();
// The cell of a field in the cursor's current record (kAddrNone beyond the
// sheet).
CellAddr CursorFieldCell(const Cursor* c, const FieldEntry* f);
// Fetches one value of the current record into c->values[i].
void CursorFetch(Cursor* c, int i);
