// Command-line splitting and the switches of the main program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"

namespace {

struct Parsed {
    int argc = 0;
    AppCmdLine cmd;
    std::string line;     // keeps the split text alive
    std::vector<char*> argv;
};

void Parse(const char* text, Parsed* p) {
    p->line.assign(text);
    p->line.push_back('\0');
    p->argv.assign(kAppMaxArgs + 2, nullptr);
    static char program[] = "MAINQZRW";
    p->argv[0] = program;
    p->argc = AppSplitCommandLine(p->line.data(), p->argv.data(), kAppMaxArgs);
    AppParseSwitches(p->argc, p->argv.data(), &p->cmd);
}

std::string Str(const char* s) { return s ? std::string(s) : std::string("<none>"); }

struct SwitchCase {
    const char* line;
    const char* file;
    const char* workDir;
    const char* ini;
    bool embedding;
    bool noCoprocessor;
    bool skipWelcome;
    const char* tilde;
};

const SwitchCase kCases[] = {
    {"", nullptr, nullptr, nullptr, false, false, false, nullptr},
    {"BUDSJETT.CW4", "BUDSJETT.CW4", nullptr, nullptr, false, false, false, nullptr},
    // The first plain argument is the file, later ones are ignored.
    {"A.CW4 B.CW4", "A.CW4", nullptr, nullptr, false, false, false, nullptr},
    // Embedding: the file right after one separator.
    {"-Embedding X.CW4", "X.CW4", nullptr, nullptr, true, false, false, nullptr},
    {"/embedding X.CW4", "X.CW4", nullptr, nullptr, true, false, false, nullptr},
    // With two blanks the file is only the next plain argument, so a
    // pending d slot takes it instead.
    {"-d -embedding X.CW4", "X.CW4", nullptr, nullptr, true, false, false, nullptr},
    {"-d -embedding  X.CW4", nullptr, "X.CW4", nullptr, true, false, false, nullptr},
    // "embedding" with more letters is no switch at all.
    {"-embeddingX Y.CW4", "Y.CW4", nullptr, nullptr, false, false, false, nullptr},
    {"-Q", nullptr, nullptr, nullptr, false, false, true, nullptr},
    {"-quiet", nullptr, nullptr, nullptr, false, false, true, nullptr},
    // The file slot stays pending across the s switch.
    {"-w -s F.CW4", "F.CW4", nullptr, nullptr, false, true, false, nullptr},
    {"-wF.CW4 G.CW4", "F.CW4", nullptr, nullptr, false, false, false, nullptr},
    // Two d switches: the first value stays.
    {"-dC:\\EN -dC:\\TO", nullptr, "C:\\EN", nullptr, false, false, false, nullptr},
    {"-d C:\\EN F.CW4", "F.CW4", "C:\\EN", nullptr, false, false, false, nullptr},
    // d, i, s and w are switches only in lower case.
    {"-D C:\\X", "C:\\X", nullptr, nullptr, false, false, false, nullptr},
    {"-I A.INI -S -W", "A.INI", nullptr, nullptr, false, false, false, nullptr},
    {"-iC:\\MIN.INI F.CW4", "F.CW4", nullptr, "C:\\MIN.INI", false, false, false, nullptr},
    {"-i C:\\MIN.INI", nullptr, nullptr, "C:\\MIN.INI", false, false, false, nullptr},
    {"-~ verdi F.CW4", "F.CW4", nullptr, nullptr, false, false, false, "verdi"},
    {"-x - F.CW4", "F.CW4", nullptr, nullptr, false, false, false, nullptr},
    // Tabs separate; a character 3 ends the argument part.
    {"\tF.CW4\t-s", "F.CW4", nullptr, nullptr, false, true, false, nullptr},
    {"F.CW4\x03 -s", "F.CW4", nullptr, nullptr, false, false, false, nullptr},
};

TEST(StartupSwitches, Table) {
    for (const SwitchCase& c : kCases) {
        SCOPED_TRACE(c.line);
        Parsed p;
        Parse(c.line, &p);
        EXPECT_EQ(Str(p.cmd.file), Str(c.file));
        EXPECT_EQ(Str(p.cmd.workDir), Str(c.workDir));
        EXPECT_EQ(Str(p.cmd.iniPath), Str(c.ini));
        EXPECT_EQ(p.cmd.embedding != nullptr, c.embedding);
        EXPECT_EQ(p.cmd.noCoprocessor, c.noCoprocessor);
        EXPECT_EQ(p.cmd.skipWelcome, c.skipWelcome);
        EXPECT_EQ(Str(p.cmd.tilde), Str(c.tilde));
    }
}

TEST(StartupSwitches, SplitKeepsAtMost64Entries) {
    std::string line;
    for (int i = 0; i < 70; ++i) {
        line += "A" + std::to_string(i) + " ";
    }
    Parsed p;
    Parse(line.c_str(), &p);
    EXPECT_EQ(p.argc, kAppMaxArgs + 1);
    EXPECT_STREQ(p.argv[kAppMaxArgs], "A63");
    EXPECT_STREQ(p.cmd.file, "A0");
}

TEST(StartupSwitches, SplitSeparatorsBecomeZeroBytes) {
    Parsed p;
    Parse("  -w  F.CW4 ", &p);
    ASSERT_EQ(p.argc, 3);
    EXPECT_STREQ(p.argv[1], "-w");
    EXPECT_STREQ(p.argv[2], "F.CW4");
    // The entries point into the line itself.
    EXPECT_EQ(p.argv[1], p.line.data() + 2);
}

}  // namespace
