// What the writer takes from the formula translation into the foreign
// form until it lands: the formula of a cell in foreign tokens, or its text
// when it cannot be written as a formula.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xl {

// The tokens of the formula at the cell (sheet counted from the file's
// first): true with `tokens`; false with the formula's text in `text`.
bool FormulaToForeign(uint16_t sheet, uint16_t column, uint16_t row, std::vector<uint8_t>* tokens,
                      std::string* text);
// The collection pass: registers the names the formula needs.
void CollectFormulaNames(uint16_t sheet, uint16_t column, uint16_t row);

}  // namespace xl
