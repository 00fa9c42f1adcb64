#include "database/criteria/needs_qcrit.h"

// No driver takes criteria until drivers exist: the engine evaluates them.
bool DbCanPushCriteria(TableObject*, const CriteriaNode*) { return false; }
