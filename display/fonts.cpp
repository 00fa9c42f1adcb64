#include "display/fonts.h"

#include <cstring>

#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "platform/gdi/gdi.h"

namespace {

// Copies a face name into a 32-byte field, always terminated.
void CopyFace(char* out, const char* in) {
    std::memset(out, 0, 32);
    if (in == nullptr) return;
    size_t n = strnlen(in, 31);
    std::memcpy(out, in, n);
}

}  // namespace

// ---- measuring, and the font of a cell ----

int FmtFontMeasure(FmtFontMeasureRequest* request) {
    FmtLayer* layer = FmtLayerCurrent();
    if (request == nullptr || layer == nullptr) return 0;
    int n = request->fontId;
    const FmtFontDesc* d = nullptr;
    bool bold = false, italic = false;
    if (n < kFontBuiltinCount) {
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

    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (ic == 0) return 0;
    int dpi = GetDeviceCaps(ic, LOGPIXELSY);
    if (dpi <= 0) dpi = 96;
    LOGFONT lf;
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
    if (strcmp(face, "Wingdings") == 0 || strcmp(face, "ITC Zapf Dingbats") == 0) lf.lfCharSet = SYMBOL_CHARSET;

    int ok = 0;
    HFONT font = CreateFontIndirect(&lf);
    if (font != 0) {
        HGDIOBJ old = SelectObject(ic, font);
        TEXTMETRIC tm;
        if (GetTextMetrics(ic, &tm)) {
            // The line a row needs: the cell plus the font's recommended gap.
            request->height = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
            request->ascent = tm.tmAscent;
            request->descent = tm.tmDescent;
            ok = 1;
        }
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
    return static_cast<uint16_t>((rec[0] | (rec[1] << 8)) & 0x0FFF);
}
}  // namespace

uint16_t CellFontFlags(int column, int row) {
    FmtLayer* layer = FmtLayerCurrent();
    int sheet = FmtCurrentSheet();
    if (layer == nullptr || sheet < 0) return 0;
    if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn) return 0;
    uint16_t id = StyleFontId(sheet, row, column);
    // The font word has the built-in numbers' form: bit 3 bold, bit 4
    // italic, bit 5 underline.
    if (id < kFontBuiltinCount) return static_cast<uint16_t>(id & (kFontBoldBit | kFontItalicBit));
    const FmtFontDesc* d = FmtFontEntryOf(layer, id);
    return d != nullptr ? static_cast<uint16_t>((d->styleFlags & (kFontBold | kFontItalic | kFontUnderline)) << 3) : 0;
}

int CellFontMetric(CellAddr cell, int selector) {
    if (cell == kAddrNone) return 0;
    int sheet = AddrSheet(cell);
    FileId file = FileOfSheet(sheet);
    FmtLayer* layer = file >= 0 ? FmtLayerOfFile(file) : nullptr;
    if (layer == nullptr) return 0;
    const FmtFontDesc* d = FmtFontEntryOf(layer, StyleFontId(sheet, AddrRow(cell), AddrColumn(cell)));
    if (d == nullptr) return 0;
    if (selector == 0) return d->size;
    if (selector == 1) return (d->orientationCode >> 2) & 0x1F;
    return 0;
}
