// Names written with "$": a linked file's name typed as <<FILE>>$NAME stays
// so on screen, in the worksheet file (the absolute-name operand) and after
// an undo; it reads the open file while it is open and the cached copy
// while it is closed. An absolute range of a linked file that a name covers
// shows as that name with "$". A name of the sheet's own file typed with
// "$" stays put when its formula is copied; one typed without moves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/bytecode.h"
#include "model/formula/filecode.h"
#include "model/names/tests/linked_fixture.h"
#include "model/structure/copymove.h"
#include "model/structure/tests/structfixture.h"

namespace {

class LinkedAbsolute : public linked_test::LinkedFixture {
protected:
    // The formula of a cell in the worksheet file's form.
    static std::string FileForm(const char* cell) {
        size_t length = 0;
        const uint8_t* code = FormulaCodeAt(testsupport::CellAt(cell), &length);
        uint8_t file[512];
        size_t size = sizeof file;
        EXPECT_EQ(FormulaCodeToFile(code, length, 0, file, &size, testsupport::CellAt(cell), 0x22), kErrOk);
        return std::string(reinterpret_cast<const char*>(file), size);
    }
    // Reads a file form into a cell, as the worksheet reader does.
    static void FromFile(const std::string& file, const char* cell) {
        uint8_t back[kFormulaCodeBuffer];
        size_t backLength = 0;
        uint8_t flags = 0;
        ASSERT_EQ(FormulaCodeConvert(reinterpret_cast<const uint8_t*>(file.data()), file.size(), back, &backLength,
                                     &flags, testsupport::CellAt(cell), 0x08),
                  kErrOk);
        ASSERT_EQ(FormulaCellStore(testsupport::CellAt(cell), back, backLength, flags), kErrOk);
    }
};

TEST_F(LinkedAbsolute, ALinkedNameKeepsItsDollarOnScreenAndInTheFile) {
    struct Case {
        const char* typed;
        const char* shown;
        long double value;  // read from the closed file's cached copy
        std::string file;   // the whole file form: operand, end
    } cases[] = {
        {"+<<D:\\SOURCE.CW4>>$RATE", "+<<D:\\SOURCE.CW4>>$RATE", 201,
         std::string("\x08<<D:\\SOURCE.CW4>>$RATE\0\x03", 25)},
        {"@SUM(<<D:\\SOURCE.CW4>>$SALES)", "@SUM(<<D:\\SOURCE.CW4>>$SALES)", 303,
         std::string("\x08<<D:\\SOURCE.CW4>>$SALES\0\x50\x01\x03", 28)},
        {"+<<D:\\SOURCE.CW4>>RATE", "+<<D:\\SOURCE.CW4>>RATE", 201,
         std::string("\x07<<D:\\SOURCE.CW4>>RATE\0\x03", 24)},
        // An absolute range the linked file names is shown by the name.
        {"@SUM(<<D:\\SOURCE.CW4>>$A$1..$A$3)", "@SUM(<<D:\\SOURCE.CW4>>$SALES)", 303,
         std::string("\x08<<D:\\SOURCE.CW4>>$SALES\0\x50\x01\x03", 28)},
        // A mixed range has no name form.
        {"@SUM(<<D:\\SOURCE.CW4>>$A1..A3)", "@SUM(<<D:\\SOURCE.CW4>>A:$A1..A:A3)", 303,
         std::string("\x07<<D:\\SOURCE.CW4>>A:$A1..A:A3\0\x50\x01\x03", 33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter("C1", c.typed);
        EXPECT_EQ(Text("C1"), c.shown);
        EXPECT_EQ(Value("C1"), c.value);
        // What is shown compiles to what shows the same.
        Enter("C2", Text("C1").c_str());
        EXPECT_EQ(Text("C2"), c.shown);
        const std::string file = FileForm("C1");
        EXPECT_EQ(file, c.file);
        FromFile(file, "C3");
        EXPECT_EQ(Text("C3"), c.shown);
        EXPECT_EQ(Value("C3"), c.value);
    }
}

// A "$" name the file has not given yet stays as typed and reads the name
// once the file gives it.
TEST_F(LinkedAbsolute, ADollarNameTheFileDoesNotGiveIsKeptAsTyped) {
    Enter("C1", "+<<D:\\SOURCE.CW4>>$LATER");
    EXPECT_EQ(Text("C1"), "+<<D:\\SOURCE.CW4>>$LATER");
    EXPECT_EQ(Value("C1"), -1);
    ASSERT_EQ(RangeNameLinkedUpdate(link, "LATER", AddrMake(1, 3, 0), AddrMake(1, 3, 0)), kErrOk);
    EXPECT_EQ(Text("C1"), "+<<D:\\SOURCE.CW4>>$LATER");
}

TEST_F(LinkedAbsolute, ADollarNameReadsTheOpenFileAndTheCacheOnceClosed) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>$SALES)");
    EXPECT_EQ(Value("C1"), 303);
    FileId n = Open(kPath);
    ASSERT_TRUE(LinkIdIsOpen(link));
    EXPECT_EQ(Value("C1"), 1 + 2 + 3);
    EXPECT_EQ(Text("C1"), "@SUM(<<D:\\SOURCE.CW4>>$SALES)");
    // Typed while the file is open, it is the same reference.
    Enter("C2", "@SUM(<<D:\\SOURCE.CW4>>$SALES)");
    EXPECT_EQ(Text("C2"), "@SUM(<<D:\\SOURCE.CW4>>$SALES)");
    EXPECT_EQ(Value("C2"), 1 + 2 + 3);
    // The open file redefines its name: the reference follows.
    const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
    ASSERT_EQ(RangeNameAssign("SALES", AddrMake(0, 1, first), AddrMake(0, 3, first), kAssignRedefine), kErrOk);
    EXPECT_EQ(Value("C1"), 2 + 3 + 4);
    ASSERT_EQ(LinkDetachFile(n), kErrOk);
    ASSERT_EQ(FileRemove(n), kErrOk);
    ASSERT_FALSE(LinkIdIsOpen(link));
    // Closed, the name keeps the range the file gave it, read from the disk copy.
    EXPECT_EQ(Value("C1"), 101 + 102 + 103);
    EXPECT_EQ(Text("C1"), "@SUM(<<D:\\SOURCE.CW4>>$SALES)");
}

// A formula that refers to a name by a reference (a linked file's name, or
// a name of the sheet's own file not defined yet) comes back whole when its
// overwriting is undone.
TEST_F(LinkedAbsolute, AnUndoneOverwriteGivesNameReferencesBack) {
    const char* const formulas[] = {
        "+<<D:\\SOURCE.CW4>>$RATE",
        "@SUM(<<D:\\SOURCE.CW4>>SALES)",
        "+NOTYET*2",
        // A long path: the undo log keeps the name, not the file's prefix.
        "+<<D:\\ARKIV\\REGNSKAP\\AVDELING\\BUDSJETT\\PROSJEKT\\MASKINER\\LEVERANS\\SOURCE.CW4>>$RATE",
    };
    std::filesystem::create_directories(root / "ARKIV/REGNSKAP/AVDELING/BUDSJETT/PROSJEKT/MASKINER/LEVERANS");
    for (const char* typed : formulas) {
        SCOPED_TRACE(typed);
        Enter("C1", typed);
        const std::string before = Dump();
        const std::string shown = Text("C1");
        UndoBeginCommand();
        Enter("C1", "5");
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Text("C1"), shown);
        EXPECT_EQ(Dump(), before);
    }
}

