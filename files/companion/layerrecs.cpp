/*
 * Moves the current layer's fonts, page layout, print ranges, page texts and named styles, and the
 * window's view settings, between memory and companion records. FmtIo() must describe the file
 * first, since its kind, container flag and first sheet decide what is converted, renumbered or
 * left out. A reader takes the record's length, and most pass over a body of unexpected size and
 * return 0, so one odd record does not stop the load; a failed read returns kFmtDamaged. Writers
 * build a body in a local buffer and send it through FmtRecordWrite. Ranges pass through
 * RangeToFile and RangeFromFile, which undo each other's sheet shift.
 */
#include "files/companion/layerrecs.h"

#include <algorithm>
#include <cstring>

#include "core/text/tmbcs.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/paint/cellattrs.h"
#include "display/props/setter.h"
#include "display/records/textconvert.h"
#include "display/views/windowview.h"
#include "files/companion/records.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/stylepool.h"
#include "print/fmtfile.h"

namespace {

constexpr int kFonts = 8;
constexpr int kFaceBytes = 32;          // a face name, its terminator included
constexpr int kFaceRecordMax = 34;      // index byte, 32 characters, terminator
constexpr int kFileTextMax = 100;       // kinds 1 and 2: converted header or footer bytes
constexpr int kNamedStylesKept = 8;
// Counts the ranges after the first, which travels inside the page layout block.
constexpr int kPrintRangesWritten = 254;
constexpr int kTextFaceSans = 3447;
constexpr int kTextFaceSerif = 3448;
constexpr int kTextFaceSansMapped = 3444;
constexpr int kTextFaceSerifMapped = 3445;
constexpr int kTextFaceSymbol = 3429;

// Words are stored low byte first whatever the host: bytes 34 12 (hex) give 0x1234. The 32-bit
// pair below builds on this, low word first.
uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Wr16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Rd32(const uint8_t* p) { return Rd16(p) | (static_cast<uint32_t>(Rd16(p + 2)) << 16); }
void Wr32(uint8_t* p, uint32_t v) {
    Wr16(p, static_cast<uint16_t>(v));
    Wr16(p + 2, static_cast<uint16_t>(v >> 16));
}

bool TextsConverted() { return FmtIo().kind != kFmtKindCurrent; }
bool InContainer() { return FmtIo().container; }

// ---- sheets in records are the worksheet's own ----
// An empty range (no first row, or no first column and sheet) keeps its
// bytes both ways.
bool RangeEmpty(const RangeRect& r) { return r.startRow == 0xFFFF || (r.startColumn == 0xFF && r.startSheet == 0xFF); }

// Sheets go out relative to the first sheet of the worksheet: with first at 3, a range on sheets 4
// to 5 is written as 1 to 2. RangeFromFile adds the same offset back.
RangeRect RangeToFile(RangeRect r) {
    if (RangeEmpty(r)) return r;
    const int first = FmtIo().first;
    int s0 = r.startSheet - first;
    int s1 = r.endSheet - first;
    // A range that merely reaches past the first sheet also counts as none here, since both ends
    // must come out as 0.
    if (FmtIo().kind != kFmtKindCurrent && (s0 != 0 || s1 != 0)) {
        // A sheet kind holds one sheet: a range on any other is none there.
        RangeRect none;
        none.startRow = 0;
        none.endRow = 0;
        return none;
    }
    // A sheet before the first gives a negative number, which would wrap in a byte (-1 would
    // become 255); the clamp makes it 0.
    r.startSheet = static_cast<uint8_t>(std::clamp(s0, 0, 255));
    r.endSheet = static_cast<uint8_t>(std::clamp(s1, 0, 255));
    return r;
}

// A range read back: on the worksheet's sheets, its corners in order, and
// none when it names no cell of the sheet grid.
RangeRect RangeFromFile(RangeRect r) {
    // Must come before the sheet arithmetic: a start sheet of 0xFF would otherwise be clamped to a
    // real sheet and the range would no longer test as empty.
    if (RangeEmpty(r)) return r;
    if (r.startRow > kMaxRow || r.endRow > kMaxRow) return RangeRect{};
    // Column, sheet and row are ordered separately, so two opposite corners stored in either order
    // name the same block of cells.
    if (r.startColumn > r.endColumn) std::swap(r.startColumn, r.endColumn);
    if (r.startSheet > r.endSheet) std::swap(r.startSheet, r.endSheet);
    if (r.startRow > r.endRow) std::swap(r.startRow, r.endRow);
    const int first = FmtIo().first;
    // std::clamp needs a lower bound no greater than its upper one, so a last sheet below the
    // first is raised to it.
    const int last = std::max(FmtIo().last, first);
    // With first 3 and last 5, file sheet 1 becomes 4, while file sheet 7 becomes 10 and is held
    // at 5.
    r.startSheet = static_cast<uint8_t>(std::clamp(r.startSheet + first, first, last));
    r.endSheet = static_cast<uint8_t>(std::clamp(r.endSheet + first, first, last));
    return r;
}

// A range takes eight bytes: column, sheet and row word of the start, then the same of the end.
// RangeOfBytes reads this layout, and neither function shifts sheets or checks limits.
void RangeBytes(const RangeRect& r, uint8_t* p) {
    p[0] = r.startColumn;
    p[1] = r.startSheet;
    Wr16(p + 2, r.startRow);
    p[4] = r.endColumn;
    p[5] = r.endSheet;
    Wr16(p + 6, r.endRow);
}

RangeRect RangeOfBytes(const uint8_t* p) {
    RangeRect r;
    r.startColumn = p[0];
    r.startSheet = p[1];
    r.startRow = Rd16(p + 2);
    r.endColumn = p[4];
    r.endSheet = p[5];
    r.endRow = Rd16(p + 6);
    return r;
}

FmtLayerRecord* Layer() { return FmtLayerCurrent(); }

// ---- the window's view settings ----
struct ViewField {
    int type;
    int bytes;
};
// Gives the exact body size for each view record type. A type added here also needs a case in
// ViewValue and in ViewApply, or it is written as 0 and ignored on reading.
constexpr ViewField kViewFields[] = {{142, 2}, {147, 1}, {151, 1}, {152, 1}, {154, 2}, {155, 2},
                                     {156, 1}, {205, 2}, {206, 1}, {207, 1}, {208, 1}};

uint16_t ViewValue(const WindowView& v, int type) {
    switch (type) {
    case 142: return v.zoom;
    case 147: return v.frameStyle;
    case 151: return v.gridColour;
    case 152: return v.viewBits;
    case 154: return v.rulerAcross;
    case 155: return v.rulerDown;
    case 156: return static_cast<uint8_t>(v.frameKind);
    case 205: return v.requestedZoom;
    case 206: return v.drawings;
    case 207: return v.scrollBars;
    case 208: return v.sheetTabs;
    default: return 0;
    }
}

void ViewApply(WindowView* v, int type, uint16_t value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (type) {
    case 142: v->zoom = value; break;
    case 147: v->frameStyle = byte; break;
    case 151: v->gridColour = byte; break;
    // Other bits in the file's byte are dropped, so the view holds no bits from this record beyond
    // these two.
    case 152: v->viewBits = static_cast<uint8_t>(byte & (kViewGrid | kViewPageBreaks)); break;
    case 154: v->rulerAcross = value; break;
    case 155: v->rulerDown = value; break;
    case 156: v->frameKind = byte; break;
    case 205: v->requestedZoom = value; break;
    case 206: v->drawings = byte != 0; break;
    case 207: v->scrollBars = byte != 0; break;
    case 208: v->sheetTabs = byte != 0; break;
    default: break;
    }
}

int ViewBytes(int type) {
    for (const ViewField& f : kViewFields)
        if (f.type == type) return f.bytes;
    // Zero marks a type that is not in the table; the reader then skips the record and the writer
    // sends nothing.
    return 0;
}

// ---- global settings ----
uint8_t g_globalWord[2] = {};

}  // namespace

