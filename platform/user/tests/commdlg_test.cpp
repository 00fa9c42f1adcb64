// The common file dialogs driven as a user drives them: typed names,
// patterns and directories, the lists, the prompts, the program's hook, and
// directory listings in list boxes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "fixture.h"
#include "platform/dos/dos.h"
#include "platform/user/commdlg.h"

namespace {

// Each time a modal loop (the dialog or a message box) runs out of input,
// the next step plays the user.
std::vector<std::function<void(HWND)>> g_steps;
size_t g_next = 0;
// Installed as the modal idle hook by the fixture. The index moves on before the step is called,
// so a step that re-entered the loop would play the next one and not itself again. Past the end of
// the list it does nothing; the tests compare g_next with the list's length.
void PlayNext(HWND wnd) {
    if (g_next < g_steps.size()) {
        g_steps[g_next++](wnd);
    }
}

void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        // The cast keeps letters above 0x7F, such as \xF8, from being sign-extended where char is
        // signed.
        HeadlessPostChar(static_cast<uint8_t>(*p));
    }
}
void Press(WORD vk) {
    HeadlessPostKey(vk, true);
    HeadlessPostKey(vk, false);
}
// Types a name into the field (its text is selected when it has the
// focus) and presses Enter.
std::function<void(HWND)> Enter(const char* text) {
    // The step holds the pointer and not a copy of the text, so the text must live until the step
    // is played. The callers pass string literals.
    return [text](HWND dlg) {
        SetFocus(GetDlgItem(dlg, edt1));
        // From 0 to -1 selects the whole text, so the typed name replaces what the field held.
        SendDlgItemMessage(dlg, edt1, EM_SETSEL, 0, MAKELPARAM(0, -1));
        Type(text);
        Press(VK_RETURN);
    };
}
std::function<void(HWND)> Pressing(WORD vk) {
    // The window argument is ignored: the key goes to whatever has the focus, which may be a
    // message box on top of the dialog.
    return [vk](HWND) { Press(vk); };
}

std::string ShortName(const char* linuxName) { return DosShortName(linuxName); }

