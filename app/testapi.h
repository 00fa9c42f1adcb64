// What tests and the in-process program driver need of the composition
// root beyond its public headers.
#pragma once

#include <cstdint>

#include "app/startup.h"

// Makes a step of the start-up fail with a code.
void AppStartFaultSet(AppStep step, ErrCode code);
void AppStartFaultsClear();
// Called with the state of each ladder row as it runs (the row of 90 and
// 100 reports 90, of 60 and 50 reports 50, of 40 and 30 reports 30), then
// with 0 for the country driver's release.
void AppSetLadderTrace(void (*trace)(uint16_t row));
// Forgets the state of a previous start (tests run several in one process).
void AppStartupReset();