RangeRect FmtRangeToFile(const RangeRect& r) { return RangeToFile(r); }
RangeRect FmtRangeFromFile(const RangeRect& r) { return RangeFromFile(r); }
void FmtRangeBytes(const RangeRect& r, uint8_t* p) { RangeBytes(r, p); }
RangeRect FmtRangeOfBytes(const uint8_t* p) { return RangeOfBytes(p); }

// A record is a type word, a length word and the body. A length of 0 writes the two words alone.
void FmtRecordWrite(int type, const void* body, int length) {
    FmtFileWriteWord(type);
    FmtFileWriteWord(length);
    if (length > 0) FmtFileWrite(body, length);
}

// Reads what fits and skips the rest, so that the file stands at the next record: with size 8 and
// length 12, it reads 8 bytes and skips 4. Bytes of the buffer past a shorter body are left
// untouched, so a caller that accepts short bodies must clear its buffer first.
bool FmtBodyRead(uint8_t* out, int size, int length) {
    const int take = std::min(size, length);
    if (take > 0 && FmtFileRead(out, take) != take) return false;
    if (length > take) FmtFileSkip(length - take);
    return true;
}

// ---- view settings ----

int FmtReadViewSetting(int length, int type) {
    const int bytes = ViewBytes(type);
    uint8_t b[2] = {};
    if (bytes == 0 || length != bytes) {
        FmtFileSkip(length);
        return 0;
    }
    // The body is consumed before the view is looked at, so the next record is found even when the
    // setting is not applied.
    if (!FmtBodyRead(b, bytes, length)) return kFmtDamaged;
    WindowView* v = WindowViewCurrent();
    if (v == nullptr || !InContainer()) return 0;
    ViewApply(v, type, bytes == 2 ? Rd16(b) : b[0]);
    return 0;
}