std::vector<std::string> ListTexts(HWND dlg, int id) {
    std::vector<std::string> out;
    int n = static_cast<int>(SendDlgItemMessage(dlg, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[260] = {};
        SendDlgItemMessage(dlg, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// Gives each test a folder of its own, named after the process id, mapped as drive D: and made
// current, with a few files, one sub-directory and a name too long for DOS. Tests fill g_steps,
// call a dialog function with ofn, and look at file and the recorded state afterwards.
class FileDialogTest : public UserTest {
protected:
    std::string folder;
    UserModalIdleHook previous = nullptr;
    char file[160] = {};
    OPENFILENAME ofn;

    void SetUp() override {
        UserTest::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/fdlg" + std::to_string(::getpid());
        ::mkdir(folder.c_str(), 0700);
        ::mkdir((folder + "/sub").c_str(), 0700);
        for (const char* name : {"a.txt", "b.txt", "c.cw4", "sub/inner.cw4", "Long name.cw4"}) {
            std::ofstream(folder + "/" + name) << "x";
        }
        ASSERT_EQ(DosMapDrive(3, folder.c_str()), DOSERR_OK);  // D:
        ASSERT_EQ(DosSetCurrentDrive(3), DOSERR_OK);
        ASSERT_EQ(DosChangeDir("D:\\"), DOSERR_OK);
        // The hook that was in place is kept and put back in TearDown.
        previous = UserSetModalIdleHook(PlayNext);
        g_steps.clear();
        g_next = 0;
        // Clears boxes recorded by earlier tests, since a test here looks at the last one.
        UserClearMessageBoxes();
        ofn = OPENFILENAME{};
        // Pairs of a label and a pattern, each ended by a NUL; the literal's own closing NUL makes
        // the empty string that ends the list. nFilterIndex counts pairs from 1, so 1 is *.cw4 and
        // 3 is *.*.
        ofn.lpstrFilter = "Regneark (cw4)\0*.cw4\0Tekst (txt)\0*.txt\0Alle filer\0*.*\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    }
    void TearDown() override {
        UserSetModalIdleHook(previous);
        // The current drive leaves D: before its mapping is removed, so the DOS state does not
        // point at a drive that is gone. With 3 as D:, 2 is C:.
        DosSetCurrentDrive(2);
        DosMapDrive(3, nullptr);
        std::system(("rm -rf '" + folder + "'").c_str());
        UserTest::TearDown();
    }
};

// Each case runs one whole dialog. A step is played when the dialog has used up the input of the
// step before, so a case such as "sub" and then "inner.cw4" types the second name only after the
// first has been dealt with.
TEST_F(FileDialogTest, TypedNamesPatternsAndDirectoriesLeadToTheChosenFile) {
    struct Case {
        const char* what;
        bool save;
        DWORD flags;
        const char* defExt;
        std::vector<std::function<void(HWND)>> user;
        BOOL result;
        const char* path;
    };
    const Case cases[] = {
        {"a name in the directory", false, 0, nullptr, {Enter("b.txt")}, TRUE, "D:\\B.TXT"},
        {"the default extension", false, 0, "cw4", {Enter("c")}, TRUE, "D:\\C.CW4"},
        {"into a sub-directory, then a name", false, OFN_FILEMUSTEXIST, nullptr, {Enter("sub"), Enter("inner.cw4")},
         TRUE, "D:\\SUB\\INNER.CW4"},
        {"a pattern lists, then a name", false, 0, nullptr, {Enter("*.txt"), Enter("a.txt")}, TRUE, "D:\\A.TXT"},
        {"Enter in the directory list opens the folder picked there", false, OFN_FILEMUSTEXIST, nullptr,
         {[](HWND dlg) {
              // The directory list shows the root and then the sub-directory, and Down has to land
              // on the latter. Enter must open it without closing the dialog, as the next step
              // types a name there.
              SetFocus(GetDlgItem(dlg, lst2));
              Press(VK_DOWN);
              Press(VK_RETURN);
          },
          Enter("inner.cw4")},
         TRUE, "D:\\SUB\\INNER.CW4"},
        {"a letter typed in the directory list picks the folder it starts", false, OFN_FILEMUSTEXIST, nullptr,
         {[](HWND dlg) {
              SetFocus(GetDlgItem(dlg, lst2));
              // The list shows the entry as "  sub", so the letter has to match the name behind
              // the indent.
              Type("s");
              Press(VK_RETURN);
          },
          Enter("inner.cw4")},
         TRUE, "D:\\SUB\\INNER.CW4"},
        {"a path with its directory", false, 0, nullptr, {Enter("d:\\sub\\inner.cw4")}, TRUE, "D:\\SUB\\INNER.CW4"},
        {"Escape cancels", false, 0, nullptr, {Pressing(VK_ESCAPE)}, FALSE, ""},
        {"a missing file is refused while it must exist", false, OFN_FILEMUSTEXIST, nullptr,
         {Enter("nope.txt"), Pressing(VK_RETURN), Pressing(VK_ESCAPE)}, FALSE, ""},
        {"a new name saves", true, OFN_OVERWRITEPROMPT, "cw4", {Enter("ny")}, TRUE, "D:\\NY.CW4"},
        {"replacing is asked: No stays", true, OFN_OVERWRITEPROMPT, nullptr,
         {Enter("a.txt"), Pressing('N'), Pressing(VK_ESCAPE)}, FALSE, ""},
        {"replacing is asked: Yes replaces", true, OFN_OVERWRITEPROMPT, nullptr, {Enter("a.txt"), Pressing('J')}, TRUE,
         "D:\\A.TXT"},
        {"a bad name is refused", true, 0, nullptr, {Enter("a+b.txt"), Pressing(VK_RETURN), Pressing(VK_ESCAPE)}, FALSE, ""},
    };
    // In the prompt about replacing a file, J answers Yes and N answers No. The cases share ofn
    // and file, so both are set again each time round.
    for (const Case& c : cases) {
        std::memset(file, 0, sizeof file);
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | c.flags;
        ofn.lpstrDefExt = c.defExt;
        ofn.nFilterIndex = 3;
        g_steps = c.user;
        g_next = 0;
        BOOL r = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
        EXPECT_EQ(r, c.result) << c.what;
        // A dialog that closes too early leaves steps over, which the return value alone would not
        // show.
        EXPECT_EQ(g_next, c.user.size()) << c.what << ": every step was played";
        if (c.result) {
            // DOS names match in any case; the directory entries keep theirs.
            EXPECT_EQ(strcasecmp(file, c.path), 0) << c.what << ": " << file;
            // nFileOffset is the index of the name behind the last backslash: 7 for
            // D:\SUB\INNER.CW4.
            EXPECT_EQ(strcasecmp(file + ofn.nFileOffset, std::strrchr(c.path, '\\') + 1), 0) << c.what;
        }
        // Cancelling is no error either: the dialog answers FALSE and the extended error is still
        // 0.
        EXPECT_EQ(CommDlgExtendedError(), 0u) << c.what;
    }
    EXPECT_EQ(UserDialogsAbandoned(), 0);
}

// The field holds Windows characters and the drive holds DOS names: typed
// Nordic letters are the same letters on disk, in either case, and the
// answer gives them back in the Windows set.
TEST_F(FileDialogTest, NorwegianLettersInATypedNameKeepTheirLetters) {
    // Three character sets meet in this test: UTF-8 on the Linux disk, code page 850 for DOS
    // names, and the Windows set in the field. The capital O with a stroke is U+00D8 on disk, 0x9D
    // in code page 850 and 0xD8 in the Windows set.
    ASSERT_EQ(DosSetCodePage(850), DOSERR_OK);
    std::ofstream(folder + "/\u00C6RF\u00D8.CW4") << "x";
    struct Case {
        const char* what;
        bool save;
        const char* typed;
        BOOL result;
        const char* path;
    } cases[] = {
        {"a new name saves in upper case", true, "l\xF8nn\xE6\xE5", TRUE, "D:\\L\xD8NN\xC6\xC5.CW4"},
        {"an existing name opens typed in lower case", false, "\xE6rf\xF8.cw4", TRUE, "D:\\\xC6RF\xD8.CW4"},
        {"a character the DOS page lacks is refused", true, "pris\x80", FALSE, ""},
    };
    for (const Case& c : cases) {
        std::memset(file, 0, sizeof file);
        // Opening demands an existing file, so the name typed in lower case has to be found on
        // disk and cannot just be echoed back.
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (c.save ? 0 : OFN_FILEMUSTEXIST);
        ofn.lpstrDefExt = "cw4";
        g_steps = {Enter(c.typed)};
        // A refused name leaves two windows to close: Enter dismisses the message box, then Escape
        // cancels the dialog.
        if (!c.result) {
            g_steps.push_back(Pressing(VK_RETURN));
            g_steps.push_back(Pressing(VK_ESCAPE));
        }
        g_next = 0;
        BOOL r = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(g_next, g_steps.size()) << c.what;
        EXPECT_EQ(UserDialogsAbandoned(), 0) << c.what;
        if (c.result) {
            // Compared byte for byte, unlike in the test above, because the case and the code of
            // each letter are what is tested.
            EXPECT_EQ(std::string(file), c.path) << c.what;
            EXPECT_EQ(std::string(file + ofn.nFileOffset), std::strrchr(c.path, '\\') + 1) << c.what;
        } else {
            ASSERT_FALSE(UserMessageBoxes().empty()) << c.what;
            EXPECT_NE(UserMessageBoxes().back().text.find("Ugyldig filnavn"), std::string::npos) << c.what;
        }
    }
    // The list shows the directory entry in lower case with its own letters.
    g_steps = {[](HWND dlg) {
                   std::vector<std::string> listed = ListTexts(dlg, lst1);
                   EXPECT_NE(std::find(listed.begin(), listed.end(), "\xE6rf\xF8.cw4"), listed.end());
                   Press(VK_ESCAPE);
               }};
    g_next = 0;
    ofn.nFilterIndex = 1;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(UserDialogsAbandoned(), 0);
}

// The caller names the folder to start in with Windows characters: a
// folder with Norwegian letters is found, by itself or as the folder of the
// initial name.
TEST_F(FileDialogTest, AStartFolderWithNorwegianLettersIsFound) {
    ASSERT_EQ(DosSetCodePage(850), DOSERR_OK);
    ::mkdir((folder + "/\u00D8KONOMI").c_str(), 0700);
    std::string current;
    std::string typed;
    // The folder is named once through lpstrInitialDir and once as the directory part of the
    // initial file name, with lpstrInitialDir null.
    for (bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "the initial name's folder" : "the initial folder");
        // Capturing by reference is fine here: the step runs inside the dialog call below, while
        // the locals still live.
        g_steps = {[&](HWND dlg) {
                       char text[100] = {};
                       GetDlgItemText(dlg, stc1, text, sizeof text);
                       current = text;
                       GetDlgItemText(dlg, edt1, text, sizeof text);
                       typed = text;
                       Press(VK_ESCAPE);
                   }};
        g_next = 0;
        std::memset(file, 0, sizeof file);
        ofn.lpstrInitialDir = byName ? nullptr : "D:\\\xD8konomi";
        if (byName) std::strcpy(file, "D:\\\xD8KONOMI\\budsj\xE6tt.cw4");
        EXPECT_FALSE(GetSaveFileName(&ofn));
        // The dialog shows the path in lower case, the Norwegian letter too: 0xD8 becomes 0xF8.
        EXPECT_EQ(current, "d:\\\xF8konomi");
        if (byName) {
            EXPECT_EQ(typed, "budsj\xE6tt.cw4") << "the name keeps its letters";
        }
    }
    ofn.lpstrInitialDir = nullptr;
}

TEST_F(FileDialogTest, ListsShowTheDirectoryAsDosSeesIt) {
    std::vector<std::string> files, dirs;
    std::string current;
    // The controls are read from inside the step, since they exist only while the dialog is open.
    g_steps = {[&](HWND dlg) {
                   files = ListTexts(dlg, lst1);
                   dirs = ListTexts(dlg, lst2);
                   char text[100] = {};
                   GetDlgItemText(dlg, stc1, text, sizeof text);
                   current = text;
                   // The flush comes first so that the picture holds what was painted. It is
                   // written for a person to look at; nothing compares it.
                   UserFlushScreen();
                   const char* tmp = std::getenv("TMPDIR");
                   HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/file_open_dialog.png").c_str());
                   Press(VK_ESCAPE);
               }};
    ofn.nFilterIndex = 1;
    ofn.lpstrTitle = "\xC5pne fil";
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // The worksheet type's files, the long name by its short form.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "c.cw4");
    // The short form is not spelt out here, just checked to be a valid 8.3 name that keeps its
    // extension.
    EXPECT_TRUE(DosIsValid83(files[1].c_str())) << files[1];
    EXPECT_EQ(files[1].substr(files[1].size() - 4), ".cw4");
    EXPECT_EQ(current, "d:\\");
    EXPECT_EQ(dirs, (std::vector<std::string>{"d:\\", "  sub"}));
}

TEST_F(FileDialogTest, TheHookSeesTheChoiceAndMayRefuseIt) {
    // Static because the hook is a plain function pointer, so its lambda can capture nothing.
    // Statics outlive a run, hence the reset of okCalls below.
    static int okCalls = 0;
    static std::string seen;
    okCalls = 0;
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lpfnHook = [](HWND, UINT msg, WPARAM, LPARAM lParam) -> UINT {
        if (msg == RegisterWindowMessage(FILEOKSTRING)) {
            seen = reinterpret_cast<OPENFILENAME*>(lParam)->lpstrFile;
            // A nonzero answer keeps the dialog open: b.txt is refused, then the second step's
            // a.txt is let through, which makes two calls.
            return ++okCalls == 1 ? 1 : 0;  // the first time: not this one
        }
        return 0;
    };
    g_steps = {Enter("b.txt"), Enter("a.txt")};
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(okCalls, 2);
    EXPECT_EQ(strcasecmp(seen.c_str(), "D:\\A.TXT"), 0) << seen;
    EXPECT_EQ(strcasecmp(file, "D:\\A.TXT"), 0) << file;
}

TEST_F(FileDialogTest, ErrorsAreAnsweredThroughTheExtendedError) {
    // A buffer too small: the size needed in its first word.
    char small[4] = {};
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    g_steps = {Enter("b.txt")};
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // D:\B.TXT has 8 characters and needs 9 bytes with its NUL. The word is put together low byte
    // first.
    EXPECT_EQ(static_cast<uint8_t>(small[0]) | (static_cast<uint8_t>(small[1]) << 8), 9);
    // A hook asked for but not given; a wrong structure size; a template
    // that is not there.
    OPENFILENAME bad = ofn;
    // Each of the following cases spoils a fresh copy of ofn, so one error does not hide another.
    // The only step has been played by now, so these calls have to fail without any user input.
    bad.Flags |= OFN_ENABLEHOOK;
    EXPECT_FALSE(GetOpenFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
    bad = ofn;
    bad.lStructSize = 10;
    EXPECT_FALSE(GetSaveFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    bad = ofn;
    bad.Flags |= OFN_ENABLETEMPLATE;
    bad.hInstance = 1;
    bad.lpTemplateName = "NoSuchDialog";
    EXPECT_FALSE(GetOpenFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
}

TEST_F(FileDialogTest, FileTitles) {
    char title[16];
    EXPECT_EQ(GetFileTitle("D:\\SUB\\INNER.CW4", title, sizeof title), 0);
    EXPECT_STREQ(title, "INNER.CW4");
    // Four bytes are too few, and the answer is the size needed: 9 characters of INNER.CW4 and the
    // NUL make 10.
    EXPECT_EQ(GetFileTitle("D:\\SUB\\INNER.CW4", title, 4), 10);
    // A path that ends in a backslash has no title, and neither has a name with a wildcard; both
    // give -1.
    EXPECT_EQ(GetFileTitle("D:\\SUB\\", title, sizeof title), -1);
    EXPECT_EQ(GetFileTitle("D:\\*.CW4", title, sizeof title), -1);
}

TEST_F(FileDialogTest, ListBoxesListDirectories) {
    HWND top = CreateWindow("RecTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1, nullptr);
    HWND list = CreateWindow("LISTBOX", "", WS_CHILD | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100, top, 0, 1, nullptr);
    HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, top, 0, 1, nullptr);
    struct Case {
        UINT attributes;
        const char* spec;
        std::vector<std::string> expect;
    };
    // DDL_DIRECTORY adds folders in brackets to the matching files, and DDL_EXCLUSIVE leaves the
    // files out: D:\SUB holds inner.cw4, yet only [..] is expected. The names stand in the sorted
    // order of the list.
    const Case cases[] = {
        {DDL_READWRITE, "D:\\*.TXT", {"a.txt", "b.txt"}},
        {DDL_DIRECTORY, "D:\\*.CW4", {"c.cw4", ShortName("Long name.cw4"), "[sub]"}},
        {DDL_DIRECTORY | DDL_EXCLUSIVE, "D:\\SUB\\*.*", {"[..]"}},
    };
    for (const Case& c : cases) {
        // LB_DIR adds to what the list holds, so it is emptied between the cases.
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        LRESULT last = SendMessage(list, LB_DIR, c.attributes, reinterpret_cast<LPARAM>(c.spec));
        std::vector<std::string> got;
        for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
            char text[40] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            got.push_back(text);
        }
        EXPECT_EQ(got, c.expect) << c.spec;
        // The answer is the index of the last entry, one less than the count: 2 for the three
        // entries of the second case.
        EXPECT_EQ(last, static_cast<LRESULT>(c.expect.size()) - 1) << c.spec;
    }
    // Drives, in a combo box.
    SendMessage(combo, CB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*.*"));
    char text[40] = {};
    bool sawD = false;
    for (int i = 0, n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // Just D: is looked for, the drive the fixture maps; what other drives are listed does not
        // matter.
        sawD = sawD || std::strcmp(text, "[-d-]") == 0;
    }
    EXPECT_TRUE(sawD);
    // Destroying the parent takes the list box and the combo box along.
    DestroyWindow(top);
}

}  // namespace
