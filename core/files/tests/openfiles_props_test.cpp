/*
 * Checks the data kept with each open file (property texts, date stamps, second path) and the list
 * operations around it. Every test starts from a freshly reset list in which file 0 already exists
 * and holds sheet 0, so appended files start at sheet 1. The undo log runs throughout, and a test
 * brackets a change with UndoBeginCommand when it means to revert it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "platform/dos/dos.h"
#include "testsupport/memory_fixture.h"

namespace {

class OpenFilesProps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(FileListUndoRegister));
        FileListReset();
    }
    // A failed ASSERT leaves a test early with its data-init hook still installed, so the hook is
    // removed here before the list is reset.
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        FileListSetDataInitHook(nullptr);
        FileListReset();
        testsupport::EndUndo();
    }
};

TEST_F(OpenFilesProps, TextsAreCutToTheirKindAndUndoable) {
    struct Case {
        uint16_t kind;
        size_t limit;
    } cases[] = {{0, 256}, {1, 256}, {2, 256}, {3, 256}, {4, 2048}, {9, 128}, {5, 128}};
    // Each text is 10 characters over its limit; kind 5, for example, gets 138 and keeps 128.
    // "before" is set in a command of its own, so one undo brings it back instead of the empty
    // text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string text(c.limit + 10, 'a');
        UndoBeginCommand();
        ASSERT_EQ(FileSetDocProp(0, c.kind, "before"), kErrOk);
        UndoBeginCommand();
        ASSERT_EQ(FileSetDocProp(0, c.kind, text.c_str()), kErrOk);
        int i = DocPropTextIndex(c.kind);
        ASSERT_GE(i, 0);
        EXPECT_EQ(FileGetDocProps(0)->text[i], text.substr(0, c.limit));
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(FileGetDocProps(0)->text[i], "before");
    }
    // A null text clears; kinds without a text and files not open are ignored.
    DocPropSetText(0, 1, nullptr);
    EXPECT_EQ(FileGetDocProps(0)->text[1], "");
    EXPECT_EQ(DocPropTextIndex(6), -1);
    EXPECT_EQ(FileSetDocProp(0, 7, "x"), kErrOk);
    EXPECT_EQ(FileSetDocProp(42, 0, "x"), kErrOk);
    EXPECT_EQ(FileGetDocProps(42), nullptr);
}

// A new record is stamped as created and opened now; editing minutes count
// from the opened-at stamp.
TEST_F(OpenFilesProps, StampsAndEditingMinutes) {
    DosDateInfo d;
    DosGetSystemDate(&d);
    // Serial dates count a 29 February 1900: from March 1900 on they are
    // the days since 30 December 1899.
    using namespace std::chrono;
    const year_month_day ymd{year{d.year}, month{d.month}, day{d.day}};
    // As a check of the base day: 1 March 1900 is 61 days after 30 December 1899, and its serial
    // is 31 + 29 + 1 = 61.
    const int32_t today = (sys_days{ymd} - sys_days{year{1899} / December / 30}).count();
    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, "A.CW4", &n), 0);
    DocPropsStamp created = FileGetCreated(n);
    // The day may have turned between the two readings.
    EXPECT_TRUE(created.day == static_cast<uint32_t>(today) || created.day == static_cast<uint32_t>(today) + 1);
    EXPECT_EQ(FileGetRevised(n).day, 0u);
    DocPropStamp(n, kDocStampRevised);
    EXPECT_GE(FileGetRevised(n).day, created.day);

    DocPropsBlock* b = FileGetDocProps(n);
    b->editMinutes = 5;
    EXPECT_GE(FileEditMinutes(n), 5u);
    EXPECT_LE(FileEditMinutes(n), 6u);
    // Moving the stamp back a day adds 24 * 60 = 1440 minutes to the stored 5. The upper bounds
    // allow one more minute in case the clock ticks during the test.
    b->openedAt.day -= 1;
    EXPECT_GE(FileEditMinutes(n), 5u + 1440u);
    EXPECT_LE(FileEditMinutes(n), 6u + 1440u);
    // An opened-at stamp in the future counts as no time.
    b->openedAt.day += 2;
    EXPECT_EQ(FileEditMinutes(n), 5u);
}

TEST_F(OpenFilesProps, OnlyDatabaseFilesKeepASecondPath) {
    struct Case {
        const char* path;
        bool kept;
    } cases[] = {{"D:\\DATA\\SALES.GS4", true}, {"D:\\DATA\\sales.gs4", true}, {"D:\\BOOK.CW4", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FileTemplate t;
        t.path = c.path;
        FileId n = -1;
        ASSERT_EQ(FileOpenNewRecord(t, 0, kFileAfter, &n), kErrOk);
        const char* second = FileGetSecondPath(n);
        if (c.kept) {
            ASSERT_NE(second, nullptr);
            EXPECT_STREQ(second, c.path);
        } else {
            EXPECT_EQ(second, nullptr);
        }
    }
    EXPECT_EQ(FileGetSecondPath(99), nullptr);
}

// The per-file data of a new record is initialised; when that fails the
// list is as it was, number included.
TEST_F(OpenFilesProps, FailedDataInitLeavesTheListAsItWas) {
    // File a has two sheets. The new one-sheet record goes in before it, so n gets sheet 1 and a
    // moves to sheets 2-3, the layout that each failed attempt below must leave intact.
    FileId a = -1;
    ASSERT_EQ(FileListAppend(2, "A.CW4", &a), 0);
    static std::vector<FileId> inits;
    inits.clear();
    FileListSetDataInitHook([](FileId n) -> ErrCode {
        inits.push_back(n);
        return kErrOk;
    });
    FileTemplate t;
    t.path = "NEW.CW4";
    FileId n = -1;
    UndoBeginCommand();
    ASSERT_EQ(FileOpenNewRecord(t, a, kFileBefore, &n), kErrOk);
    EXPECT_EQ(inits, std::vector<FileId>{n});

    FileListSetDataInitHook([](FileId) -> ErrCode { return kErrMemFull; });
    // Replace is the hardest mode to take back, since a itself is the record being replaced; the
    // path check shows that it is still there.
    for (uint8_t mode : {kFileBefore, kFileAfter, kFileReplace}) {
        SCOPED_TRACE(static_cast<int>(mode));
        UndoBeginCommand();
        FileId m = -1;
        EXPECT_EQ(FileOpenNewRecord(t, a, mode, &m), kErrMemFull);
        EXPECT_EQ(FileCount(), 3);
        EXPECT_EQ(FileFirstSheet(n), 1);
        EXPECT_EQ(FileFirstSheet(a), 2);
        EXPECT_EQ(FileLastSheetIndex(a), 3);
        EXPECT_STREQ(FileGetPath(a), "A.CW4");
    }
    // The number given back is given again.
    FileListSetDataInitHook(nullptr);
    FileId m = -1;
    ASSERT_EQ(FileOpenNewRecord(t, a, kFileAfter, &m), kErrOk);
    // Three attempts failed in between, yet the next number is n + 1 and not n + 4.
    EXPECT_EQ(m, n + 1);
}

TEST_F(OpenFilesProps, WalksAndSheetLookups) {
    FileId a = -1, b = -1;
    ASSERT_EQ(FileListAppend(2, "A.CW4", &a), 0);   // 1-2
    ASSERT_EQ(FileListAppend(1, "B.CW4", &b), 0);   // 3
    ASSERT_EQ(FileSetWord8(b, 1), kErrOk);

    FileId out = 7;
    EXPECT_EQ(FileOfSheetOut(2, &out), 1);
    EXPECT_EQ(out, a);
    EXPECT_EQ(FileOfSheetOut(4, &out), 0);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(FileOfSheetWord8(3), 1);
    EXPECT_EQ(FileOfSheetWord8(1), 0);

    static std::vector<FileId> seen;
    seen.clear();
    // FileForEach goes on while the routine answers nonzero and stops at 0, the opposite of
    // FileForEachUntil. Here it stops at file 1 and never reaches b.
    EXPECT_EQ(FileForEach([](FileId n) {
                  seen.push_back(n);
                  return n == 1 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(seen, (std::vector<FileId>{0, a}));
    // Until a routine answers nonzero; a routine may close later files.
    seen.clear();
    int state = 0;
    // The call for file 0 removes file 1, so the walk must skip it and go on to b, number 2, whose
    // 9 ends the walk and becomes its result. Two calls leave state at 2.
    EXPECT_EQ(FileForEachUntil(
                  [](FileId n, void* st) {
                      seen.push_back(n);
                      ++*static_cast<int*>(st);
                      if (n == 0) FileListRemove(1);
                      return n == 2 ? 9 : 0;
                  },
                  &state),
              9);
    EXPECT_EQ(seen, (std::vector<FileId>{0, b}));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(FileForEachUntil([](FileId, void*) { return 0; }, nullptr), 0);
}

}  // namespace
