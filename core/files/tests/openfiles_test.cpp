#include <gtest/gtest.h>

#include "core/files/openfiles.h"

#include "core/files/tests/access_fixture.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/undo/undo.h"
#include "testsupport/memory_fixture.h"

namespace {

TEST(OpenFiles, SheetNumberingFollowsListOrder) {
    FileListReset();
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(SheetLastInUse(), 0);
    FileId a = -1, b = -1;
    ASSERT_EQ(FileListAppend(3, "A.CW4", &a), 0);
    ASSERT_EQ(FileListAppend(2, "B.CW4", &b), 0);
    EXPECT_NE(a, b);
    struct Case {
        FileId file;
        int first, last, span;
    } cases[] = {{0, 0, 0, 1}, {a, 1, 3, 3}, {b, 4, 5, 2}};
    for (const auto& c : cases) {
        int first = -1, last = -1;
        ASSERT_TRUE(FileSheetRange(c.file, &first, &last));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(FileSheetSpan(c.file), c.span);
    }
    EXPECT_EQ(FileOfSheet(0), 0);
    EXPECT_EQ(FileOfSheet(3), a);
    EXPECT_EQ(FileOfSheet(5), b);
    EXPECT_EQ(FileOfSheet(6), -1);
    EXPECT_EQ(FileNextNumber(a), b);
    EXPECT_EQ(FilePrevNumber(a), 0);
    EXPECT_EQ(FileNextNumber(b), -1);
    // Closing a file moves the later files' sheets down.
    ASSERT_EQ(FileListRemove(a), 0);
    EXPECT_EQ(FileFirstSheet(b), 1);
    EXPECT_EQ(SheetLastInUse(), 2);
    // Adding sheets to the first file moves the later ones up.
    ASSERT_EQ(FileSheetsInsert(0, 2), 0);
    EXPECT_EQ(FileFirstSheet(b), 3);
}

TEST(OpenFiles, LimitsAndUnknownNumbers) {
    FileListReset();
    FileId f = -1;
    EXPECT_EQ(FileListAppend(255, "", &f), 0);
    EXPECT_EQ(FileListAppend(1, "", &f), kErrTooManySheets);
    EXPECT_EQ(FileSheetsInsert(0, 1), kErrTooManySheets);
    // A number that is not open answers "none", never another file's fields.
    EXPECT_FALSE(FileIsOpenNumber(77));
    EXPECT_EQ(FileFirstSheet(77), -1);
    EXPECT_EQ(FileSheetSpan(77), 0);
    EXPECT_STREQ(FileGetPath(77), "");
    FileSetModified(77, true);
    EXPECT_FALSE(FileIsModified(0));
    FileSetModified(-2, true);  // the last file
    EXPECT_TRUE(FileIsModified(FileNumberAt(FileCount() - 1)));
    FileListReset();
}

// The list with the undo log recording, as the file commands use it.
class OpenFilesUndo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(FileListUndoRegister));
        FileListReset();
        FileListSetSheetShiftHook([](int start, int count) { g_shifts.push_back({start, count}); });
        g_shifts.clear();
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        FileListSetSheetShiftHook(nullptr);
        FileListReset();
        testsupport::EndUndo();
    }
    // "number:first-last" for every file in list order.
    static std::string Layout() {
        std::string s;
        for (int i = 0; i < FileCount(); ++i) {
            FileId n = FileNumberAt(i);
            if (i) s += " ";
            s += std::to_string(n) + ":" + std::to_string(FileFirstSheet(n)) + "-" + std::to_string(FileLastSheetIndex(n));
        }
        return s;
    }
    static std::vector<std::pair<int, int>> g_shifts;
};
std::vector<std::pair<int, int>> OpenFilesUndo::g_shifts;

