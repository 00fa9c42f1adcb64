/*
 * Both functions ignore their arguments, return a fixed error and write nothing.
 */
#include "exchange/clip/standins.h"

ErrCode RtfRangeWriteStandIn(const RangeRecord&, std::string*) { return kErrClipCopyRefused; }

ErrCode LinkFormulaPasteStandIn(const RangeRecord&, const std::string&, const std::string&, const std::string&) {
    return kErrDdeNoServer;
}
