// A window split in two gives its second pane views of its own (view
// table 1), so that both halves may look at different places of the same
// sheets. When the split is made, each sheet of the file gets a copy of
// its first-table view in which the titles the second pane cannot show
// are dropped: the title rows when the panes lie one above the other, the
// title columns when they lie side by side. Undo of the split frees the
// copies again; ending the split frees them too.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr int kSplitAbove = 1;     // the second pane below the first
constexpr int kSplitBeside = 2;    // the second pane right of the first

// For the file of the active pane: 0, or 9218 (nothing made).
ErrCode ViewsSplitMake(int kind);
void ViewsSplitDrop();

constexpr uint16_t kViewUndoSplitMade = 28;
void SplitViewsUndoRegister();
