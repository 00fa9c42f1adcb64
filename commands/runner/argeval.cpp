#include "commands/runner/argeval.h"

#include <cstdlib>
#include <cstring>

#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "model/formula/compiler.h"
#include "model/names/rangenames.h"

namespace {

// A text that is only a number (digits, one point, an exponent) is taken
// as it is, so a count or an offset never needs the compiler.
bool PlainNumber(const char* text, long double* v) {
    if (text == nullptr || *text == 0) return false;
    char* end = nullptr;
    long double x = std::strtold(text, &end);
    if (end == text || *end != 0) return false;
    for (const char* p = text; *p; ++p) {
        if (!(std::strchr("0123456789.+-eE", *p))) return false;
    }
    *v = x;
    return true;
}

// A word of a macro argument (a keyword such as JA) compiles as a name not
// defined yet; evaluating it must not leave that name in the file.
void DropDeclared(const CompileResult& result) {
    for (uint32_t name : result.declared) RangeNameDropIfUnused(name);
}

}  // namespace

ErrCode MacroEvaluate(const char* text, CellAddr base) {
    long double v = 0;
    if (PlainNumber(text, &v)) {
        ValPushLongDouble(v);
        return kErrOk;
    }
    uint8_t code[kFormulaCodeBuffer];
    CompileResult result;
    int rc = FormulaCompile(text, base, code, &result);
    if (rc != 0) {
        return rc < 0 ? static_cast<ErrCode>(1) : static_cast<ErrCode>(rc);
    }
    FormulaEvalAtCell(code, base, result.codeLength);
    FormulaCodeRelease(code, result.codeLength);
    DropDeclared(result);
    return kErrOk;
}

bool MacroTextIsExpression(const char* text, CellAddr base) {
    long double v = 0;
    if (PlainNumber(text, &v)) return true;
    uint8_t code[kFormulaCodeBuffer];
    CompileResult result;
    if (FormulaCompile(text, base, code, &result) != 0) return false;
    FormulaCodeRelease(code, result.codeLength);
    DropDeclared(result);
    return true;
}

void MacroPopString(std::string* out) {
    out->clear();
    if (ValDepth() == 0) return;
    if (ValTopTag() & kTagStringMask) {
        const char* s = reinterpret_cast<const char*>(g_valStack.payload[g_valStack.sp]);
        if (s != nullptr) out->assign(s);
    }
    ValDrop();
}
