// Queries over several tables.
#include "database/exec/join.h"

ErrCode DbJoinPlan(DbPool*, DbCleanupList*, const std::vector<TableObject*>&, const std::vector<DbFieldValue>&,
                   CriteriaNode*, Cursor**) {
    return kErrDbNotSupported;
}

ErrCode DbMergeJoin(Cursor*, Cursor*, Cursor*, const std::vector<DbFieldMapEntry>&,
                    const std::vector<std::pair<uint16_t, uint16_t>>&) {
    return kErrDbNotSupported;
}

ErrCode DbJoinTwo(Cursor*, Cursor*, Cursor*, const std::vector<DbFieldMapEntry>&) { return kErrDbNotSupported; }
