// Files dragged from the Linux file manager and dropped on the program's
// window open as File Open opens them, the last of a drop first. A file that
// cannot open says why in File Open's box, and the others of the same drop
// still open.
#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"
#include "platform/dos/dos.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using DroppedFiles = SessionSteps;

std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The paths of the open files, in upper case.
std::set<std::string> OpenPaths() {
    std::set<std::string> paths;
    for (int i = 0; i < FileCount(); ++i) {
        const char* p = FileGetPath(FileNumberAt(i));
        if (p != nullptr && *p != 0) paths.insert(Upper(p));
    }
    return paths;
}

// The last part of a DOS path.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TEST_F(DroppedFiles, EachDroppedFileOpensAndOneThatCannotSaysWhy) {
    Entry("42", VK_DOWN);
    SaveAs("kilde");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::filesystem::path saved = root / "KILDE.CW4";
    ASSERT_TRUE(std::filesystem::exists(saved));
    const std::filesystem::path data = root / "data";
    std::filesystem::create_directories(data / "mappe.cw4");
    for (const char* name : {"en.cw4", "a.cw4", "b.cw4", "c.cw4", "d.cw4", "e.cw4", "f.cw4",
                             "årsoppgjør for bæø.cw4"}) {
        std::filesystem::copy_file(saved, data / name);
    }
    std::ofstream(data / "notat.cw4", std::ios::binary) << "ingen regneark";
    std::filesystem::copy_file(saved, data / "\xC4\x89.cw4");  // a letter the Windows set lacks
    // A folder deep enough that a worksheet in it has a DOS name of 200 bytes.
    std::filesystem::path deep = data;
    std::string dos;
    ASSERT_TRUE(KrnHostToDos(deep.c_str(), &dos));
    // Folders of short names (a long one reads as its short form) up to 191
    // bytes, then "\\LANG.CW4".
    for (size_t rest = 191 - dos.size(); rest > 0;) {
        const size_t letters = rest >= 11 ? 8 : rest <= 9 ? rest - 1 : 4;
        deep /= std::string(letters, 'M');
        rest -= letters + 1;
    }
    std::filesystem::create_directories(deep);
    const std::filesystem::path longName = deep / "LANG.CW4";
    std::filesystem::copy_file(saved, longName);
    ASSERT_TRUE(KrnHostToDos(longName.c_str(), &dos));
    ASSERT_EQ(dos.size(), 200u) << dos;

    std::string alias;
    ASSERT_TRUE(KrnHostToDos((data / "\xC4\x89.cw4").c_str(), &alias));
    alias = BaseName(alias);

    RECT client{};
    GetWindowRect(frame, &client);
    const POINT middle{(client.left + client.right) / 2, (client.top + client.bottom) / 2};

    struct Case {
        const char* what;
        std::vector<std::string> dropped;  // names under data/, or a whole path
        std::vector<std::string> opened;   // base names of the files that open
        std::string current;               // the file current after the drop
        std::string box;                   // a part of the error box's text; "" none
    };
    const Case cases[] = {
        {"one file", {"en.cw4"}, {"EN.CW4"}, "EN.CW4", ""},
        {"two files open from the last to the first", {"a.cw4", "b.cw4"}, {"A.CW4", "B.CW4"}, "A.CW4", ""},
        {"a name with blanks and æøå", {"årsoppgjør for bæø.cw4"}, {""}, "", ""},
        {"a 200-byte name, and the file after it", {longName.string(), "c.cw4"}, {"C.CW4"}, "C.CW4",
         "Navnet er for langt."},
        {"a folder", {"mappe.cw4", "d.cw4"}, {"D.CW4"}, "D.CW4", "MAPPE.CW4"},
        {"a file that is no worksheet", {"notat.cw4", "e.cw4"}, {"E.CW4"}, "E.CW4", "NOTAT.CW4"},
        {"a name the Windows set cannot spell reads by its short form", {"f.cw4", "\xC4\x89.cw4"},
         {"F.CW4", alias}, "F.CW4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::string> before = OpenPaths();
        std::vector<std::string> paths;
        for (const std::string& name : c.dropped) {
            paths.push_back(name[0] == '/' ? name : (data / name).string());
        }
        HeadlessPostDrop(paths, middle.x, middle.y);
        main.RunUntilIdle();
        if (!c.box.empty()) {
            ASSERT_NE(Dialog(), 0);
            EXPECT_NE(Upper(ErrorBoxText()).find(Upper(c.box)), std::string::npos) << ErrorBoxText();
            Shot("dropped_files_box.png");
            Press(VK_RETURN);
            main.RunUntilIdle();
        }
        EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
        std::set<std::string> opened;
        for (const std::string& p : OpenPaths()) {
            if (before.count(p) == 0) opened.insert(BaseName(p));
        }
        if (c.opened.size() == 1 && c.opened[0].empty()) {
            // A long Linux name reads by the DOS name the drive mapping gives it.
            EXPECT_EQ(opened.size(), 1u);
            EXPECT_EQ(At("A:A1"), "N42");
        } else {
            EXPECT_EQ(opened, std::set<std::string>(c.opened.begin(), c.opened.end()));
            EXPECT_EQ(BaseName(Upper(FileGetPath(FileCurrent()))), c.current);
            EXPECT_EQ(At("A:A1"), "N42");
        }
    }
    Shot("dropped_files.png");
}

TEST_F(DroppedFiles, ADropWhileADialogWaitsOpensNothing) {
    Entry("42", VK_DOWN);
    SaveAs("kilde");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::filesystem::path saved = root / "KILDE.CW4";
    const std::filesystem::path other = root / "ANNEN.CW4";
    std::filesystem::copy_file(saved, other);
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    RECT r{};
    GetWindowRect(frame, &r);
    const int before = FileCount();
    for (POINT p : {POINT{r.left + 10, r.bottom - 30}, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}}) {
        HeadlessPostDrop({other.string()}, p.x, p.y);
        main.RunUntilIdle();
        EXPECT_EQ(Dialog(), dlg);
        EXPECT_EQ(FileCount(), before);
    }
    Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    // Once the dialog is gone the same drop opens the file.
    HeadlessPostDrop({other.string()}, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    main.RunUntilIdle();
    EXPECT_EQ(FileCount(), before + 1);
    EXPECT_EQ(BaseName(Upper(FileGetPath(FileCurrent()))), "ANNEN.CW4");
}

}  // namespace
