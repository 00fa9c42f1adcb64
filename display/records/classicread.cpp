/*
 * Decodes a stream of typed records and writes their contents into the current layer, its sheet
 * and the working page layout. FmtClassicRead checks the first header, then loops: Record wraps
 * each body in a Body that counts down the record's bytes, and a handler decodes it or the
 * remainder is skipped, so that the next Header starts at the right byte. ReadState carries the
 * row, the fonts' attribute bytes and the print-range mark from record to record, which makes
 * their order matter: fonts come before the cells that use them, and print options after the page
 * layout that resets them.
 */
#include "display/records/classicread.h"

#include <cstring>
#include <utility>

#include "base/addr.h"
#include "base/muldiv.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/paint/cellattrs.h"
#include "display/records/textconvert.h"
#include "display/views/windowview.h"
#include "display/props/setter.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/views/collayout.h"

namespace {

constexpr int kFontCount = 8;
constexpr int kGraphicNameField = 65;
// Two measures, the paper byte, four margins, two option bytes, two ranges and eight extra bytes:
// 4 + 1 + 8 + 2 + 16 + 8 = 39.
constexpr int kPageFixedBytes = 39;   // record 10 before its two texts

// ---- one record's body, never read past its length ----
class Body {
public:
    explicit Body(int length) : left_(length) {}
    // -1 past the record or the stream (and the body counts as short).
    int Byte() {
        if (left_ <= 0) {
            short_ = true;
            return -1;
        }
        int b = FmtModuleReadByte();
        if (b < 0) {
            short_ = true;
            // The stream has ended, so nothing is left to skip and later reads fail at the first
            // test.
            left_ = 0;
            return -1;
        }
        --left_;
        return b & 0xFF;
    }
    int Word() {
        // Two statements fix the order: the low byte must leave the stream first, which one
        // expression would not guarantee. 0x34 then 0x12 gives 0x1234.
        int lo = Byte();
        int hi = Byte();
        return lo < 0 || hi < 0 ? -1 : lo | (hi << 8);
    }
    // Missing bytes become 0, so out is filled even from a short record; the caller has to test
    // IsShort to tell padding from data.
    void Bytes(uint8_t* out, int n) {
        for (int i = 0; i < n; ++i) {
            int b = Byte();
            out[i] = static_cast<uint8_t>(b < 0 ? 0 : b);
        }
    }
    RangeRect Range() {
        uint8_t p[8];
        Bytes(p, 8);
        RangeRect r;
        r.startColumn = p[0];
        r.startSheet = p[1];
        r.startRow = static_cast<uint16_t>(p[2] | (p[3] << 8));
        r.endColumn = p[4];
        r.endSheet = p[5];
        r.endRow = static_cast<uint16_t>(p[6] | (p[7] << 8));
        return r;
    }
    // A zero-terminated text, as FmtFileReadText, ended by the record too.
    int Text(char* dest, int field, int limit) {
        int consumed = 0;
        for (;;) {
            // Testing left_ first lets the record's end close a text without marking the body
            // short, so a cut name is still accepted.
            int b = left_ > 0 ? Byte() : -1;
            if (b < 0) break;
            ++consumed;
            // Bytes past limit are counted but dropped. A text that fills limit leaves dest
            // without a terminator, and the caller must put one.
            if (consumed <= limit && dest != nullptr) dest[consumed - 1] = static_cast<char>(b);
            if (b == 0) break;
        }
        if (consumed < field) {
            Skip(field - consumed);
            return field;
        }
        return consumed;
    }
    void Skip(int n) {
        if (n > left_) n = left_;
        if (n > 0) FmtModuleSkip(n);
        left_ -= n;
    }
    void SkipRest() { Skip(left_); }
    bool IsShort() const { return short_; }
    int Left() const { return left_; }

private:
    int left_;
    bool short_ = false;
};

// What one call keeps from record to record.
struct ReadState {
    int selection = 0;
    FmtLayerRecord* layer = nullptr;
    int sheet = -1;
    bool printRange = false;
    // Outlives one record 4: a later one that begins with a column entry goes on in this row.
    int row = 0;
    // The attribute byte of each numbered font's last record 2 in this
    // stream: a stream's italic fonts are its own.
    uint8_t fontAttrs[kFontCount] = {};
};

// A range read from a file is made sane before anything keeps it: a corner
// past the last row makes it none, and its corners are put in order.
void RangeSane(RangeRect* r) {
    if (RangeRectIsNone(*r)) return;
    if (r->startRow > kMaxRow || r->endRow > kMaxRow) {
        FmtRangeEmpty(r);
        return;
    }
    if (r->startColumn > r->endColumn) std::swap(r->startColumn, r->endColumn);
    if (r->startSheet > r->endSheet) std::swap(r->startSheet, r->endSheet);
    if (r->startRow > r->endRow) std::swap(r->startRow, r->endRow);
}

// A range read from the stream, held to the span being loaded and placed
// on its sheets; a range that names none is made empty.
void RangeTidy(RangeRect* r) {
    RangeSane(r);
    FmtRangeClampToFile(r);
    FmtRangeValidate(r);
}

// kClassicAll is -1, with each bit set, so it passes for any kind.
bool Selected(const ReadState& s, int bit) { return (s.selection & bit) != 0; }

uint8_t FamilyOfStyle(int code) {
    static const uint8_t kMap[5] = {2, 0, 2, 1, 3};
    return code >= 0 && code < 5 ? kMap[code] : 0;
}

// The display attribute word of a classic cell format word.
uint32_t AttrWordOfFormat(const ReadState& s, uint16_t f) {
    static const uint8_t kColour[7] = {0, 4, 2, 1, 3, 5, 6};
    // The low four bits keep their place: bits 0 to 2 number the font, bit 3 is bold. Example:
    // 0x0812 gives font 2, bit 5 from 0x10 and bit 30 from 0x800.
    uint32_t w = f & 0x0F;
    // Italic is not in the format word; it comes from the font's record 2, which therefore has to
    // precede the cells.
    if (s.fontAttrs[f & 7] & 1) w |= 1u << 4;
    if (f & 0x10) w |= 1u << 5;
    int colour = (f >> 5) & 7;
    if (colour == 7) {
        // Colour code 7 has no table entry: it becomes bit 15 and sets a display option as a side
        // effect.
        w |= 1u << 15;
        FmtDisplayOptionByte(2) = 255;
    } else {
        w |= static_cast<uint32_t>(kColour[colour]) << 8;
    }
    if (f & 0x100) w |= 1u << 24;
    if (f & 0x200) w |= 1u << 26;
    if (f & 0x400) w |= 1u << 28;
    if (f & 0x800) w |= 1u << 30;
    if (f & 0x1000) w |= 3u << 30;
    w |= static_cast<uint32_t>((f >> 14) & 3) << 19;
    return w;
}

ErrCode ApplyRun(const ReadState& s, uint32_t word, int first, int last) {
    // Word 0 applies nothing, so it does not clear a style the cells already have.
    if (word == 0 || first > last) return kErrOk;
    uint8_t style[kStyleRecordSize];
    uint8_t keep[kStyleRecordSize];
    FmtAttrsForCell(style, keep, word);
    std::memset(keep, 0, sizeof keep);
    RangeRecord r = RangeMake(AddrMake(first, s.row, s.sheet), AddrMake(last, s.row, s.sheet));
    return RangeSetStyle(r, style, keep);
}

// ---- the records ----

int FontRecord(ReadState& s, Body& b, int length) {
    if (length != 8) return 1;
    int n = b.Word();
    // A font number of 8 or more has no entry, but its fields are still read so that the next
    // record starts in the right place.
    FmtFontDesc* d = n >= 0 && n < kFontCount ? FmtFontEntryOf(s.layer, n) : nullptr;
    if (d != nullptr) FmtFontUndoRecord(n);
    b.Skip(2);
    int attrs = b.Byte();
    int style = b.Byte();
    int size = b.Byte();
    int line = b.Byte();
    if (b.IsShort()) return 1;
    if (d == nullptr) return 0;
    s.fontAttrs[n] = static_cast<uint8_t>(attrs);
    d->familyCode = FamilyOfStyle(style);
    d->size = static_cast<int16_t>(MulDivRound(size, 10, 40));
    // Line code 0 gives no line size of its own: the line is the size.
    if (s.selection == kClassicAll || line == 0) {
        d->lineSize = d->size;
    } else {
        // The line is 480 divided by the code: 48 gives 10, 40 gives 12. The branch above takes
        // code 0, so the divisor is not zero here.
        d->lineSize = static_cast<int16_t>(MulDivRound(10, 48, line));
    }
    return 0;
}

// The body is a list of 4-byte entries. With bit 15 set, the first word names a row and the second
// its height; otherwise the first is a column where a format run starts, lasting to the next
// column entry or column 255. Entries at columns 0 and 3 give runs 0-2 and 3-255.
int CellFormatsRecord(ReadState& s, Body& b, int length) {
    if (length % 4 != 0) return 1;
    bool open = false;
    int start = 0;
    uint32_t runWord = 0;
    while (b.Left() > 0) {
        int first = b.Word();
        int second = b.Word();
        if (b.IsShort()) return 1;
        if (first & 0x8000) {
            // The row changes while a run may still be open; that run is applied later, on the new
            // row.
            s.row = first & 0x1FFF;
            if (s.row > kMaxRow) return 1;
            int height = second & 0xFF;
            int flags = second >> 8;
            uint16_t word = static_cast<uint16_t>(height == 0 ? 1 : height);
            if (first & 0x2000) word |= 0x4000;
            if (flags & 0x80) word |= 0x8000;
            if (RowHeightSet(s.sheet, s.row, word, 0) != kErrOk) return 1;
            continue;
        }
        int column = first;
        if (column > 255) return 1;
        uint32_t word = AttrWordOfFormat(s, static_cast<uint16_t>(second));
        // A column left of the run's start closes nothing: its cells are
        // not the run's.
        if (open && column > start && ApplyRun(s, runWord, start, column - 1) != kErrOk) return 1;
        open = true;
        start = column;
        runWord = word;
    }
    if (open && ApplyRun(s, runWord, start, 255) != kErrOk) return 1;
    return 0;
}

int ColumnWidthsRecord(ReadState& s, Body& b, int length) {
    if (length != 512) return 1;
    for (int c = 0; c < 256; ++c) {
        int w = b.Word();
        if (b.IsShort()) return 1;
        if (!(w & 0x8000)) continue;
        w &= 0x7FFF;
        // Hundredths are rounded half up, with 1 as the least: 30 and 149 give 1, 150 gives 2.
        // Fifteen bits can reach 328, too much for a byte, so the limit is tested before the cast.
        int width = w / 100 > 1 ? w / 100 : 1;
        if (w >= 100 && w % 100 >= 50) ++width;
        // Widths the sheet cannot take leave the column as it was.
        if (width <= kColWidthMax) ColWidthSet(s.sheet, s.sheet, c, c, static_cast<uint8_t>(width));
    }
    return 0;
}

int PrintRangeRecord(ReadState& s, Body& b, int length) {
    if (length != 8) return 1;
    RangeRect r = b.Range();
    if (b.IsShort()) return 1;
    FmtPageLayout* working = FmtPageLayoutWorking();
    RangeTidy(&r);
    // The working layout, the layer's page and the print range list must agree. The list is
    // replaced, not extended, and repagination waits for record 0.
    FmtPageRangePut(working, FmtPage::kPrintRange, r);
    FmtPageRangePut(&s.layer->page, FmtPage::kPrintRange, r);
    FmtPrintRangesClear();
    FmtPrintRangeAdd(r);
    s.printRange = true;
    return 0;
}

int PageBreaksRecord(ReadState& s, Body& b, int length) {
    if (length != 64) return 1;
    uint8_t bits[64];
    b.Bytes(bits, 64);
    if (b.IsShort()) return 1;
    SheetLayerRecord* sheet = SheetLayerGet(s.sheet);
    if (sheet == nullptr) return 1;
    for (int c = 0; c < 256; ++c) {
        // Each column has two bits, and the upper one is the break: column 5 tests byte 1 with
        // mask 8 and sets bit 5 of pageBreaks[0]. OR-ing keeps breaks already there.
        if (bits[c / 4] & (2 << (2 * (c % 4)))) sheet->pageBreaks[c / 8] |= static_cast<uint8_t>(1 << (c % 8));
    }
    return 0;
}

int GraphicRecord(Body& b, int length) {
    if (length < kGraphicNameField + 8) return 1;
    char path[kGraphicNameField + 1] = {};
    b.Text(path, kGraphicNameField, kGraphicNameField);
    // A path without a terminator in its 65 bytes is cut to 64 characters.
    path[kGraphicNameField - 1] = 0;
    RangeRect r = b.Range();
    if (b.IsShort()) return 1;
    // Start column 255 means the graphic has no range. Unlike RangeTidy, the steps below do not
    // clamp to the file being loaded.
    if (r.startColumn == 255) r = RangeRect{};
    RangeSane(&r);
    FmtRangeValidate(&r);
    const char* name = path;
    for (const char* p = path; *p != 0; ++p) {
        // name ends up after the last separator; a path without one is its own name.
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    // A graphic that cannot be made is no error: the stream goes on.
    FmtClassicGraphicAdd(name, path, r);
    return 0;
}

// Multiplies a page measure read in hundredths into the layout's
// thousandths; false when it does not fit.
bool PutTenfold(FmtPageLayout* page, uint32_t offset, int value) {
    // 6553 is the largest measure that fits, as 65530; 6554 would overflow the word.
    if (value < 0 || value * 10 > 0xFFFF) return false;
    FmtPageWordPut(page, offset, static_cast<uint16_t>(value * 10));
    return true;
}

int PageLayoutRecord(ReadState& s, Body& b, int length) {
    static const uint8_t kPaperCode[7] = {0, 5, 0, 1, 6, 3, 4};
    static const uint16_t kPaper[7][2] = {{8500, 11000}, {8268, 11693}, {8500, 11000}, {14000, 11000},
                                          {8500, 12000}, {8500, 14000}, {6929, 9843}};
    if (length < kPageFixedBytes) return 1;
    // Work is done on a copy, so a measure that does not fit returns 1 with the layer and the
    // working layout as they were.
    FmtPageLayout page = s.layer->page;
    int width = b.Word();
    int height = b.Word();
    int paper = b.Byte();
    int margins[4];
    for (int& m : margins) m = b.Word();
    int flags = b.Byte();
    int option = b.Byte();
    RangeRect rows = b.Range();
    RangeRect columns = b.Range();
    uint8_t extra[8];
    b.Bytes(extra, 8);
    if (b.IsShort()) return 1;
    if (!PutTenfold(&page, FmtPage::kPageWidth, width) || !PutTenfold(&page, FmtPage::kPageHeight, height)) return 1;
    // The index picks a code and the code picks the size, replacing the measures just stored:
    // index 4 gives code 6, 6929 by 9843. An index above 6 keeps the record's own measures and the
    // earlier paper code.
    if (paper <= 6) {
        int code = kPaperCode[paper];
        page.bytes[FmtPage::kPaperCode] = static_cast<uint8_t>(code);
        FmtPageWordPut(&page, FmtPage::kPageWidth, kPaper[code][0]);
        FmtPageWordPut(&page, FmtPage::kPageHeight, kPaper[code][1]);
    }
    static const uint32_t kMargin[4] = {FmtPage::kMarginLeft, FmtPage::kMarginRight, FmtPage::kMarginTop,
                                        FmtPage::kMarginBottom};
    for (int i = 0; i < 4; ++i) {
        if (!PutTenfold(&page, kMargin[i], margins[i])) return 1;
    }
    uint8_t& layoutFlags = page.bytes[FmtPage::kFlags];
    if (s.selection == kClassicPage) {
        layoutFlags = static_cast<uint8_t>(flags);
        page.bytes[FmtPage::kOptions] = static_cast<uint8_t>(option);
        page.bytes[FmtPage::kOptions + 1] = 0;
        bool leadZero = true;
        for (int i = 0; i < 7; ++i) leadZero = leadZero && extra[i] == 0;
        // The eighth extra byte counts when the seven before it are zero.
        if (leadZero) page.bytes[FmtPage::kOptions + 1] |= extra[7];
    } else {
        layoutFlags = static_cast<uint8_t>((layoutFlags & ~0x02) | ((flags & 1) << 1));
    }
    RangeTidy(&rows);
    RangeTidy(&columns);
    FmtPageRangePut(&page, FmtPage::kBorderRows, rows);
    FmtPageRangePut(&page, FmtPage::kBorderColumns, columns);

    // No step below returns an error, so the texts can be overwritten in place once their undo is
    // saved.
    FmtUndoSaveBytes(s.layer->header, kFmtTextBytes);
    FmtUndoSaveBytes(s.layer->footer, kFmtTextBytes);
    for (char* text : {s.layer->header, s.layer->footer}) {
        std::memset(text, 0, kFmtTextBytes);
        // A header longer than the limit is still read to its terminator, so that the footer
        // starts at its own first byte.
        b.Text(text, 0, kFmtTextBytes - 1);
        text[kFmtTextBytes - 1] = 0;
        if (s.selection == kClassicAll) FmtTextConvert(text, kFmtTextBytes);
    }
    // The top three flags and the scale are reset here; a record 26 that follows can set both
    // again.
    layoutFlags &= 0x1F;
    FmtPageWordPut(&page, FmtPage::kScale, 100);
    *FmtPageLayoutWorking() = page;
    FmtCopyUndo(&s.layer->page, &page, kFmtPageLayoutBytes);
    return 0;
}

int FaceNameRecord(ReadState& s, Body& b) {
    int n = b.Word();
    if (b.IsShort()) return 1;
    FmtFontDesc* d = n < kFontCount ? FmtFontEntryOf(s.layer, n) : nullptr;
    if (d == nullptr) return 0;
    // A face read without its font's record 2 comes back with undo too.
    FmtFontUndoRecord(n);
    d->familyCode = 255;
    std::memset(d->face, 0, sizeof d->face);
    b.Text(d->face, 0, sizeof d->face - 1);
    d->face[sizeof d->face - 1] = 0;
    return 0;
}

int PrintOptionsRecord(ReadState& s, Body& b) {
    int option = b.Byte();
    int scale = b.Word();
    if (b.IsShort()) return 1;
    FmtPageLayout* working = FmtPageLayoutWorking();
    // Bit 0 of option decides whether its bits 5 to 7 are added: 0xA1 adds 0xA0. They are OR-ed
    // in, so flags already set stay.
    if (option & 1) working->bytes[FmtPage::kFlags] |= static_cast<uint8_t>(option & 0xE0);
    FmtPageWordPut(working, FmtPage::kScale, static_cast<uint16_t>(scale));
    FmtCopyUndo(&s.layer->page.bytes[FmtPage::kFlags], &working->bytes[FmtPage::kFlags], 1);
    FmtCopyUndo(&s.layer->page.bytes[FmtPage::kScale], &working->bytes[FmtPage::kScale], 2);
    return 0;
}

int FontSizesRecord(ReadState& s, Body& b, int length) {
    if (length != 6) return 1;
    int n = b.Word();
    int size = b.Word();
    int line = b.Word();
    if (b.IsShort()) return 1;
    FmtFontDesc* d = n < kFontCount ? FmtFontEntryOf(s.layer, n) : nullptr;
    if (d != nullptr) {
        FmtFontUndoRecord(n);
        d->size = static_cast<int16_t>(MulDivRound(size, 10, 40));
        // Here the line is a size in the same unit, not a divisor as in record 2: 96 gives 24.
        d->lineSize = static_cast<int16_t>(MulDivRound(line, 10, 40));
    }
    return 0;
}

// One record; 0 to go on, 1 for an error, 2 for the end.
int Record(ReadState& s, int type, int length) {
    Body b(length);
    int result = 0;
    switch (type) {
        case 0:
            if (s.printRange) FmtRepaginateAll();
            return 2;
        case 2:
            if (!Selected(s, kClassicFonts)) break;
            result = FontRecord(s, b, length);
            if (result != 0) return result;
            break;
        case 4:
            if (!Selected(s, kClassicCells)) break;
            return CellFormatsRecord(s, b, length);
        case 5:
            if (!Selected(s, kClassicCells)) break;
            return ColumnWidthsRecord(s, b, length);
        case 6:
            if (!Selected(s, kClassicPage)) break;
            return PrintRangeRecord(s, b, length);
        case 8:
            if (!Selected(s, kClassicPage)) break;
            return PageBreaksRecord(s, b, length);
        case 9:
            if (!Selected(s, kClassicGraphics)) break;
            result = GraphicRecord(b, length);
            break;
        case 10:
            if (!Selected(s, kClassicPage)) break;
            result = PageLayoutRecord(s, b, length);
            break;
        case 25:
            if (!Selected(s, kClassicFonts)) break;
            result = FaceNameRecord(s, b);
            break;
        case 26:
            if (!Selected(s, kClassicPage)) break;
            result = PrintOptionsRecord(s, b);
            break;
        case 27:
            if (Selected(s, kClassicPage) && length == 1) b.Byte();
            break;
        case 28:
            // Font sizes belong to a font load, and only a font load
            // refreshes the fonts afterwards.
            if (!Selected(s, kClassicFonts)) break;
            return FontSizesRecord(s, b, length);
        default:
            break;
    }
    if (result != 0) return result;
    b.SkipRest();
    return 0;
}

// The header of the next record: false at the end of the stream; a header
// cut short is answered as type -2.
bool Header(int* type, int* length) {
    *type = FmtModuleReadByte();
    if (*type < 0) return false;
    int lo = FmtModuleReadByte();
    int hi = FmtModuleReadByte();
    if (lo < 0 || hi < 0) {
        *type = -2;
        return true;
    }
    *length = lo | (hi << 8);
    return true;
}

}  // namespace

uint16_t ClassicFormatVersion() { return FmtLink().companionVersion; }

int FmtFileReadText(char* dest, int field, int limit) {
    int consumed = 0;
    for (;;) {
        int b = FmtModuleReadByte();
        if (b < 0) break;
        ++consumed;
        if (consumed <= limit && dest != nullptr) dest[consumed - 1] = static_cast<char>(b);
        if (b == 0) break;
    }
    if (consumed < field) {
        FmtModuleSkip(field - consumed);
        return field;
    }
    return consumed;
}

int FmtClassicRead(int selection) {
    // Set before the checks, so a refused stream leaves this version behind too.
    FmtLink().companionVersion = kClassicFormatVersion;
    int type = 0, length = 0;
    if (!Header(&type, &length)) return 1;
    // A cut header, type -2, fails here as well. The busy bit is not set yet, so these early
    // returns have nothing to undo.
    if (type != 1 && type != 2 && type != 10) return 1;
    ReadState s;
    s.selection = selection;
    s.layer = FmtLayerCurrent();
    s.sheet = FmtCurrentSheet();
    if (s.layer == nullptr || s.sheet < 0) return 1;
    if (selection == kClassicAll) {
        WindowView* view = WindowViewCurrent();
        if (view != nullptr) view->zoom = kClassicZoom;
    }
    uint8_t& busy = FmtLink().busy;
    busy |= kFmtBusyReading;
    int result = 0;
    // The first header is already read, so each pass handles one record and then fetches the next
    // header.
    for (;;) {
        if (type == -2) {
            result = 1;
            break;
        }
        int r = Record(s, type, length);
        if (r == 1) {
            result = 1;
            break;
        }
        if (r == 2) break;
        if (!Header(&type, &length)) break;
    }
    // The loop is left by break alone, so errors also come through here and clear the reading bit.
    busy &= static_cast<uint8_t>(~kFmtBusyReading);
    return result;
}
