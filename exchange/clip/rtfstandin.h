// The rich-text document of a range, until the rich-text writer is part of
// the program: it renders nothing, so the format is not put.
#pragma once

#include <string>

#include "base/addr.h"
#include "core/errcode.h"

ErrCode RtfRangeWriteStandIn(const RangeRecord& range, std::string* out);
