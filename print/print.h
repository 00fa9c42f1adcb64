// Printing and the formatting module: what start-up and the shut-down
// ladder need. Until printing is built, its start-up steps succeed; the
// formatting module still loads its own text file when it is there.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Print settings start-up: nonzero is a failure.
int PrintSettingsStart();
ErrCode FormatModuleStart();
void FormatModuleEnd();
void FormatModuleBind(void* hostRecord);
// Loads "FMTLAYER.RI"; a failure only leaves the module without texts.
void FormatModuleTexts();
bool FormatModuleHasTexts();
// The query-table engine's end (state 255: not started).
void QueryEngineEnd();
uint8_t QueryEngineState();
void PrinterIniChanged(intptr_t lParam);
