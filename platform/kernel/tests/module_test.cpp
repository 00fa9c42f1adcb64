/*
 * Drives the Win16 module calls against real libraries, files and processes: loading and freeing
 * by use count, resolving exports, registering the running program, splitting command lines and
 * starting programs. The module table, KrnProgramDir and KrnRuntimeDir are shared by the tests, so
 * a test that loads a library frees it as often as it loaded it. What other processes see is
 * checked through a helper program started with RunChild or RunningChild.
 */
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "child.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/system.h"

namespace {

using IntFn = int (*)(int);
using VoidFn = int (*)();

// A file that cannot be opened gives an empty string, which lets the WinExec test poll for output
// the child has not written yet.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return s;
}

}  // namespace

TEST(Modules, LoadByNameOrdinalAndUseCount) {
    HINSTANCE h = LoadLibrary("krntest.dll");  // any case, program directory
    // Win16 results below 32 are error codes, so a real handle is at least 32; nothing after this
    // makes sense without one.
    ASSERT_GE(h, 32);
    EXPECT_EQ(LoadLibrary("KRNTEST"), h);  // ".DLL" is implied; same module
    EXPECT_EQ(GetModuleUsage(h), 2);
    EXPECT_EQ(GetModuleHandle("KRNTEST.DLL"), h);
    EXPECT_EQ(GetModuleHandle("krntest"), h);

    auto twice = reinterpret_cast<IntFn>(GetProcAddress(h, "TWICE"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    // The ordinal, as a packed integer or as the text "#1", must reach the same address as the
    // name does.
    EXPECT_EQ(reinterpret_cast<IntFn>(GetProcAddress(h, MAKEINTRESOURCE(1))), twice);
    EXPECT_EQ(reinterpret_cast<IntFn>(GetProcAddress(h, "#1")), twice);
    auto answer = reinterpret_cast<VoidFn>(GetProcAddress(h, MAKEINTRESOURCE(7)));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(reinterpret_cast<VoidFn>(GetProcAddress(h, "_Answer")), answer);
    // An unused ordinal, an unknown name and a made-up handle all answer null.
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(2)), nullptr);
    EXPECT_EQ(GetProcAddress(h, "Missing"), nullptr);
    EXPECT_EQ(GetProcAddress(0x1230, "TWICE"), nullptr);

    char path[260];
    int n = GetModuleFileName(h, path, sizeof path);
    ASSERT_GT(n, 0);
    EXPECT_EQ(path[1], ':');
    EXPECT_NE(std::strstr(path, "\\KRNTEST.DLL"), nullptr);
    // The DOS path names the same file, so it loads the same module.
    EXPECT_EQ(LoadLibrary(path), h);
    // The count stands at three here, from the loads by "krntest.dll", "KRNTEST" and the full
    // path; the GetModuleHandle calls added nothing. Three frees take it to 0, after which the
    // name is not found and a fourth free is refused.
    EXPECT_TRUE(FreeLibrary(h));

    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandle("KRNTEST"), 0);
    EXPECT_FALSE(FreeLibrary(h));
}

TEST(Modules, LoadFailuresAnswerWin16Errors) {
    std::string dir = KrnProgramDir();
    // Written to the program directory because bare names are looked up there. The temporary
    // stream closes at the end of the statement, so the text is on disk before LoadLibrary reads
    // it.
    std::ofstream(dir + "/JUNK.DLL") << "not an object file";
    struct Case {
        const char* name;
        HINSTANCE expect;
    } cases[] = {
        {"NOSUCH.DLL", 2},
        {"Z:\\no\\such\\folder\\X.DLL", 3},
        {"JUNK.DLL", 11},
        {"NOTOURS.DLL", 11},  // a shared object without our tables
        {"", 2},
    };
    // The Win16 codes are 2 for file not found, 3 for path not found and 11 for a file of the
    // wrong format. An empty name counts as file not found, as does a null one below.
    for (const Case& c : cases) {
        EXPECT_EQ(LoadLibrary(c.name), c.expect) << c.name;
    }
    EXPECT_EQ(LoadLibrary(nullptr), 2);
    std::remove((dir + "/JUNK.DLL").c_str());
}