int FmtWriteViewSettings(int, int type) {
    // The window's view goes only with a worksheet that holds it.
    const WindowView* v = WindowViewCurrent();
    if (v == nullptr || !InContainer() || FmtIo().kind != kFmtKindCurrent) return 0;
    const int bytes = ViewBytes(type);
    if (bytes == 0) return 0;
    uint8_t b[2];
    // The low byte comes first, so a one-byte setting sits in b[0] and the same buffer serves both
    // sizes.
    Wr16(b, ViewValue(*v, type));
    FmtRecordWrite(type, b, bytes);
    return 0;
}

// ---- global settings ----

uint8_t* FmtGlobalSettingByte(int type) {
    switch (type) {
    case 150: return &FmtDisplayOptionByte(1);
    case 153: return &FmtDisplayOptionByte(2);
    case 163: return &FmtDisplayOptionByte(3);
    default: return nullptr;
    }
}

// The two bytes start at zero and live as long as the program; they are one buffer for all files,
// not one per file.
uint8_t* FmtGlobalSettingWord() { return g_globalWord; }

// ---- fonts ----

namespace {
// The standard faces the short names stand for follow the font mapping the
// program started with.
int FaceSansText() { return FontMapMode() == 1 ? kTextFaceSansMapped : kTextFaceSans; }
int FaceSerifText() { return FontMapMode() == 1 ? kTextFaceSerifMapped : kTextFaceSerif; }
}  // namespace

// Swaps a standard face for its short name, ignoring case. The result is either the argument
// itself or a literal, so it is not to be freed and may live no longer than the caller's buffer.
// Null and empty names come back as they are.
const char* FmtFaceToFile(const char* face) {
    if (face == nullptr || *face == 0) return face;
    if (const char* t = FmtText(FaceSansText()); *t && strcasecmp(face, t) == 0) return "HLV";
    if (const char* t = FmtText(FaceSerifText()); *t && strcasecmp(face, t) == 0) return "TMS";
    if (const char* t = FmtText(kTextFaceSymbol); *t && strcasecmp(face, t) == 0) return "SYMB";
    return face;
}

