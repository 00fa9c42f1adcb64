#include "platform/kernel/atom.h"

#include <gtest/gtest.h>

#include <string>

#include "child.h"

namespace {

std::string Name(ATOM a, bool global) {
    char buf[300] = {};
    UINT n = global ? GlobalGetAtomName(a, buf, sizeof buf) : GetAtomName(a, buf, sizeof buf);
    return std::string(buf, n);
}

}  // namespace

class AtomTables : public testing::TestWithParam<bool> {
protected:
    bool global() const { return GetParam(); }
    ATOM Add(LPCSTR s) const { return global() ? GlobalAddAtom(s) : AddAtom(s); }
    ATOM Find(LPCSTR s) const { return global() ? GlobalFindAtom(s) : FindAtom(s); }
    ATOM Delete(ATOM a) const { return global() ? GlobalDeleteAtom(a) : DeleteAtom(a); }
};

TEST_P(AtomTables, StringAtomsAreCaseInsensitiveAndCounted) {
    ATOM a = Add("Calcora.File");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(Add("CALCORA.FILE"), a);
    EXPECT_EQ(Find("calcora.file"), a);
    EXPECT_EQ(Add("\xE6\xF8\xE5"), Add("\xC6\xD8\xC5"));  // Norwegian letters fold too
    EXPECT_EQ(Name(a, global()), "Calcora.File");  // the first spelling is kept
    EXPECT_EQ(Delete(a), 0);
    EXPECT_EQ(Find("Calcora.File"), a);  // one reference left
    EXPECT_EQ(Delete(a), 0);
    EXPECT_EQ(Find("Calcora.File"), 0);
    EXPECT_EQ(Delete(a), a);  // gone: failure answers the atom
    EXPECT_EQ(Name(a, global()), "");
}

TEST_P(AtomTables, IntegerAtomsAndLimits) {
    EXPECT_EQ(Add(MAKEINTATOM(42)), 42);
    EXPECT_EQ(Add("#1234"), 1234);
    EXPECT_EQ(Find("#1234"), 1234);
    EXPECT_EQ(Name(1234, global()), "#1234");
    EXPECT_EQ(Delete(1234), 0);
    EXPECT_EQ(Add(MAKEINTATOM(0)), 0);
    EXPECT_EQ(Add("#49152"), 0);  // 0xC000 is no integer atom
    EXPECT_EQ(Add(""), 0);
    EXPECT_EQ(Add(std::string(256, 'x').c_str()), 0);
    ATOM longest = Add(std::string(255, 'y').c_str());
    EXPECT_NE(longest, 0);
    EXPECT_EQ(Name(longest, global()).size(), 255u);
    // A short buffer gets a cut, terminated name.
    char small[4];
    UINT n = global() ? GlobalGetAtomName(longest, small, 4) : GetAtomName(longest, small, 4);
    EXPECT_EQ(n, 3u);
    EXPECT_STREQ(small, "yyy");
    EXPECT_EQ(Delete(longest), 0);
}

INSTANTIATE_TEST_SUITE_P(LocalAndGlobal, AtomTables, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Global" : "Local"; });

TEST(GlobalAtoms, AreSharedWithOtherProcesses) {
    // An atom added by another process is found and read here.
    std::string out = RunChild({"atom", "Z:\\data\\budget.cw4"});
    ATOM theirs = static_cast<ATOM>(std::stoi(out));
    ASSERT_GE(theirs, 0xC000);
    EXPECT_EQ(GlobalFindAtom("z:\\DATA\\budget.cw4"), theirs);
    EXPECT_EQ(Name(theirs, true), "Z:\\data\\budget.cw4");
    // And one added here is found there (adding again shares the atom).
    ATOM mine = GlobalAddAtom("Handed over");
    EXPECT_EQ(RunChild({"atom", "HANDED OVER"}), std::to_string(mine) + "\n");
    EXPECT_EQ(GlobalDeleteAtom(mine), 0);
    EXPECT_EQ(GlobalFindAtom("Handed over"), mine);
    EXPECT_EQ(GlobalDeleteAtom(mine), 0);
    EXPECT_EQ(GlobalFindAtom("Handed over"), 0);
    // Local atoms stay in their process.
    EXPECT_EQ(FindAtom("Z:\\data\\budget.cw4"), 0);
}
