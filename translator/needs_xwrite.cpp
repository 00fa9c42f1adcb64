// The least form of the formula translation into the foreign form: every
// formula is written as its text and value.
#include "translator/needs_xwrite.h"

#include <cstring>

#include "translator/xlator.h"

namespace xl {

bool FormulaToForeign(uint16_t sheet, uint16_t column, uint16_t row, std::vector<uint8_t>* tokens,
                      std::string* text) {
    tokens->clear();
    text->clear();
    uint8_t* d = DataBytes();
    if (d == nullptr) return false;
    uint16_t first = static_cast<uint16_t>(Host(499, {static_cast<uint16_t>(Host(503, {}))}));
    AddinFar far = DataFar() + kDataNote;
    d[kDataNote] = 0;
    Host(870, {static_cast<uint16_t>(first + sheet), column, row, Lo(far), Hi(far), 512});
    d[kDataNote + 511] = 0;
    text->assign(reinterpret_cast<const char*>(d + kDataNote));
    return false;
}

void CollectFormulaNames(uint16_t, uint16_t, uint16_t) {}

}  // namespace xl
