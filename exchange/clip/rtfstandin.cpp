/*
 * Refuses with kErrClipCopyRefused and leaves the output string untouched.
 */
#include "exchange/clip/rtfstandin.h"

ErrCode RtfRangeWriteStandIn(const RangeRecord&, std::string*) { return kErrClipCopyRefused; }
