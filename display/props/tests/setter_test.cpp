// Setting page, print, window and named-style properties by code and
// reading them back: what each code stores, what it refuses without
// changing anything, and that the changes a user can take back go through
// the formatting module's undo copies (here a journal of saved bytes that
// the test plays back).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/classic/glue.h"
#include "display/layer/celldesc.h"
#include "display/layer/fmtmodule.h"
#include "display/nav/moves.h"
#include "display/objects/objects.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/props/namedstyles.h"
#include "display/props/props.h"
#include "display/props/setter.h"
#include "display/views/windowview.h"
#include "display/select/selection.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/cells/store.h"
#include "platform/kernel/profile.h"
#include "testsupport/sheet_fixture.h"

namespace {

// The formatting module's undo copies, kept as a journal of old bytes.
struct Saved {
    uint8_t* at;
    std::vector<uint8_t> old;
};
// One journal serves the whole file: the three service functions below add to it, PlayBack replays
// and empties it.
std::vector<Saved>& Journal() {
    static std::vector<Saved> journal;
    return journal;
}
// Copies the bytes as they are at the moment of the call, so code that changes a place directly
// has to call it before writing.
ErrCode SaveBytes(void* at, uint32_t n) {
    auto* p = static_cast<uint8_t*>(at);
    Journal().push_back({p, std::vector<uint8_t>(p, p + n)});
    return kErrOk;
}
ErrCode CopyUndo(void* dest, const void* src, uint32_t n) {
    SaveBytes(dest, n);
    std::memmove(dest, src, n);
    return kErrOk;
}
// An equal text leaves no entry, which lets a test read an empty journal as "nothing changed". A
// text longer than bytes - 1 is cut, and the zeroed last byte ends it.
ErrCode StrCopy(char* field, size_t bytes, const char* text) {
    if (std::strcmp(field, text) == 0) return kErrOk;
    SaveBytes(field, static_cast<uint32_t>(bytes));
    std::memset(field, 0, bytes);
    std::strncpy(field, text, bytes - 1);
    return kErrOk;
}
// Runs from newest to oldest, so a field written twice ends with its first bytes. It restores only
// what went through the replaced services; the model's own undo is not called.
void PlayBack() {
    for (auto it = Journal().rbegin(); it != Journal().rend(); ++it) std::memcpy(it->at, it->old.data(), it->old.size());
    Journal().clear();
}

// The tests go through FmtPropertySet and FmtPropertyAccess with a numeric code, and the code
// alone decides how the value travels. SetWord passes the address of two bytes, SetItself puts the
// number into the pointer argument. Choosing the wrong helper makes the setter take a number for
// an address or an address for a number.
class Setter : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        saved_ = FmtModuleServicesGet();
        FmtModuleServices s = saved_;
        s.copyUndo = CopyUndo;
        s.undoSaveBytes = SaveBytes;
        s.strCopyIfDiffers = StrCopy;
        FmtModuleServicesSet(s);
        Journal().clear();
        // Reset here and again in TearDown, so property state passes neither into a test nor out
        // of it.
        FmtPropertiesReset();
        // Layer() and the view tests dereference these pointers without a check of their own.
        ASSERT_NE(FmtLayerCurrent(), nullptr);
        ASSERT_NE(WindowViewCurrent(), nullptr);
    }
    void TearDown() override {
        FmtModuleServicesSet(saved_);
        FmtPropertiesReset();
        SheetWindowTest::TearDown();
    }
    static uint16_t Word(uint16_t code, uint16_t target = 0, int style = 0) {
        // The filler exposes a code that reports success but writes too little: with nothing
        // written the word reads 0xEEEE, with one byte written the high half stays 0xEE.
        uint8_t out[2] = {0xEE, 0xEE};
        EXPECT_EQ(FmtPropertyAccess(FmtLayerRequest(code, style), out, sizeof out, target), kErrOk) << code;
        return static_cast<uint16_t>(out[0] | out[1] << 8);
    }
    static std::string Text(uint16_t code, int style = 0) {
        // Room for the longest header, 240 characters, with its terminator. Zeroed first, so a
        // code that writes nothing reads as an empty text.
        char out[300];
        std::memset(out, 0, sizeof out);
        EXPECT_EQ(FmtPropertyAccess(FmtLayerRequest(code, style), out, sizeof out, 0), kErrOk) << code;
        return out;
    }
    static ErrCode SetWord(uint16_t code, uint16_t v) {
        uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        return FmtPropertySet(FmtLayerRequest(code), bytes);
    }
    // The number travels as the pointer itself and points at nothing. The tests use this for codes
    // 609, 614, 616, 617, 619 and 897.
    static ErrCode SetItself(uint16_t code, uintptr_t v) {
        return FmtPropertySet(FmtLayerRequest(code), reinterpret_cast<const void*>(v));
    }
    static FmtLayerRecord& Layer() { return *FmtLayerCurrent(); }
    FmtModuleServices saved_;
};

