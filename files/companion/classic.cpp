// The classic format file: byte-typed records {u8 type, u16 length, body}
// ended by type 0 of length 0, as the classic reader of the display reads
// them back. Sizes and margins are hundredths of an inch there.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/text/tmbcs.h"
#include "display/host/prompts.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "display/layer/fmtmodule.h"
#include "display/props/setter.h"
#include "display/state/panelerr.h"
#include "files/companion/companion.h"
#include "files/companion/layerrecs.h"
#include "files/companion/records.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "display/paint/cellattrs.h"
#include "print/fmtfile.h"

namespace {

constexpr int kFonts = 8;
// With all bits set, -1 passes each group test in FmtClassicWrite, while the comparison with kFull
// picks the full form of the records.
constexpr int kFull = -1;
constexpr int kGroupFonts = 0x01;
constexpr int kGroupPage = 0x02;
constexpr int kGroupRange = 0x04;
constexpr int kTextBytesMax = 240;
// The largest size whose product with 4 still fits a byte: 63 * 4 is 252, while 64 * 4 would wrap
// to 0.
constexpr int kSizeMax = 63;
constexpr int kPaperNone = 15;
constexpr int kTextLayoutFile = 3432;
constexpr int kTextFontsFile = 3433;
constexpr int kTextLayoutDefault = 3434;
constexpr int kTextFontsDefault = 3435;
constexpr int kTextLayoutPrompt = 3685;
constexpr int kTextFontsPrompt = 3686;

// Paper sizes by the code the file gives them (thousandths of an inch).
constexpr uint16_t kPaper[7][2] = {{8500, 11000}, {8500, 14000}, {8500, 11000}, {8268, 11693},
                                   {6929, 9843},  {14000, 11000}, {8500, 12000}};

// Gathers the body of one record at a time. The length goes out ahead of the body, so nothing can
// be written until the last field is in. Field order in the callers is therefore byte order in the
// file.
class Out {
public:
    void Byte(int b) { body_.push_back(static_cast<uint8_t>(b)); }
    // Low byte first. Bits above the sixteenth are dropped, so callers cap values that could grow
    // past a word.
    void Word(int w) {
        Byte(w & 0xFF);
        Byte((w >> 8) & 0xFF);
    }
    void Bytes(const void* p, int n) {
        const auto* b = static_cast<const uint8_t*>(p);
        body_.insert(body_.end(), b, b + n);
    }
    // Takes eight bytes in either form, so the fields after a range keep their offsets. A start
    // column and start sheet of 0xFF both mark an unset range, which goes out as two words of
    // 0xFFFF and two of 0.
    void Range(const RangeRect& r, bool relative) {
        if (r.startColumn == 0xFF && r.startSheet == 0xFF) {
            Word(0xFFFF);
            Word(0xFFFF);
            Word(0);
            Word(0);
            return;
        }
        const int first = FmtIo().first;
        Byte(r.startColumn);
        // A relative sheet counts from the first sheet of the file: with first 3, sheet 5 is
        // written as 2, and a sheet before the first as 0. Otherwise the sheet byte is 0.
        Byte(relative ? std::clamp(r.startSheet - first, 0, 255) : 0);
        Word(r.startRow);
        Byte(r.endColumn);
        Byte(relative ? std::clamp(r.endSheet - first, 0, 255) : 0);
        Word(r.endRow);
    }
    void Text(const char* t) {
        Bytes(t, static_cast<int>(std::strlen(t)));
        Byte(0);
    }
    // The record goes out and the body starts afresh.
    void Record(int type) {
        FmtFileWriteByte(type);
        FmtFileWriteWord(static_cast<int>(body_.size()));
        // The end mark has no body, so its type and zero length stand alone.
        if (!body_.empty()) FmtFileWrite(body_.data(), static_cast<int>(body_.size()));
        body_.clear();
    }

private:
    std::vector<uint8_t> body_;
};

// Rounds to the nearest hundredth: 8268 gives 827 and 11693 gives 1169.
int Hundredths(uint16_t thousandths) { return (thousandths + 5) / 10; }

int FamilyKind(int family) {
    switch (family) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    default: return 1;
    }
}

