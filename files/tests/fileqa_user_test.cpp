// A user opens worksheet files made by another program with Fil > Åpne and
// the keys: the cells are there, the formulas compute, a damaged file gives
// one message and leaves the program as it was.
#include <gtest/gtest.h>

#include "commands/glue/tests/session_fixture.h"
#include "files/tests/fileqa_records.h"
#include "files/tests/workbook_fixture.h"

namespace {

using fileqa::Data;

struct OpeningMadeFiles : Session {
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A cell of the current file, its sheets counted from the file's first.
    static std::string Cell(int column, int row, int sheet = 0) {
        return wstest::CellText(wstest::At(column, row, FileFirstSheet(FileCurrent()) + sheet));
    }
};

// Two sheets in the DOS set: a label with Norwegian letters, numbers in the
// packed and the 10-byte form, and a formula on the second sheet that reads
// the first.
std::vector<uint8_t> CurrentBook() {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 3, 3, 2, 102));
    f.Rec(22, Data().Addr(0, 0, 0).Text("'Bl\x86" "b\x91r"));
    f.Rec(24, Data().Addr(1, 0, 0).U16(0x0054));   // 42
    f.Rec(23, Data().Addr(1, 1, 0).Real10(0.5L));
    // +$A:B1*2+$A:B2: the sheet absolute, column and row relative.
    f.Rec(25, Data().Addr(0, 0, 1).Real10(84.5L).Bytes({1, 3}).Addr(1, 0, 0).Bytes({5, 4, 0, 17, 1, 3}).Addr(1, 1, 0)
                  .Bytes({15, 3}));
    f.Rec(1);
    return f.bytes;
}

// The older family: an integer and a formula doubling it.
std::vector<uint8_t> OlderBook() {
    fileqa::File f;
    f.Rec(0, Data().U16(0x406));
    f.Rec(13, Data().U8(0xFF).U16(0).U16(0).U16(21));
    Data code;
    code.U8(1).U16(0x80FF).U16(0x8000).U8(5).U16(2).U8(11).U8(3);
    f.Rec(16, Data().U8(0xFF).U16(1).U16(0).Double(42).U16(static_cast<uint16_t>(code.b.size())).Bytes(code.b));
    f.Rec(1);
    return f.bytes;
}

TEST_F(OpeningMadeFiles, FilApneShowsWhatTheFileHolds) {
    Write("LAGET.CW3", CurrentBook());
    Write("ELDRE.CW1", OlderBook());

    OpenTyped("laget.cw3");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Cell(0, 0), "L'Bl\x01\x86" "b\x01\x91r");
    EXPECT_EQ(Cell(1, 0), "N42");
    EXPECT_EQ(Cell(0, 0, 1), "F+$A:B1*2+$A:B2=84.5");
    Shot("fileqa_opened_current.png");
    // The formula computes with what the user types into the cell it reads.
    Press(VK_RIGHT);
    Press(VK_DOWN);
    Entry("1.5");
    EXPECT_EQ(Cell(0, 0, 1), "F+$A:B1*2+$A:B2=85.5");

    OpenTyped("eldre.cw1");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Cell(0, 0), "N21");
    EXPECT_EQ(Cell(1, 0), "F+A1*2=42");
    Shot("fileqa_opened_older.png");
}

TEST_F(OpeningMadeFiles, ADamagedFileGivesOneMessageAndNothingOfIt) {
    std::vector<uint8_t> whole = CurrentBook();
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 7);   // ends inside the formula record
    Write("SKADET.CW3", cut);
    Entry("7");
    OpenTyped("skadet.cw3");
    EXPECT_EQ(ErrorBoxText(), "D:\\SKADET.CW3 - Filen er skadet eller har feil format.");
    Shot("fileqa_damaged.png");
    Press(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << "one message only";
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(Cell(0, 0), "N7") << "the work in hand is as it was";
    Press(VK_DOWN);
    Entry("8");
    EXPECT_EQ(Cell(0, 1), "N8");
}

}  // namespace
