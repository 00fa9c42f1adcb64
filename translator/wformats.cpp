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

struct Fonts {
    std::vector<WFont> list;
    std::vector<uint8_t> ofFormat;   // per format-use entry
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

WFont FontOfWord(uint32_t word) {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNote;
    std::memset(d + kDataNote, 0, 64);
    Host(443, {W().abs, Lo(word), Hi(word), Lo(far), Hi(far)});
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

void FormatsBegin() {
    WriteState& w = W();
    g_fonts.paletteMade = false;
    w.formats.clear();
    w.numberFormats.clear();
    g_cache = Cache{};
    FormatUse def;
    def.word = kDefaultWord;
    w.formats.push_back(def);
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
    for (const FormatUse& u : f) {
        WFont font = FontOfWord(u.word);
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

Err Xf(uint8_t font, uint8_t format, uint16_t protection, uint16_t align, uint16_t pattern) {
    BodyOut b;
    b.U8(font);
    b.U8(format);
    b.U16(protection);
    b.U16(align);
    b.U16(pattern);
    b.U32(0);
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
    for (size_t i = 0; i < f.size(); ++i) {
        const FormatUse& u = f[i];
        uint8_t font = i < g_fonts.ofFormat.size() ? g_fonts.ofFormat[i] : 0;
        uint16_t format = FormatNumberOf(u.word);
        uint16_t locked = (u.word & 0x80) ? 1 : 0;
        uint16_t align = static_cast<uint16_t>(Alignment(u) | 0x0020);
        uint16_t used = 0;
        if ((u.word & 0x37F) != sheetFormat && (u.word & 0x7F) != 0x7F) used |= 1u << 10;
        if (u.prefixFlag && u.prefix != w.defaultPrefix) used |= 1u << 12;
        if (font != 0) used |= 1u << 11;
        if (Err e = Xf(font, static_cast<uint8_t>(format), locked, static_cast<uint16_t>(align | used), kPatternAutomatic))
            return e;
    }
    return kOk;
}

Err StylesWrite() {
    BodyOut b;
    b.U16(0x8000);
    b.U8(0);
    b.U8(0xFF);
    return Put(kStyleRecord, b);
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
