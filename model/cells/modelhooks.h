// Connects the worksheet model to the calculation engine: the evaluator
// reads cells, cell data and range operands through these services.
#pragma once

// Installs the model's services into the engine's hook table (start-up).
void ModelInstallCalcHooks();
// Empties the store, the node pools, the recalculation chain and the open
// file list (a new session; tests).
void ModelReset();
// Registers the replays of the model's undo records (cell entry, name
// tables, open-file list) with the undo log (start-up, after UndoInit).
void ModelRegisterUndo();
// The scheduler's task request and the macro question, for recalculation
// (tasks 1, 8, 9), cell-store compaction (2, 11) and name-table
// compaction (12).
void ModelInstallTaskHooks(void (*requestTask)(int task), int (*macroRunning)());
