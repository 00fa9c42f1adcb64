// Damaged worksheet files met by a user who has work of their own open and
// not yet saved: files cut short, with a wrong length word, a record the
// program does not know, a record running past the end, and records whose
// counts and indexes are far beyond what they may be. Each is opened with
// Fil > Åpne; a file that cannot be read gives one box naming it, and
// nothing of it stays; whatever happens, the program neither crashes nor
// hangs, the damaged file on disk is not touched, and the user's own file
// keeps its cells, its changed mark and its keys.
#include "app/tests/session12_steps.h"

namespace {

using namespace s12;

constexpr uint8_t kDosSet = 102;

// A one-sheet file with a good cell, the given records and an end record.
std::vector<uint8_t> Book(const std::vector<std::pair<uint16_t, Data>>& body, bool end = true, int sheets = 1) {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 4, 10, sheets, kDosSet));
    f.Rec(24, Data().Addr(0, 0, 0).U16(14));
    for (const auto& [type, d] : body) f.Rec(type, d);
    if (end) f.Rec(1);
    return f.bytes;
}

// The raw bytes of a record header with any length word.
std::vector<uint8_t> Header(uint16_t type, uint16_t length) {
    return Data().U16(type).U16(length).b;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An extension record: its subtype and data.
Data Ext(uint16_t subtype, const Data& d) { return Data().U16(subtype).Bytes(d.b); }

struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool refused;          // false: the file may open with what is sound in it
    bool damaged = true;   // a box says the file is damaged
};

struct DamagedFileSession : BroughtFileSteps {
    int shots = 0;
    // Fil > Åpne of a damaged file, while the user's work is open.
    void TryOpen(const std::string& file, const Case& c, const std::map<std::string, std::string>& mine) {
        SCOPED_TRACE(c.what);
        Write(file, c.bytes);
        OpenTyped(file);
        const std::string told = ErrorBoxText();
        if (!told.empty()) {
            if (shots++ == 0) Shot("s12_damaged.png");
            Press(VK_RETURN);
        }
        EXPECT_EQ(Dialog(), 0) << "one box only: " << ErrorBoxText();
        if (Dialog() != 0) Press(VK_ESCAPE);
        const bool opened = FileCount() == 2;
        if (c.refused) {
            EXPECT_FALSE(opened);
            EXPECT_NE(told.find(file), std::string::npos) << "one box naming the file: " << told;
        }
        if (!opened && c.damaged) {
            EXPECT_NE(told.find("skadet"), std::string::npos) << "the box says what is wrong: " << told;
        }
        EXPECT_EQ(Bytes(file), c.bytes) << "opening never changes a file";
        if (opened) {
            // Opened with what is sound in it (and a word on what was
            // not): the good cell is there, in a window of its own; it is
            // closed again.
            EXPECT_EQ(Here("0:0:0"), "N7");
            FileMenuPick('K');
            if (Dialog() != 0) Press('N');
            ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        }
        ASSERT_EQ(FileCount(), 1) << "nothing of the damaged file stays";
        EXPECT_EQ(Current(), mine) << "the user's work is as it was";
        ExpectChangedByTyping();
    }
};

