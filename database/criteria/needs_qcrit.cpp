#include "database/criteria/needs_qcrit.h"

// No driver takes criteria until drivers exist: the engine evaluates them.
bool DbCanPushCriteria(TableObject*, const CriteriaNode*) { return false; }

#include <cstdlib>
#include <cstring>

namespace {

ErrCode CopyText(const char* text, char* out, size_t size) {
    size_t n = std::strlen(text);
    if (n + 1 > size) return kErrDbCriteriaTooBig;
    std::memcpy(out, text, n + 1);
    return kErrOk;
}

}  // namespace

// Without a current query there are no criteria, and expressions are kept
// as their own text.
CritGrid* QueryLibCriteria() { return nullptr; }
CritGrid* QueryLibJoinCriteria() { return nullptr; }
ErrCode QueryLibFieldText(const char* field, char* out, size_t size) { return CopyText(field, out, size); }
ErrCode QueryLibTextToExpression(const char* text, char* out, size_t size) { return CopyText(text, out, size); }
ErrCode QueryLibExpressionToText(const char* expression, char* out, size_t size) {
    return CopyText(expression, out, size);
}
ErrCode QueryLibCheckExpression(const char*) { return kErrOk; }
bool QueryLibNeedsQuotes(const char* value) {
    if (!*value) return true;
    char* end = nullptr;
    std::strtod(value, &end);
    return !end || *end != '\0';
}
void QueryLibNotify(int) {}