// The reverse of FmtFaceToFile, but the short names must match in case: "HLV" is mapped while
// "hlv" is kept as a face name.
const char* FmtFaceFromFile(const char* face) {
    if (face == nullptr) return face;
    const int id = std::strcmp(face, "HLV") == 0    ? FaceSansText()
                   : std::strcmp(face, "TMS") == 0  ? FaceSerifText()
                   : std::strcmp(face, "SYMB") == 0 ? kTextFaceSymbol
                                                    : 0;
    // When the program has no text for the standard face, the short name stays, so the font does
    // not end up with an empty face.
    if (id == 0 || *FmtText(id) == 0) return face;
    return FmtText(id);
}

// The body is a font number followed by the face name. A number of 8 or more is passed over
// without an error, its body already read.
int FmtReadFontName(int length, int) {
    uint8_t body[kFaceRecordMax] = {};
    if (length < 1 || length > kFaceRecordMax) {
        FmtFileSkip(length);
        return 0;
    }
    if (!FmtBodyRead(body, length, length)) return kFmtDamaged;
    const int n = body[0];
    FmtFontDesc* d = n < kFonts ? FmtFontEntryOf(Layer(), n) : nullptr;
    if (d == nullptr) return 0;
    char face[kFaceBytes + 1] = {};
    // At most 31 characters are taken: a 34-byte record has 33 bytes after the number, of which 31
    // are copied. The cleared buffer supplies the terminator.
    std::memcpy(face, body + 1, std::min(length - 1, kFaceBytes - 1));
    FmtTextConvert(face, kFaceBytes);
    // Undo is recorded before the entry changes and the rehash comes after the last change;
    // FmtReadFontWords keeps the same order.
    FmtFontUndoRecord(n);
    // Clears the last byte too, which the strncpy below never writes, so the name is terminated
    // even when it fills the field.
    std::memset(d->face, 0, sizeof d->face);
    std::strncpy(d->face, FmtFaceFromFile(face), sizeof d->face - 1);
    FmtFontRehash(n);
    return 0;
}

// One record carries a word for each of the eight fonts, 16 bytes in all, with font n at offset 2
// * n. The type picks the field: 175 the line size, 176 the style bits, 177 the size.
int FmtReadFontWords(int length, int type) {
    uint8_t body[2 * kFonts];
    if (length != static_cast<int>(sizeof body)) {
        FmtFileSkip(length);
        return 0;
    }
    if (!FmtBodyRead(body, length, length)) return kFmtDamaged;
    for (int n = 0; n < kFonts; ++n) {
        FmtFontDesc* d = FmtFontEntryOf(Layer(), n);
        if (d == nullptr) continue;
        const uint16_t w = Rd16(body + 2 * n);
        FmtFontUndoRecord(n);
        if (type == 175) d->lineSize = static_cast<int16_t>(w);
        // Bold and italic come from the file; the entry's other flags are kept. FmtWriteFontWords
        // masks the same two bits.
        if (type == 176) d->styleFlags = static_cast<uint8_t>((d->styleFlags & ~(kFontBold | kFontItalic)) |
                                                              (w & (kFontBold | kFontItalic)));
        if (type == 177) d->size = static_cast<int16_t>(w);
        FmtFontRehash(n);
    }
    return 0;
}

// Writes one record per font, unlike the font words, which share a single record.
int FmtWriteFontNames(int, int type) {
    for (int n = 0; n < kFonts; ++n) {
        const FmtFontDesc* d = FmtFontEntryOf(Layer(), n);
        if (d == nullptr) continue;
        char face[kFaceBytes + 1] = {};
        std::memcpy(face, d->face, strnlen(d->face, kFaceBytes - 1));
        const char* written = face;
        char converted[2 * kFaceBytes] = {};
        if (TextsConverted() && !FmtIo().stream) {
            // The short name must be chosen before the conversion, because the comparison is made
            // against the program's own texts.
            written = FmtFaceToFile(face);
            TmbcsToSet(kTmbcsSetWindows, written, converted, kFaceBytes);
            converted[kFaceBytes - 1] = 0;
            written = converted;
        }
        uint8_t body[kFaceRecordMax] = {};
        body[0] = static_cast<uint8_t>(n);
        const int len = static_cast<int>(strnlen(written, kFaceBytes - 1));
        std::memcpy(body + 1, written, len);
        // The length counts the font number and the terminator: "TMS" gives 3 + 2 = 5 bytes. The
        // longest name, 31 characters, gives 33 and fits the buffer.
        FmtRecordWrite(type, body, len + 2);
    }
    return 0;
}

