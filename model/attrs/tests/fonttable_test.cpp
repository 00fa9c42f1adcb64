// The font tables of the files' format layers: default fonts and their
// variants, finding and storing descriptions, marks, growth, copies between
// layers, realised fonts, the eight save faces, and layers that live and
// die with their file's record.
#include "model/attrs/fonttable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "platform/gdi/gdi.h"
#include "testsupport/font_fixture.h"

namespace {

using testsupport::FontDesc;

// The description of default font n as a new table makes it.
FmtFontDesc DefaultDesc(int n) {
    static const int sizes[8] = {12, 14, 24, 6, 8, 10, 12, 12};
    static const uint8_t families[8] = {0, 0, 0, 1, 1, 1, 1, 3};
    return FontDesc(sizes[n], families[n]);
}

// Two open files: file 0 with sheets 0-1, file 1 with sheet 2; sheet 0 is
// the current format-layer sheet.
class FontTableTest : public testsupport::FontTableFixture {
protected:
    static bool Marked(FmtLayerRecord* layer, int n) { return FmtFontNextMarked(layer, n - 1) == n; }

    void SetCellFont(int column, int row, int sheet, uint16_t fontId) {
        uint8_t rec[kStyleRecordSize] = {};
        uint8_t keep[kStyleRecordSize] = {};
        rec[0] = static_cast<uint8_t>(fontId & 0xFF);
        rec[1] = static_cast<uint8_t>(fontId >> 8);
        CellAddr a = AddrMake(column, row, sheet);
        ASSERT_EQ(RangeSetStyle(RangeMake(a, a), rec, keep), kErrOk);
    }
};

TEST_F(FontTableTest, NewTableHoldsTheDefaultsTheirVariantsAndACopyOfTheFirst) {
    EXPECT_EQ(FmtFontCapacity(layer_), 64);
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const FmtFontDesc* d = FmtFontEntry(n);
        ASSERT_NE(d, nullptr);
        FmtFontDesc want = DefaultDesc(n);
        EXPECT_EQ(std::memcmp(d, &want, sizeof want), 0);
        EXPECT_EQ(FmtNumberedFont(layer_, n), n);
        for (int v = n + 8; v < 32; v += 8) EXPECT_EQ(FmtFontEntry(v), d);
        EXPECT_TRUE(Marked(layer_, n));
    }
    EXPECT_EQ(FmtFontEntry(32), FmtFontEntry(0));
    EXPECT_EQ(FmtFontEntry(33), nullptr);
    EXPECT_EQ(FmtNumberedFont(layer_, 8), -1);
    // Getters: the slot's fields, the defaults for a free slot.
    EXPECT_EQ(FmtFontSize(2), 24);
    EXPECT_EQ(FmtFontFamily(7), 3);
    EXPECT_EQ(FmtFontSize(40), 12);
    EXPECT_EQ(FmtFontSize2(40), 14);
    EXPECT_EQ(FmtFontEntry(64), nullptr);
    EXPECT_EQ(FmtFontEntry(-1), nullptr);
}

TEST_F(FontTableTest, LayersFollowTheSelectedSheetsFile) {
    EXPECT_EQ(FmtCurrentSheet(), 0);
    EXPECT_EQ(FmtSheetSelect(0), 0);
    EXPECT_EQ(FmtSheetSelect(1), 1);   // same file, other sheet
    EXPECT_EQ(FmtLayerCurrent(), layer_);
    EXPECT_EQ(FmtSheetSelect(2), 1);
    FmtLayerRecord* other = FmtLayerCurrent();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, layer_);
    EXPECT_EQ(FmtLayerOfFile(second_), other);

    // No file holds sheet 9: no layer, so lookups give their defaults.
    EXPECT_EQ(FmtSheetSelect(9), 1);
    EXPECT_EQ(FmtLayerCurrent(), nullptr);
    EXPECT_EQ(FmtCurrentSheet(), -1);
    FmtFontDesc d = FontDesc(11);
    EXPECT_EQ(FmtFontFind(&d, 0), -1);
    EXPECT_EQ(FmtFontEntry(0), nullptr);
    EXPECT_EQ(FmtFontSize(0), 12);
    EXPECT_EQ(FmtFontSize2(0), 14);
    EXPECT_EQ(FmtFontFamily(7), 0);
    FmtFontSetSize(0, 99);   // nothing to set
    EXPECT_EQ(FmtLayerOfFile(57), nullptr);

    // Freeing the current layer leaves none current.
    FmtSheetSelect(2);
    FmtLayerFree(second_);
    EXPECT_EQ(FmtLayerCurrent(), nullptr);
    EXPECT_EQ(FmtCurrentSheet(), -1);
}

