// The page breaks the screen shows belong to the sheets of the files open
// now: a closed file takes its breaks with it, and a later file's breaks
// move with its sheets.
#include <gtest/gtest.h>

#include "core/files/openfiles.h"
#include "display/layer/layerlink.h"
#include "files/documents/document.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/layer.h"
#include "print/breaks.h"

namespace {

using wstest::At;

class BreaksOfFiles : public wstest::WorkbookTest {
protected:
    static bool HasBreaks(int sheet) {
        return FmtPageBreakFind(FmtRowBreaks(), sheet, 0, kMaxRow, 0, kMaxColumn) != nullptr ||
               FmtPageBreakFind(FmtColumnBreaks(), sheet, 0, kMaxColumn, 0, kMaxRow) != nullptr;
    }
    // A print range A1..C4 on the current file's first sheet, paginated.
    static void PrintRangeOnFirstSheet(FileId file) {
        FmtSheetSelect(FileFirstSheet(file));
        FmtLayerRecord* layer = FmtLayerCurrent();
        ASSERT_NE(layer, nullptr);
        delete layer->printRanges[0];
        auto* r = new RangeRecord;
        r->start = At(0, 0, FileFirstSheet(file));
        r->end = At(2, 3, FileFirstSheet(file));
        layer->printRanges[0] = r;
        PrintRepaginateAll();
    }
};

TEST_F(BreaksOfFiles, AClosedFileTakesItsBreaksAndALaterFileKeepsItsOwn) {
    Enter(At(0, 0), "1");
    PrintRangeOnFirstSheet(OnlyFile());
    ASSERT_TRUE(HasBreaks(0));

    // Erased, the new empty file shows none of them.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    EXPECT_FALSE(HasBreaks(0));

    // Two files: the second's breaks move to sheet 0 when the first closes.
    Enter(At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\SECOND.CW3", {}), 0);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\FIRST.CW3", {}), 0);
    FileId second = -1;
    ASSERT_EQ(DocOpenFile("D:\\SECOND.CW3", nullptr, &second), 0);
    ASSERT_EQ(FileCount(), 2);
    PrintRangeOnFirstSheet(second);
    const int sheet = FileFirstSheet(second);
    ASSERT_GT(sheet, 0);
    ASSERT_TRUE(HasBreaks(sheet));
    EXPECT_FALSE(HasBreaks(0));
    ASSERT_EQ(DocCloseFile(OnlyFile()), 0);
    ASSERT_EQ(FileCount(), 1);
    EXPECT_TRUE(HasBreaks(0));
    EXPECT_FALSE(HasBreaks(sheet));
}

}  // namespace
