// The classic print settings of a file in the running program: each change
// comes back with undo, named settings keep and give back a whole block,
// the worksheet file carries the settings in records 15 and 16 byte for
// byte, and a damaged print record makes a damaged file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/undo/undo.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "print/settings.h"

namespace {

using wstest::At;
using wstest::Bof;
using wstest::Put16;
using wstest::Record;

// Shared ground for the tests below: one open file whose print block is current, with undo running
// and a command already begun, so a test can change a setting and take it back at once.
class PrintSettingsTest : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        WorkbookTest::SetUp();
        // An ASSERT that fails or skips inside the base SetUp returns from that function alone, so
        // without this check the lines below would run on a half-built program.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_EQ(PrintSelectFile(OnlyFile()), kErrOk);
        // Undo entries from the set-up are dropped before recording starts; otherwise a test's
        // first undo could reach back past its own change.
        UndoDiscard(kUndoNotRecording);
        UndoEnable();
        UndoBeginCommand();
    }
    // Fetches the current block anew at each call and dereferences it unchecked, so a file must
    // have been selected first.
    static PrintSettings& Block() { return *PrintCurrent(); }
    // Begins a new command after the undo, so that the next change is recorded apart from the one
    // just taken back.
    static void Undo() {
        ASSERT_EQ(UndoCommand(), kErrOk);
        UndoBeginCommand();
    }
    // The setter takes no arguments: it reads index and word from the shared pending record, so
    // both must be filled in before the call.
    static void Margin(int index, uint16_t value) {
        PrintPending().index = static_cast<uint16_t>(index);
        PrintPending().word = value;
        ASSERT_EQ(PrintSetMarginWord(), kErrOk);
    }
    // Choice 0 is the header, 1 the footer and 2 the set-up text. The error code is handed back
    // unchecked because some tests expect a refusal.
    static ErrCode Text(int choice, const char* text) {
        PrintPending().choice = static_cast<uint16_t>(choice);
        return PrintSetText(text);
    }
    // The records of one type in a saved file, as their data.
    std::vector<std::vector<uint8_t>> Records(const std::string& file, uint16_t type) {
        std::vector<uint8_t> b = Bytes(file);
        std::vector<std::vector<uint8_t>> out;
        // Each record is a two-byte type, a two-byte data length, low byte first, and then the
        // data. The bytes 0F 00 56 00 mean type 15 with 86 bytes of data, so the next record
        // starts 90 bytes on. Fewer than 4 bytes left ends the walk.
        for (size_t at = 0; at + 4 <= b.size();) {
            uint16_t t = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
            uint16_t n = static_cast<uint16_t>(b[at + 2] | b[at + 3] << 8);
            // A length that runs past the end of the file stops the walk; the records found before
            // it are still returned.
            if (at + 4 + n > b.size()) break;
            if (t == type) out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                            b.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
            at += 4 + n;
        }
        return out;
    }
};

TEST_F(PrintSettingsTest, ANewFileTakesTheDefaults) {
    const PrintSettings& b = Block();
    EXPECT_EQ(b.owner, 1);
    EXPECT_EQ(b.flags[kPfFormatted], 1);
    EXPECT_EQ(b.flags[kPfKeepHeader], 1);
    EXPECT_EQ(b.flags[kPfWhat], 0);
    // Left margin, right margin, two more margins with the bottom one last, then layout words 4
    // and 5. The page length is a field of its own although it has the same default as word 4.
    const uint16_t words[6] = {4, 76, 2, 2, 66, 76};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.words[i], words[i]) << i;
    EXPECT_EQ(b.pageLength, 66);
}

TEST_F(PrintSettingsTest, AClosedFileTakesItsBlockAndTheSettersGoOnWithTheOpenFile) {
    ASSERT_EQ(PrintSetFlag(kPfFrame, 1), kErrOk);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    // No file is selected again after the erase: the setter has to find the new file by itself and
    // must not write to the block of the closed one.
    ASSERT_EQ(PrintSetFlag(kPfWhat, 2), kErrOk);
    EXPECT_EQ(PrintSettingsOf(OnlyFile())->flags[kPfWhat], 2);
    EXPECT_EQ(PrintSettingsOf(OnlyFile())->flags[kPfFrame], 0) << "a new file's block";
}