TEST_F(FontTableTest, FindReturnsTheSameSlotForAnEqualDescription) {
    FmtFontDesc d = FontDesc(11, 0, "Courier New");
    EXPECT_EQ(FmtFontFind(&d, 0), 33);   // 32 is the first default font's copy
    EXPECT_EQ(FmtFontFind(&d, 0), 33);
    EXPECT_TRUE(Marked(layer_, 33));
    // The first default font: its own number when built-ins are skipped.
    FmtFontDesc first = DefaultDesc(0);
    EXPECT_EQ(FmtFontFind(&first, 0), 32);
    EXPECT_EQ(FmtFontFind(&first, 1), 0);
    FmtFontDesc third = DefaultDesc(2);
    EXPECT_EQ(FmtFontFind(&third, 1), 2);
    EXPECT_EQ(FmtFontFind(nullptr, 0), -1);
}

TEST_F(FontTableTest, BuiltinNumbersCarryBoldAndItalicOfTheDescription) {
    // Stored at 2 | bold: the base slot takes it, its variants share it.
    FmtFontDesc boldItalic = FontDesc(20, 1, "", kFontBold | kFontItalic);
    EXPECT_EQ(FmtFontSetAt(layer_, 10, &boldItalic), 26);
    for (int v : {2, 10, 18, 26}) EXPECT_EQ(FmtFontEntry(v)->size, 20) << v;
    EXPECT_EQ(FmtFontFind(&boldItalic, 1), 26);
    FmtFontDesc italic = FontDesc(21, 1, "", kFontItalic);
    EXPECT_EQ(FmtFontSet(3, &italic), 19);
    EXPECT_EQ(FmtFontFind(&italic, 1), 19);
    // Above 32 the number is the slot.
    FmtFontDesc bold = FontDesc(22, 0, "", kFontBold);
    EXPECT_EQ(FmtFontFind(&bold, 0), 33);
    EXPECT_EQ(FmtFontSetAt(layer_, -1, &bold), -1);
    EXPECT_EQ(FmtFontSetAt(nullptr, 40, &bold), -1);
    EXPECT_EQ(FmtFontSetAt(layer_, 40, nullptr), -1);
}

TEST_F(FontTableTest, FindWithBuiltinsFillsAFreeBaseSlotAndItsVariants) {
    FmtLayerFontsFree(layer_);
    ASSERT_EQ(FmtFontTableGrow(layer_, 0), 64);
    ASSERT_EQ(FmtFontEntry(0), nullptr);
    FmtFontDesc d = FontDesc(9, 0, "", kFontBold | kFontItalic);
    EXPECT_EQ(FmtFontFind(&d, 1), 24);
    const FmtFontDesc* base = FmtFontEntry(0);
    ASSERT_NE(base, nullptr);
    for (int v : {8, 16, 24}) EXPECT_EQ(FmtFontEntry(v), base);
    FmtFontDesc e = FontDesc(10);
    EXPECT_EQ(FmtFontFind(&e, 1), 1);
}