TEST_F(Setter, PagePropertiesSetReadBackAndGoBackWithUndo) {
    const FmtLayerRecord before = {};
    (void)before;
    // A copy, not a reference: the comparison after PlayBack needs the layout as it was before the
    // first change.
    FmtPageLayout page = Layer().page;
    const uint16_t width = FmtPageWord(page, FmtPage::kPageWidth);
    const uint16_t height = FmtPageWord(page, FmtPage::kPageHeight);
    // With equal sides the exchange checked below could not be seen.
    ASSERT_NE(width, height);
    ASSERT_EQ(SetWord(613, 75), kErrOk);
    EXPECT_EQ(Word(613), 75);
    // The steps are those of the latest set, so they are read before the next one; the read of 613
    // in between does not disturb them.
    EXPECT_EQ(FmtPropertyLastSteps(), kFmtStepMark | kFmtStepRepaginate);
    ASSERT_EQ(SetWord(901, 1), kErrOk);
    EXPECT_EQ(Word(901), 1);
    EXPECT_EQ(FmtPageWord(Layer().page, FmtPage::kPageWidth), height) << "landscape exchanges the page sides";
    // Margins are kept in thousandths of an inch, so 1250 is 1.25 inches.
    ASSERT_EQ(SetWord(326, 1250), kErrOk);
    EXPECT_EQ(FmtPageWord(Layer().page, FmtPage::kMarginRight), 1250);
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(129), "Side &p"), kErrOk);
    EXPECT_EQ(Text(129), "Side &p");
    ASSERT_EQ(SetWord(1153, 1), kErrOk);
    EXPECT_EQ(Word(1153), 1);
    ASSERT_EQ(SetWord(1166, 1), kErrOk);
    EXPECT_EQ(Word(1166), 1);
    EXPECT_FALSE(Journal().empty());
    PlayBack();
    // Comparing every byte also covers what is not read above, such as the page height that
    // changed along with the width.
    EXPECT_EQ(std::memcmp(Layer().page.bytes, page.bytes, kFmtPageLayoutBytes), 0) << "undo restores the layout";
    EXPECT_EQ(Text(129), "");
    EXPECT_EQ(Word(613), 100);
    EXPECT_EQ(Word(901), 0);
}

TEST_F(Setter, LandscapeAlreadySetSwapsNothing) {
    ASSERT_EQ(SetWord(901, 1), kErrOk);
    // Emptied after the first set, so the last check sees the second one alone. A second exchange
    // would turn the page back to portrait sides while it is still marked landscape.
    Journal().clear();
    uint16_t width = FmtPageWord(Layer().page, FmtPage::kPageWidth);
    ASSERT_EQ(SetWord(901, 1), kErrOk);
    EXPECT_EQ(FmtPageWord(Layer().page, FmtPage::kPageWidth), width);
    EXPECT_TRUE(Journal().empty());
}

