#include <gtest/gtest.h>

#include "model/names/nametable.h"

namespace {

// Dead slots of every table are compacted, whichever table lost a name
// last; the task asks for another turn while a table still waits.
TEST(NameTableCompaction, EveryTableWithDeadSlotsIsCompacted) {
    NameTable* a = nullptr;
    NameTable* b = nullptr;
    void* da = nullptr;
    void* db = nullptr;
    void* keep = nullptr;
    NameTableInsert(&a, "alpha", 0, 4, &da);
    NameTableInsert(&a, "alpha-x", 0, 4, &keep);
    NameTableInsert(&b, "beta", 0, 4, &db);
    ASSERT_EQ(NameTableRemove(a, da), kErrOk);
    ASSERT_EQ(NameTableRemove(b, db), kErrOk);
    // A dead slot still ends a prefix search until it is compacted away.
    EXPECT_EQ(NameTableFindPrefix(a, "alpha-x", 0), nullptr);

    int turns = 0;
    while (NameTableCompactTask() != 0 && turns < 10) ++turns;
    EXPECT_LT(turns, 10);
    EXPECT_EQ(NameTableSlotCount(a), 1);
    EXPECT_EQ(NameTableSlotCount(b), 0);
    EXPECT_EQ(NameTableFindPrefix(a, "alpha-x", 0), keep);
    EXPECT_EQ(NameTableCompactTask(), 0);
    NameTableDelete(&a);
    NameTableDelete(&b);
}

TEST(NameTableCompaction, LowMemoryCompactsEveryIdleTableAtOnce) {
    NameTable* tables[3] = {};
    for (NameTable*& t : tables) {
        void* d = nullptr;
        NameTableInsert(&t, "gone", 0, 4, &d);
        void* stays = nullptr;
        NameTableInsert(&t, "stays", 0, 4, &stays);
        ASSERT_EQ(NameTableRemove(t, d), kErrOk);
    }
    NameTableCompactAll();
    for (NameTable* t : tables) EXPECT_EQ(NameTableSlotCount(t), 1);
    EXPECT_EQ(NameTableCompactTask(), 0);
    for (NameTable*& t : tables) NameTableDelete(&t);
}

// A deleted table that was waiting for compaction is forgotten by it.
TEST(NameTableCompaction, DeletedTableIsForgotten) {
    NameTable* t = nullptr;
    void* d = nullptr;
    NameTableInsert(&t, "x", 0, 4, &d);
    ASSERT_EQ(NameTableRemove(t, d), kErrOk);
    NameTableDelete(&t);
    EXPECT_EQ(NameTableCompactTask(), 0);
}

}  // namespace

#include "core/undo/undo.h"
#include "testsupport/memory_fixture.h"

namespace {

class NameTableListUndo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(NameTableUndoRegister)); }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        testsupport::EndUndo();
    }
};

// A deleted table that undo brings back is on the list of tables again (its
// dead slots are compacted); one the log lets go is never reached again.
TEST_F(NameTableListUndo, UndoneDeletionRejoinsTheListDiscardedOneLeavesIt) {
    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo);
        NameTable* t = nullptr;
        void* gone = nullptr;
        void* stays = nullptr;
        ASSERT_EQ(NameTableInsert(&t, "gone", 0, 4, &gone), 1);
        ASSERT_EQ(NameTableInsert(&t, "stays", 0, 4, &stays), 1);
        NameTableUndoRemovals(false);
        ASSERT_EQ(NameTableRemove(t, gone), kErrOk);
        NameTableUndoRemovals(true);
        UndoBeginCommand();
        NameTableDelete(&t);
        ASSERT_EQ(t, nullptr);
        if (undo) {
            ASSERT_EQ(UndoCommand(), kErrOk);
            ASSERT_NE(t, nullptr);
        } else {
            UndoDiscard(kUndoRecording);
        }
        int turns = 0;
        while (NameTableCompactTask() != 0 && turns < 10) ++turns;
        EXPECT_LT(turns, 10);
        if (undo) {
            EXPECT_EQ(NameTableSlotCount(t), 1);
            EXPECT_EQ(NameTableFind(t, "stays", 0), stays);
            UndoDiscard(kUndoNotRecording);
            NameTableDelete(&t);
        }
    }
}

}  // namespace
