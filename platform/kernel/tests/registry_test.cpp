/*
 * Checks a registry kept in one file, REG.DAT in the Windows directory, through the Win16 Reg
 * calls and through its raw bytes. The fixture removes the file around each test, so a test starts
 * with an empty database. Helpers turn results into strings and lists that can be compared in one
 * step. Child processes read and change the same file, which shows that the calls follow the file
 * and not just what this process remembers.
 */
#include "platform/kernel/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "platform/kernel/system.h"

namespace {

std::string DbFile() { return KrnWindowsDirHost() + "/REG.DAT"; }

// A missing file reads as an empty string.
std::string ReadDb() {
    std::ifstream f(DbFile(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The temporary stream closes at the end of the statement, so the next registry call sees the
// whole text.
void WriteDb(const std::string& text) {
    std::ofstream(DbFile(), std::ios::binary | std::ios::trunc) << text;
}

// The value of a key of the root, or "error N".
std::string Value(const char* key) {
    // The size goes in as the buffer's capacity and comes back as the length used. Putting errors
    // into the same string lets a test tell a missing key, "error 2", from a key without a value,
    // "".
    char buf[128];
    LONG size = sizeof buf;
    LONG rc = RegQueryValue(HKEY_CLASSES_ROOT, key, buf, &size);
    return rc == ERROR_SUCCESS ? std::string(buf) : "error " + std::to_string(rc);
}

std::vector<std::string> Subkeys(HKEY key) {
    std::vector<std::string> names;
    char buf[64];
    // Stops at the first answer other than success, so a bad handle or an unreadable database also
    // gives an empty list.
    for (DWORD i = 0; RegEnumKey(key, i, buf, sizeof buf) == ERROR_SUCCESS; ++i) {
        names.emplace_back(buf);
    }
    return names;
}

class Registry : public testing::Test {
protected:
    // Removing a file that is not there fails harmlessly, so the result is not looked at.
    void SetUp() override { std::remove(DbFile().c_str()); }
    void TearDown() override { std::remove(DbFile().c_str()); }
};

}  // namespace

TEST_F(Registry, ValuesSurviveInTheFileAndReadThroughHandles) {
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "QzrwSheet", REG_SZ, "Regneark", 0), ERROR_SUCCESS);
    // Setting a deep path also creates the keys above it, protocol and StdFileEditing here. The
    // length argument 0 has no effect on the stored text, which runs to its NUL.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "QzrwSheet\\protocol\\StdFileEditing\\Server", REG_SZ,
                          "C:\\QZRW\\MAINQZRW.EXE", 0),
              ERROR_SUCCESS);
    EXPECT_EQ(Value("QzrwSheet"), "Regneark");

    HKEY sheet = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "QzrwSheet\\protocol", &sheet), ERROR_SUCCESS);
    char buf[64];
    LONG size = sizeof buf;
    // Paths are taken relative to the open handle, so this one reaches the Server key below
    // QzrwSheet\protocol.
    EXPECT_EQ(RegQueryValue(sheet, "StdFileEditing\\Server", buf, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "C:\\QZRW\\MAINQZRW.EXE");
    // The size counts the NUL: 20 characters and 1 make 21.
    EXPECT_EQ(size, 21);
    // An intermediate key has no value of its own.
    size = sizeof buf;
    EXPECT_EQ(RegQueryValue(sheet, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "");
    // A value longer than the buffer is cut, with its NUL.
    char small[5];
    // The size must be set again before each query because the call overwrites it with the length
    // it used.
    size = sizeof small;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "QzrwSheet", small, &size), ERROR_SUCCESS);
    EXPECT_STREQ(small, "Regn");
    EXPECT_EQ(size, 5);
    EXPECT_EQ(RegCloseKey(sheet), ERROR_SUCCESS);
    // A closed handle is dead at once: closing it again or querying through it answers
    // ERROR_BADKEY.
    EXPECT_EQ(RegCloseKey(sheet), ERROR_BADKEY);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValue(sheet, nullptr, buf, &size), ERROR_BADKEY);

    // After the header, a line holds the path's length, a colon and the path, then " =" with a
    // length and text if the key has a value. QzrwSheet\protocol counts 9 + 1 + 8 = 18. Parents
    // stand before their children.
    EXPECT_EQ(ReadDb(),
              "CALCORA REG 1\n"
              "9:QzrwSheet =8:Regneark\n"
              "18:QzrwSheet\\protocol\n"
              "33:QzrwSheet\\protocol\\StdFileEditing\n"
              "40:QzrwSheet\\protocol\\StdFileEditing\\Server =20:C:\\QZRW\\MAINQZRW.EXE\n");
    // Another process reads what this one wrote.
    EXPECT_EQ(RunChild({"regget", "qzrwsheet\\PROTOCOL\\stdfileediting\\server"}), "C:\\QZRW\\MAINQZRW.EXE\n");
}

