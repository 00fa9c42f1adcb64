/*
 * Builds a layer's default state and gives access to its page layout, named-style fields, print
 * ranges and the program-wide table of per-sheet records. Layout values go through the range and
 * word accessors, which check the offset and store numbers low byte first, so the block has the
 * same bytes on any machine. The sheet table and the working page layout are shared by the whole
 * program, while everything else works on the layer or layout passed in.
 */
#include "model/attrs/layer.h"

#include <cstring>

namespace {

SheetLayerRecord* g_sheetLayers[256] = {};
FmtPageLayout g_workingPage;

void PutRect(uint8_t* p, const RangeRect& r) {
    p[0] = r.startColumn;
    p[1] = r.startSheet;
    p[2] = static_cast<uint8_t>(r.startRow);
    p[3] = static_cast<uint8_t>(r.startRow >> 8);
    p[4] = r.endColumn;
    p[5] = r.endSheet;
    p[6] = static_cast<uint8_t>(r.endRow);
    p[7] = static_cast<uint8_t>(r.endRow >> 8);
}

}  // namespace

FmtLayerRecord::FmtLayerRecord() {
    // An empty circular list points at its own head. The links hold this record's address, so a
    // copied layer would point into the old one.
    graphics.next = &graphics;
    graphics.prev = &graphics;
    FmtPageLayoutDefault(&page);
}

void FmtPageLayoutDefault(FmtPageLayout* layout) {
    if (layout == nullptr) return;
    std::memset(layout->bytes, 0, sizeof layout->bytes);
    RangeRect none;
    // The start lies beyond the end, which marks an empty range. Leaving the zeros of the memset
    // would instead describe the first cell of sheet 0.
    none.startColumn = 255;
    none.startSheet = 0;
    none.startRow = 0xFFFF;
    none.endColumn = 0;
    none.endSheet = 0;
    none.endRow = 0;
    FmtPageRangePut(layout, FmtPage::kPrintRange, none);
    FmtPageRangePut(layout, FmtPage::kBorderRows, none);
    FmtPageRangePut(layout, FmtPage::kBorderColumns, none);
    FmtPageWordPut(layout, FmtPage::kPageWidth, 8500);
    FmtPageWordPut(layout, FmtPage::kPageHeight, 11000);
    FmtPageWordPut(layout, FmtPage::kMarginLeft, 500);
    FmtPageWordPut(layout, FmtPage::kMarginRight, 500);
    FmtPageWordPut(layout, FmtPage::kMarginTop, 500);
    FmtPageWordPut(layout, FmtPage::kMarginBottom, 550);
    layout->bytes[FmtPage::kOptions + 4] = 1;
    FmtPageWordPut(layout, FmtPage::kScale, 100);
}

RangeRect FmtPageRangeGet(const FmtPageLayout& layout, uint32_t offset) {
    RangeRect r;
    // The last offset accepted is 71, since 71 + 8 is the block's 79 bytes. Beyond it the caller
    // gets a default-constructed range.
    if (offset + 8 > kFmtPageLayoutBytes) return r;
    const uint8_t* p = layout.bytes + offset;
    r.startColumn = p[0];
    r.startSheet = p[1];
    r.startRow = static_cast<uint16_t>(p[2] | (p[3] << 8));
    r.endColumn = p[4];
    r.endSheet = p[5];
    r.endRow = static_cast<uint16_t>(p[6] | (p[7] << 8));
    return r;
}

void FmtPageRangePut(FmtPageLayout* layout, uint32_t offset, const RangeRect& r) {
    if (layout == nullptr || offset + 8 > kFmtPageLayoutBytes) return;
    PutRect(layout->bytes + offset, r);
}

uint16_t FmtPageWord(const FmtPageLayout& layout, uint32_t offset) {
    if (offset + 2 > kFmtPageLayoutBytes) return 0;
    return static_cast<uint16_t>(layout.bytes[offset] | (layout.bytes[offset + 1] << 8));
}

void FmtPageWordPut(FmtPageLayout* layout, uint32_t offset, uint16_t value) {
    if (layout == nullptr || offset + 2 > kFmtPageLayoutBytes) return;
    layout->bytes[offset] = static_cast<uint8_t>(value);
    layout->bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

const char* FmtStyleBareName(const FmtLayerRecord* layer, int n) {
    if (layer == nullptr || n < 1 || n > kFmtStyleCount) return "";
    // The prefix is two characters: '1' + index and ':' (style 10 begins
    // "::", so the name is not found by looking for the colon).
    const char* field = layer->styleNames[n - 1];
    // A field "3:Money" gives "Money"; one without the colon is returned whole. The result points
    // into the layer and is valid only as long as the layer.
    return field[0] != 0 && field[1] == ':' ? field + 2 : field;
}

AttrWord FmtStyleWord(int file, int n) {
    if (n < 1 || n > kFmtStyleCount) return 0;
    const FmtLayerRecord* layer = FmtLayerOfFile(file);
    return layer != nullptr ? layer->styleWords[n - 1] : 0;
}

ErrCode FmtStyleNameCompose(int n, const char* bare, char out[kFmtStyleNameBytes]) {
    if (n < 1 || n > kFmtStyleCount) return kErrFontNotSet;
    if (bare == nullptr) bare = "";
    size_t length = std::strlen(bare);
    // Ten bytes less the two of the prefix and the terminator leave 7. The checks come before the
    // memset, so a refused name leaves out untouched.
    if (length > kFmtStyleNameBytes - 3) return kErrFontNotSet;
    std::memset(out, 0, kFmtStyleNameBytes);
    // Style 1 gives '1', style 10 gives ':' and style 16 gives '@'.
    out[0] = static_cast<char>('1' + n - 1);
    out[1] = ':';
    std::memcpy(out + 2, bare, length);
    return kErrOk;
}

SheetLayerRecord* SheetLayerGet(int sheet) {
    return sheet >= 0 && sheet < 256 ? g_sheetLayers[sheet] : nullptr;
}

void SheetLayerSet(int sheet, SheetLayerRecord* record) {
    // The old pointer is overwritten, not deleted, so the caller must still hold it if it has to
    // be freed.
    if (sheet >= 0 && sheet < 256) g_sheetLayers[sheet] = record;
}

SheetLayerRecord** SheetLayerTable() { return g_sheetLayers; }

void FmtLayerPrintRangesFree(FmtLayerRecord* layer) {
    if (layer == nullptr) return;
    // The loop variable is a reference so that the slot itself is nulled, which makes a second
    // call harmless.
    for (RangeRecord*& r : layer->printRanges) {
        delete r;
        r = nullptr;
    }
}

FmtPageLayout* FmtPageLayoutWorking() { return &g_workingPage; }
