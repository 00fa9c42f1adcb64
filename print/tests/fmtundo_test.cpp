// The formatting module's undo: each change to a file's format layer comes
// back when the command is undone through the program's undo log, nothing is
// recorded while recording is suppressed, and an undo never writes where the
// layer no longer is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/layer.h"
#include "print/fmthelpers.h"
#include "print/fmtundo.h"
#include "print/print.h"
#include "display/state/panelerr.h"
#include "testsupport/font_fixture.h"

namespace {

// Gives each test a layer from the font fixture, a registered replay, empty hooks and an open
// command. A test changes the layer, calls Undo and compares; what it wants kept out of the undo
// it removes from the log with UndoDiscard first.
class FmtUndoTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        // A fatal failure in the base class returns from that function alone, so without this
        // check the setup would go on with a fixture that is not ready.
        if (HasFatalFailure()) return;
        FmtUndoReplayRegister();
        FmtUndoReplayHooksSet(FmtUndoReplayHooks{});
        UndoBeginCommand();
    }
    void TearDown() override {
        // Hooks stay set between tests unless cleared, and the ones set below belong to single
        // tests.
        FmtUndoReplayHooksSet(FmtUndoReplayHooks{});
        FontTableFixture::TearDown();
    }
    // Undo the command, then start the next one.
    void Undo() {
        ASSERT_EQ(UndoCommand(), kErrOk);
        // Later changes then go into a command of their own and not into the one just undone.
        UndoBeginCommand();
    }
    // Walks the whole log and not just the current command, so tests that expect an exact count
    // begin with an empty log.
    static int FmtRecords() {
        int n = 0;
        for (void* r = UndoHead(); r != nullptr; r = UndoRecordNext(r))
            if (UndoRecordType(r) == kUndoFmtLayer) ++n;
        return n;
    }
};

TEST_F(FmtUndoTest, EveryChangeOfTheLayerComesBackWithUndo) {
    FmtLayerRecord* layer = layer_;
    // Static, because lambdas that become plain function pointers cannot capture a local variable.
    static int table = 0;
    // Each row pairs a change with a reader that turns the touched field into text, so one loop
    // can compare fields of different types. The margin row writes 0x10, 0x27, low byte first,
    // which reads as 10000.
    const struct {
        const char* what;
        void (*change)(FmtLayerRecord* layer);
        std::string (*read)(FmtLayerRecord* layer);
    } cases[] = {
        {"header copied over",
         [](FmtLayerRecord* l) { FmtCopyUndoBytes(l->header, "Ny topptekst", 13); },
         [](FmtLayerRecord* l) { return std::string(l->header); }},
        {"style name replaced",
         [](FmtLayerRecord* l) { FmtStrCopyIfDiffersField(l->styleNames[2], kFmtStyleNameBytes, "3:Titler"); },
         [](FmtLayerRecord* l) { return std::string(l->styleNames[2]); }},
        {"page layout bytes saved and changed",
         [](FmtLayerRecord* l) {
             // The save must come before the new scale is put, since the record has to hold the
             // bytes as they were.
             FmtUndoSaveBytesAt(l->page.bytes, kFmtPageLayoutBytes);
             FmtPageWordPut(&l->page, FmtPage::kScale, 55);
         },
         [](FmtLayerRecord* l) { return std::to_string(FmtPageWord(l->page, FmtPage::kScale)); }},
        {"print range pointer set",
         [](FmtLayerRecord* l) {
             FmtSetPtrUndoField(reinterpret_cast<void**>(&l->printRanges[4]), &table);
         },
         [](FmtLayerRecord* l) { return std::to_string(l->printRanges[4] != nullptr); }},
        {"working page layout",
         [](FmtLayerRecord*) { FmtCopyUndoBytes(FmtPageLayoutWorking()->bytes + FmtPage::kMarginLeft, "\x10\x27", 2); },
         [](FmtLayerRecord*) { return std::to_string(FmtPageWord(*FmtPageLayoutWorking(), FmtPage::kMarginLeft)); }},
    };
    // Starting values are stored directly and leave no record, so undo has to stop at them.
    std::strcpy(layer->header, "Gammel topptekst");
    std::strcpy(layer->styleNames[2], "3:");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = c.read(layer);
        c.change(layer);
        // Makes sure the change did something; otherwise the comparison after the undo would pass
        // without testing it.
        EXPECT_NE(c.read(layer), before);
        EXPECT_GE(FmtRecords(), 1);
        Undo();
        EXPECT_EQ(c.read(layer), before);
    }
}

