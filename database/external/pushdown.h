// Criteria pushdown: whether a driver can take a criteria tree, judged by
// the capability words of its information buffer, and the tree translated
// into the driver's expression nodes. The driver turns the nodes into SQL
// only where SQL selects at least the rows the program's criteria select;
// the program still tests every fetched row, so handing criteria to the
// driver can make a query faster but never changes what it selects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "platform/outside/QZWDBM/dbm_api.h"

struct CriteriaNode;
struct Cursor;

// True when the driver with this information buffer can evaluate the
// whole tree: AND and OR over leaves whose every token it advertises. NOT
// nodes, negated leaves and tokens the builder does not translate are not
// pushable (a driver that dropped them would select other rows).
bool DbCanPushTree(const CriteriaNode* tree, const uint8_t* info);

// The nodes of a tree for a cursor whose values are `fields` (field ids in
// select order); a field the cursor does not select yet is appended to
// `extra` and gets the next position. Texts are converted into the
// driver's set and kept in `texts`. The last node is the root.
struct DbPushdown {
    std::vector<DbmExprNode> nodes;
    std::vector<std::string> texts;  // stable storage for the node texts
    std::vector<uint32_t> extra;     // ids of appended fields
};
ErrCode DbPushdownBuild(const CriteriaNode* tree, const std::vector<uint32_t>& fields, DbPushdown* out);

// Program wildcards into the driver's: * becomes %, ? becomes _, and a
// literal %, _ or \ is escaped with \ so that it matches only itself.
// Answers whether the text held a wildcard.
bool DbWildcardsToDriver(std::string* text);
bool DbHasWildcards(const char* text);
