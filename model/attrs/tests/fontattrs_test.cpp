// Fonts of cell styles: the bold and italic shortcut of built-in fonts, the
// merge into the file's font table and its limits, the property queries,
// word, style and font in one call, the changed area with its event, and
// row heights from the fonts of a row.
#include <cstring>
#include <vector>

#include "model/attrs/fontattrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/services.h"
#include "model/attrs/tests/attrtest.h"

namespace {

// Puts known font numbers and styles on cells, changes them through the range, cell and
// sheet-default calls, and reads the results back as font numbers, style words or table entries.
// Numbers below 32 are the built-in fonts with their bold and italic variants, while numbers from
// 32 up are slots in the file's font table. The table lookups work on the layer of the selected
// sheet, so the helpers and tests select a sheet before they use one. The later tests also hook in
// an event logger and a stub font measurer, to check the reported areas and the row heights.
class FontAttrsTest : public AttrTest {
protected:
    // The font number of a cell's style.
    static uint16_t FontAt(int c, int r, int s = 0) {
        uint8_t rec[kStyleRecordSize];
        // The arguments run sheet, row, column here, the reverse of FontAt's own column, row,
        // sheet.
        CellStyleGet(s, r, c, rec);
        return StyleFontId(rec);
    }
    // Gives the cells of a range the font number id (all else of the style kept).
    static void SetFontId(const RangeRecord& r, uint16_t id) {
        uint8_t keep[kStyleRecordSize];
        std::memset(keep, 0xFF, sizeof keep);
        // Set bits in keep are kept and cleared bits are replaced. The font number takes all of
        // byte 0 and the low four bits of byte 1, so 0xF0 saves the upper half of byte 1, which
        // holds something else.
        keep[0] = 0;
        keep[1] = 0xF0;
        uint8_t value[kStyleRecordSize] = {};
        StyleFontIdSet(value, id);
        ASSERT_EQ(RangeSetStyle(r, value, keep), kErrOk);
    }
    static FontRequest SizeRequest(int size) {
        FontRequest req = FontRequestBoldItalic(-1, -1);
        // A request of -1, -1 changes nothing by itself. Zeroing the size mask drops the old size,
        // so the value below replaces it whole and all other fields stay as each cell has them.
        req.mask.size = 0;
        req.value.size = static_cast<int16_t>(size);
        return req;
    }
    // A font of the table of file 0 with the given size (found or added).
    static int TableFont(int size, uint8_t orientationCode = 0) {
        FmtSheetSelect(0);
        FmtFontDesc d;
        d.size = static_cast<int16_t>(size);
        d.orientationCode = orientationCode;
        std::strcpy(d.face, "Arial");
        // The 0 keeps the search out of the built-in numbers, so the result is 32 or more, or -1
        // when the table is full.
        return FmtFontFind(&d, 0);
    }
    // Adds fonts until the table of file 0 takes no more.
    static void FillTable(int fromSize) {
        int added = 0;
        // Each size is a new description and takes another slot until the search returns -1. The
        // count stops the loop if that never happens. ASSERT_LT leaves only this helper, which is
        // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        for (int size = fromSize; TableFont(size) >= 0; ++size) ASSERT_LT(++added, kFontTableMax);
    }
    void SetUp() override {
        AttrTest::SetUp();
        // Without a layer the search returns -1 at once, and FillTable would end without having
        // filled anything.
        ASSERT_NE(FmtLayerOfFile(0), nullptr);
    }
};

TEST_F(FontAttrsTest, BoldAndItalicOfTheDefaultFontMoveBitsOfItsNumber) {
    // For bold and italic, 1 sets, 0 clears and -1 leaves alone. Bold is worth 8 in the number and
    // italic 16, so 24 with italic cleared gives 24 - 16 = 8.
    struct Case {
        uint16_t from;
        int bold, italic;
        uint16_t to;
    } cases[] = {
        {0, 1, -1, 8},  {8, 0, -1, 0},  {16, 1, -1, 24}, {24, -1, 0, 8},
        {0, 1, 1, 24},  {24, 0, 0, 0},  {8, -1, -1, 8},  {16, -1, 1, 16},
    };
    for (const Case& c : cases) {
        SetFontId(Range(0, 0, 0, 0), c.from);
        ASSERT_EQ(RangeSetFont(Range(0, 0, 0, 0), FontRequestBoldItalic(c.bold, c.italic)), kErrOk);
        EXPECT_EQ(FontAt(0, 0), c.to) << "from " << c.from << " bold " << c.bold << " italic " << c.italic;
    }
    // Plain OR of a value under an all-0xFF mask sets bold too.
    FontRequest orBold = FontRequestBoldItalic(-1, -1);
    orBold.value.styleFlags = kFontBold;
    SetFontId(Range(0, 0, 0, 0), 16);
    ASSERT_EQ(RangeSetFont(Range(0, 0, 0, 0), orBold), kErrOk);
    EXPECT_EQ(FontAt(0, 0), 24);
    // Underline is no bit of the number: the table takes the font.
    FontRequest underline = FontRequestBoldItalic(-1, -1);
    underline.value.styleFlags = kFontUnderline;
    SetFontId(Range(0, 0, 0, 0), 8);
    ASSERT_EQ(RangeSetFont(Range(0, 0, 0, 0), underline), kErrOk);
    uint16_t id = FontAt(0, 0);
    // Numbers 0 to 31 are taken by the eight built-in fonts and their variants, so 32 is the
    // lowest number a table font can have.
    EXPECT_GE(id, 32);
    FmtSheetSelect(0);
    ASSERT_NE(FmtFontEntry(id), nullptr);
    // The cell started at 8, where bold was only a bit of the number. A table number has no such
    // bits, so the merge must write bold into the description beside the underline.
    EXPECT_EQ(FmtFontEntry(id)->styleFlags, kFontBold | kFontUnderline);
}

TEST_F(FontAttrsTest, OtherChangesMergeIntoTheFontTable) {
    // A1 and C1 the default font, B1 its bold variant.
    SetFontId(Range(1, 0, 1, 0), 8);
    // One call covers two different fonts. The change is merged into each of them separately, so
    // B1 gets a 24 point bold font and not A1's.
    ASSERT_EQ(RangeSetFont(Range(0, 0, 2, 0), SizeRequest(24)), kErrOk);
    uint16_t plain = FontAt(0, 0), bold = FontAt(1, 0);
    EXPECT_GE(plain, 32);
    EXPECT_GE(bold, 32);
    EXPECT_NE(plain, bold);
    EXPECT_EQ(FontAt(2, 0), plain);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), CellAttrRawGet(AddrMake(2, 0, 0))) << "one style for equal cells";
    FmtSheetSelect(0);
    const FmtFontDesc* p = FmtFontEntry(plain);
    const FmtFontDesc* b = FmtFontEntry(bold);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(p->size, 24);
    EXPECT_EQ(p->styleFlags & kFontBold, 0);
    EXPECT_EQ(b->size, 24);
    EXPECT_EQ(b->styleFlags & kFontBold, kFontBold) << "the built-in bold is kept in the merged font";
    // The same change again finds the same fonts.
    ASSERT_EQ(RangeSetFont(Range(0, 0, 2, 0), SizeRequest(24)), kErrOk);
    EXPECT_EQ(FontAt(0, 0), plain);
    EXPECT_EQ(FontAt(1, 0), bold);
    // A table font takes bold through the table (no number bits).
    ASSERT_EQ(RangeSetFont(Range(0, 0, 0, 0), FontRequestBoldItalic(1, -1)), kErrOk);
    // A1's 24 point font with bold added equals the description B1 already uses, so the search
    // returns that slot and adds none.
    EXPECT_EQ(FontAt(0, 0), bold);
    // So does a numbered font other than the default one.
    SetFontId(Range(3, 0, 3, 0), 1);
    ASSERT_EQ(RangeSetFont(Range(3, 0, 3, 0), FontRequestBoldItalic(1, -1)), kErrOk);
    uint16_t second = FontAt(3, 0);
    // The result is not 1 + 8 = 9: the shortcut on the number, seen above for 0, 8, 16 and 24,
    // does not apply to font 1.
    EXPECT_GE(second, 32);
    FmtSheetSelect(0);
    ASSERT_NE(FmtFontEntry(second), nullptr);
    EXPECT_EQ(FmtFontEntry(second)->size, FmtFontEntry(1)->size);
    EXPECT_EQ(FmtFontEntry(second)->styleFlags & kFontBold, kFontBold);
}

