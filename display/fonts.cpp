/*
 * Turns the font descriptions of a format layer into GDI fonts, and reads the font number out of a
 * cell's style. Measuring and realising pick the description in the same way, but measuring makes
 * a font, reads its metrics and deletes it at once, while realising looks in the list of realised
 * fonts first and adds what it had to create. Stock fonts are kept apart in g_stock, one for each
 * kind. Callers of the realising functions borrow the handles and must not delete them.
 */
#include "display/fonts.h"

#include <cstring>

#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "platform/gdi/gdi.h"

namespace {

// Copies a face name into a 32-byte field, always terminated.
void CopyFace(char* out, const char* in) {
    // Clearing the whole field and copying at most 31 bytes leaves a zero at the end; a null name
    // gives an empty face.
    std::memset(out, 0, 32);
    if (in == nullptr) return;
    size_t n = strnlen(in, 31);
    std::memcpy(out, in, n);
}

}  // namespace

// ---- measuring, and the font of a cell ----

int FmtFontMeasure(FmtFontMeasureRequest* request) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (request == nullptr || layer == nullptr) return 0;
    int n = request->fontId;
    const FmtFontDesc* d = nullptr;
    bool bold = false, italic = false;
    if (n < kFontBuiltinCount) {
        // A built-in number carries its style: the low three bits choose the table entry and
        // higher bits add bold and italic. Number 10, for example, is entry 2 in bold. For larger
        // numbers the style comes from the entry itself.
        d = FmtFontEntryOf(layer, n & 7);
        bold = (n & kFontBoldBit) != 0;
        italic = (n & kFontItalicBit) != 0;
    } else {
        d = FmtFontEntryOf(layer, n);
        if (d != nullptr) {
            bold = (d->styleFlags & kFontBold) != 0;
            italic = (d->styleFlags & kFontItalic) != 0;
        }
    }
    if (d == nullptr) return 0;

    // An information context is enough to measure with, as nothing is drawn. From here on, every
    // path must reach DeleteDC.
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (ic == 0) return 0;
    int dpi = GetDeviceCaps(ic, LOGPIXELSY);
    if (dpi <= 0) dpi = 96;
    LOGFONT lf;
    // Points become pixels, rounded to nearest by the 36: size 10 at 96 dpi gives 996 / 72 = 13.
    // The negative sign asks GDI for that character height without the internal leading.
    lf.lfHeight = static_cast<int16_t>(-((d->size * dpi + 36) / 72));
    lf.lfEscapement = d->escapement;
    lf.lfOrientation = d->orientation;
    lf.lfWeight = bold ? FW_BOLD : 400;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = (d->styleFlags & kFontUnderline) ? 1 : 0;
    lf.lfCharSet = d->charset;
    lf.lfPitchAndFamily = d->pitchFamily;
    const char* face = FmtFontEffectiveFace(d);
    CopyFace(lf.lfFaceName, face);
    // Symbol faces need the symbol character set whatever the description says, or GDI may
    // substitute a text font.
    if (strcmp(face, "Wingdings") == 0 || strcmp(face, "ITC Zapf Dingbats") == 0) lf.lfCharSet = SYMBOL_CHARSET;

    int ok = 0;
    HFONT font = CreateFontIndirect(&lf);
    if (font != 0) {
        HGDIOBJ old = SelectObject(ic, font);
        TEXTMETRIC tm;
        // The request is written only when the metrics were read; on failure its fields keep their
        // old values.
        if (GetTextMetrics(ic, &tm)) {
            // The line a row needs: the cell plus the font's recommended gap.
            request->height = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
            request->ascent = tm.tmAscent;
            request->descent = tm.tmDescent;
            ok = 1;
        }
        // A font must be selected out of the context before it can be deleted.
        if (old != 0) SelectObject(ic, old);
        DeleteObject(font);
    }
    DeleteDC(ic);
    return ok;
}

namespace {
uint16_t StyleFontId(int sheet, int row, int column) {
    uint8_t rec[kStyleRecordSize];
    CellStyleGet(sheet, row, column, rec);
    // The font number is the low 12 bits of the record's first two bytes, low byte first: 0x34 and
    // 0xA1 give 0xA134, hence 0x134.
    return static_cast<uint16_t>((rec[0] | (rec[1] << 8)) & 0x0FFF);
}
}  // namespace

uint16_t CellFontFlags(int column, int row) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    int sheet = FmtCurrentSheet();
    if (layer == nullptr || sheet < 0) return 0;
    // The limits are checked before the style is fetched, so a cell outside the sheet answers 0.
    if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn) return 0;
    uint16_t id = StyleFontId(sheet, row, column);
    // The font word has the built-in numbers' form: bit 3 bold, bit 4
    // italic, bit 5 underline.
    if (id < kFontBuiltinCount) return static_cast<uint16_t>(id & (kFontBoldBit | kFontItalicBit));
    const FmtFontDesc* d = FmtFontEntryOf(layer, id);
    // The entry's flags lie three bits lower than in a built-in number, so the shift moves bold
    // from bit 0 to bit 3.
    return d != nullptr ? static_cast<uint16_t>((d->styleFlags & (kFontBold | kFontItalic | kFontUnderline)) << 3) : 0;
}