TEST_F(PrintSettingsTest, EachChangeComesBackWithUndo) {
    // Lambdas without captures convert to plain function pointers, so a case can use the static
    // helpers and globals but no local of the test.
    struct Case {
        const char* what;
        void (*change)();
        std::string (*read)();
    };
    const Case cases[] = {
        {"a flag", [] { ASSERT_EQ(PrintSetFlag(kPfFrame, 1), kErrOk); },
         [] { return std::to_string(Block().flags[kPfFrame]); }},
        {"a margin", [] { Margin(kPwLeft, 10); }, [] { return std::to_string(Block().words[kPwLeft]); }},
        {"all margins",
         [] {
             const uint16_t m[4] = {1, 2, 3, 4};
             ASSERT_EQ(PrintSetMarginsAll(m), kErrOk);
         },
         [] {
             // The four values are joined without separators: the block prepared below reads
             // "77622" (7, 76, 2, 2), and after the change "1234".
             const PrintSettings& b = Block();
             return std::to_string(b.words[0]) + std::to_string(b.words[1]) + std::to_string(b.words[2]) +
                    std::to_string(b.words[3]);
         }},
        {"the page length",
         [] {
             PrintPending().word = 80;
             ASSERT_EQ(PrintSetPageWord(), kErrOk);
         },
         [] { return std::to_string(Block().pageLength); }},
        {"layout word 4 and its companion",
         [] {
             // One call consumes index, word and mode together. Reading both fields as "70/3"
             // shows whether a single undo brings back the companion flag along with the word.
             PrintPending().index = 4;
             PrintPending().word = 70;
             PrintPending().mode = 3;
             ASSERT_EQ(PrintSetLayoutWord(), kErrOk);
         },
         [] { return std::to_string(Block().words[4]) + "/" + std::to_string(Block().flags[kPfLayoutMode]); }},
        {"the set-up text", [] { ASSERT_EQ(Text(2, "\\027E"), kErrOk); }, [] { return Block().texts[kPtSetup]; }},
        {"the header", [] { ASSERT_EQ(Text(0, "Side #"), kErrOk); }, [] { return PrintTextGet(kPtHeader); }},
        {"the footer", [] { ASSERT_EQ(Text(1, "|@|"), kErrOk); }, [] { return PrintTextGet(kPtFooter); }},
        {"a header bound to a cell", [] { ASSERT_EQ(Text(0, "\\B2"), kErrOk); },
         [] { return PrintTextGet(kPtHeader); }},
        {"the line-feed choice",
         [] {
             PrintPending().choice = 0;
             ASSERT_EQ(PrintSetLineFeedFlag(), kErrOk);
         },
         [] { return std::to_string(Block().flags[kPfLineFeed]); }},
        {"a reset of layout and options",
         [] {
             PrintPending().choice = 3;
             ASSERT_EQ(PrintSettingsReset(), kErrOk);
         },
         [] { return std::to_string(Block().words[kPwLeft]) + "/" + std::to_string(Block().flags[0]); }},
    };
    // A block that differs from the defaults everywhere a case looks.
    Margin(kPwLeft, 7);
    // The reset case reads the left margin and flag 0 as "7/2". With the block still at its
    // defaults the reset would show no change and the case would fail.
    ASSERT_EQ(PrintSetFlag(0, 2), kErrOk);
    // Closes off the two preparing changes; without it the first undo in the loop would take them
    // back too.
    UndoBeginCommand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read afresh for each case. Since each undo restores the block, a case does not depend on
        // those before it.
        std::string before = c.read();
        c.change();
        EXPECT_NE(c.read(), before) << "the change shows";
        Undo();
        EXPECT_EQ(c.read(), before);
    }
}

