// Fitting row heights to the fonts of their cells is printing's; a format
// command of the model that changes fonts asks for it through this table,
// which the program fills at start-up. An empty slot fits nothing and
// answers success, as when printing is absent.
#pragma once

#include "base/addr.h"
#include "core/errcode.h"

struct ModelRowFit {
    // Row heights of a range fitted to their fonts (flags and mode as
    // FmtFitRowHeights of printing).
    ErrCode (*fitRowHeights)(const RangeRecord& range, int flags, int mode) = nullptr;
};

void ModelRowFitSet(const ModelRowFit& fit);
ErrCode ModelFitRowHeights(const RangeRecord& range, int flags, int mode);