// The target picks one of two numberings for the same setting. Value 3 reads as 2 in both, value 2
// reads as 0 for target 0 and as 4 for target 2, and 9 is accepted and reads as 2 does.
TEST_F(Setter, ThePrintRangeKindReadsBackThroughItsOwnNumbering) {
    const struct {
        uint8_t set;
        uint16_t target0, target2;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {3, 2, 2}, {2, 0, 4}, {9, 0, 4}};
    for (const auto& c : cases) {
        ASSERT_EQ(FmtPropertySet(FmtLayerRequest(821), &c.set), kErrOk);
        EXPECT_EQ(Word(821, 0), c.target0) << int(c.set);
        EXPECT_EQ(Word(821, 2), c.target2) << int(c.set);
    }
}

TEST_F(Setter, FitToPageWithoutAChartClearsTheBitsAndTheScale) {
    // A scale other than 100 comes first, so the 100 read further down is shown to be the work of
    // setting 900 to 0.
    ASSERT_EQ(SetWord(613, 60), kErrOk);
    ASSERT_EQ(SetWord(1166, 1), kErrOk);
    EXPECT_EQ(Word(900), 1);
    uint8_t zero = 0;
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(900), &zero), kErrOk);
    EXPECT_EQ(Layer().page.bytes[FmtPage::kFlags] & 0xE0, 0);
    EXPECT_EQ(Word(613), 100);
    EXPECT_EQ(Word(900), 0);
    const struct {
        uint8_t set;
        uint16_t read;
    } kinds[] = {{1, 1}, {2, 2}, {3, 3}};
    for (const auto& k : kinds) {
        ASSERT_EQ(FmtPropertySet(FmtLayerRequest(900), &k.set), kErrOk);
        EXPECT_EQ(Word(900), k.read) << int(k.set);
    }
}

// With drawn objects selected on the active sheet the fit codes go to the
// option byte the drawing layer reads, and the page layout stays as it was.
TEST_F(Setter, FitToPageWithObjectsSelectedSetsTheObjectBits) {
    // The objects sit on the active pane's sheet and the page bytes belong to the format layer's
    // sheet, so both must be the same one here.
    FmtSheetSelect(DisplayPaneSheet());
    SheetLayerRecord* sheet = SheetLayerGet(DisplayPaneSheet());
    ASSERT_NE(sheet, nullptr);
    // Remembers who made the list: one made here is freed at the end, one that was there is only
    // emptied again.
    const bool hadList = sheet->objects != nullptr;
    if (!hadList) sheet->objects = SheetObjectHeaderNew(DisplayPaneSheet());
    // The selection kind checked below must come from the two shapes added here and from nothing
    // else.
    ASSERT_EQ(sheet->objects->first, nullptr);
    for (int i = 0; i < 2; ++i) {
        DrawObject* o = DrawObjectNew(106);
        ASSERT_NE(o, nullptr);
        o->kind = kDrawKindShape;
        DrawObjectLink(o, 3, 0);
        ASSERT_EQ(DrawObjectInsert(o, 1), kErrOk);
    }
    // Makes sure the cases take the object path; with nothing selected, 900 would change the flag
    // byte as in the test above.
    ASSERT_EQ(SheetSelectedObjectKind(DisplayPaneSheet()), 2);
    EXPECT_EQ(Word(900), 2);
    EXPECT_EQ(Word(908), 5);
    const uint8_t flags = Layer().page.bytes[FmtPage::kFlags];
    // Mask 0x60 covers two bits: 1 and 4 give 0x40, while 2, 3 and 5 give 0x20. Each case starts
    // from the bits of the one before, so going from 4 to 2 must also clear 0x40, and 0 clears
    // both.
    const struct {
        uint8_t set;
        uint8_t bits;
    } cases[] = {{1, 0x40}, {4, 0x40}, {2, 0x20}, {3, 0x20}, {5, 0x20}, {0, 0x00}};
    for (const auto& c : cases) {
        ASSERT_EQ(FmtPropertySet(FmtLayerRequest(900), &c.set), kErrOk);
        EXPECT_EQ(Layer().page.bytes[FmtPage::kOptions] & 0x60, c.bits) << int(c.set);
        EXPECT_EQ(Layer().page.bytes[FmtPage::kFlags], flags) << int(c.set);
    }
    DrawObjectFree(sheet->objects->first);
    // The objects are freed, so the header must not keep pointing at them when it is freed itself
    // or used by the fixture's clean-up.
    sheet->objects->first = nullptr;
    if (!hadList) {
        SheetObjectHeaderFree(sheet->objects);
        sheet->objects = nullptr;
    }
}

