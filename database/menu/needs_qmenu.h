// The query library's entry, now its owner's.
#pragma once

#include "database/query/querylib.h"
