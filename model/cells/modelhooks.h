// Connects the worksheet model to the calculation engine: the evaluator
// reads cells, cell data and range operands through these services.
#pragma once

// Installs the model's services into the engine's hook table (start-up).
void ModelInstallCalcHooks();
// Empties the store, the node pools, the recalculation chain and the open
// file list (a new session; tests).
void ModelReset();
