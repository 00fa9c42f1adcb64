// The clipboard as the started program keeps it: the registry's lists and
// the user's priorities, the formats a copy puts and their order, the
// clipboard text of cells, foreign text read within its block, a block of
// the program's own format that does not hold together, and the queue that
// keeps the requests behind a failed one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/tests/macro_fixture.h"
#include "core/app/config.h"
#include "core/files/openfiles.h"
#include "exchange/clip/clip.h"
#include "exchange/clip/cliptext.h"
#include "exchange/clipformats.h"
#include "exchange/exchange.h"
#include "exchange/links/links.h"
#include "model/attrs/attrs.h"
#include "model/structure/structure.h"
#include "exchange/xchgqueue.h"
#include "model/cells/entry.h"
#include "model/formula/decompile.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

using macrotest::MacroTest;

void ClipboardClear() {
    if (OpenClipboard(0)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

void ClipboardPut(UINT format, const void* data, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n));
    if (n != 0) std::memcpy(GlobalLock(h), data, n);
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(format, h);
    CloseClipboard();
}

std::vector<UINT> ClipboardFormats() {
    std::vector<UINT> formats;
    if (!OpenClipboard(0)) return formats;
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
    CloseClipboard();
    return formats;
}

std::string ClipboardString(UINT format) {
    std::string s;
    if (!OpenClipboard(0)) return s;
    if (HANDLE h = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        s.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

UINT Rtf() { return RegisterClipboardFormat("Rich Text Format"); }

std::vector<std::string> Names(uint16_t kind) {
    std::vector<std::string> names;
    for (ClipFormatRecord* r = ClipFormatListHead(kind)->next; r != nullptr; r = r->next) names.push_back(r->name);
    return names;
}

class ClipFormatsTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ClipReset();
        ClipboardClear();
        ASSERT_EQ(ClipFormatsStart(), kErrOk);
    }
    void TearDown() override {
        IniPutString("Clipboard", "CopyPriority", "");
        IniPutString("Clipboard", "PastePriority", "");
        IniPutString("Clipboard", "StripLeadingBlanks", "0");
        ClipReset();
        ClipFormatsStart();
        ClipboardClear();
        MacroTest::TearDown();
    }
};

TEST_F(ClipFormatsTest, TheListsStandByPriority) {
    EXPECT_EQ(Names(kClipKindOffer), (std::vector<std::string>{"Cw3", "Rich Text Format", "Text", "Cw1", "Picture",
                                                               "DIB", "Bitmap", "TesraQzrGraph"}));
    EXPECT_EQ(Names(kClipKindAccept),
              (std::vector<std::string>{"Cw3", "Text", "Cw1", "Picture", "DIB", "Bitmap", "TesraQzrGraph"}));
    EXPECT_NE(ClipFmtNative(), 0);
    EXPECT_EQ(ClipFormatFind(ClipFmtNative(), kClipKindOffer), ClipFormatListHead(kClipKindOffer));
}

TEST_F(ClipFormatsTest, TheUsersPrioritiesMoveFormatsToTheFront) {
    ASSERT_EQ(IniPutString("Clipboard", "CopyPriority", "cw1, Text,Nothing"), 1);
    ASSERT_EQ(IniPutString("Clipboard", "PastePriority", "Bitmap"), 1);
    ASSERT_EQ(ClipFormatsStart(), kErrOk);
    EXPECT_EQ(Names(kClipKindOffer), (std::vector<std::string>{"Cw1", "Text", "Cw3", "Rich Text Format", "Picture",
                                                               "DIB", "Bitmap", "TesraQzrGraph"}));
    EXPECT_EQ(Names(kClipKindAccept)[0], "Bitmap");
}