int CellFontMetric(CellAddr cell, int selector) {
    if (cell == kAddrNone) return 0;
    int sheet = AddrSheet(cell);
    FileId file = FileOfSheet(sheet);
    // The layer comes from the cell's own file, not from the current sheet, so the answer does not
    // depend on what is selected.
    FmtLayerRecord* layer = file >= 0 ? FmtLayerOfFile(file) : nullptr;
    if (layer == nullptr) return 0;
    const FmtFontDesc* d = FmtFontEntryOf(layer, StyleFontId(sheet, AddrRow(cell), AddrColumn(cell)));
    if (d == nullptr) return 0;
    if (selector == 0) return d->size;
    if (selector == 1) return (d->orientationCode >> 2) & 0x1F;
    return 0;
}

// ---- realising fonts for the screen ----

namespace {

constexpr uint8_t kDeviceScreen = 1;

// A font of 0 means not made yet; scale is the one the font was made at.
struct StockFont {
    HFONT font = 0;
    int scale = 0;
};
StockFont g_stock[2];

HFONT MakeFont(const FmtFontDesc& d, bool bold, bool italic, int angle, int pixels) {
    LOGFONT lf;
    lf.lfHeight = static_cast<int16_t>(-pixels);
    lf.lfEscapement = static_cast<int16_t>(angle);
    // Escapement and orientation get the same angle, as GDI expects in its default graphics mode.
    lf.lfOrientation = static_cast<int16_t>(angle);
    lf.lfWeight = bold ? FW_BOLD : 400;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = 0;
    lf.lfCharSet = d.charset;
    lf.lfPitchAndFamily = d.pitchFamily;
    const char* face = FmtFontEffectiveFace(&d);
    CopyFace(lf.lfFaceName, face);
    if (strcmp(face, "Wingdings") == 0 || strcmp(face, "ITC Zapf Dingbats") == 0) lf.lfCharSet = SYMBOL_CHARSET;
    return CreateFontIndirect(&lf);
}

}  // namespace

HFONT FmtFontRealise(int fontId, int style, int angle, int pixelsPer100Points) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || fontId < 0) return 0;
    const FmtFontDesc* d = nullptr;
    // The style argument can add bold or italic but cannot take away what the font has itself.
    bool bold = (style & 1) != 0, italic = (style & 2) != 0;
    if (fontId < kFontBuiltinCount) {
        d = FmtFontEntryOf(layer, fontId & 7);
        bold = bold || (fontId & kFontBoldBit) != 0;
        italic = italic || (fontId & kFontItalicBit) != 0;
    } else {
        d = FmtFontEntryOf(layer, fontId);
        if (d != nullptr) {
            bold = bold || (d->styleFlags & kFontBold) != 0;
            italic = italic || (d->styleFlags & kFontItalic) != 0;
        }
    }
    if (d == nullptr) return 0;
    // Rounded to nearest: size 10 at 133 pixels per 100 points gives 1380 / 100 = 13. The minimum
    // of 1 matters because GDI takes a height of 0 as a request for its default size.
    int pixels = (d->size * pixelsPer100Points + 50) / 100;
    if (pixels < 1) pixels = 1;
    uint8_t attributes = static_cast<uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0));
    const char* face = FmtFontEffectiveFace(d);
    // The search uses the combined style and the face in effect, so a bold asked for and the
    // font's own bold find the same entry.
    RealFontEntry* e = RealFontFind(static_cast<uint16_t>(fontId), attributes, static_cast<int16_t>(angle),
                                    static_cast<int16_t>(angle), static_cast<int16_t>(pixels), kDeviceScreen, face);
    if (e != nullptr && e->font != 0) return e->font;
    HFONT font = MakeFont(*d, bold, italic, angle, pixels);
    if (font == 0) return 0;
    // The entry must hold the same values as the search above uses; otherwise it would not be
    // found and each repaint would create another font.
    auto* entry = new RealFontEntry;
    entry->font = font;
    entry->fontId = static_cast<uint16_t>(fontId);
    entry->height = static_cast<int16_t>(pixels);
    entry->escapement = static_cast<int16_t>(angle);
    entry->orientation = static_cast<int16_t>(angle);
    entry->attributes = attributes;
    entry->deviceKind = kDeviceScreen;
    CopyFace(entry->face, face);
    RealFontAdd(entry);
    return font;
}

HFONT FontStock(int which, int pixelsPer100Points) {
    if (which != -1 && which != -2) return 0;
    // Kind -1 goes to slot 0 and -2 to slot 1.
    StockFont& s = g_stock[-which - 1];
    if (s.font != 0 && s.scale == pixelsPer100Points) return s.font;
    // A change of scale deletes the old font, so a handle from an earlier call must not be kept
    // across it.
    if (s.font != 0) DeleteObject(s.font);
    FmtFontDesc d;
    d.size = which == -1 ? 10 : 9;
    d.pitchFamily = 34;
    d.charset = 1;
    CopyFace(d.face, "Arial");
    int pixels = (d.size * pixelsPer100Points + 50) / 100;
    // If creation fails, the slot holds 0 and the next call tries again.
    s.font = MakeFont(d, false, false, 0, pixels < 1 ? 1 : pixels);
    s.scale = pixelsPer100Points;
    return s.font;
}

void FontStockFree() {
    for (StockFont& s : g_stock) {
        if (s.font != 0) DeleteObject(s.font);
        // Clearing the slot prevents a second deletion and lets a later FontStock call make the
        // font anew.
        s = StockFont{};
    }
}
