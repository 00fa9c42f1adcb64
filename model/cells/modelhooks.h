// Connects the worksheet model to the calculation engine: the evaluator
// reads cells, cell data and range operands through these services.
#pragma once

#include "calc/engine/valstack.h"

// The model's services to the engine, for the engine's hook table (the
// program installs them at start-up).
CalcModelHooks ModelCalcServices();
// Empties the store, the node pools, the recalculation chain and the open
// file list (a new session; tests).
void ModelReset();
// Registers the replays of the model's undo records (cell entry, name
// tables, open-file list) with the undo log (start-up, after UndoInit).
void ModelRegisterUndo();