TEST(Modules, ProgramRegistersItselfAndIsSeenByOtherProcesses) {
    // The function only lends its address to the export table; the test looks it up by name and
    // does not call it.
    static const KrnExport exports[] = {{3, "HOSTPROC", reinterpret_cast<void*>(&KrnProgramDir)}};
    // String 17 of the program's own resources (block 2, entry 1).
    static const uint8_t block[] = {0, 2, 'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // String 17 lies in block 17 / 16 + 1 = 2 at entry 17 % 16 = 1. The leading 0 is the empty
    // string 16, then comes length 2 and "hi".
    static const KrnResource resources[] = {{nullptr, 6, nullptr, 2, block, sizeof block}};
    char arg0[] = "prog";
    char arg1[] = "-w";
    char arg2[] = "my file.cw4";
    char* argv[] = {arg0, arg1, arg2};
    HINSTANCE self = KrnInitProgram("MAINKTST", 3, argv, exports, 1, resources, 1);
    ASSERT_GE(self, 32);
    char text[8];
    EXPECT_EQ(LoadString(0, 17, text, sizeof text), 2);  // 0 is the program
    EXPECT_EQ(LoadString(self, 17, text, sizeof text), 2);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(GetModuleHandle("MAINKTST"), self);
    // The program name argv[0] is left out, and a word holding a blank gets quotes so that it
    // stays one word.
    EXPECT_STREQ(KrnCommandLine(), "-w \"my file.cw4\"");
    EXPECT_NE(GetProcAddress(0, "HOSTPROC"), nullptr);  // 0 is the program
    // The child is a separate process, so it can find this program only through what registration
    // shares between processes.
    EXPECT_EQ(RunChild({"find", "MAINKTST"}), "1\n");
    EXPECT_EQ(RunChild({"find", "NOTRUNNING"}), "0\n");

    // A module of another running process answers nonzero; once that
    // process has ended it no longer does.
    EXPECT_EQ(GetModuleHandle("QZKTLNCH"), 0);
    {
        RunningChild other({"register", "QZKTLNCH"});
        // Checked first because the lookups below can succeed only once the child has registered.
        ASSERT_TRUE(other.ready());
        EXPECT_NE(GetModuleHandle("QZKTLNCH"), 0);
        EXPECT_NE(GetModuleHandle("qzktlnch.exe"), 0);
        other.Stop();
    }
    EXPECT_EQ(GetModuleHandle("QZKTLNCH"), 0);
}

TEST(Modules, RegistryIgnoresDeadAndForeignEntries) {
    std::string dir = std::string(KrnRuntimeDir()) + "/modules";
    // The result is ignored because the directory may already be there.
    mkdir(dir.c_str(), 0700);
    // pid 1 exists but its start time does not match: a reused pid.
    std::ofstream(dir + "/1") << "1 999999999\nGHOSTMOD\t/x\n";
    // An entry is named after its pid and starts with the pid and a start time, followed by the
    // modules. None of the three planted entries may make GHOSTMOD appear to be running.
    std::ofstream(dir + "/999999") << "999999 5\nGHOSTMOD\t/x\n";
    std::ofstream(dir + "/12345") << "garbage";
    EXPECT_EQ(GetModuleHandle("GHOSTMOD"), 0);
}

TEST(Modules, CommandLineSplitsLikeWinExec) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* line;
        Words words;
    };
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"A.EXE  one\ttwo ", {"A.EXE", "one", "two"}},
        {"\"C:\\MY FILES\\A.CW4\" -l", {"C:\\MY FILES\\A.CW4", "-l"}},
        {"a\"b c\"d e", {"ab cd", "e"}},          // quotes group inside a word
        {"\"\" x", {"", "x"}},                    // an empty quoted word counts
        {"say \\\"hi\\\"", {"say", "\"hi\""}},  // \" is a quote in the word
        {"C:\\DIR\\ x", {"C:\\DIR\\", "x"}},    // other backslashes stay
        {"\"open ended", {"open ended"}},
    };
    // In a"b c"d e the first quote opens inside a word, the blank up to the closing quote is kept
    // and d joins on, giving "ab cd" and then "e".
    for (const Case& c : cases) {
        EXPECT_EQ(KrnSplitCommandLine(c.line), c.words) << c.line;
    }
    EXPECT_TRUE(KrnSplitCommandLine(nullptr).empty());
}

TEST(Modules, WinExecStartsProgramsOfTheProgramDirectoryOnly) {
    std::string out = std::string(KrnRuntimeDir()) + "/winexec.txt";
    // The folder does not exist for the test's purpose: only the file name KRNCHILD.EXE counts,
    // and it is found in the program directory.
    std::string cmd = "C:\\ANYWHERE\\KRNCHILD.EXE write " + out + " \"two words\" plain";
    UINT r = WinExec(cmd.c_str(), 7);
    ASSERT_GT(r, 31u);
    std::string text;
    // WinExec returns while the child is still running, so its output is polled for at most 200 *
    // 20 ms, about 4 seconds, until the closing show= line appears.
    for (int i = 0; i < 200 && text.find("show=") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        text = ReadFile(out);
    }
    EXPECT_EQ(text, "[two words][plain]\nshow=7\n");
    EXPECT_EQ(WinExec("NOSUCHPROG arg", 1), 2u);
    EXPECT_EQ(WinExec("/bin/sh -c true", 1), 2u);  // not one of ours
    EXPECT_EQ(WinExec("", 1), 2u);
}
