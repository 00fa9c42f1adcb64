/*
 * Keeps one static copy of the table; a later ModelRowFitSet replaces it whole.
 */
#include "model/views/rowfit.h"

namespace {
ModelRowFit g_fit;
}

void ModelRowFitSet(const ModelRowFit& fit) { g_fit = fit; }

ErrCode ModelFitRowHeights(const RangeRecord& range, int flags, int mode) {
    return g_fit.fitRowHeights ? g_fit.fitRowHeights(range, flags, mode) : kErrOk;
}
