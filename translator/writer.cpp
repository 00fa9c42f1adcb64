// The workbook writer (being built).
#include "translator/write.h"

namespace xl {

Err XlatorWriteWorkbook(uint16_t) { return kErrNotOurs; }
bool WriterCollecting() { return false; }
bool ExtRefSheet(uint16_t, const XlRefCorner&, const XlRefCorner&, const std::string&, uint16_t*, uint16_t*) {
    return false;
}
bool ExtRefOtherFile(const std::string&, uint16_t, const XlRefCorner&, const XlRefCorner&, uint16_t*, uint16_t*) {
    return false;
}
bool ExtRefNamed(const std::string&, const std::string&, const XlRefCorner&, const XlRefCorner&, uint16_t*,
                 uint16_t*) {
    return false;
}
uint16_t NameNumberOf(const std::string&) { return 0; }
uint16_t WriterSheet() { return 0; }

}  // namespace xl