// A backslash must be followed by a second backslash or by three decimal digits of at most 255.
// The refused cases are two digits, a letter among the digits, a value too large for a byte, and a
// backslash at the end. An accepted text is kept as typed, not decoded.
TEST_F(PrintSettingsTest, SetupTextsAreChecked) {
    const struct {
        const char* text;
        ErrCode want;
    } cases[] = {
        {"\\027\\069", kErrOk},
        {"\\\\ and \\255", kErrOk},
        {"\\02", kErrPrintSetupText},
        {"\\0a1", kErrPrintSetupText},
        {"\\256", kErrPrintSetupText},
        {"ab\\", kErrPrintSetupText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied before each case, so that a refused text reads back as "" and not as the text
        // accepted in the case before.
        ASSERT_EQ(Text(2, ""), kErrOk);
        EXPECT_EQ(Text(2, c.text), c.want);
        // Relies on kErrOk being zero: an accepted case expects its own text, and any error code
        // selects the empty string.
        EXPECT_EQ(Block().texts[kPtSetup], c.want ? "" : c.text) << "a refused text changes nothing";
    }
}

// The binding is held as a range in a slot, not as text in the block. PrintTextGet puts the
// backslash and address together from that range, which is why the block's text is empty while the
// getter gives "\A1".
TEST_F(PrintSettingsTest, AHeaderOfABackslashAndAnAddressBindsTheCell) {
    ASSERT_EQ(Text(0, "Gammel"), kErrOk);
    ASSERT_EQ(Text(0, "\\A1"), kErrOk);
    EXPECT_EQ(Block().texts[kPtHeader], "") << "no header text is kept";
    RangeRecord r;
    ASSERT_TRUE(PrintSlotRange(kPsHeaderCell, &r));
    EXPECT_EQ(r.start, At(0, 0, FileFirstSheet(OnlyFile())));
    EXPECT_EQ(PrintTextGet(kPtHeader), "\\A1");
    // A reference text past 40 bytes is cut before it is read.
    std::string longRef = "\\A1" + std::string(42, ' ') + "x";
    // The text is 46 characters long with the x last, so the cut at 40 leaves "\A1" and spaces,
    // which still reads as an address.
    EXPECT_EQ(Text(1, longRef.c_str()), kErrOk);
    // Passing null for the range asks only whether the slot is bound.
    EXPECT_TRUE(PrintSlotRange(kPsFooterCell, nullptr));
    // A plain text releases the cell again.
    ASSERT_EQ(Text(0, "Topp"), kErrOk);
    EXPECT_FALSE(PrintSlotRange(kPsHeaderCell, nullptr));
    EXPECT_EQ(PrintTextGet(kPtHeader), "Topp");
}

TEST_F(PrintSettingsTest, ResetsWorkByGroup) {
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0), At(2, 9))), kErrOk);
    ASSERT_EQ(PrintSlotFromRect(kPsBorderRows, RangeMake(At(0, 0), At(255, 0))), kErrOk);
    ASSERT_EQ(PrintSetFlag(kPfFrame, 1), kErrOk);
    // Nothing here set kPfWhat directly: binding the ranges moved it from its default 0 to 1.
    EXPECT_EQ(Block().flags[kPfWhat], 1);
    // Choice 2 drops the borders and options such as the frame, but not the print range in slot 0.
    // Choice 1, further down, drops the print ranges.
    PrintPending().choice = 2;
    ASSERT_EQ(PrintSettingsReset(), kErrOk);
    EXPECT_FALSE(PrintSlotRange(kPsBorderRows, nullptr));
    EXPECT_EQ(Block().flags[kPfFrame], 0);
    EXPECT_TRUE(PrintSlotRange(0, nullptr)) << "titles only";
    // With a chart chosen, dropping the ranges leaves the choice alone.
    ASSERT_EQ(PrintSetWhat(2), kErrOk);
    PrintPending().choice = 1;
    ASSERT_EQ(PrintSettingsReset(), kErrOk);
    EXPECT_FALSE(PrintSlotRange(0, nullptr));
    EXPECT_EQ(Block().flags[kPfWhat], 2);
}

// Setting a default also writes it into the open files. The file's left margin is 20 while the
// default is still 4; a setter that returned early because the default does not change would leave
// the file at 20.
TEST_F(PrintSettingsTest, ADefaultMarginSetToItsOwnValueStillReachesEveryFile) {
    uint16_t left = PrintDefaultsGet().margins[kPwLeft];
    Margin(kPwLeft, 20);
    ASSERT_EQ(PrintDefaultSetMargin(kPwLeft, left), kErrOk);
    EXPECT_EQ(PrintSettingsOf(OnlyFile())->words[kPwLeft], left);
    ASSERT_EQ(PrintDefaultSetPageLength(60), kErrOk);
    EXPECT_EQ(PrintSettingsOf(OnlyFile())->pageLength, 60);
    // The default and the file's block change within the same command, so one undo must bring both
    // from 60 back to 66.
    Undo();
    EXPECT_EQ(PrintDefaultsGet().pageLength, 66);
    EXPECT_EQ(PrintSettingsOf(OnlyFile())->pageLength, 66);
}

