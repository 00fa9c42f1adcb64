// Addresses read from files: unchanged unless files are combined, then
// counted from the target file's first sheet.
#include <gtest/gtest.h>

#include "core/files/openfiles.h"
#include "files/addrs.h"

namespace {

class FileAddrTest : public ::testing::Test {
protected:
    // File 0: sheet 0; file 1: sheets 1-2; file 2: sheets 3-5.
    void SetUp() override {
        FileListReset();
        ASSERT_EQ(FileListAppend(2, "B.CW4", nullptr), kErrOk);
        ASSERT_EQ(FileListAppend(3, "C.CW4", nullptr), kErrOk);
    }
    void TearDown() override {
        FileCombineTargetSet(-1);
        FileListReset();
    }
};

TEST_F(FileAddrTest, TranslationOntoTheCombineTarget) {
    struct Case {
        FileId target;
        CellAddr in, out;
    } cases[] = {
        {-1, AddrMake(4, 7, 2), AddrMake(4, 7, 2)},              // no combine
        {2, AddrMake(255, 8191, 1), AddrMake(255, 8191, 3)},     // first sheet of file 1
        {2, AddrMake(1, 2, 2), AddrMake(1, 2, 4)},               // its second sheet
        {2, AddrMake(1, 2, 0), AddrMake(1, 2, 3)},               // file 0's only sheet
        {2, AddrMake(1, 2, 4), AddrMake(1, 2, 4)},               // already in the target
        {2, AddrMake(1, 2, 9), AddrMake(1, 2, 9)},               // no file holds sheet 9
        {2, kAddrNone, kAddrNone},
        {1, AddrMake(0, 0, 5), AddrMake(0, 0, 5)},               // past the target's last sheet
        {1, AddrMake(0, 0, 4), AddrMake(0, 0, 2)},
        {9, AddrMake(0, 0, 4), AddrMake(0, 0, 4)},               // target not open
    };
    for (const Case& c : cases) {
        FileCombineTargetSet(c.target);
        EXPECT_EQ(FileAddrTranslate(0, c.in), c.out) << "target " << c.target << " address " << std::hex << c.in;
    }
    FileCombineTargetSet(-5);
    EXPECT_EQ(FileCombineTarget(), -1);
}

}  // namespace
