// Text files through the File menu on the running program: the Open dialog
// with the text type picked from its list of types, a text file opened by
// its typed name, a worksheet saved as text and opened again, and the
// macro command that reads a text file into the current file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <fstream>
#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "commands/glue/textmacro.h"
#include "display/views.h"
#include "files/text/textopts.h"
#include "model/numbers/intl.h"
#include "platform/user/testapi.h"

namespace {

struct TextFiles : FileMenu {
    void SetUp() override {
        FileMenu::SetUp();
        TextOptionsForget();
    }
    void TearDown() override {
        FileMenu::TearDown();
        TextOptionsForget();
        IntlReset();   // the punctuation a test set
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream out(root / name, std::ios::binary);
        out << bytes;
    }
    // A file of the folder whatever the case of its name.
    std::string Read(const std::string& name) {
        std::filesystem::path path = root / name;
        for (auto& e : std::filesystem::directory_iterator(root)) {
            if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) path = e.path();
        }
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The file type list of the dialog that waits: Alt and the label's
    // letter, then Down to the entry.
    void PickType(char letter, int downs) {
        Alt(letter);
        for (int i = 0; i < downs; ++i) main.PressKey(VK_DOWN);
    }
    static std::string ListText(HWND list, int i) {
        char item[64] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        return item;
    }
};

TEST_F(TextFiles, TheOpenDialogOpensATextFilePickedWithTheTextType) {
    Write("priser.txt", "Vare;Pris;Land\r\nEpler;12,5;NO\r\nP\xE6rer;7;SE\r\n");
    Write("annet.cw4", "");
    ASSERT_EQ(IntlPunctuationSet(3), 0);   // decimal comma
    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    PickType('T', 2);   // Tekst: the third entry of the list
    HWND list = GetDlgItem(dlg, 1120);
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(ListText(list, 0), "priser.txt");
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    POINT p{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
    ClientToScreen(list, &p);
    main.Click(p.x, p.y);
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{
                             {"0:0:0", "L'Vare"}, {"0:1:0", "L'Pris"}, {"0:2:0", "L'Land"},
                             {"0:0:1", "L'Epler"}, {"0:1:1", "N12.5"}, {"0:2:1", "L'NO"},
                             {"0:0:2", "L'P\x01\x91rer"}, {"0:1:2", "N7"}, {"0:2:2", "L'SE"}}));
    // The worksheet made from the text has a name of its own: a save does
    // not write a worksheet over the text file.
    EXPECT_NE(std::string(FileGetPath(FileCurrent())).find("FILE0001"), std::string::npos) << FileGetPath(FileCurrent());
}

TEST_F(TextFiles, ARangeSavedAsTextOpensAgain) {
    TypeValues();
    TranscriptDestroy();
    RecorderSwitchOn();
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    PickType('T', 4);   // Tekst in the save list
    Alt('N');           // back to the name field
    Type("tall");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Read("tall.txt"), "12\r\n24\r\n");
    // The worksheet keeps its own name.
    EXPECT_STREQ(FileGetPath(FileCurrent()), "");
    OpenTyped("tall.txt");
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    // It opens behind the worksheet.
    ASSERT_EQ(FileCount(), 2);
    EXPECT_EQ(wstest::Cells(FileNumberAt(1)), (std::map<std::string, std::string>{{"0:0:0", "N12"}, {"0:0:1", "N24"}}));
    // Both are recorded, with the way the text was read and its set.
    const std::string& text = Transcript().text;
    EXPECT_NE(text.find("{FIL-TREKK-UT \"D:\\TALL.TXT\";\"Tekst\";;\"Erstatt\";;\"VERDIER\"}"), std::string::npos) << text;
    EXPECT_NE(text.find("{FIL-APNE \"D:\\TALL.TXT\";;\"NEI\";\"Ny fil\";\"FILSTRUKTUR\";\"WINDOWS\"}"), std::string::npos) << text;
    RecorderSwitchOff();
    TranscriptDestroy();
}

TEST_F(TextFiles, TheImportCommandReadsATextFileAtTheCellPointer) {
    Write("inn.csv", "1,2,3\r\n\"a, b\",5\r\n");
    main.PressKey(VK_RIGHT);   // B1
    // The run owns its text and frees it at its end.
    const char line[] = "{FIL-IMPORTER \"KOMMA\";\"D:\\inn.csv\"}";
    char* lines = static_cast<char*>(std::calloc(sizeof line + 1, 1));
    std::memcpy(lines, line, sizeof line);
    MacroRunText(lines, 1, nullptr, nullptr);
    MacroPlay();
    main.RunUntilIdle();
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{{"0:1:0", "N1"}, {"0:2:0", "N2"}, {"0:3:0", "N3"},
                                                              {"0:1:1", "L'a, b"}, {"0:2:1", "N5"}}));
}

}  // namespace