TEST_F(DamagedFileSession, EachGivesOneBoxOrOpensWhatIsSoundAndTheUsersWorkStays) {
    // The user's own work, saved once and changed since.
    Entry("Budsjett", VK_DOWN);
    Entry("1000", VK_DOWN);
    SaveAs("mitt");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::vector<uint8_t> saved = Bytes("MITT.CW4");
    ASSERT_FALSE(saved.empty());
    GoTo("A2");
    Entry("1250.5", VK_DOWN);
    Entry("+A2*2");
    const auto mine = Current();
    ASSERT_EQ(mine.size(), 3u);

    std::vector<uint8_t> whole = Book({{22, Data().Addr(1, 1, 0).Text("'abc")}});
    std::vector<uint8_t> cutInHeader(whole.begin(), whole.end() - 2);
    std::vector<uint8_t> cutInData(whole.begin(), whole.end() - 7);
    std::vector<uint8_t> noEnd = Book({{22, Data().Addr(1, 1, 0).Text("'abc")}}, false);
    std::vector<uint8_t> tooLong = Join(Book({}, false), Join(Header(22, 2049), std::vector<uint8_t>(2049, 'x')));
    std::vector<uint8_t> pastEnd = Join(Book({}, false), Join(Header(22, 2000), Data().Addr(1, 1, 0).Text("'abc").b));
    std::vector<uint8_t> unknown = Book({{151, Data().Zeros(6)}});
    std::vector<uint8_t> maxType = Book({{0xFFFF, Data().Zeros(6)}});

    // A row of attribute words whose repeat runs past the last column.
    Data runPast = Data().U8(0).U8(0).U16(1).U32(0x42).U32(0x80000042u).U8(255).U32(0x80000042u).U8(255);
    // A style pool page with every count at its largest.
    Data hugePool = Ext(4070, Data().U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U8(1).Zeros(14));
    Data poolPastPages = Ext(4070, Data().U16(2).U16(256).U16(0).U16(14).U16(200).U8(1).Zeros(14));
    Data poolItemCut = Ext(4070, Data().U16(1).U16(256).U16(0).U16(14).U16(0).U8(1).Zeros(5));
    Data fontPast = Ext(4080, Data().U16(0xFFFF).Zeros(8 + 9).Text("Arial"));
    Data fontNoEnd = Ext(4080, Data().U16(1).Zeros(8 + 9).U8('A').U8('r'));
    Data stylePast = Ext(13031, Data().U16(200).U32(0x42).Field("Pris", 16).Text("a style"));
    Data styleZero = Ext(13031, Data().U16(0).U32(0x42).Field("Pris", 16).Text("a style"));
    Data blocksPast = Ext(6010, Data().U8(0).U8(120).U8(200).U8(0).U8(0));
    Data heightsPast = Ext(2007, Data().U8(7).U8(0).U16(1).U16(20 << 5).U16(0).U8(0).U8(0));
    Data heightsOdd = Ext(2007, Data().U8(0).U8(0).U16(1).U16(20 << 5).U8(0));
    Data defaultsPast = Ext(2100, Data().U16(250).Zeros(12));
    Data sheetNamePast = Ext(14000, Data().U16(9).Text("Salg"));
    Data hints = Data().U8(0).U8(0).U8(255);
    for (int i = 0; i < 255; ++i) hints.U16(0).U16(8191);
    Data widthsPast = Data().U8(0).U8(0).U16(0);
    for (int i = 0; i < 300; ++i) widthsPast.U8(static_cast<uint8_t>(i)).U8(20);
    Data memoNoEnd = Data().U16(0).Field("NAVN", 16).Addr(0, 0, 0).Addr(0, 1, 0);
    for (int i = 0; i < 600; ++i) memoNoEnd.U8('m');
    Data labelNoEnd = Data().Addr(1, 1, 0).U8('\'').U8('a').U8('b');
    Data stringNoEnd = Data().Addr(1, 1, 0).U8('a');
    Data sheetPast = Data().Addr(0, 0, 5).U16(2);
    Data formulaNoEnd = Data().Addr(1, 1, 0).Real10(0).U8(5).U16(2);
    Data formulaRange = Data().Addr(1, 1, 0).Real10(0).U8(2).U8(0x80).Addr(0, 0, 0).Addr(0, 0, 200).Bytes({80, 1, 3});
    Data formulaCount = Data().Addr(1, 1, 0).Real10(0).U8(5).U16(2).U8(kSum).U8(255).U8(3);
    Data formulaNameNoEnd = Data().Addr(1, 1, 0).Real10(0).U8(8);
    for (int i = 0; i < 40; ++i) formulaNameNoEnd.U8('N');
    // Records other layers read, each filled with what a careless writer
    // leaves: all ones, or a header whose counts run far past the record.
    Data ones = Data().Bytes(std::vector<uint8_t>(40, 0xFF));
    Data linkItem = Ext(19000, Data().U16(1).U16(0).U16(0xFFFF).Text("navn"));
    Data linkTarget = Ext(19001, Data().U16(77).Text("MAAL"));
    fileqa::File shortPassword;
    shortPassword.Rec(0, fileqa::CurrentBof(0x1000, 4, 10, 1, kDosSet)).Rec(2, Data().U8(1)).Rec(1);
    std::vector<std::pair<uint16_t, Data>> manyUnknown(100000, {35, Data()});
    Data slots;
    for (int i = 0; i < 1000; ++i) slots.U8(0xFF).U8(0xFF);
    Data linkNoFile = Data().Addr(1, 1, 0).Real10(0).Bytes(NameRef("<<" + std::string(300, 'Q') + ">>A1").b).U8(3);

    const Case cases[] = {
        {"cut inside a record header", cutInHeader, true},
        {"cut inside a record's data", cutInData, true},
        {"without its end record", noEnd, true},
        {"a length word above 2048", tooLong, true},
        {"a record running past the end", pastEnd, true},
        {"an unknown record type above 150", unknown, true},
        {"record type 65535", maxType, true},
        {"a first record only", Data().U16(0).U16(26).Bytes(fileqa::CurrentBof(0x1000, 1, 1, 1, kDosSet).b).b, true},
        {"a used area of 256 sheets", Book({}, true, 256), true, false},
        {"attribute runs past the last column", Book({{19, runPast}}), false},
        {"a style pool page with every count at its largest", Book({{27, hugePool}}), false},
        {"a style pool page past the pool", Book({{27, poolPastPages}}), false},
        {"a style pool item cut short", Book({{27, poolItemCut}}), false},
        {"a font index past the fonts", Book({{27, fontPast}}), false},
        {"a font name without its end", Book({{27, fontNoEnd}}), false},
        {"named style 200", Book({{27, stylePast}}), false},
        {"named style 0", Book({{27, styleZero}}), false},
        {"shared blocks past the sheet's blocks", Book({{27, blocksPast}}), false},
        {"row heights of a sheet past the file's", Book({{27, heightsPast}}), false},
        {"row heights cut inside an entry", Book({{27, heightsOdd}}), false},
        {"sheet defaults of sheet 250", Book({{27, defaultsPast}}), false},
        {"a sheet name past the file's sheets", Book({{27, sheetNamePast}}), false},
        {"255 pairs of cell-store hints", Book({{31, hints}}), true},
        {"300 column widths", Book({{7, widthsPast}}), true},
        {"a name memo without its end", Book({{9, memoNoEnd}}), false},
        {"a label without its end", Book({{22, labelNoEnd}}), true},
        {"a string result without its end", Book({{25, Formula(1, 1, 0, 0, {Str("a")})}, {26, stringNoEnd}}), false},
        {"a cell on a sheet past the file's", Book({{24, sheetPast}}), true},
        {"a formula without its end", Book({{25, formulaNoEnd}}), true},
        {"a formula range through 200 sheets", Book({{25, formulaRange}}), false},
        {"a formula whose @SUM counts 255 arguments", Book({{25, formulaCount}}), true},
        {"a formula name without its end", Book({{25, formulaNameNoEnd}}), true},
        {"a link to a file name of 300 letters", Book({{25, linkNoFile}}), false},
        {"view settings of all ones", Book({{4, ones}}), false},
        {"a pane of all ones", Book({{5, ones}}), false},
        {"print settings of all ones", Book({{15, ones}}), false},
        {"more print settings of all ones", Book({{16, ones}}), false},
        {"a chart of all ones", Book({{17, ones}}), false},
        {"a chart text without its chart", Book({{18, ones}}), false},
        {"a link item whose text runs past the record", Book({{27, linkItem}}), false},
        {"a link target for an item never made", Book({{27, linkTarget}}), false},
        {"an add-in entry of all ones", Book({{32, ones}}), false},
        {"a thousand setting slots", Book({{12, slots}}), false},
        {"a layout extension of all ones", Book({{34, ones}}), false},
        {"a setting character cut short", Book({{28, Data().U16(1)}}), false},
        {"a lock of all ones", Book({{13, Data().Bytes(std::vector<uint8_t>(18, 0xFF))}}), false},
        {"a password record among the cells", Book({{2, Data().Zeros(16)}}), true},
        {"a second first record among the cells", Book({{0, fileqa::CurrentBof(0x1000, 256, 8192, 256, kDosSet)}}), false},
        {"a hundred thousand records the program does not know", Book(manyUnknown), false},
        {"a password record too short for its check word", shortPassword.bytes, true},
    };
    for (const Case& c : cases) TryOpen("SKADET.CW3", c, mine);
    EXPECT_EQ(Bytes("MITT.CW4"), saved) << "the user's file on disk is as it was saved";
    // The keys still work on the user's file.
    GoTo("B1");
    Entry("+A2+1");
    EXPECT_EQ(At("B1"), "F+A2+1=1251.5");
}

