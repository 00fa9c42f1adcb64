// The crosstab builder.
#include "database/crosstab/crosstab.h"

namespace {

std::string g_composed;

}  // namespace

ErrCode CrosstabValidateRange(const char*, RangeRecord*) { return kErrDbNotSupported; }

ErrCode CrosstabBuild(const char*, const char*, const char*, const char*, int) { return kErrDbNotSupported; }

std::string CrosstabComposed() { return g_composed; }

bool CrosstabBusy() { return false; }
