/*
 * Measures a slice as one shared deadline on a replaceable tick, which SliceBegin sets and
 * SliceOver tests.
 */
#include "model/cells/slice.h"

#include <chrono>

namespace {
uint32_t SteadyTick() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
uint32_t (*gTick)() = SteadyTick;
int (*gYield)() = nullptr;
uint32_t gDeadline = 0;
}  // namespace

uint32_t SliceTickCount() { return gTick(); }
void SliceSetClock(uint32_t (*tick)()) { gTick = tick ? tick : SteadyTick; }
void SliceSetYieldQuery(int (*yieldPending)()) { gYield = yieldPending; }
void SliceBegin(uint32_t ms) { gDeadline = gTick() + ms; }
bool SliceOver() {
    if (gYield && gYield() == 1) return true;
    // The signed difference survives a wrap of the tick: deadline 5, tick 0xFFFFFFFB gives -10,
    // not over.
    return static_cast<int32_t>(gTick() - gDeadline) >= 0;
}