TEST_F(FmtUndoTest, ASheetLayerRecordAndItsTableEntryComeBack) {
    SheetLayerRecord* record = static_cast<SheetLayerRecord*>(FmtAllocUndoBlock(sizeof(SheetLayerRecord)));
    ASSERT_NE(record, nullptr);
    UndoDiscard(kUndoRecording);   // the record stays: it was made by an earlier command
    UndoBeginCommand();
    SheetLayerRecord** table = SheetLayerTable();
    // Two changes in one command: the table entry and the bytes of the record it points at. One
    // undo must take back both, leaving the entry null and the break byte at its old 0, while the
    // record itself stays allocated.
    FmtSetPtrUndoField(reinterpret_cast<void**>(&table[1]), record);
    uint8_t breaks[32] = {};
    breaks[3] = 0x80;
    FmtCopyUndoBytes(record->pageBreaks, breaks, sizeof breaks);
    EXPECT_EQ(SheetLayerGet(1), record);
    Undo();
    EXPECT_EQ(SheetLayerGet(1), nullptr);
    EXPECT_EQ(record->pageBreaks[3], 0);
    FmtBlockGiveBack(record);
}

TEST_F(FmtUndoTest, AnAllocationIsFreedByUndo) {
    void* block = FmtAllocUndoBlock(36);
    ASSERT_NE(block, nullptr);
    // The size doubles as a test of life: a block the module no longer holds answers 0, so the
    // address can be asked about after the free without being read.
    EXPECT_EQ(FmtUndoBlockSize(block), 36u);
    Undo();
    EXPECT_EQ(FmtUndoBlockSize(block), 0u);
}

// A free inside a recorded command clears the pointer but keeps the block, because undo may put
// the pointer back. The test frees the block twice: once undone, where pointer and block are as
// before, and once followed by a discard, which releases it.
TEST_F(FmtUndoTest, ABlockGivenBackWhileRecordingLivesUntilTheLogLetsGo) {
    void* block = FmtAllocUndoBlock(16);
    // Drops the record of the allocation, so the undo below takes back the free and not the
    // block's creation.
    UndoDiscard(kUndoRecording);
    UndoBeginCommand();
    void** table = reinterpret_cast<void**>(layer_->printRanges);
    table[7] = block;
    FmtPtrTableFreeAll(table);
    EXPECT_EQ(table[7], nullptr);
    EXPECT_EQ(FmtUndoBlockSize(block), 16u);   // an undo may point at it again
    Undo();
    EXPECT_EQ(table[7], block);
    EXPECT_EQ(FmtUndoBlockSize(block), 16u);
    FmtPtrTableFreeAll(table);
    UndoDiscard(kUndoRecording);
    EXPECT_EQ(FmtUndoBlockSize(block), 0u);
}

TEST_F(FmtUndoTest, ANumberedFontComesBackWithItsFace) {
    FmtFontDesc* d = FmtFontEntry(2);
    ASSERT_NE(d, nullptr);
    d->size = 10;
    std::strcpy(d->face, "Arial");
    // Recorded before the size and face change, as the record is a copy of the font as it stands
    // at the call.
    ASSERT_EQ(FmtFontUndoRecordFont(2), kErrOk);
    d->size = 24;
    std::strcpy(d->face, "Courier New");
    Undo();
    EXPECT_EQ(FmtCurrentSheet(), -1);   // the replay ends with no layer sheet selected
    // Font lookups go by the selected sheet, so one is selected again after the replay before the
    // entry is compared.
    FmtSheetSelect(0);
    EXPECT_EQ(FmtFontEntry(2), d);
    EXPECT_EQ(d->size, 10);
    EXPECT_STREQ(d->face, "Arial");
}