// Families 2 and 3 share one code here; the byte from FamilyKind in the same record is what tells
// them apart.
int FaceCode(int family) {
    if (family == 1) return 0x0201;
    if (family == 2 || family == 3) return 0x0301;
    return 0x0101;
}

// The second size as the file keeps it: 480 divided by it. A second size
// of 0 stands for the point size; with both 0 the largest the byte holds.
int LineCode(int size, int lineSize) {
    const int line = lineSize != 0 ? lineSize : size;
    if (line <= 0) return kSizeMax;
    // The division drops the remainder: a line of 10 gives 48, a line of 6 gives 80 and is cut to
    // 63, and anything above 480 gives 0.
    return std::min(480 / line, kSizeMax);
}

// Writes a type 2 record for each font the layer has. The partial form adds a type 28 record, and
// for family 255 a type 25 record with the face name. Missing entries are passed over, which is
// why each record starts with the font's own index.
void Fonts(Out& o, FmtLayerRecord* layer, bool full) {
    for (int j = 0; j < kFonts; ++j) {
        const FmtFontDesc* d = FmtFontEntryOf(layer, j);
        if (d == nullptr) continue;
        o.Word(j);
        o.Word(FaceCode(d->familyCode));
        o.Byte(0);
        o.Byte(FamilyKind(d->familyCode));
        // The size is capped before it is multiplied. A size of 72 goes out as 252 here, and the
        // type 28 record of the partial form carries the uncapped 288.
        o.Byte(std::clamp<int>(d->size, 0, kSizeMax) * 4);
        o.Byte(LineCode(d->size, d->lineSize));
        o.Record(2);
        if (full) continue;
        if (d->familyCode == 255) {
            o.Word(j);
            // The face may fill its field with no zero at the end, so the copy has one byte more
            // and starts zeroed.
            char face[sizeof d->face + 1] = {};
            std::memcpy(face, d->face, strnlen(d->face, sizeof d->face));
            o.Text(face);
            o.Record(25);
        }
        o.Word(j);
        o.Word(std::min(d->size * 4, 0x7FFF));
        o.Word(std::min(d->lineSize * 4, 0x7FFF));
        o.Record(28);
    }
}

// Both measures must match exactly, and the first match wins: 8500 by 11000 stands in the table
// twice and gives 0. Any other size gives kPaperNone, and the measures written just before it
// still describe the page.
int PaperIndex(const FmtPageLayout& page) {
    const uint16_t w = FmtPageWord(page, FmtPage::kPageWidth);
    const uint16_t h = FmtPageWord(page, FmtPage::kPageHeight);
    for (int i = 0; i < 7; ++i)
        if (kPaper[i][0] == w && kPaper[i][1] == h) return i;
    return kPaperNone;
}

void PageText(Out& o, const char* held, bool full) {
    char text[kFmtTextBytes] = {};
    std::memcpy(text, held, strnlen(held, kTextBytesMax));
    if (!full) {
        o.Text(text);
        return;
    }
    // The full form stores the text in the Windows character set, the partial form as it is held.
    // Conversion can change the length, so the text is cut to 240 bytes again afterwards.
    char converted[2 * kFmtTextBytes] = {};
    TmbcsToSet(kTmbcsSetWindows, text, converted, sizeof converted);
    converted[kTextBytesMax] = 0;
    o.Text(converted);
}