TEST_F(PrintSettingsTest, TheDefaultsAreTheConfigurationsPrintKeys) {
    ASSERT_EQ(PrintDefaultSetMargin(kPwRight, 70), kErrOk);
    // For the defaults, choice 0 is the set-up string, unlike the file's own texts, where set-up
    // is choice 2.
    PrintPending().choice = 0;
    ASSERT_EQ(PrintDefaultSetText("\\027"), kErrOk);
    ASSERT_EQ(CfgWriteBackChanged(), kErrOk);
    EXPECT_EQ(IniGetInt("config", "RIGHT_MARGIN", 0), 70);
    char setup[32] = {};
    IniGetString("config", "SETUP_STRING", "", setup, sizeof setup);
    EXPECT_STREQ(setup, "\\027");
    EXPECT_EQ(Block().texts[kPtSetup], "\\027") << "every open file takes the new default";
    // A value read from the file becomes the default.
    IniPutString("config", "PAGE_LENGTH", "72");
    // Takes the key just written into the program's table; the print default is expected to follow
    // from that, with no print setter called.
    ASSERT_EQ(CfgTableSync(1), 1);
    EXPECT_EQ(PrintDefaultsGet().pageLength, 72);
    // The next test's program starts from the usual keys.
    IniPutString("config", "PAGE_LENGTH", "66");
    IniPutString("config", "RIGHT_MARGIN", "76");
    IniPutString("config", "SETUP_STRING", "");
}

// Names are stored in capitals and found whatever their case: "kvartal" is saved, "KVARTAL" is
// listed and "Kvartal" finds it.
TEST_F(PrintSettingsTest, NamedSettingsKeepAndGiveBackAWholeBlock) {
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0), At(3, 20))), kErrOk);
    Margin(kPwLeft, 12);
    ASSERT_EQ(Text(0, "Rapport"), kErrOk);
    ASSERT_EQ(NamedPrintSave("kvartal"), kErrOk);
    ASSERT_EQ(NamedPrintNames(OnlyFile()), std::vector<std::string>{"KVARTAL"});
    const PrintSettings* found = NamedPrintFind(OnlyFile(), "Kvartal");
    ASSERT_NE(found, nullptr);
    const PrintSettings* named = found;
    // Owner 1 is the file's own block, so named settings are numbered from 2.
    EXPECT_GE(named->owner, 2);
    // Copied out because the hidden name is looked up by this number after the setting itself has
    // been deleted.
    uint8_t owner = named->owner;
    RangeRecord r;
    EXPECT_TRUE(PrintSlotRangeIn(*named, OnlyFile(), 0, &r)) << "the range is bound under the setting's owner byte";

    PrintPending().choice = 0;
    // Choice 0 resets the whole block, ranges included, so what is seen after the retrieve can
    // only have come from the named setting.
    ASSERT_EQ(PrintSettingsReset(), kErrOk);
    EXPECT_EQ(Block().words[kPwLeft], 4);
    EXPECT_FALSE(PrintSlotRange(0, nullptr));
    ASSERT_EQ(NamedPrintRetrieve("KVARTAL"), kErrOk);
    EXPECT_EQ(Block().words[kPwLeft], 12);
    EXPECT_EQ(Block().texts[kPtHeader], "Rapport");
    // A retrieve copies the contents but not the owner byte. The block stays number 1, and its
    // print range is bound under the file's own hidden name.
    EXPECT_EQ(Block().owner, 1);
    ASSERT_TRUE(PrintSlotRange(0, &r));
    EXPECT_EQ(r.end, At(3, 20, FileFirstSheet(OnlyFile())));

    EXPECT_EQ(NamedPrintRetrieve("INGEN"), kErrPrintNoNamed);
    // Starts a command that holds just the delete, so the undo below does not also take back the
    // save and the retrieve.
    UndoBeginCommand();
    ASSERT_EQ(NamedPrintDelete("kvartal"), kErrOk);
    EXPECT_TRUE(NamedPrintNames(OnlyFile()).empty());
    EXPECT_EQ(RangeNameFind(PrintSlotName(0, owner).c_str(), OnlyFile()), 0u) << "its hidden names go with it";
    Undo();
    EXPECT_EQ(NamedPrintNames(OnlyFile()), std::vector<std::string>{"KVARTAL"}) << "an undone delete brings it back";
}

