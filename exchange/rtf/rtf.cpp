#include "exchange/rtf/rtf.h"

ErrCode RtfRangeWrite(const RangeRecord& range, std::string* out) {
    (void)range;
    out->clear();
    return kErrOk;
}
