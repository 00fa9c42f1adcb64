// What the clipboard asks of rich text and links until they are part of the
// program: the rich-text document of a range renders nothing, so the
// format is not put; a link formula for another program's link data cannot
// be made (9554).
#pragma once

#include <string>

#include "base/addr.h"
#include "core/errcode.h"

ErrCode RtfRangeWriteStandIn(const RangeRecord& range, std::string* out);
ErrCode LinkFormulaPasteStandIn(const RangeRecord& target, const std::string& app, const std::string& topic,
                                const std::string& item);
