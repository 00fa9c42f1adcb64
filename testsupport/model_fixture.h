// Set-up that the cell and recalculation tests share: the engine a
// worksheet runs on and cell addresses written as text.
#pragma once

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "model/cells/addr.h"
#include "model/cells/modelhooks.h"

namespace testsupport {

// The processor's numbers, the value stack, the function table, the model's
// calculation hooks, and an empty model.
inline void StartModel() {
    NumEngineChoose(false);
    ValStackInit();
    FnDispatchInit();
    ModelInstallCalcHooks();
    ModelReset();
}

// The cell a text names ("B3", "C:A1"), on sheet A unless it names one.
inline CellAddr CellAt(const char* text) {
    const char* p = text;
    RangeRecord r;
    RangeParseText(&p, 0, &r, -1);
    return r.start;
}

}  // namespace testsupport
