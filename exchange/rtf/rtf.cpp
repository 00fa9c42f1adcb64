/*
 * Turns a range of cells into an RTF document in a string. RtfRangeWrite orders and trims the
 * range, then lets a Writer work in three steps: TablesBuild collects fonts and colours, Header
 * writes them with the named styles, and Body writes the cells. The order is fixed, because the
 * text names colours by their place in the finished table, and a colour that was not collected
 * falls back to a default. A single cell becomes a run of text; a larger range becomes table rows,
 * sheet by sheet, each row's definition before its cells. The named style in force is carried from
 * cell to cell.
 */
#include "exchange/rtf/rtf.h"

#include <cstring>
#include <vector>

#include "base/cellref.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/paint/paintctx.h"
#include "exchange/clip/cliptext.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"
#include "model/views/collayout.h"

namespace {

// The colours a sheet itself gives its cells: black text on white; the
// sheets of this program never colour their cells.
constexpr int kSheetTextColour = 255;
constexpr int kSheetBackColour = kPaletteWhite;
constexpr int kNegativeColour = 129;
// Once a table holds this many entries further ones are dropped. Find then answers -1 for them,
// and the code that writes colours falls back to a default or leaves the word out.
constexpr int kTableMax = 256;
// Counts bytes written after escaping, not characters of the cell: a letter that needs a hex
// escape uses four.
constexpr size_t kCellBytesMax = 513;

// Shading by pattern number: hundredths of a percent, or (negative) a
// background pattern, less 100 for the dark variants.
const int16_t kShading[64] = {
    0,    10000, 0,    -4,   -104, -4,   -4,   -4,   -104, -102, -2,   -3,   -103, -3,   -3,   -1,
    -1,   -106,  -6,   -106, -5,   -105, -5,   -5,   -105, 8750, 7500, 5000, 2500, 1250, 1250, 625,
    738,  738,   156,  2500, -5,   -6,   -6,   -5,   -6,   -6,   -6,   -106, -5,   -6,   -106, -6,
    -5,   -101,  6750, 7500, -5,   -2,   -103, -104, -3,   -106, 0,    0,    0,    0,    0,    0,
};

// A small ordered set of numbers (fonts or palette colours): its index is
// what the document's control words name.
struct Table {
    // Kept in the order of adding and never sorted or removed from, so an index stays valid once
    // given.
    std::vector<int> values;
    // A value already present gives its old index, so repeated colours share one entry. A full
    // table gives -1; TablesBuild and AddStyle ignore the result, since the index is looked up
    // later with Find.
    int Add(int v) {
        int at = Find(v);
        if (at >= 0) return at;
        if (static_cast<int>(values.size()) >= kTableMax) return -1;
        values.push_back(v);
        return static_cast<int>(values.size()) - 1;
    }
    int Find(int v) const {
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] == v) return static_cast<int>(i);
        return -1;
    }
};

// Reads two bytes, low byte first; the byte after at must lie within the record too.
uint16_t Word(const uint8_t* s, int at) { return static_cast<uint16_t>(s[at] | (s[at + 1] << 8)); }

