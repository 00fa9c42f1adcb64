// Formulas that belong to more than one cell: shared formulas, array
// formulas and what-if tables. The spreadsheet has none of these forms, so
// every cell of the range gets its own formula, translated with that cell
// as its base.
#pragma once

#include <cstdint>
#include <vector>

#include "translator/formula/formula.h"

// The tokens of a version-5 shared formula as the cell at (row, column)
// uses them: relative references made plain. `tokens` are the cell's own
// (an anchor naming the shared formula). 0 or 9236.
ErrCode SharedFormulaForCell(FormulaReader& reader, const std::vector<uint8_t>& tokens, uint16_t row,
                             uint16_t column, std::vector<uint8_t>* out);

// One token stream translated for every cell of a range (foreign rows and
// columns of the current sheet).
ErrCode RangeFormulaToNative(FormulaReader& reader, const std::vector<uint8_t>& tokens,
                             const std::vector<uint8_t>& extra, uint16_t firstRow, uint16_t lastRow,
                             uint16_t firstColumn, uint16_t lastColumn, bool arrayCells);
