// Pieces shared by the lookup @functions.
#pragma once

#include "base/addr.h"

// The range of the reference n places down; false when the value is no
// reference or does not resolve.
bool LookupRangeAt(int pos, RangeRecord* r);
// The number n places down truncated (strings and blanks 0); *inRange false
// (value dropped) outside limitLow..limitHigh.
long LookupWhole(int pos, long limitLow, long limitHigh, bool* inRange);

// Heading lookup, position, conversions and the tests of the extended set.
void FnRegisterHeadingLookup();