// The style record's fields.
int StyleFont(const uint8_t* s) { return Word(s, 0) & 0x0FFF; }
// Byte 4 packs three things: bit 0 for a background, bit 1 for a pattern colour and the upper six
// bits for the pattern number. 0x0B has both flags and pattern 2. Six bits reach 63, which just
// fits kShading.
bool StyleHasBack(const uint8_t* s) { return (s[4] & 1) != 0; }
bool StyleHasPatternColour(const uint8_t* s) { return (s[4] & 2) != 0; }
int StylePattern(const uint8_t* s) { return s[4] >> 2; }
// CellText reads 1, 2 and 3 as left, right and centred, and takes other values as no alignment set
// by the style.
int StyleAlign(const uint8_t* s) { return (s[5] >> 2) & 7; }
// Left, top, right, bottom.
int StyleBorder(const uint8_t* s, int edge) {
    // The four edges are packed in four bits each, with the bottom edge shifted by two in byte 9.
    // A kind of 0 means the edge has no line.
    switch (edge) {
        case 0: return s[11] & 0x0F;
        case 1: return s[10] & 0x0F;
        case 2: return s[10] >> 4;
        default: return (s[9] >> 2) & 0x0F;
    }
}
int StyleBorderColour(const uint8_t* s, int edge) {
    // These are four-bit colour indexes, turned into palette numbers. The left and bottom ones
    // straddle two bytes, hence the word reads: bytes 8 and 9 of 0x60 and 0x01 make 0x0160, and
    // shifted right by 5 that is 11.
    switch (edge) {
        case 0: return ColorIndex4ToPalette((Word(s, 8) >> 5) & 15);
        case 1: return ColorIndex4ToPalette((s[7] >> 2) & 15);
        case 2: return ColorIndex4ToPalette(Word(s, 8) & 15);
        default: return ColorIndex4ToPalette((Word(s, 6) >> 5) & 15);
    }
}

// Built-in font numbers carry bold and italic in bits 3 and 4; the face
// is the numbered font's.
int FontKey(int n) { return n < kFontBuiltinCount ? (n & 7) : n; }

