/*
 * Passes criteria requests to the query library through QueryLibCall, with arguments placed in
 * MemAlloc memory and handed over by far address. Both grid getters go through GridOf, which turns
 * the 32-bit handle written by the library into a CritGrid pointer, or answers null on failure.
 * The text conversions and the expression check do not call the library.
 */
#include "database/criteria/querylink.h"

#include <cstdlib>
#include <cstring>

#include "core/memory/pool.h"
#include "database/criteria/critlib.h"
#include "database/query/querylib.h"

namespace {

// Copies all or nothing: size counts the terminator, so an 8-byte buffer takes 7 characters, and a
// longer text leaves out untouched.
ErrCode CopyText(const char* text, char* out, size_t size) {
    size_t n = std::strlen(text);
    if (n + 1 > size) return kErrDbCriteriaTooBig;
    std::memcpy(out, text, n + 1);
    return kErrOk;
}

// A grid the query library hands out through a 4-byte out cell.
CritGrid* GridOf(uint16_t ordinal) {
    auto* cell = static_cast<uint8_t*>(MemAlloc(4));
    if (!cell) return nullptr;
    std::memset(cell, 0, 4);
    uint32_t args[1] = {MemFarOf(cell)};
    uint16_t status = QueryLibCall(ordinal, args, 1);
    // The handle is stored low byte first: 34 12 00 00 reads as 0x1234.
    uint32_t handle = cell[0] | cell[1] << 8 | cell[2] << 16 | static_cast<uint32_t>(cell[3]) << 24;
    MemFree(cell, 4);
    return status == 0 ? CritGridFromHandle(handle) : nullptr;
}

}  // namespace

CritGrid* QueryLibCriteria() { return GridOf(kDqaCriteriaGet); }
CritGrid* QueryLibJoinCriteria() { return GridOf(kDqaJoinGet); }
ErrCode QueryLibFieldText(const char* field, char* out, size_t size) { return CopyText(field, out, size); }
ErrCode QueryLibTextToExpression(const char* text, char* out, size_t size) { return CopyText(text, out, size); }
ErrCode QueryLibExpressionToText(const char* expression, char* out, size_t size) {
    return CopyText(expression, out, size);
}
ErrCode QueryLibCheckExpression(const char*) { return kErrOk; }

bool QueryLibNeedsQuotes(const char* value) {
    size_t n = std::strlen(value);
    auto* text = static_cast<char*>(MemAlloc(static_cast<uint32_t>(n + 1)));
    if (text) {
        std::memcpy(text, value, n + 1);
        uint32_t args[1] = {MemFarOf(text)};
        uint16_t answer = QueryLibCall(kDqaNeedsQuotes, args, 1);
        MemFree(text, static_cast<uint32_t>(n + 1));
        // Any other answer is no verdict and falls through to the number test.
        if (answer == 0 || answer == 1) return answer == 1;
    }
    // Without the library: every text but a number.
    if (!*value) return true;
    char* end = nullptr;
    std::strtod(value, &end);
    return !end || *end != '\0';
}

void QueryLibNotify(int ordinal) {
    uint32_t none[1] = {0};
    QueryLibCall(static_cast<uint16_t>(ordinal), none, 0);
}
