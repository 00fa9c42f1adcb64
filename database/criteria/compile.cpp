// Criteria trees classified by the tables their leaves read, and rewritten
// for queries over several tables or connections.
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"

ErrCode DbCriteriaFromFormula(DbPool* pool, const std::vector<TableObject*>&, const uint8_t* code, size_t length,
                              CriteriaNode** out) {
    *out = nullptr;
    return DbCriteriaSplit(pool, code, length, out, kNodeAnd);
}
ErrCode DbCriteriaLeaf(DbPool*, CriteriaNode**, const uint8_t*, size_t, uint8_t) { return kErrDbNotAllowed; }
ErrCode DbCriteriaTables(CriteriaNode*) { return kErrOk; }
ErrCode DbCriteriaNormalize(DbPool*, CriteriaNode**) { return kErrOk; }
const void* DbTableConnection(const TableObject* t) {
    static const int sheets = 0;
    return t && t->connection ? t->connection : &sheets;
}