int FmtWriteFontWords(int, int type) {
    uint8_t body[2 * kFonts] = {};
    for (int n = 0; n < kFonts; ++n) {
        const FmtFontDesc* d = FmtFontEntryOf(Layer(), n);
        // A font without an entry leaves its word at zero, so the later fonts keep their places in
        // the record.
        if (d == nullptr) continue;
        const uint16_t w = type == 175   ? static_cast<uint16_t>(d->lineSize)
                           : type == 176 ? static_cast<uint16_t>(d->styleFlags & (kFontBold | kFontItalic))
                                         : static_cast<uint16_t>(d->size);
        Wr16(body + 2 * n, w);
    }
    FmtRecordWrite(type, body, sizeof body);
    return 0;
}

// ---- page layout ----

int FmtReadPageLayout(int length, int) {
    if (length != static_cast<int>(kFmtPageLayoutBytes)) {
        FmtFileSkip(length);
        return 0;
    }
    FmtLayerRecord* layer = Layer();
    uint8_t b[kFmtPageLayoutBytes];
    // Read before the layer is tested, so that the record is consumed even when there is no layer
    // to fill.
    if (!FmtBodyRead(b, length, length)) return kFmtDamaged;
    if (layer == nullptr) return 0;
    FmtPageLayout page;
    std::memcpy(page.bytes, b, sizeof b);
    // The three ranges inside the block hold file sheet numbers and are replaced by ones on the
    // worksheet's sheets.
    for (uint32_t at : {FmtPage::kPrintRange, FmtPage::kBorderRows, FmtPage::kBorderColumns})
        FmtPageRangePut(&page, at, RangeFromFile(RangeOfBytes(b + at)));
    uint8_t& flags = page.bytes[FmtPage::kFlags];
    flags &= static_cast<uint8_t>(~0x08);
    // Bit 0x20 brings 0x40 and 0x80 with it: flags of 0x28 lose 0x08 above and become 0xE0 here.
    if (flags & 0x20) flags |= 0xC0;
    // With 0x10 set, the file holds width and height the other way round from the layer: 100 by
    // 200 in the file becomes 200 by 100 in memory. FmtWritePageLayout makes the same exchange, so
    // a load and a save give back the file's order.
    if (flags & 0x10) {
        const uint16_t w = FmtPageWord(page, FmtPage::kPageWidth);
        FmtPageWordPut(&page, FmtPage::kPageWidth, FmtPageWord(page, FmtPage::kPageHeight));
        FmtPageWordPut(&page, FmtPage::kPageHeight, w);
    }
    if (FmtIo().kind != kFmtKindCurrent) {
        // The sheet kind carries the sheet's column page breaks where the
        // layer keeps its print options: those stay the layer's.
        if (SheetLayerRecord* sheet = SheetLayerGet(FmtIo().first)) {
            FmtUndoSaveBytes(sheet->pageBreaks, sizeof sheet->pageBreaks);
            std::memcpy(sheet->pageBreaks, b + FmtPage::kPrintOptions, sizeof sheet->pageBreaks);
        }
        // Restores the layer's own options before the whole block is copied over the layer;
        // without this the page breaks would land in them.
        std::memcpy(page.bytes + FmtPage::kPrintOptions, layer->page.bytes + FmtPage::kPrintOptions,
                    sizeof SheetLayerRecord{}.pageBreaks);
    }
    FmtCopyUndo(&layer->page, &page, sizeof page);
    *FmtPageLayoutWorking() = page;
    // The list is rebuilt from this block, whose range becomes the first. FmtReadPrintRange
    // appends to it, so a layout record read after the further ranges would discard them.
    FmtPrintRangesClear();
    const RangeRect first = FmtPageRangeGet(page, FmtPage::kPrintRange);
    if (!RangeEmpty(first)) FmtPrintRangeAdd(first);
    return 0;
}