// The mark step puts the format-layer sheet into the model's changed-sheet
// set; a code without it leaves the set alone.
TEST_F(Setter, CodesWithTheMarkStepMarkTheSheetChanged) {
    const int sheet = FmtCurrentSheet();
    ASSERT_GE(sheet, 0);
    // A mark left from the set-up would let the last check pass by itself and the 609 check fail.
    SheetChangedBitsClear();
    ASSERT_EQ(SetItself(609, 3), kErrOk);
    EXPECT_FALSE(SheetChangedBitTest(sheet)) << "609 has no steps";
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(129), "Topp"), kErrOk);
    EXPECT_EQ(FmtPropertyLastSteps(), kFmtStepMark | kFmtStepRepaginate);
    EXPECT_TRUE(SheetChangedBitTest(sheet));
}

TEST_F(Setter, ViewCodesAndTheirRefusals) {
    WindowView& view = *WindowViewCurrent();
    ASSERT_EQ(SetItself(616, kFrameNone), kErrOk);
    EXPECT_EQ(view.frameStyle, kFrameNone);
    // Both values answer kErrOk and yet leave the frame as it was, so the result alone does not
    // tell whether a value took effect.
    for (uintptr_t ignored : {1, 2}) {
        ASSERT_EQ(SetItself(616, ignored), kErrOk);
        EXPECT_EQ(view.frameStyle, kFrameNone);
    }
    ASSERT_EQ(SetItself(616, kFrameStandard), kErrOk);
    uint8_t on = 1;
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(1164), &on), kErrOk);
    EXPECT_EQ(FmtPropertyLastSteps(), 0) << "a frame already shown: nothing at all";
    uint8_t off = 0;
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(1161), &off), kErrOk);
    EXPECT_EQ(Word(1161), 0);
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(1161), &on), kErrOk);
    EXPECT_EQ(Word(1161), 1);
    const uint16_t zoom = view.zoom;
    ASSERT_EQ(SetItself(619, 150), kErrOk);
    EXPECT_EQ(Word(619), 150);
    // The 2 reads back as 2, so this code holds more than on and off.
    uint8_t ruler = 2;
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(906), &ruler), kErrOk);
    EXPECT_EQ(Word(906), 2);
    // The zoom and the ruler both return with the journal, so their setters must save the old
    // value through the undo services before writing.
    PlayBack();
    EXPECT_EQ(view.zoom, zoom);
    EXPECT_EQ(Word(906), 0);
}

TEST_F(Setter, ValuesThatDoNotFitTheirFieldChangeNothing) {
    FmtLayerRecord& layer = Layer();
    // Gives style 3 a name that a wrongly accepted change would destroy. The nine bytes are eight
    // characters and the terminator.
    std::memcpy(layer.styleNames[2], "3:Tittel", 9);
    const std::string longHeader(241, 'h');
    const std::string fitsHeader(240, 'h');
    const struct {
        uint32_t request;
        const char* text;
    } refused[] = {
        {FmtLayerRequest(82, 0), "Navn"},          // style number 0
        {FmtLayerRequest(82, 17), "Navn"},         // and 17
        {FmtLayerRequest(82, 3), "Attetegn"},      // eight characters after "n:"
        {FmtLayerRequest(90, 3), "0123456789012345678901234567890123456789"},   // 40 > 37
        {FmtLayerRequest(129), longHeader.c_str()},
        {FmtLayerRequest(1473), "FMCX"},
    };
    for (const auto& r : refused) {
        // The whole name table is compared, since style numbers 0 and 17 have no entry of their
        // own and a wrong write could land in a neighbour's.
        std::vector<uint8_t> names(&layer.styleNames[0][0], &layer.styleNames[0][0] + sizeof layer.styleNames);
        EXPECT_EQ(FmtPropertySet(r.request, r.text), kErrFontNotSet) << std::hex << r.request;
        EXPECT_EQ(std::memcmp(names.data(), layer.styleNames, names.size()), 0);
    }
    EXPECT_STREQ(layer.styleNames[2], "3:Tittel");
    EXPECT_EQ(Text(129), "");
    EXPECT_EQ(Text(1473), "FM?");
    EXPECT_EQ(FmtPropertySet(FmtLayerRequest(129), fitsHeader.c_str()), kErrOk);
    EXPECT_EQ(Text(129), fitsHeader);
    EXPECT_EQ(FmtPropertySet(FmtLayerRequest(90, 3), std::string(37, 'd').c_str()), kErrOk);
    EXPECT_EQ(Text(90, 3), std::string(37, 'd'));
    // A byte field given a number past a byte.
    EXPECT_EQ(SetItself(617, 256), kErrFontNotSet);
    // Cut to a byte, 300 would be stored as 44, and the 256 above as 0. The value is therefore
    // checked before it is narrowed, and 897 still reads 0.
    EXPECT_EQ(SetItself(897, 300), kErrFontNotSet);
    EXPECT_EQ(Word(897), 0);
}