TEST_F(FontTableTest, StoringANumberedFontLeavesNumbersSharingItsBlockAlone) {
    // Slot 32 shares slot 0's block: it keeps the first default font.
    FmtFontDesc big = FontDesc(30);
    EXPECT_EQ(FmtFontSetAt(layer_, 0, &big), 0);
    EXPECT_EQ(FmtFontEntry(0)->size, 30);
    EXPECT_EQ(FmtFontEntry(8)->size, 30);
    EXPECT_EQ(FmtFontEntry(32)->size, 12);
    FmtFontDesc first = DefaultDesc(0);
    EXPECT_EQ(FmtFontFind(&first, 0), 32);

    // A sheet-default alias points 0, 8, 16, 24 at a font of its own number.
    FmtFontDesc sheetDefault = FontDesc(16, 1);
    ASSERT_EQ(FmtFontFind(&sheetDefault, 0), 33);
    FmtFontDefaultAlias(layer_, 33);
    for (int v : {0, 8, 16, 24}) EXPECT_EQ(FmtFontEntry(v), FmtFontEntry(33)) << v;
    EXPECT_EQ(FmtFontFind(&first, 1), 32);
    EXPECT_EQ(FmtFontFind(&sheetDefault, 1), 0);
    // Storing slot 0 now must not rewrite font 33.
    FmtFontDesc other = FontDesc(17);
    FmtFontSet(0, &other);
    EXPECT_EQ(FmtFontEntry(33)->size, 16);
    EXPECT_EQ(FmtFontFind(&sheetDefault, 0), 33);
    // A free slot gives no alias.
    FmtFontDefaultAlias(layer_, 50);
    EXPECT_EQ(FmtFontEntry(0)->size, 17);
}

TEST_F(FontTableTest, MarksFilterTheSearch) {
    FmtFontDesc d = FontDesc(11);
    ASSERT_EQ(FmtFontFind(&d, 0), 33);
    FmtFontMarksClear();
    EXPECT_EQ(FmtFontNextMarked(layer_, -1), -1);
    // An unmarked slot is never found: an equal description gets a second slot.
    EXPECT_EQ(FmtFontFind(&d, 0), 34);
    FmtFontMarkUsed(33);
    FmtFontMarkUsed(5000);   // beyond the table: ignored
    EXPECT_EQ(FmtFontNextMarked(layer_, -1), 33);
    EXPECT_EQ(FmtFontNextMarked(layer_, 33), 34);
    EXPECT_EQ(FmtFontNextMarked(layer_, 34), -1);
    EXPECT_EQ(FmtFontNextMarked(nullptr, 0), -1);
}

TEST_F(FontTableTest, ChangedFieldsAreFoundOnlyAfterRehash) {
    FmtFontDesc d = FontDesc(11);
    ASSERT_EQ(FmtFontFind(&d, 0), 33);
    FmtFontSetSize(33, 13);
    FmtFontSetSize2(33, 13);
    FmtFontDesc moved = FontDesc(13);
    FmtFontMarkUsed(33);
    EXPECT_EQ(FmtFontFind(&moved, 0), 34);   // stale hash
    FmtFontSetSize(34, 15);
    FmtFontSetSize2(34, 15);
    FmtFontRehash(33);
    EXPECT_EQ(FmtFontFind(&moved, 0), 33);

    // A numbered font's rehash reaches its variants, keeping the mark.
    FmtFontSetSize(3, 7);
    FmtFontSetFamily(3, 2);
    FmtFontSetEscapement(3, 900);
    FmtFontRehash(3);
    FmtFontDesc third = *FmtFontEntry(3);
    EXPECT_EQ(third.escapement, 900);
    EXPECT_EQ(FmtFontFind(&third, 1), 3);
    EXPECT_EQ(FmtFontNextMarked(layer_, 10), 11);
}

TEST_F(FontTableTest, TableGrowsBy64UpTo4096Slots) {
    int n = -1;
    for (int i = 0; i < kFontTableMax - 33; ++i) {   // slots 33 to 4095
        FmtFontDesc d = FontDesc(100 + i);
        n = FmtFontFind(&d, 0);
        ASSERT_GE(n, 0) << i;
        if (n == 64) {
            EXPECT_EQ(FmtFontCapacity(layer_), 128);
        }
    }
    EXPECT_EQ(n, kFontTableMax - 1);
    EXPECT_EQ(FmtFontCapacity(layer_), kFontTableMax);
    FmtFontDesc more = FontDesc(9000);
    EXPECT_EQ(FmtFontFind(&more, 0), -1);
    EXPECT_EQ(FmtFontCapacity(layer_), kFontTableMax);
    EXPECT_EQ(FmtFontSetAt(layer_, kFontTableMax, &more), -1);
    EXPECT_EQ(FmtFontTableGrow(layer_, kFontTableMax), -1);
    // Copying into the full table reports a full table.
    FmtLayerRecord* other = FmtLayerOfFile(second_);
    FmtFontDesc fresh = FontDesc(9001);
    ASSERT_EQ(FmtFontSetAt(other, 40, &fresh), 40);
    int out = -1;
    EXPECT_EQ(FmtFontCopy(other, 40, layer_, &out), kErrFontTableFull);
}

