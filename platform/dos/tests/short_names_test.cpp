#include "platform/dos/testapi.h"
#include "testsupport/dos_fixture.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using V = std::vector<std::string>;

// Long names that share one short name when each is alone in a folder (the
// short name keeps only 16 bits of the hash), found by trying names; in
// byte order.
V NamesAlike(const std::string& stem, const std::string& ext, size_t count) {
    std::map<std::string, V> byShortName;
    for (int i = 0;; ++i) {
        std::string name = stem + std::to_string(i) + ext;
        V& alike = byShortName[DosShortName(name.c_str())];
        alike.push_back(name);
        if (alike.size() == count) {
            std::sort(alike.begin(), alike.end());
            return alike;
        }
    }
}

// The short name numbered n of a group whose first is the given "~1" name.
std::string Numbered(const std::string& first, unsigned n) {
    size_t tilde = first.find("~1");
    std::string digits = std::to_string(n);
    std::string head = first.substr(0, tilde - (digits.size() - 1));  // more digits, fewer hex digits
    return head + "~" + digits + first.substr(tilde + 2);
}

class ShortNameTest : public DosDriveTest {
protected:
    V List(const char* pattern, uint8_t mask = 0) {
        V names;
        DosFindData f;
        DosErr err = DosFindFirst(pattern, mask, &f);
        while (err == 0) {
            names.emplace_back(f.name);
            err = DosFindNext(&f);
        }
        EXPECT_EQ(err, DOSERR_NO_MORE_FILES);
        return names;
    }
    std::string Contents(const std::string& dosPath) {
        DosHandle h = DOS_NO_HANDLE;
        if (DosOpen(dosPath.c_str(), DOS_ACCESS_READ | DOS_SHARE_DENY_NONE, &h) != 0) return "(cannot open)";
        char buffer[64] = {};
        uint32_t done = 0;
        DosRead(h, buffer, sizeof buffer, &done);
        DosClose(h);
        return std::string(buffer, done);
    }
    // The Linux path's DOS form, and that form resolved back.
    std::string ThereAndBack(const std::string& rel, std::string* dos) {
        std::string linux;
        if (!DosPathFromLinux((root / rel).c_str(), dos)) return "(no DOS path)";
        if (DosResolvePath(dos->c_str(), &linux) != 0) return "(does not resolve)";
        return linux;
    }
};

TEST_F(ShortNameTest, LongNamesThatShareAShortNameAreNumberedAndEachReachesItsOwnFile) {
    V pair = NamesAlike("Budget for ", ".cw4", 2);
    ASSERT_EQ(DosShortName(pair[0].c_str()), DosShortName(pair[1].c_str()));
    MakeFile(pair[0], "first");
    MakeFile(pair[1], "second");
    const std::string first = DosShortName(pair[0].c_str());
    const std::string second = Numbered(first, 2);
    EXPECT_EQ(List("D:\\*.*"), (V{first, second}));
    EXPECT_EQ(List("D:\\??????~2.*"), (V{second}));
    struct Case {
        std::string linuxName, shortName, contents;
    } cases[] = {{pair[0], first, "first"}, {pair[1], second, "second"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Contents("D:\\" + c.shortName), c.contents) << c.shortName;
        EXPECT_EQ(Contents("d:\\" + DosOemLower(c.shortName)), c.contents) << c.shortName;
        std::string dos;
        EXPECT_EQ(ThereAndBack(c.linuxName, &dos), (root / c.linuxName).string());
        EXPECT_EQ(dos, "D:\\" + c.shortName);
        std::string canonical;
        ASSERT_EQ(DosCanonicalPath(("D:\\" + DosOemLower(c.shortName)).c_str(), &canonical), 0);
        EXPECT_EQ(canonical, "D:\\" + c.shortName);
    }
    // A name typed in full still finds its own entry.
    EXPECT_EQ(Contents("D:\\" + pair[1]), "second");
}

// Side by side in one folder (as test homes are in /tmp), two folders whose
// long names share a short name: a path inside either, turned into its DOS
// form and back, stays inside that folder.
TEST_F(ShortNameTest, APathInsideEitherOfTwoAlikeFoldersComesBackToThatFolder) {
    V homes = NamesAlike("calcora-test-", "", 2);
    MakeFile(homes[0] + "/book.cw4", "first");
    MakeFile(homes[1] + "/book.cw4", "second");
    const char* contents[] = {"first", "second"};
    for (size_t i = 0; i < 2; ++i) {
        std::string rel = homes[i] + "/book.cw4";
        std::string dos;
        EXPECT_EQ(ThereAndBack(rel, &dos), (root / rel).string());
        EXPECT_EQ(Contents(dos), contents[i]) << dos;

        std::string folder = dos.substr(0, dos.rfind('\\'));
        ASSERT_EQ(DosChangeDir(folder.c_str()), 0) << folder;
        std::string cwd;
        ASSERT_EQ(DosGetCurrentDir(kD, &cwd), 0);
        EXPECT_EQ("D:\\" + cwd, folder);
        EXPECT_EQ(Contents("BOOK.CW4"), contents[i]) << cwd;
        ASSERT_EQ(DosChangeDir("D:\\"), 0);
    }
    EXPECT_EQ(List("D:\\*.*", DOS_ATTR_DIRECTORY).size(), 2u);
}

