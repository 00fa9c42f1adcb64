// The chart table: names with a file prefix, keys and ids, unique names,
// creation, deletion and the charts of a file that closes.
#include "charts/model/tests/names_fixture.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"

namespace chartnames {
namespace {

using ChartTable = NamesFixture;

// For a row with an error only the error code is checked, so its name and inSecond are
// placeholders. The expected name is in upper case because the loop raises the parsed name before
// comparing the two.
struct ParseCase {
    const char* text;
    ErrCode error;
    const char* name;
    bool inSecond;  // the name is of file B.CW4
};

TEST_F(ChartTable, NamesParseWithAndWithoutAFilePrefix) {
    FileId second = OpenFile("B.CW4");
    // The string is 162 characters long: two brackets of two, 157 letters between them, and the
    // name A. The name alone would be valid, so the refusal comes from the file part.
    const std::string longPart = "<<" + std::string(157, 'X') + ">>A";
    const ParseCase cases[] = {
        {"Sales", kErrOk, "SALES", false},
        {"ABCDEFGHIJKLMNO", kErrOk, "ABCDEFGHIJKLMNO", false},        // 15 characters
        {"ABCDEFGHIJKLMNOP", kErrFileTooLong, "", false},            // 16
        {"<<B.CW4>>Sales", kErrOk, "SALES", true},
        {"<<b.cw4>>Sales", kErrOk, "SALES", true},
        {"<<B>>Sales", kErrOk, "SALES", true},                       // the default extension
        {"<<NOTOPEN.CW4>>Sales", kErrFileBadPath, "", false},
        {"<<B.CW4", kErrFileBadPath, "", false},                     // no closing text
        {"<<NOTOPEN.CW4>><<B.CW4>>Sales", kErrOk, "SALES", true},    // the second bracket counts
        {"<<B.CW4>>ABCDEFGHIJKLMNO", kErrOk, "ABCDEFGHIJKLMNO", true},
        {"<<B.CW4>>ABCDEFGHIJKLMNOP", kErrFileTooLong, "", false},
        {longPart.c_str(), kErrFileBadPath, "", false},
    };
    for (const ParseCase& c : cases) {
        FileId file = 0;
        // Room for the longest accepted name, 15 characters, and its terminating zero.
        char name[16];
        EXPECT_EQ(ChartNameParse(c.text, &file, name), c.error) << c.text;
        // After a refused text neither the file nor the name buffer is looked at; the buffer is
        // uninitialised until a parse fills it.
        if (c.error != kErrOk) {
            continue;
        }
        // File 0 is the one that unprefixed names belong to here, since no test step has selected
        // another.
        EXPECT_EQ(file, c.inSecond ? second : 0) << c.text;
        // Names compare without regard to case.
        std::string upper(name);
        for (char& ch : upper) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(upper, c.name) << c.text;
    }
}

// A bare file prefix selects the file the names that follow are of.
TEST_F(ChartTable, ACheckedPrefixSelectsTheFileOfLaterNames) {
    FileId second = OpenFile("B.CW4");
    uint8_t* there = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("<<B.CW4>>Sales", &there), kErrOk);
    // A plain name answers 0 and leaves the selection at file 0. Sales exists only in B.CW4 at
    // this point, so the unprefixed lookup finds it absent until the bare prefix, which answers 2,
    // has moved the selection.
    EXPECT_EQ(ChartNameCheck("Sales"), 0);
    EXPECT_EQ(ChartNameFile(), 0);
    EXPECT_EQ(ChartNameExists("Sales"), kErrChartAbsent);
    EXPECT_EQ(ChartNameCheck("<<B.CW4>>"), 2);
    EXPECT_EQ(ChartNameFile(), second);
    EXPECT_EQ(ChartNameExists("Sales"), kErrOk);
    // A prefix that names no open file is refused, and the earlier selection of B.CW4 stays in
    // force.
    EXPECT_EQ(ChartNameCheck("<<NOTOPEN.CW4>>"), kErrFileBadPath);
    EXPECT_EQ(ChartNameFile(), second);
}

TEST_F(ChartTable, LookupsFindTheChartOfTheNamedFileOnly) {
    FileId second = OpenFile("B.CW4");
    uint8_t* here = nullptr;
    uint8_t* there = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &here), kErrOk);
    ASSERT_EQ(ChartNameFindOrCreate("<<B.CW4>>Sales", &there), kErrOk);
    // The same name in two files makes two records, so a name identifies a chart only together
    // with its file.
    EXPECT_NE(here, there);
    EXPECT_EQ(ChartFileOf(there), second);

    uint8_t* found = nullptr;
    EXPECT_EQ(ChartNameLookup("sales", &found), kErrOk);
    EXPECT_EQ(found, here);
    EXPECT_EQ(ChartNameLookup("<<B.CW4>>SALES", &found), kErrOk);
    EXPECT_EQ(found, there);
    EXPECT_EQ(ChartNameLookupIn(second, "Sales", &found), kErrOk);
    EXPECT_EQ(found, there);
    // Neither a prefix inside a looked-up name nor the explicit file of ChartNameLookupIn changes
    // the selected file.
    EXPECT_EQ(ChartNameFile(), 0);
    // The pointer still holds the chart from the lookup before, so this also shows that a failed
    // lookup clears it to null.
    EXPECT_EQ(ChartNameLookup("Costs", &found), kErrChartAbsent);
    EXPECT_EQ(found, nullptr);

    // A chart of the table answers its name, any other record none.
    char name[16];
    ChartNameOf(here, name);
    EXPECT_STREQ(name, "SALES");
    ChartNameOf(working, name);
    EXPECT_STREQ(name, "");
    uint8_t loose[kChartRecordBytes] = {};
    // Key 2 is also the key of the Sales chart in file 0. The loose record still gets an empty
    // name, so a matching key alone does not make a record a chart of the table.
    loose[kChartOffKind] = 2;
    ChartNameOf(loose, name);
    EXPECT_STREQ(name, "");
}