TEST_F(FontAttrsTest, ASelectionDifferingOnlyInItalicIsMixedInItalicAlone) {
    // Built-in fonts: italic is a bit of the number.
    SetFontId(Range(0, 0, 0, 0), 16);
    // B1 still has its initial style, so the numbers compared are 16 and 0. They differ in the
    // italic bit and agree in the bold bit.
    EXPECT_TRUE(Mixed(Range(0, 0, 1, 0), AttrProperty::Italic));
    EXPECT_FALSE(Mixed(Range(0, 0, 1, 0), AttrProperty::Bold));
    // Table fonts: italic is a flag of the description.
    ASSERT_EQ(RangeSetFont(Range(0, 1, 1, 1), SizeRequest(20)), kErrOk);
    ASSERT_EQ(RangeSetFont(Range(1, 1, 1, 1), FontRequestBoldItalic(-1, 1)), kErrOk);
    EXPECT_TRUE(Mixed(Range(0, 1, 1, 1), AttrProperty::Italic));
    EXPECT_FALSE(Mixed(Range(0, 1, 1, 1), AttrProperty::Bold));
    // The combined property is mixed as soon as one of its two parts is.
    EXPECT_TRUE(Mixed(Range(0, 1, 1, 1), AttrProperty::BoldItalic));
}