TEST_F(PrintSettingsTest, TheSettingAfterTheLastFreeNumberIsRefused) {
    UndoDiscard(kUndoNotRecording);
    // The owner is one byte and named settings use 2 to 255, which gives 254 numbers. This loop
    // takes them all.
    for (int i = 0; i < 254; ++i) ASSERT_EQ(NamedPrintSave(("S" + std::to_string(i)).c_str()), kErrOk) << i;
    EXPECT_EQ(NamedPrintSave("EN_TIL"), kErrPrintNamedFull);
    // Saving over an existing name keeps to its number, so it works even when none is free.
    EXPECT_EQ(NamedPrintSave("S7"), kErrOk) << "an existing name is saved over";
    // Sixteen characters are too many. All numbers are taken at this point, so the error also
    // shows that the length is checked before a free number is sought.
    EXPECT_EQ(NamedPrintSave("FOR_LANGT_NAVN_X"), kErrFileTooLong);
}

TEST_F(PrintSettingsTest, HiddenNamesOfSlotsAreDistinctForEveryOwnerAndSlot) {
    std::vector<std::string> names;
    // The file's own block, the first named setting and the last one. Two equal names would make
    // two slots share one range.
    for (uint8_t owner : {1, 2, 255})
        for (int slot = 0; slot < kPsCount; ++slot)
            if (slot != 255) names.push_back(PrintSlotName(slot, owner));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal names side by side, so finding no equal neighbours means that no name
    // occurs twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The character 44 + 32 is 'L'. The escape \x02 ends at the R because R is not a hexadecimal
    // digit.
    EXPECT_EQ(PrintSlotName(256, 2), std::string("\x19\x02R") + static_cast<char>(44 + 32) + "P");
    EXPECT_EQ(PrintSlotName(3, 1)[1], 4) << "a print range of the file's own block carries slot + 1";
}

// ---- records ----

std::vector<uint8_t> BlockBytes(uint8_t owner, const char* name, const uint8_t flags[21], const uint16_t words[6],
                                uint16_t pageLength) {
    // Builds the data of a type 15 record, 86 bytes: owner at 0, name from 1 filled out with
    // zeros, 21 flags from 49, six words from 70 and the page length at 82, words low byte first.
    // A right margin of 300 becomes 2C 01 at 72 and 73. The name must stay shorter than 48
    // characters to keep clear of the flags.
    std::vector<uint8_t> b(86, 0);
    b[0] = owner;
    std::memcpy(&b[1], name, std::strlen(name));
    std::memcpy(&b[49], flags, 21);
    for (int i = 0; i < 6; ++i) {
        b[70 + 2 * i] = static_cast<uint8_t>(words[i]);
        b[71 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
    }
    b[82] = static_cast<uint8_t>(pageLength);
    b[83] = static_cast<uint8_t>(pageLength >> 8);
    return b;
}

std::vector<uint8_t> TextBytes(uint8_t owner, uint8_t slot, const char* text) {
    std::vector<uint8_t> t;
    t.push_back(owner);
    t.push_back(slot);
    // The byte is stored before it is tested, so the closing zero goes in too: "Bunn" for owner 1,
    // slot 1 gives 1, 1, the four letters and 0. An empty text gives a single zero.
    for (const char* p = text;; ++p) {
        t.push_back(static_cast<uint8_t>(*p));
        if (*p == 0) break;
    }
    return t;
}

TEST_F(PrintSettingsTest, ASaveWritesTheBlocksAndTextsByteForByteAndAnOpenReadsThemBack) {
    Enter(At(0, 0), "'Salg");
    UndoDiscard(kUndoNotRecording);
    Margin(kPwRight, 300);
    ASSERT_EQ(PrintSetFlag(kPfFrame, 1), kErrOk);
    ASSERT_EQ(Text(0, "Side #"), kErrOk);
    ASSERT_EQ(Text(2, "\\027E"), kErrOk);
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0), At(1, 4))), kErrOk);
    // Saved before the footer is set, so the named setting lacks "Bunn" while the file's own block
    // has it.
    ASSERT_EQ(NamedPrintSave("OVERSIKT"), kErrOk);
    ASSERT_EQ(Text(1, "Bunn"), kErrOk);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\PRINT.CW4", DocSaveOptions{}), 0);

    // Two of the ones are the defaults for formatted output and keeping the header. The others are
    // the frame set above and kPfWhat, which became 1 when the print range was bound.
    uint8_t flags[21] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    const uint16_t words[6] = {4, 300, 2, 2, 66, 76};
    std::vector<std::vector<uint8_t>> blocks = Records("PRINT.CW4", 15);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], BlockBytes(1, "", flags, words, 66));
    EXPECT_EQ(blocks[1], BlockBytes(2, "OVERSIKT", flags, words, 66));
    std::vector<std::vector<uint8_t>> texts = Records("PRINT.CW4", 16);
    // Ordered by owner and then by slot. Empty texts get no record, so owner 2 has none for slot
    // 1.
    std::vector<std::vector<uint8_t>> want = {TextBytes(1, 0, "Side #"), TextBytes(1, 1, "Bunn"),
                                              TextBytes(1, 2, "\\027E"), TextBytes(2, 0, "Side #"),
                                              TextBytes(2, 2, "\\027E")};
    EXPECT_EQ(texts, want);

    // Empties the program first, so that what is checked below must come from the saved file.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\PRINT.CW4", nullptr, &n), 0);
    // Opening is followed by an explicit select, since Block() and PrintSlotRange work on the
    // current file.
    ASSERT_EQ(PrintSelectFile(n), kErrOk);
    EXPECT_EQ(Block().words[kPwRight], 300);
    EXPECT_EQ(Block().texts[kPtFooter], "Bunn");
    EXPECT_EQ(Block().flags[kPfFrame], 1);
    RangeRecord r;
    ASSERT_TRUE(PrintSlotRange(0, &r)) << "the print range came back as the file's hidden name";
    EXPECT_EQ(r.end, At(1, 4, FileFirstSheet(n)));
    const PrintSettings* named = NamedPrintFind(n, "OVERSIKT");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->owner, 2);
    EXPECT_EQ(named->texts[kPtHeader], "Side #");
    EXPECT_TRUE(PrintSlotRangeIn(*named, n, 0, nullptr));
}

