/*
 * Turns the packed style bytes of one cell into a short readable line, and keeps the names and
 * drawing attributes of a layer's fonts up to date. PanelCellFormatText decodes the bytes and
 * decides which items apply, while PanelFormatItem owns the separators and the cut-off. Font
 * upkeep runs from LayerFontRefresh through LayerFontNameSet and FontClassify to the rehash. The
 * code works on the currently selected layer, so a routine that visits another sheet selects it
 * first and restores the earlier selection before it returns.
 */
#include "display/layer/celldesc.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/muldiv.h"
#include "core/files/openfiles.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/celltext.h"
#include "model/attrs/attrs.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"

namespace {

// One set of names serves all layers, so it describes the layer that was refreshed last. Entries
// are empty until they are first set.
char g_fontNames[kStandardFontCount][kStandardFontNameBytes] = {};

// One item of the description: a text of the module's text file, then a
// number when it has one.
void Item(PanelFormatLine* line, int textId, const std::string& number = std::string()) {
    std::string t = FmtText(textId);
    t += number;
    PanelFormatItem(line, t.c_str());
}

std::string Two(int n) {
    char b[3];
    PanelTwoDigits(n, b);
    return b;
}

}  // namespace

int PanelFormatItem(PanelFormatLine* line, const char* text) {
    if (line == nullptr || line->stopped || text == nullptr) return 0;
    const char* sep = line->started ? " " : "{";
    // The test looks at what is already written, so an item may itself run past 60. At length 58 a
    // ten-character item is written whole (69 with its blank), and the next call writes "..." and
    // stops the line.
    bool tooLong = line->length > kPanelFormatStopAfter;
    const char* body = tooLong ? "..." : text;
    int n = static_cast<int>(std::strlen(sep) + std::strlen(body));
    // An item that does not fit is dropped whole and the line stays open, so a shorter one can
    // still follow. This also means snprintf never cuts, and n is exactly what it wrote.
    if (line->length + n > kPanelFormatLineMax) return 0;
    std::snprintf(line->text + line->length, static_cast<size_t>(kPanelFormatLineMax + 1 - line->length), "%s%s", sep,
                  body);
    line->length += n;
    line->started = true;
    line->stopped = tooLong;
    return n;
}

void PanelTwoDigits(int n, char out[3]) {
    // The second remainder brings negative numbers into 0-99, so both digits stay valid: 107 gives
    // "07" and -3 gives "97".
    int v = ((n % 100) + 100) % 100;
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
    out[2] = 0;
}

int PanelCellFormatText(CellAddr cell, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    out[0] = 0;
    const int sheet = AddrSheet(cell);
    const int row = AddrRow(cell);
    const int column = AddrColumn(cell);
    const int previous = FmtCurrentSheet();
    // From here on every return must select the previous sheet again, or the caller would go on
    // with another sheet's layer.
    FmtSheetSelect(sheet);
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || layer->slots == nullptr) {
        FmtSheetSelect(previous);
        return 0;
    }
    PanelFormatLine line;
    const uint16_t height = RowHeightGet(sheet, row);
    // Bit 15 decides whether the height is mentioned, and only the low byte is printed: 0x8014
    // shows 20.
    if (height & 0x8000) Item(&line, 3348, std::to_string(height & 0xFF));
    // The page reference of a break needs the print module's page data;
    // the mark itself is written.
    switch (FmtPrintBreakKind(cell)) {
    case 1:
    case 5: Item(&line, 3349); break;
    case 2:
    case 3:
    case 6: Item(&line, 3350); break;
    default: break;
    }

    uint8_t st[14] = {};
    CellStyleGet(sheet, row, column, st);
    // The low 12 bits are the font number and the top three the underline: 0x2003 is font 3 with
    // underline 1.
    const uint16_t word0 = static_cast<uint16_t>(st[0] | (st[1] << 8));
    const int font = word0 & 0x0FFF;
    if (font != 0) {
        const FmtFontDesc* d = FmtFontEntry(font);
        if (d != nullptr) {
            // The face may fill its field without a terminating zero, hence the bounded length.
            std::string face(d->face, strnlen(d->face, sizeof d->face));
            if (face.empty()) face = FmtFontEffectiveFace(d);
            PanelFormatItem(&line, (face + " " + std::to_string(d->size)).c_str());
            if ((d->colourFlags & 1) && d->textColour != 255) Item(&line, 3351, std::to_string(d->textColour));
        }
        // Below kFontBuiltinCount the font number itself carries bold and italic bits, so they
        // show even when no descriptor is found.
        const bool builtin = font < kFontBuiltinCount;
        const uint8_t flags = d != nullptr ? d->styleFlags : 0;
        if ((builtin && (font & kFontBoldBit)) || (flags & kFontBold)) Item(&line, 3352);
        if ((builtin && (font & kFontItalicBit)) || (flags & kFontItalic)) Item(&line, 3353);
    }
    if (int underline = word0 >> 13) Item(&line, 3354, std::to_string(underline));
    // The pattern sits above two low bits, and bit 0 separately switches on the colour in st[3].
    // With st[4] = 0x0D the pattern is 3 and item 3358 is written too.
    if (int pattern = st[4] >> 2) {
        Item(&line, 3359, std::to_string(pattern));
        Item(&line, 3357, std::to_string(st[2]));
    }
    if (st[4] & 1) Item(&line, 3358, std::to_string(st[3]));
    if (int v = st[5] & 3) Item(&line, 3360, std::to_string(v));
    if (int h = (st[5] >> 2) & 7) Item(&line, 3361, std::to_string(h));
    const uint16_t word6 = static_cast<uint16_t>(st[6] | (st[7] << 8));
    const uint16_t word8 = static_cast<uint16_t>(st[8] | (st[9] << 8));
    // Styles take four bits and colours five, and some colours straddle two bytes, hence the
    // joined words. With st[8] = 0xE0, st[9] = 0 and style 2 in st[11], the first border reads
    // "207": style 2, colour 07.
    struct Border {
        int text;
        int style;
        int colour;
    } borders[] = {
        {3363, st[11] & 0x0F, (word8 >> 5) & 0x1F},
        {3364, st[10] & 0x0F, (st[7] >> 2) & 0x1F},
        {3365, st[10] >> 4, word8 & 0x1F},
        {3366, (st[9] >> 2) & 0x0F, (word6 >> 5) & 0x1F},
    };
    for (const Border& b : borders)
        if (b.style != 0) Item(&line, b.text, std::to_string(b.style) + Two(b.colour));
    const struct {
        int byte;
        int bit;
        int text;
    } flags[] = {{6, 0, 3367}, {6, 1, 3368}, {6, 2, 3369}, {6, 3, 3356}, {6, 4, 3355}, {11, 4, 3370}, {11, 5, 3371}};
    for (const auto& f : flags)
        if ((st[f.byte] >> f.bit) & 1) Item(&line, f.text);
    FmtSheetSelect(previous);
    if (!line.started) return 0;
    std::string text(line.text, static_cast<size_t>(line.length));
    text += "} ";
    int n = static_cast<int>(text.size());
    // A small buffer loses the end of the text, closing brace included. The result is the length
    // copied, not the length needed.
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text.data(), static_cast<size_t>(n));
    out[n] = 0;
    return n;
}

