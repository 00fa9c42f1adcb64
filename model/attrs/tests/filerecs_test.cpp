// Attribute records of worksheet files: written and read back byte for
// byte, the run-list forms, the load options, kept records, and bad records
// that must change nothing.
#include <cstring>
#include <string>
#include <vector>

#include "model/attrs/layer.h"
#include "model/attrs/filerecs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/tests/attrtest.h"

namespace {

// One record as the writer hands it over. The defaulted comparison covers the type and all the
// bytes, so two whole files can be compared with one EXPECT_EQ.
struct Rec {
    uint16_t type;
    std::vector<uint8_t> data;
    bool operator==(const Rec&) const = default;
};

// Receives the writer's records; ctx is the vector to append to. The bytes are copied, so the list
// does not depend on the writer's buffer after the call.
ErrCode Collect(void* ctx, uint16_t type, uint16_t length, const uint8_t* data) {
    static_cast<std::vector<Rec>*>(ctx)->push_back({type, std::vector<uint8_t>(data, data + length)});
    return kErrOk;
}

// Takes int values so that numbers and characters can be listed without casts; each is cut to its
// low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}
// Low byte first, the order of the record fields: 12345 (0x3039) is stored as 39 30.
void Add16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Add32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Adds a load in progress to the attribute fixture. A test builds records by hand or collects them
// with WriteAll, then feeds them to Row, Ext or ReadAll, which act on the load started by the
// latest Begin. Fonts and kept records of file 0 are cleared before and after, so tests do not see
// each other's.
class FileRecsTest : public AttrTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates file 0 and its tables, which the calls
        // below work on. TearDown goes the other way round.
        AttrTest::SetUp();
        FileFonts(0).clear();
        WsKeptRecordsFree(0);
        Begin(kLoadHasStylePool);
    }
    void TearDown() override {
        FileFonts(0).clear();
        WsKeptRecordsFree(0);
        AttrTest::TearDown();
    }
    // Starts an ordinary load into sheets 0..3 of file 0. Tests that combine call it again at the
    // end, so that the reader no longer points at their source file.
    void Begin(uint16_t options) {
        WsAttrLoad load;
        load.file = 0;
        load.firstSheet = 0;
        load.sheetCount = 4;
        load.options = options;
        WsAttrLoadBegin(load);
    }
    std::vector<Rec> WriteAll() {
        std::vector<Rec> out;
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. Sheet settings, styles and fonts are collected before the rows.
        EXPECT_EQ(WsAttrRecordsWrite(0, true, Collect, &out), kErrOk);
        EXPECT_EQ(WsRowAttrRecordsWrite(0, Collect, &out), kErrOk);
        return out;
    }
    // Feeds the records in file order and stops at the first error. WsAttrLoadDone is reached only
    // when all were accepted; it finishes the load, so checks on the result belong after it.
    ErrCode ReadAll(const std::vector<Rec>& recs) {
        for (const Rec& r : recs) {
            ErrCode e = r.type == kRecAttrRow
                            ? WsAttrRecordRead(r.data.data(), static_cast<uint16_t>(r.data.size()), 0)
                            : WsExtRecordRead(r.data.data(), static_cast<uint16_t>(r.data.size()));
            if (e) return e;
        }
        return WsAttrLoadDone(0);
    }
    ErrCode Row(const std::vector<uint8_t>& d) {
        return WsAttrRecordRead(d.data(), static_cast<uint16_t>(d.size()), 0);
    }
    ErrCode Ext(const std::vector<uint8_t>& d) { return WsExtRecordRead(d.data(), static_cast<uint16_t>(d.size())); }
};