TEST_F(OpenFilesUndo, SheetShiftsAndRemovalAreUndoable) {
    FileId a = -1, b = -1;
    ASSERT_EQ(FileListAppend(3, "A.CW4", &a), 0);  // 1-3
    ASSERT_EQ(FileListAppend(2, "B.CW4", &b), 0);  // 4-5
    std::string start = Layout();
    struct Case {
        const char* name;
        ErrCode (*change)(FileId a, FileId b);
        ErrCode result;
        std::string after;
    } cases[] = {
        {"two sheets at 2 in A", [](FileId, FileId) { return FileShiftSheetsUp(2, 2); }, kErrOk, "0:0-0 1:1-5 2:6-7"},
        {"one sheet off B", [](FileId, FileId) { return FileShiftSheetsDown(4, 1); }, kErrOk, "0:0-0 1:1-3 2:4-4"},
        {"close A", [](FileId a, FileId) { return FileRemove(a); }, kErrOk, "0:0-0 2:1-2"},
        {"more than 256", [](FileId, FileId) { return FileShiftSheetsUp(1, 251); }, kErrTooManySheets, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UndoBeginCommand();
        EXPECT_EQ(c.change(a, b), c.result);
        EXPECT_EQ(Layout(), c.result ? start : c.after);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Layout(), start);
        EXPECT_STREQ(FileGetPath(a), "A.CW4");
    }
    EXPECT_EQ(FileOfSheet(4), b);
}

TEST_F(OpenFilesUndo, NewRecordsArePlacedAroundTheWorkingFile) {
    FileId a = -1;
    ASSERT_EQ(FileListAppend(2, "A.CW4", &a), 0);  // file 1: 1-2
    FileId b = -1;
    ASSERT_EQ(FileListAppend(1, "B.CW4", &b), 0);  // file 2: 3-3
    std::string start = Layout();
    struct Case {
        uint8_t mode;
        std::string after;
    } cases[] = {
        {kFileBefore, "0:0-0 3:1-1 1:2-3 2:4-4"},
        {kFileAfter, "0:0-0 1:1-2 3:3-3 2:4-4"},
        {kFileReplace, "0:0-0 3:1-1 2:2-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        UndoBeginCommand();
        FileTemplate t;
        t.path = "NEW.CW4";
        t.size = 1234;
        FileId n = -1;
        ASSERT_EQ(FileOpenNewRecord(t, a, c.mode, &n), kErrOk);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(Layout(), c.after);
        EXPECT_EQ(FileGetSize(n), 1234u);
        EXPECT_EQ(FileGetWord10(n), 1);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Layout(), start);
        EXPECT_STREQ(FileGetPath(a), "A.CW4");
    }
}

// Numbers go on from the last one given, not back to a freed one.
TEST_F(OpenFilesUndo, NumbersGoOnFromTheLastOneGiven) {
    FileId n1 = -1, n2 = -1;
    ASSERT_EQ(FileListAppend(1, "", &n1), 0);
    ASSERT_EQ(FileListAppend(1, "", &n2), 0);
    ASSERT_EQ(FileListRemove(n1), 0);
    FileTemplate t;
    FileId n = -1;
    ASSERT_EQ(FileOpenNewRecord(t, 0, kFileAfter, &n), 0);
    EXPECT_EQ(n, 3);
    // Undoing the new record also gives its number back.
    UndoBeginCommand();
    ASSERT_EQ(FileOpenNewRecord(t, 0, kFileAfter, &n), 0);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(UndoCommand(), kErrOk);
    ASSERT_EQ(FileOpenNewRecord(t, 0, kFileAfter, &n), 0);
    EXPECT_EQ(n, 4);
}

TEST_F(OpenFilesUndo, FieldSettersRecordTheOldValue) {
    UndoBeginCommand();
    FileSetModified(0, true);
    ASSERT_EQ(FileSetWord8(0, 1), kErrOk);
    ASSERT_EQ(FileSetWord78(0, 78), kErrOk);
    ASSERT_EQ(FileSetWord80(0, 80), kErrOk);
    ASSERT_EQ(FileSetCharCode(0, 0x41), kErrOk);
    ASSERT_EQ(FileSetWord128(0, 5), kErrOk);
    const uint16_t counts[3] = {1, 2, 3};
    ASSERT_EQ(FileSetHiddenNameCounts(0, counts), kErrOk);
    ASSERT_EQ(FileSetHoldHandle(0, 7, 1), kErrOk);
    ASSERT_EQ(FileSetWord10(0, 0), kErrOk);
    EXPECT_EQ(FileGetWord78(0), 78);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(FileIsModified(0));
    EXPECT_EQ(FileGetWord8(0), 0);
    EXPECT_EQ(FileGetWord78(0), 0);
    EXPECT_EQ(FileGetWord80(0), 0);
    EXPECT_EQ(FileGetCharCode(0), 0u);
    EXPECT_EQ(FileGetWord128(0), 0);
    uint16_t got[3];
    FileGetHiddenNameCounts(0, got);
    EXPECT_EQ(got[2], 0);
    uint16_t handle = 0, flags = 9;
    FileGetHoldHandle(0, &handle, &flags);
    EXPECT_EQ(handle, 0xFFFF);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(FileGetWord10(0), 1);
    // A sealed file refuses the save-allowed word.
    FileSetLocked(0, true);
    EXPECT_EQ(FileSetWord10(0, 0), 9361);
    EXPECT_EQ(FileGetWord10(0), 1);
}

