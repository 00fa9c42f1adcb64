// The cell formats of a sheet being written: the distinct attribute words
// (with the label prefix a label's alignment comes from) numbered as XF
// records from 15, the number formats they use as FORMAT records, and the
// fonts, styles and palette the format's readers expect.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "translator/wstate.h"

namespace xl {

namespace {

constexpr uint16_t kXfFirst = 15;
constexpr uint16_t kFormatRecord = 0x041E;
constexpr uint16_t kBuiltinFmtCount = 0x0056;
constexpr uint16_t kXfRecord = 0x0443;
constexpr uint16_t kStyleRecord = 0x0293;
constexpr uint16_t kPaletteRecord = 0x0092;
constexpr uint16_t kFontRecord = 0x0231;
constexpr uint32_t kDefaultWord = 0xFF;
constexpr uint16_t kParentNone = 0xFFF;
// Pattern colours: automatic foreground and background.
constexpr uint16_t kPatternAutomatic = (24u << 6) | (25u << 11);

constexpr uint16_t kPaletteSize = 16;
constexpr uint16_t kPaletteFirst = 8;
constexpr uint16_t kColourAutomatic = 0x7FFF;
constexpr uint32_t kStyleBytes = 14;
// A named style in an attribute word: its number from bit 14, and bit 30
// set; the program keeps 16.
constexpr uint32_t kWordStyleShift = 14;
constexpr uint32_t kWordStyleMask = 0x3FFFC000u;
constexpr uint32_t kWordStyleSet = 0x40000000u;
constexpr uint16_t kNamedStyles = 16;
// The property of a named style's name ("3:Penger"), the style's number
// in the category.
constexpr uint16_t kStyleName = 80;
constexpr uint16_t kCatStyle = 0x5000;

uint16_t StyleOfWord(uint32_t word) {
    if (!(word & kWordStyleSet)) return 0;
    const uint32_t n = (word & kWordStyleMask) >> kWordStyleShift;
    return n >= 1 && n <= kNamedStyles ? static_cast<uint16_t>(n) : 0;
}

// A font as the FONT record carries it.
struct WFont {
    uint16_t twips = 200;
    uint16_t options = 0;
    uint16_t colour = kColourAutomatic;
    std::string face = "Arial";
    bool operator==(const WFont& o) const {
        return twips == o.twips && options == o.options && colour == o.colour && face == o.face;
    }
};

// What a cell XF takes from the style record of its entry.
struct WLook {
    uint16_t align = 0x0020;         // horizontal, wrap, vertical (bottom)
    uint16_t used = 0;               // alignment, border and pattern used
    uint16_t pattern = kPatternAutomatic;
    uint32_t borders = 0;
};

struct Fonts {
    std::vector<WFont> list;
    std::vector<uint8_t> ofFormat;   // per format-use entry
    std::vector<WLook> looks;        // per format-use entry
    uint32_t palette[kPaletteSize] = {};
    bool paletteMade = false;
};
Fonts g_fonts;

// The host's colours of the palette's 16 entries, as RGB.
void PaletteMake() {
    if (g_fonts.paletteMade) return;
    for (uint16_t i = 0; i < kPaletteSize; ++i) {
        uint32_t ref = Host(1182, {ForeignColourHost(static_cast<uint16_t>(i + kPaletteFirst))});
        // The host answers 0x00BBGGRR.
        g_fonts.palette[i] = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    }
    g_fonts.paletteMade = true;
}

uint16_t NearestColour(uint8_t hostColour) {
    PaletteMake();
    uint32_t ref = Host(1182, {hostColour});
    int r = static_cast<int>(ref & 0xFF), g = static_cast<int>((ref >> 8) & 0xFF), b = static_cast<int>((ref >> 16) & 0xFF);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < kPaletteSize; ++i) {
        uint32_t p = g_fonts.palette[i];
        int d = std::abs(r - static_cast<int>(p >> 16)) + std::abs(g - static_cast<int>((p >> 8) & 0xFF)) +
                std::abs(b - static_cast<int>(p & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint16_t>(best + kPaletteFirst);
}

constexpr uint8_t kPatterns[64] = {0,  1,  0,  14, 14, 14, 14, 14, 14, 6,  12, 13, 7,  13, 13, 11,
                                   11, 10, 16, 10, 9,  15, 9,  9,  15, 2,  2,  3,  4,  17, 17, 18,
                                   18, 18, 18, 4,  9,  16, 16, 9,  16, 16, 16, 10, 9,  16, 10, 16,
                                   9,  5,  10, 2,  9,  12, 7,  8,  13, 10, 9,  9,  5,  6,  11, 12};
constexpr uint8_t kLines[10] = {0, 1, 6, 5, 7, 4, 4, 3, 4, 7};

uint16_t BorderColour(uint16_t code) {
    uint32_t ref = Host(1181, {static_cast<uint16_t>(code & 15)});
    // The nearest palette entry of the RGB the host paints the code in.
    PaletteMake();
    int r = static_cast<int>(ref & 0xFF), g = static_cast<int>((ref >> 8) & 0xFF), b = static_cast<int>((ref >> 16) & 0xFF);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < kPaletteSize; ++i) {
        uint32_t p = g_fonts.palette[i];
        int dist = std::abs(r - static_cast<int>(p >> 16)) + std::abs(g - static_cast<int>((p >> 8) & 0xFF)) +
                   std::abs(b - static_cast<int>(p & 0xFF));
        if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
        }
    }
    return static_cast<uint16_t>(best + kPaletteFirst);
}

// Alignment, borders and pattern of a style record, as an XF has them.
WLook LookOf(const uint8_t* st) {
    auto word = [&](int at) { return static_cast<uint16_t>(st[at] | (st[at + 1] << 8)); };
    WLook l;
    uint16_t w4 = word(4), w6 = word(6), w8 = word(8), w10 = word(10);
    unsigned h = (w4 >> 10) & 7;
    if (h > 5) h = 0;
    static const uint8_t kHorizontal[6] = {0, 1, 3, 2, 0, 2};
    unsigned horizontal = kHorizontal[h];
    if ((h == 3 || h == 5) && (w6 & 0x08)) horizontal = 6;
    static const uint8_t kVertical[4] = {2, 1, 0, 2};
    unsigned vertical = kVertical[(w4 >> 8) & 3];
    l.align = static_cast<uint16_t>(horizontal | ((w6 & 1) ? 0x08 : 0) | (vertical << 4));
    if ((w6 & 1) || (w6 & 0x08) || h != 0) l.used |= 1u << 12;
    unsigned top = (w10 & 15), left = (w10 >> 8) & 15, bottom = (w8 >> 10) & 15, right = (w10 >> 4) & 15;
    auto line = [](unsigned v) { return v > 9 ? 0u : kLines[v]; };
    uint32_t b = 0;
    if (line(top)) b |= line(top) | (static_cast<uint32_t>(BorderColour((w6 >> 10) & 31)) << 3);
    if (line(left)) b |= (line(left) << 8) | (static_cast<uint32_t>(BorderColour((w8 >> 5) & 31)) << 11);
    if (line(bottom)) b |= (line(bottom) << 16) | (static_cast<uint32_t>(BorderColour((w6 >> 5) & 31)) << 19);
    if (line(right)) b |= (line(right) << 24) | (static_cast<uint32_t>(BorderColour(w8 & 31)) << 27);
    l.borders = b;
    if (b) l.used |= 1u << 13;
    if (st[4] != 0) {
        unsigned pattern = kPatterns[(w4 >> 2) & 63];
        unsigned fore = (w4 & 2) ? NearestColour(st[2]) : 24;
        unsigned back = (w4 & 1) ? NearestColour(st[3]) : 25;
        uint8_t native = st[4];
        if (native <= 3 || (native >= 8 && native <= 11)) {
            unsigned f = back == 25 ? 24 : back;
            unsigned bk = fore == 24 ? 25 : fore;
            fore = f;
            back = bk;
            pattern = fore != 24 ? 1 : 0;
        }
        l.pattern = static_cast<uint16_t>(pattern | (fore << 6) | (back << 11));
        l.used |= 1u << 14;
    }
    return l;
}

WLook g_look;

WFont FontOfWord(uint32_t word) {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNote;
    std::memset(d + kDataNote, 0, 64);
    Host(443, {W().abs, Lo(word), Hi(word), Lo(far), Hi(far)});
    uint8_t style[kStyleBytes];
    std::memcpy(style, d + kDataNote, kStyleBytes);
    const uint8_t* font = d + kDataNote + kStyleBytes;
    WFont f;
    int16_t points = static_cast<int16_t>(font[0] | (font[1] << 8));
    if (points > 0 && points < 410) f.twips = static_cast<uint16_t>(points * 20);
    uint8_t styles = font[12];
    if (styles & 0x01) f.options |= 0x01;
    if (styles & 0x02) f.options |= 0x02;
    if (styles & 0x04) f.options |= 0x04;
    if (styles & 0x10) f.options |= 0x10;
    if (styles & 0x20) f.options |= 0x20;
    if ((font[9] & 1) && font[16] != 0xFF) f.colour = NearestColour(font[16]);
    const char* face = reinterpret_cast<const char*>(font + 17);
    size_t n = strnlen(face, 31);
    if (n) f.face = ToWindows(std::string(face, n));
    // The look after the font: its colours go through the same buffer.
    g_look = LookOf(style);
    return f;
}

// The FONT number of a font list position: the format has no font 4.
uint8_t FontNumber(size_t position) { return static_cast<uint8_t>(position >= 4 ? position + 1 : position); }

struct Cache {
    bool valid = false;
    FormatUse key;
    uint16_t xf = kXfFirst;
};
Cache g_cache;

// The number-format word an attribute word shows: its low 14 bits, with
// the sheet's default in place of "default".
uint16_t FormatWordOf(uint32_t word) {
    uint16_t f = static_cast<uint16_t>(word & 0x37F);
    if ((f & 0x7F) == 0x7F) f = static_cast<uint16_t>((W().defaultWord & 0x37F) | (f & 0x80));
    return static_cast<uint16_t>(f & 0x37F);
}

uint16_t FormatNumberOf(uint32_t word) {
    uint16_t f = static_cast<uint16_t>(FormatWordOf(word) & 0x37F & ~0x80u);
    auto& list = W().numberFormats;
    auto it = std::find(list.begin(), list.end(), f);
    if (it != list.end()) return static_cast<uint16_t>(it - list.begin());
    list.push_back(f);
    return static_cast<uint16_t>(list.size() - 1);
}

std::string Decimals(unsigned d) {
    if (d == 0) return std::string();
    return "." + std::string(d > 15 ? 15 : d, '0');
}

// The format text of a number-format word.
std::string FormatText(uint16_t f) {
    unsigned code = f & 0x7F;
    bool red = (f & 0x100) != 0;
    bool parens = (f & 0x200) != 0;
    std::string body;
    switch (code) {
    case 0x70: case 0x71: case 0x75: case 0x7D: case 0x7E: case 0x7F: return "General";
    case 0x72: return "d\\-mmm\\-yy";
    case 0x73: return "d\\-mmm";
    case 0x74: return "mmm\\-yy";
    case 0x79: return "dd\\.mm\\.yy";
    case 0x7A: return "dd\\.mm";
    case 0x77: return "h:mm:ss\\ AM/PM";
    case 0x78: return "h:mm\\ AM/PM";
    case 0x7B: return "hh:mm:ss";
    case 0x7C: return "hh:mm";
    case 0x76: return ";;";
    default: break;
    }
    unsigned type = (code >> 4) & 7;
    unsigned d = code & 0x0F;
    bool currency = false;
    switch (type) {
    case 0: body = "0" + Decimals(d); break;
    case 1: body = "0" + Decimals(d) + "E+00"; break;
    case 2: body = "#,##0" + Decimals(d); currency = true; break;
    case 3: body = "0" + Decimals(d) + "%"; break;
    case 4: body = "#,##0" + Decimals(d); break;
    default: body = "General"; break;
    }
    if (currency) body = "\"kr\"\\ " + body;
    if (!red && !parens) return body;
    std::string negative = std::string(red ? "[Red]" : "") + (parens ? "\\(" + body + "\\)" : "\\-" + body);
    std::string positive = parens ? body + "\\ " : body;
    return positive + ";" + negative;
}

uint16_t Alignment(const FormatUse& u) {
    if (!u.prefixFlag) return 0;
    switch (u.prefix) {
    case '"': return 3;
    case '\\': return 4;
    case '^': return 2;
    default: return 0;
    }
}

}  // namespace

uint32_t PaletteNearestRgb(uint8_t hostColour) {
    uint16_t index = NearestColour(hostColour);
    uint32_t rgb = g_fonts.palette[index - kPaletteFirst];
    // As the records hold it: red, green, blue, 0.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

void FormatsBegin() {
    WriteState& w = W();
    g_fonts.paletteMade = false;
    w.formats.clear();
    w.numberFormats.clear();
    g_cache = Cache{};
    FormatUse def;
    def.word = kDefaultWord;
    w.formats.push_back(def);
    // The file's named styles: each a style XF of its own.
    w.styles.clear();
    for (uint16_t n = 1; n <= kNamedStyles; ++n) {
        std::string name = PropertyTextGet(kStyleName, static_cast<uint16_t>(kCatStyle | n));
        // The name without the number the program puts in front.
        const size_t colon = name.find(':');
        if (colon != std::string::npos && colon <= 2) name.erase(0, colon + 1);
        if (name.empty()) continue;
        w.styles.push_back({n, ToWindows(name)});
        FormatUse style;
        style.word = kDefaultWord | (static_cast<uint32_t>(n) << kWordStyleShift) | kWordStyleSet;
        style.styleFlag = 1;
        w.formats.push_back(style);
    }
}

void FormatsCollect(const WCell& cell) {
    FormatUse u;
    u.word = cell.word;
    if (cell.kind == 1 && cell.prefix && cell.prefix != '\'') {
        u.prefixFlag = 1;
        u.prefix = cell.prefix;
    }
    // Neighbouring cells mostly share their format: one entry for a run.
    auto& f = W().formats;
    if (!(f.back() == u)) f.push_back(u);
}

void FormatsEnd() {
    auto& f = W().formats;
    // The default entry stays first.
    std::sort(f.begin() + 1, f.end());
    f.erase(std::unique(f.begin() + 1, f.end()), f.end());
    FormatUse def;
    def.word = kDefaultWord;
    auto dup = std::find(f.begin() + 1, f.end(), def);
    if (dup != f.end()) f.erase(dup);
    for (const FormatUse& u : f) FormatNumberOf(u.word);
    // The fonts, the default entry's first.
    g_fonts.list.clear();
    g_fonts.ofFormat.clear();
    g_fonts.looks.clear();
    for (const FormatUse& u : f) {
        WFont font = FontOfWord(u.word);
        g_fonts.looks.push_back(g_look);
        auto it = std::find(g_fonts.list.begin(), g_fonts.list.end(), font);
        size_t at = static_cast<size_t>(it - g_fonts.list.begin());
        if (it == g_fonts.list.end()) g_fonts.list.push_back(font);
        g_fonts.ofFormat.push_back(FontNumber(at));
    }
}

uint16_t Find(const FormatUse& key) {
    if (g_cache.valid && g_cache.key == key) return g_cache.xf;
    const auto& f = W().formats;
    uint16_t xf = kXfFirst;
    if (!(key == f[0])) {
        auto it = std::lower_bound(f.begin() + 1, f.end(), key);
        xf = it != f.end() && *it == key ? static_cast<uint16_t>(kXfFirst + (it - f.begin())) : kXfFirst;
    }
    g_cache.valid = true;
    g_cache.key = key;
    g_cache.xf = xf;
    return xf;
}

uint16_t CellXf(const WCell& cell) {
    FormatUse u;
    u.word = cell.word;
    if (cell.kind == 1 && cell.prefix && cell.prefix != '\'') {
        u.prefixFlag = 1;
        u.prefix = cell.prefix;
    }
    return Find(u);
}

uint16_t WordXf(uint32_t word) {
    FormatUse u;
    u.word = word;
    return Find(u);
}

Err FontsWrite() {
    for (const WFont& f : g_fonts.list) {
        BodyOut b;
        b.U16(f.twips);
        b.U16(f.options);
        b.U16(f.colour);
        b.Text8(f.face);
        if (Err e = Put(kFontRecord, b)) return e;
    }
    return kOk;
}

Err NumberFormatsWrite() {
    BodyOut count;
    count.U16(0);
    if (Err e = Put(kBuiltinFmtCount, count)) return e;
    for (uint16_t f : W().numberFormats) {
        BodyOut b;
        b.U16(0);
        b.Text8(FormatText(f));
        if (Err e = Put(kFormatRecord, b)) return e;
    }
    return kOk;
}

namespace {

Err Xf(uint8_t font, uint8_t format, uint16_t protection, uint16_t align, uint16_t pattern, uint32_t borders = 0) {
    BodyOut b;
    b.U8(font);
    b.U8(format);
    b.U16(protection);
    b.U16(align);
    b.U16(pattern);
    b.U32(borders);
    return Put(kXfRecord, b);
}

}  // namespace

Err XfsWrite() {
    WriteState& w = W();
    const auto& f = w.formats;
    // XF 0: the default entry as the Normal style.
    uint8_t defaultFormat = static_cast<uint8_t>(FormatNumberOf(f[0].word));
    if (Err e = Xf(0, defaultFormat, static_cast<uint16_t>(0x0001 | 0x0004 | (kParentNone << 4)), 0x0020,
                   kPatternAutomatic))
        return e;
    // XFs 1-14: the fixed style formats.
    for (int i = 1; i < 15; ++i) {
        uint16_t used = static_cast<uint16_t>((1u << 10) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15));
        if (Err e = Xf(0, 0, static_cast<uint16_t>(0x0001 | 0x0004 | (kParentNone << 4)),
                       static_cast<uint16_t>(0x0020 | used), kPatternAutomatic))
            return e;
    }
    uint16_t sheetFormat = static_cast<uint16_t>(w.defaultWord & 0x37F);
    // The style XF of each named style, by its number.
    uint16_t styleXf[kNamedStyles + 1] = {};
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].styleFlag) styleXf[StyleOfWord(f[i].word)] = static_cast<uint16_t>(kXfFirst + i);
    for (size_t i = 0; i < f.size(); ++i) {
        const FormatUse& u = f[i];
        uint8_t font = i < g_fonts.ofFormat.size() ? g_fonts.ofFormat[i] : 0;
        uint16_t format = FormatNumberOf(u.word);
        const WLook look = i < g_fonts.looks.size() ? g_fonts.looks[i] : WLook{};
        if (u.styleFlag) {
            // A named style: locked, every attribute its own.
            if (Err e = Xf(font, static_cast<uint8_t>(format), static_cast<uint16_t>(0x0001 | 0x0004 | (kParentNone << 4)),
                           look.align, look.pattern, look.borders))
                return e;
            continue;
        }
        const uint16_t parent = styleXf[StyleOfWord(u.word)];
        uint16_t protection = static_cast<uint16_t>(((u.word & 0x80) ? 1 : 0) | (parent << 4));
        // A label's prefix gives its alignment; otherwise the style's.
        uint16_t align = u.prefixFlag ? static_cast<uint16_t>(Alignment(u) | (look.align & ~7u)) : look.align;
        uint16_t used = look.used;
        if (parent == 0) {
            if ((u.word & 0x37F) != sheetFormat && (u.word & 0x7F) != 0x7F) used |= 1u << 10;
            if (u.prefixFlag && u.prefix != w.defaultPrefix) used |= 1u << 12;
            if (font != 0) used |= 1u << 11;
        } else {
            // What the cell has of its own beyond its style: the lines.
            used = static_cast<uint16_t>(used & (1u << 13));
        }
        if (Err e = Xf(font, static_cast<uint8_t>(format), protection, static_cast<uint16_t>(align | used), look.pattern,
                       look.borders))
            return e;
    }
    return kOk;
}

Err StylesWrite() {
    BodyOut b;
    b.U16(0x8000);
    b.U8(0);
    b.U8(0xFF);
    if (Err e = Put(kStyleRecord, b)) return e;
    // Each named style as a user style of its name, for its style XF.
    const auto& f = W().formats;
    for (size_t i = 0; i < f.size(); ++i) {
        if (!f[i].styleFlag) continue;
        const uint16_t n = StyleOfWord(f[i].word);
        for (const NamedStyle& style : W().styles) {
            if (style.number != n) continue;
            BodyOut u;
            u.U16(static_cast<uint16_t>((kXfFirst + i) & 0xFFF));
            u.Text8(style.name);
            if (Err e = Put(kStyleRecord, u)) return e;
        }
    }
    return kOk;
}

Err PaletteWrite() {
    PaletteMake();
    BodyOut b;
    b.U16(kPaletteSize);
    for (uint32_t rgb : g_fonts.palette) {
        b.U8(rgb >> 16);
        b.U8(rgb >> 8);
        b.U8(rgb);
        b.U8(0);
    }
    return Put(kPaletteRecord, b);
}

}  // namespace xl