const char* LayerFontNameSet(int n, const char* face) {
    if (n < 0 || n >= kStandardFontCount) return nullptr;
    std::string name = face != nullptr ? face : "";
    name += " " + std::to_string(FmtFontSize(n));
    // The name is cut to 37 characters, so a very long face can push out its size.
    std::snprintf(g_fontNames[n], kStandardFontNameBytes, "%s", name.c_str());
    return g_fontNames[n];
}

const char* LayerFontName(int n) { return n >= 0 && n < kStandardFontCount ? g_fontNames[n] : nullptr; }

void LayerFontNamesAll() {
    for (int n = 0; n < kStandardFontCount; ++n) {
        const FmtFontDesc* d = FmtFontEntry(n);
        std::string face = d != nullptr ? std::string(d->face, strnlen(d->face, sizeof d->face)) : std::string();
        LayerFontNameSet(n, face.c_str());
    }
}

void LayerFontRefresh(int n) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || layer->slots == nullptr) return;
    FmtFontDesc* d = FmtFontEntry(n);
    if (d == nullptr) return;
    char face[sizeof d->face + 1] = {};
    std::memcpy(face, d->face, sizeof d->face);
    LayerFontNameSet(n, face);
    if (n < kStandardFontCount) {
        d->styleFlags = 0;
        // The sheet's own text colour is the module's; the default stands.
        d->textColour = 255;
    }
    // Classification reads only the face, kind and size. The rehash comes last, when the
    // descriptor has its final values.
    FontClassify(d);
    if (n < kStandardFontCount) layer->numbered[n] = static_cast<uint16_t>(n);
    FmtFontRehash(n);
}

void LayerFontRefreshAll() {
    for (int n = 0; n < kStandardFontCount; ++n) LayerFontRefresh(n);
}

void FontClassify(FmtFontDesc* e) {
    if (e == nullptr) return;
    char face[sizeof e->face + 1] = {};
    std::memcpy(face, e->face, sizeof e->face);
    const bool symbolFace =
        strcasecmp(face, "Wingdings") == 0 || strcasecmp(face, "ITC Zapf Dingbats") == 0 || strcasecmp(face, "ZapfDingbats") == 0;
    e->charset = symbolFace || e->familyCode == 3 ? 2 : 0;
    static const uint8_t kFamilies[] = {32, 16, 48, 0, 64, 80};
    // Kinds beyond the table get family 0. The two face names below then adjust it: "Times New
    // Roman" of kind 1 goes from 16 to 32, and "Symbol" of kind 2 from 48 to 16.
    uint8_t family = e->familyCode < sizeof kFamilies ? kFamilies[e->familyCode] : 0;
    if (strcasecmp(face, "Times New Roman") == 0) family = static_cast<uint8_t>(family + 16);
    if (strcasecmp(face, "Symbol") == 0) family = static_cast<uint8_t>((family & 15) | 16);
    e->pitchFamily = family;
    e->lineSize = e->size;
}

void FmtLayerReset() {
    FontCacheSelect(-1, 0);
    RealFontListFree(FmtLayerCurrent());
}

void FmtLayerResetAllSheets() {
    const int previous = FmtCurrentSheet();
    for (int s = 0; s <= 255; ++s) {
        if (FileOfSheet(s) < 0) break;
        FmtLayerRecord* before = FmtLayerCurrent();
        FmtSheetSelect(s);
        // Neighbouring sheets that share a layer do not reset it again.
        if (FmtLayerCurrent() != before) FmtLayerReset();
    }
    FmtSheetSelect(previous);
}

int ScaleFourFifths(int v) { return MulDivRound(v, 4, 5); }