// Both forms share the layout of the type 10 record but fill some fields differently. The partial
// form follows it with the scale in a type 26 record and the measuring mode in a type 27 record.
void Page(Out& o, FmtLayerRecord* layer, bool full, bool relative) {
    const FmtPageLayout& page = layer->page;
    o.Word(Hundredths(FmtPageWord(page, FmtPage::kPageWidth)));
    o.Word(Hundredths(FmtPageWord(page, FmtPage::kPageHeight)));
    o.Byte(PaperIndex(page));
    for (uint32_t at : {FmtPage::kMarginLeft, FmtPage::kMarginRight, FmtPage::kMarginTop, FmtPage::kMarginBottom})
        o.Word(Hundredths(FmtPageWord(page, at)));
    const uint8_t flags = page.bytes[FmtPage::kFlags];
    // The full form keeps just bit 1 of the flags, moved down to 0 or 1; the partial form stores
    // the whole byte.
    o.Byte(full ? (flags >> 1) & 1 : flags);
    o.Byte(full ? 0 : page.bytes[FmtPage::kOptions]);
    o.Range(FmtPageRangeGet(page, FmtPage::kBorderRows), relative);
    o.Range(FmtPageRangeGet(page, FmtPage::kBorderColumns), relative);
    // Both branches write eight bytes, so the header text starts at the same offset in either
    // form.
    if (full) {
        o.Word(0xFFFF);
        o.Word(0xFFFF);
        o.Word(0);
        o.Word(0);
    } else {
        for (int i = 0; i < 3; ++i) o.Word(0);
        o.Byte(0);
        o.Byte(page.bytes[FmtPage::kOptions + 1]);
    }
    PageText(o, layer->header, full);
    PageText(o, layer->footer, full);
    o.Record(10);
    if (full) return;
    // Bit 0 follows the rest of the byte: it is cleared below 32 and set from 32 up, so 5 becomes
    // 4 and 34 becomes 35.
    o.Byte(flags < 32 ? flags & ~1 : flags | 1);
    o.Word(FmtPageWord(page, FmtPage::kScale));
    o.Record(26);
    o.Byte(FmtMetricMode() ? 1 : 0);
    o.Record(27);
}

void PageBreaks(Out& o) {
    // Two bits per column, 64 bytes for 256 columns. A break sets the upper bit of the pair:
    // column 5 sets bit 3 of byte 1. Without a sheet record the zeros still go out.
    uint8_t bits[64] = {};
    if (const SheetLayerRecord* sheet = SheetLayerGet(FmtIo().first)) {
        for (int c = 0; c < 256; ++c)
            if (sheet->pageBreaks[c / 8] & (1 << (c % 8))) bits[c / 4] |= static_cast<uint8_t>(2 << (2 * (c % 4)));
    }
    o.Bytes(bits, sizeof bits);
    o.Record(8);
}

// The classic cell format word of a display attribute word (the reader's
// decoding run backwards).
uint16_t FormatOfWord(uint32_t w) {
    static const uint8_t kColourCode[7] = {0, 3, 2, 4, 1, 5, 6};   // display colour -> file code
    uint16_t f = static_cast<uint16_t>(w & 0x0F);
    if (w & (1u << 5)) f |= 0x10;
    // Bit 15 takes precedence over the colour and fills the three-bit field with 7. Otherwise the
    // colour goes through the table: display colour 1 has file code 3 and gives 0x60.
    if (w & (1u << 15)) {
        f |= 7 << 5;
    } else {
        const uint32_t colour = (w >> 8) & 7;
        f |= static_cast<uint16_t>((colour < 7 ? kColourCode[colour] : 0) << 5);
    }
    if (w & (1u << 24)) f |= 0x100;
    if (w & (1u << 26)) f |= 0x200;
    if (w & (1u << 28)) f |= 0x400;
    // Bits 30 and 31 together give 0x1000, bit 30 alone 0x800, and bit 31 alone leaves both clear.
    if ((w >> 30) == 3) {
        f |= 0x1000;
    } else if (w & (1u << 30)) {
        f |= 0x800;
    }
    f |= static_cast<uint16_t>(((w >> 19) & 3) << 14);
    return f;
}

// One record per row that holds formats or a height of its own: the row's
// height, then each run of equal formats from its first column. A row of
// its own height without formats is the height alone.
void CellFormats(Out& o) {
    const int sheet = FmtIo().first;
    for (int row = 0; row <= kMaxRow; ++row) {
        uint32_t words[256];
        bool any = false;
        for (int c = 0; c < 256; ++c) {
            words[c] = CellAttrWordAt(c, row);
            any = any || words[c] != 0;
        }
        const bool ownHeight = RowRecordGet(sheet, row).height != RowHeader{}.height;
        if (!any && !ownHeight) continue;
        const uint16_t height = RowHeightGet(sheet, row);
        // Bit 13 carries a flag taken from the height, so a row number has to stay below 0x2000 to
        // keep clear of it.
        o.Word(0x8000 | row | ((height & 0x4000) ? 0x2000 : 0));
        o.Word((height & 0xFF) | ((height & 0x8000) ? 0x8000 : 0));
        if (!any) {
            o.Record(4);
            continue;
        }
        // Each run is a pair of first column and format, lasting until the next pair or the last
        // column. Formats A, A, B from column 0 give (0, A) and (2, B). Column 0 opens a run even
        // when it has no format, and the record length tells how many pairs there are.
        for (int c = 0; c < 256; ++c) {
            if (c > 0 && words[c] == words[c - 1]) continue;
            o.Word(c);
            o.Word(FormatOfWord(words[c]));
        }
        o.Record(4);
    }
}

