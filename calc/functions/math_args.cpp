/*
 * Wraps the start and end of a function body: the checks leave by the bad-argument exit or push
 * ERR, and the answer replaces the arguments on the value stack.
 */
#include "calc/functions/math_args.h"

#include "calc/engine/fndispatch.h"
#include "calc/engine/valstack.h"

bool FnNumberArgs(int n) {
    if (FnArgsOk(n, kTagNumber)) return true;
    FnBadArgExit();
    return false;
}

void FnAnswer(int n, Real r) {
    ValDropN(n);
    ValPushRealValue(r);
}

bool FnCountIn(int n, int lo, int hi) {
    if (n >= lo && n <= hi) return true;
    FnBadArgExit();
    return false;
}

bool FnOpcodeNumber(int n, Real* v) {
    if (n != 1) {
        ValDropNPushErr(n);
        return false;
    }
    if (!ValOperandsToNumbers(1)) return false;
    *v = ValRealAt(0);
    // Popped only after the value was read.
    ValDrop();
    return true;
}
