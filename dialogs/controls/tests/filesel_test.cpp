// The file-selection controls on a page of their own over a folder tree made
// for the test and mapped as drive D:: names with blanks and æøå, a
// dangling link and a folder nobody may read. The lists show what the
// directory holds (against the platform's own directory search), typed
// patterns and directories relist them, ".." goes up and stays at the
// root, a chosen file shows its date, time and size, and a typed name is
// taken with OK.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/controls/controls.h"
#include "dialogs/controls/tests/page_fixture.h"
#include "platform/dos/dos.h"
#include "platform/screen/testapi.h"

namespace {

using pagefixture::Control;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// The values are positions in Controls() and the indices that Object() and Item() take, so the two
// lists must keep the same order. SetUp loops from kName to kLabel, so a new file-selection
// control belongs before kOk.
enum : uint16_t { kName, kFiles, kDirs, kDrives, kLabel, kOk };

int g_pressed = 0;

std::vector<Control> Controls() {
    return {
        {kSlotFileNameEdit, 101, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8, 8, 150, 12},
        {kSlotFileList, 102, "Gimlistbox", "", kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 8,
         24, 70, 80},
        {kSlotDirList, 103, "Gimlistbox", "", kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 88,
         24, 70, 80},
        {kSlotDriveCombo, 104, "Ridirero", "", kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 88, 108, 70, 60},
        {kSlotDirLabel, 105, "Viroduvir", "", kChild | SS_LEFT, 8, 126, 150, 10},
        {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 8, 40, 14},
    };
}

// SetUp builds the tree, maps it and only then loads the page, because the controls list drive D:
// while the page is being prepared. The helpers below drive the controls by messages sent to their
// objects, not by mouse or keys.
struct FileSelect : pagefixture::Page {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // trees. TearDown deletes whatever this names.
    std::string folder;
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/filesel" + std::to_string(::getpid());
        ::mkdir(folder.c_str(), 0700);
        for (const char* dir : {"data", "l\xC3\xA5st", "med blank"}) ::mkdir((folder + "/" + dir).c_str(), 0700);
        // The last two names need their directories, made just above. Each file holds five bytes,
        // the size that the label test looks for.
        for (const char* name : {"a.txt", "b.txt", "budsjett.wk4", "l\xC3\xB8nn.wk4", "Budsjett 1996.wk4",
                                 "data/inne.wk4", "med blank/x.txt"}) {
            std::ofstream(folder + "/" + name) << "12345";
        }
        ::symlink((folder + "/borte").c_str(), (folder + "/borte.wk4").c_str());
        ::chmod((folder + "/l\xC3\xA5st").c_str(), 0);
        // Drives count from A: as 0, so 3 is D:.
        ASSERT_EQ(DosMapDrive(3, folder.c_str()), DOSERR_OK);
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), kName, 220, 140));
        // The link to the OK button's object is what the test of a typed file name relies on when
        // it expects the focus on OK.
        for (uint16_t i = kName; i <= kLabel; ++i) DlgWr16(Object(i), kObjDefaultLink, pagefixture::ObjectAt(kOk));
        // The edit starts with the pattern of the page's drive.
        DlgSend(Object(kName), 0, 12, 0, 0, pagefixture::FarText("d:\\*.*"));
        // Sent only after each control has its link and the edit has its pattern, and before the
        // page is shown.
        for (uint16_t i = kName; i <= kLabel; ++i) DlgSend(Object(i), 0, kDlgMsgCreated2, 0, 0, 0);
        ASSERT_NO_FATAL_FAILURE(Show());
        g_pressed = 0;
    }
    // The page goes first, while its drive is still mapped. The locked folder gets its mode back
    // before rm has to open it.
    void TearDown() override {
        pagefixture::Page::TearDown();
        DosMapDrive(3, nullptr);
        ::chmod((folder + "/l\xC3\xA5st").c_str(), 0700);
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    // Returns the texts in the list's own order, so a position in the result is also the index for
    // LB_SETCURSEL. A negative count gives an empty result.
    std::vector<std::string> Items(uint16_t i) {
        std::vector<std::string> out;
        const int16_t n = DlgSend(Object(i), 0, LB_GETCOUNT, 0, 0, 0);
        for (int16_t k = 0; k < n; ++k) {
            // The message takes a 32-bit far address, so the text goes into a block that MemFarOf
            // can name and is copied out before the block is freed.
            char* b = static_cast<char*>(MemAllocBlock(514));
            DlgSend(Object(i), 0, LB_GETTEXT, 0, static_cast<uint16_t>(k), MemFarOf(b));
            out.push_back(b);
            MemFreeBlock(b);
        }
        return out;
    }
    // What the platform's directory search finds for a pattern (DOS set),
    // shown lowered in the Windows set, as the lists show it.
    static std::vector<std::string> Found(const std::string& pattern, bool dirs) {
        std::vector<std::string> out;
        DosFindData f;
        for (DosErr e = DosFindFirst(pattern.c_str(), dirs ? DOS_ATTR_DIRECTORY : DOS_ATTR_NORMAL, &f); e == 0;
             e = DosFindNext(&f)) {
            // A search for directories may return plain files too, so an entry stays only if its
            // directory bit agrees with dirs: a.txt, without the bit, is dropped when dirs is
            // true. "." is dropped, but ".." is kept if the search reports it.
            if (((f.attributes & DOS_ATTR_DIRECTORY) != 0) != dirs || std::string(f.name) == ".") continue;
            std::string ansi;
            DosOemToAnsi(f.name, &ansi);
            std::vector<char> b(ansi.begin(), ansi.end());
            b.push_back(0);
            AnsiLower(b.data());
            out.push_back(b.data());
        }
        DosFindClose(&f);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Found() sorts by byte value, which need not be the order of an LBS_SORT list, so both sides
    // are brought to the same order before they are compared.
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Message 13 fills the block with the edit's text; message 12, used in SetUp and Type(),
    // replaces it.
    std::string Edit() {
        char* b = static_cast<char*>(MemAllocBlock(1538));
        DlgSend(Object(kName), 0, 13, 0, 0, MemFarOf(b));
        std::string s = b;
        MemFreeBlock(b);
        return s;
    }
    // Replaces the whole text and has the edit accept it, then lets pending messages run so that
    // the checks see the settled page.
    void Type(const char* text) {
        DlgSend(Object(kName), 0, 12, 0, 0, pagefixture::FarText(text));
        DlgSend(Object(kName), 0, kCtlMsgAccept, 0, 0, 0);
        UserRunUntilIdle();
    }
    // The entry is selected first because the notification carries only its code, 2, and no index.
    // The items are read anew on each call, since every move relists them. A missing name ends
    // only this helper; the calling test records the failure and goes on.
    void DoubleClickDir(const char* name) {
        const std::vector<std::string> dirs = Items(kDirs);
        auto at = std::find(dirs.begin(), dirs.end(), name);
        ASSERT_NE(at, dirs.end()) << name;
        DlgSend(Object(kDirs), 0, LB_SETCURSEL, 0, static_cast<uint16_t>(at - dirs.begin()), 0);
        DlgSend(Object(kDirs), 0, kDlgMsgNotify, 0, 2, 0);
        UserRunUntilIdle();
    }
    std::string Label() {
        char text[200] = {};
        UserRunUntilIdle();
        GetWindowText(Item(kLabel), text, sizeof text);
        return text;
    }
};

TEST_F(FileSelect, TheListsShowWhatTheDirectoryHolds) {
    EXPECT_EQ(Edit(), "d:\\*.*");
    EXPECT_EQ(Sorted(Items(kFiles)), Found("D:\\*.*", false));
    EXPECT_EQ(Sorted(Items(kDirs)), Found("D:\\*.*", true));
    UserRunUntilIdle();
    const char* tmp = std::getenv("TMPDIR");
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/controls_file_lists.png").c_str());
    const std::vector<std::string> files = Items(kFiles);
    // Fixed names make sure that the comparison above did not merely match two empty lists. The
    // file made with the UTF-8 bytes C3 B8 must appear with the single byte F8 of the Windows set.
    for (const char* plain : {"a.txt", "b.txt", "budsjett.wk4", "l\xF8nn.wk4"}) {
        EXPECT_NE(std::find(files.begin(), files.end(), plain), files.end()) << plain;
    }
    // A root has no way up; no entry names a path outside the directory.
    const std::vector<std::string> dirs = Items(kDirs);
    EXPECT_EQ(std::find(dirs.begin(), dirs.end(), ".."), dirs.end());
    for (const std::string& n : files) EXPECT_EQ(n.find_first_of("\\/:"), std::string::npos) << n;
    for (const std::string& n : dirs) EXPECT_EQ(n.find_first_of("\\/:"), std::string::npos) << n;
    // Only mapped drives are offered, and D: is chosen.
    char drive[8] = {};
    const int16_t current = DlgSend(Object(kDrives), 0, CB_GETCURSEL, 0, 0, 0);
    ASSERT_GE(current, 0);
    char* b = static_cast<char*>(MemAllocBlock(514));
    DlgSend(Object(kDrives), 0, CB_GETLBTEXT, 0, static_cast<uint16_t>(current), MemFarOf(b));
    std::snprintf(drive, sizeof drive, "%s", b);
    MemFreeBlock(b);
    EXPECT_STREQ(drive, "D:");
    for (int16_t i = 0; i < DlgSend(Object(kDrives), 0, CB_GETCOUNT, 0, 0, 0); ++i) {
        char* t = static_cast<char*>(MemAllocBlock(514));
        DlgSend(Object(kDrives), 0, CB_GETLBTEXT, 0, static_cast<uint16_t>(i), MemFarOf(t));
        // The letter is turned back into a drive number, 'D' - 'A' = 3, and a mapped drive has a
        // folder.
        EXPECT_FALSE(DosDriveFolder(t[0] - 'A').empty()) << t;
        MemFreeBlock(t);
    }
}

TEST_F(FileSelect, ATypedPatternRelistsTheFilesAndStaysThePattern) {
    Type("*.txt");
    EXPECT_EQ(Items(kFiles), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_STREQ(FileSelectPattern(), "*.txt");
    EXPECT_EQ(Edit(), "d:\\*.txt");
    // A directory typed lists it by the same pattern.
    Type("d:\\data");
    // The only file in data is inne.wk4, so an empty list shows that *.txt was carried over into
    // the new directory.
    EXPECT_TRUE(Items(kFiles).empty());
    EXPECT_STREQ(FileSelectPath(), "d:\\data\\*.txt");
    Type("*.wk4");
    EXPECT_EQ(Items(kFiles), (std::vector<std::string>{"inne.wk4"}));
}

TEST_F(FileSelect, DoubleClickingADirectoryGoesInAndDotDotComesBackUpButNotPastTheRoot) {
    DoubleClickDir("data");
    EXPECT_EQ(Items(kFiles), (std::vector<std::string>{"inne.wk4"}));
    EXPECT_EQ(Items(kDirs), (std::vector<std::string>{".."}));
    EXPECT_EQ(Edit(), "d:\\data\\*.*");
    DoubleClickDir("..");
    EXPECT_EQ(Edit(), "d:\\*.*");
    EXPECT_EQ(Sorted(Items(kFiles)), Found("D:\\*.*", false));
    // ".." handed in at the root stays at the root.
    DlgSend(Object(kName), 0, kFileSelDirectory, 0, 0, pagefixture::FarText(".."));
    EXPECT_EQ(Edit(), "d:\\*.*");
    // A name that would leave the directory is not followed.
    DlgSend(Object(kName), 0, kFileSelDirectory, 0, 0, pagefixture::FarText("..\\..\\etc"));
    EXPECT_EQ(Edit(), "d:\\*.*");
}

TEST_F(FileSelect, AFolderNobodyMayReadListsWhatCanBeRead) {
    // The folder is listed as a directory; going in never fails, and a
    // folder that cannot be read shows empty lists.
    const std::vector<std::string> dirs = Items(kDirs);
    std::string locked;
    for (const std::string& d : dirs) {
        // Only one folder of the tree starts with l, so the first letter finds it without spelling
        // the next one in the Windows set.
        if (d.rfind("l", 0) == 0) locked = d;
    }
    ASSERT_FALSE(locked.empty());
    DoubleClickDir(locked.c_str());
    // Root can read the folder whatever its mode, so the checks are left out for it.
    if (::geteuid() != 0) {
        EXPECT_TRUE(Items(kFiles).empty());
        EXPECT_TRUE(Items(kDirs).empty() || Items(kDirs) == std::vector<std::string>{".."});
    }
    DoubleClickDir("..");
    EXPECT_EQ(Edit(), "d:\\*.*");
}

TEST_F(FileSelect, ChoosingAFileShowsItsDateTimeAndSize) {
    const std::vector<std::string> files = Items(kFiles);
    auto at = std::find(files.begin(), files.end(), "a.txt");
    ASSERT_NE(at, files.end());
    DlgSend(Object(kFiles), 0, LB_SETCURSEL, 0, static_cast<uint16_t>(at - files.begin()), 0);
    DlgSend(Object(kFiles), 0, kDlgMsgNotify, 0, 7, 0);
    EXPECT_EQ(Edit(), "d:\\a.txt");
    const std::string label = Label();
    EXPECT_NE(label.find(" 5 byte"), std::string::npos) << label;
    // The date and time depend on when the test runs, so it is only checked that the label holds
    // more than the size.
    EXPECT_GT(label.size(), std::string(" 5 byte").size());
}

TEST_F(FileSelect, ATypedFileNameIsTakenWithOk) {
    // The focus starts in the edit, so finding it on OK afterwards proves that accepting the name
    // moved it.
    SetFocus(Item(kName));
    Type("b.txt");
    EXPECT_EQ(GetFocus(), Item(kOk)) << "the page's default button takes it";
    // The edit keeps the name as typed, while the full path is held by FileSelectPath().
    EXPECT_EQ(Edit(), "b.txt");
    EXPECT_STREQ(FileSelectPath(), "d:\\b.txt");
}

// Needs no page, only a mapped drive. The result is 3 for a pattern or a directory, which gets *.*
// added, 0 for a plain file and -1 when the path does not fit. In d:\tmp\..\..\x.wk4 the first
// ".." removes tmp and the second finds nothing above the root, which leaves d:\x.wk4.
TEST(FileSelectResolve, TextsNamePlainFilesOrPatternsAndDirectories) {
    DosMapDrive(3, "/");
    struct Case {
        const char* text;
        int16_t result;
        const char* path;
    } cases[] = {
        {"d:\\*.wk4", 3, "d:\\*.wk4"},
        {"d:\\tmp\\", 3, "d:\\tmp\\*.*"},
        {"d:\\tmp\\..\\..\\x.wk4", 0, "d:\\x.wk4"},
        {"d:\\a?c.txt", 3, "d:\\a?c.txt"},
    };
    for (const Case& c : cases) {
        char path[512] = {};
        EXPECT_EQ(FileSelectResolve(c.text, path, sizeof path), c.result) << c.text;
        EXPECT_STREQ(path, c.path) << c.text;
    }
    // The path needs 11 characters and a closing zero, far more than these 4 bytes.
    char tiny[4] = {};
    EXPECT_EQ(FileSelectResolve("d:\\long.txt", tiny, sizeof tiny), -1);
    // The mapping outlives the test unless it is removed here.
    DosMapDrive(3, nullptr);
}

}  // namespace