TEST_F(FontTableTest, SetAtBeyondTheTableGrowsIt) {
    FmtFontDesc d = FontDesc(11);
    EXPECT_EQ(FmtFontSetAt(layer_, 100, &d), 100);
    EXPECT_EQ(FmtFontCapacity(layer_), 128);
    EXPECT_EQ(FmtFontFind(&d, 0), 100);
    EXPECT_EQ(FmtFontTableGrow(layer_, 130), 192);
}

TEST_F(FontTableTest, CopyFindsOrAddsInTheTargetLayer) {
    FmtLayerRecord* target = FmtLayerOfFile(second_);
    ASSERT_NE(target, nullptr);
    FmtFontDesc d = FontDesc(9, 2, "Courier New");
    ASSERT_EQ(FmtFontFind(&d, 0), 33);
    FmtFontDesc filler = FontDesc(50);
    ASSERT_EQ(FmtFontSetAt(target, 33, &filler), 33);

    int out = -1;
    EXPECT_EQ(FmtFontCopy(layer_, 33, target, &out), kErrOk);
    EXPECT_EQ(out, 34);
    EXPECT_EQ(std::memcmp(FmtFontEntryOf(target, 34), &d, sizeof d), 0);
    EXPECT_EQ(FmtLayerCurrent(), layer_);
    EXPECT_EQ(FmtFontCopy(layer_, 33, target, &out), kErrOk);
    EXPECT_EQ(out, 34);

    // A variant number carries its bold and italic into the copy.
    EXPECT_EQ(FmtFontCopy(layer_, 2 | kFontBoldBit | kFontItalicBit, target, &out), kErrOk);
    EXPECT_EQ(out, 35);
    EXPECT_EQ(FmtFontEntryOf(target, 35)->size, 24);
    EXPECT_EQ(FmtFontEntryOf(target, 35)->styleFlags, kFontBold | kFontItalic);

    // An unmarked equal font in the target is not reused, the copy is marked.
    FmtSheetSelect(2);
    FmtFontMarksClear();
    FmtSheetSelect(0);
    EXPECT_EQ(FmtFontCopy(layer_, 33, target, &out), kErrOk);
    EXPECT_EQ(out, 36);
    EXPECT_TRUE(Marked(target, 36));

    EXPECT_EQ(FmtFontCopy(nullptr, 33, target, &out), kErrFontLayerMissing);
    EXPECT_EQ(FmtFontCopy(layer_, 33, nullptr, &out), kErrFontLayerMissing);
    EXPECT_EQ(FmtFontCopy(layer_, 50, target, &out), kErrFontLayerMissing);   // free slot
}