TEST_F(ClipFormatsTest, RegistrationRefusesADuplicateIdAndKeepsEqualPrioritiesInOrder) {
    ClipFormatRecord dup;
    dup.name = "Own";
    dup.kind = kClipKindOffer;
    dup.formatId = ClipFmtNative();
    EXPECT_EQ(ClipFormatRegister(&dup), kErrStylePoolFull) << "the head carries the native id";

    ClipFormatRecord a, b;
    a.name = "First";
    b.name = "Second";
    a.registerByName = b.registerByName = 1;
    a.priority = b.priority = 70;
    ASSERT_EQ(ClipFormatRegister(&a), kErrOk);
    ASSERT_EQ(ClipFormatRegister(&b), kErrOk);
    std::vector<std::string> names = Names(kClipKindOffer);
    EXPECT_EQ((std::vector<std::string>(names.begin() + 2, names.begin() + 5)),
              (std::vector<std::string>{"Text", "First", "Second"}));
    EXPECT_EQ(ClipFormatUnregister(&a), kErrOk);
    EXPECT_EQ(ClipFormatUnregister(&a), kErrClipFormatUnknown) << "no longer listed";
    EXPECT_EQ(ClipFormatUnregister(&b), kErrOk);
}

TEST_F(ClipFormatsTest, FormatsAreFoundByNameOrShownNameInAnyCase) {
    struct Case {
        const char* name;
        uint16_t kind;
        UINT id;
    } cases[] = {
        {"Bitmap", kClipKindAccept, CF_BITMAP},  {"BITMAP", kClipKindOffer, CF_BITMAP},
        {"punktbilde", kClipKindOffer, CF_BITMAP}, {"Tekst", kClipKindAccept, CF_TEXT},
        {"text", kClipKindAccept, CF_TEXT},      {"METAFIL", kClipKindAccept, CF_METAFILEPICT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t id = 0;
        ASSERT_EQ(ClipFormatByName(c.name, &id, c.kind), kErrOk);
        EXPECT_EQ(id, c.id);
    }
    uint16_t id = 0;
    EXPECT_EQ(ClipFormatByName("Rich Text Format", &id, kClipKindAccept), kErrClipFormatUnknown);
    EXPECT_EQ(ClipFormatByName("rich text format", &id, kClipKindOffer), kErrOk);
    EXPECT_EQ(ClipFormatByName(nullptr, &id, kClipKindAccept), kErrOk);
    EXPECT_EQ(id, CF_TEXT);
    EXPECT_TRUE(ClipIsPictureFormat("DIB", 0));
    EXPECT_TRUE(ClipIsPictureFormat("TesraQzrGraph", 0));
    EXPECT_FALSE(ClipIsPictureFormat("Cw3", 0));
}

// Six ids are the program's own; ten more can be had, then none.
TEST_F(ClipFormatsTest, SixteenPrivateChunkIdsAreAllThereIs) {
    static ClipFormatRecord records[11];
    static uint16_t ids[11][2];
    static char names[11][16];
    for (int i = 0; i < 11; ++i) {
        std::snprintf(names[i], sizeof names[i], "Add%d", i);
        records[i] = ClipFormatRecord{};
        records[i].name = names[i];
        records[i].registerByName = 1;
        records[i].flags = kClipFlagPrivateId;
        records[i].chunkIds = ids[i];
        ids[i][0] = ids[i][1] = 0;
        ErrCode e = ClipFormatRegister(&records[i]);
        if (i < 10) {
            ASSERT_EQ(e, kErrOk) << i;
            EXPECT_EQ(ids[i][0], (i + 7) * 0x800);
        } else {
            EXPECT_EQ(e, kErrStylePoolFull) << "the seventeenth";
        }
    }
    ASSERT_EQ(ClipFormatUnregister(&records[3]), kErrOk);
    EXPECT_EQ(ClipPrivateIdAlloc(), 10 * 0x800) << "the freed id comes back";
    for (int i = 0; i < 10; ++i) ClipFormatUnregister(&records[i]);
}

TEST_F(ClipFormatsTest, ACopyOfAnUnnamedFilePutsNoLinkFormats) {
    Enter(0, 0, "1");
    Enter(1, 0, "to");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1..B1}"), kErrOk);
    // The picture formats are offered too, played from the copy's picture
    // when another program asks for one.
    EXPECT_EQ(ClipboardFormats(),
              (std::vector<UINT>{ClipFmtNative(), Rtf(), CF_TEXT, CF_METAFILEPICT, CF_DIB, CF_BITMAP, CF_DSPTEXT}));
    std::string display = ClipboardString(CF_DSPTEXT);
    EXPECT_EQ(display.substr(0, display.find('\0')), "Kopiert fra Calcora Uten navnA:A1..A:B1");
}

