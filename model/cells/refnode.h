// Range operands: RefNodes in the cell heap, addressed by far address so
// that compiled code can hold them in 4 bytes.
//
//   byte 0   kind in bits 0-3; bit 7 changed mark; bit 6 shared global node
//   byte 1   RangeRecord flags
//   2..5     start CellAddr
//   6..9     end CellAddr
//   10..11   file id (kinds 2 and 14)
//   12..13   use count (shared global nodes only)
//
// Name nodes (kinds 3-13 but 5) hold the far address of their target in
// bytes 1..4 and are preceded by a 6-byte header: far address of the name
// text, u16 id of the owning file. Kind 5 holds its target likewise and a
// file id at 10..11.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/cells/cellheap.h"

enum RefNodeKindValue : uint8_t {
    kNodeFormulaRange = 2,
    kNodeName = 3,
    kNodeNameOfFile = 4,
    kNodeNameRef = 5,
    kNodeNameOther = 6,
    kNodeLinkedName = 7,
    kNodeLinkedNameOfFile = 8,
    kNodeNeverResolves = 9,
    kNodeUndefinedName = 10,
    kNodeCollection = 11,
    kNodeDoubleRef = 12,
    kNodeNameOfName = 13,
    kNodeInvalid = 14,
    kNodePlain = 15,
};
// Resolution flags: load a linked file's names when needed; refuse linked
// kinds (9313).
constexpr uint16_t kResolveLoadLinked = 1;
constexpr uint16_t kResolveNoLinked = 2;
constexpr uint8_t kNodeChanged = 0x80;
constexpr uint8_t kNodeGlobal = 0x40;


uint8_t RefNodeKind(FarAddr node);
int16_t RefNodeFileId(FarAddr node);
// A range node for a formula of file `fileId`: absolute ranges share one
// global node, others get a node of the file's pool. 0 when out of memory.
FarAddr RefNodeForRange(const RangeRecord& r, int16_t fileId);
// A range node of a kind: 2 as RefNodeForRange; 14 (an invalid range whose
// corners were lost) always from the file's pool. 0 when out of memory or
// for other kinds.
FarAddr RefNodeMake(uint8_t kind, const RangeRecord& r, int16_t fileId);
// Drops one use of a node (a global node when its last use goes; a file
// node goes back to its pool's free list).
void RefNodeFree(FarAddr node);
// Makes a file node the next one handed out (a node in use is freed
// first), so that code kept in the undo log gets its very node back. Shared
// and unknown nodes are left alone.
void RefNodeRevive(FarAddr node);
// Resolves any node to a plain range (kind 15): references are followed
// (kind 5 once, kind 12 twice), names give their target's range, a linked
// file's sheets are re-based into the program's numbering. Corners out of
// order are ordered and flag bit 7 set. 0, 9305 (unknown name or bad
// range), 9313 (linked, refused by kResolveNoLinked) or 9484 (collection).
ErrCode RefNodeToRange(FarAddr node, RangeRecord* out, uint16_t flags = 0);
// A name node of a kind, with no target, no name and use count 0 (0 when
// out of memory); the name layer sets its target and header.
FarAddr RefNodeAlloc(uint8_t kind);
void RefNodeSetTarget(FarAddr node, FarAddr target);
FarAddr RefNodeTarget(FarAddr node);
void RefNodeSetHeader(FarAddr node, FarAddr nameText, int16_t owner);
// The name text of a name node (null for range nodes and unnamed nodes).
const char* RefNodeName(FarAddr node);
// Frees a name node made by RefNodeAlloc.
void RefNodeRelease(FarAddr node);
bool RefNodeIsNameNode(FarAddr node);
// Whether a node must be read through its linked file's cached copy:
// linked names (7, 8), and ranges of a link whose file is not open.
bool RefNodeIsList(FarAddr node);
// 0 when the node can stand for a range (kinds 15, 3, 6, 13 naming a
// kind-3 node, 4 when it resolves), else nonzero.
int RefNodeNotRange(FarAddr node);
void RefNodeMarkChanged(FarAddr node, bool changed);
bool RefNodeIsChanged(FarAddr node);
// Clears the changed marks of the files' nodes, the shared global nodes
// (name nodes among them) and/or the name nodes (after a recalculation).
void RefNodeClearChangeMarks(bool fileNodes, bool globalNodes, bool nameNodes = false);
// What a name node becomes when its last use goes: kinds 6 and 11 become
// undefined names with mode 5 (the answer), a double reference becomes a
// plain name of the range it led to, other name kinds undefined names
// (mode 0); an undefined name stays. -1 for a node that is no name node.
int RefNodeKindRelease(FarAddr node);
// Frees a list of nodes: range nodes go back to their pools, name nodes
// to the name layer; null entries are passed over.
void RefNodeListFree(const FarAddr* nodes, int count);

// Node walkers. The callback gets the node, its kind and, for the files'
// range operands, the sheet span of the operand's file (-1, -1 for nodes
// of no open file). A nonzero answer stops the walk and is given back.
constexpr uint16_t kWalkSkipRanges = 1;  // pass over kind 2
constexpr uint16_t kWalkSkipNames = 2;   // pass over the name kinds
using RefNodeWalkFn = int (*)(void* ctx, FarAddr node, uint8_t kind, int firstSheet, int lastSheet);
// Every range operand (kind 2) and name reference (kind 5) of the files'
// pools and of the shared global nodes.
int RefNodeWalkAll(uint16_t filters, RefNodeWalkFn fn, void* ctx);
// The shared global nodes: kinds 2-8 and 10.
int RefNodeWalkGlobal(uint16_t filters, RefNodeWalkFn fn, void* ctx);

// Nodes in use (tests) and a reset of every pool.
int RefNodeCountInUse();
void RefNodePoolsReset();

// The link table's and cache's services that resolution uses (whether a
// link's file is open, re-basing a link's sheets, loading its names).
// Installed with the range iterators (RefNodeInstallLinkServices).
void RefNodeSetLinkServices(bool (*isOpen)(int16_t link), int (*rebase)(CellAddr* start, CellAddr* end, int16_t link),
                            ErrCode (*loadNames)(int16_t link));