TEST_F(PrintSettingsTest, ADamagedPrintRecordMakesADamagedFile) {
    uint8_t flags[21] = {0, 1};
    const uint16_t words[6] = {4, 76, 2, 2, 66, 76};
    // Wraps the given records between an opening record of type 0 and an end record of type 1, so
    // that a case differs from a good file only in its body.
    auto book = [](const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& body) {
        std::vector<uint8_t> f;
        Record(f, 0, Bof(0x1000, 4, 10, 1));
        for (const auto& [type, data] : body) Record(f, type, data);
        Record(f, 1, {});
        return f;
    };
    std::vector<uint8_t> own = BlockBytes(1, "", flags, words, 66);
    std::vector<uint8_t> named = BlockBytes(2, "A", flags, words, 66);
    std::vector<uint8_t> short85 = own;
    short85.pop_back();
    std::vector<uint8_t> noEnd = TextBytes(1, 0, "Topp");
    noEnd.pop_back();
    // The name decides what kind of block a record holds: without one it is the file's own and has
    // owner 1, with one it needs an owner of 2 or more. Each owner may occur once, a block must
    // have its full length, and a text needs its closing zero.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        ErrCode want;
    } cases[] = {
        {"a good pair", book({{15, own}, {16, TextBytes(1, 0, "Topp")}, {15, named}}), kErrOk},
        {"a text for slot 4", book({{15, own}, {16, TextBytes(1, 4, "x")}}), kErrLinkNotWorksheet},
        {"a block of owner 0", book({{15, BlockBytes(0, "", flags, words, 66)}}), kErrLinkNotWorksheet},
        {"a named setting of owner 1", book({{15, BlockBytes(1, "A", flags, words, 66)}}), kErrLinkNotWorksheet},
        {"a named owner given twice", book({{15, named}, {15, BlockBytes(2, "B", flags, words, 66)}}),
         kErrLinkNotWorksheet},
        {"the file's own block twice", book({{15, own}, {15, own}}), kErrLinkNotWorksheet},
        {"a block cut short", book({{15, short85}}), kErrLinkNotWorksheet},
        {"a text without its end", book({{15, own}, {16, noEnd}}), kErrLinkNotWorksheet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("P.CW4", c.bytes);
        FileId n = -1;
        EXPECT_EQ(DocOpenFile("D:\\P.CW4", nullptr, &n), c.want);
        if (c.want == kErrOk) {
            EXPECT_EQ(PrintSettingsOf(n)->texts[kPtHeader], "Topp");
            EXPECT_NE(NamedPrintFind(n, "A"), nullptr);
        } else {
            // The one file counted is the one that was open before the attempt.
            EXPECT_EQ(FileCount(), 1) << "nothing half-loaded";
        }
        // Brings the program back to a single file after a good case as well; otherwise the count
        // of 1 would not hold for the next refusal.
        ASSERT_EQ(WorksheetEraseAll(), 0);
    }
}