TEST_F(FontAttrsTest, FontPropertiesCompareOneFieldOfTheDescription) {
    const AttrProperty all[] = {AttrProperty::FontFace, AttrProperty::FontSize, AttrProperty::FontWord2,
                                AttrProperty::FontByte8, AttrProperty::FontFlags};
    struct Case {
        AttrProperty differs;
        void (*change)(FmtFontDesc*);
    } cases[] = {
        {AttrProperty::FontFace, [](FmtFontDesc* d) { std::strcpy(d->face, "Times New Roman"); }},
        {AttrProperty::FontSize, [](FmtFontDesc* d) { d->size = 13; }},
        {AttrProperty::FontWord2, [](FmtFontDesc* d) { d->escapement = 900; }},
        {AttrProperty::FontByte8, [](FmtFontDesc* d) { d->orientationCode = 4; }},
        {AttrProperty::FontFlags, [](FmtFontDesc* d) { d->textColour = 3; }},
    };
    FmtSheetSelect(0);
    FmtFontDesc base;
    base.size = 10;
    std::strcpy(base.face, "Arial");
    int a = FmtFontFind(&base, 0);
    // A refused font would be -1, which the cast below turns into 65535, so the test must stop
    // before that is stored as a font number.
    ASSERT_GE(a, 32);
    SetFontId(Range(0, 0, 0, 0), static_cast<uint16_t>(a));
    for (const Case& c : cases) {
        // Starting again from base leaves exactly one field different in each case. Of the five
        // properties asked, only the one that covers this field may then report a mixed range.
        FmtFontDesc other = base;
        c.change(&other);
        FmtSheetSelect(0);
        int b = FmtFontFind(&other, 0);
        ASSERT_GE(b, 32);
        SetFontId(Range(1, 0, 1, 0), static_cast<uint16_t>(b));
        for (AttrProperty p : all)
            EXPECT_EQ(Mixed(Range(0, 0, 1, 0), p), p == c.differs)
                << static_cast<int>(c.differs) << " asked " << static_cast<int>(p);
    }
}

TEST_F(FontAttrsTest, AFullFontTableRefusesTheMergeAndChangesNothing) {
    SetFontId(Range(0, 0, 0, 0), 0);
    AttrWord before = CellAttrRawGet(AddrMake(0, 0, 0));
    // The filler fonts start at size 1000, so the size 7 asked for next matches none of them and
    // would need a slot of its own.
    ASSERT_NO_FATAL_FAILURE(FillTable(1000));
    EXPECT_EQ(RangeSetFont(Range(0, 0, 0, 0), SizeRequest(7)), kErrMemFull);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), before);
    // Bold of a built-in font needs no table slot.
    ASSERT_EQ(RangeSetFont(Range(0, 0, 0, 0), FontRequestBoldItalic(1, -1)), kErrOk);
    EXPECT_EQ(FontAt(0, 0), 8);
}

TEST_F(FontAttrsTest, UndoTakesBackAFontChange) {
    SetFontId(Range(0, 0, 0, 0), 8);
    AttrWord a1 = CellAttrRawGet(AddrMake(0, 0, 0));
    // The command begins after SetFontId, so undo returns A1 to font 8 and not to its initial
    // style.
    UndoBeginCommand();
    ASSERT_EQ(RangeSetFont(Range(0, 0, 1, 3), SizeRequest(24)), kErrOk);
    EXPECT_GE(FontAt(1, 3), 32);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), a1);
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 3, 0)), kAttrInitial);
}