// Hands made-up records straight to the replay. The layout used is the tag, the sheet in byte 1,
// the font number in byte 2, the size in byte 4 and the face from byte 10. Each row has one
// defect, and the record must then be dropped whole, size included.
TEST_F(FmtUndoTest, FontRecordsThatCannotApplyChangeNothing) {
    FmtSheetSelect(0);
    FmtFontDesc* d = FmtFontEntry(1);
    ASSERT_NE(d, nullptr);
    d->size = 12;
    std::strcpy(d->face, "Arial");
    uint8_t r[kFmtUndoFontBytes] = {};
    r[0] = FmtUndoTag::kFont;
    r[1] = 0;
    const struct {
        const char* what;
        uint16_t font;
        size_t faceLength;
        uint8_t sheet;
    } cases[] = {
        {"font 9", 9, 4, 0},
        {"a sheet no file holds", 1, 4, 200},
        {"a face of 32 characters", 1, 32, 0},
        {"a face without its end", 1, 33, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r[1] = c.sheet;
        r[2] = static_cast<uint8_t>(c.font);
        // A size other than the 12 in the table, so a record applied even in part would show.
        r[4] = 30;
        std::memset(r + 10, 0, kFmtUndoFaceBytes);
        std::memset(r + 10, 'W', c.faceLength);
        FmtSheetSelect(0);
        FmtUndoReplay(r, sizeof r);
        // The selection is cleared even when the record is refused, hence the select before each
        // replay and again before the checks.
        EXPECT_EQ(FmtCurrentSheet(), -1);
        FmtSheetSelect(0);
        EXPECT_EQ(d->size, 12);
        EXPECT_STREQ(d->face, "Arial");
        EXPECT_EQ(d->face[sizeof d->face - 1], 0);
    }
}

// There are two switches: the module's own suppression and the state of the undo log. Either one
// must keep copies, allocations, fonts and raw records out of the log, and each round starts with
// an empty one.
TEST_F(FmtUndoTest, NothingIsRecordedWhileSuppressedOrWhenTheLogDoesNotRecord) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "suppressed" : "not recording");
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
        if (way == 0) FmtUndoSuppress(true);
        else UndoSetState(kUndoNotRecording);
        FmtCopyUndoBytes(layer_->footer, "Side", 5);
        void* block = FmtAllocUndoBlock(8);
        FmtFontUndoRecordFont(0);
        uint8_t tag7 = FmtUndoTag::kNothing;
        FmtUndoRecordRaw(&tag7, 1);
        EXPECT_EQ(FmtRecords(), 0);
        EXPECT_STREQ(layer_->footer, "Side");   // the change itself happens
        if (way == 0) FmtUndoSuppress(false);
        else UndoSetState(kUndoRecording);
        FmtBlockGiveBack(block);
    }
}

TEST_F(FmtUndoTest, TheReplayRecordsNothingOfItsOwn) {
    FmtCopyUndoBytes(layer_->header, "A", 2);
    // The hook runs in the middle of the replay, which makes it a probe for the flag at that
    // moment. It has to be static because the hook captures nothing.
    static bool suppressedDuring = false;
    FmtUndoReplayHooks hooks;
    hooks.coloursUpdate = [] { suppressedDuring = FmtUndoSuppressed(); };
    FmtUndoReplayHooksSet(hooks);
    uint8_t tag11 = FmtUndoTag::kColours;
    FmtUndoRecordRaw(&tag11, 1);
    Undo();
    EXPECT_TRUE(suppressedDuring);
    // Suppression must end with the replay, or the next command's changes would go unrecorded.
    EXPECT_FALSE(FmtUndoSuppressed());
    EXPECT_EQ(FmtRecords(), 0);
}