TEST_F(ChartTable, StarredReferencesNameExistingCharts) {
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Plan", &plan), kErrOk);
    // The reference must end at the argument separator: five characters are consumed, the star and
    // the four letters of Plan, and the cursor is left on the separator for the caller.
    const std::string separated = std::string("*Plan") + ArgSeparatorChar() + "A1";
    struct RefCase {
        const char* text;
        ErrCode error;
        size_t consumed;
    } cases[] = {
        {"*Plan", kErrOk, 5},
        {separated.c_str(), kErrOk, 5},
        {"*plan", kErrOk, 5},
        {"Plan", kErrBadRef, 0},
        {"*Costs", kErrChartAbsent, 0},
        {"<<?>>*Plan", kErrBadRef, 0},
    };
    for (const RefCase& c : cases) {
        const char* cursor = c.text;
        uint32_t node = 0;
        EXPECT_EQ(ChartRefParse(&cursor, &node), c.error) << c.text;
        // The cursor moves only when the reference is accepted. On each error row it stays at the
        // start and the node stays 0, so a caller can try the same text as something else.
        EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.consumed) << c.text;
        if (c.error != kErrOk) {
            EXPECT_EQ(node, 0u) << c.text;
            continue;
        }
        // The declared name leads back to the chart.
        ASSERT_NE(node, 0u) << c.text;
        uint8_t* found = nullptr;
        EXPECT_EQ(ChartRefFromName(node, &found), kErrOk) << c.text;
        EXPECT_EQ(found, plan) << c.text;
    }
    // This declares the chart's name without the star. It is an ordinary range name, and
    // ChartRefFromName refuses it although a chart called PLAN exists. The pointer starts at the
    // working chart to show that the refusal overwrites it with null.
    uint32_t plain = RangeNameDeclare("PLAN", 0);
    uint8_t* found = working;
    EXPECT_EQ(ChartRefFromName(plain, &found), kErrBadRef);
    EXPECT_EQ(found, nullptr);
}

