// Printing and the formatting module: what start-up and the shut-down
// ladder need. Until printing is built, its start-up steps succeed; the
// formatting module still loads its own text file when it is there.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/views/rowfit.h"

// Print settings start-up: nonzero is a failure.
int PrintSettingsStart();
ErrCode FormatModuleStart();
void FormatModuleEnd();
void FormatModuleBind(void* hostRecord);
// Loads "FMTLAYER.RI"; a failure only leaves the module without texts.
void FormatModuleTexts();
void FormatModuleTextsClose();
bool FormatModuleHasTexts();
// The query-table engine's end (state 255: not started).
void QueryEngineEnd();
uint8_t QueryEngineState();
void PrinterIniChanged(intptr_t lParam);

// Row heights fitted to the fonts of each row's cells, over every sheet and
// row of a range. mode 0 fits every row (an explicit height becomes a
// fitted one); any other mode only the rows whose height follows their
// fonts (row flag 2), so that explicit heights stay. A nonzero flag fits
// only when the range spans whole rows (all 256 columns). A fitted height
// is stored with RowHeightSet; a row whose cells all use the sheet's
// default font goes back to the default height. 9313 when the range does
// not resolve, 9361 when a sheet's file is locked, 9218 for memory.
ErrCode FmtFitRowHeights(const RangeRecord& range, int flags, int mode);
// The model's row-fit table filled with FmtFitRowHeights; start-up installs
// it with ModelRowFitSet.
ModelRowFit PrintRowFit();