// Each hook pushes its own number, so the list shows both which hooks ran and in what order. Zoom
// 50 becomes 850, which also proves that the value was read from the record.
TEST_F(FmtUndoTest, TagsThatReachOtherAreasCallThem) {
    static std::vector<int> calls;
    calls.clear();
    FmtUndoReplayHooks hooks;
    hooks.zoomApply = [](uint16_t z) { calls.push_back(800 + z); };
    hooks.coloursUpdate = [] { calls.push_back(11); };
    hooks.blockChainFree = [] { calls.push_back(12); };
    hooks.drawRefresh = [] { calls.push_back(15); };
    hooks.objectRemove = [](void*, void*) { calls.push_back(14); };
    hooks.layerReset = [] { calls.push_back(5); };
    FmtUndoReplayHooksSet(hooks);
    uint8_t zoom[3] = {FmtUndoTag::kZoom, 50, 0};
    uint8_t object[17] = {FmtUndoTag::kObject};
    // After the tag come the file number in two bytes, low byte first, and the layer's address
    // from byte 3.
    uint8_t layer[11] = {FmtUndoTag::kLayer, static_cast<uint8_t>(second_), 0};
    MemWrPtr(layer + 3, FmtLayerOfFile(second_));
    const std::vector<std::vector<uint8_t>> records = {
        {zoom, zoom + 3}, {FmtUndoTag::kColours}, {FmtUndoTag::kBlockChain}, {FmtUndoTag::kDrawRefresh},
        {object, object + 17}, {layer, layer + 11}, {FmtUndoTag::kNothing}, {3}, {4}, {13},
    };
    // The log is replayed from its end: 13, 4, 3 and the nothing tag call no hook, then the layer
    // gives 5, the object is passed over, and 15, 12, 11 and 850 follow.
    for (const auto& r : records) ASSERT_EQ(FmtUndoRecordRaw(r.data(), static_cast<uint16_t>(r.size())), kErrOk);
    Undo();
    // Newest first; the object record names no sheet's list: it is passed over.
    EXPECT_EQ(calls, (std::vector<int>{5, 15, 12, 11, 850}));
}

TEST_F(FmtUndoTest, ByteRecordsWriteOnlyIntoWhatIsStillThere) {
    // Bytes of the second file's layer, then the file goes.
    FmtLayerRecord* second = FmtLayerOfFile(second_);
    ASSERT_NE(second, nullptr);
    std::strcpy(second->header, "Andre");
    ASSERT_EQ(FmtCopyUndoBytes(second->header, "Endret", 7), kErrOk);
    void* block = FmtAllocUndoBlock(20);
    // The earlier records go, so the two made next are the ones the undo meets.
    UndoDiscard(kUndoRecording);
    UndoBeginCommand();
    FmtCopyUndoBytes(second->header, "Endret igjen", 13);
    FmtCopyUndoBytes(block, "12345678", 8);
    ASSERT_GE(FmtRecords(), 2);
    // The file and the block go without the log's knowledge.
    UndoSetState(kUndoNotRecording);
    ASSERT_EQ(FileListRemove(second_), kErrOk);   // the layer goes with the file
    FmtBlockGiveBack(block);
    UndoSetState(kUndoRecording);
    EXPECT_EQ(FmtUndoBlockSize(block), 0u);
    Undo();                                        // nothing is written into either

    // Records that name a place no longer there, or pass its fields.
    uint8_t r[kFmtUndoBytesHeader + 4] = {FmtUndoTag::kBytes, FmtPlaceKind::kLayer};
    // A byte record names its place by kind, file number and address, so a matching address is not
    // enough: the file must be open too.
    MemWr16(r + 2, static_cast<uint16_t>(second_));
    MemWrPtr(r + 4, second);
    FmtUndoReplay(r, sizeof r);                    // the file is closed: nothing written
    FmtUndoPlace p;
    // A place is turned back into an address through its offset. At the offset just past the layer
    // no 4 bytes fit, and the search answers null instead of an address outside.
    ASSERT_TRUE(FmtUndoPlaceOf(layer_->header, 4, &p));
    EXPECT_EQ(FmtUndoPlaceFind(p, 4), reinterpret_cast<uint8_t*>(layer_->header));
    p.offset = static_cast<uint32_t>(sizeof(FmtLayerRecord));
    EXPECT_EQ(FmtUndoPlaceFind(p, 4), nullptr);
    FmtUndoPlace gone{FmtPlaceKind::kBlock, 0, block, 0};
    EXPECT_EQ(FmtUndoPlaceFind(gone, 4), nullptr);
    // A record too short to name a place is skipped.
    uint8_t shortRecord[5] = {FmtUndoTag::kBytes, 1, 2, 3, 4};
    FmtUndoReplay(shortRecord, sizeof shortRecord);
}

