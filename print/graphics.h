// The graphics of a file: named records on a sheet, kept in the circular
// list whose head is in the file's format layer, newest last. A graphic's
// creation is undone by deleting it; a deletion by linking it back (the
// block stays until the undo log lets go of it).
#pragma once

#include <cstdint>

#include "model/attrs/layer.h"

constexpr int kFmtGraphicPathBytes = 66;
constexpr uint16_t kFmtGraphicColourDefault = 15;

struct FmtGraphic {
    FmtGraphicLink link;   // first: the list holds links
    int file = -1;
    int sheet = -1;
    char path[kFmtGraphicPathBytes] = {};
    uint16_t sourceKind = 0;
    uint16_t companionColour = kFmtGraphicColourDefault;
    void* companion = nullptr;   // the drawn companion, when there is one
};

// On the current format-layer sheet, at the end of its file's list; null
// without a current sheet, when memory fails, or (unique) when the file has
// a graphic of that name already.
FmtGraphic* FmtGraphicNew(const char* name, int unique);
// Flag 1 unlinks it from its file's list; flag 2 releases its parts. 9324
// for what is not a live graphic.
int FmtGraphicRemove(void* graphic, int flags);
// The n-th graphic of a file's list (0 first), null past the end.
FmtGraphic* FmtGraphicAt(int file, int n);
