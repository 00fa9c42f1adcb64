// Least forms of entries owned elsewhere.
#include "database/query/needs_qexec.h"

ErrCode CriteriaFromTexts(DbPool*, const std::vector<TableObject*>&, const char* records, const char* join,
                          CriteriaNode** out) {
    *out = nullptr;
    // Without the criteria texts' parser only "no criteria" can be read.
    const bool none = (!records || !*records) && (!join || !*join);
    return none ? kErrOk : kErrDbCriteriaRange;
}
