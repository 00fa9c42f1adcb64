// Name tables: ordered symbol tables mapping a name to one entry per owning
// file, each entry carrying a block of caller data. Walks visit names in
// collating order. A name whose last entry goes keeps its slot until the
// idle compaction removes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

struct NameTable;

constexpr size_t kNameKeyBytes = 46;  // text bytes kept in a key

// Creates the table on first use (stored through `slot`). 1 when the name
// had no entry for that owner, 0 when it had one; *data gets the entry's
// caller data (new or existing), or nullptr when memory ran out.
int NameTableInsert(NameTable** slot, const char* text, int16_t owner, uint16_t dataSize, void** data);
void* NameTableFind(const NameTable* table, const char* text, int16_t owner);
// The text may continue behind the name: keys are tried at every reference
// delimiter and at the end, from the left; the first key with a slot ends
// the search. *consumed gets the name's length.
void* NameTableFindPrefix(const NameTable* table, const char* text, int16_t owner, size_t* consumed = nullptr);
// The first entry of a name, whatever its owner; then the next ones.
void* NameTableFirst(const NameTable* table, const char* text, bool prefix);
void* NameEntryNext(const void* data);
ErrCode NameTableRemove(NameTable* table, void* data);
// Callback answers: 0 go on; 1 found and stop (the walk answers 0); any
// other value stops and is answered.
using NameWalkFn = int (*)(void* data, void* ctx);
int NameTableWalk(NameTable* table, int16_t owner, NameWalkFn fn, void* ctx);
using NameWalkAllFn = int (*)(int zero, int16_t owner, void* data, void* ctx);
int NameTableWalkAll(NameTable* table, NameWalkAllFn fn, void* ctx);
void NameTableDelete(NameTable** slot);
// Marks the table busy for an operation working inside it (the operation
// lowers the mark when it leaves); compaction leaves a busy table alone.
void NameTableEnter(NameTable* table);

// The upper-case key text and the owner of an entry.
const char* NameEntryText(const void* data);
int16_t NameNodeFileId(const void* data);

// Idle compaction (task 12): drops the slots whose chains are empty.
// Answers 1 when work remains.
int NameTableCompactTask();
// Low memory: every table compacted at once.
int NameTableCompactAll();
// The scheduler's request routine (task 12 when a slot goes dead).
void NameTableSetTaskHook(void (*requestTask)(int task));
// Removals write undo records (on by default; the range-name layer turns
// it off around removals that must not be undoable).
void NameTableUndoRemovals(bool on);
// Registers the replays of records 66 (a deleted table comes back into its
// slot) and 67 (a removed entry's block is let go) with the undo log.
void NameTableUndoRegister();
int NameTableSlotCount(const NameTable* table);