TEST_F(Setter, StyleNamesTakeThePrefixAndReadBackWithIt) {
    // The caller gives the bare name and the setter puts the number from the request in front: 5
    // and "Sum" become "5:Sum" in entry 4.
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(84, 5), "Sum"), kErrOk);
    EXPECT_STREQ(Layer().styleNames[4], "5:Sum");
    EXPECT_EQ(Text(84, 5), "5:Sum");
    EXPECT_EQ(Text(81, 2), "") << "an unnamed style answers nothing";
    // A description is stored as given, without the number that names get.
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(92, 5), "Summer"), kErrOk);
    EXPECT_EQ(Text(92, 5), "Summer");
    void* p = nullptr;
    // Code 100 fills the output with an address instead of text. It points at the layer's own
    // description, so it is no copy, and later changes show through it.
    ASSERT_EQ(FmtPropertyAccess(FmtLayerRequest(100, 5), &p, sizeof p, 0), kErrOk);
    EXPECT_EQ(p, Layer().styleDescriptions[4]);
}

TEST_F(Setter, RowHeightsOfTheSelectionAreCommonOrMixed) {
    // Columns 0 to 3 of the given rows on sheet 0; only the rows matter for the heights.
    auto rows = [](int first, int last) { return RangeMake(AddrMake(0, first, 0), AddrMake(3, last, 0)); };
    ASSERT_EQ(RowsHeightSet(rows(2, 3), 20), kErrOk);
    ASSERT_EQ(RowsHeightSet(rows(4, 4), 30), kErrOk);
    // Rows 2 and 3 are 20 high and row 4 is 30, so 2..3 answers 20 and 2..4 answers 0xFFFF for
    // mixed. Rows 7 to 9 were never set, so their expected height is asked from RowHeightGet and
    // cut to its low byte.
    const struct {
        int first, last;
        uint16_t height;
    } cases[] = {{2, 3, 20}, {2, 4, 0xFFFF}, {7, 9, static_cast<uint16_t>(RowHeightGet(0, 7) & 0xFF)}, {3, 7, 0xFFFF}};
    for (const auto& c : cases) {
        // Appending adds to the selection, so the rows of the case before have to go first.
        SelListClear();
        ASSERT_EQ(SelListAppend(rows(c.first, c.last)), 1);
        EXPECT_EQ(Word(614), c.height) << c.first << ".." << c.last;
        // Holds for rows 2 to 4 as well: RowsHeightSet gives a height but does not make it the
        // row's own, which takes code 614.
        EXPECT_EQ(Word(907), 1) << "heights given by the rows' fonts";
    }
    // The selection's first row takes a height of its own, then goes back.
    SelListClear();
    ASSERT_EQ(SelListAppend(rows(2, 3)), 1);
    ASSERT_EQ(SetItself(614, 0x8000), kErrOk);
    EXPECT_EQ(Word(907), 0xFFFF) << "row 2 set, row 3 automatic";
    SelListClear();
    // Row 2 alone shows the 0 that the mixed answer covered. Setting 614 to 0 then makes it
    // automatic again, and 907 returns to 1.
    ASSERT_EQ(SelListAppend(rows(2, 2)), 1);
    EXPECT_EQ(Word(907), 0);
    ASSERT_EQ(SetItself(614, 0), kErrOk);
    EXPECT_EQ(Word(907), 1);
    SelListClear();
}

