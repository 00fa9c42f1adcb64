#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app/hooks.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "model/names/nametable.h"
#include "testsupport/memory_fixture.h"

namespace {

struct Data {
    int value;
};

TEST(NameTable, InsertFindAndOwners) {
    NameTable* t = nullptr;
    void* d = nullptr;
    EXPECT_EQ(NameTableFind(t, "x", 0), nullptr);
    ASSERT_EQ(NameTableInsert(&t, "Sales", 0, sizeof(Data), &d), 1);
    ASSERT_NE(t, nullptr);
    static_cast<Data*>(d)->value = 7;
    void* again = nullptr;
    EXPECT_EQ(NameTableInsert(&t, "SALES", 0, sizeof(Data), &again), 0);
    EXPECT_EQ(again, d);
    void* other = nullptr;
    EXPECT_EQ(NameTableInsert(&t, "sales", 1, sizeof(Data), &other), 1);
    EXPECT_NE(other, d);
    EXPECT_EQ(NameTableFind(t, "sales", 0), d);
    EXPECT_STREQ(NameEntryText(d), "SALES");
    EXPECT_EQ(NameNodeFileId(other), 1);
    // The newest entry heads the chain.
    EXPECT_EQ(NameTableFirst(t, "Sales", false), other);
    EXPECT_EQ(NameEntryNext(other), d);
    EXPECT_EQ(NameEntryNext(d), nullptr);
    NameTableDelete(&t);
    EXPECT_EQ(t, nullptr);
}

TEST(NameTable, LongNamesShareTheirFirst46Bytes) {
    NameTable* t = nullptr;
    std::string a(50, 'A'), b = std::string(46, 'A') + "ZZ";
    void* d1 = nullptr;
    void* d2 = nullptr;
    NameTableInsert(&t, a.c_str(), 0, 4, &d1);
    EXPECT_EQ(NameTableInsert(&t, b.c_str(), 0, 4, &d2), 0);
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(std::strlen(NameEntryText(d1)), 46u);
    NameTableDelete(&t);
}

TEST(NameTable, PrefixStopsAtDelimiters) {
    NameTable* t = nullptr;
    void* d = nullptr;
    NameTableInsert(&t, "TOTAL", 0, 4, &d);
    size_t used = 0;
    EXPECT_EQ(NameTableFindPrefix(t, "total+1", 0, &used), d);
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(NameTableFindPrefix(t, "totals+1", 0), nullptr);
    EXPECT_EQ(NameTableFirst(t, "TOTAL)", true), d);
    NameTableDelete(&t);
}

TEST(NameTable, WalksInKeyOrderAndRemovalLeavesSlots) {
    NameTable* t = nullptr;
    for (const char* n : {"delta", "alpha", "charlie", "bravo"}) {
        void* d = nullptr;
        NameTableInsert(&t, n, 0, 4, &d);
    }
    void* other = nullptr;
    NameTableInsert(&t, "echo", 3, 4, &other);
    std::vector<std::string> seen;
    auto collect = [](void* data, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(NameEntryText(data));
        return 0;
    };
    EXPECT_EQ(NameTableWalk(t, 0, collect, &seen), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE", "DELTA"}));
    // 1 stops as found (answer 0); other values come back.
    EXPECT_EQ(NameTableWalk(t, 0, [](void*, void*) { return 1; }, nullptr), 0);
    EXPECT_EQ(NameTableWalk(t, 0, [](void*, void*) { return 9305; }, nullptr), 9305);
    int all = 0;
    NameTableWalkAll(t, [](int, int16_t, void*, void* ctx) { ++*static_cast<int*>(ctx); return 0; }, &all);
    EXPECT_EQ(all, 5);
    ASSERT_EQ(NameTableRemove(t, NameTableFind(t, "bravo", 0)), 0);
    EXPECT_EQ(NameTableFind(t, "bravo", 0), nullptr);
    EXPECT_EQ(NameTableSlotCount(t), 5);  // the slot waits for compaction
    NameTableCompactTask();
    EXPECT_EQ(NameTableSlotCount(t), 4);
    NameTableDelete(&t);
}

// A walk's callback that removes names and then runs into low memory (which
// compacts every table) must not lose the slots under the running walk.
TEST(NameTable, CompactionWaitsForARunningWalk) {
    NameTable* t = nullptr;
    for (const char* n : {"alpha", "bravo", "charlie", "delta"}) {
        void* d = nullptr;
        NameTableInsert(&t, n, 0, 4, &d);
    }
    struct Ctx {
        NameTable* t;
        std::vector<std::string> seen;
    } ctx{t, {}};
    int answer = NameTableWalkAll(
        t,
        [](int, int16_t, void* data, void* c) {
            auto* x = static_cast<Ctx*>(c);
            x->seen.push_back(NameEntryText(data));
            if (x->seen.size() == 2) {
                NameTableRemove(x->t, NameTableFind(x->t, "alpha", 0));
                NameTableRemove(x->t, data);  // the slot being walked
                NameTableCompactAll();
            }
            return 0;
        },
        &ctx);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ctx.seen, (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE", "DELTA"}));
    EXPECT_EQ(NameTableSlotCount(t), 4);  // still waiting
    NameTableCompactTask();
    EXPECT_EQ(NameTableSlotCount(t), 2);
    NameTableDelete(&t);
}

}  // namespace


namespace {

class NameTableUndo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(NameTableUndoRegister));
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        testsupport::EndUndo();
    }
};

// A table deleted inside a command comes back into its slot on undo; the
// blocks of removed entries are let go exactly once, undone or not.
TEST_F(NameTableUndo, DeletedTableComesBackRemovedEntriesAreFreedOnce) {
    NameTable* t = nullptr;
    void* d = nullptr;
    ASSERT_EQ(NameTableInsert(&t, "alpha", 0, 4, &d), 1);
    ASSERT_EQ(NameTableInsert(&t, "beta", 0, 4, &d), 1);
    UndoBeginCommand();
    NameTableDelete(&t);
    EXPECT_EQ(t, nullptr);
    ASSERT_EQ(UndoCommand(), kErrOk);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(NameTableFind(t, "ALPHA", 0), nullptr);

    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo);
        void* e = nullptr;
        ASSERT_EQ(NameTableInsert(&t, "gamma", 0, 4, &e), 1);
        UndoBeginCommand();
        ASSERT_EQ(NameTableRemove(t, e), kErrOk);
        EXPECT_EQ(NameTableFind(t, "gamma", 0), nullptr);
        if (undo) ASSERT_EQ(UndoCommand(), kErrOk);
        else UndoDiscard(kUndoRecording);
    }
    UndoDiscard(kUndoNotRecording);
    NameTableDelete(&t);
}

// Keys are upper case in the multi-byte set and keep at most 46 bytes.
TEST(NameTableKeys, LongNamesShareTheirFirst46Bytes) {
    NameTable* t = nullptr;
    void* a = nullptr;
    void* b = nullptr;
    std::string base(46, 'n');
    ASSERT_EQ(NameTableInsert(&t, (base + "tail1234").c_str(), 0, 4, &a), 1);
    EXPECT_EQ(NameTableInsert(&t, (base + "other").c_str(), 0, 4, &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::strlen(NameEntryText(a)), 46u);
    EXPECT_EQ(std::string(NameEntryText(a)), std::string(46, 'N'));
    NameTableDelete(&t);
}

}  // namespace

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

namespace {

// A deleted table that undo brings back is on the list of tables again (its
// dead slots are compacted); one the log lets go is never reached again.
TEST_F(NameTableUndo, UndoneDeletionRejoinsTheListDiscardedOneLeavesIt) {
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
