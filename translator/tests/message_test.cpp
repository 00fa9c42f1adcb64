// The message after a translation that lost something, in the running
// program driven as a user drives it: File > Åpne a workbook, dialog 2400
// names the log, Forklar starts NOTEPAD with the log's path, OK closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "commands/glue/tests/menu_fixture.h"

namespace {

struct TranslationMessage : FileMenu {
    std::filesystem::path trace;
    void SetUp() override {
        FileMenu::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string command = std::string("python3 ") + XLT_FIXTURE_WRITER + " " + root.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
        // NOTEPAD runs as a program of its own: it finds drive D: and tells
        // where it was started through the environment.
        trace = root.parent_path() / ("notepad-" + std::to_string(getpid()) + ".txt");
        std::filesystem::remove(trace);
        setenv("CALCORA_DRIVES", ("D=" + root.string()).c_str(), 1);
        setenv("CALCORA_NOTEPAD_TRACE", trace.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("CALCORA_NOTEPAD_TRACE");
        unsetenv("CALCORA_DRIVES");
        std::filesystem::remove(trace);
        FileMenu::TearDown();
    }
    std::string Traced() {
        std::ifstream in(trace);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(TranslationMessage, TheDialogNamesTheLogAndForklarOpensIt) {
    OpenTyped("V5.XLS");
    main.AdvanceTime(200);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0) << "dialog 2400";
    EXPECT_EQ(Caption(dlg), "Calcora Release 5");
    char text[600] = {};
    GetDlgItemText(dlg, 102, text, sizeof text);
    EXPECT_NE(std::string(text).find("V5.XLS"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("D:\\V5.LOG"), std::string::npos) << text;
    main.WritePng((root.parent_path() / "translation_message.png").string());

    Alt('F');
    EXPECT_TRUE(main.RunUntil([&] { return Traced().find("D:\\V5.LOG\n") != std::string::npos; }))
        << "NOTEPAD was started with the log's path";
    EXPECT_NE(Traced().find((root / "V5.LOG").string()), std::string::npos) << Traced();

    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Current().at("0:1:0"), "N3.25") << "the workbook is open";
}

TEST_F(TranslationMessage, NoLossShowsNoDialog) {
    OpenTyped("V4BIG.XLS");
    main.AdvanceTime(200);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Current().at("1:0:0"), "N2");
}

}  // namespace