TEST_F(Setter, TheDefaultFontsFaceAndSize) {
    // Both marks are cleared first, or one left from the set-up would pass the two checks after
    // the set.
    PromptRefreshMarkByte() = 0;
    DisplayStateLive().viewFlags &= ~kVfRedrawWhole;
    ASSERT_EQ(SetWord(626, 14), kErrOk);
    EXPECT_EQ(Word(626), 14);
    EXPECT_EQ(FmtPropertyLastSteps(), kFmtStepRedraw);
    EXPECT_EQ(PromptRefreshMarkByte(), 255) << "the redraw step marks the prompt area";
    EXPECT_NE(DisplayStateLive().viewFlags & kVfRedrawWhole, 0) << "and the whole display";
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(161), "Courier New"), kErrOk);
    EXPECT_EQ(Text(161), "Courier New");
    // The name joins the face just set with the size 14 set before it, so either setter has to
    // renew it.
    EXPECT_EQ(std::string(LayerFontName(0)), "Courier New 14") << "the standard font name follows";
    // A size of 0 and a face of 32 characters are refused, and the values set before must survive
    // both attempts.
    EXPECT_EQ(SetWord(626, 0), kErrFontNotSet);
    EXPECT_EQ(FmtPropertySet(FmtLayerRequest(161), std::string(32, 'f').c_str()), kErrFontNotSet);
    EXPECT_EQ(Word(626), 14);
    EXPECT_EQ(Text(161), "Courier New");
}

TEST_F(Setter, TheTabColourOfTheActiveSheet) {
    EXPECT_EQ(Word(634), 95) << "no colour of its own";
    uint8_t colour = 5;
    // The setter takes one byte but the answer fills two: if the high byte were left alone, Word
    // would give 0xEE05 and not 5.
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(634), &colour), kErrOk);
    EXPECT_EQ(Word(634), 5);
}

TEST_F(Setter, TheDefaultStylesDescriptionIsFoundWhateverItsCase) {
    FmtModuleServices s = FmtModuleServicesGet();
    // The text service is replaced so the description to look for is known here: "Standard" for
    // this one id and null for the others.
    s.text = [](int id) -> const char* { return id == kFmtTextDefaultDescription ? "Standard" : nullptr; };
    FmtModuleServicesSet(s);
    EXPECT_EQ(Word(905), 0) << "none matches";
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(91, 4), "Tall"), kErrOk);
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(94, 7), "STANDARD"), kErrOk);
    // Style 7 holds the match and is entry 6, counted from zero.
    EXPECT_EQ(Word(905), 6);
    std::vector<std::string> list;
    ASSERT_EQ(StyleDescriptionList(&list), kErrOk);
    ASSERT_EQ(list.size(), 16u);
    // The list joins number and description with a dash, where style names use a colon.
    EXPECT_EQ(list[3], "4-Tall");
    EXPECT_EQ(list[15], "16-" + std::string(FmtLayerCurrent()->styleDescriptions[15])) << "a new file's own description";
}