std::string ToWindows(const std::string& text) {
    if (text.empty()) return text;
    // Leaves room for two bytes per input byte and a closing zero, so 10 bytes get a buffer of 21.
    // The size is capped because the converter takes it as 16 bits, and the string is then cut at
    // the zero.
    std::string out(text.size() * 2 + 1, '\0');
    TmbcsToHost(text.c_str(), out.data(), static_cast<uint16_t>(out.size() < 0xFFFF ? out.size() : 0xFFFF));
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The caller sets out, range and sheet before anything else and then calls TablesBuild, Header and
// Body in that order. The string belongs to the caller and must outlive the writer.
class Writer {
public:
    std::string* out;
    RangeRecord range;
    int sheet = 0;
    int defaultFont = 0;
    // This and background are places in the colour table, not palette numbers. The defaults 0 and
    // 1 are the places where TablesBuild puts the sheet's text and back colours, which lets Header
    // use them before SheetSelect has run.
    int foreground = 0;
    int background = 1;
    bool sheetColours = false;
    // The named style last written to the paragraph, or 0 after PlainReset. Cell compares against
    // it so that neighbouring cells of one style do not repeat the style's words.
    int activeStyle = 0;
    ColumnLayout layout;
    // While this is false every column counts as visible and 9 wide.
    bool haveLayout = false;
    // Colours are named in the text by their index here. Fonts are named by the FontKey number
    // itself, which Header writes into the font table, so their order has no effect on the text.
    Table fonts, colours;

    void Put(const char* s) { out->append(s); }
    void Put(char c) { out->push_back(c); }
    void Num(long v) { out->append(std::to_string(v)); }
    // Writes no delimiter. The caller must follow with a space, a brace or another control word
    // before any text, or a reader would take the letters as part of the word. Borders and Shading
    // rely on this to complete a word piece by piece.
    void Control(const char* word) {
        out->push_back('\\');
        out->append(word);
    }
    void Control(const char* word, long v) {
        Control(word);
        Num(v);
    }
    void Crlf() { out->append("\r\n"); }
    // Braces and backslashes get a backslash, the separator of the tables
    // and every byte from 0x80 up are written as hex escapes.
    void Escaped(const std::string& text, size_t limit, bool names) {
        static const char kHex[] = "0123456789abcdef";
        size_t start = out->size();
        for (unsigned char c : text) {
            // Checked before each character, so an escape is never cut in two but can pass the
            // limit: with 63 of 64 bytes written, the byte 0xE6 still goes out as \'e6 and ends at
            // 67.
            if (out->size() - start >= limit) break;
            if (c == '\\' || c == '{' || c == '}') {
                Put('\\');
                Put(static_cast<char>(c));
            } else if (c >= 0x80 || (names && c == ';')) {
                Put("\\'");
                Put(kHex[c >> 4]);
                Put(kHex[c & 15]);
            } else {
                Put(static_cast<char>(c));
            }
        }
    }

    // Goes through FontKey, so the bold and italic variants of a built-in font share one entry.
    // Callers check the result for null.
    const FmtFontDesc* Font(int n) { return FmtFontEntry(FontKey(n)); }
    int FontSize(int n) {
        const FmtFontDesc* f = Font(n);
        return f != nullptr && f->size > 0 ? f->size : 10;
    }
    int SheetFont(int s) {
        int n = SheetDefaultFontId(s);
        // The number kFontBuiltinCount is taken to mean font 0 here.
        return n == kFontBuiltinCount ? 0 : n;
    }
    bool Visible(int column) const { return !haveLayout || layout.widths[column] != 0; }
    int Width(int column) const { return haveLayout ? layout.widths[column] : 9; }

    // The style record of a cell, and whether it has one: 0 none, 1-16 a
    // named style, 17 any other.
    int CellStyle(CellAddr a, uint8_t* s) {
        AttrWord raw = CellAttrRawGet(a);
        uint16_t index = AttrStyleIndex(raw);
        // Cleared before the first return, so that a caller may read the record of an unstyled
        // cell as having no font, border or background.
        std::memset(s, 0, kStyleRecordSize);
        if (index == 0) return 0;
        if (index <= kFmtStyleCount) {
            FileId file = 0;
            FileOfSheetOut(AddrSheet(a), &file);
            AttrWordStyleGet(AddrSheet(a), FmtStyleWord(file, index), s);
            return index;
        }
        AttrWordStyleGet(AddrSheet(a), raw, s);
        return 17;
    }

    void TablesBuild() {
        // The sheet's own colours go in before those of any cell, which fixes them at places 0 and
        // 1.
        for (int s = AddrSheet(range.start); s <= AddrSheet(range.end); ++s) {
            colours.Add(kSheetTextColour);
            colours.Add(kSheetBackColour);
            fonts.Add(FontKey(SheetFont(s)));
        }
        for (int s = AddrSheet(range.start); s <= AddrSheet(range.end); ++s) {
            for (int row = AddrRow(range.start); row <= AddrRow(range.end); ++row) {
                for (int column = AddrColumn(range.start); column <= AddrColumn(range.end); ++column) {
                    uint8_t st[kStyleRecordSize];
                    if (CellStyle(AddrMake(column, row, s), st) == 0) continue;
                    AddStyle(st);
                }
            }
        }
        FileId file = 0;
        FileOfSheetOut(AddrSheet(range.start), &file);
        // Named styles are collected even if no cell in the range uses them, because Header writes
        // every style that has a name and looks their colours up too.
        for (int k = 1; k <= kFmtStyleCount; ++k) {
            if (FmtStyleBareName(FmtLayerCurrent(), k)[0] == 0) continue;
            uint8_t st[kStyleRecordSize];
            AttrWordStyleGet(AddrSheet(range.start), FmtStyleWord(file, k), st);
            AddStyle(st);
        }
        // Comes last, so in a full table this colour is missing and CharFormat falls back to entry
        // 0.
        colours.Add(kNegativeColour);
    }
    void AddStyle(const uint8_t* st) {
        int n = StyleFont(st);
        fonts.Add(FontKey(n));
        const FmtFontDesc* f = Font(n);
        // The same test stands in CharFormat; the two must agree, or a font colour would be looked
        // up without having been collected.
        if (f != nullptr && (f->colourFlags & 1) && f->textColour != 255) colours.Add(f->textColour);
        if (StyleHasBack(st)) colours.Add(st[3]);
        if (StyleHasPatternColour(st)) colours.Add(st[2]);
        for (int edge = 0; edge < 4; ++edge)
            if (StyleBorder(st, edge) != 0) colours.Add(StyleBorderColour(st, edge));
    }

    void Header() {
        Put("{\\rtf1\\ansi ");
        Control("deff", FontKey(SheetFont(AddrSheet(range.start))));
        Put('{');
        Control("fonttbl");
        for (int n : fonts.values) {
            Put('{');
            Control("f", n);
            Control("fnil");
            Put(' ');
            const FmtFontDesc* f = FmtFontEntry(n);
            Escaped(ToWindows(f != nullptr ? FmtFontEffectiveFace(f) : ""), 64, true);
            Put(";}");
        }
        Put('}');
        Crlf();
        Put('{');
        Control("colortbl");
        // A reader numbers the entries by position. No empty entry comes first, so index 0 is the
        // first colour collected, just as Find counts.
        for (int c : colours.values) {
            COLORREF rgb = PaintColorRgb(c);
            Control("red", GetRValue(rgb));
            Control("green", GetGValue(rgb));
            Control("blue", GetBValue(rgb));
            Put(';');
        }
        Put('}');
        Crlf();
        Put('{');
        Control("stylesheet");
        FileId file = 0;
        FileOfSheetOut(AddrSheet(range.start), &file);
        for (int k = 1; k <= kFmtStyleCount; ++k) {
            const char* name = FmtStyleBareName(FmtLayerCurrent(), k);
            if (name[0] == 0) continue;
            uint8_t st[kStyleRecordSize];
            AttrWordStyleGet(AddrSheet(range.start), FmtStyleWord(file, k), st);
            Put('{');
            Control("s", k);
            Put(' ');
            // Uses the defaults for foreground and the sheet set by RtfRangeWrite, since no sheet
            // has been selected in the writer yet.
            CharFormat(st, false);
            Escaped(ToWindows(name), 99, true);
            Put(";}");
        }
        Put('}');
        Crlf();
        Put("\\widowctrl\\ftnbj ");
    }

    void CharFormat(const uint8_t* st, bool negativeShown) {
        int n = StyleFont(st);
        // A style with font 0 names no font of its own and takes the sheet's.
        if (n == 0) n = SheetFont(sheet);
        const FmtFontDesc* f = Font(n);
        Control("f", FontKey(n));
        Put(' ');
        // RTF gives font sizes in half points, so 10 points become \fs20.
        Control("fs", FontSize(n) * 2);
        Put(' ');
        // Built-in fonts carry bold and italic in their number, the others in the flags of their
        // font entry. That is why n is tested here and not its FontKey, which has lost those bits.
        bool bold = n < kFontBuiltinCount ? (n & kFontBoldBit) != 0 : f != nullptr && (f->styleFlags & kFontBold);
        bool italic = n < kFontBuiltinCount ? (n & kFontItalicBit) != 0 : f != nullptr && (f->styleFlags & kFontItalic);
        if (bold) Control("b");
        if (italic) Control("i");
        bool fontDouble = f != nullptr && (f->styleFlags & kFontUnderline) && f->underlineKind == 2;
        // Double underline is tested first, so it wins if the font or the style asks for both
        // kinds.
        if (fontDouble || (st[1] & 0x40)) Control("uldb");
        else if ((st[1] & 0xA0) || (f != nullptr && (f->styleFlags & kFontUnderline))) Control("ul");
        // The sheet's text colour gives way to the font's own colour, and that to the colour for
        // negative numbers.
        int colour = foreground;
        if (negativeShown) colour = colours.Find(kNegativeColour);
        else if (f != nullptr && (f->colourFlags & 1) && f->textColour != 255 && colours.Find(f->textColour) >= 0)
            colour = colours.Find(f->textColour);
        Control("cf", colour < 0 ? 0 : colour);
        if (StyleHasBack(st) && colours.Find(st[3]) >= 0) Control("cb", colours.Find(st[3]));
        else if (sheetColours) Control("cb", background);
        Put(' ');
    }

    // The cell's text as shown, its alignment word ("" unaligned) and
    // whether it is a negative number shown in colour.
    std::string CellText(CellAddr a, int styleAlign, const char** align, bool* negativeShown) {
        *align = "";
        *negativeShown = false;
        if (styleAlign == 1) *align = "ql";
        else if (styleAlign == 2) *align = "qr";
        else if (styleAlign == 3) *align = "qc";
        // The style's alignment is set before this return and the one for hidden cells, so a cell
        // shown without text still keeps it.
        if (CellRefIsEmpty(CellRefGet(a))) return std::string();
        AttrWord word = 0;
        int currency = 0;
        CellAttrResolve(a, &word, &currency);
        if ((word & kAttrFormatMask) == kFmtHidden) return std::string();
        if (const char* label = TextCellAt(a)) {
            // The label's prefix character decides only when the style sets no alignment of its
            // own.
            if (styleAlign < 1 || styleAlign > 3) {
                switch (LabelPrefixAt(a)) {
                    case '\'': *align = "ql"; break;
                    case '"': *align = "qr"; break;
                    case '^': *align = "qc"; break;
                    case 0: *align = "ql"; break;
                    default: break;
                }
            }
            return label;
        }
        if (styleAlign < 1 || styleAlign > 3) *align = "qr";
        // The value is computed on the shared value stack. Its depth is noted here, and the loop
        // at the end drops whatever was pushed, so the caller finds the stack as it left it.
        int depth = ValDepth();
        ValPushCellAt(a);
        std::string text;
        if (ValDepth() > depth && (ValTopTag() & (kTagErr | kTagNa)) == 0) {
            *negativeShown = (word & kAttrNegative) && g_valStack.num[g_valStack.sp] < 0;
            NumCellLayout cell;
            cell.word = word;
            cell.currency = currency;
            // Formatted at the greatest width instead of the column's, so a number does not turn
            // to asterisks because its column is narrow. The padding this brings is trimmed below.
            cell.width = kNumTextMax;
            ValueToCellLayout(&cell);
            text.assign(cell.text + cell.start, static_cast<size_t>(cell.length));
            size_t first = text.find_first_not_of(' ');
            size_t last = text.find_last_not_of(' ');
            text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
            // A number too wide for any cell shows as asterisks; in the
            // document it takes its column's width.
            if (text.size() >= kNumTextMax && text.find_first_not_of('*') == std::string::npos)
                text.resize(static_cast<size_t>(Width(AddrColumn(a))));
        } else if (ValDepth() > depth) {
            // ERR and NA come here and are written as general text, without the cell's number
            // format.
            char buffer[kNumTextMax + 1] = {};
            ValueToGeneralText(buffer);
            text = buffer;
        }
        while (ValDepth() > depth) ValDrop();
        return text;
    }

    void PlainReset() {
        Control("pard");
        Control("plain");
        Put("\\f1 \\fs");
        Num(20);
        Put(' ');
        activeStyle = 0;
    }

    void Cell(CellAddr a, bool single) {
        uint8_t st[kStyleRecordSize];
        int style = CellStyle(a, st);
        const char* align = "";
        bool negativeShown = false;
        // Comes before the choice of form below, because a negative number shown in colour needs
        // its own character format even in a cell without a style.
        std::string text = CellText(a, style != 0 ? StyleAlign(st) : 0, &align, &negativeShown);
        bool opened = false;
        auto alignWord = [&] {
            if (align[0] != 0) Control(align);
        };
        if (style == 0 && !negativeShown && !sheetColours) {
            if (activeStyle != 0) {
                PlainReset();
                alignWord();
                Control("intbl");
                Put(' ');
            } else {
                alignWord();
            }
            Put(' ');
            Control("cf", foreground);
            Put(' ');
        } else if (style >= 1 && style <= kFmtStyleCount) {
            // A new named style restarts the paragraph, names the style and also spells out its
            // character format. A cell in the style already in force writes its alignment alone.
            if (style != activeStyle) {
                Control("pard");
                Control("plain");
                Put(' ');
                Control("s", style);
                Put(' ');
                alignWord();
                Control("intbl");
                Put(' ');
                CharFormat(st, negativeShown);
                activeStyle = style;
            } else {
                alignWord();
            }
        } else {
            // Any other format goes into a group of its own, so it ends with the closing brace and
            // cannot reach the next cell. A named style still in force is dropped first.
            if (activeStyle != 0) PlainReset();
            alignWord();
            Put('{');
            CharFormat(st, negativeShown);
            opened = true;
        }
        // Converted before escaping, so the hex escapes hold bytes of the Windows character set.
        Escaped(ToWindows(text), kCellBytesMax, false);
        if (!single) {
            Control("cell");
            Put(' ');
        }
        if (opened) Put('}');
    }

    void Borders(const uint8_t* st) {
        static const char kEdge[4] = {'l', 't', 'r', 'b'};
        for (int edge = 0; edge < 4; ++edge) {
            int b = StyleBorder(st, edge);
            if (b == 0) continue;
            // The words are put together from parts. A left edge of kind 2 with its colour at
            // index 2 comes out as \clbrdrl\brdrdb\brdrw15\brdrcf2.
            Control("clbrdr");
            Put(kEdge[edge]);
            Control("brdr");
            Put(b == 2 ? "db" : b == 3 ? "th" : (b >= 4 && b <= 8) ? "dot" : "s");
            Control("brdr");
            Put("w15");
            int c = colours.Find(StyleBorderColour(st, edge));
            if (c >= 0) {
                Control("brdr");
                Put("cf");
                Num(c);
            }
            Put(' ');
        }
    }

    void Shading(const uint8_t* st) {
        if (StyleHasBack(st)) {
            int c = StyleHasPatternColour(st) ? colours.Find(st[2]) : -1;
            Control("clcfpat", c < 0 ? 0 : c);
        }
        int back = StyleHasBack(st) ? colours.Find(st[3]) : -1;
        Control("clcbpat", back < 0 ? background : back);
        // Pattern 25 gives 8750, written as \clshdng8750 for 87.5 percent. Pattern 9 gives -102:
        // it is dark, adding 100 leaves -2, and that picks the second name, for \clbgdkvert.
        int v = kShading[StylePattern(st) & 63];
        if (v >= 0) {
            Control("clshdng", v);
            return;
        }
        Control("clbg");
        bool dark = v <= -100;
        if (dark) {
            Put("dk");
            v += 100;
        }
        static const char* const kNames[6] = {"hor", "vert", "fdiag", "bdiag", "cross", "dcross"};
        // The light horizontal pattern has a word of its own.
        Put(!dark && v == -1 ? "horiz" : kNames[(-v - 1) % 6]);
    }

    void RowDefinition(int row) {
        Control("trowd");
        Put(' ');
        Control("trgaph", 30);
        Control("trleft", -30);
        Control("trrh", static_cast<long>(RowHeightGet(sheet, row) & 0xFF) * 21);
        Put(' ');
        long sum = 0;
        for (int column = AddrColumn(range.start); column <= AddrColumn(range.end); ++column) sum += Width(column);
        // A unit of column width gets 144 twips until the row would pass 31680 twips, or 22
        // inches, which happens above 220 units. A sum of 300 gives 31680 / 300 = 105. A sum of 0
        // is caught before the division.
        long scale = sum == 0 ? 144 : 31680 / sum;
        if (scale > 144) scale = 144;
        long total = 0;
        for (int column = AddrColumn(range.start); column <= AddrColumn(range.end); ++column) {
            if (!Visible(column)) continue;
            uint8_t st[kStyleRecordSize];
            int style = CellStyle(AddrMake(column, row, sheet), st);
            if (style != 0 || sheetColours) {
                bool anyBorder = false;
                for (int edge = 0; edge < 4; ++edge) anyBorder = anyBorder || StyleBorder(st, edge) != 0;
                if (anyBorder) Borders(st);
                // Bit 1 is masked out because a pattern colour alone, with neither background nor
                // pattern, gives nothing to shade.
                if ((st[4] & ~2) != 0 || sheetColours) Shading(st);
            }
            int w = Width(column);
            // \cellx names the right edge of a cell and not its width, so the widths add up: three
            // columns of 9 at 144 end at 1296, 2592 and 3888.
            total += (w < 1 ? 1 : w) * scale;
            Control("cellx", total);
        }
    }

    void RowCells(int row) {
        Control("pard");
        Put(' ');
        Control("intbl");
        Put(' ');
        Control("f", FontKey(SheetFont(sheet)));
        Control("fs", FontSize(SheetFont(sheet)) * 2);
        Crlf();
        for (int column = AddrColumn(range.start); column <= AddrColumn(range.end); ++column) {
            // Must skip the same columns as RowDefinition, so that the row has as many \cell words
            // as \cellx edges.
            if (!Visible(column)) continue;
            CellAddr a = AddrMake(column, row, sheet);
            uint8_t st[kStyleRecordSize];
            // A short form for blank cells. It is not used while a named style is in force,
            // because Cell must then reset the paragraph first.
            if (CellRefIsEmpty(CellRefGet(a)) && CellStyle(a, st) == 0 && activeStyle == 0 && !sheetColours) {
                Control("qr");
                Put(' ');
                Control("cf", foreground);
                Put(' ');
                Control("cell");
                Put(' ');
                continue;
            }
            Cell(a, false);
            Crlf();
        }
        Put("\\pard \\intbl \\row ");
        Crlf();
    }

    void SheetSelect(int s) {
        sheet = s;
        int fg = colours.Find(kSheetTextColour), bg = colours.Find(kSheetBackColour);
        // The fallbacks are the places TablesBuild gives these two colours.
        foreground = fg < 0 ? 0 : fg;
        background = bg < 0 ? 1 : bg;
        sheetColours = false;
        haveLayout = ColumnLayoutOf(0, s, &layout) && layout.widths != nullptr;
    }

    void Body() {
        // A single cell is written without section, row or \cell words, so it can stand as text
        // within a paragraph.
        bool single = range.start == range.end;
        if (single) {
            SheetSelect(AddrSheet(range.start));
            Cell(range.start, true);
            return;
        }
        Put("\\sectd \\linex0\\endnhere ");
        for (int s = AddrSheet(range.start); s <= AddrSheet(range.end); ++s) {
            if (s != AddrSheet(range.start)) Put("\\pard  \\page ");
            SheetSelect(s);
            for (int row = AddrRow(range.start); row <= AddrRow(range.end); ++row) {
                RowDefinition(row);
                RowCells(row);
            }
            Crlf();
        }
    }
};

}  // namespace

ErrCode RtfRangeWrite(const RangeRecord& given, std::string* out) {
    out->clear();
    RangeRecord ordered = given;
    RangeOrderCorners(&ordered);
    Writer w;
    w.out = out;
    w.range = ClipCopyRangeTrim(ordered);
    // The selected sheet is shared state, so it is remembered here and put back at the end. A
    // negative number means there is none to put back.
    int previous = FmtCurrentSheet();
    FmtSheetSelect(AddrSheet(w.range.start));
    w.sheet = AddrSheet(w.range.start);
    out->reserve(4096);
    w.TablesBuild();
    w.Header();
    w.Body();
    // Closes the group that Header opened with {\rtf1.
    out->push_back('}');
    if (previous >= 0) FmtSheetSelect(previous);
    return kErrOk;
}