// Bytes can be recorded where the module can find the place again later. The layer's slots and
// owned fields and a local variable are refused, and a save there answers kErrUndoNotRecording and
// leaves the log empty; a pointer inside the slot array is accepted as a kind of its own.
TEST_F(FmtUndoTest, TheFontTableAndOwnedPartsOfTheLayerAreNoPlaceForBytes) {
    FmtUndoPlace p;
    EXPECT_FALSE(FmtUndoPlaceOf(&layer_->slots, sizeof layer_->slots, &p));
    EXPECT_FALSE(FmtUndoPlaceOf(&layer_->owned, sizeof layer_->owned, &p));
    int local = 0;
    EXPECT_FALSE(FmtUndoPlaceOf(&local, sizeof local, &p));
    EXPECT_EQ(FmtUndoSaveBytesAt(&local, sizeof local), kErrUndoNotRecording);
    EXPECT_EQ(FmtRecords(), 0);
    // The slot array itself holds pointers that may be stored with undo.
    EXPECT_TRUE(FmtUndoPlaceOf(&layer_->slots[3].desc, sizeof(void*), &p));
    EXPECT_EQ(p.kind, FmtPlaceKind::kLayerFonts);
}

// The recordable fields run from offset 94 up to 362, which is 94 + 268. A range must lie wholly
// inside: 93 with 2 bytes starts too early, 361 with 2 ends at 363, and an empty range is refused.
TEST_F(FmtUndoTest, ViewRecordsHoldOnlyTheViewsOptionFields) {
    const struct {
        uint16_t offset;
        uint16_t count;
        bool recorded;
    } cases[] = {
        {94, 1, true},      // frame style
        {100, 2, true},     // zoom
        {94, 268, true},    // every option field and both tab strips
        {0, 4, false},      // the selection list's chunk pointer
        {80, 2, false},     // selection flags
        {93, 2, false},     // the last work region and the frame style
        {361, 2, false},    // past the record
        {99, 0, false},
    };
    uint8_t bytes[300] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(FmtViewFieldsRecordable(c.offset, c.count), c.recorded);
        // The recording call must agree with the check for each row, so it answers kErrOk exactly
        // when the range is recordable.
        EXPECT_EQ(FmtUndoRecordViewData(0, c.offset, c.count, bytes) == kErrOk, c.recorded);
    }
    WindowView view;
    // 0x0190 has different low and high bytes, so the byte order shows: 0x90 comes first.
    view.zoom = 0x0190;
    uint8_t zoom[2] = {};
    ASSERT_TRUE(FmtViewBytesGet(view, 100, 2, zoom));
    EXPECT_EQ(zoom[0], 0x90);
    EXPECT_EQ(zoom[1], 0x01);
    const uint8_t half[2] = {50, 0};
    ASSERT_TRUE(FmtViewBytesPut(&view, 100, 2, half));
    EXPECT_EQ(view.zoom, 50);
    EXPECT_FALSE(FmtViewBytesPut(&view, 72, 8, bytes));
    EXPECT_EQ(view.lastUsed, nullptr);
}