TEST_F(FileRecsTest, WrittenRecordsReadBackByteForByte) {
    // A file with everything: words short and long, a style, heights, sheet
    // settings, named styles, a font and an unknown record.
    uint8_t style[kStyleRecordSize] = {33, 0, 4, 0, 2, 8};
    uint8_t keepNone[kStyleRecordSize] = {};
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 9, 99), 0x7F, 0x42), kErrOk);
    ASSERT_EQ(RangeSetStyle(Range(2, 3, 4, 70), style, keepNone), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(200, 8191, 3), 0x1234), kErrOk);
    AttrWord w[kColumns];
    for (AttrWord& x : w) x = 0x71;
    RowHeader h{300, 280, 2, 5};
    ASSERT_EQ(RowAttrWordsSet(1, 40, w, h), kErrOk);
    // A full mask replaces the whole default word instead of some of its bits.
    ASSERT_EQ(SheetDefaultSet(2, 0xFFFFFFFF, 0x1F2), kErrOk);
    ASSERT_EQ(SheetLabelPrefixSet(2, '^'), kErrOk);
    ASSERT_EQ(SheetAttrTextSet(2, "\"zero"), kErrOk);
    FmtLayerRecord* layer = FmtLayerOfFile(0);
    ASSERT_EQ(FmtStyleNameCompose(3, "Tittel", layer->styleNames[2]), kErrOk);
    std::strcpy(layer->styleDescriptions[2], "Store bokstaver");
    layer->styleWords[2] = 0x0371;
    WsFont font;
    font.index = 33;
    font.description[0] = 12;
    font.face = "Arial";
    FileFonts(0).push_back(font);
    // The subtype is stored low byte first, 0x3039. No reader knows it, so the record has to be
    // kept as it is and written out again.
    std::vector<uint8_t> unknown = {0x39, 0x30, 1, 2, 3, 4, 5};   // subtype 12345
    ASSERT_EQ(Ext(unknown), kErrOk);

    std::vector<Rec> first = WriteAll();
    ASSERT_GT(first.size(), 10u);

    // Everything forgotten, then read back.
    UndoDiscard(kUndoNotRecording);
    AttrTerm();
    StylePoolsReset();
    ASSERT_EQ(AttrInit(false), kErrOk);
    FileFonts(0).clear();
    WsKeptRecordsFree(0);
    // No option announces a style pool here. The styles come back because the records being read
    // include the pool's own pages.
    Begin(0);
    ASSERT_EQ(ReadAll(first), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(9, 99, 0)), 0xC2u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(200, 8191, 3)), 0x1234u);
    EXPECT_EQ(AttrRowHeader(AttrRowRecord(1, 40)), h);
    EXPECT_STREQ(FmtLayerOfFile(0)->styleNames[2], "3:Tittel");
    uint8_t got[kStyleRecordSize];
    CellStyleGet(0, 3, 2, got);
    EXPECT_EQ(std::memcmp(got, style, kStyleRecordSize), 0);
    std::vector<Rec> second = WriteAll();
    // Comparing the two written lists also catches what the single checks above leave out, such as
    // the order of the records and the kept one.
    EXPECT_EQ(second, first);
}

TEST_F(FileRecsTest, RunListItems) {
    // The head of a row record is the sheet, the kind and the row in two bytes. In an item, the
    // top bit of the word says that a count byte follows, giving the further columns: 255 makes
    // 256 columns in all.
    std::vector<uint8_t> d = Bytes({0, 0, 5, 0});
    Add32(d, 0x80000022);
    d.push_back(255);
    ASSERT_EQ(Row(d), kErrOk);
    // (Currency words also get a currency style, which is not looked at here.)
    for (int c : {0, 128, 255}) EXPECT_EQ(CellAttrRawGet(AddrMake(c, 5, 0)) & 0x3FFF, 0x22u) << c;
    // The first word has no top bit and fills column 0 alone. The second has a count of 1, so it
    // fills 1 + 1 = 2 columns, 1 and 2. Column 3 onwards is not mentioned and stays initial.
    d = Bytes({1, 0, 6, 0});
    Add32(d, 0x22);
    Add32(d, 0x80000033);
    d.push_back(1);
    ASSERT_EQ(Row(d), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 6, 1)) & 0x3FFF, 0x22u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 6, 1)), 0x33u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 6, 1)), kAttrInitial);
    // A copy of a row read earlier.
    d = Bytes({2, 2, 9, 0, 1, 0, 6, 0});
    ASSERT_EQ(Row(d), kErrOk);
    EXPECT_EQ(AttrRowRecord(2, 9), AttrRowRecord(1, 6));
    // Sheets beyond the file are ignored.
    d = Bytes({9, 0, 1, 0});
    Add32(d, 0x22);
    EXPECT_EQ(Row(d), kErrOk);
    // The load was begun with four sheets, so the record for sheet 9 was accepted without storing
    // anything; sheet 2 is still the last one used.
    EXPECT_EQ(SheetAttrLastUsed(), 2);
}

TEST_F(FileRecsTest, WithoutStylePoolRecordsWordsKeepTheirFormatBits) {
    // Without a style pool the upper bits of a word cannot name a style. Of 0x7FFFFFFF just the
    // low eleven bits, 0x7FF, survive.
    Begin(0);
    std::vector<uint8_t> d = Bytes({0, 0, 0, 0});
    Add32(d, 0x7FFFFFFF);
    ASSERT_EQ(Row(d), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), 0x7FFu);
    // Ignoring styles has the same effect on words as having no pool, even though the file does
    // have one.
    Begin(kLoadHasStylePool | kLoadIgnoreStyles);
    ASSERT_EQ(Row(d), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), 0x7FFu);
}

TEST_F(FileRecsTest, CurrencyWordsGetTheDefaultCurrency) {
    std::vector<uint8_t> d = Bytes({0, 0, 0, 0});
    // The word holds a currency format but names no style. Reading has to add a pool record with
    // the default currency, which is why the style bit is set although the file's word lacked it.
    Add32(d, 0x22);
    ASSERT_EQ(Row(d), kErrOk);
    AttrWord w = CellAttrRawGet(AddrMake(0, 0, 0));
    ASSERT_TRUE(w & kAttrStyleSet);
    uint8_t rec[kStyleRecordSize];
    CellStyleGet(0, 0, 0, rec);
    EXPECT_EQ(rec[12], kCurrencyUs);
}

