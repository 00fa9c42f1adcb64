/*
 * Checks how typed file names become a FileSpec, a single text with lengths and offsets for drive,
 * directory, name and extension, and what is then done with it: rendering, editing, comparing,
 * completing against the disk and storing as bytes. Later tests cover the steps built on top, such
 * as searching with default extensions and choosing a name to open or create. Most tests walk a
 * table of cases. The name mode, read extension, default directory and current directory are
 * shared settings, so they must be set before the call that depends on them.
 */
#include <cstring>

#include "core/files/tests/access_fixture.h"

namespace {

using SpecTest = FilesTest;

struct ParseCase {
    const char* text;
    const char* defaultDir;
    const char* defaultExt;
    ErrCode result;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;   // with its dot
};

TEST_F(SpecTest, ParseSplitsPartsWithDefaults) {
    // A text without a drive or directory takes both from the default directory, which gains a
    // closing backslash if it lacks one. Once a drive is typed, the default is left out, so
    // "D:REPORT" has no directory. A typed extension wins over the default, and a dot inside a
    // directory name does not start one.
    const ParseCase cases[] = {
        {"D:REPORT", "C:\\WORK\\", nullptr, 0, "D:", "", "REPORT", ""},
        {"REPORT", "C:\\WORK\\", nullptr, 0, "C:", "\\WORK\\", "REPORT", ""},
        {"REPORT", "C:\\WORK", nullptr, 0, "C:", "\\WORK\\", "REPORT", ""},
        {"A\\B.X\\NAME", nullptr, nullptr, 0, "", "A\\B.X\\", "NAME", ""},
        {"NAME.", nullptr, nullptr, 0, "", "", "NAME", "."},
        {"NAME", nullptr, "CW4", 0, "", "", "NAME", ".CW4"},
        {"\\DIR\\", nullptr, "CW4", 0, "", "\\DIR\\", "", ".CW4"},
        {"C:/X/Y.CW3", "D:\\", "CW4", 0, "C:", "/X/", "Y", ".CW3"},
        {"NINECHARS.CW4", nullptr, nullptr, kErrFileTooLong, "", "", "", ""},
        {"C:BAD:NAME", nullptr, nullptr, kErrFileBadPath, "", "", "", ""},
        {"MY FILE.CW4", nullptr, nullptr, 0, "", "", "MY FILE", ".CW4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FileSpec s;
        ASSERT_EQ(FileSpecParse(&s, c.text, c.defaultDir, c.defaultExt), c.result);
        // A failed parse must leave an empty spec, so the expected parts of such a row are not
        // looked at.
        if (c.result) {
            EXPECT_TRUE(FileSpecIsEmpty(&s));
            continue;
        }
        EXPECT_EQ(std::string(s.text, s.driveLen), c.drive);
        EXPECT_EQ(std::string(s.text + s.dirOff, s.dirLen), c.dir);
        EXPECT_EQ(Part(s, 2), c.name);
        EXPECT_EQ(std::string(s.text + s.extOff, s.extLen), c.ext);
        // The parts follow one another without gaps.
        EXPECT_EQ(s.dirOff, s.driveLen);
        // Code that edits one part relies on this chain of offsets. For "C:\WORK\REPORT" the
        // directory starts at 2, the name at 2 + 6 = 8 and the extension at 8 + 6 = 14, which is
        // also the text length.
        EXPECT_EQ(s.nameOff, s.dirOff + s.dirLen);
        EXPECT_EQ(s.extOff, s.nameOff + s.nameLen);
        EXPECT_EQ(std::strlen(s.text), static_cast<size_t>(s.extOff + s.extLen));
    }
}

TEST_F(SpecTest, LimitsDependOnNameMode) {
    struct Case {
        const char* text;
        uint16_t mode;
        ErrCode result;
        const char* whole;
    };
    std::string dir65 = "\\" + std::string(63, 'A') + "\\X";   // directory part of 65 characters
    std::string longPath = "\\" + std::string(150, 'B') + "\\FILE.CW4";
    // The DOS mode cuts an overlong name or extension, so ABCD becomes ABC, where the strict mode
    // returns an error. Directories are not cut: 65 characters are refused. The 160-character path
    // breaks the directory limit too but reports the whole text as too long.
    const Case cases[] = {
        {"NAME.ABCD", kFileNameModeDos, 0, "NAME.ABC"},
        {"NAME.ABCD", kFileNameModeStrict, kErrFileExtLong, ""},
        {dir65.c_str(), kFileNameModeDos, kErrFileDirLong, ""},
        {longPath.c_str(), kFileNameModeDos, kErrFileTooLong, ""},
        {"~:\\TOOLONGNAME.CW4", kFileNameModeDos, 0, "~:\\TOOLONGN.CW4"},
        {"~:\\TOOLONGNAME.CW4", kFileNameModeStrict, kErrFileNameLong, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The parser reads the mode from this global and not from an argument, so it has to be set
        // first.
        FileNameMode = c.mode;
        FileSpec s;
        ASSERT_EQ(FileSpecFromText(&s, c.text), c.result);
        if (!c.result) {
            EXPECT_EQ(Part(s, 0), c.whole);
        }
    }
}

TEST_F(SpecTest, TildeNamesNeverTouchTheDisk) {
    FileSpec s;
    ASSERT_EQ(FileSpecParseFull(&s, "~:\\NOWHERE\\MEMO.CW4", "D:\\", nullptr), 0);
    EXPECT_EQ(Part(s, 0), "~:\\NOWHERE\\MEMO.CW4");
    // Here 0 means "found" although no such file exists; for a "~:" name the result says nothing
    // about the disk.
    EXPECT_EQ(FileExists(&s), 0);
}

TEST_F(SpecTest, RenderingSelectorsAndDirectoryText) {
    FileSpec s = Spec("D:\\SUB\\BOOK.CW4");
    // Selector 0 is the whole text, 1 the name with extension, 2 the name alone, 3 the extension
    // without its dot, although extLen counts the dot.
    const char* expected[] = {"D:\\SUB\\BOOK.CW4", "BOOK.CW4", "BOOK", "CW4"};
    for (int sel = 0; sel < 4; ++sel) {
        EXPECT_EQ(Part(s, sel), expected[sel]);
    }
    FileSpec noExt = Spec("D:\\BOOK");
    EXPECT_EQ(Part(noExt, 3), "");
    EXPECT_EQ(FileSpecText(nullptr, &s, 0), 0);

    char buf[160];
    FileSpecDirText(buf, &s, false);
    EXPECT_STREQ(buf, "D:\\SUB");
    FileSpecDirText(buf, &s, true);
    EXPECT_STREQ(buf, "D:\\SUB\\");
    FileSpec rootSpec = Spec("D:\\BOOK.CW4");
    // The root keeps its backslash even when none is asked for, because "D:" alone means the
    // current directory of that drive.
    FileSpecDirText(buf, &rootSpec, false);
    EXPECT_STREQ(buf, "D:\\");
}

TEST_F(SpecTest, EditingParts) {
    FileSpec s = Spec("D:\\A\\B\\BOOK.CW4");
    ASSERT_EQ(FileSpecSetExt(&s, nullptr, "CW3", false), 0);
    EXPECT_EQ(Part(s, 0), "D:\\A\\B\\BOOK.CW4");   // kept: not forced
    ASSERT_EQ(FileSpecSetExt(&s, "NEW", "CW3", true), 0);
    EXPECT_EQ(Part(s, 0), "D:\\A\\B\\NEW.CW3");
    ASSERT_EQ(FileSpecSetExt(&s, nullptr, "", true), 0);
    EXPECT_EQ(Part(s, 0), "D:\\A\\B\\NEW");
    // Takes the drive and directory from the path and ignores its last part, so X.Y does not
    // replace the name NEW.
    ASSERT_EQ(FileSpecSetDir(&s, "C:\\OTHER\\X.Y"), 0);
    EXPECT_EQ(Part(s, 0), "C:\\OTHER\\NEW");
    FileSpec p = Spec("D:\\A\\B\\BOOK.CW4");
    EXPECT_EQ(FileSpecParentDir(&p), 1);
    EXPECT_EQ(Part(p, 0), "D:\\A\\BOOK.CW4");
    EXPECT_EQ(FileSpecParentDir(&p), 1);
    EXPECT_EQ(Part(p, 0), "D:\\BOOK.CW4");
    // At the root there is nothing left to remove; the 0 lets a caller climb in a loop until it
    // stops.
    EXPECT_EQ(FileSpecParentDir(&p), 0);
    EXPECT_EQ(FileSpecSize(&p), std::strlen(p.text) + 17);
}

TEST_F(SpecTest, EqualityComparesOnlyPartsBothHave) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // A part missing on one side is ignored, but an empty spec equals only another empty one. By
    // this rule "BOOK.CW4" matches the same name in two different directories that do not match
    // each other, so the comparison cannot serve for sorting or lookup keys.
    const Case cases[] = {
        {"D:\\DIR\\BOOK.CW4", "BOOK.CW4", true},
        {"D:\\DIR\\BOOK.CW4", "D:\\DIR\\BOOK.TXT", false},
        {"D:\\DIR\\BOOK.CW4", "C:\\DIR\\BOOK.CW4", false},
        {"D:\\DIR\\BOOK.CW4", "D:\\OTHER\\BOOK.CW4", false},
        {"", "", true},
        {"", "BOOK.CW4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        FileSpec a, b;
        ASSERT_EQ(FileSpecFromText(&a, c.a), 0);
        ASSERT_EQ(FileSpecFromText(&b, c.b), 0);
        EXPECT_EQ(FileSpecEqual(&a, &b), c.equal);
    }
}

TEST_F(SpecTest, CompletionMakesPathsAbsoluteAndCanonical) {
    std::filesystem::create_directories(root / "Work" / "Deep");
    ASSERT_EQ(DosChangeDir("D:\\WORK"), 0);
    FileSpec s;
    ASSERT_EQ(FileSpecParseFull(&s, "deep\\book.cw4", nullptr, nullptr), 0);
    // Directories take the spelling found on disk, so "deep" becomes "Deep". The file does not
    // exist, and its name stays as typed.
    EXPECT_EQ(Part(s, 0), "D:\\Work\\Deep\\book.cw4");
    ASSERT_EQ(FileSpecParseFull(&s, "plain.cw4", nullptr, nullptr), 0);
    EXPECT_EQ(Part(s, 0), "D:\\Work\\plain.cw4");
    // A failed completion leaves the spec as parsed and the directory as it was.
    ASSERT_EQ(FileSpecParse(&s, "\\MISSING\\X.CW4", nullptr, nullptr), 0);
    EXPECT_EQ(FileSpecComplete(&s), kErrFileBadDir);
    EXPECT_EQ(Part(s, 0), "\\MISSING\\X.CW4");
    FileSpec cur;
    ASSERT_EQ(FileSpecCurrentDir(&cur), 0);
    EXPECT_EQ(Part(cur, 0), "D:\\Work\\");
}

TEST_F(SpecTest, WildParseReportsPatternsAndKeywords) {
    struct Case {
        const char* text;
        int mode;
        const char* whole;
    };
    // A directory without a name counts as a pattern, just like a "*". A word after the file name
    // selects a keyword mode and is removed from the spec.
    const Case cases[] = {
        {"D:\\*.CW4", kFileWildPattern, "D:\\*.CW4"},
        {"D:\\", kFileWildPattern, "D:\\"},
        {"D:\\BOOK.CW4", kFileWildPlain, "D:\\BOOK.CW4"},
        {"D:\\BOOK.CW4 p\xE5 X", kFileWildKeyword2, "D:\\BOOK.CW4"},
        {"D:\\BOOK.CW4 som", kFileWildKeyword1, "D:\\BOOK.CW4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FileSpec s;
        int mode = -1;
        ASSERT_EQ(FileSpecParseWild(&s, c.text, "D:\\", &mode), 0);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(Part(s, 0), c.whole);
    }
}

TEST_F(SpecTest, FindWithDefaultsTriesExtensionsInOrder) {
    MakeFile("ONLY.CW3", "x");
    MakeFile("BOTH.CW4", "x");
    MakeFile("BOTH.CW3", "x");
    struct Case {
        const char* name;
        ErrCode result;
        const char* found;
    };
    const Case cases[] = {
        {"ONLY", 0, "D:\\ONLY.CW3"},
        {"BOTH", 0, "D:\\BOTH.CW4"},
        {"NONE", kErrFileNoFile, nullptr},
        {"~:\\X", 0, "~:\\X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileSpec s;
        ASSERT_EQ(FileFindWithDefaults(c.name, &s, nullptr, false), c.result);
        if (c.found) {
            // Compares only the start, so an extension added to "~:\X" by the search would not
            // fail the case.
            EXPECT_EQ(Part(s, 0).substr(0, std::strlen(c.found)), c.found);
        }
    }
    // A plain read extension is the only one tried.
    ASSERT_EQ(FileSetReadExt("CW3"), 0);
    FileSpec s;
    ASSERT_EQ(FileFindWithDefaults("BOTH", &s, nullptr, false), 0);
    EXPECT_EQ(Part(s, 3), "CW3");
}

TEST_F(SpecTest, ResolvingANameToOpenOrCreate) {
    MakeFile("THERE.CW4", "x");
    FileId other = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\TAKEN.CW4", &other), 0);
    struct Case {
        const char* name;
        ErrCode result;
        const char* spec;
    };
    const Case cases[] = {
        {"NEW", 0, "D:\\NEW.CW4"},
        {"THERE", 2, "D:\\THERE.CW4"},   // exists: the caller asks before replacing
        {"TAKEN", kErrFileIsOpen, "D:\\TAKEN.CW4"},
        {"C:BAD:X", kErrFileBadPath, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The spec goes into the shared FileOpenSpec, so it has to be read before the next call.
        // It is filled in even for the results 2 and kErrFileIsOpen. TAKEN has no disk file; its
        // entry in the open list is enough to refuse it.
        EXPECT_EQ(FileResolveOpenName(c.name), c.result);
        if (c.spec[0]) {
            EXPECT_EQ(Part(*FileOpenSpec(), 0), c.spec);
        }
    }
}

TEST_F(SpecTest, AutomaticNamesAndTemporaryFiles) {
    char name[16];
    EXPECT_EQ(FileAutoName(name, 7), 0);
    EXPECT_STREQ(name, "FILE0007");
    EXPECT_EQ(FileAutoName(name, 10000), kErrNumberOutOfRange);
    FileSpec a = Spec("D:\\FILE0012.CW4");
    FileSpec b = Spec("D:\\FILE12.CW4");
    FileSpec c = Spec("D:\\FILE0012.TXT");
    EXPECT_TRUE(FileSpecIsAutoName(&a));
    EXPECT_FALSE(FileSpecIsAutoName(&b));
    EXPECT_FALSE(FileSpecIsAutoName(&c));

    MakeFile("FILE0000.CW3");
    FileSpec t;
    FileHandle h;
    // FILE0000.CW3 already exists, so the next free number, 1, is used and the file is created at
    // once and held.
    ASSERT_EQ(FileMakeTemp(&t, &h, 0), 0);
    EXPECT_EQ(Part(t, 1), "FILE0001.CW3");
    EXPECT_TRUE(h.flags & kFileHeld);
    EXPECT_TRUE(Exists("FILE0001.CW3"));
    EXPECT_EQ(FileRelease(&h), 0);

    // A temporary file of the other kind lands in the temporary directory.
    std::filesystem::create_directories(root / "TMP");
    setenv("TEMP", (root / "TMP").c_str(), 1);
    FileHandle th;
    ASSERT_EQ(FileMakeTemp(&t, &th, 1), 0);
    EXPECT_EQ(Part(t, 3), "TMP");
    EXPECT_EQ(Part(t, 2).substr(0, 4), "~DBF");
    EXPECT_EQ(FileWrite(&th, "x", 1), 0);
    EXPECT_EQ(FileCloseForce(&th), 0);
    EXPECT_TRUE(std::filesystem::exists(root / "TMP" / (Part(t, 1))));
    // The environment belongs to the whole process, so a leftover TEMP would reach later tests.
    unsetenv("TEMP");
}

TEST_F(SpecTest, DirectorySettersCheckTheDirectory) {
    std::filesystem::create_directories(root / "DATA");
    EXPECT_EQ(FileSetDefaultDir("D:\\DATA", 78), 0);
    char buf[160];
    FileGetDirText(buf, kFileDirDefault);
    EXPECT_STREQ(buf, "D:\\DATA\\");
    EXPECT_EQ(FileSetDefaultDir("D:\\NOPE", 78), kErrFileBadDir);
    FileGetDirText(buf, kFileDirDefault);
    // The refused directory has not replaced the earlier one, so a caller need not restore it
    // after an error.
    EXPECT_STREQ(buf, "D:\\DATA\\");
    EXPECT_EQ(FileDirExists("D:\\DATA"), 0);
    EXPECT_EQ(FileDirExists("D:\\NOPE"), kErrFileBadDir);
    EXPECT_EQ(FileCheckNameChars("GOOD"), 0);
    EXPECT_EQ(FileCheckNameChars("BAD*"), kErrFileBadChar);
}

TEST_F(SpecTest, RecordBytesAreCheckedWhenRead) {
    FileSpec s = Spec("D:\\DIR\\BOOK.CW4");
    uint8_t bytes[kFileSpecBytes];
    FileSpecToBytes(&s, bytes);
    EXPECT_EQ(bytes[6], 5);   // directory length, little-endian
    FileSpec back;
    ASSERT_EQ(FileSpecFromBytes(&back, bytes, sizeof bytes), 0);
    EXPECT_EQ(Part(back, 0), Part(s, 0));
    bytes[10] = 200;   // name length past the text
    EXPECT_EQ(FileSpecFromBytes(&back, bytes, sizeof bytes), kErrFileBadPath);
    // Writes the bytes afresh to undo the damaged name length, so that the short size is the one
    // reason left for the refusal.
    FileSpecToBytes(&s, bytes);
    EXPECT_EQ(FileSpecFromBytes(&back, bytes, 20), kErrFileBadPath);   // text cut short
}

}  // namespace
