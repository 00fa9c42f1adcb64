// The name of an outside table split into its parts, the prefix a step has
// settled, and the range names a table may be opened under.
#include <gtest/gtest.h>

#include <string>

#include "database/connect/connect.h"

namespace {

// Checks how the text of an outside table's name becomes the parts and level held in the shared
// Conn() record, which later calls read. ExtNameSplit fills the parts, and ExtNamePrefix builds
// its answer from them and the level, so each prefix check needs a split first. The range name
// check and the login buffers are tested apart from that record.
TEST(ExtName, SplitsIntoDriverDatabaseOwnerAndTable) {
    struct Case {
        std::string text;
        ErrCode rc;
        std::string driver, database, owner, table, joined;
    };
    const std::string w80(80, 'a');
    // Three words leave the owner empty; only a fourth fills it. The limit counts the joined name
    // with its blanks: 38 + 1 + 41 = 80 passes, 40 + 1 + 40 = 81 fails.
    const Case cases[] = {
        {"SQLite C:\\SALG.DB Kunder", 0, "SQLite", "C:\\SALG.DB", "", "Kunder", "SQLite C:\\SALG.DB Kunder"},
        {"  PostgreSQL   salg public  kunder ", 0, "PostgreSQL", "salg", "public", "kunder",
         "PostgreSQL salg public kunder"},
        {"D B O T femte", 0, "D", "B", "O", "T", "D B O T"},
        {"SQLite", 0, "SQLite", "", "", "", "SQLite"},
        {"", 0, "", "", "", "", ""},
        {w80, 0, w80, "", "", "", w80},
        {std::string(38, 'd') + " " + std::string(41, 'b'), 0, std::string(38, 'd'), std::string(41, 'b'), "", "",
         std::string(38, 'd') + " " + std::string(41, 'b')},
        {w80 + "a", kErrFileTooLong, "", "", "", "", ""},
        {std::string(40, 'd') + " " + std::string(40, 'b'), kErrFileTooLong, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(ExtNameSplit(c.text.c_str()), c.rc);
        if (c.rc != 0) continue;
        EXPECT_EQ(Conn().driver, c.driver);
        EXPECT_EQ(Conn().database, c.database);
        EXPECT_EQ(Conn().owner, c.owner);
        EXPECT_EQ(Conn().table, c.table);
        EXPECT_EQ(Conn().joined, c.joined);
    }
}

TEST(ExtName, ThePrefixIsWhatTheLevelHasSettled) {
    ASSERT_EQ(ExtNameSplit("PostgreSQL salg public kunder"), 0);
    Conn().level = kLevelTable;
    EXPECT_EQ(ExtNamePrefix(), "PostgreSQL salg ");
    Conn().level = kLevelDatabase;
    EXPECT_EQ(ExtNamePrefix(), "PostgreSQL ");
    ASSERT_EQ(ExtNameSplit("SQLite"), 0);
    Conn().level = kLevelTable;
    EXPECT_EQ(ExtNamePrefix(), "SQLite ") << "the whole name when it has no blank";
    Conn().level = kLevelDriver;
    // This call also empties joined, still "SQLite" from the split, so the next check must come
    // after it.
    EXPECT_EQ(ExtNamePrefix(), "");
    EXPECT_EQ(Conn().joined, "") << "the driver level starts a new name";
}

TEST(ExtName, ARangeNameForATableIsAPlainShortName) {
    struct Case {
        const char* text;
        ErrCode rc;
    };
    // Fifteen characters pass and sixteen fail. A1 and IV8192 read as cell addresses, so they are
    // refused as names.
    const Case cases[] = {
        {"KUNDER", 0},
        {"ABCDEFGHIJKLMNO", 0},
        {"ABCDEFGHIJKLMNOP", kErrFileTooLong},
        {"", kConnPartEmpty},
        {"A1", kRangeNameNotPlain},
        {"IV8192", kRangeNameNotPlain},
        {"KUNDER.2", kRangeNameNotPlain},
        {"!NAVN", kRangeNameNotPlain},
        {"$NAVN", kRangeNameNotPlain},
        {"<<ANNEN.CW4>>NAVN", kErrNameWithPrefix},
    };
    for (const Case& c : cases) EXPECT_EQ(RangeNameTextValid(c.text), c.rc) << c.text;
}

TEST(ExtName, LoginsAreCutToTheirBuffersAndWiped) {
    ConnLoginSet(kLoginDriverPassword, std::string(60, 'p').c_str());
    EXPECT_EQ(std::string(ConnLogin(kLoginDriverPassword)), std::string(kExtLoginMax, 'p'));
    ConnLoginSet(kLoginDatabaseUser, "anna");
    // A password and a user are both set by now, so the wipe has filled buffers to clear.
    ConnLoginsWipe();
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ConnLogin(i), "");
}

}  // namespace
