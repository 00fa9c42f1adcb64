// Entries of other parts of the query engine that criteria building calls,
// until their owners' headers land.
#pragma once

#include "database/criteria/tree.h"

// Whether the table's driver can evaluate the whole tree itself.
bool DbCanPushCriteria(TableObject* table, const CriteriaNode* tree);