int FmtWritePageLayout(int, int type) {
    FmtLayerRecord* layer = Layer();
    if (layer == nullptr) return 0;
    // Works on a copy, because the sheet shift and the size exchange below must not reach the
    // layer itself.
    FmtPageLayout page = layer->page;
    for (uint32_t at : {FmtPage::kPrintRange, FmtPage::kBorderRows, FmtPage::kBorderColumns})
        RangeBytes(RangeToFile(FmtPageRangeGet(page, at)), page.bytes + at);
    if (page.bytes[FmtPage::kFlags] & 0x10) {
        const uint16_t w = FmtPageWord(page, FmtPage::kPageWidth);
        FmtPageWordPut(&page, FmtPage::kPageWidth, FmtPageWord(page, FmtPage::kPageHeight));
        FmtPageWordPut(&page, FmtPage::kPageHeight, w);
    }
    if (FmtIo().kind != kFmtKindCurrent) {
        const SheetLayerRecord* sheet = SheetLayerGet(FmtIo().first);
        // Stays zero when the sheet has no layer record, so that the layer's print options are not
        // written out as page breaks.
        uint8_t breaks[sizeof SheetLayerRecord{}.pageBreaks] = {};
        if (sheet != nullptr) std::memcpy(breaks, sheet->pageBreaks, sizeof breaks);
        std::memcpy(page.bytes + FmtPage::kPrintOptions, breaks, sizeof breaks);
    }
    FmtRecordWrite(type, page.bytes, kFmtPageLayoutBytes);
    if (FmtIo().kind != kFmtKindCurrent) return 0;
    // The block holds the first print range; the others follow it.
    const int count = FmtPrintRangeCount(layer);
    // Starts at 1 because range 0 is in the block. A list of 300 ranges writes those numbered 1 to
    // 254 and leaves out the rest.
    for (int i = 1; i < count && i <= kPrintRangesWritten; ++i) {
        uint8_t b[8];
        RangeBytes(RangeToFile(RangeRectFromRecord(*layer->printRanges[i])), b);
        FmtRecordWrite(198, b, sizeof b);
    }
    return 0;
}

int FmtReadPrintRange(int length, int) {
    uint8_t b[8];
    if (length != 8) {
        FmtFileSkip(length);
        return 0;
    }
    // The length is known to be 8 here, so nothing is left to skip.
    if (!FmtBodyRead(b, 8, length)) return kFmtDamaged;
    const RangeRect r = RangeFromFile(RangeOfBytes(b));
    // A full list keeps what it holds.
    if (!RangeEmpty(r)) FmtPrintRangeAdd(r);
    return 0;
}

// Accepts a body of any length: what does not fit the buffer is skipped, and the last byte stays
// zero so the text is terminated. Type 186 fills the header, any other type the footer.
int FmtReadPageText(int length, int type) {
    FmtLayerRecord* layer = Layer();
    char text[kFmtTextBytes] = {};
    if (!FmtBodyRead(reinterpret_cast<uint8_t*>(text), kFmtTextBytes - 1, length)) return kFmtDamaged;
    if (layer == nullptr) return 0;
    FmtTextConvert(text, kFmtTextBytes);
    char* field = type == 186 ? layer->header : layer->footer;
    FmtStrCopyIfDiffers(field, kFmtTextBytes, text);
    return 0;
}