TEST_F(ClipFormatsTest, ACopyOfANamedFileOffersItsLinks) {
    Enter(0, 0, "1");
    Settle();
    ASSERT_EQ(FileSetPath(static_cast<FileId>(FileOfSheet(0)), "C:\\DATA\\BOK.WK4"), kErrOk);
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    EXPECT_EQ(ClipboardFormats(), (std::vector<UINT>{ClipFmtNative(), ClipFmtOleNative(), ClipFmtOwnerLink(), Rtf(),
                                                     CF_TEXT, CF_METAFILEPICT, CF_DIB, CF_BITMAP, ClipFmtLinkText(),
                                                     ClipFmtObjectLink(), CF_DSPTEXT}));
    EXPECT_EQ(ClipboardString(ClipFmtOleNative()), "") << "delayed, and nothing renders it yet";
    EXPECT_EQ(ClipboardString(ClipFmtLinkText()), std::string("Calcora\0C:\\DATA\\BOK.WK4\0A:A1\0\0", 30));
    EXPECT_EQ(ClipboardString(ClipFmtOwnerLink()), std::string("Calcora\0C:\\DATA\\BOK.WK4\0\0", 25));
    std::string app, topic, item;
    EXPECT_EQ(ClipLinkDescriptorRead(&app, &topic, &item, ClipFmtLinkText()), kErrLinkDescriptor)
        << "the program's own clipboard";
    ASSERT_EQ(FileSetPath(static_cast<FileId>(FileOfSheet(0)), ""), kErrOk);
}

// A TAB, CR, LF or form feed inside a cell goes as a blank, so the rows and
// columns of the text stay those of the cells.
TEST_F(ClipFormatsTest, SeparatorsInsideACellsTextBecomeBlanks) {
    ASSERT_EQ(CellStoreText(At(0, 0), "a\tb\r\nc\fd", '\''), kErrOk);
    Enter(1, 0, "2");
    Settle();
    std::string text;
    ASSERT_EQ(ClipRangeText(RangeMake(At(0, 0), At(1, 0)), &text), kErrOk);
    EXPECT_EQ(text, "a b  c d\t2\r\n");
}

TEST_F(ClipFormatsTest, ForeignTextWithoutItsEndIsReadWithinItsBlock) {
    ClipboardPut(CF_TEXT, "7\t8", 3);
    ASSERT_EQ(Do("{LIM-INN C3}"), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_EQ(Number(2, 2), 7);
    EXPECT_EQ(Number(3, 2), 8);
    EXPECT_TRUE(Empty(4, 2));
}

TEST_F(ClipFormatsTest, LeadingBlanksAreDroppedWhenTheUserAsks) {
    struct Case {
        const char* strip;
        const char* field;
        bool number;
    } cases[] = {{"1", " 12 ", true}, {"1", "12 x", false}, {"0", " 12", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.strip) + " [" + c.field + "]");
        ClipReset();
        ASSERT_EQ(IniPutString("Clipboard", "StripLeadingBlanks", c.strip), 1);
        ClipboardPut(CF_TEXT, c.field, std::strlen(c.field) + 1);
        ASSERT_EQ(Do("{LIM-INN A5}"), kErrOk);
        EXPECT_EQ(ClipLastRunError(), kErrOk);
        long double v = 0;
        EXPECT_EQ(CellNumberAt(At(0, 4), &v), c.number);
        if (c.number) {
            EXPECT_EQ(v, 12);
        }
    }
}