TEST_F(ChartTable, AChartMadeFromTheSelectionTakesTheCellPointerAsItsWorkingRange) {
    ASSERT_EQ(ChartCreateFromSelection("Plan", 0, 0), kErrOk);
    // Creating the named chart does not switch to it; the working chart stays current.
    EXPECT_EQ(ChartCurrent(), working);
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameLookup("Plan", &plan), kErrOk);
    // The mask 0x62 covers bits 1, 5 and 6, and they must be set together. The other option bits
    // are left open by this check.
    EXPECT_EQ(plan[kChartOffOptionBits] & 0x62, 0x62);
    EXPECT_EQ(plan[kChartOffKind], 2);
    // The text reads sheet, then column and row of both corners, counted from 0, so this is the
    // single cell A1. Slot 59 is one of the working slots that get a name but no watch.
    EXPECT_EQ(SlotRange(59, plan), "0:0,0..0,0");
    EXPECT_EQ(ChartWatched(59, plan), 0);

    // Names clash without regard to case, and unlike ChartNameFindOrCreate this call reports the
    // clash instead of handing back the existing chart.
    EXPECT_EQ(ChartCreateFromSelection("PLAN", 0, 0), kErrChartNameUsed);
    const std::string base = ResTextById(3391);
    // An empty name asks for a generated one: the resource text followed by the first free number,
    // here 1.
    ASSERT_EQ(ChartCreateFromSelection("", 0, 0), kErrOk);
    EXPECT_EQ(ChartNameLookup((base + "1").c_str(), &plan), kErrOk);
    EXPECT_EQ(ChartCreateFromSelection("ABCDEFGHIJKLMNOP", 0, 0), kErrFileTooLong);
}

TEST_F(ChartTable, CreatingUnderAnExistingNameGivesTheChartUnchanged) {
    uint8_t* chart = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &chart), kErrOk);
    chart[kChartOffType] = kChartPie;
    // The type is changed first so that the record differs from a new one; a second call that
    // initialised the record again would show up in the byte comparison.
    const std::vector<uint8_t> before = Bytes(chart);
    uint8_t* again = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("SALES", &again), kErrOk);
    EXPECT_EQ(again, chart);
    EXPECT_EQ(Bytes(chart), before);
}

TEST_F(ChartTable, TheNameListShowsTheChartsOfTheCurrentFileInNameOrder) {
    uint8_t* chart = nullptr;
    for (const char* name : {"Plan", "Budsjett", "Salg"}) {
        ASSERT_EQ(ChartNameFindOrCreate(name, &chart), kErrOk);
    }
    // The selected name file is now B.CW4, yet the list below still shows the charts of file 0. It
    // follows the current file, not the name file, so Annet is left out.
    ChartNameFileSet(OpenFile("B.CW4"));
    ASSERT_EQ(ChartNameFindOrCreate("Annet", &chart), kErrOk);
    std::vector<RangeNameItem> list;
    ASSERT_EQ(ChartNamesList(&list), kErrOk);
    std::vector<std::string> names;
    for (const RangeNameItem& item : list) {
        EXPECT_EQ(item.kind, kItemChart);
        names.push_back(item.text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BUDSJETT", "PLAN", "SALG"}));
}

TEST_F(ChartTable, KeysRunOutIntoIdsOfKeyZero) {
    char name[16];
    for (int i = 0; i < kChartKeys; ++i) {
        std::snprintf(name, sizeof name, "C%d", i);
        uint8_t* chart = nullptr;
        ASSERT_EQ(ChartNameFindOrCreate(name, &chart), kErrOk);
        // Named charts are numbered from key 2, so C0 gets 2 and C5 gets 7. Key 1 belongs to a
        // file's working chart.
        ASSERT_EQ(chart[kChartOffKind], i + 2) << name;
        ASSERT_EQ(MemRd16(chart + kChartOffId), 0);
    }
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Extra1", &first), kErrOk);
    ASSERT_EQ(ChartNameFindOrCreate("Extra2", &second), kErrOk);
    // With the keys used up, a chart gets key 0 and is told apart by its id, which counts from 0:
    // Extra1 has id 0 and Extra2 id 1. Looking up key 0 therefore needs the id as well.
    EXPECT_EQ(first[kChartOffKind], 0);
    EXPECT_EQ(MemRd16(first + kChartOffId), 0);
    EXPECT_EQ(second[kChartOffKind], 0);
    EXPECT_EQ(MemRd16(second + kChartOffId), 1);
    EXPECT_EQ(ChartFindByKey(0, 1), second);
    EXPECT_EQ(ChartFindByKey(0, 2), nullptr);

    // A key given back is the next chart's again.
    uint8_t* seven = ChartFindByKey(7, 0);
    ASSERT_NE(seven, nullptr);
    ASSERT_EQ(ChartDelete(seven), kErrOk);
    uint8_t* next = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Extra3", &next), kErrOk);
    // Key 7 was that of C5, deleted just above. A free key is preferred to a further id under key
    // 0.
    EXPECT_EQ(next[kChartOffKind], 7);
    // Another file's charts start with key 2 again.
    ChartNameFileSet(OpenFile("B.CW4"));
    ASSERT_EQ(ChartNameFindOrCreate("C0", &next), kErrOk);
    EXPECT_EQ(next[kChartOffKind], 2);
}

TEST_F(ChartTable, UniqueNamesCountOnPastTheNamesInUse) {
    const std::string base = ResTextById(3391);
    uint8_t* chart = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate((base + "1").c_str(), &chart), kErrOk);
    ASSERT_EQ(ChartNameFindOrCreate((base + "2").c_str(), &chart), kErrOk);
    char buffer[16];
    // Numbers 1 and 2 are taken, so the first free one is 3. The name is only proposed here; no
    // chart is created by the call.
    EXPECT_EQ(std::string(ChartUniqueName(buffer)), base + "3");
}

TEST_F(ChartTable, ALockedFileKeepsItsCharts) {
    uint8_t* chart = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &chart), kErrOk);
    Define(25, chart, "A1..A4");
    FileSetLocked(0, true);
    // Deleting by record and deleting by name must both refuse before they remove anything: the
    // checks that follow find the name and the range of slot 25 intact.
    EXPECT_EQ(ChartDelete(chart), kErrFileSealed);
    EXPECT_EQ(ChartDeleteNamed("Sales"), kErrFileSealed);
    uint8_t* found = nullptr;
    EXPECT_EQ(ChartNameLookup("Sales", &found), kErrOk);
    EXPECT_EQ(SlotRange(25, chart), "0:0,0..0,3");
    FileSetLocked(0, false);
    EXPECT_EQ(ChartDeleteNamed("Sales"), kErrOk);
    EXPECT_EQ(ChartNameLookup("Sales", &found), kErrChartAbsent);
    // A second delete is reported as an absent chart, not as success.
    EXPECT_EQ(ChartDeleteNamed("Sales"), kErrChartAbsent);
}

