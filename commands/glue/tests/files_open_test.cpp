// Opening files that are not what their name promises: a name without
// extension that holds text is read as text, and a file another user
// reserved is loaded only when the user agrees to read it read-only.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "commands/glue/filecmds.h"
#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/tests/menu_fixture.h"
#include "commands/glue/triggers.h"

namespace {

struct OpeningFiles : FileMenu {
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) {
        WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
};

TEST_F(OpeningFiles, ANameWithoutExtensionThatHoldsTextIsReadAsText) {
    WriteText("NOTATER", "1\t2\r\n3\t4\r\n");
    WriteText("NOTATER.XYZ", "1\t2\r\n3\t4\r\n");
    struct Case {
        const char* what;
        const char* name;
        uint16_t mode;
        ErrCode result;
    } cases[] = {
        {"no extension, from code", "D:\\NOTATER", kFileCallQuiet, kErrOk},
        {"an extension that names no text", "D:\\NOTATER.XYZ", kFileCallQuiet, kErrLinkNotWorksheet},
        {"a caller that asked for a worksheet", "D:\\NOTATER", kFileCallQuietAlt, kErrLinkNotWorksheet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int files = FileCount();
        FileId n = -1;
        EXPECT_EQ(FileOpenDriver(c.name, nullptr, c.mode, &n), c.result);
        if (c.result != kErrOk) {
            EXPECT_EQ(FileCount(), files);
            continue;
        }
        EXPECT_EQ(wstest::Cells(n),
                  (std::map<std::string, std::string>{{"0:0:0", "N1"}, {"0:1:0", "N2"}, {"0:0:1", "N3"}, {"0:1:1", "N4"}}));
        // The worksheet made from it has a name of its own.
        EXPECT_EQ(std::string(FileGetPath(n)).find("NOTATER"), std::string::npos) << FileGetPath(n);
        ASSERT_EQ(DocCloseFile(n), 0);
    }
}

// The Open dialog asks before it loads a reserved file: Cancel keeps the
// dialog up with nothing loaded, OK loads the file.
TEST_F(OpeningFiles, AReservedFileOpensOnlyWhenTheUserAgrees) {
    std::vector<uint8_t> f;
    wstest::Record(f, 0, wstest::Bof(0x1000, 1, 1, 1, 8 | 2));   // reserved by its owner
    std::vector<uint8_t> cell;
    wstest::Put32(cell, 0);
    wstest::Put16(cell, 2);   // a packed number
    wstest::Record(f, 24, cell);
    wstest::Record(f, 1, {});
    WriteBytes("DELT.CW3", f);

    UserAnswerMessageBoxes({VK_ESCAPE});
    OpenTyped("delt.cw3");
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].caption, "\xC5pne fil");
    EXPECT_NE(UserMessageBoxes()[0].text.find("er reservert av en annen bruker"), std::string::npos)
        << UserMessageBoxes()[0].text;
    EXPECT_NE(UserMessageBoxes()[0].text.find("skrivebeskyttet"), std::string::npos);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0) << "Cancel goes back to the Open dialog";
    EXPECT_EQ(Caption(dlg), "\xC5pne fil");
    EXPECT_EQ(FileCount(), 1);
    EXPECT_TRUE(Current().empty());

    UserClearMessageBoxes();
    UserAnswerMessageBoxes({VK_RETURN});
    main.PressKey(VK_RETURN);
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_NE(std::string(FileGetPath(FileCurrent())).find("DELT"), std::string::npos) << FileGetPath(FileCurrent());
    EXPECT_EQ(Current().size(), 1u);

    // From the recent-files list a refusal is said, not passed over.
    FileMenuPick('K');
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({VK_ESCAPE});
    FileMenuPick('1');
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_NE(ErrorBoxText().find("DELT"), std::string::npos) << ErrorBoxText();
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_TRUE(Current().empty());
    UserClearMessageBoxes();
}

// A file made from a template carries an automatic name until its first
// save, which asks for a name; the template stays as it was.
TEST_F(OpeningFiles, AFileFromATemplateAsksForItsNameAtItsFirstSave) {
    TypeValues();
    ASSERT_EQ(DocSaveFile(FileCurrent(), "D:\\MAL.CT4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    std::ifstream in(root / "MAL.CT4", std::ios::binary);
    std::vector<char> before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    gluetest::FakeControls ok(2);
    ok.texts[0] = "D:\\MAL.CT4";
    ASSERT_EQ(FrameDialogAction(1777, ok), 1);
    EXPECT_EQ(Current(), Typed());
    FileMenuPick('L');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Lagre som");
    Alt('N');
    Type("reise");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "REISE.CW4")) << Listing();
    std::ifstream again(root / "MAL.CT4", std::ios::binary);
    EXPECT_EQ(std::vector<char>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}

}  // namespace