// A copied formula keeps a linked name's "$".
TEST_F(LinkedAbsolute, ACopyKeepsALinkedNamesDollar) {
    StylePoolsReset();
    ASSERT_EQ(AttrInit(false), kErrOk);  // a copy carries the cells' attributes
    Enter("C1", "+<<D:\\SOURCE.CW4>>$RATE");
    RangeRecord from, to;
    const char* p = "C1";
    RangeParseText(&p, 0, &from, -1);
    p = "E5";
    RangeParseText(&p, 0, &to, -1);
    from.kind = to.kind = kRangeKindPlain;
    EXPECT_EQ(RangeCopy(from, to), kErrOk);
    EXPECT_EQ(Text("E5"), "+<<D:\\SOURCE.CW4>>$RATE");
    AttrTerm();
    StylePoolsReset();
}

// A name of the sheet's own file: with "$" the copied formula still names
// it, without it the copy refers to the range moved by the copy's offset.
class OwnNames : public structtest::StructFixture {
protected:
    static std::string Text(const char* cell) {
        char buf[512];
        CellFormulaText(At(cell), buf, sizeof buf);
        return buf;
    }
};

TEST_F(OwnNames, ACopyKeepsADollarNameAndMovesAPlainOne) {
    ArgSeparatorSet(',');
    for (const char* cell : {"A1", "A2", "A3"}) testsupport::Enter(cell, "1");
    ASSERT_EQ(RangeNameAssign("TOTAL", At("A1"), At("A3"), 0), kErrOk);
    testsupport::Enter("B5", "@SUM($TOTAL)");
    testsupport::Enter("C5", "@SUM(TOTAL)");
    EXPECT_EQ(Text("B5"), "@SUM($TOTAL)");
    EXPECT_EQ(Text("C5"), "@SUM(TOTAL)");
    const std::string before = structtest::ModelDump();
    UndoBeginCommand();
    ASSERT_EQ(RangeCopy(Range("B5..C5"), Range("D6")), kErrOk);
    EXPECT_EQ(Text("D6"), "@SUM($TOTAL)");
    EXPECT_EQ(Text("E6"), "@SUM(C2..C4)");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(structtest::ModelDump(), before);
}

}  // namespace
