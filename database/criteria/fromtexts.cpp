// Criteria texts into criteria trees through the criteria library. A value
// of a record criteria is the condition's constant exactly as the library
// read it: it is never pasted into formula text, so a value that holds a
// double quote or an operator cannot change what the condition tests.
#include <cstring>
#include <string>

#include "base/bytecode.h"
#include "database/criteria/critlib.h"
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "model/formula/compiler.h"
#include "model/names/rangenames.h"

namespace {

ErrCode LibraryError(uint16_t status) {
    switch (status) {
        case kCritOk: return kErrOk;
        case kCritNoMemory: return kErrMemFull;
        case kCritTooLong: return kErrDbCriteriaTooBig;
        default: return kErrDbCriteriaRange;
    }
}

bool ReadsAsNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

uint8_t OperatorCode(const std::string& op) {
    if (op == "=" || op.empty()) return kOpEq;
    if (op == "<>") return kOpNe;
    if (op == "<=") return kOpLe;
    if (op == ">=") return kOpGe;
    if (op == "<") return kOpLt;
    if (op == ">") return kOpGt;
    return 0;
}

// The condition code of one cell of a parsed text.
ErrCode CellCode(const std::vector<TableObject*>& tables, uint16_t context, const CritCell& cell,
                 std::vector<uint8_t>* code) {
    std::string field(cell.field, cell.fieldLength);
    std::string op(cell.op, strnlen(cell.op, 3));
    std::string value(cell.value, cell.valueLength);
    uint8_t opcode = OperatorCode(op);
    if (opcode == 0) return kErrDbCriteriaRange;
    if (context == kCritJoin || cell.valueForm == kCritField) {
        FieldEntry* left = nullptr;
        FieldEntry* right = nullptr;
        ErrCode rc = FieldFind(field.c_str(), tables, &left);
        if (rc == kErrOk) rc = FieldFind(value.c_str(), tables, &right);
        if (rc != kErrOk) return rc;
        left->flags |= kFieldCriteria;
        right->flags |= kFieldCriteria;
        code->clear();
        DbPutFieldToken(code, left->id);
        DbPutFieldToken(code, right->id);
        code->push_back(opcode);
        code->push_back(kOpEnd);
        return kErrOk;
    }
    // The operator goes before the value as a criteria cell's prefix; an
    // equality whose value itself opens with a prefix character keeps it
    // as text behind an explicit "=".
    std::string typed;
    if (opcode == kOpEq) {
        bool prefixed = !value.empty() && std::strchr("<>=~", value[0]) != nullptr;
        typed = prefixed ? "=" + value : value;
    } else {
        if (value.empty()) return kErrDbCriteriaRange;
        typed = op + value;
    }
    return DbTextToCondition(field.c_str(), ReadsAsNumber(value) ? kDbNumber : kDbString, typed.c_str(), tables,
                             code);
}

// A condition given as an expression (or a value alone) is a formula over
// the fields: "+field", the operator and the expression, compiled as a
// criteria formula cell is.
ErrCode ExpressionTree(DbPool* pool, const std::vector<TableObject*>& tables, const CritCell& cell,
                       CriteriaNode** out) {
    std::string text = "+";
    if (cell.fieldLength) {
        text.append(cell.field, cell.fieldLength);
        text += std::string(cell.op, strnlen(cell.op, 3));
    }
    std::string value(cell.value, cell.valueLength);
    text += value[0] == '=' || value[0] == '+' ? value.substr(1) : value;
    CellAddr at = tables.empty() ? AddrMake(0, 0, 0) : tables.front()->range.start;
    return CriteriaFromFormula(pool, tables, text.c_str(), at, out);
}

ErrCode FromText(DbPool* pool, const CritLib* lib, const std::vector<TableObject*>& tables, const char* text,
                 uint16_t context, CriteriaNode** out) {
    *out = nullptr;
    if (!text || !*text) return kErrOk;
    CritGrid* grid = nullptr;
    uint16_t columns = 0, rows = 0;
    ErrCode rc = LibraryError(lib->parse(text, &grid, &columns, &rows, context, nullptr));
    if (rc != kErrOk) return rc;
    CriteriaNode* tree = nullptr;
    std::vector<uint8_t> code;
    for (uint16_t r = 0; r < rows && rc == kErrOk; ++r) {
        CriteriaNode* row = nullptr;
        for (uint16_t c = 0; c < columns && rc == kErrOk; ++c) {
            uint16_t kind = 0;
            rc = LibraryError(lib->cellKind(grid, r, c, &kind));
            if (rc != kErrOk || kind != kCritCellCondition) continue;
            CritCell cell;
            rc = LibraryError(lib->cellRead(grid, r, c, &cell));
            bool expression = rc == kErrOk && context == kCritRecords &&
                              (cell.fieldLength == 0 || cell.valueForm == kCritExpression);
            CriteriaNode* sub = nullptr;
            if (rc == kErrOk && expression) {
                rc = cell.valueLength ? ExpressionTree(pool, tables, cell, &sub) : kErrDbCriteriaRange;
                if (rc == kErrOk) row = DbCriteriaJoin(pool, row, sub, kNodeAnd);
            } else if (rc == kErrOk) {
                rc = CellCode(tables, context, cell, &code);
                if (rc == kErrOk) rc = DbCriteriaLeaf(pool, tables, &row, code.data(), code.size(), kNodeAnd);
            }
            lib->cellEnd(grid, r, c, &cell);
        }
        tree = DbCriteriaJoin(pool, tree, row, kNodeOr);
    }
    lib->gridFree(&grid);
    if (rc == kErrOk) *out = tree;
    return rc;
}

}  // namespace

ErrCode CriteriaFromTexts(DbPool* pool, const std::vector<TableObject*>& tables, const char* records,
                          const char* join, CriteriaNode** out) {
    *out = nullptr;
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrMemFull;
    CriteriaNode* a = nullptr;
    CriteriaNode* b = nullptr;
    ErrCode rc = FromText(pool, lib, tables, records, kCritRecords, &a);
    if (rc == kErrOk) rc = FromText(pool, lib, tables, join, kCritJoin, &b);
    if (rc != kErrOk) return rc;
    *out = DbCriteriaJoin(pool, a, b, kNodeAnd);
    return kErrOk;
}

ErrCode CriteriaFromFormula(DbPool* pool, const std::vector<TableObject*>& tables, const char* text, CellAddr cell,
                            CriteriaNode** out) {
    *out = nullptr;
    std::vector<uint8_t> code(kFormulaCodeBuffer, 0);
    CompileResult result;
    int rc = FormulaCompile(text, cell, code.data(), &result);
    if (rc != 0) return rc < 0 ? kErrDbNotAllowed : static_cast<ErrCode>(rc);
    ErrCode made = DbCriteriaFromFormula(pool, tables, code.data(), result.codeLength, out);
    FormulaCodeRelease(code.data(), result.codeLength);
    // The field names compiled as names not defined yet: none stays.
    for (uint32_t name : result.declared) RangeNameDropIfUnused(name);
    return made;
}