// Each column's width in hundredths of a character; the set bit marks the
// columns whose width was given.
void ColumnWidths(Out& o) {
    ColumnLayout v;
    const bool known = ColumnLayoutOf(0, FmtIo().first, &v);
    for (int c = 0; c < 256; ++c) {
        // Without a known layout or default the width is 9.
        int width = known && v.defaultWidth != nullptr ? *v.defaultWidth : 9;
        bool given = false;
        if (known && ColExplicit(v, c) && v.widths[c] != 0) {
            width = v.widths[c];
            given = true;
        }
        // The cap keeps the width out of bit 15, which holds the mark. A given width of 12 goes
        // out as 0x84B0, a default one as 0x04B0.
        o.Word((given ? 0x8000 : 0) | std::min(width * 100, 0x7FFF));
    }
    o.Record(5);
}

}  // namespace

int FmtClassicWrite(const char* name, int groups) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || name == nullptr) return 1;
    const bool full = groups == kFull;
    FmtFileUse(FmtFileSink::kFile);
    if (FmtFileOpen(name, kFmtOpenCreate) != 0) return 1;
    Out o;
    if (full) {
        o.Byte(1);
        o.Record(1);
    }
    if (groups & kGroupFonts) Fonts(o, layer, full);
    // Sheet numbers count from the first sheet only when the page group is written alone. With the
    // print range added, or in the full form, ranges carry sheet 0.
    const bool relative = groups == kGroupPage;
    if (groups & kGroupPage) Page(o, layer, full, relative);
    if (groups & kGroupRange) {
        o.Range(FmtPageRangeGet(layer->page, FmtPage::kPrintRange), relative);
        o.Record(6);
    }
    if (full) {
        PageBreaks(o);
        ColumnWidths(o);
        CellFormats(o);
    }
    o.Record(0);
    // A file that does not close properly is removed, so no partial file is left under the name.
    if (FmtFileClose() != 0) {
        FileSpec spec;
        if (FileSpecFromText(&spec, name) == kErrOk) FileDelete(&spec);
        return 1;
    }
    return 0;
}

int FmtClassicSave(const char* name) { return FmtClassicWrite(name, kFull); }

// Answers 0 when done, -3 when the prompt gives no name, -2 for an empty name, the check's own
// code when the name is refused, and 1 when the name does not fit or the write fails. Mode 0 takes
// a fixed name, the other modes ask; mode 1 adds the print range.
int FmtFormatFileCommand(bool secondKind, int mode, int option) {
    char name[kFmtNameBytes] = {};
    if (mode == 0) {
        const char* t = FmtText(secondKind ? kTextFontsFile : kTextLayoutFile);
        if (std::strlen(t) + 1 > sizeof name) return 1;
        std::strcpy(name, t);
    } else {
        const char* prompt = FmtText(secondKind ? kTextFontsPrompt : kTextLayoutPrompt);
        const char* def = FmtText(secondKind ? kTextFontsDefault : kTextLayoutDefault);
        if (FmtPromptFileName(prompt, 0, name, sizeof name, def) == nullptr) return -3;
        if (name[0] == 0) return -2;
    }
    if (const int check = FmtCompanionCheck(name, true); check != 0) {
        PanelErrorPostText(FmtText(kFmtTextNameRefused));
        return check;
    }
    // Option 2 stops once the name has passed the check, before anything is written.
    if (option == 2) return 0;
    const int groups = (secondKind ? kGroupFonts : kGroupPage) | (mode == 1 ? kGroupRange : 0);
    if (FmtClassicWrite(name, groups) != 0) {
        PanelErrorPostText(FmtText(kFmtTextWriteFailed));
        return 1;
    }
    return 0;
}