TEST_F(Registry, SubkeysEnumerateInNameOrderIgnoringCaseThenEnd) {
    for (const char* k : {"b", "Ce", "A", ".cw4", "c"}) {
        HKEY h = 0;
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, k, &h), ERROR_SUCCESS) << k;
        RegCloseKey(h);
    }
    // The order comes from the names and not from creation: "Ce" was made before "c" but sorts
    // after it, and the dot comes before the letters.
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{".cw4", "A", "b", "c", "Ce"}));
    char buf[8];
    // Five keys have indexes 0 to 4, so 5 is the first past the end; the largest DWORD must end
    // the same way and not turn into a valid index.
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 5, buf, sizeof buf), ERROR_BADKEY);
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0xFFFFFFFF, buf, sizeof buf), ERROR_BADKEY);
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, buf, 0), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, NamesMatchIgnoringCaseAndKeepTheirFirstSpelling) {
    // Names are in the Windows set: \xC6 and \xE6 are the two cases of one letter.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Kurs\\\xC6rlig", REG_SZ, "en", 0), ERROR_SUCCESS);
    // The path finds the key that exists, so the value changes but the first spelling stays, as
    // the lists below show.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "KURS\\\xE6rLIG", REG_SZ, "to", 0), ERROR_SUCCESS);
    EXPECT_EQ(Value("kurs\\\xC6RLIG"), "to");
    HKEY h = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "kUrS", &h), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(h), std::vector<std::string>{"\xC6rlig"});
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), std::vector<std::string>{"Kurs"});
    RegCloseKey(h);
}

TEST_F(Registry, DeletingAKeyTakesItsSubkeysAndOpenHandlesGoStale) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "A\\B\\C", REG_SZ, "c", 0), ERROR_SUCCESS);
    // A2 begins with the deleted name without being below it, so deletion has to match whole path
    // parts, not a bare prefix.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "A2", REG_SZ, "stays", 0), ERROR_SUCCESS);
    HKEY b = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "a\\b", &b), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "a"), ERROR_SUCCESS);
    EXPECT_EQ(Value("A\\B\\C"), "error 2");
    EXPECT_EQ(Value("A"), "error 2");
    EXPECT_EQ(Value("A2"), "stays");
    HKEY h = 0;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "A\\B", &h), ERROR_BADKEY);
    // The handle of the deleted key no longer reaches anything, not even to create.
    EXPECT_EQ(RegCreateKey(b, "D", &h), ERROR_BADKEY);
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), std::vector<std::string>{"A2"});
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "A"), ERROR_BADKEY);
    // A null name means the key of the handle itself, and the root cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(b);
}

TEST_F(Registry, BadNamesHandlesAndArgumentsAreRefused) {
    HKEY h = 0;
    // These give an empty part at the start, at the end and in the middle of a path.
    for (const char* bad : {"\\A", "A\\", "A\\\\B"}) {
        EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, bad, &h), ERROR_BADKEY) << bad;
        EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, bad, REG_SZ, "x", 0), ERROR_BADKEY) << bad;
    }
    EXPECT_EQ(RegOpenKey(0x1234, nullptr, &h), ERROR_BADKEY);
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "A", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "A", 2, "x", 1), ERROR_INVALID_PARAMETER);
    // The root itself cannot take a value, while a null name on an ordinary key is allowed when
    // reading.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, nullptr, REG_SZ, "x", 1), ERROR_ACCESS_DENIED);
    // One character over the limit, as is the value below.
    std::string longPath(kRegMaxPath + 1, 'k');
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, longPath.c_str(), REG_SZ, "x", 1), ERROR_BADKEY);
    std::string longValue(kRegMaxValue + 1, 'v');
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "A", REG_SZ, longValue.c_str(), 1), ERROR_INVALID_PARAMETER);
    // None of the refused calls may leave a key behind, not even the "A" that several of them
    // named.
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), std::vector<std::string>{});
}