TEST_F(FontTableTest, DescriptionHelpers) {
    FmtFontDesc d = FontDesc(10);
    d.size = 77;
    FmtFontDescSans(&d);
    EXPECT_EQ(d.familyCode, 0);
    EXPECT_EQ(d.pitchFamily, 34);
    EXPECT_STREQ(d.face, "Arial MT");
    EXPECT_EQ(d.size, 77);
    FmtFontDescSerif(&d);
    EXPECT_EQ(d.familyCode, 1);
    EXPECT_EQ(d.pitchFamily, 18);
    EXPECT_STREQ(d.face, "TimesNewRomanPS");
    EXPECT_EQ(d.face[16], '\0');
    FmtFontDescSans(nullptr);

    EXPECT_EQ(FaceNameSum(""), 0);
    EXPECT_EQ(FaceNameSum(nullptr), 0);
    EXPECT_EQ(FaceNameSum("AB"), 'A' + 'B');
    EXPECT_EQ(FaceNameSum("\xFF\x02"), 1);   // 8-bit sum

    FmtFontDesc zero;
    EXPECT_EQ(FmtFontHash(&zero), 0);
    zero.face[0] = static_cast<char>(0xFF);
    zero.size = 2;
    EXPECT_EQ(FmtFontHash(&zero), (0xFF + 2) & 0x7F);

    int n = FmtFontBold12();
    ASSERT_GE(n, 32);
    const FmtFontDesc* b = FmtFontEntry(n);
    EXPECT_EQ(b->size, 12);
    EXPECT_EQ(b->lineSize, 12);
    EXPECT_EQ(b->styleFlags, kFontBold);
    EXPECT_EQ(b->textColour, 255);
    EXPECT_EQ(b->colourFlags, 1);
    EXPECT_EQ(b->charset, 1);
    EXPECT_STREQ(b->face, FmtFontFamilyFace(0));
    EXPECT_EQ(FmtFontBold12(), n);
    EXPECT_NE(FmtFontForSize(12, 0, 255), n);
}

// ---- realised fonts ----

RealFontEntry* NewReal(uint16_t id, const char* face = "Arial", bool withFont = true) {
    auto* e = new RealFontEntry;
    e->fontId = id;
    e->height = 40;
    e->deviceKind = 1;
    std::strncpy(e->face, face, sizeof e->face - 1);
    if (withFont) {
        LOGFONT lf;
        lf.lfHeight = -16;
        std::strcpy(lf.lfFaceName, "Arial");
        e->font = CreateFontIndirect(&lf);
    }
    return e;
}

RealFontEntry* FindReal(uint16_t id, const char* face = "Arial") { return RealFontFind(id, 0, 0, 0, 40, 1, face); }

TEST_F(FontTableTest, RealisedFontsAreKeptMostRecentlyUsedAndEvicted) {
    HFONT fonts[32] = {};
    for (uint16_t id = 100; id < 132; ++id) {
        RealFontEntry* e = NewReal(id);
        fonts[id - 100] = e->font;
        ASSERT_NE(e->font, 0);
        ASSERT_EQ(RealFontAdd(e), 1);
    }
    // Using 100 makes it the newest; the next add evicts 101 instead.
    ASSERT_NE(FindReal(100), nullptr);
    ASSERT_EQ(RealFontAdd(NewReal(200)), 1);
    EXPECT_EQ(FindReal(101), nullptr);
    EXPECT_FALSE(DeleteObject(fonts[1]));   // its GDI font went with it
    for (uint16_t id = 102; id < 132; ++id) EXPECT_NE(FindReal(id), nullptr) << id;
    EXPECT_NE(FindReal(100), nullptr);
    EXPECT_NE(FindReal(200), nullptr);
    EXPECT_EQ(FindReal(200)->nameSum, FaceNameSum("Arial"));

    // Other heights, attributes or devices are other fonts.
    EXPECT_EQ(RealFontFind(100, 0, 0, 0, 41, 1, "Arial"), nullptr);
    EXPECT_EQ(RealFontFind(100, 1, 0, 0, 40, 1, "Arial"), nullptr);
    EXPECT_EQ(RealFontFind(100, 0, 0, 0, 40, 2, "Arial"), nullptr);

    // Invalidation makes the entry stale and deletes its GDI font.
    RealFontEntry* e = FindReal(105);
    HFONT font = e->font;
    RealFontInvalidate(105);
    EXPECT_EQ(e->fontId, kRealFontStale);
    EXPECT_EQ(e->font, 0);
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(FindReal(105), nullptr);
}

