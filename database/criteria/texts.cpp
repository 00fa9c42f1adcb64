// Criteria texts between the criteria library, the query library and the
// texts a user reads.
#include "database/criteria/texts.h"

ErrCode CriteriaLoadTexts(CritObject*, CritGrid*) { return kErrOk; }
ErrCode CriteriaFormulaValues(CritObject*) { return kErrOk; }
ErrCode CriteriaValueToText(CritNode*) { return kErrOk; }
ErrCode CriteriaAllToText(CritObject*, int) { return kErrOk; }
ErrCode CriteriaResetTexts(CritObject*, CritNode*, int) { return kErrOk; }
ErrCode CriteriaCheckValues(CritObject*, CritGrid*) { return kErrOk; }
ErrCode CriteriaRelease(CritGrid*) { return kErrOk; }
ErrCode CriteriaText(char* out, size_t size, int, int, CritGrid*) {
    if (out && size) out[0] = '\0';
    return kErrOk;
}
ErrCode CriteriaGridCreate(HWND, const RECT&, CritObject** out) {
    *out = nullptr;
    return kErrMemFull;
}
int CriteriaFormulaStart(const char* text) {
    if (!text) return 0;
    switch (text[0]) {
        case '#': case '(': case '+': case '-': case '=': case '@': return 1;
        default: return 0;
    }
}
void CriteriaNamesChanged() {}
void CriteriaNotice() {}