int FmtWritePageText(int, int type) {
    const FmtLayerRecord* layer = Layer();
    if (layer == nullptr) return 0;
    const char* held = type == 186 ? layer->header : layer->footer;
    const int heldLen = static_cast<int>(strnlen(held, kFmtTextBytes - 1));
    if (!TextsConverted()) {
        uint8_t body[kFmtTextBytes] = {};
        std::memcpy(body, held, heldLen);
        // The terminator is part of the record, so an empty text is written as a single zero byte.
        FmtRecordWrite(type, body, heldLen + 1);
        return 0;
    }
    // The sheet and classic kinds hold 100 bytes of the file's set: a
    // longer text is cut at a character's end and the save says so.
    char copy[kFmtTextBytes] = {};
    std::memcpy(copy, held, heldLen);
    char converted[2 * kFmtTextBytes] = {};
    TmbcsToSet(kTmbcsSetWindows, copy, converted, sizeof converted);
    // Measured on the converted bytes, since the limit applies to the file's character set and not
    // to the text as held.
    int len = static_cast<int>(strnlen(converted, sizeof converted));
    if (len > kFileTextMax) {
        len = kFileTextMax;
        // The warning is left in the shared state while the function still returns 0, so the save
        // goes on.
        FmtIo().warning = kErrSaveDropped;
    }
    uint8_t body[kFileTextMax + 1] = {};
    std::memcpy(body, converted, len);
    FmtRecordWrite(type, body, len + 1);
    return 0;
}

// ---- named styles ----

int FmtReadNamedStyles(int length, int) {
    // Eight 32-bit codes, one for each style slot. A code of 0 leaves that slot's present style
    // alone.
    uint8_t b[4 * kNamedStylesKept] = {};
    if (length != static_cast<int>(sizeof b)) {
        FmtFileSkip(length);
        return 0;
    }
    if (!FmtBodyRead(b, length, length)) return kFmtDamaged;
    FmtLayerRecord* layer = Layer();
    StylePool* pool = SheetStylePool(FmtIo().first);
    if (layer == nullptr || pool == nullptr) return 0;
    for (int i = 0; i < kNamedStylesKept; ++i) {
        const uint32_t code = Rd32(b + 4 * i);
        if (code == 0) continue;
        // The worksheet's own definition, when it packs to this very code,
        // says more than the code can: it stays.
        if (layer->styleWords[i] != 0) {
            uint8_t own[kStyleRecordSize];
            AttrWordStyleGet(FmtIo().first, layer->styleWords[i], own);
            if (CellAttrWord(own) == code) continue;
        }
        uint8_t style[kStyleRecordSize];
        uint8_t second[kStyleRecordSize];
        // Unpacks the code into a full style record; the second output is required by the call and
        // not used here.
        FmtAttrsForCell(style, second, code);
        uint16_t index = 0;
        // A failure ends the load of this record, while the slots handled before it keep their new
        // styles.
        if (StylePoolAdd(pool, style, &index) != kErrOk) return kFmtDamaged;
        // Slots count from 0 and these records from 1, so the first code goes to record 1 and the
        // eighth to record 8.
        StyleRecordStore(pool, static_cast<uint16_t>(i + 1), style);
        // The layer's word refers to the index the pool returned, not to the slot number.
        const AttrWord word = AttrWithStyle(kAttrInitial, index);
        FmtCopyUndo(&layer->styleWords[i], &word, sizeof word);
    }
    return 0;
}

int FmtWriteNamedStyles(int, int type) {
    const FmtLayerRecord* layer = Layer();
    // Inside a container nothing is written, and without a layer there is nothing to write.
    if (layer == nullptr || InContainer()) return 0;
    uint8_t b[4 * kNamedStylesKept] = {};
    for (int i = 0; i < kNamedStylesKept && layer->styleWords[i] != 0; ++i) {
        uint8_t style[kStyleRecordSize];
        AttrWordStyleGet(FmtIo().first, layer->styleWords[i], style);
        Wr32(b + 4 * i, CellAttrWord(style));
    }
    // The record has a fixed size of 32 bytes; slots not filled in stay zero, which
    // FmtReadNamedStyles passes over.
    FmtRecordWrite(type, b, sizeof b);
    return 0;
}
