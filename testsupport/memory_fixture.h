// Set-up and tear-down that many test fixtures share: a fresh memory manager,
// and on top of it an empty undo log that records. Call the Start routines
// from SetUp through ASSERT_NO_FATAL_FAILURE, so that a failed start ends
// SetUp as an ASSERT in SetUp itself would.
#pragma once

#include <gtest/gtest.h>

#include "core/app/hooks.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"

namespace testsupport {

// Whatever an earlier test left is dropped; no allocation limit.
inline void StartMemory() {
    MemTerm();
    MemTestSetLimit(0);
    ASSERT_EQ(MemInit(), kErrOk);
}

inline void EndMemory() {
    MemTestSetLimit(0);
    MemTerm();
}

// StartMemory, no event listener and no event bits, then an undo log without
// hooks that records. registerTypes (when given) registers the apply
// routines of the test's record types before recording starts.
inline void StartUndo(void (*registerTypes)() = nullptr) {
    ASSERT_NO_FATAL_FAILURE(StartMemory());
    EventHooksReset();
    UndoSetHooks(UndoHooks{});
    ASSERT_EQ(UndoInit(), kErrOk);
    if (registerTypes != nullptr) {
        registerTypes();
    }
    ASSERT_EQ(UndoEnable(), kErrOk);
}

inline void EndUndo() {
    UndoTerm();
    EndMemory();
}

}  // namespace testsupport
