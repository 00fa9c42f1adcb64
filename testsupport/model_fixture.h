// Set-up that the cell and recalculation tests share: the engine a
// worksheet runs on and cell addresses written as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "base/addr.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "core/undo/undo.h"

namespace testsupport {

// The processor's numbers, the value stack, the function table, the model's
// calculation hooks, and an empty model.
inline void StartModel() {
    NumEngineChoose(false);
    ValStackInit();
    FnDispatchInit();
    g_calcModel = ModelCalcServices();
    ModelReset();
}

// The range a text names ("B3..D7", "C:A1"), on sheet A unless it names one.
inline RangeRecord RangeAt(const char* text) {
    const char* p = text;
    RangeRecord r;
    RangeParseText(&p, 0, &r, -1);
    return r;
}

// The cell a text names ("B3", "C:A1"), on sheet A unless it names one.
inline CellAddr CellAt(const char* text) { return RangeAt(text).start; }

// Rows of typed entries from a block's top-left cell; "" leaves a cell blank.
inline void EnterBlock(const char* topLeft, std::initializer_list<std::initializer_list<const char*>> rows) {
    CellAddr a = CellAt(topLeft);
    int r = 0;
    for (auto& row : rows) {
        int c = 0;
        for (const char* t : row) {
            if (*t) {
                ASSERT_EQ(CellEnterTyped(AddrMake(AddrColumn(a) + c, AddrRow(a) + r, AddrSheet(a)), t), 0) << t;
            }
            ++c;
        }
        ++r;
    }
}

// Runs f as one command, a unit of the undo log.
template <class F>
ErrCode InOneCommand(F f) {
    UndoBeginCommand();
    ErrCode err = f();
    UndoMarkStep();
    return err;
}

// Types a text into the cell a text names, as a user enters it.
inline void Enter(const char* cell, const char* text) { ASSERT_EQ(CellEnterTyped(CellAt(cell), text), 0) << text; }

// The number a cell holds (-999 and a failure when it holds none).
inline long double Num(const char* cell) {
    long double v = -999;
    EXPECT_TRUE(CellNumberAt(CellAt(cell), &v)) << cell;
    return v;
}

// Pops an evaluation's result and writes it as "ERR", "NA", "s:<text>" or
// "n:<number>".
inline std::string PopResultText() {
    uint8_t v[10];
    char* s = nullptr;
    ValPayload ref = 0;
    uint8_t kind = ValPopResult(v, &s, &ref);
    if (kind == kPopErr) return "ERR";
    if (kind == kPopNa) return "NA";
    if (kind == kPopText) {
        std::string t = std::string("s:") + s;
        StrPoolFree(s);
        return t;
    }
    long double x;
    std::memcpy(&x, v, 10);
    char buf[64];
    std::snprintf(buf, sizeof buf, "n:%.10Lg", x);
    return buf;
}

}  // namespace testsupport
