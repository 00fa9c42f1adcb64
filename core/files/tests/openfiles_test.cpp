#include <gtest/gtest.h>

#include "core/files/openfiles.h"

namespace {

TEST(OpenFiles, SheetNumberingFollowsListOrder) {
    FileListReset();
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(SheetLastInUse(), 0);
    FileId a = -1, b = -1;
    ASSERT_EQ(FileListAppend(3, "A.WK", &a), 0);
    ASSERT_EQ(FileListAppend(2, "B.WK", &b), 0);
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
    EXPECT_STREQ(FilePath(77), "");
    FileSetModified(77, true);
    EXPECT_FALSE(FileIsModified(0));
    FileSetModified(-2, true);  // the last file
    EXPECT_TRUE(FileIsModified(FileNumberAt(FileCount() - 1)));
    FileListReset();
}

}  // namespace