struct AreaLog {
    int calls = 0;
    AttrChangedArea area{};
};
// The hook receives nothing but the call, so it leaves its findings here. The test resets this
// before each change, which makes calls count that change alone.
AreaLog g_areas;

uint16_t LogArea(EventHookCall* call) {
    // The event is checked before args is cast, because the cast fits only this event's arguments.
    // The area is copied by value, so the test can read it after the hook has returned.
    if (call->record->event == kEventAttrRangeChanged && call->record->phase == 1) {
        ++g_areas.calls;
        g_areas.area = *static_cast<const AttrChangedArea*>(call->args);
    }
    return 0;
}

TEST_F(FontAttrsTest, TheChangedAreaTakesTheRowsWhoseBordersMayChange) {
    EventHookSet(LogArea);
    EventBitsOn(kEventAttrRangeChanged, kEventBitAfter);
    // Rows 5 and 6 are changed each time. A bottom border also touches the row below, giving 5 to
    // 7, and a top border the row above, giving 4 to 6. A side border widens neither the rows nor
    // the columns.
    struct Case {
        const char* what;
        int keepByte;      // -1: a plain word change
        uint8_t keepValue;
        int firstRow, lastRow;
    } cases[] = {
        {"format only", -1, 0, 5, 6},
        {"bottom border", 9, 0xC3, 5, 7},
        {"top border", 10, 0xF0, 4, 6},
        {"side border", 11, 0xF0, 5, 6},
    };
    for (const Case& c : cases) {
        g_areas = AreaLog{};
        if (c.keepByte < 0) {
            ASSERT_EQ(RangeSetAttr(Range(1, 5, 2, 6), 0x7F, 0x31), kErrOk);
        } else {
            uint8_t keep[kStyleRecordSize], value[kStyleRecordSize] = {};
            std::memset(keep, 0xFF, sizeof keep);
            // The value record stays all zero, so the cases differ only in which bits this one
            // mask byte releases.
            keep[c.keepByte] = c.keepValue;
            ASSERT_EQ(RangeSetStyle(Range(1, 5, 2, 6), value, keep), kErrOk);
        }
        EXPECT_EQ(g_areas.calls, 1) << c.what;
        EXPECT_EQ(AddrRow(g_areas.area.start), c.firstRow) << c.what;
        EXPECT_EQ(AddrRow(g_areas.area.end), c.lastRow) << c.what;
        EXPECT_EQ(AddrColumn(g_areas.area.start), 1) << c.what;
        EXPECT_EQ(AddrColumn(g_areas.area.end), 2) << c.what;
    }
    // A new style index may bring borders: both neighbours; at row 0 no row above.
    g_areas = AreaLog{};
    ASSERT_EQ(RangeStyleFontClear(Range(0, 0, 0, 0)), kErrOk);
    EXPECT_EQ(g_areas.calls, 1);
    EXPECT_EQ(AddrRow(g_areas.area.start), 0);
    EXPECT_EQ(AddrRow(g_areas.area.end), 1);
    EventHooksReset();
}

TEST_F(FontAttrsTest, WordStyleAndFontChangeInOneCall) {
    AttrRecordSet masks, values;
    // The word mask reads the opposite way to the style masks: set bits here are the ones
    // replaced, while set bits in masks.style are kept. So 0x7F takes the new format, and 0xFD in
    // style byte 4 releases just bit 1, which the value 2 then sets.
    masks.word = 0x7F | kAttrFontMerge;
    values.word = 0x32 | kAttrFontMerge;
    std::memset(masks.style, 0xFF, sizeof masks.style);
    masks.style[2] = 0;
    masks.style[4] = 0xFD;
    values.style[2] = 9;
    values.style[4] = 2;
    FontRequest bold = FontRequestBoldItalic(1, -1);
    masks.font = bold.mask;
    values.font = bold.value;
    ASSERT_EQ(RangeAttrRecordsSet(Range(0, 0, 3, 2), masks, values), kErrOk);
    AttrWord w = CellAttrRawGet(AddrMake(3, 2, 0));
    EXPECT_EQ(w & 0x7F, 0x32u);
    EXPECT_EQ(w & kAttrFontMerge, 0u) << "bit 11 is never stored";
    uint8_t rec[kStyleRecordSize];
    CellStyleGet(0, 2, 3, rec);
    EXPECT_EQ(rec[2], 9);
    EXPECT_EQ(rec[4] & 2, 2);
    EXPECT_EQ(StyleFontId(rec), 8);
    // Clearing the styles keeps the format.
    ASSERT_EQ(RangeStyleFontClear(Range(0, 0, 3, 2)), kErrOk);
    // 0xB2 is the new format 0x32 plus bit 7, which lies outside the 0x7F mask. No bit above it is
    // left once the style is cleared.
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 2, 0)), 0xB2u);
    EXPECT_EQ(FontAt(3, 2), 0);
}