TEST_F(OpenFilesUndo, ResetValues) {
    uint16_t date[3], time[3];
    FileGetStamp82(0, date);
    FileGetStamp88(0, time);
    EXPECT_EQ(date[1], 1);
    EXPECT_EQ(date[2], 1);
    EXPECT_EQ(time[0], 0);
    uint8_t numbers[30];
    FileGetNumbers136(0, numbers);
    long double v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = 0;
        std::memcpy(&v[i], numbers + 10 * i, 10);
    }
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 8191);
}

TEST_F(OpenFilesUndo, ANewSessionCanBeTakenBack) {
    FileId a = -1;
    ASSERT_EQ(FileListAppend(2, "A.CW4", &a), 0);
    std::string start = Layout();
    UndoBeginCommand();
    ASSERT_EQ(FileListInit(true), kErrOk);
    EXPECT_EQ(Layout(), "0:0-0");
    EXPECT_STREQ(FileGetPath(a), "");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Layout(), start);
    EXPECT_STREQ(FileGetPath(a), "A.CW4");
    // Kept and discarded: the log lets the old records go.
    UndoBeginCommand();
    ASSERT_EQ(FileListInit(true), kErrOk);
    UndoDiscard(kUndoRecording);
    EXPECT_EQ(Layout(), "0:0-0");
}

// A file is found under any name that leads to it on disk; a name not on
// disk is created only for the moment of the lookup.
TEST_F(FilesTest, FindOpenComparesCanonicalPaths) {
    MakeFile("BOOK.CW4", "x");
    FileSpec typed = Spec("D:\\BOOK.CW4");
    FileSpec canon;
    ASSERT_EQ(FileTruePath(&typed, &canon), 0);
    char text[kFileSpecBytes];
    FileSpecText(text, &canon, 0);
    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, text, &n), 0);
    FileId found = -7;
    EXPECT_EQ(FileFindOpen(&typed, &found), 1);
    EXPECT_EQ(found, n);
    FileSpec lower = Spec("d:\\book.cw4");
    EXPECT_EQ(FileFindOpen(&lower, &found), 1);
    EXPECT_EQ(found, n);

    FileSpec fresh = Spec("D:\\NEW.CW4");
    EXPECT_EQ(FileFindOpen(&fresh, &found), 0);
    EXPECT_EQ(found, -1);
    EXPECT_FALSE(Exists("NEW.CW4"));
    MakeFile("OTHER.CW4", "keep");
    FileSpec other = Spec("D:\\OTHER.CW4");
    EXPECT_EQ(FileFindOpen(&other, &found), 0);
    EXPECT_EQ(ReadFile("OTHER.CW4"), "keep");
    FileListReset();
}

// Marking a file modified goes through the undo log once.
TEST_F(OpenFilesUndo, MarkModifiedSetsTheWordUndoablyAndOnlyForOpenFiles) {
    FileSetModified(0, false);
    UndoBeginCommand();
    EXPECT_EQ(FileMarkModified(0), kErrOk);
    EXPECT_TRUE(FileIsModified(0));
    EXPECT_EQ(FileMarkModified(0), kErrOk);  // set already
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(FileIsModified(0));

    EXPECT_EQ(FileMarkModified(static_cast<FileId>(0x8000)), kErrOk);  // a link id: nothing
    EXPECT_EQ(FileMarkModified(42), kErrOk);                            // not open
    EXPECT_FALSE(FileIsModified(0));
}

