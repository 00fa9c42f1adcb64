// Criteria trees: every form of criteria becomes one tree of AND and OR
// nodes over leaves of condition code. A criteria range joins the
// conditions of a row by AND and the rows by OR; a criteria formula is split
// at its top-level #AND# and #OR#. A cursor runs the tree as a program of
// steps, one per leaf, each naming the step to run when the leaf is true
// and when it is false, so that no leaf is tested whose answer cannot
// matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

struct CritGrid;
struct DbPool;
struct TableObject;
struct Cursor;
struct CriteriaStep;

constexpr uint8_t kNodeAnd = 1;
constexpr uint8_t kNodeOr = 2;
constexpr uint8_t kNodeNot = 4;
constexpr uint8_t kNodeNative = 5;     // a condition text handed to an external driver
constexpr uint8_t kNodeLeaf = 8;       // a condition on one table
constexpr uint8_t kNodeJoin = 24;      // an equality between fields of two tables
constexpr uint8_t kNodeTwoTables = 40; // another condition on two tables
constexpr uint8_t kNodeManyTables = 72;
constexpr uint8_t kNodeNegated = 136;

struct CriteriaNode {
    CriteriaNode* parent = nullptr;
    CriteriaNode* left = nullptr;
    CriteriaNode* right = nullptr;
    std::vector<uint8_t> code;  // a leaf's condition code, ending with opcode 3
    uint8_t kind = 0;
    uint8_t mark = 0;
    // The tables the subtree reads (the second null for one; both null for
    // three or more) and the connection all of them share (null when two
    // differ), recorded by DbCriteriaTables.
    TableObject* table1 = nullptr;
    TableObject* table2 = nullptr;
    const void* connection = nullptr;
};

// The longest compiled criteria formula.
constexpr size_t kCriteriaCodeMax = 1100;
// The most steps a criteria program holds (one block of the pool).
constexpr size_t kCriteriaStepsMax = 1322;

// A new AND or OR over two trees; when one is null the other.
CriteriaNode* DbCriteriaJoin(DbPool* pool, CriteriaNode* left, CriteriaNode* right, uint8_t kind);
// The tree of a criteria range (null when it gives no condition): 9300 for
// a range of one row or over several sheets; errors of its cells.
ErrCode DbCriteriaFromRange(DbPool* pool, const std::vector<TableObject*>& tables, const RangeRecord& range,
                            CriteriaNode** out);
// A criteria formula's code with its references bound to the tables:
// relative references into a table's data rows read the current record (or
// one that many rows on), other references give their cells' values now.
ErrCode DbCompileCriteria(const uint8_t* code, size_t length, const std::vector<TableObject*>& tables,
                          std::vector<uint8_t>* out);
// Splits compiled code at its top-level AND and OR into leaves joined to
// *tree by `kind`.
ErrCode DbCriteriaSplit(DbPool* pool, const uint8_t* code, size_t length, CriteriaNode** tree, uint8_t kind);
// The tree of one compiled criteria formula over the tables (null when it
// gives no condition), its tables recorded and normalised.
ErrCode DbCriteriaFromFormula(DbPool* pool, const std::vector<TableObject*>& tables, const uint8_t* code,
                              size_t length, CriteriaNode** out);
// A leaf for condition code, classified by the tables it reads, joined to
// *tree by `kind`.
ErrCode DbCriteriaLeaf(DbPool* pool, const std::vector<TableObject*>& tables, CriteriaNode** tree,
                       const uint8_t* code, size_t length, uint8_t kind);
// Records the tables and the connection of every node, bottom up: 9396 for
// a leaf that reads no field, 9483 for a tree nested too deep.
ErrCode DbCriteriaTables(const std::vector<TableObject*>& tables, CriteriaNode* tree);
// Rewrites a tree over tables of different connections, or over two tables
// whose first cannot take the whole tree, into a conjunction of
// disjunctions, then records its tables again. A tree on one table stays.
ErrCode DbCriteriaNormalize(DbPool* pool, const std::vector<TableObject*>& tables, CriteriaNode** tree);
// The connection a table belongs to: an external table's own, one record
// shared by every other table.
const void* DbTableConnection(const TableObject* t);
// The tree of criteria texts parsed by the criteria library: the record
// criteria (values are constants, compared as the criteria range compares
// a cell) and the join criteria (values are fields of another table),
// joined by AND. Either may be null or empty. 9300 for a text that is not
// criteria.
ErrCode CriteriaFromTexts(DbPool* pool, const std::vector<TableObject*>& tables, const char* records,
                          const char* join, CriteriaNode** out);
// The tree of a criteria formula given as text, compiled as if typed into
// the cell (relative references count from it): 9402 for text that is no
// formula.
ErrCode CriteriaFromFormula(DbPool* pool, const std::vector<TableObject*>& tables, const char* text, CellAddr cell,
                            CriteriaNode** out);
// The tree as a criteria library grid of the context (81 record criteria,
// 82 join criteria): negations pushed to the leaves, the tree spread into
// an OR of ANDs, each row of the grid one AND. 9483 beyond the grid's
// bounds; 9402 for a condition that is no comparison of a field.
ErrCode CriteriaToGrid(const std::vector<TableObject*>& tables, const CriteriaNode* tree, uint16_t context,
                       CritGrid** out);

// A token of compiled code and the start of the expression it completes.
struct DbCodeToken {
    size_t at;
    size_t length;
    size_t exprStart;
};
// The tokens up to the end token; false for code that is not well formed.
bool DbCodeTokens(const uint8_t* code, size_t length, std::vector<DbCodeToken>* out);
bool DbIsDatabaseFunction(uint8_t op);
// The spans (begin, end) of the criteria arguments of the database
// @functions in a formula whose criteria is an expression, not a range, in
// the order they run.
void DbCriteriaArguments(const uint8_t* code, size_t length, std::vector<std::pair<size_t, size_t>>* spans);

// The steps of the tree's leaves in left-to-right order with their
// successors; 9483 beyond kCriteriaStepsMax.
ErrCode CriteriaProgramBuild(const CriteriaNode* tree, std::vector<CriteriaStep>* out);
// The cursor whose record a criteria formula is reading now (null when none).
Cursor* CriteriaRunningCursor();
// Runs the cursor's program over the values just fetched: true when the
// record matches (a cursor without program accepts every record).
bool CriteriaProgramRun(Cursor* c);