TEST_F(FileRecsTest, ExtendedRecords) {
    // Row heights: 1/32 units, second height as a difference.
    std::vector<uint8_t> d;
    Add16(d, kExtRowHeights);
    d.push_back(1);
    d.push_back(0);
    Add16(d, 12);
    // 20 << 5 is 640, or 20 units of 32. The next field is the difference, 4 << 5, so the second
    // height is 20 - 4 = 16. The last two bytes go into the header unchanged.
    Add16(d, 20 << 5);
    Add16(d, 4 << 5);
    d.push_back(6);
    d.push_back(9);
    ASSERT_EQ(Ext(d), kErrOk);
    EXPECT_EQ(AttrRowHeader(AttrRowRecord(1, 12)), (RowHeader{20, 16, 6, 9}));
    // Shared blocks of another length are ignored; of length 7 copy a block.
    ASSERT_EQ(CellAttrSet(AddrMake(0, 3, 0), 0x05), kErrOk);
    std::vector<uint8_t> sb;
    Add16(sb, kExtSharedBlocks);
    // The fields are target sheet, first block, number of blocks, source sheet and source block.
    // With the subtype the record has 8 bytes and is passed over; dropping the last byte makes it
    // the valid 7.
    for (int x : {0, 4, 2, 0, 0, 0}) sb.push_back(static_cast<uint8_t>(x));
    ASSERT_EQ(Ext(sb), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 4 * 64 + 3, 0)), kAttrInitial);
    sb.pop_back();
    ASSERT_EQ(Ext(sb), kErrOk);
    ASSERT_EQ(WsAttrLoadDone(0), kErrOk);
    // Blocks 4 and 5 repeat block 0, so row 3 shows up again at rows 259 and 323. Row 387 lies in
    // block 6, outside the count of 2.
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 4 * 64 + 3, 0)), 0x05u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 5 * 64 + 3, 0)), 0x05u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 6 * 64 + 3, 0)), kAttrInitial);
    // A named style keeps seven characters of its name.
    std::vector<uint8_t> ns;
    Add16(ns, kExtNamedStyle);
    Add16(ns, 16);
    Add32(ns, 0x44);
    const char name[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
    ns.insert(ns.end(), name, name + 16);
    ns.push_back('d');
    ns.push_back(0);
    ASSERT_EQ(Ext(ns), kErrOk);
    // The layer keeps seven characters of a longer name, after "n:".
    EXPECT_STREQ(FmtStyleBareName(FmtLayerOfFile(0), 16), "ABCDEFG");
    EXPECT_STREQ(FmtLayerOfFile(0)->styleDescriptions[15], "d");
    // A sheet default style for a sheet outside the file changes nothing.
    std::vector<uint8_t> ss;
    Add16(ss, kExtSheetStyle);
    Add16(ss, 7);
    for (int i = 0; i < 6; ++i) Add16(ss, 5);
    ASSERT_EQ(Ext(ss), kErrOk);
    EXPECT_TRUE(SheetUsesDefaultRecord(7));
    // Byte 2 is the low byte of the sheet number, after the two bytes of the subtype. The same
    // record is now aimed at sheet 3, the last of the file.
    ss[2] = 3;
    ASSERT_EQ(Ext(ss), kErrOk);
    EXPECT_FALSE(SheetUsesDefaultRecord(3));
}