// Sheets entering and leaving the numbering carry the sheet set along:
// the bits of later sheets move with them, new sheets are changes of the
// file they enter, and a file that leaves marks no other.
TEST_F(OpenFilesUndo, SheetShiftsMoveTheSheetSet) {
    FileId a = -1, b = -1;
    ASSERT_EQ(FileListAppend(3, "A.CW4", &a), 0);  // 1-3
    ASSERT_EQ(FileListAppend(2, "B.CW4", &b), 0);  // 4-5
    SheetBitsClear(0, 256);
    SheetBitSet(1);
    SheetBitSet(4);
    UndoBeginCommand();
    ASSERT_EQ(FileShiftSheetsUp(2, 2), kErrOk);    // A 1-5, B 6-7
    EXPECT_TRUE(SheetBitsAny(1, 1));
    EXPECT_TRUE(SheetBitsAny(2, 1)) << "the new sheets are unsaved changes of A";
    EXPECT_TRUE(SheetBitsAny(3, 1));
    EXPECT_FALSE(SheetBitsAny(4, 2));
    EXPECT_TRUE(SheetBitsAny(6, 1));
    SheetBitsClear(0, 256);
    UndoBeginCommand();
    ASSERT_EQ(FileShiftSheetsDown(2, 2), kErrOk);  // A 1-3, B 4-5
    EXPECT_TRUE(SheetBitsAny(1, 3)) << "sheets deleted from A change A";
    EXPECT_FALSE(SheetBitsAny(4, 2));
    SheetBitsClear(0, 256);
    SheetBitSet(4);
    UndoBeginCommand();
    ASSERT_EQ(FileRemove(a), kErrOk);              // B 1-2
    EXPECT_TRUE(SheetBitsAny(1, 1));
    EXPECT_FALSE(SheetBitsAny(2, 254));
    SheetBitsClear(0, 256);
}

// The sheet set: bits move with inserted and removed sheets; those pushed
// past sheet 255 are lost, and spans reaching past it stop there.
TEST(OpenFiles, SheetSetClearsAnswersAndShifts) {
    SheetBitsClear(0, 256);
    for (int s : {3, 4, 10, 255}) SheetBitSet(s);
    SheetBitSet(-1);
    SheetBitSet(256);
    EXPECT_TRUE(SheetBitsAny(0, 4));
    EXPECT_FALSE(SheetBitsAny(5, 5));
    // two sheets inserted at 4: 4 and 10 move up, 3 stays, 255 falls off
    SheetBitsShift(2, 4);
    EXPECT_TRUE(SheetBitsAny(3, 1));
    EXPECT_FALSE(SheetBitsAny(4, 2));
    EXPECT_TRUE(SheetBitsAny(6, 1));
    EXPECT_TRUE(SheetBitsAny(12, 1));
    EXPECT_FALSE(SheetBitsAny(250, 6));
    // three sheets deleted at 5: sheet 6 goes with them, 12 moves to 9
    SheetBitsShift(-3, 5);
    EXPECT_FALSE(SheetBitsAny(4, 5));
    EXPECT_TRUE(SheetBitsAny(9, 1));
    EXPECT_FALSE(SheetBitsAny(10, 246));
    SheetBitsClear(0, 300);
    EXPECT_FALSE(SheetBitsAny(0, 256));
}

// The current file is the one holding the active pane's sheet; with no
// display installed, sheet 0's file.
TEST(OpenFiles, CurrentFileHoldsTheActivePanesSheet) {
    FileListReset();
    FileId a = -1;
    ASSERT_EQ(FileListAppend(2, "A.CW4", &a), 0);  // sheets 1-2
    FileListSetCurrentSheetHook(nullptr);
    EXPECT_EQ(FileCurrent(), 0);
    static int shown;
    FileListSetCurrentSheetHook([] { return shown; });
    for (auto [sheet, file] : {std::pair<int, FileId>{2, a}, {0, 0}, {3, -1}}) {
        shown = sheet;
        EXPECT_EQ(FileCurrent(), file) << "sheet " << sheet;
    }
    FileListSetCurrentSheetHook(nullptr);
    FileListReset();
}

// Learning the canonical name of a file not found by the search must never
// delete a file that was there already (a hidden file is not found by the
// search for normal files, yet opening it succeeds).
TEST_F(FilesTest, FindOpenNeverDeletesAFileItDidNotCreate) {
    MakeFile(".HID", "keep");
    FileSpec hidden = Spec("D:\\.HID");
    ASSERT_NE(FileExists(&hidden), 0);
    FileId found = 0;
    EXPECT_EQ(FileFindOpen(&hidden, &found), 0);
    EXPECT_EQ(found, -1);
    ASSERT_TRUE(Exists(".HID"));
    EXPECT_EQ(ReadFile(".HID"), "keep");
}

}  // namespace
