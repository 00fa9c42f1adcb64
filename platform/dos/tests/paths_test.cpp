/*
 * Checks how DOS paths, Linux paths and drives are turned into each other, and the directory,
 * attribute and search calls built on that. Most tests lay out files with Linux names under the
 * fixture's D: folder, call the layer with DOS spellings, and compare the result with the real
 * entry. The drive map, current directories and code page are shared state: SetUp resets them for
 * fixture tests, while the plain tests call DosResetState themselves. Long Linux names appear
 * through the alias from DosShortName, which the tests compute instead of writing out.
 */
#include "platform/dos/testapi.h"
#include "testsupport/dos_fixture.h"

#include <sys/stat.h>

#include "platform/kernel/system.h"

namespace {

using PathTest = DosDriveTest;

// Runs a table of spellings through DosResolvePath, with the expected location or error for each.
TEST_F(PathTest, ResolvesCaseInsensitivelyInsideTheDrive) {
    MakeFile("Data/Report.CW4", "x");
    MakeFile("Data/Sub/deep.txt", "y");
    // Sets the directory from which the rows without a leading backslash start, such as REPORT.CW4
    // and D:SUB\DEEP.TXT.
    ASSERT_EQ(DosChangeDir("D:\\DATA"), 0);
    // Only the last component may be missing; an absent or non-directory parent is a path error,
    // and so is an empty component. Climbing is judged step by step: DATA\..\DATA stays inside the
    // drive, while DATA\..\..\X leaves it and is refused.
    struct Case {
        const char* dos;
        DosErr err;
        const char* linux;  // below the drive folder
    } cases[] = {
        {"D:\\DATA\\REPORT.CW4", 0, "Data/Report.CW4"},
        {"d:/data/report.cw4", 0, "Data/Report.CW4"},
        {"D:\\Data\\sub\\DEEP.TXT", 0, "Data/Sub/deep.txt"},
        {"D:\\DATA\\..\\DATA\\.\\REPORT.CW4", 0, "Data/Report.CW4"},
        {"REPORT.CW4", 0, "Data/Report.CW4"},             // the drive's current directory
        {"D:SUB\\DEEP.TXT", 0, "Data/Sub/deep.txt"},
        {"..\\DATA\\NEW.CW4", 0, "Data/NEW.CW4"},         // a new last component keeps its spelling
        {"D:\\", 0, ""},
        {"D:\\..\\ETC", DOSERR_PATH_NOT_FOUND, nullptr},  // never above the drive's folder
        {"D:\\DATA\\..\\..\\X", DOSERR_PATH_NOT_FOUND, nullptr},
        {"D:\\NOPE\\X.TXT", DOSERR_PATH_NOT_FOUND, nullptr},
        {"D:\\DATA\\REPORT.CW4\\X", DOSERR_PATH_NOT_FOUND, nullptr},
        {"D:\\DATA\\\\REPORT.CW4", DOSERR_PATH_NOT_FOUND, nullptr},
        {"Q:\\X", DOSERR_INVALID_DRIVE, nullptr},
        {"1:\\X", DOSERR_INVALID_DRIVE, nullptr},
        {"D:\\A*B", DOSERR_INVALID_NAME, nullptr},
        {"D:\\A|B", DOSERR_INVALID_NAME, nullptr},
        {"D:\\...", DOSERR_INVALID_NAME, nullptr},
        {"", DOSERR_PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        std::string linux;
        EXPECT_EQ(DosResolvePath(c.dos, &linux), c.err) << c.dos;
        if (c.err == 0) {
            std::string want = root.string();
            // For the drive root the result is the folder itself, without a trailing slash. The
            // linux field is null in the error rows, so it is read only after the check on err.
            if (*c.linux) want += std::string("/") + c.linux;
            EXPECT_EQ(linux, want) << c.dos;
        }
    }
}

// A canonical path takes the spelling on disk for entries that exist, but shows a long Linux name
// by its alias.
TEST_F(PathTest, CanonicalPathSpellsEntriesAndShortNames) {
    MakeFile("Data/Report.CW4");
    MakeFile("Data/Budget for 2024.cw4");
    MakeFile("\xc3\xa5rets.cw4");  // UTF-8 a-ring: 0x86 in code page 850
    std::string canon;
    ASSERT_EQ(DosCanonicalPath("d:\\data\\report.cw4", &canon), 0);
    EXPECT_EQ(canon, "D:\\Data\\Report.CW4");
    std::string alias = DosShortName("Budget for 2024.cw4");
    ASSERT_EQ(DosCanonicalPath("D:\\DATA\\BUDGET~1.CW4", &canon), DOSERR_OK);  // new name: kept as given
    // BUDGET~1.CW4 looks like an alias but is not the one DosShortName gives, so it names a new
    // file instead of matching the long name by chance.
    EXPECT_EQ(canon, "D:\\Data\\BUDGET~1.CW4");
    ASSERT_EQ(DosCanonicalPath(("D:\\DATA\\" + alias).c_str(), &canon), 0);
    // The canonical form keeps the alias, since the long name is no valid DOS name; only
    // DosResolvePath below leads to the long one.
    EXPECT_EQ(canon, "D:\\Data\\" + alias);
    std::string linux;
    ASSERT_EQ(DosResolvePath(("D:\\DATA\\" + alias).c_str(), &linux), 0);
    EXPECT_EQ(linux, (root / "Data/Budget for 2024.cw4").string());
    // The byte is folded within code page 850 and matched with the UTF-8 name on disk, so both
    // case and encoding differ between the two names.
    ASSERT_EQ(DosResolvePath("D:\\\x8fRETS.CW4", &linux), 0);  // A-ring, folded to a-ring
    EXPECT_EQ(linux, (root / "\xc3\xa5rets.cw4").string());
}

// Drives are numbered from 0 for A:, so D: is 3 and E: is 4.
TEST_F(PathTest, DrivesAndCurrentDirectories) {
    MakeFile("A/B/x.txt");
    std::string dir;
    ASSERT_EQ(DosGetCurrentDir(kD, &dir), 0);
    // The current directory is given without drive letter or leading backslash, which makes the
    // root an empty string.
    EXPECT_EQ(dir, "");
    ASSERT_EQ(DosChangeDir("D:\\a\\b"), 0);
    ASSERT_EQ(DosGetCurrentDir(DOS_CURRENT_DRIVE, &dir), 0);
    // The change was asked for in lower case; the answer has the spelling found on disk.
    EXPECT_EQ(dir, "A\\B");
    EXPECT_EQ(DosChangeDir("D:\\A\\B\\X.TXT"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosChangeDir("D:\\NONE"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosChangeDir(".."), 0);
    ASSERT_EQ(DosGetCurrentDir(kD, &dir), 0);
    EXPECT_EQ(dir, "A");

    // Changing another drive's directory leaves the current drive alone.
    std::filesystem::create_directories(root / "e" / "sub");
    // The last argument marks the drive as removable. E: lies inside D:'s folder, yet each drive
    // keeps a directory of its own.
    ASSERT_EQ(DosMapDrive(4, (root / "e").c_str(), true), 0);
    ASSERT_EQ(DosChangeDir("E:\\SUB"), 0);
    EXPECT_EQ(DosGetCurrentDrive(), kD);
    ASSERT_EQ(DosGetCurrentDir(4, &dir), 0);
    EXPECT_EQ(dir, "sub");
    bool removable = false;
    ASSERT_EQ(DosIsRemovable(4, &removable), 0);
    EXPECT_TRUE(removable);
    ASSERT_EQ(DosIsRemovable(kD, &removable), 0);
    EXPECT_FALSE(removable);
    // 16 is Q:, a valid letter with no folder mapped, whereas 26 below is past Z: and cannot be
    // mapped at all.
    EXPECT_EQ(DosIsRemovable(16, &removable), DOSERR_INVALID_DRIVE);
    EXPECT_EQ(DosSetCurrentDrive(16), DOSERR_INVALID_DRIVE);
    EXPECT_EQ(DosMapDrive(26, "/"), DOSERR_INVALID_DRIVE);
    // A drive needs an absolute path to an existing folder; otherwise its meaning would shift with
    // the process's working directory.
    EXPECT_EQ(DosMapDrive(6, "relative/folder"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosMapDrive(6, (root / "missing").c_str()), DOSERR_PATH_NOT_FOUND);

    DosDiskSpace space;
    ASSERT_EQ(DosDiskFree(kD, &space), 0);
    EXPECT_EQ(space.bytesPerSector, 512);
    EXPECT_GT(space.sectorsPerCluster, 0);
    EXPECT_LE(space.freeClusters, space.totalClusters);
    EXPECT_EQ(DosDiskFree(16, &space), DOSERR_INVALID_DRIVE);
}

// Compares the built-in drive map with one read from CALCORA_DRIVES, which takes effect at
// DosResetState.
TEST(DosDrives, DefaultsAndEnvironmentMap) {
    DosResetState();
    EXPECT_EQ(DosDriveFolder(25), "/");
    EXPECT_FALSE(DosDriveFolder(2).empty());
    EXPECT_EQ(DosGetCurrentDrive(), 2);
    std::string tmp = std::string(std::getenv("CALCORA_HOME"));
    // Entries are parted by semicolons. F: loses its trailing slash, A: gets the removable mark,
    // and C: with an empty folder is unmapped. The entries bad and 1=/ do not stop the others from
    // being used.
    setenv("CALCORA_DRIVES", ("F=" + tmp + "/;A=" + tmp + ",removable;C=;bad;1=/").c_str(), 1);
    DosResetState();
    EXPECT_EQ(DosDriveFolder(5), tmp);
    EXPECT_EQ(DosDriveFolder(0), tmp);
    EXPECT_EQ(DosDriveFolder(2), "");  // unmapped by the setting
    bool removable = false;
    EXPECT_EQ(DosIsRemovable(0, &removable), 0);
    EXPECT_TRUE(removable);
    // The variable must go before the reset, or the reset would read it again and later tests
    // would start with this map.
    unsetenv("CALCORA_DRIVES");
    DosResetState();
}

// Puts directory, rename and delete calls through one sequence on the same few files, then checks
// attributes.
TEST_F(PathTest, DirectoriesDeleteRenameAttributes) {
    MakeFile("OLD.TXT", "1");
    MakeFile("OTHER.TXT", "2");
    std::filesystem::create_directories(root / "e");
    ASSERT_EQ(DosMapDrive(4, (root / "e").c_str()), 0);
    struct Case {
        const char* what;
        DosErr got;
        DosErr want;
    };
    // The calls run while this array is filled, from top to bottom, and each relies on the state
    // left by those above: rmdir, for example, succeeds only after the chdir to the root and the
    // delete. Moving a row changes what later rows should return.
    Case cases[] = {
        {"mkdir", DosMakeDir("D:\\NEWDIR"), 0},
        {"mkdir again", DosMakeDir("d:\\newdir"), DOSERR_ACCESS_DENIED},
        {"mkdir no parent", DosMakeDir("D:\\NO\\DIR"), DOSERR_PATH_NOT_FOUND},
        {"rename across drives", DosRename("D:\\OLD.TXT", "E:\\OLD.TXT"), DOSERR_NOT_SAME_DEVICE},
        {"rename onto another file", DosRename("D:\\OLD.TXT", "D:\\other.txt"), DOSERR_ACCESS_DENIED},
        {"rename missing", DosRename("D:\\NONE.TXT", "D:\\X.TXT"), DOSERR_FILE_NOT_FOUND},
        {"rename into a directory", DosRename("D:\\OLD.TXT", "D:\\NEWDIR\\MOVED.TXT"), 0},
        {"rename spelling only", DosRename("D:\\NEWDIR\\MOVED.TXT", "D:\\NEWDIR\\moved.txt"), 0},
        {"chdir", DosChangeDir("D:\\NEWDIR"), 0},
        {"rmdir current", DosRemoveDir("D:\\NEWDIR"), DOSERR_CURRENT_DIRECTORY},
        {"chdir root", DosChangeDir("D:\\"), 0},
        {"rmdir not empty", DosRemoveDir("D:\\NEWDIR"), DOSERR_ACCESS_DENIED},
        {"delete directory", DosDelete("D:\\NEWDIR"), DOSERR_ACCESS_DENIED},
        {"delete wildcard", DosDelete("D:\\NEWDIR\\*.TXT"), DOSERR_FILE_NOT_FOUND},
        {"delete", DosDelete("D:\\NEWDIR\\MOVED.TXT"), 0},
        {"delete again", DosDelete("D:\\NEWDIR\\MOVED.TXT"), DOSERR_FILE_NOT_FOUND},
        {"rmdir", DosRemoveDir("D:\\NEWDIR"), 0},
        {"rmdir missing", DosRemoveDir("D:\\NEWDIR"), DOSERR_PATH_NOT_FOUND},
    };
    // Only compares the stored results, so a wrong early result is reported together with the rows
    // it upset.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // The refused rename onto this file must have left it in place.
    EXPECT_TRUE(std::filesystem::exists(root / "OTHER.TXT"));
    EXPECT_FALSE(std::filesystem::exists(root / "OLD.TXT"));

    uint8_t attr = 0;
    ASSERT_EQ(DosGetAttributes("D:\\OTHER.TXT", &attr), 0);
    // A newly made file carries the archive attribute and nothing else.
    EXPECT_EQ(attr, DOS_ATTR_ARCHIVE);
    ASSERT_EQ(DosSetAttributes("D:\\OTHER.TXT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE), 0);
    ASSERT_EQ(DosGetAttributes("D:\\OTHER.TXT", &attr), 0);
    EXPECT_EQ(attr, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
    EXPECT_EQ(DosDelete("D:\\OTHER.TXT"), DOSERR_ACCESS_DENIED);  // read-only
    // The directory attribute describes what an entry is, so it cannot be set on a file.
    EXPECT_EQ(DosSetAttributes("D:\\OTHER.TXT", DOS_ATTR_DIRECTORY), DOSERR_ACCESS_DENIED);
    // Clearing read-only is what lets the delete below succeed where the same call was just
    // refused.
    ASSERT_EQ(DosSetAttributes("D:\\OTHER.TXT", DOS_ATTR_NORMAL), 0);
    EXPECT_EQ(DosDelete("D:\\OTHER.TXT"), 0);
    MakeFile(".hidden");
    ASSERT_EQ(DosGetAttributes(("D:\\" + DosShortName(".hidden")).c_str(), &attr), 0);
    // A leading dot in the Linux name shows up as the hidden attribute, without any
    // DosSetAttributes call.
    EXPECT_EQ(attr, DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE);
    ASSERT_EQ(DosGetAttributes("D:\\E", &attr), 0);
    EXPECT_EQ(attr, DOS_ATTR_DIRECTORY);
}

// Lists one folder with different patterns and attribute masks; the expected vectors fix the order
// of the names too.
TEST_F(PathTest, FindFirstAndNext) {
    MakeFile("REPORT.CW4", "12345");
    MakeFile("budget.cw3");
    MakeFile("Budget for 2024.cw4");
    MakeFile("README");
    MakeFile(".secret.cw4");
    MakeFile("SUB/INNER.CW4");
    std::filesystem::create_directories(root / "SUB.CW4");  // a directory that matches
    // Collects all matches of a pattern. A search that finds nothing and one that runs out both
    // have to end with DOSERR_NO_MORE_FILES, so any other error fails here.
    auto list = [](const char* pattern, uint8_t mask, DosErr* first = nullptr) {
        std::vector<std::string> names;
        DosFindData f;
        DosErr err = DosFindFirst(pattern, mask, &f);
        if (first) *first = err;
        while (err == 0) {
            names.emplace_back(f.name);
            err = DosFindNext(&f);
        }
        EXPECT_EQ(err, DOSERR_NO_MORE_FILES);
        return names;
    };
    std::string alias = DosShortName("Budget for 2024.cw4");
    std::string hidden = DosShortName(".secret.cw4");
    using V = std::vector<std::string>;
    EXPECT_EQ(list("D:\\*.CW4", 0), (V{alias, "REPORT.CW4"}));
    // Order goes by the bytes of the names shown, so capitals come first and budget.cw3 follows
    // REPORT.CW4.
    EXPECT_EQ(list("D:\\*.CW?", 0), (V{alias, "REPORT.CW4", "budget.cw3"}));
    // The mask adds kinds of entries to the ordinary files and does not filter those out. With
    // mask 0 the SUB.CW4 directory and the hidden file stay unlisted.
    EXPECT_EQ(list("*.cw4", DOS_ATTR_DIRECTORY), (V{alias, "REPORT.CW4", "SUB.CW4"}));
    EXPECT_EQ(list("D:*.CW4", DOS_ATTR_HIDDEN), (V{alias, "REPORT.CW4", hidden}));
    // A pattern without a dot matches blank extensions only. SUB would fit too, but the mask
    // leaves directories out.
    EXPECT_EQ(list("D:\\*", 0), (V{"README"}));
    EXPECT_EQ(list("D:\\SUB\\*.*", DOS_ATTR_DIRECTORY), (V{".", "..", "INNER.CW4"}));
    // A name without wildcards works as a pattern and returns the entry's own spelling.
    EXPECT_EQ(list("d:\\sub\\inner.cw4", 0), (V{"INNER.CW4"}));

    DosFindData f;
    ASSERT_EQ(DosFindFirst("D:\\report.cw4", 0, &f), 0);
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.attributes, DOS_ATTR_ARCHIVE);
    EXPECT_GE(DosDateYear(f.date), 2020u);
    EXPECT_EQ(DosFindFirst("D:\\*.XYZ", 0, &f), DOSERR_NO_MORE_FILES);
    EXPECT_EQ(DosFindFirst("D:\\NONE\\*.*", 0, &f), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosFindFirst("Q:\\*.*", 0, &f), DOSERR_INVALID_DRIVE);
    // Going on after a failed first search gives the plain end of the list and no stale entry.
    EXPECT_EQ(DosFindNext(&f), DOSERR_NO_MORE_FILES);
}

}  // namespace

namespace {

// Takes the way back, from Linux paths to DOS paths, where more than one drive may contain the
// same folder.
TEST_F(PathTest, LinuxPathsSeenAsDosPaths) {
    MakeFile("Data/Budget for 2024.cw4");
    std::filesystem::create_directories(root / "inner");
    ASSERT_EQ(DosMapDrive(4, (root / "inner").c_str()), 0);
    std::string r = root.string();
    struct Case {
        std::string linux;
        bool ok;
        std::string dos;
    } cases[] = {
        {r, true, "D:\\"},
        {r + "/Data/", true, "D:\\Data"},
        {r + "//Data/./x.cw4", true, "D:\\Data\\x.cw4"},
        {r + "/inner/a.txt", true, "E:\\a.txt"},                // the closest drive wins
        {r + "/Data/Budget for 2024.cw4", true, "D:\\Data\\" + DosShortName("Budget for 2024.cw4")},
        {r + "/Data/../inner", true, "E:\\"},
        {"/usr/lib", true, "Z:\\usr\\lib"},
        {"relative/path", false, ""},
    };
    for (const Case& c : cases) {
        std::string dos;
        EXPECT_EQ(DosPathFromLinux(c.linux.c_str(), &dos), c.ok) << c.linux;
        if (c.ok) {
            EXPECT_EQ(dos, c.dos) << c.linux;
        }
    }
    // A null folder unmaps the drive. Without Z: at the root, paths outside the other drives have
    // no DOS form.
    ASSERT_EQ(DosMapDrive(25, nullptr), 0);
    std::string dos;
    EXPECT_FALSE(DosPathFromLinux("/usr/lib", &dos));  // no drive holds it
}

// Converts between Windows code page 1252 and the current DOS page, which the reset makes 850.
TEST(DosCodePage, AnsiAndOemConversions) {
    DosResetState();
    std::string oem, ansi;
    EXPECT_TRUE(DosAnsiToOem("\xe5rets \xd8l", &oem));  // a-ring, O-slash in 1252
    EXPECT_EQ(oem, "\x86rets \x9dl");
    EXPECT_TRUE(DosOemToAnsi(oem.c_str(), &ansi));
    EXPECT_EQ(ansi, "\xe5rets \xd8l");
    EXPECT_FALSE(DosAnsiToOem("\x80", &oem));  // the euro sign has no place in 850
    // A character without a counterpart makes the call return false, but the output is still
    // filled, with an underscore in its place.
    EXPECT_EQ(oem, "_");
    EXPECT_FALSE(DosOemToAnsi("\xb0", &ansi));  // a shade block has none in 1252
}

// The kernel's path calls must agree with the Dos calls on drives, spelling and the ban on leaving
// a drive's folder.
TEST_F(PathTest, KernelCallsUseTheDriveMap) {
    MakeFile("Data/Report.CW4");
    std::string host;
    ASSERT_TRUE(KrnPathToHost("d:\\data\\report.cw4", nullptr, &host));
    EXPECT_EQ(host, (root / "Data/Report.CW4").string());
    EXPECT_FALSE(KrnPathToHost("D:\\..\\outside", nullptr, &host));
    std::string dos;
    ASSERT_TRUE(KrnHostToDos((root / "Data").c_str(), &dos));
    EXPECT_EQ(dos, "D:\\Data");
}

// Each word is read against a working folder and either becomes a DOS path or stays exactly as
// typed.
TEST_F(PathTest, CommandLineWordsFromLinuxReadAsDosPaths) {
    MakeFile("Data/Budget for 2024.cw4");
    MakeFile("Data/budsjett.cw4");
    std::string r = root.string();
    std::string data = r + "/Data";
    std::string longShort = "D:\\Data\\" + DosShortName("Budget for 2024.cw4");
    // A word with a folder part is taken as a path even if the file is missing; a bare name is
    // converted only if found in cwd, so MANGLER.CW4 stays as it is. A leading slash can mean
    // either: /usr/lib/x.cw4 becomes a Z: path, while /l and /Embedding remain switches. Words
    // already starting with a drive letter are left alone.
    struct Case {
        std::string word;
        std::string cwd;
        std::string read;
    } cases[] = {
        {r + "/Data/budsjett.cw4", "/", "D:\\Data\\budsjett.cw4"},
        {r + "/Data/Budget for 2024.cw4", "/", longShort},
        {r + "/Data/MANGLER.CW4", "/", "D:\\Data\\MANGLER.CW4"},      // missing: still its DOS path
        {"../Data/budsjett.cw4", r + "/Data", "D:\\Data\\budsjett.cw4"},  // relative to the working folder
        {"Data/budsjett.cw4", r, "D:\\Data\\budsjett.cw4"},
        {"./Budget for 2024.cw4", data, longShort},
        {"budsjett.cw4", data, "D:\\Data\\budsjett.cw4"},            // a bare name found here
        {"Budget for 2024.cw4", data, longShort},
        {"MANGLER.CW4", data, "MANGLER.CW4"},                           // a bare name found nowhere
        {"/usr/lib/x.cw4", data, "Z:\\usr\\lib\\x.cw4"},
        {"/l", data, "/l"},                                             // switches stay switches
        {"/Embedding", data, "/Embedding"},
        {"-d", data, "-d"},
        {"-wC:/A.CW4", data, "-wC:/A.CW4"},
        {"C:\\A\\B.CW4", data, "C:\\A\\B.CW4"},                    // DOS paths as they are
        {"D:A.CW4", data, "D:A.CW4"},
        {"", data, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KrnArgumentFromHost(c.word, c.cwd), c.read) << c.word << " in " << c.cwd;
    }
}

}  // namespace