// The printers are the module's: WIN.INI [devices] lists them and the
// default one is [windows] device=.
TEST_F(Setter, APrinterIsFoundByNameWhateverItsCaseAndAnswersItsSettings) {
    // Adds a second printer to the list, so there is one to switch to and back from.
    ASSERT_TRUE(WriteProfileString("devices", "Generic / Text Only", "TTY,FILE:"));
    ASSERT_EQ(PrinterSelect(""), 1);
    EXPECT_EQ(Text(164), "PDF Printer") << "the default printer";
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(164), "generic / TEXT only"), kErrOk);
    // The answer has the spelling of the printer list, not that of the caller.
    EXPECT_EQ(Text(164), "Generic / Text Only");
    EXPECT_EQ(Text(159), "Generic / Text Only");
    EXPECT_EQ(Text(902), "TTY,FILE:");
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(164), "pdf printer"), kErrOk);
    EXPECT_EQ(Text(164), "PDF Printer");
    // An unknown name has its own error and leaves the current printer selected.
    EXPECT_EQ(FmtPropertySet(FmtLayerRequest(164), "Fax"), kErrPrinterNotFound);
    EXPECT_EQ(Text(164), "PDF Printer");
    // The module keeps no paper or bin lists: their names are empty, and
    // naming one changes nothing.
    EXPECT_EQ(Text(162), "");
    EXPECT_EQ(Text(163), "");
    const FmtPageLayout before = Layer().page;
    EXPECT_EQ(FmtPropertySet(FmtLayerRequest(162), "A4"), kErrOk);
    EXPECT_EQ(std::memcmp(Layer().page.bytes, before.bytes, sizeof before.bytes), 0);
    // A null value deletes the entry, so the added printer does not stay in the list for later
    // tests.
    WriteProfileString("devices", "Generic / Text Only", nullptr);
    PrinterSelect("");
}

TEST_F(Setter, MarginTextsAreCheckedAgainstTheirLimits) {
    // 32 inches is itself allowed; 32.001 is one stored unit, a thousandth of an inch, too much. A
    // number without a unit is accepted, and a text that is no number gets an error different from
    // the two range errors.
    const struct {
        const char* text;
        ErrCode result;
    } cases[] = {{"32in", kErrOk}, {"32.001in", kErrValueAboveMaximum}, {"-1", kErrValueBelowMinimum},
                 {"abc", kErrOlderCannotExpress}, {"12.7mm", kErrOk}, {"0.5", kErrOk}};
    for (const auto& c : cases) EXPECT_EQ(MarginTextCheck(FmtLayerRequest(322), c.text), c.result) << c.text;
    EXPECT_EQ(MarginTextCheck(FmtLayerRequest(129), "abc"), kErrOk) << "other codes are not margins";
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(331), "0.75in"), kErrOk);
    EXPECT_EQ(FmtPageWord(Layer().page, FmtPage::kMarginTop), 750);
    // The setter sees only an address, so the code fixes the type behind it: 331 reads a text, 321
    // a double and 326 a word. Here 0.25 is stored as 250 and answered as "0.25in".
    double inches = 0.25;
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(321), &inches), kErrOk);
    EXPECT_EQ(FmtPageWord(Layer().page, FmtPage::kMarginLeft), 250);
    EXPECT_EQ(Text(321), "0.25in");
}

TEST_F(Setter, ASplitReachesTheAvailableHeightAndNotOnePixelMore) {
    PointerSetKeepWindow(AddrMake(0, 10, 0));
    ASSERT_EQ(SplitHorizontal(), 0);
    Settle();
    ASSERT_EQ(PaneLayoutKind(), kSplitAbove);
    // The limit is asked from the program after the split, so the checks below do not depend on a
    // fixed window size.
    const uint16_t available = Word(627);
    ASSERT_GT(available, 100);
    EXPECT_EQ(SetWord(627, 1), kErrValueBelowMinimum) << "above the caption, a row and the tabs";
    const uint16_t across = Word(628);
    EXPECT_EQ(SetWord(628, static_cast<uint16_t>(across + 1)), kErrOk) << "the other layout is left alone";
    // One pixel over is refused and the split stays, while the last line sets the limit itself, so
    // the bound is inclusive.
    EXPECT_EQ(SetWord(627, static_cast<uint16_t>(available + 1)), kErrValueAboveMaximum);
    EXPECT_EQ(PaneLayoutKind(), kSplitAbove);
    EXPECT_EQ(SetWord(627, available), kErrOk);
}

}  // namespace