TEST_F(FmtUndoTest, AViewRecordForAFileNoWindowShowsChangesNothing) {
    const uint8_t zoom[2] = {25, 0};
    ASSERT_EQ(FmtUndoRecordViewData(second_, 100, 2, zoom), kErrOk);
    Undo();   // no window: skipped
    // The header announces 2 bytes at offset 100 but one follows; the replay has to pass it over.
    uint8_t wrongLength[kFmtUndoViewHeader + 1] = {FmtUndoTag::kView, 0, 0, 100, 0, 2, 0};
    FmtUndoReplay(wrongLength, sizeof wrongLength);
}

// Each record carries at most the buffer size less five. For a buffer of 256 that is 251, so 1000
// bytes become three chunks of 251 and a last one of 247, which the log lists first. A buffer of 5
// or less leaves no room, and the save then records nothing yet answers kErrOk.
TEST_F(FmtUndoTest, LongSavesGoInChunksOfTheBufferLessFiveAndComeBackWhole) {
    auto* block = static_cast<uint8_t*>(FmtAllocUndoBlock(1000));
    ASSERT_NE(block, nullptr);
    // Seven times the index shifts the pattern between chunks, so a chunk written back at the
    // wrong offset is noticed.
    for (int i = 0; i < 1000; ++i) block[i] = static_cast<uint8_t>(i * 7);
    UndoDiscard(kUndoRecording);
    UndoBeginCommand();
    const struct {
        uint16_t buffer;
        std::vector<uint32_t> chunks;   // newest first, as the log holds them
    } cases[] = {
        {256, {247, 251, 251, 251}},
        {1005, {1000}},
        {1004, {1, 999}},
        {5, {}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        FmtUndoBufferSizeSet(c.buffer);
        // Marks where the log stood, so that the walk below counts the chunks of this save and
        // stops there.
        void* before = UndoHead();
        ASSERT_EQ(FmtUndoSaveBytesAt(block, 1000), kErrOk);
        std::vector<uint32_t> got;
        for (void* r = UndoHead(); r != before; r = UndoRecordNext(r)) got.push_back(UndoRecordSize(r) - kFmtUndoBytesHeader);
        EXPECT_EQ(got, c.chunks);
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    FmtUndoBufferSizeSet(256);
    ASSERT_EQ(FmtUndoSaveBytesAt(block, 1000), kErrOk);
    // This overwrite is not recorded; the bytes can come back from the saved chunks alone. The
    // buffer is set to its default before the undo, since the replay takes the lengths from the
    // records.
    std::memset(block, 0xEE, 1000);
    FmtUndoBufferSizeSet(kFmtUndoBufferDefault);
    Undo();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(block[i], static_cast<uint8_t>(i * 7)) << i;
    // Nothing for no address or no bytes.
    void* head = UndoHead();
    EXPECT_EQ(FmtUndoSaveBytesAt(nullptr, 10), kErrOk);
    EXPECT_EQ(FmtUndoSaveBytesAt(block, 0), kErrOk);
    EXPECT_EQ(UndoHead(), head);
    FmtBlockGiveBack(block);
}

TEST_F(FmtUndoTest, AnUndoRecordTheLogCannotTakeTellsTheUserUndoIsLost) {
    FormatModuleTexts();
    EXPECT_STRNE(FmtTextById(kFmtTextUndoLost), "");
    PanelErrorsReset();
    uint8_t record[40] = {};
    // The limit makes the log's allocation fail. It is lifted before the checks, so nothing after
    // this call runs short of memory.
    MemTestSetLimit(1);
    EXPECT_EQ(FmtUndoRecordTag(record, FmtUndoTag::kNothing, sizeof record), kErrMemFull);
    MemTestSetLimit(0);
    // The tag is written into the caller's record before the log is asked, so it is there even
    // though the call failed.
    EXPECT_EQ(record[0], FmtUndoTag::kNothing);
    EXPECT_EQ(PanelErrorPending(), 1) << "the module's text waits for the panel";
    PanelErrorsReset();
    // A log that does not record is no loss.
    UndoSetState(kUndoNotRecording);
    EXPECT_EQ(FmtUndoRecordTag(record, FmtUndoTag::kNothing, sizeof record), kErrOk);
    UndoSetState(kUndoRecording);
    EXPECT_EQ(PanelErrorPending(), 0);
    FormatModuleEnd();
}

TEST_F(FmtUndoTest, FreedFieldsAndChainsComeBackWithUndo) {
    // A chain of three blocks linked through their first pointer.
    void* c = FmtAllocUndoBlock(24);
    void* b = FmtAllocUndoBlock(24);
    void* a = FmtAllocUndoBlock(24);
    MemWrPtr(b, c);
    MemWrPtr(a, b);
    void* single = FmtAllocUndoBlock(8);
    UndoDiscard(kUndoRecording);
    UndoBeginCommand();
    // The print range fields serve as plain pointers here: they lie inside the layer, where undo
    // can record them.
    void** head = reinterpret_cast<void**>(&layer_->printRanges[3]);
    void** field = reinterpret_cast<void**>(&layer_->printRanges[4]);
    *head = a;
    *field = single;
    // Freeing a chain clears its head, and the undo must restore the head and the links between
    // the blocks, not just the first block.
    FmtChainFree(head);
    FmtPtrFieldFree(field);
    EXPECT_EQ(*head, nullptr);
    EXPECT_EQ(*field, nullptr);
    Undo();
    EXPECT_EQ(*head, a);
    EXPECT_EQ(MemRdPtr(a), b);
    EXPECT_EQ(MemRdPtr(b), c);
    EXPECT_EQ(*field, single);

    // Freed for good once the log lets go; a chain that loops ends.
    MemWrPtr(c, a);
    // The last block now points back to the first. The walk must notice that and end, and each
    // block must still be freed once the log is discarded.
    FmtChainFree(head);
    FmtPtrFieldFree(field);
    UndoDiscard(kUndoRecording);
    for (void* p : {a, b, c, single}) EXPECT_EQ(FmtUndoBlockSize(p), 0u);
    UndoBeginCommand();

    // Without recording the free is at once; the walk answers the next.
    UndoSetState(kUndoNotRecording);
    void* d = FmtAllocUndoBlock(8);
    int next = 0;
    // The second argument is simply handed back. A walk can therefore read a block's link while
    // evaluating the call, before the block is freed, and a null block passes the next pointer on
    // too.
    EXPECT_EQ(FmtBlockFreeNext(d, &next), &next);
    EXPECT_EQ(FmtUndoBlockSize(d), 0u);
    EXPECT_EQ(FmtBlockFreeNext(nullptr, &next), &next);
    UndoSetState(kUndoRecording);
}

// Equal bytes leave the log's head where it was, so needless copies take no room in it. The seven
// bytes cover the closing zero; changing the last letter is enough to make a record.
TEST_F(FmtUndoTest, EqualBytesCopiedOverRecordNothing) {
    std::strcpy(layer_->footer, "Side #");
    void* head = UndoHead();
    ASSERT_EQ(FmtMemCopyIfDiffers(layer_->footer, "Side #", 7), kErrOk);
    EXPECT_EQ(UndoHead(), head);
    ASSERT_EQ(FmtMemCopyIfDiffers(layer_->footer, "Side @", 7), kErrOk);
    EXPECT_NE(UndoHead(), head);
    EXPECT_STREQ(layer_->footer, "Side @");
    Undo();
    EXPECT_STREQ(layer_->footer, "Side #");
}

}  // namespace
