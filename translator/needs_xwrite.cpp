// The least form of the formula translation into the foreign form: every
// formula is written as its text and value.
#include "translator/needs_xwrite.h"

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
    uint32_t n = Host(870, {static_cast<uint16_t>(first + sheet), column, row, Lo(far), Hi(far), 512});
    if (n > 511) n = 511;
    text->assign(reinterpret_cast<const char*>(d + kDataNote), n);
    return false;
}

void CollectFormulaNames(uint16_t, uint16_t, uint16_t) {}

}  // namespace xl