// An entry whose own name is spelled like a long name's short name keeps
// it; the long name takes the next number rather than being hidden by it.
TEST_F(ShortNameTest, AShortNameStepsAsideForAnEntrySpelledLikeIt) {
    const std::string longName = "Budget for 2024.cw4";
    const std::string alias = DosShortName(longName.c_str());
    const std::string literal = DosOemLower(alias);
    MakeFile(longName, "long");
    MakeFile(literal, "literal");
    const std::string moved = Numbered(alias, 2);
    V listed = List("D:\\*.*");
    std::sort(listed.begin(), listed.end());
    V want = {moved, literal};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(listed, want);
    EXPECT_EQ(Contents("D:\\" + alias), "literal");
    EXPECT_EQ(Contents("D:\\" + moved), "long");
    std::string dos;
    EXPECT_EQ(ThereAndBack(longName, &dos), (root / longName).string());
    EXPECT_EQ(dos, "D:\\" + moved);
}

// Where no two entries claim one short name, each keeps the name it always
// had, so files, recent-file lists and settings that stored it stay valid.
TEST_F(ShortNameTest, AFolderWithoutCollisionsKeepsTheNamesItHadBefore) {
    struct Case {
        const char* linuxName;
        const char* shortName;
    } cases[] = {
        {"Budget for 2024.cw4", "BU7221~1.CW4"},
        {"Quarterly report.xlsx", "QUAE6B~1.XLS"},
        {"no extension at all", "NOC96B~1"},
        {".bashrc", "BA85B8~1"},
        {"REPORT.CW4", "REPORT.CW4"},
        {"Notes.txt", "Notes.txt"},
    };
    V want;
    for (const Case& c : cases) {
        MakeFile(c.linuxName, c.linuxName);
        EXPECT_EQ(DosShortName(c.linuxName), c.shortName);
        want.push_back(c.shortName);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(List("D:\\*.*", DOS_ATTR_HIDDEN), want);
    for (const Case& c : cases) {
        std::string dos;
        EXPECT_EQ(ThereAndBack(c.linuxName, &dos), (root / c.linuxName).string());
        EXPECT_EQ(dos, std::string("D:\\") + c.shortName);
        EXPECT_EQ(Contents(dos), c.linuxName);
    }
}

// From "~10" on, the number takes room from the hex digits so that the name
// part stays at eight characters.
TEST_F(ShortNameTest, TwoDigitNumbersShortenTheHexPart) {
    V alike = NamesAlike("Ledger ", ".cw4", 11);
    for (const std::string& name : alike) MakeFile(name, name);
    const std::string first = DosShortName(alike[0].c_str());
    V want;
    for (unsigned n = 1; n <= alike.size(); ++n) want.push_back(Numbered(first, n));
    EXPECT_EQ(want[9].size(), first.size());
    EXPECT_EQ(want[9].substr(0, 5), first.substr(0, 5));
    V listed = List("D:\\*.CW4");
    std::sort(listed.begin(), listed.end());
    V sortedWant = want;
    std::sort(sortedWant.begin(), sortedWant.end());
    EXPECT_EQ(listed, sortedWant);
    for (size_t i = 0; i < alike.size(); ++i) {
        EXPECT_TRUE(DosIsValid83(want[i].c_str())) << want[i];
        EXPECT_EQ(Contents("D:\\" + want[i]), alike[i]) << want[i];
        std::string dos;
        EXPECT_EQ(ThereAndBack(alike[i], &dos), (root / alike[i]).string());
        EXPECT_EQ(dos, "D:\\" + want[i]);
    }
}

TEST_F(ShortNameTest, AFolderOfThousandsOfLongNamesListsEachUnderItsOwnName) {
    constexpr int kFiles = 3000;
    std::map<std::string, V> byAlias;  // the names each would have alone
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "Quarterly report " + std::to_string(i) + ".cw4";
        MakeFile(name, name);
        byAlias[DosShortName(name.c_str())].push_back(name);
    }
    V listed = List("D:\\*.CW4");
    ASSERT_EQ(listed.size(), static_cast<size_t>(kFiles));
    std::set<std::string> distinct(listed.begin(), listed.end());
    EXPECT_EQ(distinct.size(), listed.size());
    size_t shared = 0;
    for (const auto& [alias, names] : byAlias) {
        if (names.size() < 2) continue;
        for (const std::string& name : names) {
            ++shared;
            std::string dos;
            EXPECT_EQ(ThereAndBack(name, &dos), (root / name).string());
            EXPECT_EQ(distinct.count(dos.substr(3)), 1u) << dos;
            EXPECT_EQ(Contents(dos), name);
        }
    }
    EXPECT_GT(shared, 0u);  // 3,000 names over 16 bits of hash: some share
}

}  // namespace