TEST_F(FileRecsTest, BadRecordsChangeNothing) {
    ASSERT_EQ(CellAttrSet(AddrMake(1, 1, 0), 0x12), kErrOk);
    // Samples the state the bad records aim at: some words and heights on each sheet, the named
    // styles, the number of fonts, and slot 0x11 of pool page 3, where the truncated pool item
    // would land.
    auto snapshot = [] {
        std::vector<uint32_t> s;
        for (int sh = 0; sh < 4; ++sh)
            for (int row : {0, 1, 5, 12, 8191}) {
                for (int c : {0, 1, 2, 255}) s.push_back(CellAttrRawGet(AddrMake(c, row, sh)));
                RowHeader h = AttrRowHeader(AttrRowRecord(sh, row));
                s.push_back(h.height << 16 | h.height2);
            }
        for (int n = 0; n < 16; ++n) s.push_back(FmtLayerOfFile(0)->styleWords[n]);
        s.push_back(static_cast<uint32_t>(FileFonts(0).size()));
        s.push_back(StyleSlotInUse(FileStylePool(0), 0x0311));
        return s;
    };
    std::vector<uint32_t> before = snapshot();
    struct Bad {
        const char* what;
        uint16_t type;
        std::vector<uint8_t> data;
    };
    // Builds a record for sheet 0, row 5, with whole words first and loose bytes after them.
    // Passing no tail leaves an item without its count byte.
    auto row = [](std::initializer_list<uint32_t> items, std::initializer_list<int> tail = {}) {
        std::vector<uint8_t> d = Bytes({0, 0, 5, 0});
        for (uint32_t x : items) Add32(d, x);
        for (int t : tail) d.push_back(static_cast<uint8_t>(t));
        return d;
    };
    // Subtype, then 16-bit fields, then bytes: the layout of the extended records, so a case can
    // spoil one field and keep the rest plausible.
    auto ext = [](uint16_t sub, std::initializer_list<int> words, std::initializer_list<int> bytes = {}) {
        std::vector<uint8_t> d;
        Add16(d, sub);
        for (int w : words) Add16(d, static_cast<uint16_t>(w));
        for (int b : bytes) d.push_back(static_cast<uint8_t>(b));
        return d;
    };
    std::vector<Bad> bad = {
        {"too short", kRecAttrRow, Bytes({0, 0, 5})},
        {"row past the sheet", kRecAttrRow, Bytes({0, 0, 0x00, 0x20})},
        {"unknown kind", kRecAttrRow, Bytes({0, 3, 5, 0})},
        {"more than 256 columns", kRecAttrRow, row({0x80000012, 0x80000012}, {200})},
        {"run count cut off", kRecAttrRow, row({0x80000012})},
        {"item cut off", kRecAttrRow, Bytes({0, 0, 5, 0, 0x12, 0})},
        {"style index past the pool", kRecAttrRow, row({0x7FFFC012})},
        {"copy of a row past the sheet", kRecAttrRow, Bytes({0, 2, 5, 0, 0, 0, 0xFF, 0xFF})},
        {"copy from a sheet outside the file", kRecAttrRow, Bytes({0, 2, 5, 0, 9, 0, 1, 0})},
        {"copy cut off", kRecAttrRow, Bytes({0, 2, 5, 0, 0, 0})},
        {"zero label past the record", kRecAttrRow, Bytes({0, 1, 0, 0, 0x71, 0, 0, 0, 0x27, 0, 9, 0, 'a'})},
        {"zero label too long", kRecAttrRow, Bytes({0, 1, 0, 0, 0x71, 0, 0, 0, 0x27, 0, 0x10, 0x02})},
        {"extended record without subtype", kRecExtended, Bytes({7})},
        {"heights of odd size", kRecExtended, ext(kExtRowHeights, {0, 12, 20}, {1})},
        {"heights for a row past the sheet", kRecExtended, ext(kExtRowHeights, {0, 9000, 20, 0xFFFF}, {0, 0})},
        {"second height below zero", kRecExtended, ext(kExtRowHeights, {0, 12, 2 << 5, 9 << 5}, {0, 0})},
        {"pool page past the pool", kRecExtended, ext(kExtStylePage, {16, 256, 16, 14, 16})},
        {"pool record size", kRecExtended, ext(kExtStylePage, {16, 256, 16, 13, 3})},
        {"pool slots per page", kRecExtended, ext(kExtStylePage, {16, 255, 16, 14, 3})},
        {"pool item cut off", kRecExtended, ext(kExtStylePage, {16, 256, 16, 14, 3}, {0x11, 1, 2})},
        {"font face not ended", kRecExtended, ext(kExtFont, {40, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 'A'})},
        {"font index", kRecExtended, ext(kExtFont, {0x1000, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"shared blocks past the sheet", kRecExtended, ext(kExtSharedBlocks, {}, {0, 120, 9, 0, 0})},
        {"shared block from itself", kRecExtended, ext(kExtSharedBlocks, {}, {0, 4, 2, 0, 5})},
        {"named style 0", kRecExtended, ext(kExtNamedStyle, {0, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0})},
        {"named style 17", kRecExtended, ext(kExtNamedStyle, {17, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0})},
        {"named style description not ended", kRecExtended, ext(kExtNamedStyle, {1, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {'x'})},
    };
    // The state is compared after each record, not once at the end, so a failure names the record
    // that left something behind. For instance, heights 2 and 9 would give 2 - 9, below zero, and
    // must be refused before the first height is stored.
    for (const Bad& b : bad) {
        ErrCode e = b.type == kRecAttrRow ? Row(b.data) : Ext(b.data);
        EXPECT_EQ(e, kErrLinkNotWorksheet) << b.what;
        EXPECT_EQ(snapshot(), before) << b.what;
    }
    // Finishing the load must not apply anything remembered from a refused record, such as a link
    // between blocks.
    EXPECT_EQ(WsAttrLoadDone(0), kErrOk);
    EXPECT_EQ(snapshot(), before);
}

// A font record as a file holds it: index, size and line size, no angles,
// the style byte, then the face.
std::vector<uint8_t> FontRecord(uint16_t index, uint16_t size, const char* face, uint8_t style = 0) {
    std::vector<uint8_t> d;
    Add16(d, kExtFont);
    Add16(d, index);
    // Size and line size are separate fields; the same value serves for both.
    Add16(d, size);
    Add16(d, size);
    Add16(d, 0);
    Add16(d, 0);
    // Nine single bytes stand between the 16-bit fields and the face. The fourth is read back as
    // the pitch and family, the fifth as the style flags and the last as the text colour.
    for (int x : {0, 1, 0, 34, int{style}, 0, 0, 0, 255}) d.push_back(static_cast<uint8_t>(x));
    // The ending zero is part of the record; a face without one is refused, as the bad-record
    // cases show.
    d.insert(d.end(), face, face + std::strlen(face) + 1);
    return d;
}

TEST_F(FileRecsTest, FontsGoIntoTheFontTableAndTheUsedOnesAreWritten) {
    auto font = [](uint16_t index, uint16_t size, const char* face) { return FontRecord(index, size, face, kFontBold); };
    std::vector<uint8_t> used = font(40, 18, "Arial"), unused = font(41, 9, "Times New Roman");
    ASSERT_EQ(Ext(used), kErrOk);
    ASSERT_EQ(Ext(unused), kErrOk);
    const FmtFontDesc* d = FmtFontEntryOf(FmtLayerOfFile(0), 40);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size, 18);
    EXPECT_EQ(d->pitchFamily, 34);
    EXPECT_EQ(d->styleFlags, kFontBold);
    EXPECT_EQ(d->textColour, 255);
    EXPECT_STREQ(d->face, "Arial");
    // A cell with font 40: only that font is written, byte for byte as read.
    uint8_t keep[kStyleRecordSize] = {};
    uint8_t style[kStyleRecordSize] = {40, 0, 3};
    // The style written to this cell names font 40, which is what makes that font used. Font 41
    // stays in the table but no cell refers to it, so the writer leaves it out.
    ASSERT_EQ(RangeSetStyle(Range(1, 1, 1, 1), style, keep), kErrOk);
    std::vector<Rec> out;
    ASSERT_EQ(WsAttrRecordsWrite(0, true, Collect, &out), kErrOk);
    std::vector<std::vector<uint8_t>> fonts;
    for (const Rec& r : out)
        if (r.type == kRecExtended && r.data.size() >= 2 && (r.data[0] | r.data[1] << 8) == kExtFont) fonts.push_back(r.data);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0], used);
}