TEST_F(FontAttrsTest, ACellsStyleAndFontAreSetAndMarkedTogether) {
    FmtFontDesc d;
    d.size = 18;
    std::strcpy(d.face, "Courier New");
    // Bytes 0 and 1, the font number, are left at zero; the call finds or adds the font for d and
    // supplies its number.
    uint8_t rec[kStyleRecordSize] = {0, 0, 7};
    AttrWord w = 0x71;
    // This call updates the word passed to it, and CellAttrSet then stores that word in the cell.
    ASSERT_EQ(CellStyleFontSet(AddrMake(2, 2, 0), &w, rec, &d), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(2, 2, 0), w), kErrOk);
    uint8_t got[kStyleRecordSize];
    FmtFontDesc font;
    int sizes[2] = {};
    int id = CellStyleAccess(AddrMake(2, 2, 0), 0, true, got, &font, sizes);
    EXPECT_GE(id, 32);
    EXPECT_EQ(got[2], 7);
    EXPECT_EQ(font.size, 18);
    EXPECT_STREQ(font.face, "Courier New");
    EXPECT_EQ(sizes[0], 14);
    EXPECT_EQ(sizes[1], 49);
    // Marking the word used marks its font.
    FmtSheetSelect(0);
    // With all marks cleared first, a mark found below can only come from StyleMarkUsed. The
    // search after 31 begins at slot 32, past the built-in numbers.
    FmtFontMarksClear();
    StyleMarkUsed(0, w);
    EXPECT_EQ(FmtFontNextMarked(FmtLayerOfFile(0), 31), id);
    EXPECT_TRUE(StylePoolIsMarked(FileStylePool(0), AttrStyleIndex(w)));
    // A full table refuses a new font.
    ASSERT_NO_FATAL_FAILURE(FillTable(1000));
    d.size = 3;
    AttrWord w2 = 0x71;
    EXPECT_EQ(CellStyleFontSet(AddrMake(2, 3, 0), &w2, rec, &d), kErrMemFull);
    // On failure the caller's word is unchanged, so it still names a valid style.
    EXPECT_EQ(w2, 0x71u);
}

TEST_F(FontAttrsTest, RowHeightFromTheFontsOfItsCells) {
    AttrFontMeasureHookSet(StubMeasure);
    StylePool* pool = FileStylePool(0);
    // Builds a style with the given font and byte 6, adds it to the pool and returns a cell word
    // that carries its index.
    auto word = [&](int font, uint8_t byte6 = 0) {
        uint8_t rec[kStyleRecordSize] = {};
        StyleFontIdSet(rec, static_cast<uint16_t>(font));
        rec[6] = byte6;
        uint16_t idx = 0;
        EXPECT_EQ(StylePoolAdd(pool, rec, &idx), kErrOk);
        return AttrWithStyle(0x71, idx);
    };
    int f24 = TableFont(24), f150 = TableFont(150), f7 = TableFont(7), turned = TableFont(30, 0x40);
    ASSERT_GE(f24, 32);
    // The stub measures a font twice its size high, with an ascent of one and a half times its
    // size; the second field is height less ascent. So 24 points give 48 and 48 - 36 = 12, while
    // 150 points give 300, capped to 255, and 255 - 225 = 30.
    struct Case {
        const char* what;
        std::vector<AttrWord> cells;
        uint8_t flags;
        RowHeader want;
    } cases[] = {
        // The default font is 12 points: 24 high, ascent 18.
        {"default font", {kAttrInitial}, 2, {24, 6, 2, 0}},
        {"a 24 point cell makes the row taller", {kAttrInitial, word(f24), kAttrInitial}, 2, {48, 12, 2, 0}},
        {"capped at 255", {word(f150)}, 2, {255, 30, 2, 0}},
        {"without flag 2 the height stays", {word(f24)}, 0, {0xFFFF, 0xFFFF, 0, 0}},
        {"an unmeasurable font", {word(f24), word(f7)}, 2, {0xFFFF, 0xFFFF, 2, 0}},
        {"a marked style is not measured", {word(f24, 1), kAttrInitial}, 2, {0xFFFF, 0xFFFF, 0x22, 0}},
        {"a marked style no taller than the row", {word(0, 1), word(f24)}, 2, {48, 12, 0x22, 0}},
        {"a turned font is marked", {word(turned), kAttrInitial}, 2, {0xFFFF, 0xFFFF, 0x22, 0}},
        {"style flag 4", {word(f24, 0x10)}, 2, {48, 12, 6, 0}},
        {"old flags 0x20 and 4 go", {kAttrInitial}, 0x26, {24, 6, 2, 0}},
    };
    for (const Case& c : cases) {
        // The height fields start at 0xFFFF, so a case that expects 0xFFFF shows that the call
        // left them unwritten. This happens when a font cannot be measured, or when a marked cell
        // would be taller than the rest of the row.
        RowHeader h{0xFFFF, 0xFFFF, c.flags, 0};
        RowHeightFromFonts(0, c.cells.data(), static_cast<int>(c.cells.size()), &h);
        EXPECT_EQ(h, c.want) << c.what;
    }
}