TEST_F(PrintSettingsTest, TheOlderFormatKeepsWhatItCanAndWarnsOfTheRest) {
    FileId f = OnlyFile();
    uint16_t warning = 0;
    uint8_t margins[10];
    PrintOlderMargins(f, margins, &warning);
    EXPECT_EQ(warning, 0);
    Margin(kPwBottom, 40);
    PrintOlderMargins(f, margins, &warning);
    // The fifth word, bytes 8 and 9, is the bottom margin. The 40 set above is written as 32, and
    // the warning tells of the loss.
    EXPECT_EQ(margins[8] | margins[9] << 8, 32) << "the bottom margin is clamped";
    EXPECT_EQ(warning, kErrSaveDropped);

    uint8_t range[8];
    // Cleared by the test, so that the warning from the margins is not taken for one from the
    // range.
    warning = 0;
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(1, 2), At(3, 4))), kErrOk);
    EXPECT_TRUE(PrintOlderRange(f, range, &warning));
    EXPECT_EQ(warning, 0) << "one range and the flags it keeps";
    EXPECT_EQ(range[0], 1);
    // The range is four two-byte words: start column, start row, end column, end row. Byte 6 is
    // the low byte of the end row.
    EXPECT_EQ(range[6], 4);
    ASSERT_EQ(PrintSlotFromRect(1, RangeMake(At(5, 5), At(6, 6))), kErrOk);
    EXPECT_TRUE(PrintOlderRange(f, range, &warning));
    EXPECT_EQ(warning, kErrSaveDropped) << "a second range is lost";

    // The flag byte runs opposite to kPfFormatted: formatted output is 0 and unformatted is 0xFF,
    // so importing 0xFF must clear the flag.
    EXPECT_EQ(PrintOlderFlagByte(f), 0);
    ASSERT_EQ(PrintOlderImportFlagByte(f, 0xFF), kErrOk);
    EXPECT_EQ(PrintSettingsOf(f)->flags[kPfFormatted], 0);
    EXPECT_EQ(PrintOlderFlagByte(f), 0xFF);

    warning = 0;
    ASSERT_EQ(Text(2, "\\027\\027\\027\\027\\027\\027\\027\\027\\027\\027"), kErrOk);
    // Ten codes of four characters make 40, one more than the 39 that are kept.
    EXPECT_EQ(PrintOlderText(f, kPtSetup, &warning).size(), 39u);
    EXPECT_EQ(warning, kErrSaveDropped);
}

TEST_F(PrintSettingsTest, TextsAndNamesOfAFileInTheWindowsSetArriveInTheProgramsSet) {
    uint8_t flags[21] = {0, 1};
    const uint16_t words[6] = {4, 76, 2, 2, 66, 76};
    std::vector<uint8_t> bof = Bof(0x1000, 4, 10, 1);
    // The opening record is otherwise the same as in the damaged-file test; this byte is the one
    // change made to it.
    bof[16] = 200;
    std::vector<uint8_t> f;
    Record(f, 0, bof);
    Record(f, 15, BlockBytes(1, "", flags, words, 66));
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape \xE5.
    Record(f, 16, TextBytes(1, 0, "Bl\xE5" "b\xE6r"));
    Record(f, 15, BlockBytes(2, "S\xC6R", flags, words, 66));
    Record(f, 1, {});
    Write("WIN.CW3", f);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\WIN.CW3", nullptr, &n), 0);
    // Each of the two Norwegian letters grows from one byte to two, E5 to 01 86 and E6 to 01 91,
    // so six bytes become eight.
    EXPECT_EQ(PrintSettingsOf(n)->texts[kPtHeader], "Bl\x01\x86" "b\x01\x91r");
    EXPECT_EQ(NamedPrintNames(n), std::vector<std::string>{"S\x01\x92R"});
}