TEST_F(Registry, AMalformedFileAnswersBadDbAndIsNeverWrittenOver) {
    // The header with its line end is 14 bytes, so the first 18 bytes stop after "3:Ab", one
    // character short of the promised three. The case with a NUL passes its length, 14 + 6 = 20,
    // because a plain C string would end at the NUL.
    const std::string good = "CALCORA REG 1\n3:Abc =2:xy\n5:Abc\\D\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"another header", "REGEDIT\n3:Abc\n"},
        {"cut in the header", "CALCORA RE"},
        {"cut in a path", good.substr(0, 18)},
        {"cut in a value", good.substr(0, 25)},
        {"no line end", good.substr(0, good.size() - 1)},
        {"a length past the end", "CALCORA REG 1\n99:Abc\n"},
        {"a length of many digits", "CALCORA REG 1\n99999999999999999999:Abc\n"},
        {"no length", "CALCORA REG 1\n:Abc\n"},
        {"a child before its parent", "CALCORA REG 1\n5:Abc\\D\n3:Abc\n"},
        {"a key twice", "CALCORA REG 1\n3:Abc\n3:ABC\n"},
        {"an empty part", "CALCORA REG 1\n4:Abc\\\n"},
        {"a NUL in a name", std::string("CALCORA REG 1\n3:A\0c\n", 20)},
        {"a value marker without value", "CALCORA REG 1\n3:Abc =\n"},
    };
    // The file is replaced between cases without any reset, so the calls must notice the new
    // contents. Reads and writes alike answer ERROR_BADDB, which Value shows as "error 1".
    for (const Case& c : cases) {
        WriteDb(c.text);
        HKEY h = 0;
        EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, nullptr, &h), ERROR_BADDB) << c.what;
        EXPECT_EQ(Value("Abc"), "error 1") << c.what;
        char buf[8];
        EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, buf, sizeof buf), ERROR_BADDB) << c.what;
        EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "New", REG_SZ, "x", 0), ERROR_BADDB) << c.what;
        EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Abc"), ERROR_BADDB) << c.what;
        // Refused writes must leave the damaged file byte for byte as it was, so that its contents
        // can still be recovered.
        EXPECT_EQ(ReadDb(), c.text) << c.what;
    }
    // Once the file is good again it is used.
    WriteDb(good);
    // The earlier failure must not be remembered once the file can be read.
    EXPECT_EQ(Value("abc"), "xy");
    EXPECT_EQ(Value("abc\\d"), "");
    // A removed file is an empty database.
    std::remove(DbFile().c_str());
    EXPECT_EQ(Value("abc"), "error 2");
}

TEST_F(Registry, ProcessesSeeEachOthersChanges) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Mine", REG_SZ, "1", 0), ERROR_SUCCESS);
    EXPECT_EQ(Value("Mine"), "1");
    // The other process changes the file this one has already read: its
    // change keeps this one's key, and this one sees the change.
    int rc = -1;
    RunChild({"regset", "Theirs\\Sub", "fra den andre"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Value("Theirs\\Sub"), "fra den andre");
    EXPECT_EQ(Value("Mine"), "1");
    // This write must start from the file as the child left it; writing out an older copy would
    // lose Theirs\Sub, which is read back below.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Mine", REG_SZ, "2", 0), ERROR_SUCCESS);
    EXPECT_EQ(RunChild({"regget", "mine"}), "2\n");
    EXPECT_EQ(RunChild({"regget", "Theirs\\Sub"}), "fra den andre\n");
    EXPECT_EQ(RunChild({"regget", "Nobody"}), "error 2\n");
}

TEST_F(Registry, AWriteThatFailsLeavesTheFileAsItWas) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Keep", REG_SZ, "kept", 0), ERROR_SUCCESS);
    const std::string before = ReadDb();
    // The other process may write files only a little longer than this one.
    std::string answer = RunChild({"regbig", "Big", std::to_string(before.size() + 16)});
    // The child prints the code its write returned, so the failure has to be reported and not only
    // survived.
    EXPECT_EQ(answer, std::to_string(ERROR_CANTWRITE) + "\n");
    EXPECT_EQ(ReadDb(), before);
    EXPECT_EQ(Value("Keep"), "kept");
    EXPECT_EQ(Value("Big"), "error 2");
    // Nothing of the failed write is left beside it.
    int others = 0;
    for (const auto& e : std::filesystem::directory_iterator(KrnWindowsDirHost())) {
        // rfind with position 0 tests for a prefix. REG.DAT itself has no dot after DAT and is not
        // counted, only names such as REG.DAT.x.
        others += e.path().filename().string().rfind("REG.DAT.", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(others, 0);
}
