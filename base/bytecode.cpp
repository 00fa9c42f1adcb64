/*
 * Steps through postfix formula code one token at a time and judges whether a whole formula is
 * well formed. The walkers advance through FormulaTokenEnd, which takes a length from
 * FormulaTokenBytes or, where the entry is 0, from FormulaTokenEndDecided. The table is itself
 * built from that decision, so both paths agree. Function lengths depend on FnArgSpec, so the
 * table has to be filled after the attributes.
 */
#include "base/bytecode.h"

#include <cstring>

const uint8_t kFormulaOperandBytes[13] = {10, 0, 0, 0, 0, 0, 0xFF, 0, 0, 4, 4, 10, 0};

// With the rules of kArgRules, number 59 answers 3 and number 48 answers -2. A number outside the
// table answers 0.
int FunctionArgSpec(uint16_t number) {
    uint8_t spec = FnArgSpecOf(number);
    int count = spec & kArgCountMask;
    return (spec & kArgCountByte) ? -count : count;
}

uint8_t FormulaTokenBytes[256];

const uint8_t* FormulaTokenEndDecided(const uint8_t* pos, const uint8_t* end) {
    if (!pos || pos >= end) return nullptr;
    uint8_t op = *pos;
    size_t len;
    switch (op) {
    case kOpNumber: case kOpConstant: case kOpDbReal: len = 11; break;
    case kOpCell: case kOpRange: case kOpRefName: case kOpRefNameAbs: case kOpInvalidRef:
    case kOpErrRef: case kOpTypedRef: case kOpReserved: case kOpDbField: case kOpDbRange:
        len = 5;
        break;
    case kOpPacked: len = 3; break;
    case kOpString: {
        // The search is bounded by end, so a text without its NUL is refused. For "AB" the NUL
        // lies at offset 3 and the token is 4 bytes long.
        const void* nul = std::memchr(pos + 1, 0, static_cast<size_t>(end - pos - 1));
        if (!nul) return nullptr;
        len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - pos) + 1;
        break;
    }
    case kOpAddinCall:
        // The length word can be read only when all four leading bytes are present; n = 5 then
        // makes a token of 9 bytes.
        if (end - pos < 4) return nullptr;
        len = 4 + static_cast<size_t>(CodeGetU16(pos + 2));
        break;
    case kOpExtended: len = 2; break;
    default:
        if (op <= kOpConcat || op == kOpDbEqual || op == kOpDbDiffer) {
            len = 1;
        } else if (op > kOpDbDiffer) {
            len = 11;
        } else {
            // A count byte follows only a function of variable count: 80 takes two bytes, 59 one.
            len = (FnArgSpecOf(op) & kArgCountByte) ? 2 : 1;
        }
        break;
    }
    if (len > static_cast<size_t>(end - pos)) return nullptr;
    return pos + len;
}

void FormulaTokenBytesFill() {
    for (int op = 0; op < 256; ++op) {
        if (op == kOpString || op == kOpAddinCall) {
            FormulaTokenBytes[op] = 0;
            continue;
        }
        // A token of fixed length fits in a buffer of its length.
        uint8_t code[11] = {static_cast<uint8_t>(op)};
        // Asks for the decision directly, since FormulaTokenEnd would hand back the old entries on
        // a refill.
        const uint8_t* next = FormulaTokenEndDecided(code, code + sizeof code);
        FormulaTokenBytes[op] = next ? static_cast<uint8_t>(next - code) : 0;
    }
}

int FormulaTokenLength(const uint8_t* pos, const uint8_t* end) {
    const uint8_t* next = FormulaTokenEnd(pos, end);
    return next ? static_cast<int>(next - pos) : -1;
}

// An operand already at pos is answered again, so the caller must step past it before the next
// call.
const uint8_t* FormulaNextOperand(const uint8_t* pos, const uint8_t* end, uint8_t* opcode) {
    while (pos && pos < end) {
        uint8_t op = *pos;
        if (op == kOpCell || op == kOpRange || op == kOpEnd || op == kOpTypedRef) {
            if (opcode) *opcode = op;
            return pos;
        }
        pos = FormulaTokenEnd(pos, end);
    }
    return nullptr;
}

int FormulaCodeLength(const uint8_t* code, size_t size) {
    const uint8_t* p = code;
    const uint8_t* end = code + size;
    while (p && p < end) {
        if (*p == kOpEnd) return static_cast<int>(p - code) + 1;
        p = FormulaTokenEnd(p, end);
    }
    return -1;
}

// Counts the values that evaluation would leave pending, without computing any. For A1+B1*2 the
// count runs 1, 2, 3, then 2 after the multiplication and 1 after the addition.
ErrCode FormulaCodeCheck(const uint8_t* code, size_t size, uint8_t* flags, bool fromFile) {
    const uint8_t* p = code;
    const uint8_t* end = code + size;
    int pending = 0;
    while (p && p < end) {
        uint8_t op = *p;
        if (op == kOpEnd) {
            // Exactly one value must remain; anything else is damaged code.
            return pending == 1 ? kErrOk : kErrFormulaTooComplex;
        }
        if (fromFile && (op == kOpTypedRef || op == kOpReserved)) return kErrFormulaTooComplex;
        const uint8_t* next = FormulaTokenEnd(p, end);
        if (!next) return kErrFormulaTooComplex;
        int taken = -1;
        if (op <= kOpReserved && op != kOpParen) {
            ++pending;
        } else if (op == kOpParen) {
            // marks only
        } else if (op == kOpNeg || op == kOpNot || op == kOpUPlus) {
            taken = 1;
        } else if (op >= kOpAdd && op <= kOpConcat) {
            taken = 2;
        } else if (op == kOpDbField || op == kOpDbRange || op == kOpDbReal || op > kOpDbDiffer) {
            ++pending;
        } else if (op == kOpDbEqual || op == kOpDbDiffer) {
            taken = 2;
        } else if (op == kOpAddinCall || op == kOpExtended) {
            // The packed function number before kOpExtended is already pending, so its count byte
            // must include it: one argument plus the number needs a count of 2 to leave one value.
            taken = p[1];
        } else {
            uint8_t spec = FnArgSpecOf(op);
            taken = (spec & kArgCountByte) ? p[1] : (spec & kArgCountMask);
            if ((op >= 91 && op <= 97) || op == 127 || op == 133 || op == 134) {
                // The bit is added to the caller's flags and stays set even if a later token fails
                // the check.
                if (flags) *flags |= kFormulaFlagDbTable;
            }
        }
        if (taken >= 0) {
            // Testing the limit only where values are taken is enough: operands that nothing takes
            // fail the count at kOpEnd.
            if (pending > kFormulaMaxPending || taken > pending) return kErrFormulaTooComplex;
            pending += 1 - taken;
        }
        p = next;
    }
    return kErrFormulaTooComplex;
}

// With stopOnFirst the answer is the byte offset of the operand that fn accepted, not fn's own
// answer; otherwise it is the last nonzero answer of fn.
int FormulaForEachRange(const uint8_t* code, size_t size, bool stopOnFirst, FormulaRangeFn fn, void* ctx) {
    const uint8_t* p = code;
    const uint8_t* end = code + size;
    int last = 0;
    while (p && p < end && *p != kOpEnd) {
        if (*p == kOpRange) {
            int r = fn(CodeGetU32(p + 1), ctx);
            if (r) {
                if (stopOnFirst) return static_cast<int>(p - code);
                last = r;
            }
        }
        p = FormulaTokenEnd(p, end);
    }
    return last;
}
