// Criteria texts into criteria trees through the criteria library.
#include "database/criteria/tree.h"

ErrCode CriteriaFromTexts(DbPool*, const std::vector<TableObject*>&, const char*, const char*, CriteriaNode** out) {
    *out = nullptr;
    return kErrDbNotSupported;
}
