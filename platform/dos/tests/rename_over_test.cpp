// A rename over an existing file replaces it in one step; what another
// handle holds, a directory and another drive are refused and leave both
// files as they were.
#include "platform/dos/testapi.h"
#include "testsupport/dos_fixture.h"

namespace {

using RenameOverTest = DosDriveTest;

TEST_F(RenameOverTest, TheMovedFileTakesTheNameAndTheOldContentGoes) {
    MakeFile("DATA.DB", "old");
    MakeFile("FILE0001.DB", "copy");
    ASSERT_EQ(DosRenameOver("D:\\FILE0001.DB", "D:\\DATA.DB"), DOSERR_OK);
    EXPECT_EQ(ReadFile("DATA.DB"), "copy");
    EXPECT_FALSE(std::filesystem::exists(root / "FILE0001.DB"));
    // A name that is free is simply taken.
    MakeFile("NEW.DB", "new");
    ASSERT_EQ(DosRenameOver("D:\\NEW.DB", "D:\\FREE.DB"), DOSERR_OK);
    EXPECT_EQ(ReadFile("FREE.DB"), "new");
}

TEST_F(RenameOverTest, WhatCannotBeReplacedStaysAsItWas) {
    MakeFile("A.DB", "a");
    MakeFile("B.DB", "b");
    std::filesystem::create_directories(root / "DIR");
    DosHandle h = 0;
    ASSERT_EQ(DosExtOpen("D:\\B.DB", DOS_ACCESS_READ | DOS_SHARE_DENY_WRITE, 0, DOS_EXISTS_OPEN, &h), DOSERR_OK);
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        DosErr want;
    } cases[] = {
        {"a held file", "D:\\A.DB", "D:\\B.DB", DOSERR_SHARING_VIOLATION},
        {"a directory", "D:\\A.DB", "D:\\DIR", DOSERR_ACCESS_DENIED},
        {"a missing file", "D:\\NONE.DB", "D:\\A.DB", DOSERR_FILE_NOT_FOUND},
        {"a drive that is not there", "D:\\A.DB", "Q:\\A.DB", DOSERR_INVALID_DRIVE},
    };
    for (const Case& c : cases) EXPECT_EQ(DosRenameOver(c.from, c.to), c.want) << c.what;
    DosClose(h);
    EXPECT_EQ(ReadFile("A.DB"), "a");
    EXPECT_EQ(ReadFile("B.DB"), "b");
}

}  // namespace