TEST_F(FontTableTest, RealisedFontFacesCountOnlyForTheSheetDefaultNumbers) {
    ASSERT_EQ(RealFontAdd(NewReal(40, "Arial", false)), 1);
    EXPECT_NE(FindReal(40, "Times New Roman"), nullptr);
    for (uint16_t id : {0, 8, 16, 24}) {
        ASSERT_EQ(RealFontAdd(NewReal(id, "Arial", false)), 1);
        EXPECT_EQ(FindReal(id, "Times New Roman"), nullptr) << id;
        EXPECT_NE(FindReal(id, "Arial"), nullptr) << id;
    }
    RealFontInvalidateDefault();
    EXPECT_EQ(FindReal(0, "Arial"), nullptr);
    EXPECT_NE(FindReal(8, "Arial"), nullptr);
}

TEST_F(FontTableTest, StoringADescriptionInvalidatesItsRealisedFonts) {
    ASSERT_EQ(RealFontAdd(NewReal(33)), 1);
    ASSERT_EQ(RealFontAdd(NewReal(2 | kFontBoldBit)), 1);
    FmtFontDesc d = FontDesc(11);
    ASSERT_EQ(FmtFontFind(&d, 0), 33);
    EXPECT_EQ(FindReal(33), nullptr);
    FmtFontDesc bold = FontDesc(15, 0, "", kFontBold);
    ASSERT_EQ(FmtFontSetAt(layer_, 2, &bold), 10);
    EXPECT_EQ(FindReal(10), nullptr);
}

TEST_F(FontTableTest, RealisedFontsBelongToTheCurrentLayer) {
    ASSERT_EQ(RealFontAdd(NewReal(50)), 1);
    FmtSheetSelect(2);
    EXPECT_EQ(FindReal(50), nullptr);
    FmtSheetSelect(0);
    EXPECT_NE(FindReal(50), nullptr);
    RealFontListFree(layer_);
    EXPECT_EQ(FindReal(50), nullptr);
    FmtSheetSelect(9);   // no layer: an entry is given back
    EXPECT_EQ(RealFontAdd(NewReal(51)), 0);
    EXPECT_EQ(RealFontFind(51, 0, 0, 0, 40, 1, "Arial"), nullptr);
}

// ---- the eight save faces ----

TEST_F(FontTableTest, SaveFacesMapMarkedFontsToEightFaces) {
    EXPECT_EQ(SaveFaceMapGet(1), 0);   // no map yet
    FmtFontDesc big = FontDesc(16, 0, "Arial");
    FmtFontDesc dingbats = FontDesc(10, 0, "Wingdings");
    FmtFontDesc helv = FontDesc(24, 0, "Helv");
    ASSERT_EQ(FmtFontFind(&big, 0), 33);
    ASSERT_EQ(FmtFontFind(&dingbats, 0), 34);
    ASSERT_EQ(FmtFontFind(&helv, 0), 35);
    FmtFontMarksClear();
    for (int n : {1, 8, 33, 34, 35}) FmtFontMarkUsed(n);
    ASSERT_EQ(SaveFaceTableBuild(), 1);
    EXPECT_EQ(SaveFaceMapGet(1), 1);    // the face of numbered font 2
    EXPECT_EQ(SaveFaceMapGet(8), 0);    // bold of font 1: same size and family
    EXPECT_EQ(SaveFaceMapGet(33), 2);   // no 16-point sans-serif face: the first free face
    EXPECT_EQ(SaveFaceMapGet(34), 3);   // another face than Arial or Helv counts apart
    EXPECT_EQ(SaveFaceMapGet(35), 4);   // Helv is sans-serif, but the 24-point face went to 33
    EXPECT_EQ(SaveFaceMapGet(2), 0);    // not marked
    EXPECT_EQ(SaveFaceMapGet(5000), 0);
    EXPECT_EQ(SaveFaceSlotFor(50), 0);  // free slot
    SaveFaceTableFree();
    EXPECT_EQ(SaveFaceMapGet(33), 0);
}