TEST_F(ChartTable, DeletingAChartTakesItsNamesAndWatches) {
    uint8_t* chart = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &chart), kErrOk);
    Define(25, chart, "A1..A4");
    Define(31, chart, "B1..B4");
    ASSERT_EQ(RangeWatchCount(), 2);
    ASSERT_EQ(ChartDeleteNamed("Sales"), kErrOk);
    EXPECT_EQ(RangeWatchCount(), 0);
    // The deleted record must not be read any more, so a stand-alone record with the same key
    // rebuilds the hidden names the chart had. A node of 0 means that no such name is left.
    uint8_t key2[kChartRecordBytes] = {};
    key2[kChartOffKind] = 2;
    EXPECT_EQ(ChartRangeNode(25, 0, key2), 0u);
    EXPECT_EQ(ChartRangeNode(31, 0, key2), 0u);
}

TEST_F(ChartTable, SavingAChartUnderItsOwnNameChangesNothing) {
    uint8_t* chart = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &chart), kErrOk);
    chart[kChartOffType] = kChartBar;
    ChartCurrentSet(chart);
    const std::vector<uint8_t> before = Bytes(chart);
    EXPECT_EQ(ChartSaveAs("Sales"), kErrOk);
    EXPECT_EQ(Bytes(chart), before);
    // Saving onto itself must also leave the file unmarked, or the user would be asked to save a
    // file in which nothing changed.
    EXPECT_FALSE(FileIsModified(0));
}

TEST_F(ChartTable, AClosingFileTakesItsChartsAndTheTableGoesWithTheLast) {
    FileId second = OpenFile("B.CW4");
    uint8_t* secondWorking = NewWorkingChart(second);
    Define(25, secondWorking, "D:A1..D:A3");
    uint8_t* chart = nullptr;
    ChartNameFileSet(second);
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &chart), kErrOk);
    Define(26, chart, "D:B1..D:B3");
    // The working chart of the closing file is made current so that the close has a current chart
    // to clear.
    ChartCurrentSet(secondWorking);

    // Removing the working chart also takes the named charts of that file, together with the
    // watches of both, which is why the count below drops to 0.
    ASSERT_EQ(ChartWorkingDelete(second), kErrOk);
    EXPECT_EQ(FileGetLong120(second), 0u);
    EXPECT_EQ(ChartCurrent(), nullptr);
    EXPECT_EQ(ChartNameLookupIn(second, "Sales", &chart), kErrChartAbsent);
    EXPECT_EQ(RangeWatchCount(), 0);
    // File 0 still has its working chart, but the table goes once its last named chart is gone.
    EXPECT_EQ(ChartNameTable(), nullptr);

    // While a file still has charts the table stays.
    ChartNameFileSet(0);
    ASSERT_EQ(ChartNameFindOrCreate("Kept", &chart), kErrOk);
    FileId third = OpenFile("C.CW4");
    NewWorkingChart(third);
    ASSERT_EQ(ChartWorkingDelete(third), kErrOk);
    EXPECT_NE(ChartNameTable(), nullptr);
    EXPECT_EQ(ChartNameLookup("Kept", &chart), kErrOk);
}