// Another process's block of the program's format whose chunk length
// passes its end pastes nothing.
TEST_F(ClipFormatsTest, ABrokenNativeBlockPastesNothing) {
    const uint8_t block[] = {0x00, 0x08, 0x0A, 0, 0, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ClipboardPut(ClipFmtNative(), block, sizeof block);
    ASSERT_EQ(Do("{LIM-INN A1}"), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrMemFull);
    EXPECT_TRUE(Empty(0, 0));
}

// The request behind a failed one is not dropped: it runs at the next turn
// of the queue's task.
TEST_F(ClipFormatsTest, TheRequestBehindAFailedOneRunsAtTheNextTurn) {
    Enter(0, 0, "9");
    Settle();
    XchgRequest* first = XchgRequestAdd();
    ASSERT_NE(first, nullptr);
    first->kind = kXchgDeferredError;
    first->error = kErrClipCopyRefused;
    ASSERT_EQ(ClipRequestQueue(RangeMake(At(0, 0), At(0, 0)), kClearContents, 0, 0), kErrOk);
    ClipQueueRun();
    EXPECT_EQ(ClipLastRunError(), kErrClipCopyRefused);
    EXPECT_FALSE(XchgQueueIsEmpty()) << "the clear is still queued";
    ClipQueueRun();   // the task's next turn
    EXPECT_TRUE(Empty(0, 0)) << "the clear ran after the failed request";
    EXPECT_TRUE(XchgQueueIsEmpty());
}

}  // namespace

namespace {

// The Edit menu's bits for the selection: a protected selection can only be
// copied; paste and its special form once the clipboard holds anything the
// program takes; references for the program's own live copy; a link for
// another program's link data.
TEST_F(ClipFormatsTest, TheEditBitsFollowTheSelectionAndTheClipboard) {
    Enter(0, 0, "1");
    Settle();
    const uint16_t link = ClipFmtLinkText();
    struct Case {
        const char* what;
        void (*arrange)(uint16_t link);
        bool protect;
        uint16_t caps;
    } cases[] = {
        {"an empty clipboard", [](uint16_t) {}, false, kCapCut | kCapCopy | kCapClear},
        {"another program's text", [](uint16_t) { ClipboardPut(CF_TEXT, "x", 2); }, false,
         kCapCut | kCapCopy | kCapClear | kCapPaste | kCapPasteSpecialCells},
        {"another program's link text",
         [](uint16_t id) {
             ClipboardPut(CF_TEXT, "x", 2);
             HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
             std::memcpy(GlobalLock(h), "A\0B\0C\0\0", 8);
             GlobalUnlock(h);
             ASSERT_TRUE(OpenClipboard(0));
             SetClipboardData(id, h);
             CloseClipboard();
         },
         false, kCapCut | kCapCopy | kCapClear | kCapPaste | kCapPasteSpecialCells | kCapPasteLinkForeign},
        {"only a format the program does not take", [](uint16_t) { ClipboardPut(CF_TIFF, "x", 2); }, false,
         kCapCut | kCapCopy | kCapClear},
        {"the program's own copy", [](uint16_t) { ASSERT_EQ(Do("{KOPIER A1}"), kErrOk); }, false,
         kCapCut | kCapCopy | kCapClear | kCapPaste | kCapPasteSpecialCells | kCapPasteRefs},
        {"the program's own cut", [](uint16_t) { ASSERT_EQ(Do("{KLIPP-UT A1}"), kErrOk); }, false,
         kCapCut | kCapCopy | kCapClear | kCapPaste | kCapPasteSpecialCells},
        {"a protected selection", [](uint16_t) { ClipboardPut(CF_TEXT, "x", 2); }, true, kCapCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipReset();
        ClipboardClear();
        c.arrange(link);
        ASSERT_EQ(SheetProtectSet(0, c.protect), kErrOk);
        EXPECT_EQ(LinkSelectionCaps(), c.caps);
        ASSERT_EQ(SheetProtectSet(0, false), kErrOk);
    }
}

// Closing the file of a copy leaves only its text on the clipboard.
TEST_F(ClipFormatsTest, ACopyOutlivesItsFileAsText) {
    Enter(0, 0, "4");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    XchgFileClose(FileOfSheet(0));
    EXPECT_EQ(ClipboardFormats(), std::vector<UINT>{CF_TEXT});
    EXPECT_EQ(ClipboardString(CF_TEXT), std::string("4\r\n\0", 4));
    EXPECT_FALSE(ClipOwnCopyLive());
}

}  // namespace

namespace {

TEST_F(ClipFormatsTest, PasteLinkOfTheProgramsOwnCopyEntersReferences) {
    Enter(0, 0, "1");
    Enter(1, 0, "2");
    Enter(0, 1, "3");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1..B2}"), kErrOk);
    ASSERT_EQ(ClipPasteLink(RangeMake(At(3, 3), At(3, 3))), kErrOk);
    Settle();
    EXPECT_EQ(Number(3, 3), 1);
    EXPECT_EQ(Number(4, 3), 2);
    EXPECT_EQ(Number(3, 4), 3);
    EXPECT_NE(FormulaRecordAt(At(4, 3)), 0u) << "a formula, not a value";
    Enter(1, 0, "20");
    Settle();
    EXPECT_EQ(Number(4, 3), 20) << "the reference follows its source";

}

std::vector<LinkItem*> ItemsOf(const char* app, const char* topic) {
    std::vector<LinkItem*> items;
    if (LinkConv* conv = LinkConvFind(app, topic, false))
        for (auto& i : conv->items) items.push_back(i.get());
    return items;
}

// Another program's link data makes a link over the target, its formula in
// the target's first cell; pasting it again over the same cell keeps the
// one link.
TEST_F(ClipFormatsTest, PasteLinkOfAnotherProgramsLinkDataMakesALinkFormula) {
    LinksReset();
    ClipboardPut(ClipFmtLinkText(), "App\0Topic\0R1C1\0\0", 17);
    ASSERT_EQ(ClipPasteLink(RangeMake(At(6, 6), At(6, 6))), kErrOk);
    Settle();
    std::vector<LinkItem*> items = ItemsOf("App", "Topic");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->item, "R1C1");
    EXPECT_TRUE(LinkFormulaIs(At(6, 6)));
    char formula[600] = {};
    CellFormulaDecompile(At(6, 6), formula, sizeof formula, 0);
    EXPECT_EQ(std::string(formula), "@LINKDATA(\"App\",\"Topic\",\"R1C1\")");
    RangeRecord held;
    ASSERT_TRUE(LinkTargetRange(*items[0], &held));
    EXPECT_EQ(held.start, At(6, 6));
    EXPECT_EQ(LinkFindItem(items[0]->name, FileOfSheet(0)), items[0]);

