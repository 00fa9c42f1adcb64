// Range operands: RefNodes in the cell heap, addressed by far address so
// that compiled code can hold them in 4 bytes.
//
//   byte 0   kind in bits 0-3; bit 7 changed mark; bit 6 shared global node
//   byte 1   RangeRecord flags
//   2..5     start CellAddr
//   6..9     end CellAddr
//   10..11   file id (kinds 2 and 14)
//   12..13   use count (shared global nodes only)
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "model/cells/addr.h"
#include "model/cells/cellheap.h"

enum RefNodeKindValue : uint8_t {
    kNodeFormulaRange = 2,
    kNodeNameRef = 5,
    kNodeUndefinedName = 10,
    kNodeInvalid = 14,
    kNodePlain = 15,
};
constexpr uint8_t kNodeChanged = 0x80;
constexpr uint8_t kNodeGlobal = 0x40;

constexpr ErrCode kErrBadRangeRef = 9305;
constexpr ErrCode kErrLinkedRef = 9313;
constexpr ErrCode kErrCollection = 9484;
constexpr ErrCode kErrNotIterable = 9330;

uint8_t RefNodeKind(FarAddr node);
int16_t RefNodeFileId(FarAddr node);
// A range node for a formula of file `fileId`: absolute ranges share one
// global node, others get a node of the file's pool. 0 when out of memory.
FarAddr RefNodeForRange(const RangeRecord& r, int16_t fileId);
// Drops one use of a node (a global node when its last use goes; a file
// node goes back to its pool's free list).
void RefNodeFree(FarAddr node);
// Makes a file node the next one handed out (a node in use is freed
// first), so that code kept in the undo log gets its very node back. Shared
// and unknown nodes are left alone.
void RefNodeRevive(FarAddr node);
// Resolves to a plain range with ordered corners: 0 or 9305.
ErrCode RefNodeToRange(FarAddr node, RangeRecord* out);
void RefNodeMarkChanged(FarAddr node, bool changed);
bool RefNodeIsChanged(FarAddr node);
// Clears the changed marks of the files' nodes and/or the shared global
// nodes (after a recalculation).
void RefNodeClearChangeMarks(bool fileNodes, bool globalNodes);
// Nodes in use (tests) and a reset of every pool.
int RefNodeCountInUse();
void RefNodePoolsReset();
