// The OLE server classes and values the program reads from the
// registration database.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "exchange/shell/registry.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/system.h"

namespace {

std::string DbFile() { return KrnWindowsDirHost() + "/REG.DAT"; }

void Set(const char* key, const char* value) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value, 0), ERROR_SUCCESS) << key;
}

// A class: its readable name, and its server when it has one.
void Class(const std::string& key, const char* name, bool server) {
    Set(key.c_str(), name);
    if (server) {
        Set((key + "\\protocol\\StdFileEditing\\Server").c_str(), "C:\\PROG\\SERVER.EXE");
    }
}

std::vector<std::string> AllClasses(int size = 81) {
    std::vector<std::string> names;
    int index = 0;
    std::vector<char> name(static_cast<size_t>(size));
    while (RegClassNext(name.data(), size, &index) == 1) {
        names.emplace_back(name.data());
    }
    return names;
}

class RegistryReads : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), 0);
        std::remove(DbFile().c_str());
        RegClassReset();
    }
    void TearDown() override {
        RegClassReset();
        std::remove(DbFile().c_str());
    }
};

}  // namespace

TEST_F(RegistryReads, TheClassListHasOtherProgramsServersOnly) {
    Class(".cw4", "Calcora.Sheet", true);                 // an extension
    Class("Calcora.Sheet", ResTextById(kTextOwnClassName), true);   // the program's own
    Class("Calcora.Old", "CALCORA-REGNEARK", true);      // its own, in other case
    Class("Half", "Halv", false);
    Set("Half\\protocol\\StdFileEditing", "");           // a protocol without server
    Class("NoServer", "Ingen tjener", false);
    Class("Paint.Picture", "Tegning", true);
    Class("SoundRec", "Lyd", true);

    int index = 0;
    char name[81];
    ASSERT_EQ(RegClassNext(name, sizeof name, &index), 1);
    EXPECT_STREQ(name, "Tegning");
    EXPECT_EQ(index, 6);   // past Paint.Picture, the sixth key in name order
    ASSERT_EQ(RegClassNext(name, sizeof name, &index), 1);
    EXPECT_STREQ(name, "Lyd");
    EXPECT_EQ(index, 7);
    EXPECT_EQ(RegClassNext(name, sizeof name, &index), 0);
    // The root was closed at the end; a new enumeration starts at 0.
    EXPECT_EQ(RegClassNext(name, sizeof name, &index), 0);
    EXPECT_EQ(AllClasses(), (std::vector<std::string>{"Tegning", "Lyd"}));
    // The readable name is cut to the room given.
    EXPECT_EQ(AllClasses(4), (std::vector<std::string>{"Teg", "Lyd"}));
}

TEST_F(RegistryReads, AnEmptyOrUnreadableDatabaseHasNoClasses) {
    EXPECT_EQ(AllClasses(), std::vector<std::string>{});
    std::ofstream(DbFile(), std::ios::binary) << "CALCORA REG 1\n12:Paint";
    EXPECT_EQ(AllClasses(), std::vector<std::string>{});
}

TEST_F(RegistryReads, AValueReadsIntoTheProgramsSet) {
    Set(".cw4", "Calcora.Sheet");
    Set("Kurs", "\xC6rlig \xF8l");   // Windows set
    Set("Tom\\Under", "x");          // Tom itself has no value
    Set("Lang", std::string(100, 'v').c_str());
    char out[128];
    EXPECT_EQ(RegValueRead(".CW4", out, sizeof out), 1);
    EXPECT_STREQ(out, "Calcora.Sheet");
    EXPECT_EQ(RegValueRead(".cw4", out, 8), 1);
    EXPECT_STREQ(out, "Calcora");

    // Read in the program's set, it reads back as the Windows text it was.
    ASSERT_EQ(RegValueRead("kurs", out, sizeof out), 1);
    char back[32];
    TmbcsToHost(out, back, sizeof back);
    EXPECT_STREQ(back, "\xC6rlig \xF8l");

    EXPECT_EQ(RegValueRead("Lang", out, sizeof out), 1);
    EXPECT_EQ(std::string(out), std::string(79, 'v'));   // at most 79 bytes are read

    std::strcpy(out, "unchanged");
    EXPECT_EQ(RegValueRead("Tom", out, sizeof out), 0);
    EXPECT_EQ(RegValueRead("Mangler", out, sizeof out), 0);
    EXPECT_EQ(RegValueRead("Tom\\Mangler", out, sizeof out), 0);
    EXPECT_STREQ(out, "unchanged");
}