// A file opened under the number of one closed before reads its own fonts
// into its table, and a number given twice takes the later font.
TEST_F(FileRecsTest, AFileReadsItsOwnFontsWhateverCameBeforeUnderItsNumber) {
    ASSERT_EQ(Ext(FontRecord(40, 18, "Arial", kFontBold)), kErrOk);
    // Freeing the kept records must also make the reader forget the closed file's fonts. Otherwise
    // the next font 40 would meet a leftover entry, and the bold flag or the old face could
    // remain.
    WsKeptRecordsFree(0);   // the file is closed
    Begin(kLoadHasStylePool);
    ASSERT_EQ(Ext(FontRecord(40, 9, "Times New Roman")), kErrOk);
    const FmtFontDesc* d = FmtFontEntryOf(FmtLayerOfFile(0), 40);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size, 9);
    EXPECT_EQ(d->styleFlags, 0);
    EXPECT_STREQ(d->face, "Times New Roman");
    ASSERT_EQ(FileFonts(0).size(), 1u);

    ASSERT_EQ(Ext(FontRecord(40, 12, "Arial", kFontBold)), kErrOk);
    d = FmtFontEntryOf(FmtLayerOfFile(0), 40);
    EXPECT_EQ(d->size, 12);
    EXPECT_EQ(d->styleFlags, kFontBold);
    // A repeated number replaces the earlier entry of the list instead of adding a second one, so
    // writing the file cannot produce two records for font 40.
    EXPECT_EQ(FileFonts(0).size(), 1u);
}

TEST_F(FileRecsTest, UnknownRecordsAreWrittenBackUnchanged) {
    std::vector<uint8_t> a = {0x10, 0x27, 9, 8, 7};        // subtype 10000
    std::vector<uint8_t> b = {0xFF, 0xFF};                 // subtype 65535, empty
    ASSERT_EQ(Ext(a), kErrOk);
    ASSERT_EQ(Ext(b), kErrOk);
    std::vector<uint8_t> chart = {0x30, 0x2A, 1};          // 10800 belongs to the charts
    ASSERT_EQ(Ext(chart), kErrOk);
    std::vector<Rec> out;
    // Kept records come out in the order they were read. The chart record was accepted as well but
    // is not kept here, so two records are left.
    ASSERT_EQ(WsAttrRecordsWrite(0, false, Collect, &out), kErrOk);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Rec{kRecExtended, a}));
    EXPECT_EQ(out[1], (Rec{kRecExtended, b}));
}