TEST_F(PrintSettingsTest, AnOlderFamilyFileBringsItsPrintRecordsAndASaveInItWarnsOfWhatItCannotKeep) {
    std::vector<uint8_t> f;
    Record(f, 0, {0x06, 0x04});
    std::vector<uint8_t> range;
    for (uint16_t w : {1, 2, 3, 9}) Put16(range, w);
    std::vector<uint8_t> margins;
    // Left, right, page length, then the last two margins: the page length sits in the middle here
    // but outside the margin words in the block.
    for (uint16_t w : {5, 70, 60, 3, 4}) Put16(margins, w);
    std::vector<uint8_t> titles;
    // Two ranges of four words each, border rows and then border columns. Columns 0 to 255 of row
    // 0 are bound as rows, while 0xFFFF as the column means no range, so the border columns stay
    // unbound.
    for (uint16_t w : {0, 0, 255, 0, 0xFFFF, 0, 0xFFFF, 0}) Put16(titles, w);
    Record(f, 26, range);
    Record(f, 38, {'S', 'i', 'd', 'e', ' ', '#', 0});
    Record(f, 37, {'B', 'u', 'n', 'n', 0});
    Record(f, 39, {'\\', '0', '2', '7', 0});
    Record(f, 40, margins);
    Record(f, 42, titles);
    Record(f, 48, {0xFF});
    Record(f, 1, {});
    Write("OLD.CW1", f);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\OLD.CW1", nullptr, &n), 0);
    ASSERT_EQ(PrintSelectFile(n), kErrOk);
    const PrintSettings& b = Block();
    EXPECT_EQ(b.texts[kPtHeader], "Side #");
    EXPECT_EQ(b.texts[kPtFooter], "Bunn");
    EXPECT_EQ(b.texts[kPtSetup], "\\027");
    // The third word of the record, 60, is skipped here because it goes to pageLength.
    const uint16_t want[4] = {5, 70, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.words[i], want[i]) << i;
    EXPECT_EQ(b.pageLength, 60);
    EXPECT_EQ(b.flags[kPfFormatted], 0);
    RangeRecord r;
    ASSERT_TRUE(PrintSlotRange(0, &r));
    EXPECT_EQ(r.start, At(1, 2, FileFirstSheet(n)));
    EXPECT_EQ(r.end, At(3, 9, FileFirstSheet(n)));
    EXPECT_TRUE(PrintSlotRange(kPsBorderRows, nullptr));
    EXPECT_FALSE(PrintSlotRange(kPsBorderColumns, nullptr));

    // What it brought goes back as it came.
    uint16_t warning = 0;
    DocSaveOptions options;
    options.warning = &warning;
    ASSERT_EQ(DocSaveFile(n, "D:\\AGAIN.CW1", options), 0);
    // Compared with this one code and not with 0, so a warning of another kind does not fail the
    // test.
    EXPECT_NE(warning, kErrSaveDropped) << "nothing of the print settings is lost";
    // The record is compared with the very bytes read in, so import and export must be exact
    // inverses for these values. The same holds for the margins and titles.
    EXPECT_EQ(Records("AGAIN.CW1", 26), std::vector<std::vector<uint8_t>>{range});
    EXPECT_EQ(Records("AGAIN.CW1", 40), std::vector<std::vector<uint8_t>>{margins});
    EXPECT_EQ(Records("AGAIN.CW1", 42), std::vector<std::vector<uint8_t>>{titles});
    // A bottom margin past what the family holds is clamped, with the warning.
    Margin(kPwBottom, 40);
    ASSERT_EQ(DocSaveFile(n, "D:\\AGAIN.CW1", options), 0);
    EXPECT_EQ(warning, kErrSaveDropped);
    std::vector<std::vector<uint8_t>> m = Records("AGAIN.CW1", 40);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][8], 32);
    // So is a named setting.
    Margin(kPwBottom, 4);
    // The bottom margin is back at 4, which fits, so the named setting is what remains to cause
    // the warning.
    ASSERT_EQ(NamedPrintSave("NAVN"), kErrOk);
    // The save before this one left the warning set; without the reset the last check would pass
    // whatever the save did.
    warning = 0;
    ASSERT_EQ(DocSaveFile(n, "D:\\AGAIN.CW1", options), 0);
    EXPECT_EQ(warning, kErrSaveDropped);
}

}  // namespace