    ASSERT_EQ(ClipPasteLink(RangeMake(At(6, 6), At(6, 6))), kErrOk);
    EXPECT_EQ(ItemsOf("App", "Topic").size(), 1u) << "the same item over the same cell stays one link";

    // A range the user chose: one link over it, the formula in its first cell.
    ASSERT_EQ(ClipPasteLink(RangeMake(At(8, 1), At(9, 2))), kErrOk);
    EXPECT_EQ(ItemsOf("App", "Topic").size(), 2u);
    EXPECT_TRUE(LinkFormulaIs(At(8, 1)));

    // Another item over a cell a link holds: refused, and no link is left
    // behind without its target.
    ClipboardPut(ClipFmtLinkText(), "Other\0Topic\0R2C2\0\0", 19);
    EXPECT_EQ(ClipPasteLink(RangeMake(At(6, 6), At(6, 6))), kErrLinkTargetTaken);
    EXPECT_TRUE(ItemsOf("Other", "Topic").empty());
    EXPECT_EQ(LinksOfFile(FileOfSheet(0)).size(), 2u);

    // A double quote cannot stand in a link formula: no link is made.
    ClipboardPut(ClipFmtLinkText(), "Q\"t\0Topic\0Item\0\0", 17);
    EXPECT_EQ(ClipPasteLink(RangeMake(At(12, 1), At(12, 1))), kErrLinkPartnerBad);
    EXPECT_TRUE(ItemsOf("Q\"t", "Topic").empty());
    LinksReset();
}

}  // namespace