TEST_F(FileRecsTest, CombiningCopiesWordsAndStylesIntoTheTarget) {
    // The source is columns 0..1 and rows 0..1 of sheet 0, and its first cell goes to column 5,
    // row 5 of sheet 1. Source and target thus differ by five columns and five rows.
    ASSERT_EQ(WsCombineBegin(0, AddrMake(0, 0, 0), AddrMake(1, 1, 0), AddrMake(5, 5, 1), true, false), kErrOk);
    WsAttrLoad load;
    load.file = 7;
    load.sheetCount = 1;
    load.mode = 1;
    load.options = kLoadHasStylePool;
    WsAttrLoadBegin(load);
    // The source pool: slot 17 of page 0 holds a style with currency 14.
    std::vector<uint8_t> page;
    // A page record starts with the subtype, 16 pages, 256 slots, 16 reserved slots, 14 bytes to a
    // record and the page number. Items follow, each a slot byte and its 14 bytes.
    for (int w : {int{kExtStylePage}, 16, 256, 16, 14, 0}) Add16(page, static_cast<uint16_t>(w));
    page.push_back(17);
    for (int i = 0; i < kStyleRecordSize; ++i) page.push_back(i == 12 ? 14 : 0);
    ASSERT_EQ(Ext(page), kErrOk);
    std::vector<uint8_t> row0 = Bytes({0, 0, 0, 0});
    Add32(row0, 0x02);
    Add32(row0, AttrWithStyle(0x22, 17));
    ASSERT_EQ(Row(row0), kErrOk);
    ASSERT_EQ(Row(Bytes({0, 2, 1, 0, 0, 0, 0, 0})), kErrOk);
    // Row 9 lies outside the source rows 0..1 and nothing was read for it, so the copy is refused.
    // The error differs from the one a broken record gets.
    EXPECT_EQ(Row(Bytes({0, 2, 2, 0, 0, 0, 9, 0})), kErrNumberOutOfRange);
    EXPECT_TRUE(SheetUsesDefaultRecord(0)) << "nothing is stored while reading";
    // Rows are stored one at a time and columns 5..7 are asked for. Target row 6 takes source row
    // 1, itself a copy of row 0. Column 7 would be source column 2, past the range, and is left as
    // it was.
    for (int r = 5; r <= 6; ++r) ASSERT_EQ(WsCombineApplyRange(AddrMake(0, r, 1), 5, 7), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(5, 5, 1)), 0x02u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(6, 6, 1)) & 0x7F, 0x22u);
    uint8_t rec[kStyleRecordSize];
    CellStyleGet(1, 6, 6, rec);
    // Currency 14 comes from the source's pool record. A style that had been lost on the way would
    // show the default currency instead.
    EXPECT_EQ(rec[12], 14);
    EXPECT_EQ(CellAttrRawGet(AddrMake(7, 5, 1)), kAttrInitial) << "outside the source range";
    WsCombineEnd();
    Begin(kLoadHasStylePool);
}

TEST_F(FileRecsTest, CombinedStylesNameTheSourcesFontsInTheTarget) {
    // The target: font 40 is a 9-point serif; an 18-point bold Arial was
    // read from the target's own file at 45.
    FmtLayerRecord* target = FmtLayerOfFile(0);
    ASSERT_NE(target, nullptr);
    FmtFontDesc serif9;
    serif9.size = serif9.lineSize = 9;
    serif9.familyCode = 1;
    // Returning 40 confirms that the font was placed under the number asked for, the one the
    // source also uses for a different font.
    ASSERT_EQ(FmtFontSetAt(target, 40, &serif9), 40);
    ASSERT_EQ(Ext(FontRecord(45, 18, "Arial", kFontBold)), kErrOk);

    ASSERT_EQ(WsCombineBegin(0, AddrMake(0, 0, 0), AddrMake(9, 0, 0), AddrMake(0, 3, 1), true, false), kErrOk);
    WsAttrLoad load;
    load.file = 7;
    load.sheetCount = 1;
    load.mode = 1;
    load.options = kLoadHasStylePool;
    // From here on font records belong to file 7. Their numbers mean something just within that
    // file, so they have to be translated when its styles are copied.
    WsAttrLoadBegin(load);
    // The source's fonts: 40 is 24 points, 41 equals the target's 45.
    ASSERT_EQ(Ext(FontRecord(40, 24, "Arial")), kErrOk);
    ASSERT_EQ(Ext(FontRecord(41, 18, "Arial", kFontBold)), kErrOk);
    EXPECT_EQ(FmtFontEntryOf(target, 40)->size, 9) << "the source's fonts stay out of the target while reading";
    // Its styles 17..21 name fonts 40, 41, 50 (never defined), 8 (built-in)
    // and 40 again.
    const uint16_t fonts[] = {40, 41, 50, 8, 40};
    std::vector<uint8_t> page;
    for (int w : {int{kExtStylePage}, 16, 256, 16, 14, 0}) Add16(page, static_cast<uint16_t>(w));
    for (int i = 0; i < 5; ++i) {
        page.push_back(static_cast<uint8_t>(17 + i));
        uint8_t rec[kStyleRecordSize] = {};
        StyleFontIdSet(rec, fonts[i]);
        rec[2] = 3;
        // Makes the five records differ. Slots 17 and 21 both name font 40 and would otherwise be
        // equal, and the last check needs two separate styles with one font.
        rec[3] = static_cast<uint8_t>(i);
        page.insert(page.end(), rec, rec + kStyleRecordSize);
    }
    ASSERT_EQ(Ext(page), kErrOk);
    std::vector<uint8_t> row0 = Bytes({0, 0, 0, 0});
    for (int i = 0; i < 5; ++i) Add32(row0, AttrWithStyle(0x71, static_cast<uint16_t>(17 + i)));
    ASSERT_EQ(Row(row0), kErrOk);
    ASSERT_EQ(WsCombineApplyRange(AddrMake(0, 3, 1), 0, 4), kErrOk);
    WsCombineEnd();
    Begin(kLoadHasStylePool);

    // Reads the style a target cell ended up with and returns its font number. Byte 2 was 3 in
    // every source record, so it shows that translation touches the font number alone.
    auto fontOf = [](int column) {
        uint8_t rec[kStyleRecordSize];
        CellStyleGet(1, 3, column, rec);
        EXPECT_EQ(rec[2], 3) << "the rest of the style is kept";
        return StyleFontId(rec);
    };
    // The target's number for the source's font 40 is not fixed in advance: 40 is taken by the
    // 9-point font, so the test goes by the description found under the new number.
    uint16_t big = fontOf(0);
    const FmtFontDesc* d = FmtFontEntryOf(target, big);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size, 24);
    EXPECT_STREQ(d->face, "Arial");
    EXPECT_EQ(FmtFontEntryOf(target, 40)->size, 9) << "the target's own font 40 is unchanged";
    EXPECT_EQ(fontOf(1), 45) << "an equal font of the target is reused";
    EXPECT_EQ(fontOf(2), 0) << "a font the source never defined becomes the default font";
    EXPECT_EQ(fontOf(3), 8) << "built-in numbers mean the same in every file";
    EXPECT_EQ(fontOf(4), big) << "one source font is one target font";
}