TEST_F(FontTableTest, SaveFacesWhenAllEightAreUsed) {
    FmtFontDesc courier = FontDesc(40, 2, "Courier New");
    FmtFontDesc times = FontDesc(11, 1, "Times New Roman");
    ASSERT_EQ(FmtFontFind(&courier, 0), 33);
    ASSERT_EQ(FmtFontFind(&times, 0), 34);
    FmtFontMarksClear();
    for (int n = 1; n < 8; ++n) FmtFontMarkUsed(n);
    FmtFontMarkUsed(33);
    FmtFontMarkUsed(34);
    ASSERT_EQ(SaveFaceTableBuild(), 1);
    for (int n = 1; n < 8; ++n) EXPECT_EQ(SaveFaceMapGet(n), n);
    EXPECT_EQ(SaveFaceMapGet(33), 0);   // no face of its family
    EXPECT_EQ(SaveFaceMapGet(34), 5);   // first of the nearest serif sizes (10 and 12)

    // A grown table is mapped in full on the next build.
    FmtFontDesc wide = FontDesc(10, 1, "Times");
    ASSERT_EQ(FmtFontSetAt(layer_, 300, &wide), 300);
    ASSERT_EQ(SaveFaceTableBuild(), 1);
    EXPECT_EQ(SaveFaceMapGet(300), 5);

    FmtSheetSelect(9);
    EXPECT_EQ(SaveFaceTableBuild(), 0);
}

}  // namespace

// A file's fonts live with its record: an undone close brings them back,
// and a file opened later under a number used before starts afresh.
TEST_F(FontTableTest, FontsLiveAndDieWithTheFilesRecord) {
    FmtLayerRecord* second = FmtLayerOfFile(second_);
    ASSERT_NE(second, nullptr);
    FmtFontDesc d = FontDesc(17, 1, "Courier");
    ASSERT_EQ(FmtFontSetAt(second, 40, &d), 40);
    FileListUndoRegister();
    UndoBeginCommand();
    ASSERT_EQ(FileRemove(second_), kErrOk);
    EXPECT_EQ(FmtLayerOfFile(second_), nullptr);
    ASSERT_EQ(UndoCommand(), kErrOk);
    ASSERT_TRUE(FileIsOpenNumber(second_));
    EXPECT_EQ(FmtLayerOfFile(second_), second);
    ASSERT_NE(FmtFontEntryOf(second, 40), nullptr);
    EXPECT_EQ(FmtFontEntryOf(second, 40)->size, 17);

    ASSERT_EQ(FmtFontSetAt(layer_, 41, &d), 41);
    FileListReset();
    FmtLayerRecord* fresh = FmtLayerOfFile(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(FmtFontEntryOf(fresh, 41), nullptr);
    EXPECT_EQ(FmtLayerCurrent(), nullptr);
}

namespace {

TEST_F(FontTableTest, DetachedLayersBelongToNoFile) {
    FmtLayerRecord* detached = FmtLayerNewDetached();
    ASSERT_NE(detached, nullptr);
    // The default table, as a file's layer has it.
    EXPECT_EQ(FmtFontCapacity(detached), 64);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(FmtNumberedFont(detached, n), n);
    ASSERT_NE(FmtFontEntryOf(detached, 2), nullptr);
    EXPECT_EQ(FmtFontEntryOf(detached, 2)->size, 24);
    // Its fonts go into a file's layer only by copying.
    FmtFontDesc d = FontDesc(24, 0, "Arial");
    ASSERT_EQ(FmtFontSetAt(detached, 40, &d), 40);
    EXPECT_EQ(FmtFontEntryOf(layer_, 40), nullptr);
    int out = -1;
    ASSERT_EQ(FmtFontCopy(detached, 40, layer_, &out), kErrOk);
    ASSERT_NE(FmtFontEntryOf(layer_, out), nullptr);
    EXPECT_EQ(FmtFontEntryOf(layer_, out)->size, 24);
    // Selecting sheets never makes it current; deleting it leaves the
    // current layer alone, and a file's layer is not deleted this way.
    FmtLayerDeleteDetached(detached);
    EXPECT_EQ(FmtLayerCurrent(), layer_);
    FmtLayerDeleteDetached(layer_);
    FmtLayerDeleteDetached(nullptr);
    EXPECT_EQ(FmtLayerOfFile(0), layer_);
    EXPECT_EQ(FmtFontEntryOf(layer_, out)->size, 24);
}

}  // namespace