namespace {

// A macro's copy and then paste: the paste finds the copy on the
// clipboard, whichever of them the queue runs when.
TEST_F(ClipFormatsTest, AMacrosCopyThenPastePastesTheCopy) {
    Enter(0, 0, "5");
    Settle();
    ClipboardPut(CF_TEXT, "old", 4);
    ASSERT_EQ(Do("{KOPIER A1}{LIM-INN C1}"), kErrOk);
    EXPECT_EQ(Number(2, 0), 5);
}

}  // namespace

namespace {

// The text of a range: tabs between the cells of a row, CR LF after each
// row, a form feed and CR LF between sheets.
TEST_F(ClipFormatsTest, TheTextOfARangeGoesRowByRowAndSheetBySheet) {
    ASSERT_EQ(SheetsInsert(0, 1, true), kErrOk);
    Enter(0, 0, "1");
    Enter(1, 0, "2");
    Enter(0, 1, "3");
    Enter(1, 1, "4");
    ASSERT_EQ(CellStoreText(AddrMake(0, 0, 1), "b", '\''), kErrOk);
    Settle();
    std::string text;
    ASSERT_EQ(ClipRangeText(RangeMake(At(0, 0), At(1, 1)), &text), kErrOk);
    EXPECT_EQ(text, "1\t2\r\n3\t4\r\n");
    ASSERT_EQ(ClipRangeText(RangeMake(At(0, 0), AddrMake(0, 0, 1)), &text), kErrOk);
    EXPECT_EQ(text, "1\r\n\f\r\nb\r\n");
}

}  // namespace

namespace {

// Copy and paste under the text format by name: a copy puts only the text
// (and its display text), a paste takes the text even of the program's own
// copy, so a formula arrives as what it showed.
TEST_F(ClipFormatsTest, TheTextFormatByNameCopiesAndPastesOnlyText) {
    Enter(0, 0, "+2*3");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1;\"Tekst\"}"), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_EQ(ClipboardFormats(), (std::vector<UINT>{CF_TEXT, CF_DSPTEXT}));
    EXPECT_FALSE(ClipOwnCopyLive());

    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    ASSERT_TRUE(ClipOwnCopyLive());
    ASSERT_EQ(Do("{LIM-INN C1;\"tekst\"}"), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_EQ(Number(2, 0), 6);
    EXPECT_EQ(FormulaRecordAt(At(2, 0)), 0u) << "the text, not the formula";
    // A worksheet image is not taken by its name.
    EXPECT_EQ(Do("{LIM-INN C1;\"Cw3\"}"), kErrClipFormatUnknown);
}

}  // namespace

namespace {

TEST_F(ClipFormatsTest, PasteSpecialListsTheFormatsOnTheClipboardByPriority) {
    std::vector<std::string> list;
    std::string best;
    EXPECT_EQ(ClipBestFormatName(&best), kErrClipEmpty);
    ClipboardPut(CF_TIFF, "x", 2);
    EXPECT_EQ(ClipBestFormatName(&best), kErrClipFormatUnknown);
    ASSERT_EQ(ClipPasteSpecialList(&list), kErrOk);
    EXPECT_TRUE(list.empty());

    ClipboardPut(CF_TEXT, "x", 2);
    ASSERT_EQ(ClipBestFormatName(&best), kErrOk);
    EXPECT_EQ(best, "Tekst");
    ASSERT_EQ(ClipPasteSpecialList(&list), kErrOk);
    EXPECT_EQ(list, std::vector<std::string>{"Tekst"});

    Enter(0, 0, "1");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    ASSERT_EQ(ClipBestFormatName(&best), kErrOk);
    EXPECT_EQ(best, "Calcora-celler med formler");
    ASSERT_EQ(ClipPasteSpecialList(&list), kErrOk);
    EXPECT_EQ(list, (std::vector<std::string>{"Calcora-celler med formler", "Tekst", "Bilde",
                                              "Enhetsuavhengig punktbilde", "Punktbilde"}));
    EXPECT_FALSE(ClipPasteSpecialHasLink());
}

}  // namespace
