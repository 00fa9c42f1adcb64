// The resource compiler refuses bad scripts with a message naming the line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/system.h"

namespace {

// A code of -1 means the compiler did not exit normally; err holds only the first line it wrote to
// stderr.
struct RcResult {
    int code = -1;
    std::string err;
};

// Runs the real compiler on the script and waits for it. The file names are fixed and overwritten
// by the next call, so out.cpp must be read by FirstResource before compiling again. The optional
// extra file lands beside the script, where an #include or a BITMAP line can name it.
RcResult Compile(const std::string& script, const std::string& extraName = "", const std::string& extra = "") {
    std::string dir = std::string(KrnRuntimeDir()) + "/rc";
    mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/t.rc", std::ios::trunc) << script;
    if (!extraName.empty()) {
        std::ofstream(dir + "/" + extraName, std::ios::binary | std::ios::trunc) << extra;
    }
    std::string rc = std::string(KrnProgramDir()) + "/../tools/calcora_rc";
    std::string out = dir + "/out.cpp";
    std::string errFile = dir + "/err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        // Reopening stderr in the child alone sends the compiler's messages to err.txt and leaves
        // the test's own stderr untouched.
        std::FILE* e = std::freopen(errFile.c_str(), "w", stderr);
        (void)e;
        execl(rc.c_str(), rc.c_str(), "-o", out.c_str(), (dir + "/t.rc").c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. 127 differs from the 0 and 1 the tests expect, and _exit
        // skips the exit handlers and buffered output inherited from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RcResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(errFile);
    std::getline(f, r.err);
    return r;
}

}  // namespace

// The bytes of the first resource in the generated source.
std::vector<int> FirstResource() {
    std::ifstream f(std::string(KrnRuntimeDir()) + "/rc/out.cpp");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The marker is 11 characters long, so the list begins at at + 11 and runs up to the next
    // closing brace. Without the marker the result is empty, which matches none of the expected
    // lists.
    size_t at = text.find("kRes0[] = {");
    std::vector<int> bytes;
    if (at == std::string::npos) {
        return bytes;
    }
    std::istringstream in(text.substr(at + 11, text.find('}', at) - at - 11));
    std::string item;
    while (std::getline(in, item, ',')) {
        // Pieces without a digit, such as the blank after a trailing comma, are skipped because
        // std::stoi would throw on them.
        if (item.find_first_of("0123456789") != std::string::npos) {
            bytes.push_back(std::stoi(item));
        }
    }
    return bytes;
}

TEST(ResourceCompiler, PreprocessesAndEvaluatesExpressions) {
    struct Case {
        const char* script;
        std::vector<int> bytes;
    } cases[] = {
        {"#define ID 5\nID RCDATA { ID, \"x\" }\n", {5, 0, 'x'}},
        {"#define A (1 + 2) * 4\n#define B A | 0x100\n1 RCDATA { B, -2, ~0, 7 / 2 }\n",
         {12, 1, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0}},
        {"#define X 3\n#if defined(X) && X >= 2 && !defined(Y) && UNDEFINED == 0\n1 RCDATA { 1 }\n"
         "#else\n1 RCDATA { 2 }\n#endif\n", {1, 0}},
        {"#ifdef NOPE\n1 RCDATA { 1 }\n#elif 0 || 1\n1 RCDATA { 3 }\n#endif\n", {3, 0}},
        {"/* a\n comment */ 1 RCDATA { 2L, \"a\"\"b\\0\" } // tail\n", {2, 0, 0, 0, 'a', '"', 'b', 0}},
        {"#include \"ids.h\"\n1 RCDATA { FROM_HEADER, FROM_CONSTEXPR }\n", {9, 0, 10, 0}},
    };
    // Numbers come out as 16-bit words, low byte first: B is (1 + 2) * 4 | 0x100 = 268, hence 12,
    // 1. An L suffix widens 2 to four bytes. Strings add no NUL of their own, and a doubled quote
    // gives one quote. From the header only the #define and constexpr values matter; its other C++
    // lines must be passed over.
    for (const Case& c : cases) {
        RcResult r = Compile(c.script, "ids.h",
                             "#pragma once\n#include <cstdint>\n#define FROM_HEADER 9\n"
                             "constexpr int FROM_CONSTEXPR = FROM_HEADER + 1;\nint ignored(int);\n");
        // Stops at a failed compile, since out.cpp could still hold the output of the case before.
        ASSERT_EQ(r.code, 0) << c.script << " -> " << r.err;
        EXPECT_EQ(FirstResource(), c.bytes) << c.script;
    }
}

TEST(ResourceCompiler, RefusesBadScripts) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"1 RCDATA { \"open }\n", "t.rc:1: error: unterminated string"},
        {"1 RCDATA { 1 }\n1 RCDATA { 2 }\n", "resource defined twice"},
        {"STRINGTABLE { 1, \"a\"\n 1, \"b\" }\n", "string 1 defined twice"},
        {"1 MENU { MENUITEM \"x\", UNKNOWN_ID }\n", "unknown name UNKNOWN_ID"},
        {"1 MENU { }\n", "empty menu"},
        {"1 ACCELERATORS { \"ab\", 3 }\n", "one character"},
        {"#include \"missing.h\"\n", "cannot find include file missing.h"},
        {"1 BITMAP \"nofile.bmp\"\n", "cannot find file nofile.bmp"},
        {"1 BITMAP \"bad.bmp\"\n", "is not a bitmap file"},
        {"1 ICON \"bad.bmp\"\n", "is not an icon file"},
        {"1 RCDATA { 1\n", "END expected"},
        {"1 DIALOG 0, 0, 10, 10 { WIDGET 1, 2, 3, 4, 5 }\n", "unknown control WIDGET"},
        {"#if 1\n1 RCDATA { 1 }\n", "missing #endif"},
        {"#define A B\n#define B A\n1 RCDATA { A }\n", "refers to itself"},
        {"1 RCDATA { \"\xE2\x82\xAC\xE2\x98\x83\" }\n", "no code page 1252 form"},  // euro fits, snowman not
        {"70000 RCDATA { 1 }\n", "out of 16-bit range"},
    };
    for (const Case& c : cases) {
        // The four bytes "BMxx" begin like a bitmap but are too short to be one, so the same file
        // serves both the bitmap and the icon refusal.
        RcResult r = Compile(c.script, "bad.bmp", "BMxx");
        // Exactly 1 tells a refusal from a compiler that could not be started (127) or was killed
        // (-1).
        EXPECT_EQ(r.code, 1) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " -> " << r.err;
    }
    // One more than the 255 that a single length byte can count.
    std::string longText(256, 'x');
    RcResult r = Compile("STRINGTABLE { 1, \"" + longText + "\" }\n");
    EXPECT_NE(r.err.find("longer than 255 bytes"), std::string::npos) << r.err;
}
