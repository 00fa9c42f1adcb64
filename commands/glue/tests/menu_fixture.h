// The program as a user works its menus: started in-process with a folder
// of its own mapped as drive D: (the default directory), keys typed, menus
// picked with Alt and the underlined letters, the dialogs and message boxes
// waiting for the test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "dialogs/menus/tests/running_program.h"
#include "files/tests/workbook_fixture.h"
#include "platform/dos/dos.h"
#include "platform/user/testapi.h"

struct FileMenu : RunningProgram {
    std::filesystem::path root;

    void SetUp() override {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        UserSetModalIdleHook([](HWND) { ProgramDriver::WaitHook(); });
        static int counter = 0;
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) /
               ("menus" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ASSERT_EQ(DosMapDrive(3, root.c_str()), 0);
        ASSERT_EQ(FileSetDefaultDir("D:\\", 78), 0);
    }
    void TearDown() override {
        if (main.Running()) Close();
        UserSetModalIdleHook(nullptr);
        RunningProgram::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string Listing() {
        std::string s;
        for (auto& e : std::filesystem::directory_iterator(root)) s += e.path().filename().string() + " ";
        return s;
    }
    // The version word of a file's first record (type, length, version).
    uint16_t VersionWord(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        uint8_t b[6] = {};
        in.read(reinterpret_cast<char*>(b), sizeof b);
        return static_cast<uint16_t>(b[4] | b[5] << 8);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            uint16_t vk = static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            if (c == '.') vk = VK_OEM_PERIOD;
            if (c == '+') vk = VK_ADD;
            if (c == '*') vk = VK_MULTIPLY;
            main.PressKey(vk, static_cast<uint8_t>(c));
        }
    }
    // Fil and the item of the underlined letter.
    void FileMenuPick(char letter) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey('F', 'f');
        bool digit = letter >= '0' && letter <= '9';
        main.PressKey(static_cast<uint16_t>(letter), static_cast<uint8_t>(digit ? letter : letter - 'A' + 'a'));
    }
    void Alt(char letter) {
        main.KeyDown(VK_MENU);
        main.PressKey(static_cast<uint16_t>(letter), static_cast<uint8_t>(letter - 'A' + 'a'));
        main.KeyUp(VK_MENU);
    }
    // The dialog that waits for the user, 0 when none.
    static HWND Dialog() {
        HWND w = GetActiveWindow();
        return w != 0 && w != AppFrameWindow() ? w : 0;
    }
    // The text of the error box that waits for the user, on one line (""
    // when none).
    static std::string ErrorBoxText() {
        HWND box = Dialog();
        if (box == 0 || Caption(box) != "Calcora versjon 5") return "";
        char text[300] = {};
        GetDlgItemText(box, 101, text, sizeof text);
        // The box breaks its lines where they fill it.
        std::string s = text;
        for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.replace(at, 2, " ");
        return s;
    }
    static std::string Caption(HWND w) {
        char text[128] = {};
        GetWindowText(w, text, sizeof text);
        return text;
    }
    // Types 12 into A1 and a formula into A2 of the current file.
    void TypeValues() {
        Type("12");
        main.PressKey(VK_DOWN);
        Type("+A1*2");
        main.PressKey(VK_RETURN);
    }
    // Typing marks the file changed (the cell store puts the sheet into the
    // file list's sheet set).
    static void ExpectChangedByTyping() {
        int first = 0;
        int last = -1;
        ASSERT_TRUE(FileSheetRange(FileCurrent(), &first, &last));
        EXPECT_TRUE(FileIsModified(FileCurrent()) || SheetBitsAny(first, last - first + 1));
    }
    static std::map<std::string, std::string> Current() { return wstest::Cells(FileCurrent()); }
    static std::map<std::string, std::string> Typed() {
        return {{"0:0:0", "N12"}, {"0:0:1", "F+A1*2=24"}};
    }
    // Save As with a typed name (the password box set when asked).
    void SaveAs(const std::string& name, bool password = false) {
        FileMenuPick('M');
        HWND dlg = Dialog();
        ASSERT_NE(dlg, 0);
        EXPECT_EQ(Caption(dlg), "Lagre som");
        Type(name);
        if (password) Alt('P');
        main.PressKey(VK_RETURN);
    }
    void OpenTyped(const std::string& name) {
        FileMenuPick('P');
        HWND dlg = Dialog();
        ASSERT_NE(dlg, 0);
        EXPECT_EQ(Caption(dlg), "\xC5pne fil");
        Type(name);
        main.PressKey(VK_RETURN);
    }
};