// The chart menu's commands ask the event listener first: 1 skips the
// command (which then reports success), another answer is the result.
uint16_t g_answer = 0;
uint16_t g_asked = 0;
// Phase 0 is the question before a command: the event number is noted and the prepared answer
// returned. In a later phase the command's own result is passed through unchanged.
uint16_t AnswerEvents(EventHookCall* call) {
    if (call->record->phase == 0) {
        g_asked = call->record->event;
        return g_answer;
    }
    return call->record->result;
}

TEST_F(ChartTable, TheChartCommandsAskTheEventListenerFirst) {
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Plan", &plan), kErrOk);
    EventHookSet(AnswerEvents);
    struct Command {
        uint16_t event;
        ErrCode (*run)();
    } const commands[] = {
        {585, [] { return ChartDeleteAll(); }},
        {600, [] { return ChartUseNamed("Plan"); }},
        {601, [] { return ChartSaveAs("Copy"); }},
        {602, [] { return ChartDeleteNamed("Plan"); }},
    };
    // (The listener goes when its last bit goes off.)
    for (const Command& c : commands) {
        EventBitsOn(c.event, kEventBitBefore | kEventBitAfter);
    }
    for (const Command& c : commands) {
        // Answer 1 must turn into kErrOk, while 9305 must come back as the command's result. In
        // both cases the command itself must not run.
        for (uint16_t answer : {uint16_t{1}, uint16_t{9305}}) {
            g_answer = answer;
            // Cleared before each run, so an event number left by the previous command cannot pass
            // for this one.
            g_asked = 0;
            EXPECT_EQ(c.run(), answer == 1 ? kErrOk : answer) << c.event;
            EXPECT_EQ(g_asked, c.event);
        }
    }
    EventHooksReset();
    // Nothing was done.
    uint8_t* found = nullptr;
    EXPECT_EQ(ChartNameLookup("Plan", &found), kErrOk);
    EXPECT_EQ(ChartNameLookup("Copy", &found), kErrChartAbsent);
}

// The file of the current sheet closes while one of its named charts is
// current: no chart of it stays current.
TEST_F(ChartTable, NoChartOfAClosedFileStaysCurrent) {
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Plan", &plan), kErrOk);
    // The current chart is a named one here, not the working chart whose deletion is asked for, so
    // clearing only the working chart would leave a pointer to a removed record.
    ChartCurrentSet(plan);
    ASSERT_EQ(ChartWorkingDelete(0), kErrOk);
    EXPECT_EQ(ChartCurrent(), nullptr);
    EXPECT_EQ(FileGetLong120(0), 0u);
}

// Closing a file as the file commands do: its record leaves the list and
// the undo of the close brings it back with its working chart and ranges.
TEST_F(ChartTable, AnUndoneCloseGivesTheFileItsWorkingChartBack) {
    FileListUndoRegister();
    // Taking the charts down is not part of the file list itself. It reaches them through this
    // hook, which therefore has to be in place before FileRemove.
    FileListSetTearDownHook([](FileId n) { ChartWorkingDelete(n, false); });
    FileId second = OpenFile("B.CW4");
    uint8_t* secondWorking = NewWorkingChart(second);
    Define(25, secondWorking, "D:A1..D:A3");
    BeginCommand();
    ASSERT_EQ(FileRemove(second), kErrOk);
    EXPECT_FALSE(FileIsOpenNumber(second));
    ASSERT_EQ(UndoCommand(), kErrOk);
    FileListSetTearDownHook(nullptr);

    ASSERT_TRUE(FileIsOpenNumber(second));
    // The file's field holds the address of its working chart. The undo must bring the record back
    // at the same address, so the pointer taken before the close can be used again.
    EXPECT_EQ(FileGetLong120(second), MemFarOf(secondWorking));
    EXPECT_EQ(SlotRange(25, secondWorking), "3:0,0..0,2");
}

}  // namespace
}  // namespace chartnames