TEST_F(FileRecsTest, OlderFilesCarryOneFormatBytePerCell) {
    const uint8_t bytes[] = {0x02, 0x71, 0xFF, 0x12};
    // The first byte goes to column 3 and the next ones to 4, 5 and 6. A byte replaces the whole
    // low part of the word, protection bit included: 0x02 stays 0x02 and does not become 0x82.
    ASSERT_EQ(RowFormatBytesSet(AddrMake(3, 2, 1), bytes, 4), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 2, 1)), 0x02u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(6, 2, 1)), 0x12u);
}

TEST_F(FileRecsTest, CurrencyWordsGetACurrencyUnlessAnExemptFileKeepsItsStyles) {
    struct Case {
        const char* what;
        uint16_t options;
        uint8_t formatByte;
        bool currency;
    };
    const Case cases[] = {
        {"no style pool", 0, 0, true},
        {"styles kept", kLoadHasStylePool, 0, true},
        {"format 30, styles kept", kLoadHasStylePool, 30, false},
        {"format 32, styles kept", kLoadHasStylePool, 32, false},
        {"format 30, no style pool", 0, 30, true},
        {"format 32, styles ignored", kLoadHasStylePool | kLoadIgnoreStyles, 32, true},
    };
    int row = 0;
    // A file is exempt when both conditions hold: format 30 or 32, and styles that are kept. Each
    // case reads into a row of its own, so the style left by one cannot be taken for the result of
    // the next.
    for (const Case& c : cases) {
        WsAttrLoad load;
        load.sheetCount = 4;
        load.options = c.options;
        load.formatByte = c.formatByte;
        WsAttrLoadBegin(load);
        std::vector<uint8_t> d = Bytes({0, 0, row, 0});
        Add32(d, 0x22);
        ASSERT_EQ(Row(d), kErrOk) << c.what;
        AttrWord w = CellAttrRawGet(AddrMake(0, row, 0));
        EXPECT_EQ(w & 0x7F, 0x22u) << c.what;
        uint8_t rec[kStyleRecordSize];
        CellStyleGet(0, row, 0, rec);
        // The word keeps its currency format in all cases; only byte 12 of the style tells whether
        // a currency was added.
        EXPECT_EQ(rec[12], c.currency ? kCurrencyUs : 0) << c.what;
        ++row;
    }
}

TEST_F(FileRecsTest, SheetDefaultsOfAFileInGroupModeGroupItsSheets) {
    ASSERT_EQ(FileSetWord8(0, 1), kErrOk);
    // Kind 1 carries sheet defaults: here sheet 2, the default word, the label prefix and a text
    // length of 0. It names one sheet, but in group mode its settings reach sheets 0..3.
    std::vector<uint8_t> d = Bytes({2, 1, 0, 0});
    Add32(d, 0x22);
    Add16(d, '^');
    Add16(d, 0);
    ASSERT_EQ(Row(d), kErrOk);
    for (int sh = 0; sh <= 3; ++sh) {
        EXPECT_TRUE(SheetAttrsGrouped(sh)) << sh;
        EXPECT_EQ(SheetAttrDefault(sh) & 0x7F, 0x22u) << sh;
        EXPECT_EQ(SheetLabelPrefix(sh), '^') << sh;
    }
    EXPECT_EQ(SheetDefaultCurrency(2), kCurrencyUs) << "a currency default without a currency byte";
    // A second sheet-defaults record finds the group made.
    ASSERT_EQ(Row(d), kErrOk);
    EXPECT_TRUE(SheetAttrsGrouped(0));
}

TEST_F(FileRecsTest, ACombineThatDropsStylesPassesOverStylePoolRecords) {
    ASSERT_EQ(WsCombineBegin(0, AddrMake(0, 0, 0), AddrMake(1, 1, 0), AddrMake(5, 5, 1), false, false), kErrOk);
    WsAttrLoad load;
    load.file = 7;
    load.sheetCount = 1;
    load.mode = 1;
    WsAttrLoadBegin(load);
    std::vector<uint8_t> page;
    for (int w : {int{kExtStylePage}, 16, 256, 16, 14, 0}) Add16(page, static_cast<uint16_t>(w));
    page.push_back(17);
    for (int i = 0; i < kStyleRecordSize; ++i) page.push_back(i == 12 ? 14 : 0);
    // The pool record is well formed and must not stop the load, even though its contents are
    // dropped.
    EXPECT_EQ(Ext(page), kErrOk);
    std::vector<uint8_t> row0 = Bytes({0, 0, 0, 0});
    Add32(row0, AttrWithStyle(0x02, 17));
    ASSERT_EQ(Row(row0), kErrOk);
    // Applies a single cell instead of a stretch of columns. The source word named style 17; what
    // arrives is 0x02 without any style bits, so it cannot point at an unrelated record in the
    // target's pool.
    ASSERT_EQ(WsCombineApplyCell(AddrMake(5, 5, 1)), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(5, 5, 1)), 0x02u);
    WsCombineEnd();
    Begin(kLoadHasStylePool);
}