// The older family: records whose counts, columns and rows run past what
// the family has, and records of its other layers filled with all ones.
TEST_F(DamagedFileSession, OlderFilesWithCountsPastTheirRecordsLeaveTheUsersWork) {
    Entry("Regnskap", VK_DOWN);
    Entry("+2*21");
    const auto mine = Current();
    auto book = [](const std::vector<std::pair<uint16_t, Data>>& body) {
        fileqa::File f;
        f.Rec(0, Data().U16(0x406));
        for (const auto& [type, d] : body) f.Rec(type, d);
        f.Rec(13, Data().U8(0xFF).U16(0).U16(0).U16(7));
        f.Rec(1);
        return f.bytes;
    };
    fileqa::File shortPassword;
    shortPassword.Rec(0, Data().U16(0x406)).Rec(75, Data().U8(1)).Rec(13, Data().U8(0xFF).U16(0).U16(0).U16(7)).Rec(1);
    const Data ones = Data().Bytes(std::vector<uint8_t>(32, 0xFF));
    const Case cases[] = {
        {"a column width past the last column", book({{8, Data().U16(300).U8(20)}}), false},
        {"hidden columns of 40 bytes", book({{100, Data().Zeros(40)}}), false},
        {"a name past the last row", book({{71, Data().Field("LANG", 16).U16(0).U16(9000).U16(0).U16(9001).U8(1)}}),
         false},
        {"a name without its end", book({{71, Data().Bytes(std::vector<uint8_t>(25, 'N'))}}), false},
        {"an active range from column 255", book({{6, Data().U16(255).U16(255).U16(0xFFFF).U16(0xFFFF)}}), false},
        {"a window record of all ones", book({{7, ones}}), false},
        {"a print text without its end", book({{37, Data().Bytes(std::vector<uint8_t>(30, 'p'))}}), false},
        {"graph settings of all ones", book({{45, ones}}), false},
        {"a sort key of all ones", book({{29, Data().Bytes(std::vector<uint8_t>(9, 0xFF))}}), false},
        {"an add-in declared for opcode 100", book({{104, Data().U8(100).U8(0).Text("@NOE")}}), true},
        {"a password record too short for its check word", shortPassword.bytes, false},
    };
    for (const Case& c : cases) TryOpen("GAMMEL.CW1", c, mine);
    GoTo("B1");
    Entry("+A2+1");
    EXPECT_EQ(At("B1"), "F+A2+1=43");
}

}  // namespace