TEST_F(FontAttrsTest, TheSheetDefaultRowHeightFollowsItsDefaultFont) {
    AttrFontMeasureHookSet(StubMeasure);
    int f24 = TableFont(24);
    ASSERT_EQ(SheetDefaultStyleSet(1, 16, f24), kErrOk);
    EXPECT_EQ(SheetDefaultRowHeight(1), 48);
    EXPECT_EQ(SheetDefaultRowSecond(1), 12);
    ASSERT_EQ(SheetDefaultStyleSet(1, 16, TableFont(7)), kErrOk);
    // The stub cannot measure size 7, so the sheet falls back to fixed values instead of keeping
    // the 48 and 12 from before.
    EXPECT_EQ(SheetDefaultRowHeight(1), 14) << "unmeasurable";
    EXPECT_EQ(SheetDefaultRowSecond(1), 11);
    // Font attributes of a table default font find their own font.
    ASSERT_EQ(SheetDefaultStyleSet(1, 16, f24), kErrOk);
    // The low byte of 0x105 becomes text colour 5, and 0x100 becomes bit 0 of colourFlags. The
    // result goes into a slot of its own, so other users of f24 keep their font.
    ASSERT_EQ(SheetDefaultStyleSet(1, 0, 0x105), kErrOk);
    uint16_t id = SheetDefaultFontId(1);
    EXPECT_NE(id, f24);
    FmtSheetSelect(1);
    ASSERT_NE(FmtFontEntry(id), nullptr);
    EXPECT_EQ(FmtFontEntry(id)->textColour, 5);
    EXPECT_EQ(FmtFontEntry(id)->colourFlags & 1, 1);
    EXPECT_EQ(SheetDefaultFontAttrs(1), 0x105);
    // With the table full the font cannot be set and nothing changes.
    ASSERT_NO_FATAL_FAILURE(FillTable(1000));
    // Colour 6 makes a description the table does not hold yet, so it needs a new slot and fails.
    EXPECT_EQ(SheetDefaultStyleSet(1, 0, 0x106), kErrFontNotSet);
    EXPECT_EQ(SheetDefaultFontId(1), id);
    EXPECT_EQ(SheetDefaultFontAttrs(1), 0x105);
}

TEST_F(FontAttrsTest, RowsBetweenDefaultAndExplicitHeightsAskForALayout) {
    struct Step {
        uint16_t height;
        bool layout;
    } steps[] = {{20, true}, {30, false}, {0xFFFF, true}, {0xFFFF, false}};
    // The steps build on one another and must run in order. Going from default to 20 and from 30
    // back to default (0xFFFF) asks for a layout; 20 to 30 and default to default do not.
    for (const Step& s : steps) {
        // Cleared before each step, so a request left by an earlier step is not taken for this
        // one's.
        ViewRowLayoutClear();
        RowHeaderMasks m;
        m.height = 0xFFFF;
        RowHeader v;
        v.height = s.height;
        ASSERT_EQ(RowsHeaderApply(Range(0, 9, 0, 9), m, v), kErrOk);
        EXPECT_EQ(ViewRowLayoutPending(), s.layout) << s.height;
    }
}

}  // namespace