TEST_F(FileRecsTest, HeadersAndWholeWordsReadBackAsWritten) {
    // Rows of the default height with a second height or only flags; the
    // top bit of words that are not run-list items.
    const RowHeader headers[] = {{0xFFFF, 11, 2, 0}, {0xFFFF, 0xFFFF, 0, 3}, {40, 30, 2, 1}, {12, 0xFFFF, 2, 0}};
    AttrWord w[kColumns];
    for (AttrWord& x : w) x = kAttrInitial;
    // All words are initial, so the header is the one thing that sets these rows apart from the
    // empty record; a writer looking just at the words would skip them.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(RowAttrWordsSet(0, 10 + i, w, headers[i]), kErrOk);
    FmtLayerOfFile(0)->styleWords[0] = 0x80000044;
    ASSERT_EQ(FmtStyleNameCompose(1, "A", FmtLayerOfFile(0)->styleNames[0]), kErrOk);
    // In a row's run list the top bit announces a count byte. Here it is part of the value, so
    // reading must not strip it or expect a further byte.
    ASSERT_EQ(SheetDefaultSet(1, 0xFFFFFFFFu, 0x80000071), kErrOk);
    std::vector<Rec> first = WriteAll();

    UndoDiscard(kUndoNotRecording);
    AttrTerm();
    StylePoolsReset();
    ASSERT_EQ(AttrInit(false), kErrOk);
    Begin(0);
    ASSERT_EQ(ReadAll(first), kErrOk);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AttrRowHeader(AttrRowRecord(0, 10 + i)), headers[i]) << i;
    EXPECT_EQ(FmtLayerOfFile(0)->styleWords[0], 0x80000044u);
    EXPECT_EQ(SheetAttrDefault(1), 0x80000071u);
    EXPECT_EQ(WriteAll(), first);
}

TEST_F(FileRecsTest, FormatBitsOfAFileWithoutStylesReadBack) {
    // Asking for the pool creates it, although no style is ever added.
    ASSERT_NE(FileStylePool(0), nullptr);
    ASSERT_EQ(CellAttrSet(AddrMake(1, 1, 0), 0x2042), kErrOk);
    std::vector<Rec> first = WriteAll();
    UndoDiscard(kUndoNotRecording);
    AttrTerm();
    StylePoolsReset();
    ASSERT_EQ(AttrInit(false), kErrOk);
    Begin(0);
    ASSERT_EQ(ReadAll(first), kErrOk);
    // Bit 0x2000 lies above the low eleven bits. Read as a file without a pool, the word would
    // shrink to 0x42, so the written file has to show that it has a pool even when the pool is
    // empty.
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 1, 0)), 0x2042u);
}

TEST_F(FileRecsTest, CombiningAFileWithSharedBlocksTakesTheSourceBlocksRows) {
    // Source rows 0..191 of sheet 0; block 2 (rows 128..191) shares block 0.
    ASSERT_EQ(WsCombineBegin(0, AddrMake(0, 0, 0), AddrMake(3, 191, 0), AddrMake(0, 0, 1), false, false), kErrOk);
    WsAttrLoad load;
    load.file = 7;
    load.sheetCount = 1;
    load.mode = 1;
    WsAttrLoadBegin(load);
    std::vector<uint8_t> sb;
    Add16(sb, kExtSharedBlocks);
    // Target sheet 0, first block 2, one block, source sheet 0, block 0. This link is read before
    // any row of block 0, so it must also hold for rows that arrive later.
    for (int x : {0, 2, 1, 0, 0}) sb.push_back(static_cast<uint8_t>(x));
    ASSERT_EQ(Ext(sb), kErrOk);
    std::vector<uint8_t> row5 = Bytes({0, 0, 5, 0});
    Add32(row5, 0x00);
    Add32(row5, 0x41);
    ASSERT_EQ(Row(row5), kErrOk);
    // Row 133 is 2 * 64 + 5, row 5 of the shared block, and takes what was read for source row 5.
    // Row 69 is row 5 of block 1, for which nothing was read.
    for (int r : {5, 128 + 5, 64 + 5}) ASSERT_EQ(WsCombineApplyRange(AddrMake(0, r, 1), 0, 1), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 5, 1)), 0x41u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 128 + 5, 1)), 0x41u) << "a row of the shared block";
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 64 + 5, 1)), kAttrInitial) << "block 1 is its own";
    WsCombineEnd();
    Begin(kLoadHasStylePool);
}

}  // namespace
